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

TQuadrantTransfer::TQuadrantTransfer(int nx, int ny)
    : Width(nx),
      Height(ny),
      Stride(static_cast<size_t>(nx / 2) + 1),
      Values((static_cast<size_t>(ny / 2) + 1) * Stride) {}

void TQuadrantTransfer::Row(int r, float* out, int step) const {
  const float* values = Values.data() + static_cast<size_t>(GridDistance(r, Height)) * Stride;
  const int half = Width / 2;
  for (int k = 0; k <= half; ++k) out[static_cast<std::ptrdiff_t>(step) * k] = values[k];
  for (int k = half + 1; k < Width; ++k) out[static_cast<std::ptrdiff_t>(step) * k] = values[Width - k];
}

bool GaussianTransfer(TQuadrantTransfer& h, double xRows, double xCols) {
  const int nx = h.Nx();
  const int ny = h.Ny();
  if (nx < 16 || ny < 16) return false;
  const double cRows = static_cast<float>(-(xRows * xRows));
  const double cCols = static_cast<float>(-(xCols * xCols));
  // A square of one width takes u² + v² in integers, divided once.
  const bool square = nx == ny && xRows == xCols;
  ForRowSlices(ny / 2 + 1, nx, [&](int begin, int end) {
    for (int u = begin; u < end; ++u) {
      float* row = h.QuadrantRow(u);
      const double du = u;
      for (int v = 0; v <= nx / 2; ++v) {
        const double dv = v;
        row[v] = GaussianValue(square ? static_cast<double>(u * u + v * v) / cRows : du * du / cRows + dv * dv / cCols);
      }
    }
  });
  return true;
}

bool GaussianTransfer(TComplex2D& array, double x, int n) { return GaussianTransfer(array, x, x, n, n); }

bool GaussianTransfer(TComplex2D& array, double xRows, double xCols, int nx, int ny) {
  if (nx < 16 || ny < 16) return false;
  TQuadrantTransfer h(nx, ny);
  GaussianTransfer(h, xRows, xCols);
  ForRowSlices(ny, nx, [&](int begin, int end) {
    for (int r = begin; r < end; ++r) {
      float* row = array.Row(r);
      h.Row(r, row, 2);
      for (int k = 0; k < nx; ++k) row[2 * k + 1] = 0.0f;
    }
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
