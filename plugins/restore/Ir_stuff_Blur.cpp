// The blur transfer functions. The Gaussian is written in the frequency
// domain; the disc, the line and the box are drawn as point-spread functions
// centred on element (0, 0), wrapping around the edges as periodic
// convolution wants, then transformed and normalised to H(0,0) = 1.

#include "Fft.h"
#include "Ir_stuff.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace {

constexpr float Peak = 255.0f;

// 255 up to the half-size, a one-unit linear edge, then 0.
float Ramp(double distance, double half) {
  if (distance <= half) return Peak;
  if (distance < half + 1.0) return static_cast<float>((1.0 - (distance - half)) * Peak);
  return 0.0f;
}

// After the transform: every float times 1/DC, imaginary parts cleared. With
// `keepWhenZero` a zero DC leaves the transformed array as it is; otherwise
// the factor is then 1 and the imaginary parts are still cleared.
void Normalise(TComplex2D& array, int nx, int ny, bool keepWhenZero) {
  const float dc = array.Row(0)[0];
  if (dc == 0.0f && keepWhenZero) return;
  const float factor = dc != 0.0f ? static_cast<float>(1.0 / static_cast<double>(dc)) : 1.0f;
  ScaleComplex2D(array, factor, 2 * nx, ny);
  ClearImaginary(array, nx, ny);
}

// exp(distance² / c) as a float; underflow far from the origin (and a
// quotient that is not a number) gives 0, never a subnormal float.
float GaussianValue(double exponent) {
  const double e = std::exp(exponent);
  return std::isfinite(e) && e >= FLT_MIN ? static_cast<float>(e) : 0.0f;
}

}  // namespace

namespace {

// GaussianValue(exponent(u, v)) at the grid distances u = d(r), v = d(k) over
// an ny × nx array. H depends on the grid distances only, so each value is
// computed once for the quadrant (ny/2 + 1 rows of nx/2 + 1) and serves its
// two or four mirror images.
template <typename TExponent>
void GaussianQuadrant(TComplex2D& array, int nx, int ny, TExponent exponent) {
  const int halfRows = ny / 2;
  const int halfCols = nx / 2;
  ForRowSlices(halfRows + 1, nx, [&](int begin, int end) {
    std::vector<float> values(static_cast<size_t>(halfCols) + 1);
    for (int u = begin; u < end; ++u) {
      for (int v = 0; v <= halfCols; ++v) values[static_cast<size_t>(v)] = GaussianValue(exponent(u, v));
      auto fill = [&](int r) {
        float* row = array.Row(r);
        for (int k = 0; k < nx; ++k) {
          row[2 * k] = values[static_cast<size_t>(GridDistance(k, nx))];
          row[2 * k + 1] = 0.0f;
        }
      };
      fill(u);
      if (u != 0 && u != ny - u) fill(ny - u);
    }
  });
}

}  // namespace

bool GaussianTransfer(TComplex2D& array, double x, int n) {
  if (n < 16) return false;
  const double c = static_cast<float>(-(x * x));
  GaussianQuadrant(array, n, n, [c](int u, int v) { return static_cast<double>(u * u + v * v) / c; });
  return true;
}

bool GaussianTransfer(TComplex2D& array, double xRows, double xCols, int nx, int ny) {
  if (nx == ny && xRows == xCols) return GaussianTransfer(array, xRows, nx);
  if (nx < 16 || ny < 16) return false;
  const double cRows = static_cast<float>(-(xRows * xRows));
  const double cCols = static_cast<float>(-(xCols * xCols));
  GaussianQuadrant(array, nx, ny, [=](int u, int v) {
    const double du = u, dv = v;
    return du * du / cRows + dv * dv / cCols;
  });
  return true;
}

bool DefocusTransfer(TComplex2D& array, double radius, int nx, int ny, const TShowMessage& show) {
  for (int r = 0; r < ny; ++r) {
    const double u = GridDistance(r, ny);
    float* row = array.Row(r);
    for (int k = 0; k < nx; ++k) {
      const double v = GridDistance(k, nx);
      const float rho = static_cast<float>(std::sqrt(u * u + v * v));
      row[2 * k] = Ramp(rho, radius);
      row[2 * k + 1] = 0.0f;
    }
  }
  if (!Fft2D(array, nx, ny, 1, show)) return false;
  Normalise(array, nx, ny, true);
  return true;
}

bool MotionTransfer(TComplex2D& array, float width, int nx, int ny, const TShowMessage& show) {
  const float a = width * 0.5f;
  FillComplex2D(array, 0.0f, 0.0f, nx, ny);
  float* row = array.Row(0);
  for (int k = 0; k < nx; ++k) row[2 * k] = Ramp(GridDistance(k, nx), a);
  if (!Fft2D(array, nx, ny, 1, show)) return false;
  Normalise(array, nx, ny, false);
  return true;
}

bool RectangularTransfer(TComplex2D& array, float width, float height, int nx, int ny, const TShowMessage& show) {
  const float a = width * 0.5f;
  const float b = height * 0.5f;
  for (int r = 0; r < ny; ++r) {
    const double v = GridDistance(r, ny);
    float* row = array.Row(r);
    if (v <= b) {
      for (int k = 0; k < nx; ++k) {
        row[2 * k] = Ramp(GridDistance(k, nx), a);
        row[2 * k + 1] = 0.0f;
      }
    } else if (v < b + 1.0) {
      // Edge row: the full row's profile weighted by the row's own ramp.
      const double g = (1.0 - (v - b)) * Peak;
      for (int k = 0; k < nx; ++k) {
        const double d = GridDistance(k, nx);
        float value = 0.0f;
        if (d <= a)
          value = static_cast<float>(g);
        else if (d < a + 1.0)
          value = static_cast<float>(g * (1.0 - (d - a)));
        row[2 * k] = value;
        row[2 * k + 1] = 0.0f;
      }
    } else {
      for (int k = 0; k < 2 * nx; ++k) row[k] = 0.0f;
    }
  }
  if (!Fft2D(array, nx, ny, 1, show)) return false;
  Normalise(array, nx, ny, false);
  return true;
}
