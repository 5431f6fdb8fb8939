// TRawImage: size checks against the stream, rows from the end (any header
// skipped), 12-bit data in 16-bit words, saving, and the CMYK assignment.

#include "Biggraphics/RAW.h"
#include "Biggraphics/tiff/Tiff.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

// Counting fills bytes 0, 1, 2, ... wrapping after 255, so each loaded byte shows where in the
// file it came from. Setup sets the four fields that describe the file before a load.
class RawImage : public TempDirTest {
 protected:
  static std::vector<uint8_t> Counting(size_t n) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), uint8_t{0});
    return v;
  }
  static void Setup(TRawImage& raw, int width, int height, int bits, int header) {
    raw.RawWidth = width;
    raw.RawHeight = height;
    raw.RawBits = static_cast<uint8_t>(bits);
    raw.HeaderSize = header;
  }
};

struct TSizeCase {
  const char* Label;
  int Width, Height, Bits, Header;
  size_t FileSize;
  bool Loads;
  TPixelFormat Format;
};

// Lets the test framework print a case by its label.
std::ostream& operator<<(std::ostream& out, const TSizeCase& c) { return out << c.Label; }

// Each case gives a file size against the bytes needed, header included. 10 × 3 at 8 bits with a
// 100-byte header needs 130 bytes, so 129 fails. Ten 1-bit pixels round up to 2 bytes a row, 4
// bytes for 2 rows, and 3 × 2 at 16 bits with a 4-byte header needs 16.
const TSizeCase SizeCases[] = {
    {"HeaderFits", 10, 3, 8, 100, 130, true, pf8bit},
    {"HeaderOneByteShort", 10, 3, 8, 100, 129, false, pf8bit},
    {"LongerFileWithoutHeader", 10, 3, 8, 0, 130, true, pf8bit},
    // 12-bit data are 16-bit words: 4 × 2 pixels need 16 bytes, not 12.
    {"TwelveBitWords", 4, 2, 12, 0, 16, true, pf16bit},
    {"TwelveBitCountedAsWords", 4, 2, 12, 0, 12, false, pf16bit},
    {"OneBitRowsRoundUp", 10, 2, 1, 0, 4, true, pf1bit},
    {"OneBitTooShort", 10, 2, 1, 0, 3, false, pf1bit},
    {"SixteenBit", 3, 2, 16, 4, 16, true, pf16bit},
    {"TwentyFourBit", 3, 2, 24, 0, 18, true, pf24bit},
    {"ThirtyTwoBit", 3, 2, 32, 0, 24, true, pf32bit},
    // Depths without a format of their own are read as 8 bits, and counted so.
    {"SevenBitReadAsBytes", 8, 2, 7, 0, 16, true, pf8bit},
    {"SevenBitCountedAsBytes", 8, 2, 7, 0, 15, false, pf8bit},
};

class RawSizes : public RawImage, public ::testing::WithParamInterface<TSizeCase> {};

// A refusal must give the reading-error message and leave the image empty. A load must give the
// expected size and format, with rows equal to the last bytes of the file.
TEST_P(RawSizes, LoadTheLastRowsOrRefuse) {
  const auto& c = GetParam();
  TRawImage raw;
  Setup(raw, c.Width, c.Height, c.Bits, c.Header);
  std::vector<uint8_t> bytes = Counting(c.FileSize);
  TByteStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
  if (!c.Loads) {
    try {
      raw.LoadFromStream(stream);
      FAIL() << "loaded";
    } catch (const EInvalidGraphicOperation& e) {
      EXPECT_EQ(e.Message(), SErrorReadingImageData);
    }
    EXPECT_TRUE(raw.GetEmpty());
    return;
  }
  raw.LoadFromStream(stream);
  ASSERT_EQ(raw.GetWidth(), c.Width);
  ASSERT_EQ(raw.GetHeight(), c.Height);
  ASSERT_EQ(raw.GetPixelFormat(), c.Format);
  const size_t rowBytes = UsedRowBytes(raw);
  // Rows are read from the end of the file. The 130-byte file without a header needs 30 bytes of
  // rows, so they start at byte 100, the same place as with a 100-byte header.
  const size_t start = c.FileSize - rowBytes * c.Height;
  for (int y = 0; y < c.Height; ++y) {
    const uint8_t* row = static_cast<const TRawImage&>(raw).GetScanline(y);
    for (size_t i = 0; i < rowBytes; ++i) ASSERT_EQ(row[i], bytes[start + y * rowBytes + i]) << y << " " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, RawSizes, ::testing::ValuesIn(SizeCases),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST_F(RawImage, ZeroOrNegativeFieldsAreInvalid) {
  // Zero or negative width, height or depth, a negative header and a 70000 × 70000 picture, about
  // 4.9 billion pixels, are all refused with the size message, not the reading error.
  const int fields[][4] = {{0, 3, 8, 0}, {10, 0, 8, 0}, {10, 3, 0, 0}, {-1, 3, 8, 0}, {10, 3, 8, -5}, {70000, 70000, 8, 0}};
  std::vector<uint8_t> bytes(64);
  for (const auto& f : fields) {
    TRawImage raw;
    Setup(raw, f[0], f[1], f[2], f[3]);
    TByteStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    try {
      raw.LoadFromStream(stream);
      ADD_FAILURE() << "loaded " << f[0] << "x" << f[1];
    } catch (const EInvalidGraphicOperation& e) {
      EXPECT_EQ(e.Message(), SInvalidSizeData);
    }
  }
}

TEST_F(RawImage, EmptyStreamGivesEmptyImage) {
  TRawImage raw;
  MakePatterned(raw, pf8bit, 2, 2);
  // The fields describe 10 × 3 pixels, yet an empty stream empties the image instead of throwing
  // as a too-short stream does.
  Setup(raw, 10, 3, 8, 0);
  TByteStream stream(nullptr, 0);
  raw.LoadFromStream(stream);
  EXPECT_TRUE(raw.GetEmpty());
}

TEST_F(RawImage, PalettesByDepth) {
  std::vector<uint8_t> bytes(64);
  for (int bits : {1, 8, 16}) {
    TRawImage raw;
    Setup(raw, 4, 2, bits, 0);
    TByteStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    raw.LoadFromStream(stream);
    std::vector<TRGBQuad> table = raw.ColorTable();
    // A 1-bit image gets a two-entry palette with white at index 1; an 8-bit image gets a gray
    // palette where entry 77 is 77. 16 bits is loaded but its table is not checked.
    if (bits == 1) {
      ASSERT_EQ(table.size(), 2u);
      EXPECT_EQ(table[1].rgbRed, 255);
    } else if (bits == 8) {
      ASSERT_EQ(table.size(), 256u);
      EXPECT_EQ(table[77].rgbGreen, 77);
    }
  }
}

TEST_F(RawImage, MacByteOrderReversesEachSample) {
  // Two samples of 12, 16 or 32 bits, and the bytes each holds in memory
  // for "IBM PC" (0) and "Mac" (1).
  struct TCase {
    int Bits;
    std::vector<uint8_t> File, Pc, Mac;
  };
  const TCase cases[] = {
      {12, {0x01, 0x23, 0x0A, 0xBC}, {0x01, 0x23, 0x0A, 0xBC}, {0x23, 0x01, 0xBC, 0x0A}},
      {16, {0x12, 0x34, 0xAB, 0xCD}, {0x12, 0x34, 0xAB, 0xCD}, {0x34, 0x12, 0xCD, 0xAB}},
      {32, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 8, 7, 6, 5}},
  };
  // Byte order 1 swaps the bytes within each sample and 0 keeps the file's order. 12-bit samples
  // are swapped as 16-bit words.
  for (const TCase& c : cases)
    for (uint8_t order : {0, 1}) {
      TRawImage raw;
      Setup(raw, 2, 1, c.Bits, 0);
      raw.RawByteOrder = order;
      TByteStream stream(c.File.data(), static_cast<int64_t>(c.File.size()));
      raw.LoadFromStream(stream);
      const uint8_t* row = static_cast<const TRawImage&>(raw).GetScanline(0);
      EXPECT_EQ(std::vector<uint8_t>(row, row + c.File.size()), order == 1 ? c.Mac : c.Pc) << c.Bits;
    }
}

TEST_F(RawImage, SavesRowsWithoutHeaderAndLoadsThemBack) {
  for (auto [format, bits] : {std::pair{pf1bit, 1}, {pf8bit, 8}, {pf16bit, 16}, {pf24bit, 24}, {pf32bit, 32}}) {
    TRawImage raw;
    MakePatterned(raw, format, 5, 2);
    TMemoryStream stream;
    raw.SaveToStream(stream);
    // Two rows of the scanline size and nothing else, so loading them back with HeaderSize 0 must
    // give the same rows.
    EXPECT_EQ(stream.GetSize(), 2 * BytesPerScanline(5, bits, 8)) << bits;
    TRawImage back;
    Setup(back, 5, 2, bits, 0);
    // The stream is rewound, since saving left its position at the end.
    stream.SetPosition(0);
    back.LoadFromStream(stream);
    EXPECT_EQ(Rows(back), Rows(raw)) << bits;
  }
}

TEST_F(RawImage, AssignFromCmykTiffGivesRgbk) {
  TTiff tiff;
  tiff.SetPixelFormat(pf24bit);
  tiff.SetWidth(1);
  tiff.SetHeight(1);
  uint8_t* px = tiff.GetScanline(0);
  px[0] = 10;  // blue
  px[1] = 20;
  px[2] = 30;
  tiff.KChannel = std::make_unique<TBigBitmap>();
  tiff.KChannel->SetPixelFormat(pf8bit);
  tiff.KChannel->SetWidth(1);
  tiff.KChannel->SetHeight(1);
  tiff.KChannel->GetScanline(0)[0] = 40;
  TRawImage raw;
  raw.Assign(&tiff);
  ASSERT_EQ(raw.GetPixelFormat(), pf32bit);
  const uint8_t* p = static_cast<const TRawImage&>(raw).GetScanline(0);
  // The three colour bytes are reversed and the black channel is appended as the fourth byte,
  // which makes the result 32-bit.
  EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{30, 20, 10, 40}));
  // Without a black channel the pixels are shared as they are.
  tiff.KChannel.reset();
  raw.Assign(&tiff);
  EXPECT_EQ(raw.GetPixelFormat(), pf24bit);
}

}  // namespace
