#include "Filters.h"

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

}  // namespace

bool WienerFilter(TComplex2D& f, const TComplex2D& h, const TComplex2D& s, float alpha, int n) {
  if (!InRange(n)) return false;
  const double a = alpha;
  const double h00 = h.Row(0)[0];
  const double s00 = s.Row(0)[0];
  const double k = (h00 * h00 + a / s00) / h00;
  // A channel without power at the origin is zero everywhere (the power there
  // is its squared mean): the filter is zero, and so is the restored channel.
  if (s00 == 0.0 || !std::isfinite(k)) {
    Zero(f, n);
    return true;
  }
  ForRowSlices(n, [&](int begin, int end) {
    for (int r = begin; r < end; ++r) {
      const float* hr = h.Row(r);
      const float* sr = s.Row(r);
      float* out = f.Row(r);
      for (int c = 0; c < n; ++c) {
        const double re = hr[2 * c];
        const double im = hr[2 * c + 1];
        const double power = sr[2 * c];
        // Where the blurred channel has no power the quotient α / S fails.
        const double d = power == 0.0 ? 0.0 : re * re + im * im + a / power;
        Put(out + 2 * c, k, re, im, d);
      }
    }
  });
  return true;
}

bool TikhonovFilter(TComplex2D& f, const TComplex2D& h, double alpha, double beta, int n) {
  if (!InRange(n)) return false;
  const double h00 = h.Row(0)[0];
  const double k = (h00 * h00 + alpha) / h00;
  if (!std::isfinite(k)) {
    Zero(f, n);
    return true;
  }
  const double ab = alpha * beta;
  ForRowSlices(n, [&](int begin, int end) {
    for (int r = begin; r < end; ++r) {
      const double u = GridDistance(r, n);
      const float* hr = h.Row(r);
      float* out = f.Row(r);
      for (int c = 0; c < n; ++c) {
        const double v = GridDistance(c, n);
        const double q = u * u + v * v;
        const double re = hr[2 * c];
        const double im = hr[2 * c + 1];
        const double d = re * re + im * im + alpha + ab * q * q;
        Put(out + 2 * c, k, re, im, d);
      }
    }
  });
  return true;
}

bool InverseFilter(TComplex2D& f, const TComplex2D& h, float alpha, int n) {
  if (n < 16) return false;
  const double a = alpha;
  const double h00 = h.Row(0)[0];
  const double k = (h00 * h00 + a) / h00;
  if (!std::isfinite(k)) {
    Zero(f, n);
    return true;
  }
  ForRowSlices(n, [&](int begin, int end) {
    for (int r = begin; r < end; ++r) {
      const float* hr = h.Row(r);
      float* out = f.Row(r);
      for (int c = 0; c < n; ++c) {
        const double re = hr[2 * c];
        const double im = hr[2 * c + 1];
        const double d = static_cast<float>(re * re + im * im + a);
        Put(out + 2 * c, k, re, im, d);
      }
    }
  });
  return true;
}
