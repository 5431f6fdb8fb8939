#include "Fourier.h"

#include "WideVectors.h"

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

namespace {

// Lines are transformed sixteen at a time: element i of the sixteen lines
// lies side by side (re[16i + lane], im[16i + lane]), so every butterfly of
// every stage, whatever its span, is one operation on all lanes with one
// twiddle. Sixteen floats widen to sixteen doubles in whole registers of the
// widest vectors (GCC splits a widening of eight into halves). The
// vector types are the compiler's generic ones (GCC and Clang), which become
// SSE2, AVX or NEON code as the target allows.
constexpr int Lanes = 16;

using TFloatLanes = TVectorOf<float, Lanes>;
using TDoubleLanes = TVectorOf<double, Lanes>;

TESK_INLINE void Load(TDoubleLanes& out, const float* p) {
  TFloatLanes v;
  std::memcpy(&v, p, sizeof v);
  out = __builtin_convertvector(v, TDoubleLanes);
}
TESK_INLINE void Load(TDoubleLanes& out, const double* p) { std::memcpy(&out, p, sizeof out); }
TESK_INLINE void Store(float* p, const TDoubleLanes& v) {
  const TFloatLanes f = __builtin_convertvector(v, TFloatLanes);
  std::memcpy(p, &f, sizeof f);
}
TESK_INLINE void Store(double* p, const TDoubleLanes& v) { std::memcpy(p, &v, sizeof v); }

TESK_INLINE TDoubleLanes Broadcast(double value) {
  TDoubleLanes v;
  for (int lane = 0; lane < Lanes; ++lane) v[lane] = value;
  return v;
}

// x rounded to T and widened again: what storing a stage's result and loading
// it for the next stage gives.
TESK_INLINE TDoubleLanes Rounded(const TDoubleLanes& x, float*) {
  return __builtin_convertvector(__builtin_convertvector(x, TFloatLanes), TDoubleLanes);
}
TESK_INLINE TDoubleLanes Rounded(const TDoubleLanes& x, double*) { return x; }

// The twiddle (1, +0) of the first butterflies of every stage. With it the
// products 1 · y and 0 · y are exact and each result is one sum of two
// floats, and a sum of floats rounded to double and then to float equals
// their float sum: on float data these butterflies give in float arithmetic,
// sixteen lanes to a vector, the very values of the double computation.
TESK_INLINE bool IsUnit(double wr, double wi) { return wr == 1.0 && wi == 0.0 && !std::signbit(wi); }

struct TFloatPair {
  TFloatLanes Re, Im;
};

TESK_INLINE TFloatPair LoadPair(const float* re, const float* im, std::ptrdiff_t at) {
  TFloatPair x;
  std::memcpy(&x.Re, re + at, sizeof x.Re);
  std::memcpy(&x.Im, im + at, sizeof x.Im);
  return x;
}

TESK_INLINE void StorePair(float* re, float* im, std::ptrdiff_t at, const TFloatPair& x) {
  std::memcpy(re + at, &x.Re, sizeof x.Re);
  std::memcpy(im + at, &x.Im, sizeof x.Im);
}

// x ± (1, +0) · y, the same operations as the double butterfly.
TESK_INLINE void UnitButterfly(TFloatPair& x, TFloatPair& y) {
  TFloatLanes one, zero;
  for (int lane = 0; lane < Lanes; ++lane) {
    one[lane] = 1.0f;
    zero[lane] = 0.0f;
  }
  const TFloatLanes tr = one * y.Re - zero * y.Im;
  const TFloatLanes ti = one * y.Im + zero * y.Re;
  y.Re = x.Re - tr;
  y.Im = x.Im - ti;
  x.Re = x.Re + tr;
  x.Im = x.Im + ti;
}

// The first stage alone on float data, when its twiddle is (1, +0): every
// butterfly in float. Returns the number of stages done (1, or 0 when the
// twiddle does not allow it).
TESK_INLINE int FirstStage(float* __restrict re, float* __restrict im, int n, const double* __restrict wr,
                           const double* __restrict wi) {
  if (!IsUnit(wr[0], wi[0])) return 0;
  for (std::ptrdiff_t a = 0; a < std::ptrdiff_t{n} * Lanes; a += 2 * Lanes) {
    TFloatPair x = LoadPair(re, im, a), y = LoadPair(re, im, a + Lanes);
    UnitButterfly(x, y);
    StorePair(re, im, a, x);
    StorePair(re, im, a + Lanes, y);
  }
  return 1;
}

TESK_INLINE int FirstStage(double*, double*, int, const double*, const double*) { return 0; }

// Stages m and 2m on the four elements a, a + m, a + 2m, a + 3m (m = span
// lanes apart) of float data, the first of their groups (k = 0), when both
// stages start with the twiddle (1, +0): three of the four butterflies in
// float, the one of elements 1 and 3 with the twiddle w of stage 2m in
// double.
TESK_INLINE void UnitQuad(float* __restrict re, float* __restrict im, std::ptrdiff_t a, std::ptrdiff_t span,
                          const TDoubleLanes& wr, const TDoubleLanes& wi) {
  TFloatPair x0 = LoadPair(re, im, a), x1 = LoadPair(re, im, a + span);
  TFloatPair x2 = LoadPair(re, im, a + 2 * span), x3 = LoadPair(re, im, a + 3 * span);
  UnitButterfly(x0, x1);
  UnitButterfly(x2, x3);
  UnitButterfly(x0, x2);
  StorePair(re, im, a, x0);
  StorePair(re, im, a + 2 * span, x2);
  const TDoubleLanes br = __builtin_convertvector(x1.Re, TDoubleLanes);
  const TDoubleLanes bi = __builtin_convertvector(x1.Im, TDoubleLanes);
  const TDoubleLanes dr = __builtin_convertvector(x3.Re, TDoubleLanes);
  const TDoubleLanes di = __builtin_convertvector(x3.Im, TDoubleLanes);
  const TDoubleLanes tr = wr * dr - wi * di;
  const TDoubleLanes ti = wr * di + wi * dr;
  Store(re + a + span, br + tr);
  Store(im + a + span, bi + ti);
  Store(re + a + 3 * span, br - tr);
  Store(im + a + 3 * span, bi - ti);
}

TESK_INLINE void UnitQuad(double*, double*, std::ptrdiff_t, std::ptrdiff_t, const TDoubleLanes&,
                          const TDoubleLanes&) {}

// All stages over the lanes: for span m = 1, 2, …, n/2 and every group of 2m
// elements, x[k] ± w_k · x[k + m], with the products and sums in double and
// every result rounded to T. Two stages at a time are done in registers (the
// second on the rounded results of the first), which gives the same values as
// one stage after the other with half the trips through memory.
template <typename T>
TESK_INLINE void LaneButterflies(T* __restrict re, T* __restrict im, int n, const double* __restrict wr,
                                 const double* __restrict wi) {
  int m = 1;
  if (Log2(n) % 2 == 1 && FirstStage(re, im, n, wr, wi) == 1) {
    wr += 1;
    wi += 1;
    m = 2;
  } else if (Log2(n) % 2 == 1) {
    // An odd number of stages: the first one alone (its only twiddle is w_0).
    const TDoubleLanes cr = Broadcast(wr[0]);
    const TDoubleLanes ci = Broadcast(wi[0]);
    for (int p = 0; p < n; p += 2) {
      const std::ptrdiff_t a = std::ptrdiff_t{p} * Lanes;
      const std::ptrdiff_t b = a + Lanes;
      TDoubleLanes xr, xi, yr, yi;
      Load(xr, re + b);
      Load(xi, im + b);
      const TDoubleLanes tr = cr * xr - ci * xi;
      const TDoubleLanes ti = cr * xi + ci * xr;
      Load(yr, re + a);
      Load(yi, im + a);
      const TDoubleLanes lower = yr - tr;
      const TDoubleLanes lowerIm = yi - ti;
      const TDoubleLanes upper = yr + tr;
      const TDoubleLanes upperIm = yi + ti;
      Store(re + b, lower);
      Store(im + b, lowerIm);
      Store(re + a, upper);
      Store(im + a, upperIm);
    }
    wr += 1;
    wi += 1;
    m = 2;
  }
  T* const tag = nullptr;
  for (; m < n; m *= 4) {
    // Stage m uses wr[0 … m), stage 2m the next 2m entries.
    const double* __restrict vr = wr + m;
    const double* __restrict vi = wi + m;
    const bool unitFirst = std::is_same_v<T, float> && IsUnit(wr[0], wi[0]) && IsUnit(vr[0], vi[0]);
    const TDoubleLanes quadR = Broadcast(vr[m]);
    const TDoubleLanes quadI = Broadcast(vi[m]);
    for (int p0 = 0; p0 < n; p0 += 4 * m) {
      int k = 0;
      if (unitFirst) {
        UnitQuad(re, im, std::ptrdiff_t{p0} * Lanes, std::ptrdiff_t{m} * Lanes, quadR, quadI);
        k = 1;
      }
      for (; k < m; ++k) {
        const std::ptrdiff_t a = std::ptrdiff_t{p0 + k} * Lanes;
        const std::ptrdiff_t b = a + std::ptrdiff_t{m} * Lanes;
        const std::ptrdiff_t c = b + std::ptrdiff_t{m} * Lanes;
        const std::ptrdiff_t d = c + std::ptrdiff_t{m} * Lanes;
        TDoubleLanes ar, ai, br, bi, cr, ci, dr, di;
        Load(ar, re + a);
        Load(ai, im + a);
        Load(br, re + b);
        Load(bi, im + b);
        Load(cr, re + c);
        Load(ci, im + c);
        Load(dr, re + d);
        Load(di, im + d);
        // Stage m: (a, b) and (c, d) with w_k.
        const TDoubleLanes w1r = Broadcast(wr[k]);
        const TDoubleLanes w1i = Broadcast(wi[k]);
        const TDoubleLanes t1r = w1r * br - w1i * bi;
        const TDoubleLanes t1i = w1r * bi + w1i * br;
        const TDoubleLanes t2r = w1r * dr - w1i * di;
        const TDoubleLanes t2i = w1r * di + w1i * dr;
        const TDoubleLanes a1r = Rounded(ar + t1r, tag);
        const TDoubleLanes a1i = Rounded(ai + t1i, tag);
        const TDoubleLanes b1r = Rounded(ar - t1r, tag);
        const TDoubleLanes b1i = Rounded(ai - t1i, tag);
        const TDoubleLanes c1r = Rounded(cr + t2r, tag);
        const TDoubleLanes c1i = Rounded(ci + t2i, tag);
        const TDoubleLanes d1r = Rounded(cr - t2r, tag);
        const TDoubleLanes d1i = Rounded(ci - t2i, tag);
        // Stage 2m: (a, c) with its twiddle k, (b, d) with its twiddle k + m.
        const TDoubleLanes w2r = Broadcast(vr[k]);
        const TDoubleLanes w2i = Broadcast(vi[k]);
        const TDoubleLanes w3r = Broadcast(vr[k + m]);
        const TDoubleLanes w3i = Broadcast(vi[k + m]);
        const TDoubleLanes t3r = w2r * c1r - w2i * c1i;
        const TDoubleLanes t3i = w2r * c1i + w2i * c1r;
        const TDoubleLanes t4r = w3r * d1r - w3i * d1i;
        const TDoubleLanes t4i = w3r * d1i + w3i * d1r;
        const TDoubleLanes a2r = a1r + t3r;
        const TDoubleLanes a2i = a1i + t3i;
        const TDoubleLanes c2r = a1r - t3r;
        const TDoubleLanes c2i = a1i - t3i;
        const TDoubleLanes b2r = b1r + t4r;
        const TDoubleLanes b2i = b1i + t4i;
        const TDoubleLanes d2r = b1r - t4r;
        const TDoubleLanes d2i = b1i - t4i;
        Store(re + a, a2r);
        Store(im + a, a2i);
        Store(re + b, b2r);
        Store(im + b, b2i);
        Store(re + c, c2r);
        Store(im + c, c2i);
        Store(re + d, d2r);
        Store(im + d, d2i);
      }
    }
    wr += 3 * m;
    wi += 3 * m;
  }
}

// The kernels come in one copy per processor family (TESK_WIDE_VECTORS).
// Fused multiply-add is never used (the file is compiled without
// contraction), so every copy rounds alike and the results are the same.

TESK_WIDE_VECTORS void LaneKernel(float* re, float* im, int n, const double* wr, const double* wi) {
  LaneButterflies(re, im, n, wr, wi);
}
TESK_WIDE_VECTORS void LaneKernel(double* re, double* im, int n, const double* wr, const double* wi) {
  LaneButterflies(re, im, n, wr, wi);
}

}  // namespace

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

// The runs of a column pass: 2 · Lanes values of T, the (re, im) pairs of
// Lanes neighbouring columns in one row, split into the lanes and back. Each
// half of a run is one vector, so every shuffle takes two vectors and gives
// one (a single instruction with AVX-512).
template <typename T>
using TLanesOf = std::conditional_t<std::is_same_v<T, float>, TFloatLanes, TDoubleLanes>;

// v with the two values of every pair trading places.
template <typename TVector, int... L>
TESK_INLINE TVector SwappedParts(TVector v, std::integer_sequence<int, L...>) {
  return __builtin_shufflevector(v, v, (L ^ 1)...);
}

// v with its pairs in reverse order, each pair as it was.
template <typename TVector, int... L>
TESK_INLINE TVector TurnedPairs(TVector v, std::integer_sequence<int, L...>) {
  return __builtin_shufflevector(v, v, (int(sizeof...(L)) - 2 - (L & ~1) + (L & 1))...);
}

// The even places of `even` with the odd places of `odd`.
template <typename TVector, int... L>
TESK_INLINE TVector EvenOddOf(TVector even, TVector odd, std::integer_sequence<int, L...>) {
  return __builtin_shufflevector(even, odd, (L % 2 == 0 ? L : int(sizeof...(L)) + L)...);
}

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

TESK_WIDE_VECTORS void Gather(const float* base, std::ptrdiff_t rowStride, const int32_t* reverse, int n, int groups,
                              float* scratch, std::ptrdiff_t groupSize) {
  GatherRuns(base, rowStride, reverse, n, groups, scratch, groupSize);
}
TESK_WIDE_VECTORS void Gather(const double* base, std::ptrdiff_t rowStride, const int32_t* reverse, int n,
                              int groups, double* scratch, std::ptrdiff_t groupSize) {
  GatherRuns(base, rowStride, reverse, n, groups, scratch, groupSize);
}
TESK_WIDE_VECTORS void Scatter(float* base, std::ptrdiff_t rowStride, int n, int groups, const float* scratch,
                               std::ptrdiff_t groupSize, float scale) {
  ScatterRuns(base, rowStride, n, groups, scratch, groupSize, scale);
}
TESK_WIDE_VECTORS void Scatter(double* base, std::ptrdiff_t rowStride, int n, int groups, const double* scratch,
                               std::ptrdiff_t groupSize, double scale) {
  ScatterRuns(base, rowStride, n, groups, scratch, groupSize, scale);
}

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
};

// Lanes whole lines into the lanes: the runs j of every line are read in
// order, turned across and stored at their bit-reversed places.
template <typename T, typename TLines>
TESK_INLINE void GatherLineRuns(const TLines& lines, const int32_t* reverse, int n, T* re, T* im) {
  using TVector = TLanesOf<T>;
  for (int j = 0; j < n; j += Lanes) {
    TVector r[Lanes], m[Lanes];
    #pragma GCC unroll 16
    for (int lane = 0; lane < Lanes; ++lane)
      lines.Read(lane, j, reinterpret_cast<T*>(&r[lane]), reinterpret_cast<T*>(&m[lane]));
    TransposeVectors<Lanes>(r);
    TransposeVectors<Lanes>(m);
    #pragma GCC unroll 16
    for (int t = 0; t < Lanes; ++t) {
      const std::ptrdiff_t at = std::ptrdiff_t{reverse[j + t]} * Lanes;
      std::memcpy(re + at, &r[t], sizeof r[t]);
      std::memcpy(im + at, &m[t], sizeof m[t]);
    }
  }
}

// The lanes back into Lanes whole lines, in order, times scale.
template <typename T, typename TLines>
TESK_INLINE void ScatterLineRuns(const TLines& lines, int n, const T* re, const T* im, T scale) {
  using TVector = TLanesOf<T>;
  for (int i = 0; i < n; i += Lanes) {
    TVector r[Lanes], m[Lanes];
    std::memcpy(r, re + std::ptrdiff_t{i} * Lanes, sizeof r);
    std::memcpy(m, im + std::ptrdiff_t{i} * Lanes, sizeof m);
    TransposeVectors<Lanes>(r);
    TransposeVectors<Lanes>(m);
    #pragma GCC unroll 16
    for (int lane = 0; lane < Lanes; ++lane)
      lines.Write(lane, i, reinterpret_cast<const T*>(&r[lane]), reinterpret_cast<const T*>(&m[lane]), scale);
  }
}

TESK_WIDE_VECTORS void GatherLines(float* const* lines, const int32_t* reverse, int n, float* re, float* im) {
  GatherLineRuns(TPairLines<float>{lines}, reverse, n, re, im);
}
TESK_WIDE_VECTORS void GatherLines(double* const* lines, const int32_t* reverse, int n, double* re, double* im) {
  GatherLineRuns(TPairLines<double>{lines}, reverse, n, re, im);
}
TESK_WIDE_VECTORS void ScatterLines(float* const* lines, int n, const float* re, const float* im, float scale) {
  ScatterLineRuns(TPairLines<float>{lines}, n, re, im, scale);
}
TESK_WIDE_VECTORS void ScatterLines(double* const* lines, int n, const double* re, const double* im, double scale) {
  ScatterLineRuns(TPairLines<double>{lines}, n, re, im, scale);
}
TESK_WIDE_VECTORS void GatherRows(const float* const* rowsRe, const float* const* rowsIm, const int32_t* reverse,
                                  int n, float* re, float* im) {
  GatherLineRuns(TFloatRowLines<float, const float>{rowsRe, rowsIm}, reverse, n, re, im);
}
TESK_WIDE_VECTORS void GatherRows(const float* const* rowsRe, const float* const* rowsIm, const int32_t* reverse,
                                  int n, double* re, double* im) {
  GatherLineRuns(TFloatRowLines<double, const float>{rowsRe, rowsIm}, reverse, n, re, im);
}
TESK_WIDE_VECTORS void ScatterRows(float* const* rowsRe, float* const* rowsIm, int n, const float* re,
                                   const float* im, float scale) {
  ScatterLineRuns(TFloatRowLines<float, float>{rowsRe, rowsIm}, n, re, im, scale);
}
TESK_WIDE_VECTORS void ScatterRows(float* const* rowsRe, float* const* rowsIm, int n, const double* re,
                                   const double* im, double scale) {
  ScatterLineRuns(TFloatRowLines<double, float>{rowsRe, rowsIm}, n, re, im, scale);
}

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

TESK_WIDE_VECTORS void GatherStrip(const float* strip, std::ptrdiff_t rowStride, const int32_t* reverse, int n,
                                   float* re, float* im) {
  GatherStripRuns(strip, rowStride, reverse, n, re, im);
}
TESK_WIDE_VECTORS void GatherStrip(const double* strip, std::ptrdiff_t rowStride, const int32_t* reverse, int n,
                                   double* re, double* im) {
  GatherStripRuns(strip, rowStride, reverse, n, re, im);
}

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

TESK_WIDE_VECTORS void SwapBlockRow(float* data, int n, std::ptrdiff_t rowStride, int b) {
  SwapBlockRuns(data, n, rowStride, b);
}
TESK_WIDE_VECTORS void SwapBlockRow(double* data, int n, std::ptrdiff_t rowStride, int b) {
  SwapBlockRuns(data, n, rowStride, b);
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

namespace {

// Values l = 1 … n/2 of SeparateRealPair (n ≥ 2), Lanes / 2 of them at a time
// while their mirrors n − l lie above n/2: the pair l … l + 7 with the pair
// n − l − 7 … n − l turned round, sums and differences formed for all places
// and each place taking the one of the scalar formula, so every value comes
// from the same operations.
template <typename T>
TESK_INLINE void SeparatePairRuns(const T* __restrict z, T* __restrict x, T* __restrict y, int n) {
  using TVector = TLanesOf<T>;
  constexpr int values = Lanes / 2;
  const auto order = std::make_integer_sequence<int, Lanes>();
  const T half = T(0.5);
  int l = 1;
  for (; 2 * (l + values) <= n; l += values) {
    TVector a, b;
    std::memcpy(&a, z + 2 * l, sizeof a);
    std::memcpy(&b, z + 2 * (n - l - values + 1), sizeof b);
    const TVector mirror = TurnedPairs(b, order);
    const TVector sum = a + mirror;
    const TVector xs = EvenOddOf(sum, a - mirror, order) * half;
    const TVector ys = SwappedParts(EvenOddOf(mirror - a, sum, order), order) * half;
    std::memcpy(x + 2 * l, &xs, sizeof xs);
    std::memcpy(y + 2 * l, &ys, sizeof ys);
  }
  for (; 2 * l <= n; ++l) {
    const int m = n - l;
    const T zr = z[2 * l], zi = z[2 * l + 1];
    const T mr = z[2 * m], mi = z[2 * m + 1];
    const T ar = (zr + mr) * half, ai = (zi - mi) * half;
    const T br = (zi + mi) * half, bi = (mr - zr) * half;
    // At l = n/2 the value is its own mirror: the conjugate's signs.
    x[2 * l] = ar;
    x[2 * l + 1] = l == m ? -ai : ai;
    y[2 * l] = br;
    y[2 * l + 1] = l == m ? -bi : bi;
  }
}

TESK_WIDE_VECTORS void SeparatePair(const float* z, float* x, float* y, int n) { SeparatePairRuns(z, x, y, n); }
TESK_WIDE_VECTORS void SeparatePair(const double* z, double* x, double* y, int n) { SeparatePairRuns(z, x, y, n); }

}  // namespace

template <typename T>
void SeparateRealPair(const T* z, T* x, T* y, int n) {
  x[0] = z[0];
  x[1] = T(0);
  y[0] = z[1];
  y[1] = T(0);
  SeparatePair(z, x, y, n);
}

namespace {

// first + i · second for n complex values, a vector of Lanes values (half as
// many complex ones) at a time: both the sums and the differences of first
// and second with its parts swapped are formed, and each place takes the one
// of the scalar formula, so every value comes from the same operation.
template <typename T>
TESK_INLINE void JoinPairRuns(T* __restrict first, const T* __restrict second, int n) {
  using TVector = TLanesOf<T>;
  int l = 0;
  for (; l + Lanes / 2 <= n; l += Lanes / 2) {
    TVector a, b;
    std::memcpy(&a, first + 2 * l, sizeof a);
    std::memcpy(&b, second + 2 * l, sizeof b);
    const TVector crossed = SwappedParts(b, std::make_integer_sequence<int, Lanes>());
    const TVector joined = EvenOddOf(a - crossed, a + crossed, std::make_integer_sequence<int, Lanes>());
    std::memcpy(first + 2 * l, &joined, sizeof joined);
  }
  for (; l < n; ++l) {
    const T ar = first[2 * l], ai = first[2 * l + 1];
    first[2 * l] = ar - second[2 * l + 1];
    first[2 * l + 1] = ai + second[2 * l];
  }
}

TESK_WIDE_VECTORS void JoinPair(float* first, const float* second, int n) { JoinPairRuns(first, second, n); }
TESK_WIDE_VECTORS void JoinPair(double* first, const double* second, int n) { JoinPairRuns(first, second, n); }

}  // namespace

template <typename T>
void JoinRealPair(T* first, const T* second, int n) {
  JoinPair(first, second, n);
}

template void SeparateRealPair<float>(const float*, float*, float*, int);
template void SeparateRealPair<double>(const double*, double*, double*, int);
template void JoinRealPair<float>(float*, const float*, int);
template void JoinRealPair<double>(double*, const double*, int);

}  // namespace Fourier
