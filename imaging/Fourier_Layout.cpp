// The layout passes of the transform engine: lines and columns into the
// lanes of the work space and back, and the block swaps of the square's
// transposition. They only move values (and scale them on the way out).

#include "Fourier_Lanes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Fourier {

namespace {

// The first Width (re, im) pairs of a run into Width real and Width imaginary
// parts, and back times scale.
template <int Width, typename T, typename V = typename TPartVector<T, Width>::Type>
TESK_INLINE void SplitPart(const T* run, V& re, V& im) {
  const auto lanes = std::make_integer_sequence<int, Width>();
  const V low = Load<V>(run), high = Load<V>(run + Width);
  re = EveryOther<false>(low, high, lanes);
  im = EveryOther<true>(low, high, lanes);
}

template <int Width, typename T, typename V = typename TPartVector<T, Width>::Type>
TESK_INLINE void JoinPart(T* run, V re, V im, T scale) {
  const auto lanes = std::make_integer_sequence<int, Width>();
  re *= scale;
  im *= scale;
  Store(run, Interleaved<false>(re, im, lanes));
  Store(run + Width, Interleaved<true>(re, im, lanes));
}

// A run of Lanes (re, im) pairs into the lanes, one part at a time; and back.
template <int VectorBytes, typename T>
TESK_INLINE void SplitRun(const T* run, T* re, T* im) {
  constexpr int Width = PartLanes<VectorBytes, T>;
  using V = typename TPartVector<T, Width>::Type;
  #pragma GCC unroll 16
  for (int p = 0; p < Lanes; p += Width) {
    V r, m;
    SplitPart<Width>(run + 2 * p, r, m);
    Store(re + p, r);
    Store(im + p, m);
  }
}

template <int VectorBytes, typename T>
TESK_INLINE void JoinRun(T* run, const T* re, const T* im, T scale) {
  constexpr int Width = PartLanes<VectorBytes, T>;
  using V = typename TPartVector<T, Width>::Type;
  #pragma GCC unroll 16
  for (int p = 0; p < Lanes; p += Width) JoinPart<Width>(run + 2 * p, Load<V>(re + p), Load<V>(im + p), scale);
}

// Element i of `groups` groups of Lanes columns from row reverse[i] into the
// lanes; group g of the work space starts at scratch + g · groupSize, its
// imaginary parts n · Lanes further.
template <int VectorBytes, typename T>
TESK_INLINE void GatherRuns(const T* base, std::ptrdiff_t rowStride, const int32_t* reverse, int n, int groups,
                            T* scratch, std::ptrdiff_t groupSize) {
  for (int i = 0; i < n; ++i) {
    const T* run = base + reverse[i] * rowStride;
    T* re = scratch + std::ptrdiff_t{i} * Lanes;
    for (int g = 0; g < groups; ++g, re += groupSize)
      SplitRun<VectorBytes>(run + 2 * Lanes * g, re, re + std::ptrdiff_t{n} * Lanes);
  }
}

// The lanes back into the runs of rows 0 … n − 1, times scale.
template <int VectorBytes, typename T>
TESK_INLINE void ScatterRuns(T* base, std::ptrdiff_t rowStride, int n, int groups, const T* scratch,
                             std::ptrdiff_t groupSize, T scale) {
  for (int i = 0; i < n; ++i) {
    T* run = base + i * rowStride;
    const T* re = scratch + std::ptrdiff_t{i} * Lanes;
    for (int g = 0; g < groups; ++g, re += groupSize)
      JoinRun<VectorBytes>(run + 2 * Lanes * g, re, re + std::ptrdiff_t{n} * Lanes, scale);
  }
}

}  // namespace

TESK_PATH_KERNEL(Gather, (const float* base, std::ptrdiff_t rowStride, const int32_t* reverse, int n, int groups,
                  float* scratch, std::ptrdiff_t groupSize),
                 (base, rowStride, reverse, n, groups, scratch, groupSize),
                 GatherRuns<PathVectorBytes>(base, rowStride, reverse, n, groups, scratch, groupSize))
TESK_PATH_KERNEL(Gather, (const double* base, std::ptrdiff_t rowStride, const int32_t* reverse, int n, int groups,
                  double* scratch, std::ptrdiff_t groupSize),
                 (base, rowStride, reverse, n, groups, scratch, groupSize),
                 GatherRuns<PathVectorBytes>(base, rowStride, reverse, n, groups, scratch, groupSize))
TESK_PATH_KERNEL(Scatter, (float* base, std::ptrdiff_t rowStride, int n, int groups, const float* scratch,
                  std::ptrdiff_t groupSize, float scale),
                 (base, rowStride, n, groups, scratch, groupSize, scale),
                 ScatterRuns<PathVectorBytes>(base, rowStride, n, groups, scratch, groupSize, scale))
TESK_PATH_KERNEL(Scatter, (double* base, std::ptrdiff_t rowStride, int n, int groups, const double* scratch,
                  std::ptrdiff_t groupSize, double scale),
                 (base, rowStride, n, groups, scratch, groupSize, scale),
                 ScatterRuns<PathVectorBytes>(base, rowStride, n, groups, scratch, groupSize, scale))

namespace {

// Transposition in registers: `Count` vectors of Count values, row i of a
// square, become its columns (afterwards v[i][l] holds what v[l][i] held).
// Blocks of Count/2, …, 2, 1 lanes trade places across the diagonal: in each
// step vector i without bit k and its partner i + k give a low half (a's
// lanes without bit k, then b's lanes k below) and a high half (the rest),
// one shuffle each.
constexpr int StepSource(int lane, int k, int count, bool high) {
  if ((lane & k) == 0) return high ? lane + k : lane;
  return high ? count + lane : count + lane - k;
}

template <int K, bool High, typename TVector, int... L>
TESK_INLINE TVector StepHalf(TVector a, TVector b, std::integer_sequence<int, L...>) {
  return __builtin_shufflevector(a, b, StepSource(L, K, sizeof...(L), High)...);
}

template <int Count, int K = Count / 2, typename TVector>
TESK_INLINE void TransposeVectors(TVector* v) {
  const auto lanes = std::make_integer_sequence<int, Count>();
  #pragma GCC unroll 16
  for (int i = 0; i < Count; ++i)
    if ((i & K) == 0) {
      const TVector a = v[i];
      const TVector b = v[i + K];
      v[i] = StepHalf<K, false>(a, b, lanes);
      v[i + K] = StepHalf<K, true>(a, b, lanes);
    }
  if constexpr (K > 1) TransposeVectors<Count, K / 2>(v);
}

// Lines held as (re, im) pairs of T: part j of a line is its elements
// j … j + Width − 1.
template <typename T>
struct TPairLines {
  T* const* Lines;
  template <int Width, typename V>
  TESK_INLINE void Read(int lane, int j, V& re, V& im) const {
    SplitPart<Width>(Lines[lane] + 2 * std::ptrdiff_t{j}, re, im);
  }
  template <int Width, typename V>
  TESK_INLINE void Write(int lane, int j, V re, V im, T scale) const {
    JoinPart<Width>(Lines[lane] + 2 * std::ptrdiff_t{j}, re, im, scale);
  }
  TESK_INLINE void ReadOne(int lane, int j, T& re, T& im) const {
    re = Lines[lane][2 * std::ptrdiff_t{j}];
    im = Lines[lane][2 * std::ptrdiff_t{j} + 1];
  }
  TESK_INLINE void WriteOne(int lane, int j, T re, T im, T scale) const {
    Lines[lane][2 * std::ptrdiff_t{j}] = re * scale;
    Lines[lane][2 * std::ptrdiff_t{j} + 1] = im * scale;
  }
};

// Lines held as separate rows of real and imaginary parts in float, whatever
// T: widened on the way in, rounded on the way out.
template <typename T, typename TFloat>
struct TFloatRowLines {
  TFloat* const* Re;
  TFloat* const* Im;
  template <int Width, typename V>
  TESK_INLINE void Read(int lane, int j, V& re, V& im) const {
    using TFloats = typename TPartVector<float, Width>::Type;
    re = __builtin_convertvector(Load<TFloats>(Re[lane] + j), V);
    im = __builtin_convertvector(Load<TFloats>(Im[lane] + j), V);
  }
  template <int Width, typename V>
  TESK_INLINE void Write(int lane, int j, V re, V im, T scale) const {
    using TFloats = typename TPartVector<float, Width>::Type;
    Store(Re[lane] + j, __builtin_convertvector(re * scale, TFloats));
    Store(Im[lane] + j, __builtin_convertvector(im * scale, TFloats));
  }
  TESK_INLINE void ReadOne(int lane, int j, T& re, T& im) const {
    re = Re[lane][j];
    im = Im[lane][j];
  }
  TESK_INLINE void WriteOne(int lane, int j, T re, T im, T scale) const {
    Re[lane][j] = static_cast<float>(re * scale);
    Im[lane][j] = static_cast<float>(im * scale);
  }
};

// Lanes whole lines into the lanes: blocks of Width elements of Width lines
// are read in order, turned across and stored at their places in the plan's
// order; the elements after the last whole block one at a time.
template <int VectorBytes, typename T, typename TLines>
TESK_INLINE void GatherLineRuns(const TLines& lines, const int32_t* places, int n, T* re, T* im) {
  constexpr int Width = PartLanes<VectorBytes, T>;
  using V = typename TPartVector<T, Width>::Type;
  const int runs = n - n % Width;
  for (int j = 0; j < runs; j += Width)
    #pragma GCC unroll 8
    for (int first = 0; first < Lanes; first += Width) {
      V r[Width], m[Width];
      #pragma GCC unroll 16
      for (int lane = 0; lane < Width; ++lane) lines.template Read<Width>(first + lane, j, r[lane], m[lane]);
      TransposeVectors<Width>(r);
      TransposeVectors<Width>(m);
      #pragma GCC unroll 16
      for (int t = 0; t < Width; ++t) {
        const std::ptrdiff_t at = std::ptrdiff_t{places[j + t]} * Lanes + first;
        Store(re + at, r[t]);
        Store(im + at, m[t]);
      }
    }
  for (int j = runs; j < n; ++j) {
    const std::ptrdiff_t at = std::ptrdiff_t{places[j]} * Lanes;
    for (int lane = 0; lane < Lanes; ++lane) lines.ReadOne(lane, j, re[at + lane], im[at + lane]);
  }
}

// The lanes back into Lanes whole lines, in order, times scale.
template <int VectorBytes, typename T, typename TLines>
TESK_INLINE void ScatterLineRuns(const TLines& lines, int n, const T* re, const T* im, T scale) {
  constexpr int Width = PartLanes<VectorBytes, T>;
  using V = typename TPartVector<T, Width>::Type;
  const int runs = n - n % Width;
  for (int i = 0; i < runs; i += Width)
    #pragma GCC unroll 8
    for (int first = 0; first < Lanes; first += Width) {
      V r[Width], m[Width];
      #pragma GCC unroll 16
      for (int t = 0; t < Width; ++t) {
        r[t] = Load<V>(re + std::ptrdiff_t{i + t} * Lanes + first);
        m[t] = Load<V>(im + std::ptrdiff_t{i + t} * Lanes + first);
      }
      TransposeVectors<Width>(r);
      TransposeVectors<Width>(m);
      #pragma GCC unroll 16
      for (int lane = 0; lane < Width; ++lane) lines.template Write<Width>(first + lane, i, r[lane], m[lane], scale);
    }
  for (int i = runs; i < n; ++i)
    for (int lane = 0; lane < Lanes; ++lane)
      lines.WriteOne(lane, i, re[std::ptrdiff_t{i} * Lanes + lane], im[std::ptrdiff_t{i} * Lanes + lane], scale);
}

}  // namespace

TESK_PATH_KERNEL(GatherLines, (float* const* lines, const int32_t* places, int n, float* re, float* im),
                 (lines, places, n, re, im),
                 GatherLineRuns<PathVectorBytes>(TPairLines<float>{lines}, places, n, re, im))
TESK_PATH_KERNEL(GatherLines, (double* const* lines, const int32_t* places, int n, double* re, double* im),
                 (lines, places, n, re, im),
                 GatherLineRuns<PathVectorBytes>(TPairLines<double>{lines}, places, n, re, im))
TESK_PATH_KERNEL(ScatterLines, (float* const* lines, int n, const float* re, const float* im, float scale),
                 (lines, n, re, im, scale),
                 ScatterLineRuns<PathVectorBytes>(TPairLines<float>{lines}, n, re, im, scale))
TESK_PATH_KERNEL(ScatterLines, (double* const* lines, int n, const double* re, const double* im, double scale),
                 (lines, n, re, im, scale),
                 ScatterLineRuns<PathVectorBytes>(TPairLines<double>{lines}, n, re, im, scale))
TESK_PATH_KERNEL(GatherRows, (const float* const* rowsRe, const float* const* rowsIm, const int32_t* places, int n,
                  float* re, float* im),
                 (rowsRe, rowsIm, places, n, re, im),
                 GatherLineRuns<PathVectorBytes>(TFloatRowLines<float, const float>{rowsRe, rowsIm}, places, n, re, im))
TESK_PATH_KERNEL(GatherRows, (const float* const* rowsRe, const float* const* rowsIm, const int32_t* places, int n,
                  double* re, double* im),
                 (rowsRe, rowsIm, places, n, re, im),
                 GatherLineRuns<PathVectorBytes>(TFloatRowLines<double, const float>{rowsRe, rowsIm}, places, n, re, im))
TESK_PATH_KERNEL(ScatterRows, (float* const* rowsRe, float* const* rowsIm, int n, const float* re, const float* im,
                  float scale),
                 (rowsRe, rowsIm, n, re, im, scale),
                 ScatterLineRuns<PathVectorBytes>(TFloatRowLines<float, float>{rowsRe, rowsIm}, n, re, im, scale))
TESK_PATH_KERNEL(ScatterRows, (float* const* rowsRe, float* const* rowsIm, int n, const double* re, const double* im,
                  double scale),
                 (rowsRe, rowsIm, n, re, im, scale),
                 ScatterLineRuns<PathVectorBytes>(TFloatRowLines<double, float>{rowsRe, rowsIm}, n, re, im, scale))

namespace {

// The lanes of one strip of Lanes rows whose blocks of Lanes × Lanes
// elements have traded places with their mirrors (SwapBlockRow): element i
// of lane c, element c of column i of the square before the swap, lies in
// row i mod Lanes of the strip, block i / Lanes, at place c. Row reverse[i]
// gives element i.
template <int VectorBytes, typename T>
TESK_INLINE void GatherStripRuns(const T* strip, std::ptrdiff_t rowStride, const int32_t* reverse, int n, T* re,
                                 T* im) {
  for (int i = 0; i < n; ++i) {
    const int r = reverse[i];
    const T* run = strip + (r % Lanes) * rowStride + 2 * Lanes * std::ptrdiff_t{r / Lanes};
    SplitRun<VectorBytes>(run, re + std::ptrdiff_t{i} * Lanes, im + std::ptrdiff_t{i} * Lanes);
  }
}

}  // namespace

TESK_PATH_KERNEL(GatherStrip, (const float* strip, std::ptrdiff_t rowStride, const int32_t* reverse, int n, float* re,
                  float* im),
                 (strip, rowStride, reverse, n, re, im),
                 GatherStripRuns<PathVectorBytes>(strip, rowStride, reverse, n, re, im))
TESK_PATH_KERNEL(GatherStrip, (const double* strip, std::ptrdiff_t rowStride, const int32_t* reverse, int n, double* re,
                  double* im),
                 (strip, rowStride, reverse, n, re, im),
                 GatherStripRuns<PathVectorBytes>(strip, rowStride, reverse, n, re, im))

namespace {

// Block (b, k) of Lanes × Lanes elements trades places with block (k, b)
// for every k > b, each block moved whole, its elements in their order; a
// block row is a run of whole cache lines, moved as vectors.
template <typename T>
TESK_INLINE void SwapBlockRuns(T* data, int n, std::ptrdiff_t rowStride, int b) {
  for (int k = b + 1; k < n / Lanes; ++k)
    for (int r = 0; r < Lanes; ++r) {
      T* upper = data + (b * Lanes + r) * rowStride + 2 * Lanes * std::ptrdiff_t{k};
      T* lower = data + (k * Lanes + r) * rowStride + 2 * Lanes * std::ptrdiff_t{b};
      T run[2 * Lanes];
      std::memcpy(run, upper, sizeof run);
      std::memcpy(upper, lower, sizeof run);
      std::memcpy(lower, run, sizeof run);
    }
}

}  // namespace

TESK_PATH_KERNEL(SwapBlockRow, (float* data, int n, std::ptrdiff_t rowStride, int b),
                 (data, n, rowStride, b),
                 SwapBlockRuns(data, n, rowStride, b))
TESK_PATH_KERNEL(SwapBlockRow, (double* data, int n, std::ptrdiff_t rowStride, int b),
                 (data, n, rowStride, b),
                 SwapBlockRuns(data, n, rowStride, b))

}  // namespace Fourier
