#pragma once

// Copies of rectangles between images of the same depth, on the image core's
// rectangle copy. Rectangles are Left, Top, Right, Bottom with Right and
// Bottom exclusive; the parts that fall outside either image are left out.

#include "Biggraphics/Biggraphics.h"

// Copies `rect` of `source` to `destination` with its top-left at (x, y).
// Both images must have the same depth.
void CopyImageRectangle(const TBigBitmap& source, const TRect& rect, TBigBitmap& destination, int x, int y);

// Copies `rect` of the source to the destination at `point`. Raises
// "TransferFragment: undexpected pixel format" unless the source is pf8bit,
// pf16bit or pf24bit and the destination of the same format.
void TransferFragment(const TBigBitmap& source, TBigBitmap& destination, const TRect& rect, int x, int y);

// Copies every pixel outside `rect` from the source to the destination, of
// the same size and format. Raises "CopyImageExceptRegion: undexpected pixel
// format" unless both are pf8bit, pf16bit or pf24bit of the same format.
void CopyImageExceptRegion(const TBigBitmap& source, TBigBitmap& destination, const TRect& rect);
