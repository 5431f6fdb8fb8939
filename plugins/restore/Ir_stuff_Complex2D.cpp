// Complex arrays and their service routines.

#include <cmath>
#include <new>

#include "Fourier.h"
#include "Workers.h"
#include "Ir_stuff.h"
#include "Workers.h"

// Each row holds floatsPerRow floats with real and imaginary parts interleaved, so nx complex
// columns need floatsPerRow = 2·nx. A zero or negative size, or a failed allocation, throws
// bad_alloc, so a constructed array always has its store.
TComplex2D::TComplex2D(int floatsPerRow, int rows) : PerRow(floatsPerRow), RowCount(rows) {
  if (floatsPerRow <= 0 || rows <= 0) throw std::bad_alloc();
  Store = Fourier::AllocateArray<float>(static_cast<size_t>(floatsPerRow) * static_cast<size_t>(rows));
  if (!Store) throw std::bad_alloc();
}

// The non-throwing form, which turns either failure into nullptr.
PComplex2D AllocComplex2D(int floatsPerRow, int rows) {
  try {
    return std::make_unique<TComplex2D>(floatsPerRow, rows);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void FreeComplex2D(PComplex2D& array) { array.reset(); }

void ForRowSlices(int n, const std::function<void(int begin, int end)>& fn) {
  ForRowSlices(n, n, fn);
}

// The element count is formed in 64 bits so rows·columns cannot overflow int before WorkersFor
// chooses how many slices run.
void ForRowSlices(int rows, int columns, const std::function<void(int begin, int end)>& fn) {
  Fourier::ParallelSlices(rows, Fourier::WorkersFor(int64_t{rows} * columns, 256 * 1024), fn);
}

// Square grids keep both scales at 1. Otherwise both axes are measured against the geometric-mean
// side: nx = 512 and ny = 128 give side 256, RowScale 2 and ColScale 0.5.
TFrequencyScale::TFrequencyScale(int nx, int ny) : Nx(nx), Ny(ny), RowScale(1.0), ColScale(1.0) {
  if (nx == ny) return;
  const double side = std::sqrt(static_cast<double>(nx) * static_cast<double>(ny));
  RowScale = side / ny;
  ColScale = side / nx;
}

void FillComplex2D(TComplex2D& array, float re, float im, int nx, int ny) {
  for (int r = 0; r < ny; ++r) {
    float* row = array.Row(r);
    for (int k = 0; k < nx; ++k) {
      row[2 * k] = re;
      row[2 * k + 1] = im;
    }
  }
}

void ScaleComplex2D(TComplex2D& array, float factor, int floatsPerRow, int rows) {
  for (int r = 0; r < rows; ++r) {
    float* row = array.Row(r);
    for (int i = 0; i < floatsPerRow; ++i) row[i] *= factor;
  }
}

void ClearImaginary(TComplex2D& array, int nx, int ny) {
  for (int r = 0; r < ny; ++r) {
    float* row = array.Row(r);
    for (int k = 0; k < nx; ++k) row[2 * k + 1] = 0.0f;
  }
}

void PowerSpectrum(TComplex2D& s, const TComplex2D& g, int n) {
  ForRowSlices(n, [&](int begin, int end) {
    for (int r = begin; r < end; ++r) {
      const float* in = g.Row(r);
      float* out = s.Row(r);
      for (int k = 0; k < n; ++k) {
        out[2 * k] = PowerOf(in + 2 * k);
        out[2 * k + 1] = 0.0f;
      }
    }
  });
}
