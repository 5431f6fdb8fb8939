// The fixed palettes of the system.

#include "Biggraphics.h"

#include <algorithm>
#include <cmath>

namespace {

uint8_t Clamped(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// Fills all 256 entries with `entry(i)` for each index i.
std::unique_ptr<TPalette> PaletteOf(TPaletteEntry (*entry)(int)) {
  auto palette = std::make_unique<TPalette>();
  palette->Entries.resize(256);
  for (int i = 0; i < 256; ++i) palette->Entries[i] = entry(i);
  return palette;
}

TPaletteEntry GrayEntry(int i) {
  auto v = static_cast<uint8_t>(i);
  return TPaletteEntry{v, v, v, 0};
}

}  // namespace

// The value is first scaled to 0..255 and rounded. The first component rises 3 per step from c =
// 52 and is full at 137. The second rises 2 per step from c = 108. Blue climbs to 220 at c = 55,
// falls to 31 at c = 118, is zero until 235, then climbs again to 200 at c = 255.
TPaletteEntry FireColor(int v, int max) {
  int c = static_cast<int>(std::nearbyint(static_cast<double>(v) / max * 255.0));
  int blue;
  if (c < 56) {
    blue = 4 * c;
  } else if (c < 119) {
    blue = 220 - 3 * (c - 55);
  } else if (c < 236) {
    blue = 0;
  } else {
    blue = 10 * (c - 235);
  }
  return TPaletteEntry{Clamped(3 * (c - 52)), Clamped(2 * (c - 108)), Clamped(blue), 0};
}

std::unique_ptr<TPalette> CreateGrayPalette() { return PaletteOf(GrayEntry); }

// A gray ramp in which only index `marked` is replaced.
std::unique_ptr<TPalette> CreateColoredPalette(uint8_t marked) {
  auto palette = CreateGrayPalette();
  palette->Entries[marked] = TPaletteEntry{255, 0, 0, 0};
  return palette;
}

std::unique_ptr<TPalette> CreateFirePalette() {
  return PaletteOf([](int i) { return FireColor(i); });
}

std::unique_ptr<TPalette> Create1BitPalette() {
  auto palette = std::make_unique<TPalette>();
  palette->Entries = {TPaletteEntry{0, 0, 0, 0}, TPaletteEntry{255, 255, 255, 0}};
  return palette;
}

// A missing or empty palette yields null rather than an empty copy.
std::unique_ptr<TPalette> CopyPalette(const TPalette* palette) {
  if (palette == nullptr || palette->Entries.empty()) return nullptr;
  return std::make_unique<TPalette>(*palette);
}
