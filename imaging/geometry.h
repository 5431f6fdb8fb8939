#pragma once

// Moving pixels between images by position: pasting one image onto another
// at an offset (pooling), cutting out a region with steps, and interleaving a
// small image into a larger one on a stepped grid. Pixels are bytes for
// pf8bit, 16-bit words for pf16bit and 3-byte triples for pf24bit images.

#include "RGBChan.h"

#include "Biggraphics/Biggraphics.h"

#include <cstdint>
#include <string>

// Pastes X onto Y so that X's top-left pixel lands at column `horizontal`, row
// `vertical` of Y (either may be negative). Y and X are placed on a canvas
// that holds both: Y at (max(0, −H), max(0, −V)), X over it at (max(0, H),
// max(0, V)), and the rest of the canvas filled with the fill pixel (byte 0,
// 1, 2 of a 24-bit pixel; fill0 for 8 bits; fill0 + 256·fill1 for 16 bits).
// With `fit` the result is the whole canvas, otherwise the Y-sized part of it
// where Y lies. The result gets Y's format, bit mask and colour table. An
// 8-bit X on a 24-bit Y is turned into 24-bit colour first; otherwise both
// must be pf8bit, pf16bit or pf24bit alike. The query is asked before each
// row of Y is copied; a true answer stops the routine with the result
// unfinished. Returns true when done; false when stopped or for formats it
// does not handle (nothing done). Raises EInvalidGraphicOperation when the
// canvas would exceed the largest image (2^31 pixels, 2^31 − 1 a side).
bool PoolImages(const TBigBitmap& x, const TBigBitmap& y, TBigBitmap& result, int horizontal, int vertical,
                bool fit, uint8_t fill0, uint8_t fill1, uint8_t fill2, void* context, TProgressQuery query);

// The comment of a pooling's result: "Obtained by Image Pooling: Top - %d;
// Left - %d;" with `vertical` for Top and `horizontal` for Left.
std::string PoolingComment(int horizontal, int vertical);

// Destination := `rows` × `columns` pixels taken from the source: pixel (i, j)
// comes from source row firstRow + i·rowStep, column firstColumn + j·columnStep,
// and is the fill pixel (as for PoolImages) where that lies outside the
// source. The destination gets the source's format, bit mask and colour
// table. The query (may be null) is asked each time the count of pixels
// exceeds one hundredth of rows × columns; a true answer stops the routine.
// Returns true when done; false when stopped, for sizes below 1 and for
// formats other than pf8bit, pf16bit and pf24bit (nothing done). Raises
// EInvalidGraphicOperation for a size beyond the largest image.
bool ExtractRegion(const TBigBitmap& source, TBigBitmap& destination, int firstRow, int firstColumn, int rows,
                   int columns, int rowStep, int columnStep, uint8_t fill0, uint8_t fill1, uint8_t fill2,
                   void* context, TProgressQuery query);

// Result := D with S's pixels written on a grid: row i of D is a grid row when
// i ≥ firstRow and i − firstRow is a multiple of rowStep, and then takes source
// row i div rowStep (rows past S's last one are not grid rows); on a grid row,
// column j takes S's column j div columnStep when j ≥ firstColumn, j −
// firstColumn is a multiple of columnStep and that column exists. Every other
// pixel is D's. Steps below 1 count as 1. The result gets D's format, size,
// bit mask and colour table unless it has D's format and size already. Raises
// Exception "PoolingWithStep:different pixelformats" when S and D differ in
// format; returns false, doing nothing, for formats other than pf8bit,
// pf16bit and pf24bit.
bool PoolingWithStep(const TBigBitmap& s, const TBigBitmap& d, TBigBitmap& r, int firstRow, int firstColumn,
                     int columnStep, int rowStep);
// Whether PoolingWithStep of a sourceWidth × sourceHeight S into a width ×
// height D with these starts and steps writes any of S's pixels; false when
// the result would be D unchanged (a start past D's edge, or a grid whose
// source rows or columns all lie past S's).
bool PoolingWithStepPlacesPixels(int sourceWidth, int sourceHeight, int width, int height, int firstRow,
                                 int firstColumn, int columnStep, int rowStep);
