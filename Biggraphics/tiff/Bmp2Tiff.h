#pragma once

// The TIFF writer: a TTiff as a little-endian, uncompressed TIFF with one
// image directory, laid out per kind exactly as the table in Bmp2Tiff.cpp says.
// Kinds by pixel format: pf1bit bilevel; pf8bit gray when every palette entry
// is gray, else palette; pf16bit 16-bit gray with the bit mask ahead of the
// comment; pf24bit RGB; any image with a black channel CMYK. pf4bit images are
// written as 8-bit and pf15bit as 24-bit.

#include "Tiff.h"

// Writes `tiff`; offsets are stream positions, so the TIFF must start at 0.
// Raises EInvalidGraphicOperation "Cannot write an empty image as TIFF" and
// "Cannot write 32-bit images as TIFF", and passes stream errors on.
void WriteTiff(TTiff& tiff, TStream& stream);

inline const char* const SEmptyTiff = "Cannot write an empty image as TIFF";
inline const char* const STiff32Bit = "Cannot write 32-bit images as TIFF";
inline const char* const SBlackChannelSize = "The black channel does not match the image";

// Strips the writer makes: about 8192 bytes each.
struct TTiffStrips {
  int RowsPerStrip = 1;
  int Count = 1;
};
// `n` is the writer's strip estimate for the kind, e.g. width × height ÷ 8192.
TTiffStrips TiffStrips(int height, int64_t n);
