/*
 * Copies rectangles of pixels between device-independent bitmaps. LayoutOf records a bitmap's
 * depth, compression, bit-field masks and colour table. When the depths match, CopyRectangle
 * copies rows raw; otherwise it uses a TRowConverter, which decodes each source pixel to RGB and
 * encodes it in the target layout. For targets of 8 bits or fewer, the converter finds palette
 * entries by nearest colour and caches them. RowAddress handles both bottom-up and top-down row
 * order.
 */
#include "RowOps.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

TPixelLayout LayoutOf(const TDIBSection& description, const TRGBQuad* colors, uint32_t count) {
  TPixelLayout layout;
  layout.Bits = description.dsBmih.biBitCount;
  layout.Compression = description.dsBmih.biCompression;
  for (int i = 0; i < 3; ++i) layout.Masks[i] = description.dsBitfields[i];
  // At most 256 colours are kept; only that many are copied.
  layout.ColorCount = std::min<uint32_t>(count, 256);
  if (colors != nullptr)
    std::memcpy(layout.Colors.data(), colors, layout.ColorCount * sizeof(TRGBQuad));
  return layout;
}

uint8_t* RowAddress(const TDIBSection& description, int row) {
  auto* bits = static_cast<uint8_t*>(description.dsBm.bmBits);
  int64_t height = description.dsBm.bmHeight;
  // A positive biHeight means bottom-up: with height 10, row 0 is stored at index 9.
  int64_t index = description.dsBmih.biHeight < 0 ? row : height - row - 1;
  return bits + index * description.dsBm.bmWidthBytes;
}

void FillBytes(uint8_t* rows, uint64_t size, uint8_t value) { std::memset(rows, value, size); }

namespace {

// Pixels are packed from the high bits down. With 4 bits and x = 3, the shift is 8 − 4 × 2 = 0,
// the low nibble of byte 1.
int SubPixel(const uint8_t* row, int x, int bits) {
  int perByte = 8 / bits;
  int shift = 8 - bits * (x % perByte + 1);
  return (row[x / perByte] >> shift) & ((1 << bits) - 1);
}

void SetSubPixel(uint8_t* row, int x, int bits, int value) {
  int perByte = 8 / bits;
  int shift = 8 - bits * (x % perByte + 1);
  uint8_t mask = static_cast<uint8_t>(((1 << bits) - 1) << shift);
  uint8_t& byte = row[x / perByte];
  byte = static_cast<uint8_t>((byte & ~mask) | ((value << shift) & mask));
}

// Multi-byte values are little-endian. For 8 bits the default case reads the whole byte, since
// perByte is 1 and shift is 0.
uint32_t ReadValue(const uint8_t* row, int x, int bits) {
  switch (bits) {
    case 16: return uint32_t{row[2 * x]} | uint32_t{row[2 * x + 1]} << 8;
    case 24: return uint32_t{row[3 * x]} | uint32_t{row[3 * x + 1]} << 8 | uint32_t{row[3 * x + 2]} << 16;
    case 32: {
      uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      return v;
    }
    default: return static_cast<uint32_t>(SubPixel(row, x, bits));
  }
}

void WriteValue(uint8_t* row, int x, int bits, uint32_t value) {
  switch (bits) {
    case 8: row[x] = static_cast<uint8_t>(value); break;
    case 16:
      row[2 * x] = static_cast<uint8_t>(value);
      row[2 * x + 1] = static_cast<uint8_t>(value >> 8);
      break;
    case 24:
      row[3 * x] = static_cast<uint8_t>(value);
      row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(value >> 16);
      break;
    case 32: std::memcpy(row + 4 * x, &value, 4); break;
    default: SetSubPixel(row, x, bits, static_cast<int>(value));
  }
}

// A channel of a bit-field value scaled to 0..255 (full scale becomes 255).
uint8_t ChannelOf(uint32_t value, uint32_t mask) {
  // For mask 0x001F, the field is 31: a value of 31 gives 255, and 16 gives (4080 + 15) / 31 =
  // 132.
  if (mask == 0) return 0;
  int shift = std::countr_zero(mask);
  uint32_t field = mask >> shift;
  uint64_t v = (value & mask) >> shift;
  return static_cast<uint8_t>((v * 255 + field / 2) / field);
}

// This is the inverse of ChannelOf with rounding: level 255 into mask 0x1F gives (7905 + 127) /
// 255 = 31.
uint32_t ChannelInto(uint8_t level, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = std::countr_zero(mask);
  uint64_t field = mask >> shift;
  return static_cast<uint32_t>(((level * field + 127) / 255) << shift) & mask;
}

// Three equal masks mean a gray layout.
bool MasksEqual(const std::array<uint32_t, 3>& m) { return m[0] == m[1] && m[1] == m[2]; }

uint8_t Luminance(uint8_t r, uint8_t g, uint8_t b) {
  // The weights sum to 256, so white stays 255.
  return static_cast<uint8_t>((r * 77 + g * 150 + b * 29 + 128) >> 8);
}

}  // namespace

void CopyPixels(const uint8_t* src, int srcX, uint8_t* dst, int dstX, int count, int bits) {
  if (count <= 0) return;
  // Byte-sized depths use memmove, so overlapping rows copy correctly.
  if (bits % 8 == 0) {
    int bytes = bits / 8;
    std::memmove(dst + static_cast<size_t>(dstX) * bytes, src + static_cast<size_t>(srcX) * bytes,
                 static_cast<size_t>(count) * bytes);
    return;
  }
  int perByte = 8 / bits;
  // When both positions start on a byte boundary, whole bytes are moved and the remaining pixels
  // are set one at a time.
  if (srcX % perByte == 0 && dstX % perByte == 0) {
    int whole = count / perByte;
    std::memmove(dst + dstX / perByte, src + srcX / perByte, static_cast<size_t>(whole));
    for (int i = whole * perByte; i < count; ++i)
      SetSubPixel(dst, dstX + i, bits, SubPixel(src, srcX + i, bits));
    return;
  }
  for (int i = 0; i < count; ++i) SetSubPixel(dst, dstX + i, bits, SubPixel(src, srcX + i, bits));
}

// Gathers the value's bits at the mask's lowest eight set bits into bits 0..7. For mask 0xF0 and
// value 0xA0, the result is 0x0A.
uint8_t PackMaskedBits(uint32_t value, uint32_t mask) {
  uint32_t out = 0;
  uint32_t outBit = 1;
  int taken = 0;
  for (uint32_t rest = mask; rest != 0 && taken < 8; rest &= rest - 1, ++taken) {
    // This isolates the lowest set bit still left in `rest`.
    uint32_t bit = rest & (~rest + 1);
    if (value & bit) out |= outBit;
    outBit <<= 1;
  }
  return static_cast<uint8_t>(out);
}

// Does the reverse of PackMaskedBits: gray bit i goes to the mask's i-th lowest set bit.
uint32_t SpreadMaskedBits(uint8_t gray, uint32_t mask) {
  uint32_t out = 0;
  int taken = 0;
  for (uint32_t rest = mask; rest != 0 && taken < 8; rest &= rest - 1, ++taken) {
    uint32_t bit = rest & (~rest + 1);
    if (gray & (1u << taken)) out |= bit;
  }
  return out;
}

TRowConverter::TRowConverter(const TPixelLayout& from, const TPixelLayout& to)
    : From(from), To(to) {
  // Only palette targets call NearestIndex, so only they get the 4096-slot cache.
  if (To.Bits <= 8) {
    CacheKeys.assign(4096, 0);
    CacheValues.assign(4096, 0);
  }
}

TRowConverter::TColor TRowConverter::Decode(const uint8_t* row, int x) const {
  uint32_t v = ReadValue(row, x, From.Bits);
  switch (From.Bits) {
    case 1:
    case 4:
    case 8: {
      const TRGBQuad& q = From.Colors[v & 0xFF];
      return {q.rgbRed, q.rgbGreen, q.rgbBlue};
    }
    // 24-bit pixels are stored blue, green, red, so blue is the low byte.
    case 24: return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    case 16:
    case 32:
      // Without bit fields, 16-bit means 5-5-5 RGB and 32-bit means xRGB.
      if (From.Compression != BI_BITFIELDS) {
        if (From.Bits == 16)
          return {ChannelOf(v, 0x7C00), ChannelOf(v, 0x03E0), ChannelOf(v, 0x001F)};
        return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
      }
      if (MasksEqual(From.Masks)) {
        uint8_t gray = PackMaskedBits(v, From.Masks[0]);
        return {gray, gray, gray};
      }
      return {ChannelOf(v, From.Masks[0]), ChannelOf(v, From.Masks[1]), ChannelOf(v, From.Masks[2])};
    default: return {0, 0, 0};
  }
}

void TRowConverter::Encode(uint8_t* row, int x, TColor c) {
  uint32_t v = 0;
  switch (To.Bits) {
    case 1:
    case 4:
    case 8: v = NearestIndex(c); break;
    case 24: v = uint32_t{c.B} | uint32_t{c.G} << 8 | uint32_t{c.R} << 16; break;
    case 16:
    case 32:
      if (To.Compression != BI_BITFIELDS) {
        v = To.Bits == 16 ? (ChannelInto(c.R, 0x7C00) | ChannelInto(c.G, 0x03E0) | ChannelInto(c.B, 0x001F))
                          : (uint32_t{c.B} | uint32_t{c.G} << 8 | uint32_t{c.R} << 16);
      } else if (MasksEqual(To.Masks)) {
        v = SpreadMaskedBits(Luminance(c.R, c.G, c.B), To.Masks[0]);
      } else {
        v = ChannelInto(c.R, To.Masks[0]) | ChannelInto(c.G, To.Masks[1]) | ChannelInto(c.B, To.Masks[2]);
      }
      break;
    default: return;
  }
  WriteValue(row, x, To.Bits, v);
}

uint8_t TRowConverter::NearestIndex(TColor c) {
  // Adding 1 keeps black apart from the empty key 0. The 32-bit product shifted by 20 leaves 12
  // bits, a slot from 0 to 4095.
  uint32_t key = (uint32_t{c.R} << 16 | uint32_t{c.G} << 8 | c.B) + 1;
  size_t slot = (key * 2654435761u) >> 20;
  if (CacheKeys[slot] == key) return CacheValues[slot];
  // At most 2^Bits entries are searched, and at least one.
  uint32_t count = std::max<uint32_t>(1, std::min<uint32_t>(To.ColorCount, 1u << To.Bits));
  uint8_t best = 0;
  int bestDistance = INT32_MAX;
  for (uint32_t i = 0; i < count && bestDistance != 0; ++i) {
    const TRGBQuad& q = To.Colors[i];
    int dr = q.rgbRed - c.R, dg = q.rgbGreen - c.G, db = q.rgbBlue - c.B;
    // Green counts most and blue least. The search stops at an exact match, and on a tie the lower
    // index wins.
    int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<uint8_t>(i);
    }
  }
  // A colliding colour simply overwrites the slot.
  CacheKeys[slot] = key;
  CacheValues[slot] = best;
  return best;
}

void TRowConverter::Convert(const uint8_t* src, int srcX, uint8_t* dst, int dstX, int count) {
  for (int x = 0; x < count; ++x) Encode(dst, dstX + x, Decode(src, srcX + x));
}

void CopyRectangle(const TPixelLayout& fromLayout, const TDIBSection& from, int fromX, int fromY,
                   const TPixelLayout& toLayout, const TDIBSection& to, int toX, int toY, int width,
                   int height) {
  if (width <= 0 || height <= 0) return;
  // Equal depths are copied raw, even when the palettes or masks differ.
  if (fromLayout.Bits == toLayout.Bits) {
    for (int r = 0; r < height; ++r)
      CopyPixels(RowAddress(from, fromY + r), fromX, RowAddress(to, toY + r), toX, width, toLayout.Bits);
    return;
  }
  TRowConverter converter(fromLayout, toLayout);
  for (int r = 0; r < height; ++r)
    converter.Convert(RowAddress(from, fromY + r), fromX, RowAddress(to, toY + r), toX, width);
}
