#include "Spectr.h"

#include "RegionCopy.h"
#include "SpectrProgress.h"

#include "plugins/shared/Complex.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

bool DirectFourier(const TBigBitmap& input, TBigBitmap& real, TBigBitmap& imaginary, TProgressQuery query,
                   void* context) {
  switch (input.GetPixelFormat()) {
    case pf8bit: return DirectFourier8bit(input, real, imaginary, query, context);
    case pf16bit: return DirectFourier16bit(input, real, imaginary, query, context);
    case pf32bit: return DirectFourier32bit(input, real, imaginary, query, context);
    default: throw Exception("DirectFourier: Unknown pixel format");
  }
}

bool InverseFourier(const TBigBitmap& real, const TBigBitmap& imaginary, TBigBitmap& output, TProgressQuery query,
                    void* context) {
  switch (output.GetPixelFormat()) {
    case pf8bit: return InverseFourier8bit(real, imaginary, output, query, context);
    case pf16bit: return InverseFourier16bit(real, imaginary, output, query, context);
    case pf32bit: return InverseFourier32bit(real, imaginary, output, query, context);
    default: throw Exception(SUnknownInverseFormat);
  }
}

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
      float* re = rows[0][size_t(r)];
      float* im = rows[1][size_t(r)];
      float* mag = rows[2][size_t(r)];
      float* ph = rows[3][size_t(r)];
      for (int c = 0; c < n; ++c) {
        if (forward) {
          const TComplex z{re[c], im[c]};
          mag[c] = static_cast<float>(PlainModulus(z));
          ph[c] = static_cast<float>(Argument(z));
        } else {
          const double m = mag[c];
          const double angle = ph[c];
          re[c] = static_cast<float>(std::cos(angle) * m);
          im[c] = static_cast<float>(std::sin(angle) * m);
        }
      }
    }
  });
}

bool ExtractFrg(const TBigBitmap& source, TBigBitmap& fragment, int columnOffset, TProgressQuery query,
                void* context, int rowOffset) {
  if (source.GetPixelFormat() != pf32bit || fragment.GetPixelFormat() != pf32bit)
    throw Exception("ExtractFrg:Incorrect pixelformat");
  const int width = fragment.GetWidth();
  const int height = fragment.GetHeight();
  const int64_t left = std::clamp<int64_t>(-int64_t{columnOffset}, 0, width);
  const int64_t right = std::clamp<int64_t>(int64_t{source.GetWidth()} - columnOffset, left, width);
  TQueryTicker ticker(query, context, height);
  for (int i = 0; i < height; ++i) {
    float* out = PlaneRow(fragment, i);
    std::fill(out, out + width, 0.0f);
    const int64_t r = int64_t{rowOffset} + i;
    if (r >= 0 && r < source.GetHeight()) {
      const float* in = PlaneRow(source, static_cast<int>(r));
      for (int64_t j = left; j < right; ++j) out[j] = in[j + columnOffset];
    }
    if (ticker.Done(1)) return false;
  }
  return true;
}

void PutFragment(TBigBitmap& destination, const TBigBitmap& fragment, int column, int row) {
  CopyImageRectangle(fragment, TRect{0, 0, fragment.GetWidth(), fragment.GetHeight()}, destination, column, row);
}

void Transpon(TBigBitmap& plane) {
  if (plane.GetPixelFormat() != pf32bit) throw Exception("Transpon:Incorrect pixelformat");
  const int n = plane.GetWidth();
  if (plane.GetHeight() != n) throw Exception("Transpon:Incorrect dimensions");
  std::vector<float*> rows;
  for (int r = 0; r < n; ++r) rows.push_back(PlaneRow(plane, r));
  // Blocks of 16 × 16 keep both sides of a swap in the cache.
  constexpr int Block = 16;
  for (int r0 = 0; r0 < n; r0 += Block)
    for (int c0 = 0; c0 <= r0; c0 += Block)
      for (int r = r0; r < std::min(n, r0 + Block); ++r)
        for (int c = c0; c < std::min(r, c0 + Block); ++c) std::swap(rows[size_t(r)][c], rows[size_t(c)][r]);
}
