#pragma once

// Bitmap sections: device-independent pixel stores reachable process-wide
// through small integer handles, as bitmap handles are on Windows. The host and
// every plug-in share one table (this library is loaded once per process), so a
// handle given to a plug-in reaches the host's rows in place. Handles are always
// below 65536 because the plug-in protocol carries them in 16 bits.

#include "Export.h"

#include <cstddef>
#include <cstdint>

extern "C" {

typedef uint32_t HBITMAP;  // 0 = no bitmap

enum : uint32_t {
  BI_RGB = 0,
  BI_RLE8 = 1,
  BI_RLE4 = 2,
  BI_BITFIELDS = 3,
};

#pragma pack(push, 1)
struct TBitmapInfoHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};

// Colour-table entry as stored in a pixel store and in BMP files.
struct TRGBQuad {
  uint8_t rgbBlue;
  uint8_t rgbGreen;
  uint8_t rgbRed;
  uint8_t rgbReserved;
};
#pragma pack(pop)
static_assert(sizeof(TBitmapInfoHeader) == 40);
static_assert(sizeof(TRGBQuad) == 4);

struct TBitmap {
  int32_t bmType;
  int32_t bmWidth;
  int32_t bmHeight;
  int32_t bmWidthBytes;
  uint16_t bmPlanes;
  uint16_t bmBitsPixel;
  void* bmBits;
};

// What a section handle describes, laid out as a DIBSECTION.
struct TDIBSection {
  TBitmap dsBm;
  TBitmapInfoHeader dsBmih;
  uint32_t dsBitfields[3];
  HBITMAP dshSection;
  uint32_t dsOffset;
};

enum { TeskMaxColors = 256 };

// Creates a section over `bits`, which must hold RowBytes × |height| bytes and
// stays owned by the caller (normally a temporary-file mapping). `header` gives
// size and depth (header size is taken as 40); `masks` the three bit-field masks
// (used for BI_BITFIELDS, may be null); `colors` up to 256 colour-table entries
// (may be null with `colorCount` 0). Returns 0 when the description is unusable
// or the table of handles is full.
TESK_PLATFORM_API HBITMAP TeskCreateSection(const TBitmapInfoHeader* header,
                                            const uint32_t* masks,
                                            const TRGBQuad* colors,
                                            uint32_t colorCount, void* bits);

// Fills `out` with the section's description; false for an unknown handle.
TESK_PLATFORM_API bool TeskGetSection(HBITMAP handle, TDIBSection* out);

// Copies up to `max` colour-table entries starting at `first` into `out` and
// returns how many were copied (0 for an unknown handle).
TESK_PLATFORM_API uint32_t TeskGetSectionColors(HBITMAP handle, uint32_t first,
                                                uint32_t max, TRGBQuad* out);

// Replaces colour-table entries from `first` on; returns how many were set.
TESK_PLATFORM_API uint32_t TeskSetSectionColors(HBITMAP handle, uint32_t first,
                                                uint32_t count,
                                                const TRGBQuad* colors);

// Number of colour-table entries of the section (0 above 8 bits).
TESK_PLATFORM_API uint32_t TeskGetSectionColorCount(HBITMAP handle);

// Replaces the three bit-field masks of a 16/32-bit BI_BITFIELDS section; the
// rows are not touched. False for an unknown handle or another kind of section.
TESK_PLATFORM_API bool TeskSetSectionMasks(HBITMAP handle, const uint32_t* masks);

// Removes the handle from the table; the rows are not touched. False when the
// handle is unknown.
TESK_PLATFORM_API bool TeskDeleteSection(HBITMAP handle);

// Number of live sections (for tests and leak checks).
TESK_PLATFORM_API uint32_t TeskSectionCount(void);

}  // extern "C"
