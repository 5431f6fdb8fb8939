#pragma once

// Apodization: the surround of a region in a square work image is filled so
// that the region's border values fall off by one level per pixel, which
// keeps the transform of the square free of the edges' steps.

#include "Biggraphics/Biggraphics.h"
#include "imaging/RGBChan.h"

// Left of the region each row continues from its first pixel down by one per
// pixel (never below 0), right of it from its last pixel; then the rows above
// the region copy the row below them and those below it the row above them,
// each minus 1 where not 0. Only pf8bit and pf16bit ("Apodiation:incorrect
// data format"). The query is asked before each row; a true answer stops
// and the routine returns false. The region is clipped to the image.
bool Apodize(TBigBitmap& image, const TRect& region, TProgressQuery query, void* context);
