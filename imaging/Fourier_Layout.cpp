// The layout passes of the transform engine: lines and columns into the
// lanes of the work space and back, and the block swaps of the square's
// transposition. They only move values (and scale them on the way out).

#include "Fourier_Lanes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Fourier {

namespace {

template <typename T>
TESK_INLINE void SplitRun(const T* run, T* re, T* im) {
  using TVector = TLanesOf<T>;
  const auto lanes = std::make_integer_sequence<int, Lanes>();
  TVector low, high;
  std::memcpy(&low, run, sizeof low);
  std::memcpy(&high, run + Lanes, sizeof high);
  const TVector r = EveryOther<false>(low, high, lanes);
  const TVector m = EveryOther<true>(low, high, lanes);
  std::memcpy(re, &r, sizeof r);
  std::memcpy(im, &m, sizeof m);
}

template <typename T>
TESK_INLINE void JoinRun(T* run, const T* re, const T* im, T scale) {
  using TVector = TLanesOf<T>;
  const auto lanes = std::make_integer_sequence<int, Lanes>();
  TVector r, m;
  std::memcpy(&r, re, sizeof r);
  std::memcpy(&m, im, sizeof m);
  r *= scale;
  m *= scale;
  const TVector low = Interleaved<false>(r, m, lanes);
  const TVector high = Interleaved<true>(r, m, lanes);
  std::memcpy(run, &low, sizeof low);
  std::memcpy(run + Lanes, &high, sizeof high);
}

// Element i of `groups` groups of Lanes columns from row reverse[i] into the
// lanes; group g of the work space starts at scratch + g · groupSize, its
// imaginary parts n · Lanes further.
template <typename T>
TESK_INLINE void GatherRuns(const T* base, std::ptrdiff_t rowStride, const int32_t* reverse, int n, int groups,
                            T* scratch, std::ptrdiff_t groupSize) {
  for (int i = 0; i < n; ++i) {
    const T* run = base + reverse[i] * rowStride;
    T* re = scratch + std::ptrdiff_t{i} * Lanes;
    for (int g = 0; g < groups; ++g, re += groupSize)
      SplitRun(run + 2 * Lanes * g, re, re + std::ptrdiff_t{n} * Lanes);
  }
}

// The lanes back into the runs of rows 0 … n − 1, times scale.
template <typename T>
TESK_INLINE void ScatterRuns(T* base, std::ptrdiff_t rowStride, int n, int groups, const T* scratch,
                             std::ptrdiff_t groupSize, T scale) {
  for (int i = 0; i < n; ++i) {
    T* run = base + i * rowStride;
    const T* re = scratch + std::ptrdiff_t{i} * Lanes;
    for (int g = 0; g < groups; ++g, re += groupSize)
      JoinRun(run + 2 * Lanes * g, re, re + std::ptrdiff_t{n} * Lanes, scale);
  }
}

}  // namespace

TESK_PATH_KERNEL(Gather, (const float* base, std::ptrdiff_t rowStride, const int32_t* reverse, int n, int groups,
                  float* scratch, std::ptrdiff_t groupSize),
                 (base, rowStride, reverse, n, groups, scratch, groupSize),
                 GatherRuns(base, rowStride, reverse, n, groups, scratch, groupSize))
TESK_PATH_KERNEL(Gather, (const double* base, std::ptrdiff_t rowStride, const int32_t* reverse, int n, int groups,
                  double* scratch, std::ptrdiff_t groupSize),
                 (base, rowStride, reverse, n, groups, scratch, groupSize),
                 GatherRuns(base, rowStride, reverse, n, groups, scratch, groupSize))
TESK_PATH_KERNEL(Scatter, (float* base, std::ptrdiff_t rowStride, int n, int groups, const float* scratch,
                  std::ptrdiff_t groupSize, float scale),
                 (base, rowStride, n, groups, scratch, groupSize, scale),
                 ScatterRuns(base, rowStride, n, groups, scratch, groupSize, scale))
TESK_PATH_KERNEL(Scatter, (double* base, std::ptrdiff_t rowStride, int n, int groups, const double* scratch,
                  std::ptrdiff_t groupSize, double scale),
                 (base, rowStride, n, groups, scratch, groupSize, scale),
                 ScatterRuns(base, rowStride, n, groups, scratch, groupSize, scale))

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

// Lines held as (re, im) pairs of T: run j of a line is its elements
// j … j + Lanes − 1.
template <typename T>
struct TPairLines {
  T* const* Lines;
  TESK_INLINE void Read(int lane, int j, T* re, T* im) const { SplitRun(Lines[lane] + 2 * std::ptrdiff_t{j}, re, im); }
  TESK_INLINE void Write(int lane, int j, const T* re, const T* im, T scale) const {
    JoinRun(Lines[lane] + 2 * std::ptrdiff_t{j}, re, im, scale);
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
  TESK_INLINE void Read(int lane, int j, T* re, T* im) const {
    TFloatLanes r, m;
    std::memcpy(&r, Re[lane] + j, sizeof r);
    std::memcpy(&m, Im[lane] + j, sizeof m);
    const TLanesOf<T> wideRe = __builtin_convertvector(r, TLanesOf<T>);
    const TLanesOf<T> wideIm = __builtin_convertvector(m, TLanesOf<T>);
    std::memcpy(re, &wideRe, sizeof wideRe);
    std::memcpy(im, &wideIm, sizeof wideIm);
  }
  TESK_INLINE void Write(int lane, int j, const T* re, const T* im, T scale) const {
    TLanesOf<T> r, m;
    std::memcpy(&r, re, sizeof r);
    std::memcpy(&m, im, sizeof m);
    const TFloatLanes narrowRe = __builtin_convertvector(r * scale, TFloatLanes);
    const TFloatLanes narrowIm = __builtin_convertvector(m * scale, TFloatLanes);
    std::memcpy(Re[lane] + j, &narrowRe, sizeof narrowRe);
    std::memcpy(Im[lane] + j, &narrowIm, sizeof narrowIm);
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

// Lanes whole lines into the lanes: the runs j of every line are read in
// order, turned across and stored at their places in the plan's order; the
// elements after the last whole run one at a time.
template <typename T, typename TLines>
TESK_INLINE void GatherLineRuns(const TLines& lines, const int32_t* places, int n, T* re, T* im) {
  using TVector = TLanesOf<T>;
  const int runs = n - n % Lanes;
  for (int j = 0; j < runs; j += Lanes) {
    TVector r[Lanes], m[Lanes];
    #pragma GCC unroll 16
    for (int lane = 0; lane < Lanes; ++lane)
      lines.Read(lane, j, reinterpret_cast<T*>(&r[lane]), reinterpret_cast<T*>(&m[lane]));
    TransposeVectors<Lanes>(r);
    TransposeVectors<Lanes>(m);
    #pragma GCC unroll 16
    for (int t = 0; t < Lanes; ++t) {
      const std::ptrdiff_t at = std::ptrdiff_t{places[j + t]} * Lanes;
      std::memcpy(re + at, &r[t], sizeof r[t]);
      std::memcpy(im + at, &m[t], sizeof m[t]);
    }
  }
  for (int j = runs; j < n; ++j) {
    const std::ptrdiff_t at = std::ptrdiff_t{places[j]} * Lanes;
    for (int lane = 0; lane < Lanes; ++lane) lines.ReadOne(lane, j, re[at + lane], im[at + lane]);
  }
}

// The lanes back into Lanes whole lines, in order, times scale.
template <typename T, typename TLines>
TESK_INLINE void ScatterLineRuns(const TLines& lines, int n, const T* re, const T* im, T scale) {
  using TVector = TLanesOf<T>;
  const int runs = n - n % Lanes;
  for (int i = 0; i < runs; i += Lanes) {
    TVector r[Lanes], m[Lanes];
    std::memcpy(r, re + std::ptrdiff_t{i} * Lanes, sizeof r);
    std::memcpy(m, im + std::ptrdiff_t{i} * Lanes, sizeof m);
    TransposeVectors<Lanes>(r);
    TransposeVectors<Lanes>(m);
    #pragma GCC unroll 16
    for (int lane = 0; lane < Lanes; ++lane)
      lines.Write(lane, i, reinterpret_cast<const T*>(&r[lane]), reinterpret_cast<const T*>(&m[lane]), scale);
  }
  for (int i = runs; i < n; ++i)
    for (int lane = 0; lane < Lanes; ++lane)
      lines.WriteOne(lane, i, re[std::ptrdiff_t{i} * Lanes + lane], im[std::ptrdiff_t{i} * Lanes + lane], scale);
}

}  // namespace

TESK_PATH_KERNEL(GatherLines, (float* const* lines, const int32_t* places, int n, float* re, float* im),
                 (lines, places, n, re, im),
                 GatherLineRuns(TPairLines<float>{lines}, places, n, re, im))
TESK_PATH_KERNEL(GatherLines, (double* const* lines, const int32_t* places, int n, double* re, double* im),
                 (lines, places, n, re, im),
                 GatherLineRuns(TPairLines<double>{lines}, places, n, re, im))
TESK_PATH_KERNEL(ScatterLines, (float* const* lines, int n, const float* re, const float* im, float scale),
                 (lines, n, re, im, scale),
                 ScatterLineRuns(TPairLines<float>{lines}, n, re, im, scale))
TESK_PATH_KERNEL(ScatterLines, (double* const* lines, int n, const double* re, const double* im, double scale),
                 (lines, n, re, im, scale),
                 ScatterLineRuns(TPairLines<double>{lines}, n, re, im, scale))
TESK_PATH_KERNEL(GatherRows, (const float* const* rowsRe, const float* const* rowsIm, const int32_t* places, int n,
                  float* re, float* im),
                 (rowsRe, rowsIm, places, n, re, im),
                 GatherLineRuns(TFloatRowLines<float, const float>{rowsRe, rowsIm}, places, n, re, im))
TESK_PATH_KERNEL(GatherRows, (const float* const* rowsRe, const float* const* rowsIm, const int32_t* places, int n,
                  double* re, double* im),
                 (rowsRe, rowsIm, places, n, re, im),
                 GatherLineRuns(TFloatRowLines<double, const float>{rowsRe, rowsIm}, places, n, re, im))
TESK_PATH_KERNEL(ScatterRows, (float* const* rowsRe, float* const* rowsIm, int n, const float* re, const float* im,
                  float scale),
                 (rowsRe, rowsIm, n, re, im, scale),
                 ScatterLineRuns(TFloatRowLines<float, float>{rowsRe, rowsIm}, n, re, im, scale))
TESK_PATH_KERNEL(ScatterRows, (float* const* rowsRe, float* const* rowsIm, int n, const double* re, const double* im,
                  double scale),
                 (rowsRe, rowsIm, n, re, im, scale),
                 ScatterLineRuns(TFloatRowLines<double, float>{rowsRe, rowsIm}, n, re, im, scale))

namespace {

// The lanes of one strip of Lanes rows whose blocks of Lanes × Lanes
// elements have traded places with their mirrors (SwapBlockRow): element i
// of lane c, element c of column i of the square before the swap, lies in
// row i mod Lanes of the strip, block i / Lanes, at place c. Row reverse[i]
// gives element i.
template <typename T>
TESK_INLINE void GatherStripRuns(const T* strip, std::ptrdiff_t rowStride, const int32_t* reverse, int n, T* re,
                                 T* im) {
  for (int i = 0; i < n; ++i) {
    const int r = reverse[i];
    const T* run = strip + (r % Lanes) * rowStride + 2 * Lanes * std::ptrdiff_t{r / Lanes};
    SplitRun(run, re + std::ptrdiff_t{i} * Lanes, im + std::ptrdiff_t{i} * Lanes);
  }
}

}  // namespace

TESK_PATH_KERNEL(GatherStrip, (const float* strip, std::ptrdiff_t rowStride, const int32_t* reverse, int n, float* re,
                  float* im),
                 (strip, rowStride, reverse, n, re, im),
                 GatherStripRuns(strip, rowStride, reverse, n, re, im))
TESK_PATH_KERNEL(GatherStrip, (const double* strip, std::ptrdiff_t rowStride, const int32_t* reverse, int n, double* re,
                  double* im),
                 (strip, rowStride, reverse, n, re, im),
                 GatherStripRuns(strip, rowStride, reverse, n, re, im))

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
      TLanesOf<T> run[2];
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
