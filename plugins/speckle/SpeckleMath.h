#pragma once

// The numeric heart of the Gamma-MAP speckle filter: the cubic solver and one
// filter pass over an 8-bit or 16-bit gray image.
//
// Each output pixel is the largest real root of
//   x³ − μ·x² + σ²·x − σ²·I = 0,
// with μ and σ² the mean and population variance of the X × Y window around
// the pixel and I the pixel itself. The window sums are kept as exact 64-bit
// integers; the root is solved in double with the branch (one or three real
// roots) decided exactly, so the result does not depend on how the sums were
// gathered.

#include "plugins/shared/Complex.h"

#include "Biggraphics/Biggraphics.h"
#include "RGBChan.h"

#include <cstdint>
#include <functional>
#include <string>

// A message box as the solver would show it: text and caption.
using TMessageCallback = std::function<void(const std::string& text, const std::string& caption)>;

// The three roots of a3·x³ + a2·x² + a1·x + a0 = 0 by Cardano's formulas.
// root1 is real and, when all three are real, the largest. With a3 = 0 the
// message "This is not a cubic equation!" (caption "Internal Error") goes to
// `message` and every root stays 0; the result is then false.
bool SolveCubic(double a3, double a2, double a1, double a0, TComplex& root1, TComplex& root2, TComplex& root3,
                const TMessageCallback& message = {});

// The largest real root x of the window's cubic, from the window sums
// s1 = Σv and s2 = Σv² over n pixels and the pixel value i, as a window of
// at most 121 values of 16 bits gives them.
double GammaMAPRoot(int64_t s1, int64_t s2, int n, int i);

// The stored value for a root: root + 0.00001 rounded to the nearest integer
// (ties to even), clamped to 0 … maxValue.
int GammaMAPValue(double root, int maxValue);

// The smallest 2^k − 1 (k ≥ 1) not below the largest value of a pf16bit
// image: 4095 gives 4095, 4096 gives 8191, 0 gives 1.
int MaxValueMask(const TBigBitmap& image);

// The pixels a pass replaces, all four edges inclusive.
struct TTile {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left + 1; }
  int Height() const { return Bottom - Top + 1; }
  bool operator==(const TTile&) const = default;
};

// One filter pass: the tile of `destination` := the filtered `source`; every
// other destination pixel stays. Both are pf8bit, or both pf16bit, of equal
// size; `x` and `y` are the odd window width and height. A tile of one column
// or one row, or one that leaves the image, changes nothing. Past the image
// edges the window sees the mirror image without repeating the edge pixel,
// except that the first window of the tile reads the last column or row where
// it reaches past the right or bottom edge. The query is asked each time the
// count of done pixels exceeds (tile width × tile height) ÷ 100; a true
// answer ends the pass at once and the result is false.
bool GammaMAPPass(const TBigBitmap& source, TBigBitmap& destination, const TTile& tile, TProgressQuery query,
                  void* context, int x, int y);
