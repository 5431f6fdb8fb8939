#pragma once

// The rules of the two-images dialog that need no window: which of its pages
// a pair of pictures is offered and which one comes first.

#include <array>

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
