#pragma once

// Ir_check: the transform size for an image.

// The smallest power of two ≥ max(W, H), or 0 when W or H is not in 1 … 4096.
int FftDimension(int width, int height);

// The size the restoration runs at: FftDimension, but at least 16, the
// smallest size the transform accepts, so that a tiny image is restored in a
// 16 × 16 array rather than refused by the transform. 0 stays 0.
int RestoreDimension(int width, int height);
