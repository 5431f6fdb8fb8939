#include "Filters.h"

#include "Ir_complex.h"
#include "imaging/Fourier_Paths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

bool InRange(int n) { return n >= 16 && n <= 4096; }

void Zero(TComplex2D& f, int n) { FillComplex2D(f, 0.0f, 0.0f, n); }

// The filters' arithmetic, on one element (W = 1: plain floats and doubles)
// or on W neighbouring elements at once (the lanes of the compiler's generic
// vectors). Each operation is one IEEE operation lane by lane, in the order
// of the formulas, and the file is compiled without contracted multiply-adds,
// so the lanes hold the values of the one-element code bit for bit.
template <int W>
struct TLanesOf;
template <>
struct TLanesOf<1> {
  using F = float;
  using D = double;
};
template <>
struct TLanesOf<2> {
  using F = TVectorOf<float, 2>;
  using D = TVectorOf<double, 2>;
};
template <>
struct TLanesOf<4> {
  using F = TVectorOf<float, 4>;
  using D = TVectorOf<double, 4>;
};
template <>
struct TLanesOf<8> {
  using F = TVectorOf<float, 8>;
  using D = TVectorOf<double, 8>;
};

// x rounded to a float, widened again.
template <int W, typename D = typename TLanesOf<W>::D>
TESK_INLINE D ThroughFloat(D x) {
  if constexpr (W == 1)
    return static_cast<float>(x);
  else
    return __builtin_convertvector(__builtin_convertvector(x, typename TLanesOf<W>::F), D);
}

// F := K · conj(H) / D rounded to floats; 0 where D is 0 or not a number
// (d − d is 0 for finite d only).
template <int W, typename D = typename TLanesOf<W>::D>
TESK_INLINE void FilterOf(double k, D re, D im, D d, D& fre, D& fim) {
  const auto usable = (d != 0.0) & (d - d == 0.0);
  fre = usable ? ThroughFloat<W>(k * re / d) : D{};
  fim = usable ? ThroughFloat<W>(-(k * im / d)) : D{};
}

// The denominators of the filters for H = (re, im). Wiener's, for the power
// S there: where the blurred channel has no power the quotient α / S fails.
template <int W, typename D = typename TLanesOf<W>::D>
TESK_INLINE D WienerDenominator(D re, D im, D power, double a) {
  return power == 0.0 ? D{} : re * re + im * im + a / power;
}

// Tikhonov's, at squared frequency q.
template <int W, typename D = typename TLanesOf<W>::D>
TESK_INLINE D TikhonovDenominator(D re, D im, D q, double alpha, double ab) {
  return re * re + im * im + alpha + ab * q * q;
}

// The inverse filter's, rounded to a float.
template <int W, typename D = typename TLanesOf<W>::D>
TESK_INLINE D InverseDenominator(D re, D im, double a) {
  return ThroughFloat<W>(re * re + im * im + a);
}

// The Wiener gain for H(0,0) = h00 and S(0,0) = s00; false when the filter
// is zero instead: a channel without power at the origin is zero everywhere
// (the power there is its squared mean), and so is the restored channel.
bool WienerGain(double h00, double s00, double a, double& k) {
  k = (h00 * h00 + a / s00) / h00;
  return s00 != 0.0 && std::isfinite(k);
}

// K = (H00² + α) / H00 of the Tikhonov and inverse filters; false when it
// cannot be evaluated.
bool Gain(double h00, double a, double& k) {
  k = (h00 * h00 + a) / h00;
  return std::isfinite(k);
}

// W complex values from `at` on as their real and imaginary parts, widened.
template <int W, typename D = typename TLanesOf<W>::D>
TESK_INLINE void LoadLanes(const float* at, D& re, D& im) {
  if constexpr (W == 1) {
    re = at[0];
    im = at[1];
  } else {
    using F = typename TLanesOf<W>::F;
    const auto lanes = std::make_integer_sequence<int, W>();
    F low, high;
    std::memcpy(&low, at, sizeof low);
    std::memcpy(&high, at + W, sizeof high);
    re = __builtin_convertvector(EveryOther<false>(low, high, lanes), D);
    im = __builtin_convertvector(EveryOther<true>(low, high, lanes), D);
  }
}

// And back as (re, im) pairs, each rounded to a float.
template <int W, typename D = typename TLanesOf<W>::D>
TESK_INLINE void StoreLanes(float* at, D re, D im) {
  if constexpr (W == 1) {
    at[0] = static_cast<float>(re);
    at[1] = static_cast<float>(im);
  } else {
    using F = typename TLanesOf<W>::F;
    const auto lanes = std::make_integer_sequence<int, W>();
    const F r = __builtin_convertvector(re, F), i = __builtin_convertvector(im, F);
    const F low = Interleaved<false>(r, i, lanes), high = Interleaved<true>(r, i, lanes);
    std::memcpy(at, &low, sizeof low);
    std::memcpy(at + W, &high, sizeof high);
  }
}

// What a pass of G := G · F needs besides the arrays.
struct TFilterPass {
  uint8_t Type;  // ftWiener, ftTikhonov or ftInverse
  bool Zero;     // the gain failed: F is 0 everywhere
  double K, A, AB;
  const TFrequencyScale* Scale;  // for Tikhonov's frequency term
};

// G := G · F for the W elements of row r from column c on. H's row holds
// (re, im) pairs, or with RealH its real parts alone (its imaginary ones 0).
template <int W, bool RealH>
TESK_INLINE void ApplyToLanes(float* g, const float* h, int r, int c, const TFilterPass& pass) {
  using D = typename TLanesOf<W>::D;
  D hre, him{}, gre, gim;
  if constexpr (!RealH) {
    LoadLanes<W>(h + 2 * c, hre, him);
  } else if constexpr (W == 1) {
    hre = h[c];
  } else {
    typename TLanesOf<W>::F values;
    std::memcpy(&values, h + c, sizeof values);
    hre = __builtin_convertvector(values, D);
  }
  LoadLanes<W>(g + 2 * c, gre, gim);
  D fre{}, fim{};
  if (!pass.Zero) {
    D d;
    switch (pass.Type) {
      case ftWiener:
        d = WienerDenominator<W>(hre, him, ThroughFloat<W>(gre * gre + gim * gim), pass.A);
        break;
      case ftTikhonov: {
        D q{};
        if constexpr (W == 1)
          q = pass.Scale->Q(r, c);
        else
          for (int lane = 0; lane < W; ++lane) q[lane] = pass.Scale->Q(r, c + lane);
        d = TikhonovDenominator<W>(hre, him, q, pass.A, pass.AB);
        break;
      }
      default:
        d = InverseDenominator<W>(hre, him, pass.A);
        break;
    }
    FilterOf<W>(pass.K, hre, him, d, fre, fim);
  }
  StoreLanes<W>(g + 2 * c, gre * fre - gim * fim, gre * fim + gim * fre);
}

// One row of nx elements: as many elements at once as one vector of the
// processor path holds doubles, but at most four (wider vectors make GCC
// compare and select lane by lane, and the widest path's divisions of eight
// doubles measured slower than two of four), the rest one by one.
template <int VectorBytes, bool RealH>
TESK_INLINE void ApplyToRowOf(float* g, const float* h, int r, int nx, const TFilterPass& pass) {
  constexpr int W = std::min(VectorBytes, 32) / int(sizeof(double));
  int c = 0;
  for (; c + W <= nx; c += W) ApplyToLanes<W, RealH>(g, h, r, c, pass);
  for (; c < nx; ++c) ApplyToLanes<1, RealH>(g, h, r, c, pass);
}

using Fourier::KernelPath;
using Fourier::TPath;

TESK_PATH_KERNEL(ApplyToRow, (float* g, const float* h, bool realH, int r, int nx, const TFilterPass& pass),
                 (g, h, realH, r, nx, pass),
                 realH ? ApplyToRowOf<PathVectorBytes, true>(g, h, r, nx, pass)
                       : ApplyToRowOf<PathVectorBytes, false>(g, h, r, nx, pass))

// G := G · F over an ny × nx spectrum, the rows shared among the cores. H's
// rows are those of an array, or those its quadrant writes into a row of
// the worker's own as real parts.
void ApplyToRows(TComplex2D& g, const TComplex2D& h, const TFilterPass& pass, int nx, int ny) {
  ForRowSlices(ny, nx, [&](int begin, int end) {
    for (int r = begin; r < end; ++r) ApplyToRow(g.Row(r), h.Row(r), false, r, nx, pass);
  });
}

void ApplyToRows(TComplex2D& g, const TQuadrantTransfer& h, const TFilterPass& pass, int nx, int ny) {
  ForRowSlices(ny, nx, [&](int begin, int end) {
    std::vector<float> row(static_cast<size_t>(nx));
    for (int r = begin; r < end; ++r) {
      h.Row(r, row.data(), 1);
      ApplyToRow(g.Row(r), row.data(), true, r, nx, pass);
    }
  });
}

float Origin(const TComplex2D& h) { return h.Row(0)[0]; }
float Origin(const TQuadrantTransfer& h) { return h.At(0, 0); }

template <typename TH>
bool Apply(TComplex2D& g, const TH& h, uint8_t type, float alpha, float beta, int nx, int ny) {
  if (nx < 16 || ny < 16) return false;
  if (type != ftWiener && type != ftTikhonov && type != ftInverse) return true;
  // α as each square routine receives it: a float widened, and for the
  // Tikhonov filter β likewise.
  const TFrequencyScale scale(nx, ny);
  TFilterPass pass{type, false, 0.0, alpha, 0.0, &scale};
  pass.AB = pass.A * static_cast<double>(beta);
  pass.Zero = type == ftWiener ? !WienerGain(Origin(h), PowerOf(g.Row(0)), pass.A, pass.K)
                               : !Gain(Origin(h), pass.A, pass.K);
  ApplyToRows(g, h, pass, nx, ny);
  return true;
}

// One element of a square filter array F from H = (re, im) and its
// denominator.
void PutFilter(float* out, double k, double re, double im, double d) {
  double fre = 0.0, fim = 0.0;
  FilterOf<1>(k, re, im, d, fre, fim);
  StoreLanes<1>(out, fre, fim);
}

}  // namespace

bool WienerFilter(TComplex2D& f, const TComplex2D& h, const TComplex2D& s, float alpha, int n) {
  if (!InRange(n)) return false;
  const double a = alpha;
  double k = 0.0;
  if (!WienerGain(h.Row(0)[0], s.Row(0)[0], a, k)) {
    Zero(f, n);
    return true;
  }
  ForRowSlices(n, [&](int begin, int end) {
    for (int r = begin; r < end; ++r) {
      const float* hr = h.Row(r);
      const float* sr = s.Row(r);
      float* out = f.Row(r);
      for (int c = 0; c < n; ++c) {
        const double re = hr[2 * c], im = hr[2 * c + 1];
        PutFilter(out + 2 * c, k, re, im, WienerDenominator<1>(re, im, double{sr[2 * c]}, a));
      }
    }
  });
  return true;
}

bool ApplyWienerFilter(TComplex2D& g, const TComplex2D& h, float alpha, int n) {
  return InRange(n) && Apply(g, h, ftWiener, alpha, 0.0f, n, n);
}

bool ApplyWienerFilter(TComplex2D& g, const TQuadrantTransfer& h, float alpha, int n) {
  return InRange(n) && Apply(g, h, ftWiener, alpha, 0.0f, n, n);
}

bool TikhonovFilter(TComplex2D& f, const TComplex2D& h, double alpha, double beta, int n) {
  if (!InRange(n)) return false;
  double k = 0.0;
  if (!Gain(h.Row(0)[0], alpha, k)) {
    Zero(f, n);
    return true;
  }
  const double ab = alpha * beta;
  const TFrequencyScale scale(n, n);
  ForRowSlices(n, [&](int begin, int end) {
    for (int r = begin; r < end; ++r) {
      const float* hr = h.Row(r);
      float* out = f.Row(r);
      for (int c = 0; c < n; ++c) {
        const double re = hr[2 * c], im = hr[2 * c + 1];
        PutFilter(out + 2 * c, k, re, im, TikhonovDenominator<1>(re, im, scale.Q(r, c), alpha, ab));
      }
    }
  });
  return true;
}

bool InverseFilter(TComplex2D& f, const TComplex2D& h, float alpha, int n) {
  if (n < 16) return false;
  const double a = alpha;
  double k = 0.0;
  if (!Gain(h.Row(0)[0], a, k)) {
    Zero(f, n);
    return true;
  }
  ForRowSlices(n, [&](int begin, int end) {
    for (int r = begin; r < end; ++r) {
      const float* hr = h.Row(r);
      float* out = f.Row(r);
      for (int c = 0; c < n; ++c) {
        const double re = hr[2 * c], im = hr[2 * c + 1];
        PutFilter(out + 2 * c, k, re, im, InverseDenominator<1>(re, im, a));
      }
    }
  });
  return true;
}

bool ApplyFilter(TComplex2D& g, const TComplex2D& h, uint8_t type, float alpha, float beta, int nx, int ny) {
  return Apply(g, h, type, alpha, beta, nx, ny);
}

bool ApplyFilter(TComplex2D& g, const TQuadrantTransfer& h, uint8_t type, float alpha, float beta, int nx, int ny) {
  return Apply(g, h, type, alpha, beta, nx, ny);
}
