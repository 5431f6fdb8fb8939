#include "Fourier.h"

#include "Fourier_Lanes.h"
#include "Workers.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace Fourier {

bool IsGoodSize(int64_t n) {
  if (n < 1) return false;
  for (const int64_t factor : {2, 3, 5})
    while (n % factor == 0) n /= factor;
  return n == 1;
}

int GoodSize(int64_t n) {
  constexpr int64_t largest = int64_t{1} << 30;
  if (n > largest) throw std::length_error("transform size above 2^30");
  // Every 3^b·5^c doubled until it reaches n; 2^30 itself is good.
  int64_t best = largest;
  for (int64_t fives = 1; fives <= best; fives *= 5)
    for (int64_t odd = fives; odd <= best; odd *= 3) {
      int64_t size = odd;
      while (size < n) size *= 2;
      best = std::min(best, size);
    }
  return static_cast<int>(best);
}

int Log2(int n) {
  int bits = 0;
  while ((1 << bits) < n) ++bits;
  return bits;
}

std::vector<int32_t> BitReversal(int n) {
  assert(IsPowerOfTwo(n));
  const int bits = Log2(n);
  std::vector<int32_t> table(static_cast<size_t>(n), 0);
  // i reversed is i / 2 reversed, moved down one bit, with the low bit of i
  // on top.
  for (int i = 1; i < n; ++i)
    table[static_cast<size_t>(i)] = (table[static_cast<size_t>(i / 2)] >> 1) | ((i & 1) << (bits - 1));
  return table;
}

std::vector<std::complex<double>> RecurrenceTwiddles(int n, int sign) {
  assert(IsPowerOfTwo(n) && (sign == 1 || sign == -1));
  std::vector<std::complex<double>> table;
  table.reserve(static_cast<size_t>(n));
  for (int64_t c = 2; c < 2 * int64_t{n}; c *= 2) {
    double theta = 6.283185307179586 / static_cast<double>(c);
    if (sign < 0) theta = -theta;
    const double s = std::sin(0.5 * theta);
    const double wpr = -2.0 * s * s;
    const double wpi = std::sin(theta);
    double wr = 1.0;
    double wi = 0.0;
    table.emplace_back(wr, wi);
    for (int64_t k = 1; k < c / 2; ++k) {
      const double next = wr + (wr * wpr - wi * wpi);
      wi = wi + (wi * wpr + wr * wpi);
      wr = next;
      table.emplace_back(wr, wi);
    }
  }
  return table;
}

std::vector<int> MixedRadices(int n) {
  assert(IsGoodSize(n) && n >= 2);
  int twos = 0, threes = 0, fives = 0;
  for (; n % 2 == 0; n /= 2) ++twos;
  for (; n % 3 == 0; n /= 3) ++threes;
  for (; n % 5 == 0; n /= 5) ++fives;
  // As many eights as the twos give; a two left over with an eight beside it
  // makes that eight two fours instead.
  int eights = twos / 3, fours = 0, pairs = 0;
  if (twos % 3 == 2) fours = 1;
  if (twos % 3 == 1 && eights > 0) {
    --eights;
    fours = 2;
  } else if (twos % 3 == 1) {
    pairs = 1;
  }
  std::vector<int> radices;
  for (const auto& [radix, count] : {std::pair{8, eights}, {5, fives}, {3, threes}, {4, fours}, {2, pairs}})
    radices.insert(radices.end(), static_cast<size_t>(count), radix);
  return radices;
}

std::vector<int32_t> DigitReversal(std::span<const int> radices) {
  int64_t n = 1;
  for (const int radix : radices) n *= radix;
  // The last stage joins `radix` transforms of the elements e with the same
  // e mod radix, each one a block of n / radix places; inside a block the
  // stages before it place e / radix the same way.
  std::vector<int32_t> table(static_cast<size_t>(n));
  for (int64_t element = 0; element < n; ++element) {
    int64_t place = 0, rest = element, block = n;
    for (size_t s = radices.size(); s-- > 0;) {
      block /= radices[s];
      place += rest % radices[s] * block;
      rest /= radices[s];
    }
    table[static_cast<size_t>(place)] = static_cast<int32_t>(element);
  }
  return table;
}

namespace {

// The twiddles of the mixed-radix stages in the order the butterflies use
// them: for the stage of radix p after stages of m elements in all, w^(q·k)
// for k = 0 … m − 1 and q = 1 … p − 1, with w = exp(sign · 2πi / (p · m)),
// each from its own angle in long double. n − 1 entries.
std::vector<std::complex<double>> StageTwiddles(std::span<const int> radices, int sign) {
  std::vector<std::complex<double>> table;
  int64_t m = 1;
  for (const int radix : radices) {
    const int64_t length = m * radix;
    for (int64_t k = 0; k < m; ++k)
      for (int q = 1; q < radix; ++q) {
        const long double angle =
            sign * 2 * std::numbers::pi_v<long double> * static_cast<long double>(q * k % length) / length;
        table.emplace_back(static_cast<double>(std::cos(angle)), static_cast<double>(std::sin(angle)));
      }
    m = length;
  }
  return table;
}

}  // namespace

template <typename T>
TPlan<T>::TPlan(int n, std::span<const int32_t> bitReverse, std::span<const std::complex<double>> twiddles)
    : N(n), Reverse(bitReverse.begin(), bitReverse.begin() + n), Places(Reverse) {
  assert(IsPowerOfTwo(n) && n >= 2);
  assert(static_cast<int64_t>(bitReverse.size()) >= n && static_cast<int64_t>(twiddles.size()) >= n - 1);
  SetTwiddles(twiddles);
}

template <typename T>
TPlan<T>::TPlan(int n, int sign) : N(n), Sign(sign) {
  if (n < 2 || !IsGoodSize(n)) throw std::invalid_argument("transform size not 2^a·3^b·5^c");
  assert(sign == 1 || sign == -1);
  if (IsPowerOfTwo(n)) {
    Reverse = BitReversal(n);
    Places = Reverse;
    SetTwiddles(RecurrenceTwiddles(n, sign));
    return;
  }
  Radices = MixedRadices(n);
  Reverse = DigitReversal(Radices);
  Places.resize(Reverse.size());
  for (int p = 0; p < n; ++p) Places[static_cast<size_t>(Reverse[static_cast<size_t>(p)])] = p;
  SetTwiddles(StageTwiddles(Radices, sign));
}

template <typename T>
void TPlan<T>::SetTwiddles(std::span<const std::complex<double>> twiddles) {
  TwRe.resize(static_cast<size_t>(N));
  TwIm.resize(static_cast<size_t>(N));
  for (int i = 0; i < N - 1; ++i) {
    TwRe[static_cast<size_t>(i)] = static_cast<T>(twiddles[static_cast<size_t>(i)].real());
    TwIm[static_cast<size_t>(i)] = static_cast<T>(twiddles[static_cast<size_t>(i)].imag());
  }
}


template <typename T>
void TPlan<T>::Butterflies(T* re, T* im) const {
  if (Radices.empty()) return LaneKernel(re, im, N, TwRe.data(), TwIm.data());
  MixedKernel(re, im, N, Radices.data(), static_cast<int>(Radices.size()), TwRe.data(), TwIm.data(), Sign);
}

template <typename T>
int TPlan<T>::ColumnGroups() const {
  // About a megabyte of work space: it stays in the second-level cache.
  const size_t group = 2 * Lanes * static_cast<size_t>(N) * sizeof(T);
  return static_cast<int>(std::clamp<size_t>((size_t{1} << 20) / group, 1, 8));
}

template <typename T>
size_t TPlan<T>::ScratchSize() const {
  return 2 * Lanes * static_cast<size_t>(N) * static_cast<size_t>(ColumnGroups());
}

namespace {

// The work space of `used` neighbouring columns from base on (groups of
// Lanes, the spare lanes of a last part group at 0): element i of every
// column from row reverse[i].
template <typename T>
void GatherColumnBatch(const T* base, std::ptrdiff_t rowStride, const int32_t* reverse, int n, int used, T* scratch) {
  const std::ptrdiff_t group = 2 * Lanes * std::ptrdiff_t{n};
  const int full = used / Lanes;
  const int rest = used % Lanes;
  if (rest > 0) std::fill(scratch + full * group, scratch + (full + 1) * group, T(0));
  Gather(base, rowStride, reverse, n, full, scratch, group);
  for (int i = 0; i < n && rest > 0; ++i) {
    const T* run = base + reverse[i] * rowStride;
    for (int lane = 0; lane < rest; ++lane) {
      scratch[full * group + i * Lanes + lane] = run[2 * (full * Lanes + lane)];
      scratch[full * group + Lanes * n + i * Lanes + lane] = run[2 * (full * Lanes + lane) + 1];
    }
  }
}

// The work space of `used` columns back into them, in order, times scale.
template <typename T>
void ScatterColumnBatch(T* base, std::ptrdiff_t rowStride, int n, int used, const T* scratch, T scale) {
  const std::ptrdiff_t group = 2 * Lanes * std::ptrdiff_t{n};
  const int full = used / Lanes;
  const int rest = used % Lanes;
  Scatter(base, rowStride, n, full, scratch, group, scale);
  for (int i = 0; i < n && rest > 0; ++i) {
    T* run = base + i * rowStride;
    for (int lane = 0; lane < rest; ++lane) {
      run[2 * (full * Lanes + lane)] = scratch[full * group + i * Lanes + lane] * scale;
      run[2 * (full * Lanes + lane) + 1] = scratch[full * group + Lanes * n + i * Lanes + lane] * scale;
    }
  }
}

}  // namespace

template <typename T>
void TPlan<T>::Lines(T* data, int count, std::ptrdiff_t stride, T scale) const {
  // Lines use one group of lanes of the work space; the other groups serve
  // the column passes only.
  const auto scratch = AllocateWorkSpace<T>(2 * Lanes * static_cast<size_t>(N));
  Lines(data, count, stride, scale, scratch.get());
}

template <typename T>
void TPlan<T>::Lines(T* data, int count, std::ptrdiff_t stride, T scale, T* scratch) const {
  // Sixteen lines at a time are gathered in the plan's input order into the
  // lanes of the work space, transformed there and put back; a last group of
  // fewer lines goes one value at a time, its spare lanes at 0.
  T* __restrict re = scratch;
  T* __restrict im = re + Lanes * N;
  const int32_t* reverse = Reverse.data();
  for (int first = 0; first < count; first += Lanes) {
    const int used = std::min(Lanes, count - first);
    T* lines[Lanes];
    for (int lane = 0; lane < used; ++lane) lines[lane] = data + (first + lane) * stride;
    const bool whole = used == Lanes;
    if (whole) {
      GatherLines(lines, Places.data(), N, re, im);
    } else {
      std::fill(re, re + 2 * Lanes * N, T(0));
      for (int lane = 0; lane < used; ++lane)
        for (int i = 0; i < N; ++i) {
          const std::ptrdiff_t j = 2 * std::ptrdiff_t{reverse[i]};
          re[i * Lanes + lane] = lines[lane][j];
          im[i * Lanes + lane] = lines[lane][j + 1];
        }
    }
    Butterflies(re, im);
    if (whole) {
      ScatterLines(lines, N, re, im, scale);
      continue;
    }
    for (int lane = 0; lane < used; ++lane) {
      T* __restrict line = lines[lane];
      for (int i = 0; i < N; ++i) {
        line[2 * i] = re[i * Lanes + lane] * scale;
        line[2 * i + 1] = im[i * Lanes + lane] * scale;
      }
    }
  }
}

template <typename T>
void TPlan<T>::Columns(T* data, int count, std::ptrdiff_t rowStride, T scale, T* scratch) const {
  // Up to ColumnGroups() groups of sixteen neighbouring columns are done at
  // once, so every visit to a row moves a run of several cache lines; row
  // reverse[i] gives element i of every column. A last group of fewer
  // columns leaves its spare lanes at 0.
  const std::ptrdiff_t group = 2 * Lanes * std::ptrdiff_t{N};
  const int wide = ColumnGroups() * Lanes;
  for (int first = 0; first < count; first += wide) {
    const int used = std::min(wide, count - first);
    T* const base = data + 2 * std::ptrdiff_t{first};
    GatherColumnBatch(base, rowStride, Reverse.data(), N, used, scratch);
    for (int g = 0; g * Lanes < used; ++g) Butterflies(scratch + g * group, scratch + g * group + Lanes * N);
    ScatterColumnBatch(base, rowStride, N, used, scratch, scale);
  }
}

template <typename T>
void TPlan<T>::ColumnsToRows(const T* data, int count, std::ptrdiff_t rowStride, T scale, float* const* re,
                             float* const* im, T* scratch) const {
  // As Columns, but each group of lanes goes out as whole rows.
  const std::ptrdiff_t group = 2 * Lanes * std::ptrdiff_t{N};
  const int wide = ColumnGroups() * Lanes;
  for (int first = 0; first < count; first += wide) {
    const int used = std::min(wide, count - first);
    GatherColumnBatch(data + 2 * std::ptrdiff_t{first}, rowStride, Reverse.data(), N, used, scratch);
    for (int g = 0; g * Lanes < used; ++g) {
      const T* groupRe = scratch + g * group;
      const T* groupIm = groupRe + Lanes * N;
      Butterflies(scratch + g * group, scratch + g * group + Lanes * N);
      const int lanes = std::min(Lanes, used - g * Lanes);
      const int row = first + g * Lanes;
      if (lanes == Lanes) {
        ScatterRows(re + row, im + row, N, groupRe, groupIm, scale);
        continue;
      }
      for (int lane = 0; lane < lanes; ++lane)
        for (int i = 0; i < N; ++i) {
          re[row + lane][i] = static_cast<float>(groupRe[i * Lanes + lane] * scale);
          im[row + lane][i] = static_cast<float>(groupIm[i * Lanes + lane] * scale);
        }
    }
  }
}

template <typename T>
void TPlan<T>::RowsToColumns(const float* const* re, const float* const* im, int count, T* data,
                             std::ptrdiff_t rowStride, T scale, T* scratch) const {
  // As Lines for lines given as rows, sixteen to a group of lanes; up to
  // ColumnGroups() groups are put back at once as neighbouring columns, so
  // that every visit to a row writes a run of several cache lines.
  const std::ptrdiff_t group = 2 * Lanes * std::ptrdiff_t{N};
  const int wide = ColumnGroups() * Lanes;
  const int32_t* reverse = Reverse.data();
  for (int first = 0; first < count; first += wide) {
    const int used = std::min(wide, count - first);
    for (int g = 0; g * Lanes < used; ++g) {
      T* __restrict lanesRe = scratch + g * group;
      T* __restrict lanesIm = lanesRe + Lanes * N;
      const int row = first + g * Lanes;
      const int lanes = std::min(Lanes, used - g * Lanes);
      if (lanes == Lanes) {
        GatherRows(re + row, im + row, Places.data(), N, lanesRe, lanesIm);
      } else {
        std::fill(lanesRe, lanesRe + group, T(0));
        for (int lane = 0; lane < lanes; ++lane)
          for (int i = 0; i < N; ++i) {
            lanesRe[i * Lanes + lane] = re[row + lane][reverse[i]];
            lanesIm[i * Lanes + lane] = im[row + lane][reverse[i]];
          }
      }
      Butterflies(lanesRe, lanesIm);
    }
    ScatterColumnBatch(data + 2 * std::ptrdiff_t{first}, rowStride, N, used, scratch, scale);
  }
}

template <typename T>
std::vector<int> TPlan<T>::ColumnBatches(int count, int parts) const {
  std::vector<int> starts;
  for (int first = 0; first < count;) {
    starts.push_back(first);
    const int left = count - first;
    first += std::min(left, std::clamp(left / (4 * parts) / Lanes * Lanes, Lanes, ColumnGroups() * Lanes));
  }
  starts.push_back(count);
  return starts;
}

template <typename T>
void TPlan<T>::Square(T* data, std::ptrdiff_t rowStride, T scale, int parts) const {
  assert(Radices.empty());
  parts = std::clamp(parts, 1, std::max(1, N / Lanes));
  // Every pass writes its work space before reading it: no need to clear it.
  const auto scratch = AllocateWorkSpace<T>(static_cast<size_t>(parts) * ScratchSize());
  const int rowItems = (N + Lanes - 1) / Lanes;
  if (N % Lanes == 0) {
    // Three phases of small items, taken by whichever worker is free: groups
    // of Lanes rows; the blocks of Lanes × Lanes elements trading places
    // with their mirrors, a block row at a time; then strips of Lanes rows,
    // which now hold Lanes whole columns, each column transformed and put
    // back as a row of its strip. The columns pass and the transposition
    // in one, each strip in the cache while it is done.
    const int strips = N / Lanes;
    const int counts[] = {rowItems, strips, strips};
    ParallelPhases(counts, parts, [&](int phase, int item, int worker) {
      T* work = scratch.get() + static_cast<size_t>(worker) * ScratchSize();
      T* strip = data + item * Lanes * rowStride;
      if (phase == 0) return Lines(strip, Lanes, rowStride, T(1), work);
      if (phase == 1) return SwapBlockRow(data, N, rowStride, item);
      GatherStrip(strip, rowStride, Reverse.data(), N, work, work + Lanes * N);
      Butterflies(work, work + Lanes * N);
      T* lines[Lanes];
      for (int lane = 0; lane < Lanes; ++lane) lines[lane] = strip + lane * rowStride;
      ScatterLines(lines, N, work, work + Lanes * N, scale);
    });
    return;
  }
  // Sides below Lanes: rows, columns and the transposition one after the
  // other on the calling thread.
  Lines(data, N, rowStride, T(1), scratch.get());
  Columns(data, N, rowStride, scale, scratch.get());
  for (int r = 0; r < N; ++r)
    for (int c = r + 1; c < N; ++c)
      std::swap_ranges(data + r * rowStride + 2 * c, data + r * rowStride + 2 * c + 2, data + c * rowStride + 2 * r);
}

template class TPlan<float>;
template class TPlan<double>;

namespace {

// The plans of the last few 2-D transforms, kept for the next calls: a run
// transforms arrays of the same sides again and again (forward and inverse,
// every channel), and making a plan costs as much as transforming a small
// array.
template <typename T>
std::shared_ptr<const TPlan<T>> KeptPlan(int n, int sign) {
  struct TKept {
    int N, Sign;
    std::shared_ptr<const TPlan<T>> Plan;
  };
  constexpr size_t MaxKept = 8;
  static std::mutex lock;
  static std::vector<TKept> kept;
  {
    const std::lock_guard<std::mutex> hold(lock);
    for (const TKept& entry : kept)
      if (entry.N == n && entry.Sign == sign) return entry.Plan;
  }
  auto plan = std::make_shared<const TPlan<T>>(n, sign);
  const std::lock_guard<std::mutex> hold(lock);
  if (kept.size() == MaxKept) kept.erase(kept.begin());
  kept.push_back({n, sign, plan});
  return plan;
}

}  // namespace

template <typename T>
void Transform2D(T* data, int nx, int ny, std::ptrdiff_t rowStride, int sign, T scale, int parts) {
  const auto rowPlan = KeptPlan<T>(nx, sign);
  const auto columnPlan = KeptPlan<T>(ny, sign);
  const TPlan<T>& rows = *rowPlan;
  const TPlan<T>& columns = *columnPlan;
  const int rowItems = (ny + Lanes - 1) / Lanes;
  parts = std::clamp(parts, 1, std::max(rowItems, (nx + Lanes - 1) / Lanes));
  // Rows use one group of lanes of the work space, columns up to all of it.
  const size_t each = std::max(rows.ScratchSize(), columns.ScratchSize());
  // Every pass writes its work space before reading it: no need to clear it.
  const auto scratch = AllocateWorkSpace<T>(static_cast<size_t>(parts) * each);
  const std::vector<int> batches = columns.ColumnBatches(nx, parts);
  // Two phases of items taken by whichever worker is free: groups of Lanes
  // rows, then batches of neighbouring columns. Every line is done by the
  // same operations whichever item and lane it falls in, so the values do
  // not depend on the number of workers.
  const int counts[] = {rowItems, static_cast<int>(batches.size()) - 1};
  ParallelPhases(counts, parts, [&](int phase, int item, int worker) {
    T* work = scratch.get() + static_cast<size_t>(worker) * each;
    if (phase == 0) {
      const int first = item * Lanes;
      return rows.Lines(data + first * rowStride, std::min(Lanes, ny - first), rowStride, T(1), work);
    }
    const int first = batches[static_cast<size_t>(item)];
    columns.Columns(data + 2 * std::ptrdiff_t{first}, batches[static_cast<size_t>(item) + 1] - first, rowStride, scale,
                    work);
  });
}

template void Transform2D<float>(float*, int, int, std::ptrdiff_t, int, float, int);
template void Transform2D<double>(double*, int, int, std::ptrdiff_t, int, double, int);

}  // namespace Fourier
