/*
 * Converts between logical palettes (red, green, blue, flags) and colour tables (blue, green, red,
 * 0), and builds the fixed 16-colour system table and a 256-entry halftone palette.
 */
#include "Palette.h"

#include <algorithm>

TRGBQuad ToColorTableEntry(const TPaletteEntry& entry) {
  return TRGBQuad{entry.peBlue, entry.peGreen, entry.peRed, 0};
}

TPaletteEntry ToPaletteEntry(const TRGBQuad& quad) {
  return TPaletteEntry{quad.rgbRed, quad.rgbGreen, quad.rgbBlue, 0};
}

std::vector<TRGBQuad> PaletteToColorTable(const TPalette& palette) {
  // Longer palettes are cut to TeskMaxColors entries; the count of a colour table is not capped.
  size_t count = std::min<size_t>(palette.Entries.size(), TeskMaxColors);
  std::vector<TRGBQuad> table(count);
  for (size_t i = 0; i < count; ++i) table[i] = ToColorTableEntry(palette.Entries[i]);
  return table;
}

std::unique_ptr<TPalette> ColorTableToPalette(const TRGBQuad* table, uint32_t count) {
  // A null table or a zero count gives no palette rather than an empty one.
  if (table == nullptr || count == 0) return nullptr;
  auto palette = std::make_unique<TPalette>();
  palette->Entries.reserve(count);
  for (uint32_t i = 0; i < count; ++i) palette->Entries.push_back(ToPaletteEntry(table[i]));
  return palette;
}

const std::vector<TRGBQuad>& SystemColors16() {
  static const std::vector<TRGBQuad> colors = [] {
    const uint8_t rgb[16][3] = {
        {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
        {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
        {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
        {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    std::vector<TRGBQuad> table;
    // The rows above are red, green, blue and are stored reversed in colour-table order; the table
    // is built once, on the first call.
    for (const auto& c : rgb) table.push_back(TRGBQuad{c[2], c[1], c[0], 0});
    return table;
  }();
  return colors;
}

std::unique_ptr<TPalette> CreateHalftonePalette() {
  auto palette = std::make_unique<TPalette>();
  palette->Entries.reserve(256);
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        palette->Entries.push_back(TPaletteEntry{static_cast<uint8_t>(r * 51),
                                                 static_cast<uint8_t>(g * 51),
                                                 static_cast<uint8_t>(b * 51), 0});
  // Grays between the cube's six levels, so gray pictures keep more shades.
  for (int i = 1; i <= 40; ++i) {
    // Levels 1 to 40 give 6, 12, … up to 248, so 216 cube colours plus 40 grays make 256 entries.
    auto level = static_cast<uint8_t>(i * 255 / 41);
    palette->Entries.push_back(TPaletteEntry{level, level, level, 0});
  }
  return palette;
}
