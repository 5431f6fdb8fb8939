#pragma once

// Helpers shared by the files of the Biggraphics unit; not for other units.

#include "Biggraphics.h"

// Description of a live store; raises EInvalidGraphic for an unknown handle.
TDIBSection ReadDescription(HBITMAP handle);

// The bit-field masks a BMP file of the header's depth stands for: the low
// byte three times for 16 bits (gray values, as they load), 8-bit red, green
// and blue otherwise. The reader gives them to BI_BITFIELDS files, the writer
// writes them after its header.
void DefaultMasks(const TBitmapInfoHeader& h, uint32_t masks[3]);

// A new, uninitialised store over a fresh temporary file in TempDir. The
// header gives width, height (made positive: rows bottom-up) and depth. Raises
// "Failed to open " + name or "Failed to map file", each followed by the reason
// and the folder ("Failed to map file: no space left on device (/tmp)"), or
// "Out of system resources".
TPixelStore CreatePixelStore(const TBitmapInfoHeader& header, const uint32_t* masks,
                             const TRGBQuad* colors, uint32_t colorCount);

// A store for `description` filled from `oldHandle` (may be 0): same size and
// depth copies the stored values; same size above 8 bits converts each pixel;
// otherwise the new store is white and the old picture is copied to its
// top-left. `description` is updated to the new store's. An empty store
// (Handle 0) comes back when width or height is 0. Without `fill`, a store
// made without old rows keeps the zeros of its fresh file.
TPixelStore MakePixelStore(HBITMAP oldHandle, const TPalette* newPalette, TDIBSection& description,
                           bool fill = true);
