// Complex arrays and their service routines.

#include <new>

#include "Fourier.h"
#include "Ir_stuff.h"
#include "Workers.h"

TComplex2D::TComplex2D(int floatsPerRow, int rows) : PerRow(floatsPerRow), RowCount(rows) {
  if (floatsPerRow <= 0 || rows <= 0) throw std::bad_alloc();
  Store = Fourier::AllocateArray<float>(static_cast<size_t>(floatsPerRow) * static_cast<size_t>(rows));
  if (!Store) throw std::bad_alloc();
}

PComplex2D AllocComplex2D(int floatsPerRow, int rows) {
  try {
    return std::make_unique<TComplex2D>(floatsPerRow, rows);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void FreeComplex2D(PComplex2D& array) { array.reset(); }

void ForRowSlices(int n, const std::function<void(int begin, int end)>& fn) {
  Fourier::ParallelSlices(n, Fourier::WorkersFor(int64_t{n} * n, 256 * 1024), fn);
}

void FillComplex2D(TComplex2D& array, float re, float im, int n) {
  for (int r = 0; r < n; ++r) {
    float* row = array.Row(r);
    for (int k = 0; k < n; ++k) {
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

void ClearImaginary(TComplex2D& array, int n) {
  for (int r = 0; r < n; ++r) {
    float* row = array.Row(r);
    for (int k = 0; k < n; ++k) row[2 * k + 1] = 0.0f;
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
