#pragma once

// Logical palettes. An entry is red, green, blue, flags; a colour-table entry
// of a pixel store is blue, green, red, 0. Converting either way swaps the
// first and third bytes and clears the fourth.

#include "platform/Section.h"

#include <cstdint>
#include <memory>
#include <vector>

struct TPaletteEntry {
  uint8_t peRed = 0;
  uint8_t peGreen = 0;
  uint8_t peBlue = 0;
  uint8_t peFlags = 0;
  bool operator==(const TPaletteEntry&) const = default;
};

struct TPalette {
  std::vector<TPaletteEntry> Entries;
  bool operator==(const TPalette&) const = default;
};

TRGBQuad ToColorTableEntry(const TPaletteEntry& entry);
TPaletteEntry ToPaletteEntry(const TRGBQuad& quad);

// Colour table from a palette (at most 256 entries) and back.
std::vector<TRGBQuad> PaletteToColorTable(const TPalette& palette);
std::unique_ptr<TPalette> ColorTableToPalette(const TRGBQuad* table, uint32_t count);

// The 16 colours of the system palette, the default table of 4-bit stores.
const std::vector<TRGBQuad>& SystemColors16();
// A halftone palette for 8-bit pictures of any colour: a 6 × 6 × 6 colour cube
// followed by 40 further grays.
std::unique_ptr<TPalette> CreateHalftonePalette();
