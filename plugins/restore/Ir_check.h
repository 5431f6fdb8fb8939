#pragma once

// Ir_check: the transform size for an image.

// The smallest power of two ≥ max(W, H), or 0 when W or H is not in 1 … 4096.
int FftDimension(int width, int height);

// The size the restoration runs at: FftDimension, but at least 16, the
// smallest size the transform accepts, so that a tiny image is restored in a
// 16 × 16 array rather than refused by the transform. 0 stays 0.
int RestoreDimension(int width, int height);

// The transform array of a restoration: ny rows of nx elements; 0 × 0 when
// the image cannot be restored.
struct TFftGrid {
  int Nx = 0;
  int Ny = 0;
};

// The least margin of every restoration, in pixels on each side.
constexpr int MinRestoreMargin = 16;

// The array for a W × H image whose blur needs `margin` pixels around it:
// the square N of RestoreDimension wherever that leaves at least `margin`
// pixels on each side, so every such run keeps its values; otherwise the
// smallest sizes 2^a·3^b·5^c that are multiples of 16 (for the transform's
// speed), ≥ W + 2·margin and ≥ H + 2·margin. 0 × 0 when W
// or H is below 1 or a side would exceed the transform's largest size.
TFftGrid RestoreGrid(int width, int height, int margin);
// The second rule alone: the smallest array of multiples of 16 that holds
// the image and its margins.
TFftGrid SmallestGrid(int width, int height, int margin);
