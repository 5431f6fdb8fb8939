// The butterflies of the transform engine, computed in the type of the data
// (float data in float, double data in double) with twiddles of that type.
// The file is compiled without contraction (no fused multiply-add), and every
// operation is one lane-wise IEEE operation whatever the vector width, so
// every copy per processor family gives the same bits. The butterflies go
// through the sixteen lanes in parts of one processor vector each (see
// PartLanes), so that the values of a radix-8 butterfly, or of two radix-2
// stages, stay in the registers on every path.

#include "Fourier.h"
#include "Fourier_Lanes.h"

#include <cstring>

namespace Fourier {

namespace {

template <typename TVector, typename T>
TESK_INLINE TVector Broadcast(T value) {
  TVector v;
  for (int lane = 0; lane < int(sizeof(TVector) / sizeof(T)); ++lane) v[lane] = value;
  return v;
}

// All stages over the lanes: for span m = 1, 2, …, n/2 and every group of 2m
// elements, x[k] ± w_k · x[k + m]. Two stages at a time are done in
// registers, which gives the same values as one stage after the other with
// half the trips through memory.
template <int VectorBytes, typename T>
TESK_INLINE void LaneButterflies(T* __restrict re, T* __restrict im, int n, const T* __restrict wr,
                                 const T* __restrict wi) {
  constexpr int Width = PartLanes<VectorBytes, T>;
  using V = typename TPartVector<T, Width>::Type;
  int m = 1;
  if (Log2(n) % 2 == 1) {
    // An odd number of stages: the first one alone (its only twiddle is w_0).
    const V cr = Broadcast<V>(wr[0]);
    const V ci = Broadcast<V>(wi[0]);
    for (int p = 0; p < n; p += 2)
      #pragma GCC unroll 4
      for (int lane = 0; lane < Lanes; lane += Width) {
        const std::ptrdiff_t a = std::ptrdiff_t{p} * Lanes + lane;
        const std::ptrdiff_t b = a + Lanes;
        const V xr = Load<V>(re + b), xi = Load<V>(im + b);
        const V tr = cr * xr - ci * xi;
        const V ti = cr * xi + ci * xr;
        const V yr = Load<V>(re + a), yi = Load<V>(im + a);
        Store(re + b, yr - tr);
        Store(im + b, yi - ti);
        Store(re + a, yr + tr);
        Store(im + a, yi + ti);
      }
    wr += 1;
    wi += 1;
    m = 2;
  }
  for (; m < n; m *= 4) {
    // Stage m uses wr[0 … m), stage 2m the next 2m entries.
    const T* __restrict vr = wr + m;
    const T* __restrict vi = wi + m;
    const std::ptrdiff_t span = std::ptrdiff_t{m} * Lanes;
    for (int p0 = 0; p0 < n; p0 += 4 * m)
      for (int k = 0; k < m; ++k) {
        const V w1r = Broadcast<V>(wr[k]);
        const V w1i = Broadcast<V>(wi[k]);
        const V w2r = Broadcast<V>(vr[k]);
        const V w2i = Broadcast<V>(vi[k]);
        const V w3r = Broadcast<V>(vr[k + m]);
        const V w3i = Broadcast<V>(vi[k + m]);
        #pragma GCC unroll 4
        for (int lane = 0; lane < Lanes; lane += Width) {
          const std::ptrdiff_t a = std::ptrdiff_t{p0 + k} * Lanes + lane;
          const std::ptrdiff_t b = a + span;
          const std::ptrdiff_t c = b + span;
          const std::ptrdiff_t d = c + span;
          const V ar = Load<V>(re + a), ai = Load<V>(im + a);
          const V br = Load<V>(re + b), bi = Load<V>(im + b);
          const V cr = Load<V>(re + c), ci = Load<V>(im + c);
          const V dr = Load<V>(re + d), di = Load<V>(im + d);
          // Stage m: (a, b) and (c, d) with w_k.
          const V t1r = w1r * br - w1i * bi;
          const V t1i = w1r * bi + w1i * br;
          const V t2r = w1r * dr - w1i * di;
          const V t2i = w1r * di + w1i * dr;
          const V a1r = ar + t1r, a1i = ai + t1i;
          const V b1r = ar - t1r, b1i = ai - t1i;
          const V c1r = cr + t2r, c1i = ci + t2i;
          const V d1r = cr - t2r, d1i = ci - t2i;
          // Stage 2m: (a, c) with its twiddle k, (b, d) with its twiddle k + m.
          const V t3r = w2r * c1r - w2i * c1i;
          const V t3i = w2r * c1i + w2i * c1r;
          const V t4r = w3r * d1r - w3i * d1i;
          const V t4i = w3r * d1i + w3i * d1r;
          Store(re + a, a1r + t3r);
          Store(im + a, a1i + t3i);
          Store(re + c, a1r - t3r);
          Store(im + c, a1i - t3i);
          Store(re + b, b1r + t4r);
          Store(im + b, b1i + t4i);
          Store(re + d, b1r - t4r);
          Store(im + d, b1i - t4i);
        }
      }
    wr += 3 * m;
    wi += 3 * m;
  }
}

// One complex value of one part of the lanes.
template <typename V>
struct TPart {
  V Re, Im;
};

template <typename V>
TESK_INLINE TPart<V> operator+(const TPart<V>& a, const TPart<V>& b) {
  return {a.Re + b.Re, a.Im + b.Im};
}
template <typename V>
TESK_INLINE TPart<V> operator-(const TPart<V>& a, const TPart<V>& b) {
  return {a.Re - b.Re, a.Im - b.Im};
}
template <typename V, typename T>
TESK_INLINE TPart<V> Scaled(const TPart<V>& a, T c) {
  return {a.Re * c, a.Im * c};
}

// a · w, w given as broadcast real and imaginary parts.
template <typename V>
TESK_INLINE TPart<V> Times(const TPart<V>& a, const TPart<V>& w) {
  return {w.Re * a.Re - w.Im * a.Im, w.Re * a.Im + w.Im * a.Re};
}

// i · a.
template <typename V>
TESK_INLINE TPart<V> TimesI(const TPart<V>& a) {
  return {-a.Im, a.Re};
}

// The transform of length P of x[0 … P − 1] in place, the exponent's sign
// `sign`; P is 2, 3, 4, 5 or 8. The constants are rounded to T.
template <int P, typename T, typename V>
TESK_INLINE void SmallTransform(TPart<V>* x, T sign) {
  if constexpr (P == 2) {
    const TPart<V> a = x[0];
    x[0] = a + x[1];
    x[1] = a - x[1];
  } else if constexpr (P == 3) {
    // exp(±2πi/3) = −1/2 ± i·√3/2.
    const T s = sign * T(0.86602540378443864676);
    const TPart<V> sum = x[1] + x[2];
    const TPart<V> turn = Scaled(TimesI(x[1] - x[2]), s);
    const TPart<V> mid = x[0] - Scaled(sum, T(0.5));
    x[0] = x[0] + sum;
    x[1] = mid + turn;
    x[2] = mid - turn;
  } else if constexpr (P == 4) {
    const TPart<V> even = x[0] + x[2], evenDiff = x[0] - x[2];
    const TPart<V> odd = x[1] + x[3];
    const TPart<V> turn = Scaled(TimesI(x[1] - x[3]), sign);
    x[0] = even + odd;
    x[2] = even - odd;
    x[1] = evenDiff + turn;
    x[3] = evenDiff - turn;
  } else if constexpr (P == 5) {
    const T c1 = T(0.30901699437494742410);         // cos 2π/5
    const T c2 = T(-0.80901699437494742410);        // cos 4π/5
    const T s1 = sign * T(0.95105651629515357212);  // sin 2π/5
    const T s2 = sign * T(0.58778525229247312917);  // sin 4π/5
    const TPart<V> b1 = x[1] + x[4], d1 = x[1] - x[4];
    const TPart<V> b2 = x[2] + x[3], d2 = x[2] - x[3];
    const TPart<V> near = x[0] + Scaled(b1, c1) + Scaled(b2, c2);
    const TPart<V> far = x[0] + Scaled(b1, c2) + Scaled(b2, c1);
    const TPart<V> nearTurn = TimesI(Scaled(d1, s1) + Scaled(d2, s2));
    const TPart<V> farTurn = TimesI(Scaled(d1, s2) - Scaled(d2, s1));
    x[0] = x[0] + b1 + b2;
    x[1] = near + nearTurn;
    x[4] = near - nearTurn;
    x[2] = far + farTurn;
    x[3] = far - farTurn;
  } else {
    static_assert(P == 8);
    // The even and the odd elements transformed with length 4, the odd ones
    // then turned by w^k, w = exp(±2πi/8) = (1 ± i)/√2.
    const T root = T(0.70710678118654752440);
    TPart<V> even[4] = {x[0], x[2], x[4], x[6]};
    TPart<V> odd[4] = {x[1], x[3], x[5], x[7]};
    SmallTransform<4>(even, sign);
    SmallTransform<4>(odd, sign);
    const TPart<V> turn1 = Scaled(TimesI(odd[1]), sign);
    const TPart<V> turn3 = Scaled(TimesI(odd[3]), sign);
    const TPart<V> t[4] = {odd[0], Scaled(odd[1] + turn1, root), Scaled(TimesI(odd[2]), sign),
                           Scaled(turn3 - odd[3], root)};
    #pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      x[k] = even[k] + t[k];
      x[k + 4] = even[k] - t[k];
    }
  }
}

// One butterfly of radix P on the part of the lanes from `lane` on of the
// elements a, a + span, …, the twiddles w (when `turn`) first.
template <int P, typename T, typename V>
TESK_INLINE void RadixPart(T* __restrict re, T* __restrict im, std::ptrdiff_t a, std::ptrdiff_t span,
                           const TPart<V>* w, bool turn, T sign) {
  TPart<V> x[P];
  #pragma GCC unroll 8
  for (int q = 0; q < P; ++q) x[q] = {Load<V>(re + a + q * span), Load<V>(im + a + q * span)};
  if (turn) {
    #pragma GCC unroll 8
    for (int q = 1; q < P; ++q) x[q] = Times(x[q], w[q - 1]);
  }
  SmallTransform<P>(x, sign);
  #pragma GCC unroll 8
  for (int q = 0; q < P; ++q) {
    Store(re + a + q * span, x[q].Re);
    Store(im + a + q * span, x[q].Im);
  }
}

// One stage of radix P after stages of m elements in all: in every group of
// P · m elements, the elements k, k + m, …, k + (P − 1) · m (k < m) times
// w^0, w^k, …, w^((P − 1) · k) (their twiddles wr, wi [k · (P − 1) + q − 1])
// and transformed with length P. The twiddle 1 of k = 0 is left out.
template <int P, int VectorBytes, typename T>
TESK_INLINE void RadixStage(T* __restrict re, T* __restrict im, int n, int m, const T* __restrict wr,
                            const T* __restrict wi, T sign) {
  constexpr int Width = PartLanes<VectorBytes, T>;
  using V = typename TPartVector<T, Width>::Type;
  const std::ptrdiff_t span = std::ptrdiff_t{m} * Lanes;
  for (int group = 0; group < n; group += P * m)
    for (int k = 0; k < m; ++k) {
      TPart<V> w[P - 1];
      #pragma GCC unroll 8
      for (int q = 1; q < P; ++q)
        w[q - 1] = {Broadcast<V>(wr[k * (P - 1) + q - 1]), Broadcast<V>(wi[k * (P - 1) + q - 1])};
      const std::ptrdiff_t a = std::ptrdiff_t{group + k} * Lanes;
      #pragma GCC unroll 4
      for (int lane = 0; lane < Lanes; lane += Width) RadixPart<P>(re, im, a + lane, span, w, k > 0, sign);
    }
}

template <int VectorBytes, typename T>
TESK_INLINE void MixedStages(T* re, T* im, int n, const int* radices, int stages, const T* wr, const T* wi,
                             int sign) {
  const T s = T(sign);
  int m = 1;
  for (int st = 0; st < stages; ++st) {
    const int radix = radices[st];
    switch (radix) {
      case 2: RadixStage<2, VectorBytes>(re, im, n, m, wr, wi, s); break;
      case 3: RadixStage<3, VectorBytes>(re, im, n, m, wr, wi, s); break;
      case 4: RadixStage<4, VectorBytes>(re, im, n, m, wr, wi, s); break;
      case 5: RadixStage<5, VectorBytes>(re, im, n, m, wr, wi, s); break;
      default: RadixStage<8, VectorBytes>(re, im, n, m, wr, wi, s); break;
    }
    wr += std::ptrdiff_t{m} * (radix - 1);
    wi += std::ptrdiff_t{m} * (radix - 1);
    m *= radix;
  }
}

}  // namespace

TESK_PATH_KERNEL(LaneKernel, (float* re, float* im, int n, const float* wr, const float* wi),
                 (re, im, n, wr, wi),
                 LaneButterflies<PathVectorBytes>(re, im, n, wr, wi))
TESK_PATH_KERNEL(LaneKernel, (double* re, double* im, int n, const double* wr, const double* wi),
                 (re, im, n, wr, wi),
                 LaneButterflies<PathVectorBytes>(re, im, n, wr, wi))
TESK_PATH_KERNEL(MixedKernel, (float* re, float* im, int n, const int* radices, int stages, const float* wr,
                  const float* wi, int sign),
                 (re, im, n, radices, stages, wr, wi, sign),
                 MixedStages<PathVectorBytes>(re, im, n, radices, stages, wr, wi, sign))
TESK_PATH_KERNEL(MixedKernel, (double* re, double* im, int n, const int* radices, int stages, const double* wr,
                  const double* wi, int sign),
                 (re, im, n, radices, stages, wr, wi, sign),
                 MixedStages<PathVectorBytes>(re, im, n, radices, stages, wr, wi, sign))

}  // namespace Fourier
