// SpectrConvert: real and imaginary parts to magnitude and phase and back.
//
// The arctangent, cosine and sine take most of a conversion's time. Where the
// processor path has wide vectors they come from the C library's vector math
// (libmvec, at most 4 units in the last place from the true value), and each
// result is kept only when every double within Guard units in the last place
// of it rounds to the same float: the float stored is then the one of the
// scalar functions (within 1 unit of the true value), whatever the path. The
// few others, and the baseline path, take the scalar functions.

#include "Spectr.h"

#include "SpectrProgress.h"
#include "imaging/Fourier_Paths.h"
#include "plugins/shared/Complex.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using Fourier::TPath;

// Units in the last place of a double by which the vector functions' answer
// may stand from the scalar one's, with room to spare (4 + 1, and one more
// rounding of a sum or product).
constexpr uint64_t Guard = 64;

// Whether every double within Guard units in the last place of d rounds to
// the float that d rounds to: d is finite, in the range of normal floats,
// and its 29 bits below a float's precision lie far from the halfway point.
bool RoundsLikeItsNeighbours(double d) {
  const double size = std::fabs(d);
  if (!(size >= 0x1p-125 && size < 0x1p127)) return false;
  constexpr uint64_t half = uint64_t{1} << 28;
  const uint64_t low = std::bit_cast<uint64_t>(d) & (2 * half - 1);
  return (low > half ? low - half : half - low) > Guard;
}

void ToPolar(float re, float im, float& magnitude, float& phase) {
  const TComplex z{re, im};
  magnitude = static_cast<float>(PlainModulus(z));
  phase = static_cast<float>(Argument(z));
}

void FromPolar(float magnitude, float phase, float& re, float& im) {
  const double m = magnitude;
  const double angle = phase;
  re = static_cast<float>(std::cos(angle) * m);
  im = static_cast<float>(std::sin(angle) * m);
}

void ToPolarRowScalar(const float* re, const float* im, float* magnitude, float* phase, int n) {
  for (int c = 0; c < n; ++c) ToPolar(re[c], im[c], magnitude[c], phase[c]);
}

void FromPolarRowScalar(const float* magnitude, const float* phase, float* re, float* im, int n) {
  for (int c = 0; c < n; ++c) FromPolar(magnitude[c], phase[c], re[c], im[c]);
}

// Built with GCC only: clang 14 hands these vectors to the library's
// functions otherwise than their vector ABI takes them (the sanitizer tree's
// conversions came out wrong), so a clang build keeps the scalar functions.
#if defined(TESK_PATH_AVX512) && !defined(__clang__)

using TDoubles8 = TVectorOf<double, 8>;
using TDoubles4 = TVectorOf<double, 4>;

}  // namespace

// The vector math of the C library (x86-64 vector function ABI: 'e' AVX-512,
// 'd' AVX2; 8 and 4 doubles).
extern "C" {
TDoubles8 _ZGVeN8vv_atan2(TDoubles8 y, TDoubles8 x);
TDoubles8 _ZGVeN8v_cos(TDoubles8 x);
TDoubles8 _ZGVeN8v_sin(TDoubles8 x);
TDoubles4 _ZGVdN4vv_atan2(TDoubles4 y, TDoubles4 x);
TDoubles4 _ZGVdN4v_cos(TDoubles4 x);
TDoubles4 _ZGVdN4v_sin(TDoubles4 x);
}

namespace {

// Rows of `Lanes` elements at a time; the rest element by element. Every
// group is loaded before it is stored, so the outputs may be the inputs.
template <int Lanes, auto Atan2>
TESK_INLINE void ToPolarRowOf(const float* re, const float* im, float* magnitude, float* phase, int n) {
  using TDoubles = TVectorOf<double, Lanes>;
  int c = 0;
  for (; c + Lanes <= n; c += Lanes) {
    TDoubles x, y;
    for (int l = 0; l < Lanes; ++l) x[l] = re[c + l], y[l] = im[c + l];
    const TDoubles arctangent = Atan2(y, x);
    for (int l = 0; l < Lanes; ++l) {
      const TComplex z{x[l], y[l]};
      magnitude[c + l] = static_cast<float>(PlainModulus(z));
      const double angle = ArgumentOfArctangent(arctangent[l]);
      phase[c + l] = static_cast<float>(z.Im != 0 && z.Re != 0 && RoundsLikeItsNeighbours(angle) ? angle : Argument(z));
    }
  }
  ToPolarRowScalar(re + c, im + c, magnitude + c, phase + c, n - c);
}

// A product of a vector cosine or sine by the magnitude as the scalar
// functions' would be: kept where it rounds safely, and where the magnitude
// is 0 (the product is then a zero of the factor's sign, which the scalar
// factor shares).
TESK_INLINE bool SafeProduct(double product, double factor, double magnitude) {
  return RoundsLikeItsNeighbours(product) || (magnitude == 0 && std::fabs(factor) >= 0x1p-900);
}

template <int Lanes, auto Cos, auto Sin>
TESK_INLINE void FromPolarRowOf(const float* magnitude, const float* phase, float* re, float* im, int n) {
  using TDoubles = TVectorOf<double, Lanes>;
  int c = 0;
  for (; c + Lanes <= n; c += Lanes) {
    TDoubles m, angle;
    for (int l = 0; l < Lanes; ++l) m[l] = magnitude[c + l], angle[l] = phase[c + l];
    const TDoubles cosine = Cos(angle);
    const TDoubles sine = Sin(angle);
    for (int l = 0; l < Lanes; ++l) {
      const double x = cosine[l] * m[l];
      const double y = sine[l] * m[l];
      if (SafeProduct(x, cosine[l], m[l]) && SafeProduct(y, sine[l], m[l])) {
        re[c + l] = static_cast<float>(x);
        im[c + l] = static_cast<float>(y);
      } else {
        FromPolar(static_cast<float>(m[l]), static_cast<float>(angle[l]), re[c + l], im[c + l]);
      }
    }
  }
  FromPolarRowScalar(magnitude + c, phase + c, re + c, im + c, n - c);
}

TESK_PATH_AVX512 void ToPolarRowAvx512(const float* re, const float* im, float* magnitude, float* phase, int n) {
  ToPolarRowOf<8, _ZGVeN8vv_atan2>(re, im, magnitude, phase, n);
}
TESK_PATH_AVX2 void ToPolarRowAvx2(const float* re, const float* im, float* magnitude, float* phase, int n) {
  ToPolarRowOf<4, _ZGVdN4vv_atan2>(re, im, magnitude, phase, n);
}
TESK_PATH_AVX512 void FromPolarRowAvx512(const float* magnitude, const float* phase, float* re, float* im, int n) {
  FromPolarRowOf<8, _ZGVeN8v_cos, _ZGVeN8v_sin>(magnitude, phase, re, im, n);
}
TESK_PATH_AVX2 void FromPolarRowAvx2(const float* magnitude, const float* phase, float* re, float* im, int n) {
  FromPolarRowOf<4, _ZGVdN4v_cos, _ZGVdN4v_sin>(magnitude, phase, re, im, n);
}

// A row routine's copy for the processor path of the process (TESK_SIMD).
template <auto Avx512, auto Avx2, auto Baseline, typename... TArgs>
void OnPath(TArgs... args) {
  switch (Fourier::KernelPath()) {
    case TPath::Avx512: return Avx512(args...);
    case TPath::Avx2: return Avx2(args...);
    case TPath::Baseline: break;
  }
  Baseline(args...);
}

void ToPolarRow(const float* re, const float* im, float* magnitude, float* phase, int n) {
  OnPath<ToPolarRowAvx512, ToPolarRowAvx2, ToPolarRowScalar>(re, im, magnitude, phase, n);
}

void FromPolarRow(const float* magnitude, const float* phase, float* re, float* im, int n) {
  OnPath<FromPolarRowAvx512, FromPolarRowAvx2, FromPolarRowScalar>(magnitude, phase, re, im, n);
}

#else

void ToPolarRow(const float* re, const float* im, float* magnitude, float* phase, int n) {
  ToPolarRowScalar(re, im, magnitude, phase, n);
}

void FromPolarRow(const float* magnitude, const float* phase, float* re, float* im, int n) {
  FromPolarRowScalar(magnitude, phase, re, im, n);
}

#endif

}  // namespace

bool SpectrConvert(TBigBitmap& real, TBigBitmap& imaginary, TBigBitmap& magnitude, TProgressQuery query,
                   void* context, bool forward, TBigBitmap& phase) {
  TBigBitmap* planes[] = {&real, &imaginary, &magnitude, &phase};
  for (TBigBitmap* plane : planes)
    if (plane->GetPixelFormat() != pf32bit) throw Exception("SpectrConvert:Incorrect pixel format");
  const int n = real.GetWidth();
  for (TBigBitmap* plane : planes)
    if (plane->GetWidth() != n || plane->GetHeight() != n) throw Exception("SpectrConvert:Incorrect dimensions");
  std::vector<float*> rows[4];
  for (int p = 0; p < 4; ++p)
    for (int r = 0; r < n; ++r) rows[p].push_back(PlaneRow(*planes[p], r));
  TQueryTicker ticker(query, context, int64_t{n} * n);
  return RunChunks(n, n, ticker, [&](int begin, int end) {
    for (int r = begin; r < end; ++r) {
      const size_t i = size_t(r);
      if (forward)
        ToPolarRow(rows[0][i], rows[1][i], rows[2][i], rows[3][i], n);
      else
        FromPolarRow(rows[2][i], rows[3][i], rows[0][i], rows[1][i], n);
    }
  });
}
