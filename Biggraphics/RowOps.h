#pragma once

// Row routines shared by every caller that moves pixels between stores: fill,
// copy of a rectangle at the same depth, and conversion between depths through
// colours. Rows are addressed by pointer; these routines never allocate per
// pixel and never read or write past `count` pixels of a row.

#include "platform/Section.h"

#include <array>
#include <cstdint>
#include <vector>

// How the pixels of one store are laid out and what colours they mean.
struct TPixelLayout {
  int Bits = 0;
  uint32_t Compression = BI_RGB;
  std::array<uint32_t, 3> Masks{};
  std::array<TRGBQuad, 256> Colors{};  // unused entries are black
  uint32_t ColorCount = 0;
};

TPixelLayout LayoutOf(const TDIBSection& description, const TRGBQuad* colors, uint32_t count);

// Address of row `row` (0 = top) of a store described by `description`.
uint8_t* RowAddress(const TDIBSection& description, int row);

// Sets every byte of `rows` to `value`.
void FillBytes(uint8_t* rows, uint64_t size, uint8_t value);

// Copies `count` pixels of `bits` depth from pixel `srcX` of `src` to pixel
// `dstX` of `dst`; other pixels of `dst` (including the other bits of a shared
// byte) stay as they are.
void CopyPixels(const uint8_t* src, int srcX, uint8_t* dst, int dstX, int count, int bits);

// Reads the gray that the display shows for a 16/32-bit value through a mask:
// the bits the mask selects, lowest first, packed into at most 8 bits.
uint8_t PackMaskedBits(uint32_t value, uint32_t mask);
// The inverse: spreads an 8-bit gray over the lowest 8 bits the mask selects.
uint32_t SpreadMaskedBits(uint8_t gray, uint32_t mask);

// Converts pixels between layouts of different depth through their colours.
// Keeps a cache of nearest-colour lookups, so make one per conversion.
class TRowConverter {
 public:
  TRowConverter(const TPixelLayout& from, const TPixelLayout& to);
  // Converts `count` pixels from pixel `srcX` of `src` to pixel `dstX` of `dst`.
  void Convert(const uint8_t* src, int srcX, uint8_t* dst, int dstX, int count);

 private:
  struct TColor {
    uint8_t R, G, B;
  };
  TColor Decode(const uint8_t* row, int x) const;
  void Encode(uint8_t* row, int x, TColor color);
  uint8_t NearestIndex(TColor color);

  TPixelLayout From;
  TPixelLayout To;
  std::vector<uint32_t> CacheKeys;  // colour + 1, 0 = empty slot
  std::vector<uint8_t> CacheValues;
};

// Copies a width × height rectangle from (fromX, fromY) of one store to (toX,
// toY) of another (rows counted from the top): stored values when the depths
// agree, colours through the converter otherwise. The caller keeps both
// rectangles inside their stores.
void CopyRectangle(const TPixelLayout& fromLayout, const TDIBSection& from, int fromX, int fromY,
                   const TPixelLayout& toLayout, const TDIBSection& to, int toX, int toY, int width,
                   int height);
