#include "Fourier.h"

#include "Fourier_Lanes.h"
#include "Workers.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace Fourier {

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

template <typename T>
TPlan<T>::TPlan(int n, std::span<const int32_t> bitReverse, std::span<const std::complex<double>> twiddles)
    : N(n), Reverse(bitReverse.begin(), bitReverse.begin() + n) {
  assert(IsPowerOfTwo(n) && n >= 2);
  assert(static_cast<int64_t>(bitReverse.size()) >= n && static_cast<int64_t>(twiddles.size()) >= n - 1);
  TwRe.resize(static_cast<size_t>(n));
  TwIm.resize(static_cast<size_t>(n));
  for (int i = 0; i < n - 1; ++i) {
    TwRe[static_cast<size_t>(i)] = twiddles[static_cast<size_t>(i)].real();
    TwIm[static_cast<size_t>(i)] = twiddles[static_cast<size_t>(i)].imag();
  }
}

template <typename T>
TPlan<T>::TPlan(int n, int sign) : TPlan(n, BitReversal(n), RecurrenceTwiddles(n, sign)) {}


template <typename T>
void TPlan<T>::Butterflies(T* re, T* im) const {
  LaneKernel(re, im, N, TwRe.data(), TwIm.data());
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
  std::vector<T> scratch(2 * Lanes * static_cast<size_t>(N));
  Lines(data, count, stride, scale, scratch.data());
}

template <typename T>
void TPlan<T>::Lines(T* data, int count, std::ptrdiff_t stride, T scale, T* scratch) const {
  // Sixteen lines at a time are gathered in bit-reversed order into the lanes
  // of the work space, transformed there and put back; a last group of fewer
  // lines (or lines shorter than the lanes) goes one value at a time, its
  // spare lanes at 0.
  T* __restrict re = scratch;
  T* __restrict im = re + Lanes * N;
  const int32_t* reverse = Reverse.data();
  for (int first = 0; first < count; first += Lanes) {
    const int used = std::min(Lanes, count - first);
    T* lines[Lanes];
    for (int lane = 0; lane < used; ++lane) lines[lane] = data + (first + lane) * stride;
    const bool whole = used == Lanes && N % Lanes == 0;
    if (whole) {
      GatherLines(lines, reverse, N, re, im);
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
      if (lanes == Lanes && N % Lanes == 0) {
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
      if (lanes == Lanes && N % Lanes == 0) {
        GatherRows(re + row, im + row, reverse, N, lanesRe, lanesIm);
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
  parts = std::clamp(parts, 1, std::max(1, N / Lanes));
  // Every pass writes its work space before reading it: no need to clear it.
  const std::unique_ptr<T[]> scratch(new T[static_cast<size_t>(parts) * ScratchSize()]);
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

}  // namespace Fourier
