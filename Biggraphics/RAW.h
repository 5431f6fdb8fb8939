#pragma once

// TRawImage: headerless image files, bare pixel rows top row first. The file
// says nothing about itself, so size, depth and the length of a leading header
// are set on the object before loading. The rows are taken from the end of the
// stream, so a header of any length in front of them is skipped.

#include "Biggraphics.h"

#include <cstdint>

// The pixel format a RAW file of `bits` per pixel loads into: 1 → pf1bit,
// 12 and 16 → pf16bit, 24 → pf24bit, 32 → pf32bit, anything else → pf8bit.
TPixelFormat RawPixelFormat(int bits);

// Bytes of one row of `width` pixels of `bits` depth as the reader reads them:
// 1 bit per pixel packed into whole bytes, 12 bits in 16-bit words, depths
// without a format of their own (7 bits) in one byte.
int64_t RawRowBytes(int64_t width, int bits);

class TRawImage : public TBigBitmap {
 public:
  TRawImage();

  // From a TTiff with a black channel: pf32bit, each pixel the bytes red,
  // green, blue, K. From anything else: as TBigBitmap::Assign.
  void Assign(const TBigBitmap* source) override;

  // Reads RawHeight rows of RawWidth pixels of RawBits depth from the end of
  // the stream; an empty stream gives an empty image. 1 → pf1bit, 12 and 16
  // → pf16bit (little-endian words, or big-endian with RawByteOrder 1), 24 →
  // pf24bit (blue, green, red), 32 → pf32bit (4-byte samples, reversed with
  // RawByteOrder 1), anything else → pf8bit. Raises
  // EInvalidGraphicOperation "Invalid size Data" for a zero or negative field
  // or a size no image may have, and "Error reading image data" when the
  // stream is shorter than HeaderSize plus the rows; the image is then unchanged.
  void LoadFromStream(TStream& stream) override;
  // Writes the rows without header, top row first.
  void SaveToStream(TStream& stream) override;

  int32_t HeaderSize = 0;
  int32_t RawHeight = 0;
  int32_t RawWidth = 0;
  uint8_t RawBits = 0;
  // 0: least significant byte first ("IBM PC"), 1: most significant first
  // ("Mac"). Applies to 12-, 16- and 32-bit samples.
  uint8_t RawByteOrder = 0;
};

inline const char* const SInvalidSizeData = "Invalid size Data";
inline const char* const SErrorReadingImageData = "Error reading image data";
