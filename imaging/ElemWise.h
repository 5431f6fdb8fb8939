#pragma once

// Element-wise work on two images: the arithmetic combination of two images
// sample by sample, the logical combination of two 1-bit images and the
// writing of a 1-bit image into one bit plane of an 8-bit image.

#include "RGBChan.h"

#include "Biggraphics/Biggraphics.h"

#include <cstdint>
#include <string>

// The coefficients of the combination. Func 0 selects v = (X·A + Y·B) + C,
// Func 1 selects v = ((X·A·Y + X·B) + Y·C) + D; any other value keeps X.
struct TCombineParams {
  long double A = 1;
  long double B = 1;
  long double C = 0;
  long double D = 0;
  uint8_t Func = 0;
};

// The combined value of one pair of samples, before rounding: evaluated in
// extended precision in exactly the order of the formula.
long double CombineValue(long double x, long double y, const TCombineParams& params);
// The stored sample: CombineValue rounded to nearest with ties to even, then
// clamped to 0 … maximum (a value that is not a number gives 0).
uint32_t CombineSample(uint32_t x, uint32_t y, uint32_t maximum, const TCombineParams& params);

// Result sample := CombineSample of the X and Y samples at the same place,
// for every pixel of pf8bit and pf16bit images (clamped to 255 and 65535) and
// for every byte of pf24bit images, channel by channel (byte 0 of all pixels,
// then byte 1, then byte 2), with the same coefficients for each channel. X
// and Y must have the same format and size; the result becomes an image of
// that format and size (with the 256-level gray palette for 8 and 16 bits)
// unless it is one already. The step is called each time the count of
// samples exceeds one hundredth of the pixel count; for 24-bit images that
// count restarts with each channel, so the step comes about 300 times.
// Returns false, changing nothing, for other formats or unequal images.
bool CombineImages(const TBigBitmap& x, const TBigBitmap& y, TBigBitmap& result, TStepProc step,
                   void* progressBar, const TCombineParams& params);

// The comment of a combination's result: "Obtained by Image Combination:
// A - %.2f; B - %.2f; C - %.2f" and, for the second formula, "; D - %.2f",
// with "." whatever the locale (the elapsed time is the caller's to add).
std::string CombinationComment(const TCombineParams& params);

enum TLogicalOperation { loAnd = 0, loOr = 1, loXor = 2 };

// Combines the 1-bit image X into the 1-bit image `result` at (0, 0) with
// the operation applied to X's pixel and the result's, as a block transfer
// with the source AND / OR / XOR destination raster operation does: X's
// pixels are first mapped to the result's colours (the nearer of its two
// table entries), then their bits are combined with the result's. Where X is
// smaller the rest of the result stays; where it is larger, X is clipped to
// the result's frame. Returns false, changing nothing, unless both are pf1bit.
bool CombineBitImages(const TBigBitmap& x, TBigBitmap& result, TLogicalOperation operation);

// Writes the 1-bit image into the bit plane `mask` (one bit set) of the 8-bit
// image `result`: for each pixel of `bits` from the top row and the left, the
// result's byte at the same place gets OR mask when the pixel is 1 and
// AND NOT mask when it is 0. Only the area both images cover is written. The
// step is called each time the count of pixels exceeds one hundredth of
// `bits`' pixel count; the query is asked after each row and a true answer
// stops the routine there. Returns true when every row was done; false when
// stopped or unless `bits` is pf1bit and `result` pf8bit (nothing done).
bool SetBitPlane(const TBigBitmap& bits, TBigBitmap& result, TStepProc step, void* progressBar, uint8_t mask,
                 TProgressQuery query = nullptr, void* context = nullptr);
