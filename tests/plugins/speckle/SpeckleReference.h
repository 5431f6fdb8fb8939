#pragma once

// What the speckle tests compare against: images made from a formula, and a
// slow filter pass that follows the stepping rules of the window literally
// (row slots that shift, columns that leave and enter) and sums every window
// afresh, solving each cubic in long double.

#include "SpeckleMath.h"

#include "Biggraphics/Biggraphics.h"

#include <functional>
#include <vector>

// A gray pf8bit or pf16bit image with value(x, y) at (x, y).
void MakeGray(TBigBitmap& image, TPixelFormat format, int width, int height,
              const std::function<int(int x, int y)>& value);
// A pf24bit image with bytes blue, green, red from value(x, y, byte).
void MakeColour(TBigBitmap& image, int width, int height, const std::function<int(int x, int y, int byte)>& value);

// The value at (x, y): a gray sample, or byte `byte` of a colour pixel.
int At(const TBigBitmap& image, int x, int y, int byte = 0);

// The largest real root of the window's cubic, in long double, with the
// branch decided from the exact discriminant.
long double ReferenceRoot(int64_t s1, int64_t s2, int n, int i);

// Values of one reference pass: the destination as the pass should leave it
// (`destination` supplies the pixels outside the tile), plus for each tile
// pixel whether its reference root lies within 1e-3 of a rounding boundary,
// where the double solver may land on the other side.
struct TReferencePass {
  std::vector<std::vector<int>> Values;       // [row][column]
  std::vector<std::vector<bool>> Borderline;  // [row][column]
};
TReferencePass ReferencePass(const TBigBitmap& source, const TBigBitmap& destination, const TTile& tile, int x,
                             int y);
