/*
 * Tests low-level row operations. The mask test packs the bits a mask selects into a small value
 * and spreads them back. The copy test moves a rectangle of pixels between bitmaps at any column,
 * including inside the bytes of 1- and 4-bit rows, and checks every destination pixel. Pixels
 * inside the rectangle are checked against the source and those outside against a snapshot taken
 * before the copy. A last test converts a 24-bit row to 1 bit.
 */
#include "RowOps.h"
#include "TestImages.h"

#include <gtest/gtest.h>

namespace {

class RowOpsTest : public TempDirTest {};

TEST(MaskedBitsTest, PackTakesTheSelectedBitsLowestFirst) {
  struct Case {
    uint32_t Value, Mask;
    uint8_t Gray;
  } cases[] = {{0x8001, 0x8001, 3}, {0x8000, 0x8001, 2}, {0x0001, 0x8001, 1}, {0xABCD, 0xFF00, 0xAB},
               {0x0ABC, 0x0FF0, 0xAB}, {0xFFFF, 0x000F, 15},   {0x12345678, 0xFF0000, 0x34}, {0xFFFF, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(PackMaskedBits(c.Value, c.Mask), c.Gray) << std::hex << c.Value << " " << c.Mask;
    // Spreading a packed value back under the same mask and packing it again must return the same
    // value.
    EXPECT_EQ(PackMaskedBits(SpreadMaskedBits(c.Gray, c.Mask), c.Mask), c.Gray);
  }
}

TEST_F(RowOpsTest, CopyRectangleMovesSubBytePixelsToAnyColumn) {
  for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf24bit}) {
    TBigBitmap from;
    MakePatterned(from, format, 13, 6);
    TBigBitmap to;
    MakePatterned(to, format, 11, 5, 7);
    auto before = Rows(to);
    auto colors = from.ColorTable();
    TPixelLayout layout = LayoutOf(from.Description(), colors.data(), static_cast<uint32_t>(colors.size()));
    // Copies 4 × 3 pixels from source column 3, row 1 to destination column 5, row 2, so
    // destination (x, r) reads source (x - 2, r - 1).
    CopyRectangle(layout, from.Description(), 3, 1, layout, to.Description(), 5, 2, 4, 3);
    const TBigBitmap& a = from;
    const TBigBitmap& b = to;
    int bits = layout.Bits;
    // Sub-byte pixels are read from the most significant bits first: for 4 bits, pixel 1 sits in
    // the low nibble (shift 8 - 4 × 2 = 0). At 8 bits and above only the pixel's first byte is
    // compared.
    auto pixel = [bits](const uint8_t* row, int x) {
      if (bits >= 8) return int{row[x * bits / 8]};
      int perByte = 8 / bits;
      return (row[x / perByte] >> (8 - bits * (x % perByte + 1))) & ((1 << bits) - 1);
    };
    for (int r = 0; r < 5; ++r)
      for (int x = 0; x < 11; ++x) {
        bool inside = r >= 2 && r < 5 && x >= 5 && x < 9;
        int expected = inside ? pixel(a.GetScanline(r - 1), x - 2) : pixel(before[r].data(), x);
        EXPECT_EQ(pixel(b.GetScanline(r), x), expected) << "format " << int{format} << " row " << r << " x " << x;
      }
  }
}

TEST_F(RowOpsTest, ConvertingToOneBitPicksTheNearerColour) {
  TBigBitmap image;
  image.SetPixelFormat(pf24bit);
  image.SetWidth(3);
  image.SetHeight(1);
  uint8_t* row = image.GetScanline(0);
  const uint8_t bgr[9] = {10, 10, 10, 250, 250, 250, 20, 30, 200};
  std::copy(bgr, bgr + 9, row);
  image.SetPixelFormat(pf1bit);
  // The three pixels must give bits 0, 1, 0, so the top three bits of the byte read 010, which is
  // 0x40.
  EXPECT_EQ(static_cast<const TBigBitmap&>(image).GetScanline(0)[0] & 0xE0, 0x40);
}

}  // namespace
