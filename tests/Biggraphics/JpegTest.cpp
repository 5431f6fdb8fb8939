// JPEG through libjpeg: round trips at several qualities, the quality
// estimate, gray files, and corrupt or truncated data refused without a crash.

#include "Biggraphics/Jpeg.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Fixture with static helpers. Smooth builds a 24-bit gradient picture, Save encodes a TJPEGImage
// into a byte vector and Load decodes one from such a vector. MaxDifference gives the worst byte
// difference between two bitmaps.
class Jpeg : public TempDirTest {
 protected:
  // A smooth colour picture, which JPEG keeps close at good qualities.
  static void Smooth(TBigBitmap& image, int width, int height) {
    image.SetPixelFormat(pf24bit);
    image.SetWidth(width);
    image.SetHeight(height);
    for (int y = 0; y < height; ++y) {
      uint8_t* row = image.GetScanline(y);
      for (int x = 0; x < width; ++x) {
        // Byte 0 ramps across the width and byte 1 down the height, so the last of 67 columns
        // holds 66 × 255 / 67 = 251. Byte 2 follows a sine between 28 and 228, which stays inside
        // the byte range.
        row[3 * x] = static_cast<uint8_t>(x * 255 / width);
        row[3 * x + 1] = static_cast<uint8_t>(y * 255 / height);
        row[3 * x + 2] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.05));
      }
    }
  }
  static std::vector<uint8_t> Save(TJPEGImage& image) {
    TMemoryStream stream;
    image.SaveToStream(stream);
    return stream.Memory();
  }
  // The stream is given the vector's data pointer, so the bytes must stay alive for the whole
  // load.
  static void Load(TJPEGImage& image, const std::vector<uint8_t>& bytes) {
    TByteStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    image.LoadFromStream(stream);
  }
  // The largest difference of any stored byte.
  static int MaxDifference(const TBigBitmap& a, const TBigBitmap& b) {
    // Loops over the rows and bytes of a, so b must be at least as large; the tests compare images
    // of equal size.
    int worst = 0;
    const auto ra = Rows(a), rb = Rows(b);
    for (size_t y = 0; y < ra.size(); ++y)
      for (size_t i = 0; i < ra[y].size(); ++i) worst = std::max(worst, std::abs(ra[y][i] - rb[y][i]));
    return worst;
  }
};

// Qualities run from 100 down to 1. Each must give a strictly smaller file than the one before and
// decode to the same 24-bit 67 × 45 picture within a tolerance that widens as quality falls. The
// loaded image must also report back the quality it was saved with, as a number and as text.
TEST_F(Jpeg, RoundTripKeepsThePictureAndTellsTheQuality) {
  struct {
    int Quality;
    int Tolerance;
  } cases[] = {{100, 8}, {90, 16}, {75, 24}, {50, 32}, {10, 90}, {1, 255}};
  // Starting at SIZE_MAX lets the first case pass the size check whatever its size.
  size_t previousSize = SIZE_MAX;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Quality);
    TJPEGImage image;
    // Neither 67 nor 45 is a multiple of 8, so the JPEG blocks at the right and bottom edges are
    // only partly filled.
    Smooth(image, 67, 45);
    image.CompressionQuality = c.Quality;
    std::vector<uint8_t> bytes = Save(image);
    EXPECT_LT(bytes.size(), previousSize) << "lower quality, smaller file";
    previousSize = bytes.size();
    TJPEGImage back;
    Load(back, bytes);
    ASSERT_EQ(back.GetPixelFormat(), pf24bit);
    ASSERT_EQ(back.GetWidth(), 67);
    ASSERT_EQ(back.GetHeight(), 45);
    EXPECT_LE(MaxDifference(back, image), c.Tolerance);
    // The quality is estimated from the loaded file's tables, and the estimate must give back the
    // exact value saved.
    EXPECT_EQ(back.CompressionQuality, c.Quality);
    EXPECT_EQ(JpegQualityText(back.CompressionQuality), "CompressionQuality - " + std::to_string(c.Quality));
    EXPECT_FALSE(back.Grayscale);
  }
}

TEST_F(Jpeg, GrayPicturesStayGray) {
  TJPEGImage image;
  MakePatterned(image, pf8bit, 16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) image.GetScanline(y)[x] = static_cast<uint8_t>(x * 16);
  // The gray palette is what makes the saver write a gray JPEG; the next test shows a coloured
  // palette giving a colour file.
  image.SetPalette(CreateGrayPalette());
  image.CompressionQuality = 95;
  TJPEGImage back;
  Load(back, Save(image));
  EXPECT_TRUE(back.Grayscale);
  EXPECT_EQ(back.GetPixelFormat(), pf8bit);
  // A gray file loads as 8-bit with a full 256-entry gray palette, where entry 200 holds 200.
  EXPECT_EQ(back.ColorTable().size(), 256u);
  EXPECT_EQ(back.ColorTable()[200].rgbRed, 200);
  EXPECT_LE(MaxDifference(back, image), 6);
}

TEST_F(Jpeg, OtherDepthsAreWrittenThroughTheirColours) {
  // A coloured 8-bit palette becomes a colour file; a 16-bit image a gray
  // file of what its mask shows.
  TJPEGImage palette;
  palette.SetPixelFormat(pf8bit);
  palette.SetWidth(8);
  palette.SetHeight(8);
  auto colours = CreateGrayPalette();
  // Entry 0 is no longer gray, so the palette counts as coloured; every pixel below uses index 0.
  colours->Entries[0] = {255, 0, 0, 0};
  palette.SetPalette(std::move(colours));
  for (int y = 0; y < 8; ++y) std::fill_n(palette.GetScanline(y), 8, 0);
  palette.CompressionQuality = 100;
  TJPEGImage back;
  Load(back, Save(palette));
  ASSERT_EQ(back.GetPixelFormat(), pf24bit);
  // At quality 100 the single palette colour must survive within 5 in bytes 2 and 0 of a decoded
  // pixel.
  EXPECT_GE(static_cast<const TJPEGImage&>(back).GetScanline(3)[2], 250);
  EXPECT_LE(static_cast<const TJPEGImage&>(back).GetScanline(3)[0], 5);

  TJPEGImage sixteen;
  sixteen.SetPixelFormat(pf16bit);
  sixteen.SetWidth(8);
  sixteen.SetHeight(8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) reinterpret_cast<uint16_t*>(sixteen.GetScanline(y))[x] = 0x0500;
  // The mask selects the high byte, so each 0x0500 pixel carries the value 5, which becomes the
  // gray level written.
  sixteen.SetBitMask(0xFF00);
  sixteen.CompressionQuality = 100;
  Load(back, Save(sixteen));
  EXPECT_TRUE(back.Grayscale);
  EXPECT_NEAR(static_cast<const TJPEGImage&>(back).GetScanline(4)[4], 5, 1);
}

TEST_F(Jpeg, RefusesWhatItCannotWrite) {
  TJPEGImage empty;
  TMemoryStream stream;
  // An image with no pixels cannot be saved.
  EXPECT_THROW(empty.SaveToStream(stream), EInvalidGraphicOperation);
  TJPEGImage image;
  Smooth(image, 8, 8);
  // Qualities outside 1 to 100 are refused, both just below and just above the range.
  for (int q : {0, 101}) {
    image.CompressionQuality = q;
    EXPECT_THROW(image.SaveToStream(stream), EInvalidGraphicOperation) << q;
  }
  TJPEGImage spectral;
  MakePatterned(spectral, pf32bit, 4, 4);
  EXPECT_THROW(spectral.SaveToStream(stream), EInvalidGraphicOperation);
  // None of the refused saves wrote a byte into the shared stream.
  EXPECT_EQ(stream.GetSize(), 0);
}

TEST_F(Jpeg, DamagedDataIsRefusedAndTheImageKept) {
  TJPEGImage source;
  Smooth(source, 64, 64);
  source.CompressionQuality = 80;
  // One valid 64 × 64 file at quality 80; every case below is cut or replaced from it.
  const std::vector<uint8_t> good = Save(source);
  struct {
    const char* Label;
    std::vector<uint8_t> Bytes;
    const char* Message;
  } cases[] = {
      // libjpeg only warns about these and pads with gray; the reader refuses.
      {"CutInTheScan", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() * 2 / 3)),
       "Premature end of JPEG file"},
      {"CutBeforeTheEnd", std::vector<uint8_t>(good.begin(), good.end() - 2), nullptr},
      {"CutInTheHeader", std::vector<uint8_t>(good.begin(), good.begin() + 100), nullptr},
      {"NotAJpeg", {'B', 'M', 1, 2, 3, 4, 5, 6}, "Not a JPEG file: starts with 0x42 0x4d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    TJPEGImage image;
    // The target already holds a 3 × 3 picture, so the test can check that a failed load leaves it
    // as it was.
    MakePatterned(image, pf8bit, 3, 3);
    const auto before = Rows(image);
    try {
      Load(image, c.Bytes);
      ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& e) {
      // A null message means only the exception type is checked.
      if (c.Message != nullptr) {
        EXPECT_EQ(e.Message(), c.Message);
      }
    }
    // A refused load must leave the existing pixels unchanged.
    EXPECT_EQ(Rows(image), before);
  }
}

TEST_F(Jpeg, ForgedHugeSizeIsRefusedBeforeAllocating) {
  TJPEGImage source;
  Smooth(source, 16, 16);
  std::vector<uint8_t> bytes = Save(source);
  // The frame header (0xFF 0xC0): length, precision, then height and width.
  size_t sof = 0;
  while (sof + 1 < bytes.size() && !(bytes[sof] == 0xFF && bytes[sof + 1] == 0xC0)) ++sof;
  // Also fails when no frame marker was found. Height sits at offsets 5 and 6 after the marker and
  // width at 7 and 8, so offset 9 must exist.
  ASSERT_LT(sof + 9, bytes.size());
  for (size_t at : {sof + 5, sof + 7}) {
    // Both height and width become 45056, far more pixels than the 16 × 16 data holds. The loader
    // must refuse with the too-short message and leave the image empty rather than allocate that
    // picture.
    bytes[at] = 0xB0;  // 45056
    bytes[at + 1] = 0x00;
  }
  TJPEGImage image;
  try {
    Load(image, bytes);
    FAIL() << "loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), SJpegTooShort);
  }
  EXPECT_TRUE(image.GetEmpty());
}

TEST(JpegQuality, EstimateOfScaledStandardTables) {
  // The table libjpeg makes for quality 50 is the standard table itself.
  const uint16_t standard[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                 14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                 18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
  EXPECT_EQ(EstimateJpegQuality(standard), 50);
  uint16_t ones[64];
  std::fill_n(ones, 64, 1);
  // At quality 100 libjpeg's scale factor is 0, so every scaled entry rounds to 0 and is raised to
  // the minimum of 1; an all-ones table must therefore read as 100.
  EXPECT_EQ(EstimateJpegQuality(ones), 100);
}

}  // namespace
