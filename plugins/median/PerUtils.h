#pragma once

// Cyclic shift of a float plane, which centres a spectrum.

#include "Biggraphics/Biggraphics.h"
#include "imaging/RGBChan.h"

// result[(i + rowShift) mod H][(j + columnShift) mod W] := source[i][j] when
// `cyclic`; otherwise the pixels that receive nothing get `fill`. The result
// takes the source's size. Raises "Shift32bitImage - result=source" when both
// are one image, "Shift32bitImage - Unsupported format" unless the source is
// pf32bit and "Shift32bitImage - Source and Result have different formats"
// unless the result is too. The query is asked every hundredth of the rows;
// false when it stopped the shift.
bool Shift32bitImage(const TBigBitmap& source, TBigBitmap& result, int rowShift, TProgressQuery query,
                     void* context, bool cyclic, float fill, int columnShift);
