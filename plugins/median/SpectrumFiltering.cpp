#include "SpectrumFiltering.h"

#include "Spectr.h"
#include "SpectrProgress.h"

#include "imaging/Fourier_Paths.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The median of values[0 … m): the middle one, or the mean of the two middle
// ones in double. Reorders the values.
float Median(float* values, int m) {
  float* middle = values + m / 2;
  std::nth_element(values, middle, values + m);
  if (m % 2 == 1) return *middle;
  const float lower = *std::max_element(values, middle);
  return static_cast<float>((double{lower} + double{*middle}) / 2);
}

float Thresholded(float v, float median, float threshold) {
  if (median == 0) return 0.0f;
  return double{v} / double{median} >= double{threshold} ? median : v;
}

// Windows wholly inside the plane go through a sorting network, sixteen
// neighbouring elements at a time (one vector per window value, in one copy
// per processor path): Batcher's odd-even merge sort over the
// window's values padded with +∞ to a power of two, reduced to what decides
// the middle values. It sorts exactly, so the middle values are those of any
// other sort; small windows only, where the network is cheaper than a
// selection.
constexpr int NetworkLanes = 16;
constexpr int MaxNetworkValues = 64;

struct TMedianNetwork {
  std::vector<std::pair<int, int>> Pairs;  // compare-exchanges: (low slot, high slot)
  int Middle = 0;                          // slot of sorted value m / 2
  int Lower = 0;                           // slot of sorted value m / 2 − 1
};

TMedianNetwork MedianNetwork(int m) {
  int n = 1;
  while (n < m) n *= 2;
  // The comparators of the full network, on wires 0 … n − 1.
  std::vector<std::pair<int, int>> full;
  for (int p = 1; p < n; p *= 2)
    for (int k = p; k >= 1; k /= 2)
      for (int j = k % p; j + k < n; j += 2 * k)
        for (int i = 0; i < std::min(k, n - j - k); ++i)
          if ((i + j) / (2 * p) == (i + j + k) / (2 * p)) full.emplace_back(i + j, i + j + k);
  // Wires holding +∞ never need a slot: a comparator with +∞ on its high
  // wire changes nothing, one with +∞ on its low wire only swaps names.
  std::vector<int> slot(static_cast<size_t>(n));
  std::vector<char> infinite(static_cast<size_t>(n));
  for (int w = 0; w < n; ++w) {
    slot[size_t(w)] = w;
    infinite[size_t(w)] = w >= m;
  }
  std::vector<std::pair<int, int>> kept;
  for (const auto& [a, b] : full) {
    if (infinite[size_t(b)]) continue;
    if (infinite[size_t(a)]) {
      std::swap(slot[size_t(a)], slot[size_t(b)]);
      std::swap(infinite[size_t(a)], infinite[size_t(b)]);
      continue;
    }
    kept.emplace_back(slot[size_t(a)], slot[size_t(b)]);
  }
  TMedianNetwork network;
  network.Middle = slot[size_t(m / 2)];
  network.Lower = slot[size_t(m % 2 == 1 ? m / 2 : m / 2 - 1)];
  // Only comparators whose slots still reach the middle values are kept.
  std::vector<char> needed(static_cast<size_t>(n));
  needed[size_t(network.Middle)] = needed[size_t(network.Lower)] = 1;
  for (auto pair = kept.rbegin(); pair != kept.rend(); ++pair)
    if (needed[size_t(pair->first)] || needed[size_t(pair->second)]) {
      needed[size_t(pair->first)] = needed[size_t(pair->second)] = 1;
      network.Pairs.push_back(*pair);
    }
  std::reverse(network.Pairs.begin(), network.Pairs.end());
  return network;
}

using TLanes = TVectorOf<float, NetworkLanes>;

// Row `out` for the groups of NetworkLanes elements from column `first` on
// below `end` (whole groups only), whose windows lie inside the plane: their
// window rows start at rows[0], their window columns at column − width / 2.
TESK_INLINE void NetworkRowOf(const float* const* rows, int height, int width, int first, int end,
                              const TMedianNetwork& network, const float* in, float* out, float threshold) {
  TLanes values[MaxNetworkValues];
  for (int c = first; c + NetworkLanes <= end; c += NetworkLanes) {
    int i = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x, ++i) std::memcpy(&values[i], rows[y] + c - width / 2 + x, sizeof(TLanes));
    for (const auto& [a, b] : network.Pairs) {
      const TLanes x = values[a], y = values[b];
      values[a] = y < x ? y : x;  // std::min and std::max, lane by lane
      values[b] = x < y ? y : x;
    }
    const TLanes middle = values[network.Middle];
    const TLanes lower = values[network.Lower];
    for (int lane = 0; lane < NetworkLanes; ++lane) {
      const float median = static_cast<float>((double{lower[lane]} + double{middle[lane]}) / 2);
      out[c + lane] = Thresholded(in[c + lane], median, threshold);
    }
  }
}

using Fourier::KernelPath;
using Fourier::TPath;

TESK_PATH_KERNEL(NetworkRow,
                 (const float* const* rows, int height, int width, int first, int end, const TMedianNetwork& network,
                  const float* in, float* out, float threshold),
                 (rows, height, width, first, end, network, in, out, threshold),
                 NetworkRowOf(rows, height, width, first, end, network, in, out, threshold))

}  // namespace

bool SpectrumMedian(const TBigBitmap& source, TBigBitmap& destination, int height, int width, float threshold,
                    TProgressQuery query, void* context) {
  const int rows = source.GetHeight();
  const int columns = source.GetWidth();
  if (destination.GetPixelFormat() != pf32bit || destination.GetWidth() != columns ||
      destination.GetHeight() != rows)
    destination.Allocate(pf32bit, columns, rows, nullptr);
  // A window of more than twice the plane covers all of it wherever it is.
  height = std::clamp(height, 1, 2 * rows + 1);
  width = std::clamp(width, 1, 2 * columns + 1);
  std::vector<const float*> in(static_cast<size_t>(rows));
  std::vector<float*> out(static_cast<size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    in[size_t(r)] = PlaneRow(source, r);
    out[size_t(r)] = PlaneRow(destination, r);
  }
  TQueryTicker ticker(query, context, int64_t{rows} * columns);
  // A window that covers the whole plane from every element has one median:
  // found once, so that huge typed sizes cost no more than the plane.
  if (height / 2 >= rows - 1 && height - height / 2 >= rows && width / 2 >= columns - 1 &&
      width - width / 2 >= columns) {
    std::vector<float> all;
    all.reserve(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    for (int r = 0; r < rows; ++r) all.insert(all.end(), in[size_t(r)], in[size_t(r)] + columns);
    const float median = all.empty() ? 0.0f : Median(all.data(), static_cast<int>(all.size()));
    return RunChunks(rows, columns, ticker, [&](int begin, int end) {
      for (int r = begin; r < end; ++r)
        for (int c = 0; c < columns; ++c) out[size_t(r)][c] = Thresholded(in[size_t(r)][c], median, threshold);
    });
  }
  const bool useNetwork = height * width <= MaxNetworkValues;
  const TMedianNetwork network = useNetwork ? MedianNetwork(height * width) : TMedianNetwork{};
  return RunChunks(rows, columns, ticker, [&](int begin, int end) {
    std::vector<float> window(static_cast<size_t>(std::min(height, rows)) * static_cast<size_t>(std::min(width, columns)));
    std::vector<const float*> windowRows(static_cast<size_t>(height));
    for (int r = begin; r < end; ++r) {
      const int top = std::max(0, r - height / 2);
      const int bottom = std::min(rows, r - height / 2 + height);
      // Where the whole window lies inside the plane: the network, a group
      // of elements at a time from column width / 2 up to networkEnd; the
      // rest element by element.
      int networkEnd = 0;
      if (useNetwork && bottom - top == height) {
        for (int y = 0; y < height; ++y) windowRows[size_t(y)] = in[size_t(top + y)];
        const int insideEnd = columns - width + width / 2 + 1;  // past the last element whose window fits
        const int groups = std::max(0, insideEnd - width / 2) / NetworkLanes;
        if (groups > 0) {
          networkEnd = width / 2 + groups * NetworkLanes;
          NetworkRow(windowRows.data(), height, width, width / 2, networkEnd, network, in[size_t(r)], out[size_t(r)],
                     threshold);
        }
      }
      for (int c = 0; c < columns; ++c) {
        if (networkEnd > 0 && c == width / 2) c = networkEnd;
        if (c >= columns) break;
        const int left = std::max(0, c - width / 2);
        const int right = std::min(columns, c - width / 2 + width);
        int m = 0;
        for (int y = top; y < bottom; ++y)
          for (int x = left; x < right; ++x) window[size_t(m++)] = in[size_t(y)][x];
        out[size_t(r)][c] = Thresholded(in[size_t(r)][c], Median(window.data(), m), threshold);
      }
    }
  });
}
