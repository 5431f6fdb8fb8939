/*
 * Tests the RAW geometry rules. They cover how many bytes a row of a given depth takes and which
 * depth each list index stands for. They also cover where a header is guessed to end so that the
 * pixel grid ends with the file, which sizes are refused before any reading, and how a grid image
 * is cut into frames. Geometry builds a TRawGeometry whose frame grid defaults to a single frame,
 * and each table case pairs its inputs with the expected result.
 */
#include "Biggraphics/RawRules.h"

#include "TestImages.h"

#include <gtest/gtest.h>

namespace {

// Columns and Rows give the frame grid, which is 1 × 1 unless a case asks for more.
TRawGeometry Geometry(int64_t width, int64_t height, int bits, int64_t header = 0, int64_t columns = 1,
                      int64_t rows = 1) {
  TRawGeometry g;
  g.Width = width;
  g.Height = height;
  g.Bits = bits;
  g.Header = header;
  g.Columns = columns;
  g.Rows = rows;
  return g;
}

TEST(RawRulesTest, RowBytesAreWhatTheReaderReads) {
  struct Case {
    int64_t width;
    int bits;
    int64_t bytes;
  };
  // Rows round up to whole bytes and odd depths take the bytes they are read with: 9 one-bit
  // pixels take 2 bytes, 7 bits take a byte a pixel, and 12 bits take two.
  const Case cases[] = {{10, 1, 2}, {8, 1, 1}, {9, 1, 2},  {10, 7, 10}, {10, 8, 10},
                        {10, 12, 20}, {10, 16, 20}, {10, 24, 30}, {10, 32, 40}};
  for (const Case& c : cases) EXPECT_EQ(RawRowBytes(c.width, c.bits), c.bytes) << c.width << " x " << c.bits;
}

TEST(RawRulesTest, DepthItemsGiveBits) {
  const int bits[] = {1, 7, 8, 12, 16, 24, 32};
  // Indexes 0 to 6 give the depths in this list; -1 and 7 fall back to 8 bits.
  for (int index = 0; index < 7; ++index) EXPECT_EQ(RawDepthBits(index), bits[index]);
  EXPECT_EQ(RawDepthBits(-1), 8);
  EXPECT_EQ(RawDepthBits(7), 8);
}

TEST(RawRulesTest, GuessPutsTheGridAtTheEndOfTheFile) {
  struct Case {
    int64_t fileSize;
    TRawGeometry geometry;
    std::optional<int64_t> header;
  };
  // The header is the file size minus the grid. For example, 512 × 512 × 2 bytes is 524288 of a
  // 1048576-byte file; 8 bits leave 786432, and 1024 × 512 × 2 fills the file, leaving 0. A grid
  // larger than the file, a missing file or an overflowing grid gives no header.
  const Case cases[] = {
      {1048576, Geometry(512, 512, 16), 524288},
      {1048576, Geometry(512, 512, 8), 786432},
      {1048576, Geometry(1024, 512, 16), 0},
      // 12 bits take 2 bytes a pixel as read: 200 bytes of rows in 100.
      {100, Geometry(10, 10, 12), std::nullopt},
      // The grid of 2 × 3 frames of 64 × 64, not one frame.
      {25000, Geometry(64, 64, 8, 0, 2, 3), 25000 - 128 * 192},
      {-1, Geometry(1, 1, 8), std::nullopt},
      {1LL << 40, Geometry(1 << 30, 1 << 30, 32, 0, 2, 2), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(GuessRawHeader(c.fileSize, c.geometry), c.header) << c.fileSize;
}

TEST(RawRulesTest, HostileGeometriesAreRefusedBeforeReading) {
  struct Case {
    const char* what;
    int64_t fileSize;
    TRawGeometry geometry;
    TRawFit fit;
  };
  // Refusals happen before any reading, even for huge files. A 65536 × 65536 frame is refused
  // against a file of exactly 2^32 bytes, 200 × 200 frames count as too many, and a frame count
  // that overflows 64 bits is caught rather than wrapping into a small number.
  const Case cases[] = {
      {"fits exactly", 130, Geometry(10, 3, 8, 100), TRawFit::Fits},
      {"grid fits", 128 * 192, Geometry(64, 64, 8, 0, 2, 3), TRawFit::Fits},
      {"one byte short", 129, Geometry(10, 3, 8, 100), TRawFit::BiggerThanFile},
      {"header past the end", 100, Geometry(1, 1, 8, 101), TRawFit::BiggerThanFile},
      {"header near 2^31", 100, Geometry(1, 1, 8, 2147483647), TRawFit::BiggerThanFile},
      {"product beyond 32 bits", 1LL << 32, Geometry(65536, 65536, 8), TRawFit::BiggerThanFile},
      {"side beyond 2^31 by columns", 1LL << 40, Geometry(1 << 20, 1, 8, 0, 1 << 12, 1), TRawFit::BiggerThanFile},
      {"grid larger than the file", 64 * 64, Geometry(64, 64, 8, 0, 2, 1), TRawFit::BiggerThanFile},
      {"too many frames", 1LL << 40, Geometry(1, 1, 8, 0, 200, 200), TRawFit::TooManyFrames},
      {"frame count beyond 64 bits", 100, Geometry(1, 1, 8, 0, 1LL << 40, 1LL << 40), TRawFit::TooManyFrames},
      {"missing file", -1, Geometry(1, 1, 8), TRawFit::BiggerThanFile},
      {"empty file", 0, Geometry(1, 1, 8), TRawFit::BiggerThanFile},
      {"no width", 100, Geometry(0, 1, 8), TRawFit::BiggerThanFile},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckRawGeometry(c.fileSize, c.geometry), c.fit) << c.what;
  EXPECT_STREQ(RawFitText(TRawFit::BiggerThanFile), "Specified Image is biger then file");
  // Only refusals have a message; a fitting geometry gives a null text.
  EXPECT_EQ(RawFitText(TRawFit::Fits), nullptr);
}

TEST(RawRulesTest, SmallerThanFileAsksFirst) {
  // True only when the file is longer than header plus grid: 131 bytes against 100 + 30.
  EXPECT_TRUE(RawSmallerThanFile(131, Geometry(10, 3, 8, 100)));
  EXPECT_FALSE(RawSmallerThanFile(130, Geometry(10, 3, 8, 100)));
  EXPECT_TRUE(RawSmallerThanFile(128 * 192 + 1, Geometry(64, 64, 8, 0, 2, 3)));
}

class RawFramesTest : public TempDirTest {};

TEST_F(RawFramesTest, GridIsCutRowByRowFromTheTopLeft) {
  // A 4 × 6 grid of 2 × 3 frames of 2 × 2 pixels; pixel (x, y) holds x + 10 y.
  TBigBitmap grid;
  grid.Allocate(pf8bit, 4, 6, CreateGrayPalette());
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x) grid.GetScanline(y)[x] = static_cast<uint8_t>(x + 10 * y);
  std::vector<int> steps;
  // The callback gets each frame index in order and returns whether to go on.
  const auto frames = CutRawFrames(grid, 2, 3, [&](int n) {
    steps.push_back(n);
    return true;
  });
  ASSERT_EQ(frames.size(), 6u);
  EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  // Frame n sits at column n % 2 and row n / 2 of the grid, so its top-left pixel is 2 (n % 2) +
  // 20 (n / 2); frame 3 gives 2 + 20 = 22.
  const int corners[] = {0, 2, 20, 22, 40, 42};
  for (int n = 0; n < 6; ++n) {
    const TBigBitmap& frame = *frames[n];
    EXPECT_EQ(frame.GetWidth(), 2);
    EXPECT_EQ(frame.GetHeight(), 2);
    EXPECT_EQ(frame.GetPixelFormat(), pf8bit);
    EXPECT_EQ(frame.GetScanline(0)[0], corners[n]) << n;
    // One pixel right and one down adds 1 + 10 = 11.
    EXPECT_EQ(frame.GetScanline(1)[1], corners[n] + 11) << n;
  }
  // The callback returns false first for index 2, yet three frames come back, so the frame whose
  // call said stop is still in the result.
  EXPECT_EQ(CutRawFrames(grid, 2, 3, [](int n) { return n < 2; }).size(), 3u);
}

}  // namespace
