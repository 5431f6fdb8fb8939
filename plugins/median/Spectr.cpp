/*
 * Picks the forward or inverse transform variant by pixel format, and moves float data between
 * planes. ExtractFrg cuts a window out of a plane, filling zeros where it lies outside;
 * PutFragment writes a window back through CopyImageRectangle. Transpon transposes a square plane
 * in place by swapping each pair across the diagonal.
 */
#include "Spectr.h"

#include "RegionCopy.h"
#include "SpectrProgress.h"

#include <algorithm>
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
  // The output's format chooses the variant, because the two planes are always float.
  switch (output.GetPixelFormat()) {
    case pf8bit: return InverseFourier8bit(real, imaginary, output, query, context);
    case pf16bit: return InverseFourier16bit(real, imaginary, output, query, context);
    case pf32bit: return InverseFourier32bit(real, imaginary, output, query, context);
    default: throw Exception(SUnknownInverseFormat);
  }
}

bool ExtractFrg(const TBigBitmap& source, TBigBitmap& fragment, int columnOffset, TProgressQuery query,
                void* context, int rowOffset) {
  if (source.GetPixelFormat() != pf32bit || fragment.GetPixelFormat() != pf32bit)
    throw Exception("ExtractFrg:Incorrect pixelformat");
  const int width = fragment.GetWidth();
  const int height = fragment.GetHeight();
  // These are the fragment columns whose source column lies inside the source. With offset −3,
  // fragment width 10 and source width 8, j runs from 3 to 9 and reads source columns 0 to 6; with
  // offset 5, j runs from 0 to 2 and reads columns 5 to 7.
  const int64_t left = std::clamp<int64_t>(-int64_t{columnOffset}, 0, width);
  const int64_t right = std::clamp<int64_t>(int64_t{source.GetWidth()} - columnOffset, left, width);
  TQueryTicker ticker(query, context, height);
  for (int i = 0; i < height; ++i) {
    float* out = PlaneRow(fragment, i);
    // The row is zeroed first, so rows and columns that fall outside the source read as 0.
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
  // Row pointers are fetched once, up front, for the swaps below.
  std::vector<float*> rows;
  for (int r = 0; r < n; ++r) rows.push_back(PlaneRow(plane, r));
  // Blocks of 16 × 16 keep both sides of a swap in the cache.
  constexpr int Block = 16;
  // Only blocks on or below the diagonal are visited, and c < r inside them. Each pair is
  // therefore swapped exactly once and the diagonal stays in place; for n = 20 the blocks are
  // (0,0), (16,0) and (16,16).
  for (int r0 = 0; r0 < n; r0 += Block)
    for (int c0 = 0; c0 <= r0; c0 += Block)
      for (int r = r0; r < std::min(n, r0 + Block); ++r)
        for (int c = c0; c < std::min(r, c0 + Block); ++c) std::swap(rows[size_t(r)][c], rows[size_t(c)][r]);
}
