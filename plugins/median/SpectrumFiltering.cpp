#include "SpectrumFiltering.h"

#include "Spectr.h"
#include "SpectrProgress.h"

#include <algorithm>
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
  return RunChunks(rows, columns, ticker, [&](int begin, int end) {
    std::vector<float> window(static_cast<size_t>(std::min(height, rows)) * static_cast<size_t>(std::min(width, columns)));
    for (int r = begin; r < end; ++r) {
      const int top = std::max(0, r - height / 2);
      const int bottom = std::min(rows, r - height / 2 + height);
      for (int c = 0; c < columns; ++c) {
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
