/*
 * Tests how TGSIImage saves and loads its format through memory streams: a 512-byte header of
 * little-endian fields, then byte-aligned rows. The tests cover round trips at each supported
 * depth, power-of-two padding of 32-bit images with their logical sizes, the 16-bit bit mask,
 * comment length limits, and the refusal of short files and oversized strips. Save and Load move
 * whole byte vectors in and out of a TMemoryStream, and Word and Long read header fields at byte
 * offsets.
 */
#include "GSIImage.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class GSIImageTest : public TempDirTest {};

std::vector<uint8_t> Save(TGSIImage& image) {
  TMemoryStream stream;
  image.SaveToStream(stream);
  return stream.Memory();
}

// The bytes are taken by value so they can be moved into the stream without a copy.
void Load(TGSIImage& image, std::vector<uint8_t> bytes) {
  TMemoryStream stream(std::move(bytes));
  image.LoadFromStream(stream);
}

// Reads a 16-bit field low byte first, so Word(bytes, 2 * i) is header word i.
uint16_t Word(const std::vector<uint8_t>& bytes, size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }

// memcpy is used because fields such as the mask at 381 start at odd offsets.
uint32_t Long(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

TEST_F(GSIImageTest, HeaderWordsAndSize) {
  TGSIImage image;
  MakePatterned(image, pf8bit, 300, 200);
  auto bytes = Save(image);
  // For 300 × 200 at 8 bits: 512 + 300 × 200 = 60512 bytes, with no padding between rows.
  ASSERT_EQ(bytes.size(), 512u + 200 * 300);
  // Word 1 holds the height, words 3 and 8 both hold the width, and word 7 holds the bit depth.
  const uint16_t words[10] = {1, 200, 0, 300, 1, 0, 1, 8, 300, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Word(bytes, 2 * i), words[i]) << "word " << i;
  for (size_t i = 20; i < 120; ++i) ASSERT_EQ(bytes[i], 0) << i;
  for (size_t i = 500; i < 512; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST_F(GSIImageTest, RowsAreByteAlignedAndSurviveEveryDepth) {
  struct Case {
    TPixelFormat Format;
    int Width;
    size_t RowBytes;
  } cases[] = {{pf1bit, 3, 1}, {pf8bit, 5, 5}, {pf16bit, 3, 6}, {pf24bit, 5, 15}, {pf32bit, 4, 16}};
  for (const Case& c : cases) {
    TGSIImage image;
    // 32-bit images are padded to powers of two, so they use a 4 × 4 size that padding leaves
    // unchanged.
    MakePatterned(image, c.Format, c.Width, c.Format == pf32bit ? 4 : 3);
    auto bytes = Save(image);
    EXPECT_EQ(bytes.size(), 512 + c.RowBytes * image.GetHeight()) << int{c.Format};
    TGSIImage back;
    Load(back, bytes);
    EXPECT_EQ(back.GetPixelFormat(), c.Format);
    EXPECT_EQ(Rows(back), Rows(image)) << int{c.Format};
  }
}

TEST_F(GSIImageTest, SixteenBitMaskRoundTripsAndZeroMeans255) {
  TGSIImage image;
  MakePatterned(image, pf16bit, 4, 2);
  image.SetBitMask(0x0FF0);
  auto bytes = Save(image);
  // The mask is stored as four bytes at offset 381, just after the data-format byte at 380.
  EXPECT_EQ(Long(bytes, 381), 0x0FF0u);
  TGSIImage back;
  Load(back, bytes);
  EXPECT_EQ(back.GetBitMask(), 0x0FF0u);
  EXPECT_EQ(Rows(back), Rows(image));
  // A loaded 16-bit image gets the standard gray palette.
  EXPECT_EQ(*back.GetPalette(), *CreateGrayPalette());

  // A zero mask in the file loads as 255.
  std::memset(bytes.data() + 381, 0, 4);
  Load(back, bytes);
  EXPECT_EQ(back.GetBitMask(), 255u);
}

TEST_F(GSIImageTest, SpectralImagesPadToPowersOfTwo) {
  TGSIImage image;
  image.SetPixelFormat(pf32bit);
  image.SetWidth(300);
  image.SetHeight(1000);
  // Setting a 32-bit image to 300 × 1000 rounds its store up to 512 × 1024, while LogicalWidth and
  // LogicalHeight keep the requested 300 and 1000.
  EXPECT_EQ(image.GetWidth(), 512);
  EXPECT_EQ(image.GetHeight(), 1024);
  EXPECT_EQ(image.LogicalWidth, 300);
  EXPECT_EQ(image.LogicalHeight, 1000);
  image.SetWidth(300);
  EXPECT_EQ(image.GetWidth(), 512) << "the same logical value changes nothing";

  TGSIImage plain;
  // With PadToPowerOfTwo off, a 32-bit image keeps the exact size it was given.
  plain.PadToPowerOfTwo = false;
  plain.SetPixelFormat(pf32bit);
  plain.SetWidth(300);
  plain.SetHeight(5);
  EXPECT_EQ(plain.GetWidth(), 300);
  EXPECT_EQ(plain.GetHeight(), 5);
}

TEST_F(GSIImageTest, SpectralFieldsRoundTrip) {
  TGSIImage image;
  image.SetPixelFormat(pf32bit);
  image.SetWidth(3);
  image.SetHeight(4);
  ASSERT_EQ(image.GetWidth(), 4);
  image.DataFormat = pf16bit;
  image.SetBitMask(0xFFFF);
  auto bytes = Save(image);
  // The header stores the logical height (4) at 376 and the logical width (3) at 378, even though
  // the stored width was padded to 4.
  EXPECT_EQ(Word(bytes, 376), 4);
  EXPECT_EQ(Word(bytes, 378), 3);
  // The data format is stored as a single byte at offset 380.
  EXPECT_EQ(bytes[380], pf16bit);
  EXPECT_EQ(Long(bytes, 381), 0xFFFFu);
  TGSIImage back;
  Load(back, bytes);
  EXPECT_EQ(back.LogicalWidth, 3);
  EXPECT_EQ(back.LogicalHeight, 4);
  EXPECT_EQ(back.DataFormat, pf16bit);
  EXPECT_EQ(back.GetBitMask(), 0xFFFFu);

  // Zero logical fields mean the header size; unknown data formats mean 8 bits.
  std::memset(bytes.data() + 376, 0, 4);
  bytes[380] = 7;
  Load(back, bytes);
  EXPECT_EQ(back.LogicalWidth, 4);
  EXPECT_EQ(back.LogicalHeight, 4);
  EXPECT_EQ(back.DataFormat, pf8bit);
}

TEST_F(GSIImageTest, SpectralFileOfNoPowerOfTwoSizeFillsTheTopLeft) {
  // A 64 × 32 spectral file: its rows go to the top half of a 64 × 64 store.
  std::vector<uint8_t> bytes(512 + 64 * 32 * 4);
  // Header words for height 32, width 64 and 32 bits per pixel.
  const uint16_t words[10] = {1, 32, 0, 64, 1, 0, 1, 32, 64, 0};
  std::memcpy(bytes.data(), words, sizeof words);
  // A varying fill lets a row read from the wrong place show up in the comparison.
  for (size_t i = 512; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  TGSIImage image;
  Load(image, bytes);
  ASSERT_EQ(image.GetWidth(), 64);
  ASSERT_EQ(image.GetHeight(), 64);
  EXPECT_EQ(image.LogicalHeight, 32);
  // The reads go through a const reference so that the const GetScanline is the one called.
  const TGSIImage& view = image;
  // Each row is 64 × 4 = 256 bytes: rows 0 to 31 come from the file and rows 32 to 63 stay zero.
  EXPECT_EQ(std::memcmp(view.GetScanline(0), bytes.data() + 512, 256), 0);
  EXPECT_EQ(std::memcmp(view.GetScanline(31), bytes.data() + 512 + 31 * 256, 256), 0);
  for (int r = 32; r < 64; ++r)
    for (int i = 0; i < 256; ++i) ASSERT_EQ(view.GetScanline(r)[i], 0) << r;

  // Saving the padded image and loading it again keeps LogicalHeight at 32, and LogicalWidth
  // becomes the file width of 64.
  TGSIImage again;
  Load(again, Save(image));
  EXPECT_EQ(Rows(again), Rows(image));
  EXPECT_EQ(again.LogicalHeight, 32);
  EXPECT_EQ(again.LogicalWidth, 64);
}

TEST_F(GSIImageTest, CommentsKeepTheirLimits) {
  // A repeating alphabet rather than one repeated letter shows whether a cut falls at the right
  // position.
  std::string long300(300, 'c');
  for (size_t i = 0; i < long300.size(); ++i) long300[i] = static_cast<char>('a' + i % 26);
  struct Case {
    TPixelFormat Format;
    std::string Comment;
    std::string Expected;
  } cases[] = {{pf8bit, long300, long300},
               {pf16bit, long300, long300.substr(0, 256)},
               {pf32bit, long300, long300.substr(0, 256)},
               {pf8bit, std::string(400, 'x'), std::string(379, 'x')},
               {pf16bit, std::string(255, 'y'), std::string(255, 'y')}};
  for (const Case& c : cases) {
    TGSIImage image;
    MakePatterned(image, c.Format, 4, 4);
    image.SetComment(c.Comment);
    EXPECT_EQ(image.GetComment(), c.Comment.substr(0, 379));
    TGSIImage back;
    Load(back, Save(image));
    EXPECT_EQ(back.GetComment(), c.Expected) << int{c.Format};
  }
}

TEST_F(GSIImageTest, RowsAreTakenFromTheEndOfTheFile) {
  TGSIImage image;
  MakePatterned(image, pf8bit, 5, 3);
  auto bytes = Save(image);
  // The rows are found by counting back from the end of the file, so 17 stray bytes after the
  // header are ignored.
  bytes.insert(bytes.begin() + 512, 17, 0xAB);
  TGSIImage back;
  Load(back, bytes);
  EXPECT_EQ(Rows(back), Rows(image));
}

TEST_F(GSIImageTest, ShortFilesAreRefusedAndLeaveTheImage) {
  TGSIImage image;
  MakePatterned(image, pf8bit, 10, 10);
  auto bytes = Save(image);
  TGSIImage target;
  MakePatterned(target, pf24bit, 2, 2);
  auto rows = Rows(target);
  // The cut sizes are 1 byte, one byte short of a header, a header alone, and one pixel byte
  // short. Each must throw SInvalidGSI and leave the target's 2 × 2 24-bit rows untouched.
  for (size_t size : {size_t{1}, size_t{511}, size_t{512}, bytes.size() - 1}) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(size));
    try {
      Load(target, cut);
      ADD_FAILURE() << "a " << size << "-byte file loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), SInvalidGSI);
    }
    EXPECT_EQ(Rows(target), rows);
  }
}

TEST_F(GSIImageTest, SpectralStripsThatWouldPadHugelyAreRefused) {
  struct Case {
    int Width, Height;
    bool Loads;
  } cases[] = {{8192, 1, false}, {4096, 2, true}, {2048, 1024, true}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(512 + static_cast<size_t>(c.Width) * c.Height * 4);
    const uint16_t words[10] = {1, static_cast<uint16_t>(c.Height), 0, static_cast<uint16_t>(c.Width), 1, 0, 1, 32,
                                static_cast<uint16_t>(c.Width), 0};
    std::memcpy(bytes.data(), words, sizeof words);
    TGSIImage image;
    if (c.Loads) {
      EXPECT_NO_THROW(Load(image, bytes)) << c.Width << "x" << c.Height;
    } else {
      EXPECT_THROW(Load(image, bytes), EInvalidGraphic) << c.Width << "x" << c.Height;
    }
  }
}

TEST_F(GSIImageTest, AnEmptyStreamGivesAnEmptyImage) {
  TGSIImage image;
  MakePatterned(image, pf8bit, 3, 3);
  // An empty stream raises no error: the image becomes empty, with pfDevice format and width 0.
  Load(image, {});
  EXPECT_TRUE(image.GetEmpty());
  EXPECT_EQ(image.GetPixelFormat(), pfDevice);
  EXPECT_EQ(image.GetWidth(), 0);
}

TEST_F(GSIImageTest, UnknownDepthsReadAsEightBits) {
  TGSIImage image;
  MakePatterned(image, pf8bit, 4, 2);
  auto bytes = Save(image);
  // Byte 14 is the low byte of the depth word, and 12 is no known depth.
  bytes[14] = 12;
  TGSIImage back;
  Load(back, bytes);
  EXPECT_EQ(back.GetPixelFormat(), pf8bit);
  EXPECT_EQ(Rows(back), Rows(image));
}

TEST_F(GSIImageTest, DepthsWithoutAGsiFormAreRefused) {
  // pf4bit and pf15bit have no GSI form, so saving them throws EInvalidGraphicOperation.
  for (TPixelFormat format : {pf4bit, pf15bit}) {
    TGSIImage image;
    MakePatterned(image, format, 4, 4);
    TMemoryStream stream;
    EXPECT_THROW(image.SaveToStream(stream), EInvalidGraphicOperation);
  }
}

TEST_F(GSIImageTest, AssignCopiesTheExtraFieldsOnlyFromAGsiImage) {
  TGSIImage source;
  MakePatterned(source, pf16bit, 3, 3);
  source.SetComment("note");
  source.LogicalWidth = 3;
  source.Saved = 1;
  TGSIImage target;
  // Assigning from another TGSIImage copies the comment, LogicalWidth and Saved along with the
  // pixels.
  target.Assign(&source);
  EXPECT_EQ(target.GetComment(), "note");
  EXPECT_EQ(target.LogicalWidth, 3);
  EXPECT_EQ(target.Saved, 1);
  EXPECT_EQ(Rows(target), Rows(source));

  TBigBitmap plain;
  MakePatterned(plain, pf8bit, 2, 2);
  // A plain TBigBitmap brings only its pixels and format, so the target keeps its earlier comment.
  target.Assign(&plain);
  EXPECT_EQ(target.GetComment(), "note");
  EXPECT_EQ(target.GetPixelFormat(), pf8bit);
}

TEST(SquarePowerOfTwoTest, Sizes) {
  struct Case {
    int Width, Height;
    bool Expected;
  } cases[] = {{256, 256, true}, {1, 1, true}, {256, 128, false}, {100, 100, false}, {0, 0, false}};
  for (const Case& c : cases) {
    TBigBitmap image;
    image.SetPixelFormat(pf8bit);
    image.SetWidth(c.Width);
    image.SetHeight(c.Height);
    EXPECT_EQ(IsSquarePowerOfTwo(image), c.Expected) << c.Width << "x" << c.Height;
  }
}

}  // namespace
