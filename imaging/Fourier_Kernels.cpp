// The butterflies of the transform engine. The file is compiled without
// contraction (no fused multiply-add), so every copy per processor family
// rounds alike and gives the same results.

#include "Fourier.h"
#include "Fourier_Lanes.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace Fourier {

namespace {

TESK_INLINE void Load(TDoubleLanes& out, const float* p) {
  TFloatLanes v;
  std::memcpy(&v, p, sizeof v);
  out = __builtin_convertvector(v, TDoubleLanes);
}
TESK_INLINE void Load(TDoubleLanes& out, const double* p) { std::memcpy(&out, p, sizeof out); }
// A vector of doubles stored as T (all lanes, or half of them).
template <typename TDoubles>
TESK_INLINE void Store(float* p, const TDoubles& v) {
  using TFloats = TVectorOf<float, int(sizeof(TDoubles) / sizeof(double))>;
  const TFloats f = __builtin_convertvector(v, TFloats);
  std::memcpy(p, &f, sizeof f);
}
template <typename TDoubles>
TESK_INLINE void Store(double* p, const TDoubles& v) {
  std::memcpy(p, &v, sizeof v);
}

template <typename TDoubles = TDoubleLanes>
TESK_INLINE TDoubles Broadcast(double value) {
  TDoubles v;
  for (int lane = 0; lane < int(sizeof(TDoubles) / sizeof(double)); ++lane) v[lane] = value;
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

// The mixed-radix stages go through the lanes in two halves of eight, so
// that the eight complex values of a radix-8 butterfly fit the registers
// (one vector of eight doubles per part with AVX-512).
constexpr int HalfLanes = Lanes / 2;

using THalfFloats = TVectorOf<float, HalfLanes>;
using THalfDoubles = TVectorOf<double, HalfLanes>;

// One complex value of eight lanes, in double.
struct THalfPair {
  THalfDoubles Re, Im;
};

// GCC widens eight floats in two halves joined by a shuffle, but sixteen in
// whole registers: the eight floats of the half (of the run of Lanes from
// `run` on) are widened as the low half of sixteen, the high half unused.
// Reading just the eight that the stage before stored lets the processor
// hand them over from its store buffer.
template <int Half>
TESK_INLINE THalfDoubles LoadHalf(const float* run) {
  THalfFloats v;
  std::memcpy(&v, run + Half * HalfLanes, sizeof v);
  const TFloatLanes twice = __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
  const TDoubleLanes wide = __builtin_convertvector(twice, TDoubleLanes);
  THalfDoubles halves[2];
  std::memcpy(halves, &wide, sizeof wide);
  return halves[0];
}
template <int Half>
TESK_INLINE THalfDoubles LoadHalf(const double* run) {
  THalfDoubles v;
  std::memcpy(&v, run + Half * HalfLanes, sizeof v);
  return v;
}

TESK_INLINE THalfPair operator+(const THalfPair& a, const THalfPair& b) { return {a.Re + b.Re, a.Im + b.Im}; }
TESK_INLINE THalfPair operator-(const THalfPair& a, const THalfPair& b) { return {a.Re - b.Re, a.Im - b.Im}; }
TESK_INLINE THalfPair operator*(const THalfPair& a, double c) { return {a.Re * c, a.Im * c}; }

// a · w, w given as broadcast real and imaginary parts.
TESK_INLINE THalfPair Times(const THalfPair& a, const THalfPair& w) {
  return {w.Re * a.Re - w.Im * a.Im, w.Re * a.Im + w.Im * a.Re};
}

// i · a.
TESK_INLINE THalfPair TimesI(const THalfPair& a) { return {-a.Im, a.Re}; }

// The transform of length P of x[0 … P − 1] in place, the exponent's sign
// `sign`; P is 2, 3, 4, 5 or 8.
template <int P>
TESK_INLINE void SmallTransform(THalfPair* x, double sign) {
  if constexpr (P == 2) {
    const THalfPair a = x[0];
    x[0] = a + x[1];
    x[1] = a - x[1];
  } else if constexpr (P == 3) {
    // exp(±2πi/3) = −1/2 ± i·√3/2.
    const double s = sign * 0.86602540378443864676;
    const THalfPair sum = x[1] + x[2];
    const THalfPair turn = TimesI(x[1] - x[2]) * s;
    const THalfPair mid = x[0] - sum * 0.5;
    x[0] = x[0] + sum;
    x[1] = mid + turn;
    x[2] = mid - turn;
  } else if constexpr (P == 4) {
    const THalfPair even = x[0] + x[2], evenDiff = x[0] - x[2];
    const THalfPair odd = x[1] + x[3];
    const THalfPair turn = TimesI(x[1] - x[3]) * sign;
    x[0] = even + odd;
    x[2] = even - odd;
    x[1] = evenDiff + turn;
    x[3] = evenDiff - turn;
  } else if constexpr (P == 5) {
    constexpr double c1 = 0.30901699437494742410;   // cos 2π/5
    constexpr double c2 = -0.80901699437494742410;  // cos 4π/5
    const double s1 = sign * 0.95105651629515357212;  // sin 2π/5
    const double s2 = sign * 0.58778525229247312917;  // sin 4π/5
    const THalfPair b1 = x[1] + x[4], d1 = x[1] - x[4];
    const THalfPair b2 = x[2] + x[3], d2 = x[2] - x[3];
    const THalfPair near = x[0] + b1 * c1 + b2 * c2;
    const THalfPair far = x[0] + b1 * c2 + b2 * c1;
    const THalfPair nearTurn = TimesI(d1 * s1 + d2 * s2);
    const THalfPair farTurn = TimesI(d1 * s2 - d2 * s1);
    x[0] = x[0] + b1 + b2;
    x[1] = near + nearTurn;
    x[4] = near - nearTurn;
    x[2] = far + farTurn;
    x[3] = far - farTurn;
  } else {
    static_assert(P == 8);
    // The even and the odd elements transformed with length 4, the odd ones
    // then turned by w^k, w = exp(±2πi/8) = (1 ± i)/√2.
    constexpr double root = 0.70710678118654752440;
    THalfPair even[4] = {x[0], x[2], x[4], x[6]};
    THalfPair odd[4] = {x[1], x[3], x[5], x[7]};
    SmallTransform<4>(even, sign);
    SmallTransform<4>(odd, sign);
    const THalfPair turn1 = TimesI(odd[1]) * sign;
    const THalfPair turn3 = TimesI(odd[3]) * sign;
    const THalfPair t[4] = {odd[0], (odd[1] + turn1) * root, TimesI(odd[2]) * sign, (turn3 - odd[3]) * root};
    #pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      x[k] = even[k] + t[k];
      x[k + 4] = even[k] - t[k];
    }
  }
}

// One butterfly of radix P on half `Half` of the lanes of the elements
// a, a + span, …, the twiddles w (when `turn`) first.
template <int P, int Half, typename T>
TESK_INLINE void RadixHalf(T* __restrict re, T* __restrict im, std::ptrdiff_t a, std::ptrdiff_t span,
                           const THalfPair* w, bool turn, double sign) {
  THalfPair x[P];
  #pragma GCC unroll 8
  for (int q = 0; q < P; ++q) x[q] = {LoadHalf<Half>(re + a + q * span), LoadHalf<Half>(im + a + q * span)};
  if (turn) {
    #pragma GCC unroll 8
    for (int q = 1; q < P; ++q) x[q] = Times(x[q], w[q - 1]);
  }
  SmallTransform<P>(x, sign);
  #pragma GCC unroll 8
  for (int q = 0; q < P; ++q) {
    // Stored in T: float data are rounded here, after every stage.
    Store(re + a + q * span + Half * HalfLanes, x[q].Re);
    Store(im + a + q * span + Half * HalfLanes, x[q].Im);
  }
}

// One stage of radix P after stages of m elements in all: in every group of
// P · m elements, the elements k, k + m, …, k + (P − 1) · m (k < m) times
// w^0, w^k, …, w^((P − 1) · k) (their twiddles wr, wi [k · (P − 1) + q − 1])
// and transformed with length P. The twiddle 1 of k = 0 is left out.
template <int P, typename T>
TESK_INLINE void RadixStage(T* __restrict re, T* __restrict im, int n, int m, const double* __restrict wr,
                            const double* __restrict wi, double sign) {
  const std::ptrdiff_t span = std::ptrdiff_t{m} * Lanes;
  for (int group = 0; group < n; group += P * m)
    for (int k = 0; k < m; ++k) {
      THalfPair w[P - 1];
      #pragma GCC unroll 8
      for (int q = 1; q < P; ++q)
        w[q - 1] = {Broadcast<THalfDoubles>(wr[k * (P - 1) + q - 1]), Broadcast<THalfDoubles>(wi[k * (P - 1) + q - 1])};
      const std::ptrdiff_t a = std::ptrdiff_t{group + k} * Lanes;
      RadixHalf<P, 0>(re, im, a, span, w, k > 0, sign);
      RadixHalf<P, 1>(re, im, a, span, w, k > 0, sign);
    }
}

template <typename T>
TESK_INLINE void MixedStages(T* re, T* im, int n, const int* radices, int stages, const double* wr,
                             const double* wi, int sign) {
  int m = 1;
  for (int s = 0; s < stages; ++s) {
    const int radix = radices[s];
    switch (radix) {
      case 2: RadixStage<2>(re, im, n, m, wr, wi, sign); break;
      case 3: RadixStage<3>(re, im, n, m, wr, wi, sign); break;
      case 4: RadixStage<4>(re, im, n, m, wr, wi, sign); break;
      case 5: RadixStage<5>(re, im, n, m, wr, wi, sign); break;
      default: RadixStage<8>(re, im, n, m, wr, wi, sign); break;
    }
    wr += std::ptrdiff_t{m} * (radix - 1);
    wi += std::ptrdiff_t{m} * (radix - 1);
    m *= radix;
  }
}

}  // namespace

TESK_PATH_KERNEL(LaneKernel, (float* re, float* im, int n, const double* wr, const double* wi),
                 (re, im, n, wr, wi),
                 LaneButterflies(re, im, n, wr, wi))
TESK_PATH_KERNEL(LaneKernel, (double* re, double* im, int n, const double* wr, const double* wi),
                 (re, im, n, wr, wi),
                 LaneButterflies(re, im, n, wr, wi))
TESK_PATH_KERNEL(MixedKernel, (float* re, float* im, int n, const int* radices, int stages, const double* wr,
                  const double* wi, int sign),
                 (re, im, n, radices, stages, wr, wi, sign),
                 MixedStages(re, im, n, radices, stages, wr, wi, sign))
TESK_PATH_KERNEL(MixedKernel, (double* re, double* im, int n, const int* radices, int stages, const double* wr,
                  const double* wi, int sign),
                 (re, im, n, radices, stages, wr, wi, sign),
                 MixedStages(re, im, n, radices, stages, wr, wi, sign))

}  // namespace Fourier
