/*
 * Checks the fixed palettes and the conversions from 16-bit images to 8-bit ones. Scale16To8 maps
 * a centre/width window of stored values onto 0..255 and writes the window it used back through
 * its reference arguments. BitPlanes16to8 packs masked bits into a gray image, and both
 * conversions refuse other formats. Red/blue swapping and cutting one grid cell out of a bitmap
 * are covered too, mostly on one-row 16-bit inputs built by MakeSixteen.
 */
#include "Biggraphics.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class ScalingTest : public TempDirTest {};

// CreateColoredPalette marks the given index pure red while its neighbour keeps its gray value;
// entries compare as red, green, blue, flags.
TEST(PaletteTest, EntriesOfTheFixedPalettes) {
  struct Case {
    const char* Name;
    std::unique_ptr<TPalette> Palette;
    int Index;
    TPaletteEntry Entry;
  };
  Case cases[] = {
      {"gray", CreateGrayPalette(), 77, {77, 77, 77, 0}},
      {"marked", CreateColoredPalette(127), 127, {255, 0, 0, 0}},
      {"marked neighbour", CreateColoredPalette(127), 128, {128, 128, 128, 0}},
      {"fire", CreateFirePalette(), 0, {0, 0, 0, 0}},
      {"fire", CreateFirePalette(), 55, {9, 0, 220, 0}},
      {"fire", CreateFirePalette(), 56, {12, 0, 217, 0}},
      {"fire", CreateFirePalette(), 119, {201, 22, 0, 0}},
      {"fire", CreateFirePalette(), 236, {255, 255, 10, 0}},
      {"fire", CreateFirePalette(), 255, {255, 255, 200, 0}},
      {"black and white", Create1BitPalette(), 1, {255, 255, 255, 0}},
  };
  for (const Case& c : cases) {
    ASSERT_GT(c.Palette->Entries.size(), static_cast<size_t>(c.Index)) << c.Name;
    EXPECT_EQ(c.Palette->Entries[c.Index], c.Entry) << c.Name << " entry " << c.Index;
  }
  EXPECT_EQ(CreateFirePalette()->Entries.size(), 256u);
  EXPECT_EQ(Create1BitPalette()->Entries.size(), 2u);
  // CopyPalette yields null both for no palette and for one with no entries.
  EXPECT_EQ(CopyPalette(nullptr), nullptr);
  EXPECT_EQ(CopyPalette(&*std::make_unique<TPalette>()), nullptr);
  EXPECT_EQ(*CopyPalette(CreateFirePalette().get()), *CreateFirePalette());
}

// A pf16bit image holding `values` in one row.
void MakeSixteen(TBigBitmap& image, const std::vector<uint16_t>& values) {
  image.SetPixelFormat(pf16bit);
  image.SetWidth(static_cast<int>(values.size()));
  image.SetHeight(1);
  // The values are copied in host byte order, two bytes each, into the single row.
  std::memcpy(image.GetScanline(0), values.data(), values.size() * 2);
}

// Centre and Width go into Scale16To8; CentreAfter and WidthAfter are what it leaves in those
// by-reference arguments.
struct TWindowCase {
  const char* Name;
  std::vector<uint16_t> Values;
  int Centre, Width;
  std::vector<uint8_t> Expected;
  int CentreAfter, WidthAfter;
};

class Scale16To8Test : public TempDirTest, public ::testing::WithParamInterface<TWindowCase> {};

TEST_P(Scale16To8Test, MapsTheWindow) {
  const TWindowCase& c = GetParam();
  TBigBitmap image;
  MakeSixteen(image, c.Values);
  int kind = 1, centre = c.Centre, width = c.Width;
  auto scaled = Scale16To8(image, kind, centre, width);
  ASSERT_NE(scaled, nullptr);
  ASSERT_EQ(scaled->GetPixelFormat(), pf8bit);
  const TBigBitmap& view = *scaled;
  std::vector<uint8_t> got(view.GetScanline(0), view.GetScanline(0) + c.Values.size());
  EXPECT_EQ(got, c.Expected);
  EXPECT_EQ(centre, c.CentreAfter);
  EXPECT_EQ(width, c.WidthAfter);
}

// With width 0 the window is the data's range, so {1000,3000,2000} gets width 2000 centred on
// 2000, and 2000 maps to (2000-1000)*255/2000 = 127. Centre 100 with width 1000 spans -400..600,
// so 0 maps to 400*255/1000 = 102 and values at or past 600 clamp to 255. A negative width acts as
// its size but is left negative. A flat image has no range and maps to 0, as do values below the
// window.
INSTANTIATE_TEST_SUITE_P(
    Windows, Scale16To8Test,
    ::testing::Values(
        TWindowCase{"FullRange", {1000, 3000, 2000}, 7, 0, {0, 255, 127}, 2000, 2000},
        TWindowCase{"NegativeLowBound", {0, 700, 600, 65535}, 100, 1000, {102, 255, 255, 255}, 100, 1000},
        TWindowCase{"NegativeWidthActsAsItsSize", {0, 700}, 100, -1000, {102, 255}, 100, -1000},
        TWindowCase{"WidthOneIsOneValue", {99, 100, 101}, 100, 1, {0, 0, 255}, 100, 1},
        TWindowCase{"FlatImage", {500, 500}, 0, 0, {0, 0}, 500, 0},
        TWindowCase{"WindowAboveEverything", {0, 10}, 60000, 10, {0, 0}, 60000, 10}),
    [](const auto& info) { return std::string(info.param.Name); });

// Kind 2 gets the fire table, whose entry 55 has blue 220. With width 0 the window is 0..200, so
// row 0's first pixel (0) maps to 0 and row 2's (200) maps to 255, showing that scanline order is
// kept.
TEST_F(ScalingTest, FireKindGetsTheFireTableAndRowsKeepTheirOrder) {
  TBigBitmap image;
  image.SetPixelFormat(pf16bit);
  image.SetWidth(2);
  image.SetHeight(3);
  for (int r = 0; r < 3; ++r) {
    auto* row = reinterpret_cast<uint16_t*>(image.GetScanline(r));
    row[0] = static_cast<uint16_t>(r * 100);
    row[1] = 200;
  }
  int kind = 2, centre = 0, width = 0;
  auto scaled = Scale16To8(image, kind, centre, width);
  auto table = scaled->ColorTable();
  ASSERT_EQ(table.size(), 256u);
  EXPECT_EQ(table[55].rgbBlue, 220);
  const TBigBitmap& view = *scaled;
  EXPECT_EQ(view.GetScanline(0)[0], 0);
  EXPECT_EQ(view.GetScanline(2)[0], 255);
}

// A 24-bit image yields null from both conversions.
TEST_F(ScalingTest, OnlySixteenBitImagesAreScaled) {
  TBigBitmap image;
  MakePatterned(image, pf24bit, 3, 3);
  int kind = 1, centre = 0, width = 0;
  EXPECT_EQ(Scale16To8(image, kind, centre, width), nullptr);
  EXPECT_EQ(BitPlanes16to8(image, 0xFF), nullptr);
}

TEST_F(ScalingTest, BitPlanesPackTheSelectedBits) {
  // Selected bits are packed from lowest to highest: mask 0x8001 keeps bit 0 in place and turns
  // bit 15 into bit 1, so 0x8001 gives 3. With all 16 bits selected, only the low 8 remain, so
  // 0x1234 gives 0x34. An empty mask gives 0.
  struct Case {
    uint16_t Mask;
    std::vector<uint16_t> Values;
    std::vector<uint8_t> Expected;
  } cases[] = {
      {0x8001, {0x8001, 0x8000, 0x0001, 0x7FFE}, {3, 2, 1, 0}},
      {0xFF00, {0xABCD, 0x00FF}, {0xAB, 0}},
      {0x0FF0, {0x0ABC, 0xF00F}, {0xAB, 0}},
      {0xFFFF, {0x1234}, {0x34}},
      {0x0000, {0xFFFF}, {0}},
  };
  for (const Case& c : cases) {
    TBigBitmap image;
    MakeSixteen(image, c.Values);
    auto rows = Rows(image);
    auto planes = BitPlanes16to8(image, c.Mask);
    ASSERT_NE(planes, nullptr);
    // Each result carries the gray palette.
    EXPECT_EQ(*planes->GetPalette(), *CreateGrayPalette());
    const TBigBitmap& view = *planes;
    std::vector<uint8_t> got(view.GetScanline(0), view.GetScanline(0) + c.Values.size());
    EXPECT_EQ(got, c.Expected) << std::hex << c.Mask;
    EXPECT_EQ(Rows(image), rows) << "the source is not changed";
  }
}

TEST_F(ScalingTest, SwapRedAndBlue) {
  uint8_t pixels[7] = {1, 2, 3, 4, 5, 6, 99};
  // Swaps the first and third bytes of each of two 3-byte pixels; the seventh byte lies past them
  // and stays 99.
  ByteSwapChannel(pixels, 2);
  EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 7), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 99}));

  TBigBitmap image;
  MakePatterned(image, pf24bit, 5, 2);
  auto before = Rows(image);
  std::vector<std::string> messages;
  image.OnProgress = [&](TGraphic&, TProgressStage, uint8_t, bool, const TRect&, const std::string& m) {
    messages.push_back(m);
  };
  SwapRBColorChannels(image);
  auto after = Rows(image);
  for (int r = 0; r < 2; ++r)
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(after[r][3 * x], before[r][3 * x + 2]);
      EXPECT_EQ(after[r][3 * x + 1], before[r][3 * x + 1]);
    }
  EXPECT_EQ(messages, (std::vector<std::string>{"Start Swapping", "Swapping...", "Swapping...", "All Done"}));

  TBigBitmap gray;
  MakePatterned(gray, pf8bit, 4, 4);
  auto grayRows = Rows(gray);
  // An 8-bit image has no red and blue bytes to swap, so its rows stay as they were.
  SwapRBColorChannels(gray);
  EXPECT_EQ(Rows(gray), grayRows);
}

TEST_F(ScalingTest, AssignBitmapCellCutsOneCellOfTheGrid) {
  TBigBitmap source;
  MakePatterned(source, pf8bit, 12, 9);
  auto rows = Rows(source);
  // Cell size is the source size divided by Columns and Rows, and Index counts cells row by row.
  // For 3x3, index 4 is column 1, row 1 of 4x3 cells, at (4,3). For 4x3, index 7 is column 3, row
  // 1 of 3x3 cells, at (9,3). Zero columns and rows with a negative index copy the whole 12x9
  // image.
  struct Case {
    int Columns, Index, Rows;
    int Left, Top, Width, Height;
  } cases[] = {{3, 4, 3, 4, 3, 4, 3}, {3, 0, 1, 0, 0, 4, 9}, {0, -2, 0, 0, 0, 12, 9}, {4, 7, 3, 9, 3, 3, 3}};
  for (const Case& c : cases) {
    TBigBitmap target;
    AssignBitmapCell(&source, &target, c.Columns, c.Index, c.Rows);
    ASSERT_EQ(target.GetWidth(), c.Width);
    ASSERT_EQ(target.GetHeight(), c.Height);
    EXPECT_EQ(target.GetPixelFormat(), pf8bit);
    auto cell = Rows(target);
    for (int r = 0; r < c.Height; ++r)
      for (int x = 0; x < c.Width; ++x)
        EXPECT_EQ(cell[r][x], rows[c.Top + r][c.Left + x]) << c.Columns << "x" << c.Rows << " cell " << c.Index;
  }
  // A null source leaves the target as it was.
  AssignBitmapCell(nullptr, &source, 2, 0, 2);
  EXPECT_EQ(source.GetWidth(), 12);
}

}  // namespace
