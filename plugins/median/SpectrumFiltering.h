#pragma once

// The thresholded median of a magnitude plane.

#include "Biggraphics/Biggraphics.h"
#include "imaging/RGBChan.h"

// For every element v of the float plane `source`: M := the median of the
// window of `height` rows × `width` columns around it, clipped to the plane
// (odd sizes centred, even sizes reaching one further up and left); the mean
// of the two middle values when the window holds an even count. The
// destination (made the source's size) gets M where v / M ≥ threshold and v
// elsewhere; a median of 0 gives 0. Sizes below 1 count as 1. The query is
// asked about every hundredth of the rows; false when it stopped the filter.
bool SpectrumMedian(const TBigBitmap& source, TBigBitmap& destination, int height, int width, float threshold,
                    TProgressQuery query, void* context);
