#include "Filters.h"

#include "Ir_complex.h"

#include <cmath>

namespace {

bool InRange(int n) { return n >= 16 && n <= 4096; }

void Zero(TComplex2D& f, int n) { FillComplex2D(f, 0.0f, 0.0f, n); }

// F := K · conj(H) / D for one element; 0 where D is 0 or not a number.
inline void Put(float* out, double k, double re, double im, double d) {
  if (d == 0.0 || !std::isfinite(d)) {
    out[0] = 0.0f;
    out[1] = 0.0f;
    return;
  }
  out[0] = static_cast<float>(k * re / d);
  out[1] = static_cast<float>(-(k * im / d));
}

// The Wiener gain for H(0,0) = h00 and S(0,0) = s00; false when the filter
// is zero instead: a channel without power at the origin is zero everywhere
// (the power there is its squared mean), and so is the restored channel.
bool WienerGain(double h00, double s00, double a, double& k) {
  k = (h00 * h00 + a / s00) / h00;
  return s00 != 0.0 && std::isfinite(k);
}

// One element of the Wiener filter for H = (re, im) and the power S there.
inline void WienerElement(float* out, double k, double a, double re, double im, double power) {
  // Where the blurred channel has no power the quotient α / S fails.
  const double d = power == 0.0 ? 0.0 : re * re + im * im + a / power;
  Put(out, k, re, im, d);
}

// One element of the Tikhonov filter for H = (re, im) at squared frequency q.
inline void TikhonovElement(float* out, double k, double alpha, double ab, double re, double im, double q) {
  const double d = re * re + im * im + alpha + ab * q * q;
  Put(out, k, re, im, d);
}

// One element of the inverse filter; its denominator is rounded to a float.
inline void InverseElement(float* out, double k, double a, double re, double im) {
  const double d = static_cast<float>(re * re + im * im + a);
  Put(out, k, re, im, d);
}

// K = (H00² + α) / H00 of the Tikhonov and inverse filters; false when it
// cannot be evaluated.
bool Gain(double h00, double a, double& k) {
  k = (h00 * h00 + a) / h00;
  return std::isfinite(k);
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
      for (int c = 0; c < n; ++c) WienerElement(out + 2 * c, k, a, hr[2 * c], hr[2 * c + 1], sr[2 * c]);
    }
  });
  return true;
}

bool ApplyWienerFilter(TComplex2D& g, const TComplex2D& h, float alpha, int n) {
  if (!InRange(n)) return false;
  const double a = alpha;
  double k = 0.0;
  const bool zero = !WienerGain(h.Row(0)[0], PowerOf(g.Row(0)), a, k);
  ForRowSlices(n, [&](int begin, int end) {
    for (int r = begin; r < end; ++r) {
      const float* hr = h.Row(r);
      float* gr = g.Row(r);
      for (int c = 0; c < n; ++c) {
        float f[2] = {0.0f, 0.0f};
        if (!zero) WienerElement(f, k, a, hr[2 * c], hr[2 * c + 1], PowerOf(gr + 2 * c));
        MultiplyElement(gr + 2 * c, gr + 2 * c, f);
      }
    }
  });
  return true;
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
      for (int c = 0; c < n; ++c) TikhonovElement(out + 2 * c, k, alpha, ab, hr[2 * c], hr[2 * c + 1], scale.Q(r, c));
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
      for (int c = 0; c < n; ++c) InverseElement(out + 2 * c, k, a, hr[2 * c], hr[2 * c + 1]);
    }
  });
  return true;
}

bool ApplyFilter(TComplex2D& g, const TComplex2D& h, uint8_t type, float alpha, float beta, int nx, int ny) {
  if (nx < 16 || ny < 16) return false;
  if (type != ftWiener && type != ftTikhonov && type != ftInverse) return true;
  // α as each square routine receives it: a float widened, and for the
  // Tikhonov filter β likewise.
  const double a = alpha;
  const double ab = a * static_cast<double>(beta);
  double k = 0.0;
  const bool zero = type == ftWiener ? !WienerGain(h.Row(0)[0], PowerOf(g.Row(0)), a, k) : !Gain(h.Row(0)[0], a, k);
  const TFrequencyScale scale(nx, ny);
  ForRowSlices(ny, nx, [&](int begin, int end) {
    for (int r = begin; r < end; ++r) {
      const float* hr = h.Row(r);
      float* gr = g.Row(r);
      for (int c = 0; c < nx; ++c) {
        float f[2] = {0.0f, 0.0f};
        const double re = hr[2 * c];
        const double im = hr[2 * c + 1];
        if (!zero) {
          switch (type) {
            case ftWiener: WienerElement(f, k, a, re, im, PowerOf(gr + 2 * c)); break;
            case ftTikhonov: TikhonovElement(f, k, a, ab, re, im, scale.Q(r, c)); break;
            default: InverseElement(f, k, a, re, im); break;
          }
        }
        MultiplyElement(gr + 2 * c, gr + 2 * c, f);
      }
    }
  });
  return true;
}
