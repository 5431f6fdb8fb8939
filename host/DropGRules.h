#pragma once

// The rules of the two-images dialog that need no window: which of its pages
// a pair of pictures is offered, which one comes first, and the texts its
// operations give their windows.

#include "imaging/ElemWise.h"

#include <array>
#include <string>

// The pages in their order; the active page's index selects the operation.
enum TDropPage : int { dpCombine, dpDeviation, dpPooling, dpLogical, dpBitplane, dpChanel, DropPageCount };

inline const char* const SDropPageCaptions[DropPageCount] = {
    "Image Combination", "Standard Deviation of Two Images", "Pooling", "Logical Combination", "Set Bit Plane",
    "Set as Channel"};

struct TDropPages {
  std::array<bool, DropPageCount> Visible{};
  TDropPage Active = dpCombine;
  // Two colour pictures of one size: their deviation is shown at once.
  bool DeviationAtOnce = false;
};

// The pages offered for X (dragged) and Y (target) of the given pixel
// formats: X and Y 1-bit: "Logical Combination"; 1-bit onto 8-bit: "Set Bit
// Plane"; 8-bit onto 24-bit: "Pooling" and, at one size, "Set as Channel"
// first; two 8-, 16- or 24-bit pictures: "Image Combination", "Standard
// Deviation of Two Images" and "Pooling" at one size, "Pooling" alone otherwise.
TDropPages DropPages(int xFormat, int yFormat, bool sameSize);

// "Obtained by Image Combination: A - %.2f; B - %.2f; C - %.2f" and, for the
// second formula, "; D - %.2f" (the elapsed time is the caller's to add).
std::string CombinationComment(const TCombineParams& params);

// "Obtained by Image Pooling: Top - %d; Left - %d;" with V for Top and H for Left.
std::string PoolingComment(int horizontal, int vertical);
