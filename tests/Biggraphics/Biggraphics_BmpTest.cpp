/*
 * Tests of TBigBitmap's BMP reading and writing. Files are built by hand with MakeBmp, Put and
 * WithField and passed through a TMemoryStream by Save and Load. Parameterised suites cover round
 * trips at every depth in Windows and OS/2 style, RLE8 and RLE4 decoding, and a set of broken
 * files, each with the error text it must give and with the check that a failed load leaves the
 * previous image and no extra store behind. Further tests check exact sizes and offsets, streaming
 * with a length prefix, progress reports, and saving to files through each kernel-copy mode,
 * including a save that fails part way.
 */
#include "Biggraphics.h"
#include "KernelFileCalls.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

class BmpTest : public TempDirTest {};

// Writes the bytes of value at offset at, in host byte order; memcpy is used because BMP header
// fields do not sit on aligned addresses.
template <typename T>
void Put(std::vector<uint8_t>& bytes, size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

template <typename T>
T Get(const std::vector<uint8_t>& bytes, size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// A hand-made Windows BMP: 40-byte header, `colors` table entries, then rows.
std::vector<uint8_t> MakeBmp(int width, int height, int bits, uint32_t compression, int colors,
                             const std::vector<uint8_t>& rows) {
  // The buffer holds the 14-byte file header, the 40-byte info header and a table of four bytes
  // per colour, followed by the rows.
  std::vector<uint8_t> b(14 + 40 + 4 * static_cast<size_t>(colors));
  b[0] = 'B';
  b[1] = 'M';
  // The file-size field at offset 2 counts the rows as well, and the pixel-data offset at 10
  // equals the length of the headers plus the table.
  Put<uint32_t>(b, 2, static_cast<uint32_t>(b.size() + rows.size()));
  Put<uint32_t>(b, 10, static_cast<uint32_t>(b.size()));
  Put<uint32_t>(b, 14, 40);
  Put<int32_t>(b, 18, width);
  Put<int32_t>(b, 22, height);
  Put<uint16_t>(b, 26, 1);
  Put<uint16_t>(b, 28, static_cast<uint16_t>(bits));
  Put<uint32_t>(b, 30, compression);
  Put<uint32_t>(b, 46, static_cast<uint32_t>(colors));
  for (int i = 0; i < colors; ++i) {
    // The table is a gray ramp: with 16 colours entry i gets i × 17, so entry 15 is 255. std::max
    // keeps a single colour from dividing by zero.
    auto v = static_cast<uint8_t>(i * 255 / std::max(colors - 1, 1));
    b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = v;
  }
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

// Returns the whole file exactly as SaveToStream writes it.
std::vector<uint8_t> Save(TBigBitmap& image) {
  TMemoryStream stream;
  image.SaveToStream(stream);
  return stream.Memory();
}

void Load(TBigBitmap& image, std::vector<uint8_t> bytes) {
  TMemoryStream stream(std::move(bytes));
  image.LoadFromStream(stream);
}

// Returns the text of the Exception the load throws, or an empty string when the load succeeds.
std::string LoadError(std::vector<uint8_t> bytes) {
  TBigBitmap image;
  try {
    Load(image, std::move(bytes));
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

struct TRoundTrip {
  TPixelFormat Format;
  bool Os2;
  int Width;
};

class BmpRoundTripTest : public BmpTest, public ::testing::WithParamInterface<TRoundTrip> {};

TEST_P(BmpRoundTripTest, StoredValuesFormatAndColoursSurvive) {
  const TRoundTrip& c = GetParam();
  TBigBitmap image;
  MakePatterned(image, c.Format, c.Width, 5, c.Width);
  // Builds an OS/2 file from the Windows one: the first 14 bytes are kept, the 40-byte header
  // becomes a 12-byte one with 16-bit fields, the colours become 3-byte triples and the rows are
  // appended unchanged. Loading that file marks the image as OS/2, and Assign carries the mark
  // across.
  if (c.Os2) {
    // An OS/2-style image is one that came from such a file.
    std::vector<uint8_t> bytes = Save(image);
    TBigBitmap os2;
    std::vector<uint8_t> core(bytes.begin(), bytes.begin() + 14);
    core.resize(26);
    Put<uint32_t>(core, 14, 12);
    Put<uint16_t>(core, 18, static_cast<uint16_t>(c.Width));
    Put<uint16_t>(core, 20, 5);
    Put<uint16_t>(core, 22, 1);
    Put<uint16_t>(core, 24, image.Description().dsBmih.biBitCount);
    for (const TRGBQuad& q : image.ColorTable()) core.insert(core.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed});
    size_t rowsAt = Get<uint32_t>(bytes, 10);
    core.insert(core.end(), bytes.begin() + static_cast<long>(rowsAt), bytes.end());
    Load(os2, core);
    ASSERT_TRUE(os2.IsOS2());
    image.Assign(&os2);
  }
  std::vector<uint8_t> bytes = Save(image);
  // The size field at offset 2 must match the number of bytes actually written.
  EXPECT_EQ(Get<uint32_t>(bytes, 2), bytes.size()) << "file size field";
  TBigBitmap back;
  Load(back, bytes);
  EXPECT_EQ(back.GetPixelFormat(), c.Format);
  EXPECT_EQ(back.IsOS2(), c.Os2);
  EXPECT_EQ(back.GetWidth(), c.Width);
  EXPECT_EQ(Rows(back), Rows(image));
  if (image.Description().dsBmih.biBitCount <= 8) {
    auto a = image.ColorTable(), b = back.ColorTable();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(std::memcmp(&a[i], &b[i], 3), 0) << i;
  }
  // The row offset points exactly at the rows.
  size_t rowsAt = Get<uint32_t>(bytes, 10);
  // The bytes from the row offset to the end must be exactly five rows of RowBytes each, with
  // nothing between the colour table and the rows.
  EXPECT_EQ(bytes.size() - rowsAt, static_cast<size_t>(back.RowBytes()) * 5);
}

INSTANTIATE_TEST_SUITE_P(
    EveryDepthAndStyle, BmpRoundTripTest,
    ::testing::Values(TRoundTrip{pf1bit, false, 13}, TRoundTrip{pf4bit, false, 7}, TRoundTrip{pf8bit, false, 5},
                      TRoundTrip{pf15bit, false, 3}, TRoundTrip{pf16bit, false, 6}, TRoundTrip{pf24bit, false, 5},
                      TRoundTrip{pf32bit, false, 4}, TRoundTrip{pf1bit, true, 9}, TRoundTrip{pf4bit, true, 3},
                      TRoundTrip{pf8bit, true, 11}, TRoundTrip{pf24bit, true, 2}));

// 14 + 40 header bytes plus one 3-byte pixel padded to 4 gives 58.
TEST_F(BmpTest, OnePixelTwentyFourBitFileIsFiftyEightBytes) {
  TBigBitmap image;
  MakePatterned(image, pf24bit, 1, 1);
  auto bytes = Save(image);
  EXPECT_EQ(bytes.size(), 58u);
  TBigBitmap back;
  Load(back, bytes);
  EXPECT_EQ(Rows(back), Rows(image));
}

TEST_F(BmpTest, SixteenBitGrayIsWrittenWithBitFieldsAndItsPalette) {
  TBigBitmap image;
  MakePatterned(image, pf16bit, 4, 2);
  image.SetPalette(CreateGrayPalette());
  auto bytes = Save(image);
  EXPECT_EQ(Get<uint32_t>(bytes, 30), uint32_t{BI_BITFIELDS});
  EXPECT_EQ(Get<uint32_t>(bytes, 46), 256u) << "colours used";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Get<uint32_t>(bytes, 54 + 4 * i), 0xFFu);
  // The offset is 14 + 40 + 12 (three masks) + 256 × 4 (the palette) = 1090, and the rows follow:
  // 4 pixels × 2 bytes = 8 bytes, times 2 rows. Each mask reads 0xFF, and loading the file gives a
  // bit mask of 255.
  EXPECT_EQ(Get<uint32_t>(bytes, 10), 1090u);
  EXPECT_EQ(bytes.size(), 1090u + 8 * 2);
  TBigBitmap back;
  Load(back, bytes);
  EXPECT_EQ(back.GetPixelFormat(), pf16bit);
  EXPECT_EQ(back.GetBitMask(), 255u);
  EXPECT_EQ(Rows(back), Rows(image));
}

// A 32-bit save writes red, green and blue masks at offsets 54, 58 and 62, and a load reports the
// red mask as its bit mask.
TEST_F(BmpTest, ThirtyTwoBitBitFieldsGetTheUsualMasks) {
  TBigBitmap image;
  MakePatterned(image, pf32bit, 3, 3);
  auto bytes = Save(image);
  EXPECT_EQ(Get<uint32_t>(bytes, 54), 0x00FF0000u);
  EXPECT_EQ(Get<uint32_t>(bytes, 58), 0x0000FF00u);
  EXPECT_EQ(Get<uint32_t>(bytes, 62), 0x000000FFu);
  TBigBitmap back;
  Load(back, bytes);
  EXPECT_EQ(back.GetBitMask(), 0x00FF0000u);
  EXPECT_EQ(Rows(back), Rows(image));
}

TEST_F(BmpTest, OS2EightBitIsSavedAgainInItsStyle) {
  // 26 header bytes (14 + 12), 256 colour triples of 3 bytes, then 2 rows of 5 pixels each padded
  // to 8 bytes.
  std::vector<uint8_t> b(26 + 768 + 8 * 2);
  b[0] = 'B';
  b[1] = 'M';
  Put<uint32_t>(b, 14, 12);
  Put<uint16_t>(b, 18, 5);
  Put<uint16_t>(b, 20, 2);
  Put<uint16_t>(b, 22, 1);
  Put<uint16_t>(b, 24, 8);
  // Offset 2 of each triple is red, so entry i has red i and blue and green zero.
  for (int i = 0; i < 256; ++i) b[26 + 3 * i + 2] = static_cast<uint8_t>(i);  // red ramp
  for (int i = 0; i < 16; ++i) b[26 + 768 + i] = static_cast<uint8_t>(i);
  TBigBitmap image;
  Load(image, b);
  EXPECT_TRUE(image.IsOS2());
  EXPECT_EQ(image.ColorTable()[9].rgbRed, 9);
  // The row bytes are 0 to 15. The first row in the file, 0 to 7, is the bottom one, which is
  // scanline 1, so its pixel 3 is 3.
  EXPECT_EQ(static_cast<const TBigBitmap&>(image).GetScanline(1)[3], 3) << "bottom row comes first";
  auto again = Save(image);
  EXPECT_EQ(Get<uint32_t>(again, 14), 12u);
  EXPECT_EQ(Get<uint32_t>(again, 10), 26u + 768u);
  EXPECT_EQ(again.size(), b.size());
  // Everything after the 14-byte file header, the 12-byte header, the 3-byte triples and the rows,
  // must come back byte for byte.
  EXPECT_TRUE(std::equal(again.begin() + 14, again.end(), b.begin() + 14));
}

// 8 pixels of 4 bits fill 4 bytes per row, so the two rows are these 8 bytes.
TEST_F(BmpTest, ShortColourTablesAreWrittenWithTheRightRowOffset) {
  std::vector<uint8_t> rows = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  TBigBitmap image;
  Load(image, MakeBmp(8, 2, 4, BI_RGB, 12, rows));
  ASSERT_EQ(image.ColorTable().size(), 12u);
  auto bytes = Save(image);
  EXPECT_EQ(Get<uint32_t>(bytes, 46), 12u);
  // A table of 12 entries ends at 14 + 40 + 12 × 4 = 102, so the colours-used field and the pixel
  // offset must both reflect 12 and not 16, and the rows start at byte 102.
  EXPECT_EQ(Get<uint32_t>(bytes, 10), 14u + 40u + 48u);
  EXPECT_TRUE(std::equal(rows.begin(), rows.end(), bytes.begin() + 102));
}

// After SetPalette the 16-entry table becomes all 256 gray entries, so entry 200 is gray 200,
// while the stored indices do not change.
TEST_F(BmpTest, AGrayPaletteFillsAShortColourTable) {
  TBigBitmap image;
  Load(image, MakeBmp(4, 1, 8, BI_RGB, 16, {0, 5, 10, 15}));
  ASSERT_EQ(image.ColorTable().size(), 16u);
  image.SetPalette(CreateGrayPalette());
  auto table = image.ColorTable();
  ASSERT_EQ(table.size(), 256u);
  EXPECT_EQ(table[200].rgbGreen, 200);
  EXPECT_EQ(static_cast<const TBigBitmap&>(image).GetScanline(0)[3], 15) << "indices stay";
}

// A negative height means the top row comes first: row 1, 2, 3 plus one pad byte becomes scanline
// 0, and the header stored after loading has a positive height.
TEST_F(BmpTest, TopDownFilesAreTurnedOver) {
  std::vector<uint8_t> rows = {1, 2, 3, 0, 4, 5, 6, 0};  // top row first
  TBigBitmap image;
  Load(image, MakeBmp(3, -2, 8, BI_RGB, 256, rows));
  const TBigBitmap& view = image;
  EXPECT_EQ(view.GetScanline(0)[0], 1);
  EXPECT_EQ(view.GetScanline(1)[2], 6);
  EXPECT_GT(image.Description().dsBmih.biHeight, 0);
}

struct TRleCase {
  const char* Name;
  int Bits;
  std::vector<uint8_t> Data;
  std::vector<std::vector<uint8_t>> Rows;  // top row first, one byte per pixel index
};

class RleTest : public BmpTest, public ::testing::WithParamInterface<TRleCase> {};

TEST_P(RleTest, DecodesIntoPlainRows) {
  const TRleCase& c = GetParam();
  int height = static_cast<int>(c.Rows.size());
  int width = static_cast<int>(c.Rows[0].size());
  TBigBitmap image;
  Load(image, MakeBmp(width, height, c.Bits, c.Bits == 8 ? BI_RLE8 : BI_RLE4, 1 << c.Bits, c.Data));
  ASSERT_EQ(image.GetPixelFormat(), c.Bits == 8 ? pf8bit : pf4bit);
  const TBigBitmap& view = image;
  for (int r = 0; r < height; ++r)
    for (int x = 0; x < width; ++x) {
      const uint8_t* row = view.GetScanline(r);
      // At 4 bits an even x is the high nibble of byte x / 2 and an odd x is the low nibble.
      int value = c.Bits == 8 ? row[x] : (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15);
      EXPECT_EQ(value, c.Rows[r][x]) << "row " << r << " x " << x;
    }
}

// In the data, a pair (n, v) with n > 0 repeats v n times (at 4 bits its two nibbles alternate).
// Pair 0,0 ends a line, 0,1 ends the picture, 0,2 moves right and up by the next two bytes, and
// 0,n for n ≥ 3 copies n pixels padded to an even byte count. Rows start at the bottom: in Runs8,
// 3 × 7 fills the bottom row, then 2 × 9 and 1 × 4 fill the top. Pixels that are never written
// stay 0, and anything past the row's end is dropped.
INSTANTIATE_TEST_SUITE_P(
    Codes, RleTest,
    ::testing::Values(
        TRleCase{"Runs8", 8, {3, 7, 0, 0, 2, 9, 1, 4, 0, 1}, {{9, 9, 4}, {7, 7, 7}}},
        TRleCase{"AbsoluteWithPadding8", 8, {0, 3, 1, 2, 3, 0, 0, 1}, {{1, 2, 3}}},
        TRleCase{"DeltaLeavesZeros8", 8, {0, 2, 1, 1, 1, 5, 0, 1}, {{0, 5, 0}, {0, 0, 0}}},
        TRleCase{"RunsPastTheRowAreCut8", 8, {5, 6, 0, 1}, {{6, 6}}},
        TRleCase{"Runs4", 4, {5, 0x12, 0, 1}, {{1, 2, 1, 2, 1}}},
        TRleCase{"Absolute4", 4, {0, 3, 0xAB, 0xC0, 0, 1}, {{10, 11, 12}}},
        TRleCase{"AbsolutePastTheRowIsCut8", 8, {1, 9, 0, 3, 1, 2, 3, 0, 0, 1}, {{9, 1, 2}}},
        TRleCase{"RunsPastTheRowAreCut4", 4, {3, 0x12, 4, 0x34, 0, 1}, {{1, 2, 1, 3, 4}}},
        // Runs from an even and from an odd pixel, of odd and even lengths.
        TRleCase{"RunsAtEitherNibble4", 4, {3, 0x12, 4, 0x34, 1, 0x56, 5, 0x78, 0, 1},
                 {{1, 2, 1, 3, 4, 3, 4, 5, 7, 8, 7, 8, 7, 0}}},
        TRleCase{"AbsolutePastTheRowIsCut4", 4, {1, 0x50, 0, 5, 0xAB, 0xCD, 0xE0, 0, 0, 1}, {{5, 10, 11, 12}}},
        // Absolute blocks from an even and from an odd pixel, of odd and even lengths.
        TRleCase{"AbsoluteAtEitherNibble4", 4,
                 {0, 4, 0x12, 0x34, 0, 3, 0x56, 0x70, 0, 4, 0x89, 0xAB, 0, 3, 0xCD, 0xE0, 0, 1},
                 {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 0, 0}}},
        TRleCase{"NothingLandsBeyondTheRow8", 8, {0, 2, 5, 0, 2, 7, 0, 0, 1, 3, 0, 1}, {{3, 0}, {0, 0}}}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TBadFile {
  const char* Name;
  std::vector<uint8_t> Bytes;
  const char* Error;
};

// Overwrites the first size bytes of the field at offset at, so 1 or 2 bytes reach the one-byte
// and two-byte header fields.
std::vector<uint8_t> WithField(std::vector<uint8_t> b, size_t at, uint32_t value, size_t size = 4) {
  std::memcpy(b.data() + at, &value, size);
  return b;
}

// A valid 4 × 2 image of 8 bits whose bytes are all 1, used as the base of the broken files.
std::vector<uint8_t> Plain8() { return MakeBmp(4, 2, 8, BI_RGB, 256, std::vector<uint8_t>(8, 1)); }

std::vector<uint8_t> Cut(std::vector<uint8_t> b, size_t size) {
  b.resize(size);
  return b;
}

class BadBmpTest : public BmpTest, public ::testing::WithParamInterface<TBadFile> {};

TEST_P(BadBmpTest, IsRefusedWithItsText) { EXPECT_EQ(LoadError(GetParam().Bytes), GetParam().Error); }

TEST_P(BadBmpTest, LeavesThePreviousImage) {
  TBigBitmap image;
  MakePatterned(image, pf24bit, 3, 3);
  auto rows = Rows(image);
  // The image must keep its old rows, and the store count of 1 is its own, so the failed load
  // frees anything it made.
  EXPECT_THROW(Load(image, GetParam().Bytes), Exception);
  EXPECT_EQ(Rows(image), rows);
  EXPECT_EQ(TeskSectionCount(), 1u) << "no half-made store is left behind";
}

// Each entry changes or cuts the valid file in one way: 0 is the signature, 14 the header size, 18
// and 22 width and height, 26 planes, 28 bits, 30 compression and 46 colours used. Files cut short
// give SReadError, values that cannot be right give SInvalidBitmap.
INSTANTIATE_TEST_SUITE_P(
    Corpus, BadBmpTest,
    ::testing::Values(
        TBadFile{"NotBM", WithField(Plain8(), 0, 'X', 1), SInvalidBitmap},
        TBadFile{"TwoPlanes", WithField(Plain8(), 26, 2, 2), SInvalidBitmap},
        TBadFile{"TwoBits", WithField(Plain8(), 28, 2, 2), SInvalidBitmap},
        TBadFile{"UnknownHeaderSize", WithField(Plain8(), 14, 66), SInvalidBitmap},
        TBadFile{"NegativeWidth", WithField(Plain8(), 18, static_cast<uint32_t>(-4)), SInvalidBitmap},
        TBadFile{"ZeroHeight", WithField(Plain8(), 22, 0), SInvalidBitmap},
        TBadFile{"HugeInSmallFile", WithField(WithField(Plain8(), 18, 3000000), 22, 2000000), SInvalidBitmap},
        TBadFile{"AbsurdColoursUsed", WithField(Plain8(), 46, 305402420), SReadError},
        TBadFile{"RowsMissing", Cut(Plain8(), Plain8().size() - 1), SInvalidBitmap},
        TBadFile{"TopDownRle", MakeBmp(2, -1, 8, BI_RLE8, 256, {2, 1, 0, 1}), SInvalidBitmap},
        TBadFile{"RleEndsEarly", MakeBmp(2, 2, 8, BI_RLE8, 256, {2, 1, 0, 0}), SInvalidBitmap},
        TBadFile{"RleAbsoluteRunsOff", MakeBmp(4, 1, 8, BI_RLE8, 256, {0, 4, 1, 2}), SInvalidBitmap},
        TBadFile{"RleClaimsHugePicture", MakeBmp(40000, 40000, 8, BI_RLE8, 256, {0, 1}), SInvalidBitmap},
        TBadFile{"BitFieldsAtEightBits", WithField(Plain8(), 30, BI_BITFIELDS), SInvalidBitmap},
        TBadFile{"HeaderCutShort", Cut(Plain8(), 30), SReadError},
        TBadFile{"ColoursCutShort", Cut(Plain8(), 54 + 100), SReadError},
        TBadFile{"FileHeaderCutShort", Cut(Plain8(), 10), SReadError}),
    [](const auto& info) { return std::string(info.param.Name); });

// An empty stream empties an image that held pixels, and saving an empty image writes nothing.
TEST_F(BmpTest, AnEmptyStreamLoadsAnEmptyImage) {
  TBigBitmap image;
  MakePatterned(image, pf8bit, 2, 2);
  Load(image, {});
  EXPECT_TRUE(image.GetEmpty());
  EXPECT_TRUE(Save(image).empty());
}

TEST_F(BmpTest, ComponentStreamingCarriesTheByteCount) {
  TBigBitmap image;
  MakePatterned(image, pf8bit, 5, 3);
  TMemoryStream stream;
  image.WriteData(stream);
  // WriteData puts a 4-byte count of the bytes that follow first, and ReadData reads the image
  // back from that.
  EXPECT_EQ(Get<uint32_t>(stream.Memory(), 0), stream.Memory().size() - 4);
  stream.SetPosition(0);
  TBigBitmap back;
  back.ReadData(stream);
  EXPECT_EQ(Rows(back), Rows(image));

  TBigBitmap empty;
  TMemoryStream none;
  empty.WriteData(none);
  // An empty image writes only the count, which is zero.
  EXPECT_EQ(none.Memory(), std::vector<uint8_t>(4, 0));
}

struct TReport {
  TProgressStage Stage;
  int Percent;
  std::string Message;
};

TEST_F(BmpTest, ProgressIsReportedWithTheStageTexts) {
  TBigBitmap image;
  MakePatterned(image, pf8bit, 3, 250);
  std::vector<TReport> reports;
  image.OnProgress = [&](TGraphic&, TProgressStage stage, uint8_t percent, bool, const TRect&,
                         const std::string& message) { reports.push_back({stage, percent, message}); };
  auto bytes = Save(image);
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.front().Message, "Start Writing");
  EXPECT_EQ(reports[1].Message, "Writing");
  EXPECT_EQ(reports.back().Message, "All Done");
  EXPECT_EQ(reports.back().Percent, 0);
  // 250 rows: a report after every 3 rows (more than 250 ÷ 100), 83 in all.
  EXPECT_EQ(reports.size(), 2u + 83u);
  // The reports run from "Start Writing" through 83 "Writing" reports to "All Done", and the last
  // running report carries 83. Saving ends with percent 0 and loading ends with 100.
  EXPECT_EQ(reports[reports.size() - 2].Percent, 83);

  reports.clear();
  TBigBitmap back;
  back.OnProgress = image.OnProgress;
  Load(back, bytes);
  EXPECT_EQ(reports.front().Message, "Start Loading");
  EXPECT_EQ(reports[1].Message, "Loading");
  EXPECT_EQ(reports.back().Message, "All Done");
  EXPECT_EQ(reports.back().Percent, 100);
  EXPECT_EQ(reports.size(), 2u + 83u);
}

// A large picture's rows go between the files and the store's file in the
// kernel; where the kernel refuses a copy or moves only some of it, the rest
// goes through memory. Either way the file holds the same bytes as a save
// through memory, and loading it gives the same rows. The picture is large
// enough for the save's blocks (a hundredth of the rows) to pass 256 KiB.
TEST_F(BmpTest, LargeRowBlocksSaveAndLoadTheSameBytesAsThroughMemory) {
  TBigBitmap image;
  MakePatterned(image, pf8bit, 4099, 6500);
  const std::vector<uint8_t> expected = Save(image);
  // In each mode the file must match the save through memory byte for byte and must load back to
  // the same picture. Rows are 4100 bytes (4099 padded), so a hundredth of the 6500 rows, 65 rows,
  // is 266,500 bytes, over the 262,144 of 256 KiB.
  for (TKernelCopy mode : {TKernelCopy::Real, TKernelCopy::Refused, TKernelCopy::Short}) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto target = Folder / "large.bmp";
    SetKernelCopy(mode);
    image.SaveToFile(target.string());
    TBigBitmap back;
    back.LoadFromFile(target.string());
    SetKernelCopy(TKernelCopy::Real);
    std::ifstream in(target, std::ios::binary);
    const std::vector<uint8_t> saved{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(saved == expected);
    EXPECT_TRUE(Save(back) == expected);
  }
}

TEST_F(BmpTest, AFailedSaveKeepsTheOldFile) {
  auto target = Folder / "kept.bmp";
  TBigBitmap first;
  MakePatterned(first, pf8bit, 4, 4);
  first.SaveToFile(target.string());
  auto before = std::filesystem::file_size(target);

  TBigBitmap second;
  MakePatterned(second, pf24bit, 40, 40);
  second.OnProgress = [](TGraphic&, TProgressStage stage, uint8_t, bool, const TRect&, const std::string&) {
    // Throwing from the first running report cancels the save half-way through.
    if (stage == psRunning) throw Exception("cancelled");
  };
  EXPECT_THROW(second.SaveToFile(target.string()), Exception);
  // The old file keeps its size and its pixels, and the folder holds only that file, so the
  // cancelled save left neither a changed target nor a leftover temporary file.
  EXPECT_EQ(std::filesystem::file_size(target), before);
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Folder)) ++files;
  EXPECT_EQ(files, 1u) << "no temporary file is left";

  TBigBitmap back;
  back.LoadFromFile(target.string());
  EXPECT_EQ(Rows(back), Rows(first));
}

TEST_F(BmpTest, OpeningAMissingFileCreatesNothing) {
  auto missing = Folder / "missing.bmp";
  TBigBitmap image;
  // Loading a missing file throws EFOpenError, and the failed open must not create the file.
  EXPECT_THROW(image.LoadFromFile(missing.string()), EFOpenError);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
