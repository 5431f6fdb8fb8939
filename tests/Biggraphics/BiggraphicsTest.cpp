/*
 * Tests of TBigBitmap in memory: how rows are laid out and padded, how Assign shares one store
 * until the first write, how resizing, bit masks, pixel-format changes and palettes act on the
 * pixels, and how SetHandle and the store files in the temporary folder behave. Each test builds
 * its picture with MakePatterned and compares whole images through Rows, taking a row before and
 * after an operation. Reads go through a const reference to the bitmap, because the tests show
 * that only the non-const GetScanline makes a shared image take a private copy. The fixture
 * supplies the temporary folder and the counter of store names.
 */
#include "Biggraphics.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class BigBitmapTest : public TempDirTest {};

// Runs f and returns the text of the Exception it throws, or an empty string when nothing is
// thrown; any other exception type passes straight through, so the test that called it fails.
template <typename F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

// Three 24-bit pixels are 9 bytes, padded to 12. Scanline 0, the top row, starts 12 bytes into the
// block and scanline 1 starts at its beginning, so memory holds the bottom row first.
TEST_F(BigBitmapTest, RowsAreBottomUpAndPaddedToFourBytes) {
  TBigBitmap image;
  MakePatterned(image, pf24bit, 3, 2);
  const TBigBitmap& view = image;
  auto* bits = static_cast<const uint8_t*>(image.Description().dsBm.bmBits);
  EXPECT_EQ(image.RowBytes(), 12);
  EXPECT_EQ(view.GetScanline(0), bits + 12);
  EXPECT_EQ(view.GetScanline(1), bits);
}

// Each row is padded to a multiple of four bytes: 33 pixels of 1 bit take 5 bytes and become 8; 9
// pixels of 4 bits take 5 bytes and become 8; 5 pixels of 24 bits take 15 bytes and become 16.
TEST_F(BigBitmapTest, RowBytesFollowTheDepth) {
  struct Case {
    TPixelFormat Format;
    int Width;
    int RowBytes;
  } cases[] = {{pf1bit, 1, 4},  {pf1bit, 33, 8},  {pf4bit, 9, 8},   {pf8bit, 5, 8},
               {pf15bit, 3, 8}, {pf16bit, 2, 4},  {pf24bit, 1, 4},  {pf24bit, 5, 16},
               {pf32bit, 3, 12}};
  for (const Case& c : cases) {
    TBigBitmap image;
    MakePatterned(image, c.Format, c.Width, 2);
    EXPECT_EQ(image.GetPixelFormat(), c.Format);
    EXPECT_EQ(image.RowBytes(), c.RowBytes) << "format " << int{c.Format} << " width " << c.Width;
  }
}

// Row 2 is one past the last row of a two-row image, and an empty image has no row 0 at all; every
// one of these gives the SScanLine text.
TEST_F(BigBitmapTest, RowOutOfRangeIsRefused) {
  TBigBitmap image;
  MakePatterned(image, pf8bit, 4, 2);
  for (int row : {-1, 2, 1000}) EXPECT_EQ(ErrorOf([&] { image.GetScanline(row); }), SScanLine) << row;
  TBigBitmap empty;
  EXPECT_EQ(ErrorOf([&] { empty.GetScanline(0); }), SScanLine);
}

// After Assign both images point at the same section, and a.IsShared reports it.
TEST_F(BigBitmapTest, AssignSharesUntilTheFirstChange) {
  TBigBitmap a;
  MakePatterned(a, pf8bit, 16, 8);
  auto before = Rows(a);
  TBigBitmap b;
  b.Assign(&a);
  EXPECT_TRUE(a.IsShared());
  EXPECT_EQ(a.Description().dshSection, b.Description().dshSection);

  // A write through b's non-const scanline makes b take its own copy of the store, so a is no
  // longer shared, the two handles differ and a keeps its old rows, while the colour table comes
  // across with the copy.
  b.GetScanline(3)[5] ^= 0xFF;
  EXPECT_FALSE(a.IsShared());
  EXPECT_NE(a.GetHandle(), b.GetHandle());
  EXPECT_EQ(Rows(a), before);
  EXPECT_NE(Rows(b), before);
  EXPECT_EQ(b.ColorTable().size(), a.ColorTable().size());
}

// Only the const GetScanline is used, and the test expects the store to stay shared afterwards.
TEST_F(BigBitmapTest, ReadingASharedImageDoesNotCopyIt) {
  TBigBitmap a;
  MakePatterned(a, pf16bit, 8, 8);
  TBigBitmap b;
  b.Assign(&a);
  const TBigBitmap& view = b;
  view.GetScanline(2);
  EXPECT_TRUE(a.IsShared());
}

TEST_F(BigBitmapTest, AssignNullEmptiesAndSharedRecordOutlivesItsFirstOwner) {
  auto a = std::make_unique<TBigBitmap>();
  MakePatterned(*a, pf24bit, 5, 5);
  auto rows = Rows(*a);
  TBigBitmap b;
  b.Assign(a.get());
  // Destroying the first owner leaves b's rows intact, so the shared store lives as long as any
  // image still holds it.
  a.reset();
  EXPECT_EQ(Rows(b), rows);
  b.Assign(nullptr);
  EXPECT_TRUE(b.GetEmpty());
  EXPECT_EQ(b.GetWidth(), 0);
}

// Every depth uses 0xFF for each byte of new area, so growing to 16 × 6 keeps the old 8 × 4 in the
// top-left corner and fills the new columns and the two new bottom rows with white.
TEST_F(BigBitmapTest, ResizeKeepsTopLeftAndWhitensTheRest) {
  struct Case {
    TPixelFormat Format;
    uint8_t White;  // value of a byte of new area
  } cases[] = {{pf1bit, 0xFF}, {pf4bit, 0xFF}, {pf8bit, 0xFF}, {pf16bit, 0xFF}, {pf24bit, 0xFF}, {pf32bit, 0xFF}};
  for (const Case& c : cases) {
    TBigBitmap image;
    MakePatterned(image, c.Format, 8, 4);
    auto old = Rows(image);
    image.SetWidth(16);
    image.SetHeight(6);
    ASSERT_EQ(image.GetWidth(), 16);
    ASSERT_EQ(image.GetHeight(), 6);
    auto now = Rows(image);
    size_t oldBytes = old[0].size();
    for (int r = 0; r < 4; ++r) {
      EXPECT_TRUE(std::equal(old[r].begin(), old[r].end(), now[r].begin())) << "format " << int{c.Format} << " row " << r;
      for (size_t i = oldBytes; i < now[r].size(); ++i) EXPECT_EQ(now[r][i], c.White);
    }
    for (int r = 4; r < 6; ++r)
      for (uint8_t byte : now[r]) EXPECT_EQ(byte, c.White);
    // Cutting the height back to 2 keeps the top rows, so row 1 still holds what it held before
    // the image grew.
    image.SetHeight(2);
    auto cut = Rows(image);
    EXPECT_TRUE(std::equal(old[1].begin(), old[1].end(), cut[1].begin()));
  }
}

// A width of 0 empties the image but keeps its pixel format, so setting a width of 3 again gives
// an 8-bit image whose bytes are all 255.
TEST_F(BigBitmapTest, ZeroSizeEmptiesAndGrowingBackGivesWhite) {
  TBigBitmap image;
  MakePatterned(image, pf8bit, 4, 4);
  image.SetWidth(0);
  EXPECT_TRUE(image.GetEmpty());
  image.SetWidth(3);
  EXPECT_FALSE(image.GetEmpty());
  EXPECT_EQ(image.GetPixelFormat(), pf8bit);
  for (const auto& row : Rows(image))
    for (uint8_t byte : row) EXPECT_EQ(byte, 255);
}

// On a 16-bit image the mask goes into the header's bit fields while the pixel values and the
// handle stay as they were, and OnChange fires exactly once.
TEST_F(BigBitmapTest, BitMaskChangesTheMasksNotTheValues) {
  TBigBitmap image;
  MakePatterned(image, pf16bit, 7, 3);
  auto values = Rows(image);
  HBITMAP handle = image.GetHandle();
  int changes = 0;
  image.OnChange = [&](TGraphic&) { ++changes; };
  image.SetBitMask(0xFF00);
  EXPECT_EQ(image.GetBitMask(), 0xFF00u);
  EXPECT_EQ(Rows(image), values);
  EXPECT_EQ(image.Description().dsBitfields[0], 0xFF00u);
  EXPECT_EQ(image.GetHandle(), handle);
  EXPECT_EQ(changes, 1);
  TDIBSection seen{};
  // The section read back through the handle carries the new mask in all three fields, not just in
  // the copy the bitmap describes.
  ASSERT_TRUE(TeskGetSection(handle, &seen));
  EXPECT_EQ(seen.dsBitfields[2], 0xFF00u);
}

// b takes its own store before it changes the mask, so a keeps 255 in its bit fields while the
// pixel rows of the two images still match.
TEST_F(BigBitmapTest, BitMaskOfASharedImageLeavesTheOtherAlone) {
  TBigBitmap a;
  MakePatterned(a, pf32bit, 4, 4);
  TBigBitmap b;
  b.Assign(&a);
  b.SetBitMask(0x0FF0);
  EXPECT_EQ(a.GetBitMask(), 255u);
  EXPECT_EQ(a.Description().dsBitfields[0], 255u);
  EXPECT_EQ(Rows(a), Rows(b));
}

// At 8 bits the mask is only remembered: the rows, the colour table and the count of change events
// all stay as they were.
TEST_F(BigBitmapTest, BitMaskOnAnEightBitImageOnlyStoresIt) {
  TBigBitmap image;
  MakePatterned(image, pf8bit, 4, 4);
  auto rows = Rows(image);
  auto colors = image.ColorTable();
  int changes = 0;
  image.OnChange = [&](TGraphic&) { ++changes; };
  image.SetBitMask(0xF0);
  EXPECT_EQ(image.GetBitMask(), 0xF0u);
  EXPECT_EQ(Rows(image), rows);
  EXPECT_EQ(image.ColorTable().size(), colors.size());
  EXPECT_EQ(changes, 0);
}

// A private copy of a 16-bit image keeps both the raw values and the 0x0FFF mask, so nothing is
// rescaled when the depth does not change.
TEST_F(BigBitmapTest, SixteenBitCopiesOfTheSameDepthKeepValues) {
  TBigBitmap image;
  MakePatterned(image, pf16bit, 9, 5);
  image.SetBitMask(0x0FFF);
  auto rows = Rows(image);
  TBigBitmap copy;
  copy.Assign(&image);
  copy.GetHandle();  // forces a private copy
  EXPECT_EQ(Rows(copy), rows);
  EXPECT_EQ(copy.GetBitMask(), 0x0FFFu);
}

// Going from 24 to 8 bits gives a table of 256 entries and a palette of the same size; each
// pixel's entry may differ from its original colour by up to 8 per channel.
TEST_F(BigBitmapTest, TwentyFourToEightBitsUsesAHalftonePalette) {
  TBigBitmap image;
  image.SetPixelFormat(pf24bit);
  image.SetWidth(4);
  image.SetHeight(1);
  const uint8_t bgr[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {128, 128, 128}};
  std::memcpy(image.GetScanline(0), bgr, sizeof bgr);
  image.SetPixelFormat(pf8bit);
  ASSERT_EQ(image.GetPixelFormat(), pf8bit);
  auto table = image.ColorTable();
  ASSERT_EQ(table.size(), 256u);
  const TPalette* palette = image.GetPalette();
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->Entries.size(), 256u);
  const TBigBitmap& view = image;
  for (int x = 0; x < 4; ++x) {
    const TRGBQuad& q = table[view.GetScanline(0)[x]];
    EXPECT_NEAR(q.rgbBlue, bgr[x][0], 8) << x;
    EXPECT_NEAR(q.rgbGreen, bgr[x][1], 8) << x;
    EXPECT_NEAR(q.rgbRed, bgr[x][2], 8) << x;
  }
}

// With a gray palette, index n stands for the colour (n, n, n), so each of the three bytes of the
// 24-bit pixel equals the old index.
TEST_F(BigBitmapTest, EightToTwentyFourBitsGoesThroughThePalette) {
  TBigBitmap image;
  MakePatterned(image, pf8bit, 6, 3);
  image.SetPalette(CreateGrayPalette());
  auto indices = Rows(image);
  image.SetPixelFormat(pf24bit);
  const TBigBitmap& view = image;
  for (int r = 0; r < 3; ++r)
    for (int x = 0; x < 6; ++x)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(view.GetScanline(r)[3 * x + c], indices[r][x]);
}

// With mask 0xFF00 the conversion takes the top byte: 0x1234 gives 0x12 and 0xABCD gives 0xAB.
// row[5] is the red byte of the second pixel, since that pixel fills bytes 3 to 5.
TEST_F(BigBitmapTest, SixteenBitGrayConvertsThroughTheMask) {
  TBigBitmap image;
  image.SetPixelFormat(pf16bit);
  image.SetWidth(2);
  image.SetHeight(1);
  const uint16_t values[2] = {0x1234, 0xABCD};
  std::memcpy(image.GetScanline(0), values, sizeof values);
  image.SetBitMask(0xFF00);
  image.SetPixelFormat(pf24bit);
  const uint8_t* row = static_cast<const TBigBitmap&>(image).GetScanline(0);
  EXPECT_EQ(row[0], 0x12);
  EXPECT_EQ(row[5], 0xAB);
}

// Refusing pfCustom must leave the image exactly as it was, still in pf8bit.
TEST_F(BigBitmapTest, CustomPixelFormatIsRefused) {
  TBigBitmap image;
  MakePatterned(image, pf8bit, 2, 2);
  EXPECT_EQ(ErrorOf([&] { image.SetPixelFormat(pfCustom); }), SInvalidPixelFormat);
  EXPECT_EQ(image.GetPixelFormat(), pf8bit);
}

// The second argument chooses the format of the new image: true gives an 8-bit image with the gray
// palette, false keeps the source's format. Either way it takes the source's size, and every byte
// is 255.
TEST_F(BigBitmapTest, CreateFromSourceIsWhite) {
  TBigBitmap source;
  MakePatterned(source, pf24bit, 5, 4);
  TBigBitmap gray(source, true);
  EXPECT_EQ(gray.GetPixelFormat(), pf8bit);
  EXPECT_EQ(gray.GetWidth(), 5);
  EXPECT_EQ(gray.GetHeight(), 4);
  ASSERT_NE(gray.GetPalette(), nullptr);
  EXPECT_EQ(*gray.GetPalette(), *CreateGrayPalette());
  for (const auto& row : Rows(gray))
    for (uint8_t byte : row) EXPECT_EQ(byte, 255);
  TBigBitmap same(source, false);
  EXPECT_EQ(same.GetPixelFormat(), pf24bit);
  for (const auto& row : Rows(same))
    for (uint8_t byte : row) EXPECT_EQ(byte, 255);
}

// The wrapper writes straight into the host's pixels. It uses no new store name, creates no file,
// and leaves the section in place when it is destroyed.
TEST_F(BigBitmapTest, SetHandleWritesInPlaceWithoutATemporaryFile) {
  TBigBitmap host;
  MakePatterned(host, pf8bit, 8, 4);
  HBITMAP handle = host.GetHandle();
  size_t files = FilesInTempDir();
  uint32_t names = TempName;
  uint32_t sections = TeskSectionCount();
  {
    TBigBitmap wrapper;
    wrapper.SetHandle(handle);
    EXPECT_EQ(wrapper.GetWidth(), 8);
    EXPECT_EQ(wrapper.GetPixelFormat(), pf8bit);
    wrapper.GetScanline(1)[2] = 42;
    EXPECT_EQ(static_cast<const TBigBitmap&>(host).GetScanline(1)[2], 42);
    EXPECT_EQ(TempName, names);
    EXPECT_EQ(FilesInTempDir(), files);
  }
  EXPECT_EQ(TeskSectionCount(), sections) << "the wrapper must not delete the host's store";
  EXPECT_EQ(host.GetHandle(), handle);
}

// A handle that names no known section throws SInvalidBitmap, and the image stays empty.
TEST_F(BigBitmapTest, SetHandleOfAnUnknownHandleIsRefused) {
  TBigBitmap image;
  EXPECT_EQ(ErrorOf([&] { image.SetHandle(65000); }), SInvalidBitmap);
  EXPECT_TRUE(image.GetEmpty());
}

// Making a store uses up at least one temporary name, yet the folder shows no file afterwards, as
// the test's name describes.
TEST_F(BigBitmapTest, StoresLiveInUnlinkedFilesOfTheTempDir) {
  uint32_t before = TempName;
  TBigBitmap image;
  MakePatterned(image, pf24bit, 100, 100);
  EXPECT_GT(TempName, before);
  EXPECT_EQ(FilesInTempDir(), 0u);
}

// The error text must begin with SFailedToOpen followed by the path of the store file, which lies
// in TempDir and starts with "Tesk".
TEST_F(BigBitmapTest, AMissingTempDirIsReportedWithTheFileName) {
  TempDir = (Folder / "missing").string();
  TBigBitmap image;
  image.SetPixelFormat(pf8bit);
  image.SetWidth(4);
  std::string error = ErrorOf([&] { image.SetHeight(4); });
  EXPECT_EQ(error.rfind(std::string(SFailedToOpen) + TempDir + "/Tesk", 0), 0u) << error;
  EXPECT_TRUE(image.GetEmpty()) << "a failed store leaves the previous image";
}

// Entry 7 of the gray palette is made pure red, so the new table can be told apart from the old.
TEST_F(BigBitmapTest, SetPaletteKeepsIndicesAndRewritesTheTable) {
  TBigBitmap image;
  MakePatterned(image, pf8bit, 4, 4);
  auto indices = Rows(image);
  TBigBitmap other;
  other.Assign(&image);
  auto marker = CreateGrayPalette();
  marker->Entries[7] = TPaletteEntry{255, 0, 0, 0};
  image.SetPalette(std::move(marker));
  EXPECT_EQ(Rows(image), indices);
  EXPECT_EQ(image.ColorTable()[7].rgbRed, 255);
  EXPECT_EQ(image.ColorTable()[7].rgbGreen, 0);
  // The sharer's entry 7 still has a green value other than zero, so SetPalette works on a private
  // copy and leaves the other image's colours alone.
  EXPECT_NE(other.ColorTable()[7].rgbGreen, 0) << "the sharer keeps its colours";
  EXPECT_TRUE(image.PaletteModified);
}

// ReleasePalette hands the 256-entry palette set above back to the caller.
TEST_F(BigBitmapTest, ReleasePaletteHandsItOver) {
  TBigBitmap image;
  MakePatterned(image, pf8bit, 2, 2);
  image.SetPalette(CreateGrayPalette());
  auto palette = image.ReleasePalette();
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->Entries.size(), 256u);
}

// Allocate fills the pixels with zeros and gives 2 colours at 1 bit, 256 at 8 bits and no table at
// 16 bits and above. A mask set before the call survives at 16 and 32 bits, and pfCustom throws
// EInvalidGraphic.
TEST_F(BigBitmapTest, AllocateGivesZeroPixelsAndTheDepthsColours) {
  struct Case {
    TPixelFormat Format;
    size_t Colors;
  } cases[] = {{pf1bit, 2}, {pf8bit, 256}, {pf16bit, 0}, {pf24bit, 0}, {pf32bit, 0}};
  for (const Case& c : cases) {
    TBigBitmap image;
    image.SetBitMask(0x0FF0);
    image.Allocate(c.Format, 7, 3, nullptr);
    EXPECT_EQ(image.GetPixelFormat(), c.Format);
    EXPECT_EQ(image.ColorTable().size(), c.Colors);
    for (const auto& row : Rows(image))
      for (uint8_t byte : row) EXPECT_EQ(byte, 0);
    if (c.Format == pf16bit || c.Format == pf32bit) {
      EXPECT_EQ(image.GetBitMask(), 0x0FF0u);
    }
  }
  TBigBitmap image;
  EXPECT_THROW(image.Allocate(pfCustom, 2, 2, nullptr), EInvalidGraphic);
}

TEST_F(BigBitmapTest, WriteScanlinesPlacesRowsAndClearsThePadding) {
  for (bool shared : {false, true}) {
    TBigBitmap image;
    // Three 24-bit pixels are 9 bytes of data in each 12-byte row, so 3 padding bytes follow each
    // row.
    MakePatterned(image, pf24bit, 3, 5);  // 9 bytes of pixels in 12-byte rows
    TBigBitmap other;
    if (shared) other.Assign(&image);
    auto before = Rows(image);
    std::vector<uint8_t> rows(3 * 9);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(100 + i);
    // Three rows of 9 bytes go to scanlines 1 to 3, filled with 100, 101, 102 and so on; rows 0
    // and 4 must keep their old bytes, and the padding of each written row becomes zero.
    image.WriteScanlines(1, 3, rows.data(), 9);
    const TBigBitmap& view = image;
    for (int r = 0; r < 5; ++r) {
      bool written = r >= 1 && r <= 3;
      for (int i = 0; i < 9; ++i)
        EXPECT_EQ(view.GetScanline(r)[i], written ? rows[(r - 1) * 9 + i] : before[r][i]) << r << " " << i;
      if (written) {
        for (int i = 9; i < 12; ++i) EXPECT_EQ(view.GetScanline(r)[i], 0);
      }
    }
    if (shared) {
      EXPECT_EQ(Rows(other), before) << "a sharer keeps its rows";
    }
  }
  TBigBitmap image;
  MakePatterned(image, pf8bit, 4, 2);
  // The write would reach row 2 of a two-row image, so it throws EInvalidGraphicOperation.
  EXPECT_THROW(image.WriteScanlines(1, 2, std::vector<uint8_t>(8).data(), 4), EInvalidGraphicOperation);
}

// A new 1-bit image gets a table of black followed by white, and reports itself as monochrome.
TEST_F(BigBitmapTest, OneBitImagesStartBlackAndWhite) {
  TBigBitmap image;
  MakePatterned(image, pf1bit, 9, 2);
  auto table = image.ColorTable();
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].rgbRed, 0);
  EXPECT_EQ(table[1].rgbRed, 255);
  EXPECT_TRUE(image.GetMonochrome());
}

}  // namespace
