/*
 * Checks PoolImages, ExtractRegion, PoolingWithStep, PoolingWithStepPlacesPixels and
 * PoolingComment against small models worked out in the tests themselves. Images come from
 * MakePatterned with different last arguments, so that X, Y, S and D do not share pixel bytes.
 * Each case compares every pixel of the result, read as raw bytes through PixelAt, with the bytes
 * the model expects at that place. Most cases also check that the result has the expected format
 * and size, and some check the false or exception results that odd inputs must give.
 */
#include "geometry.h"

#include "tests/Biggraphics/TestImages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

class GeometryTest : public TempDirTest {};

// Bytes per pixel as the tests read them: 3 for 24-bit, 2 for 16-bit, 1 for any other format. It
// is used only with 8-, 16- and 24-bit images.
int BytesOf(TPixelFormat format) { return format == pf24bit ? 3 : format == pf16bit ? 2 : 1; }

// Copies the bytes of one pixel out of the image's scanline, so that pixels of any of these
// formats compare as byte vectors.
std::vector<uint8_t> PixelAt(const TBigBitmap& image, int row, int column) {
  const int bytes = BytesOf(image.GetPixelFormat());
  const uint8_t* p = image.GetScanline(row) + column * bytes;
  return {p, p + bytes};
}

// ---------------------------------------------------------------- PoolImages

struct TPoolCase {
  const char* Label;
  TPixelFormat Format;
  // Sizes of X and Y in pixels. H and V are the offsets of X's top-left corner from Y's, as the
  // test reads them: X lies at column YLeft + H and row YTop + V of the result.
  int XWidth, XHeight, YWidth, YHeight;
  int H, V;
  bool Fit;
  int Width, Height;  // of the result
  int YLeft, YTop;    // where Y lies in the result
};

std::ostream& operator<<(std::ostream& out, const TPoolCase& c) { return out << c.Label; }

// With Fit the canvas grows to hold both images. LeftFit: X at H = -5 moves Y right by 5, giving a
// width of 5 + 100 = 105. AboveAndLeftFit16: Y moves to (2, 4), giving 2 + 6 = 8 wide and 4 + 5 =
// 9 high. XLargerThanYFit24: Y moves right by 1, giving a width of max(1 + 6, 9) = 9 and a height
// of max(5, 1 + 7) = 8. Without Fit the canvas stays Y's size and any part of X outside it is
// dropped.
const TPoolCase PoolCases[] = {
    // The examples: a 10 × 10 X on a 100 × 100 Y.
    {"RightEdgeClipped", pf8bit, 10, 10, 100, 100, 95, 0, false, 100, 100, 0, 0},
    {"RightEdgeFit", pf8bit, 10, 10, 100, 100, 95, 0, true, 105, 100, 0, 0},
    {"LeftCutOff", pf8bit, 10, 10, 100, 100, -5, 0, false, 100, 100, 0, 0},
    {"LeftFit", pf8bit, 10, 10, 100, 100, -5, 0, true, 105, 100, 5, 0},
    {"AboveAndLeftFit16", pf16bit, 4, 3, 6, 5, -2, -4, true, 8, 9, 2, 4},
    {"AboveAndLeft16", pf16bit, 4, 3, 6, 5, -2, -1, false, 6, 5, 0, 0},
    {"BelowRightFit24", pf24bit, 4, 3, 6, 5, 3, 4, true, 7, 7, 0, 0},
    {"XLargerThanYFit24", pf24bit, 9, 7, 6, 5, -1, 1, true, 9, 8, 1, 0},
    {"XLargerThanY24", pf24bit, 9, 7, 6, 5, -1, 1, false, 6, 5, 0, 0},
    {"FarAwayWithoutFit", pf8bit, 4, 3, 6, 5, 1000000, -1000000, false, 6, 5, 0, 0},
};

class PoolTest : public GeometryTest, public ::testing::WithParamInterface<TPoolCase> {};

// Every result pixel is X's where X lies, else Y's where Y lies, else black.
TEST_P(PoolTest, PastesXOverYOnTheCanvas) {
  const TPoolCase& c = GetParam();
  TBigBitmap x, y, result;
  MakePatterned(x, c.Format, c.XWidth, c.XHeight, 1);
  MakePatterned(y, c.Format, c.YWidth, c.YHeight, 2);
  ASSERT_TRUE(PoolImages(x, y, result, c.H, c.V, c.Fit, 0, 0, 0, nullptr, nullptr));
  ASSERT_EQ(result.GetPixelFormat(), c.Format);
  ASSERT_EQ(result.GetWidth(), c.Width);
  ASSERT_EQ(result.GetHeight(), c.Height);
  // X's place on the canvas follows from Y's place plus the offsets. In LeftFit this is 5 + (-5) =
  // 0, so X starts in column 0.
  const int xLeft = c.YLeft + c.H, xTop = c.YTop + c.V;
  const std::vector<uint8_t> black(BytesOf(c.Format), 0);
  for (int r = 0; r < c.Height; ++r)
    for (int col = 0; col < c.Width; ++col) {
      // X is tested first, so where both images cover a pixel X wins. A pixel covered by neither
      // stays black, with all bytes zero.
      std::vector<uint8_t> expected = black;
      if (r >= xTop && r < xTop + c.XHeight && col >= xLeft && col < xLeft + c.XWidth)
        expected = PixelAt(x, r - xTop, col - xLeft);
      else if (r >= c.YTop && r < c.YTop + c.YHeight && col >= c.YLeft && col < c.YLeft + c.YWidth)
        expected = PixelAt(y, r - c.YTop, col - c.YLeft);
      ASSERT_EQ(PixelAt(result, r, col), expected) << "at row " << r << ", column " << col;
    }
}

INSTANTIATE_TEST_SUITE_P(Offsets, PoolTest, ::testing::ValuesIn(PoolCases),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST_F(GeometryTest, PoolingGrayOntoColourUsesTheGrayLevels) {
  TBigBitmap x, y, result;
  MakePatterned(x, pf8bit, 3, 2, 1);
  x.SetPalette(CreateGrayPalette());
  MakePatterned(y, pf24bit, 5, 4, 2);
  // An 8-bit X with a gray palette pooled onto a 24-bit Y at (1, 1) gives a 24-bit result. Each of
  // X's index bytes v becomes three equal bytes v, v, v, and pixel (0, 0), outside X, keeps Y's
  // bytes.
  ASSERT_TRUE(PoolImages(x, y, result, 1, 1, false, 0, 0, 0, nullptr, nullptr));
  ASSERT_EQ(result.GetPixelFormat(), pf24bit);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      const uint8_t v = x.GetScanline(r)[c];
      EXPECT_EQ(PixelAt(result, r + 1, c + 1), (std::vector<uint8_t>{v, v, v}));
    }
  EXPECT_EQ(PixelAt(result, 0, 0), PixelAt(y, 0, 0));
}

TEST_F(GeometryTest, PoolingKeepsYsColoursAndRefusesOtherPairs) {
  TBigBitmap x, y, result, bits1, bits2, wide;
  MakePatterned(x, pf8bit, 3, 2, 1);
  MakePatterned(y, pf8bit, 5, 4, 2);
  auto marked = CreateGrayPalette();
  // Entry 9 of Y's palette is changed so that the test can tell Y's colour table apart from a
  // plain gray one in the result.
  marked->Entries[9] = TPaletteEntry{255, 0, 0, 0};
  y.SetPalette(std::move(marked));
  ASSERT_TRUE(PoolImages(x, y, result, 0, 0, true, 0, 0, 0, nullptr, nullptr));
  EXPECT_EQ(result.ColorTable()[9].rgbRed, 255);
  EXPECT_EQ(result.ColorTable()[9].rgbGreen, 0);

  MakePatterned(bits1, pf1bit, 8, 2, 1);
  MakePatterned(bits2, pf1bit, 8, 2, 2);
  MakePatterned(wide, pf16bit, 3, 2, 3);
  TBigBitmap untouched;
  // Two 1-bit images, or a 16-bit X with an 8-bit Y, make PoolImages return false. The result
  // given to it must then stay empty.
  EXPECT_FALSE(PoolImages(bits1, bits2, untouched, 0, 0, true, 0, 0, 0, nullptr, nullptr));
  EXPECT_FALSE(PoolImages(wide, y, untouched, 0, 0, true, 0, 0, 0, nullptr, nullptr));
  EXPECT_TRUE(untouched.GetEmpty());
}

TEST_F(GeometryTest, PoolingRefusesACanvasBeyondTheLargestImage) {
  TBigBitmap x, y, result;
  MakePatterned(x, pf8bit, 3, 2, 1);
  MakePatterned(y, pf8bit, 5, 4, 2);
  // Each call here is expected to throw EInvalidGraphicOperation. With Fit, an offset of
  // 2147483647 plus X's width of 3 goes past the int range, and so does the most negative offset
  // on both axes. An offset of 70000 by 70000 asks for a canvas of about 70003 by 70002 pixels.
  EXPECT_THROW(PoolImages(x, y, result, 2147483647, 0, true, 0, 0, 0, nullptr, nullptr), EInvalidGraphicOperation);
  EXPECT_THROW(PoolImages(x, y, result, -2147483647 - 1, -2147483647 - 1, true, 0, 0, 0, nullptr, nullptr),
               EInvalidGraphicOperation);
  EXPECT_THROW(PoolImages(x, y, result, 70000, 70000, true, 0, 0, 0, nullptr, nullptr), EInvalidGraphicOperation);
}

struct TRowQuery {
  int Calls = 0;
  int StopAt = 0;
};

// Counts each call and returns true only on the call whose count equals StopAt. A StopAt of 0 is
// never reached, because the count is 1 from the first call on.
bool AskRow(void* context) {
  auto* q = static_cast<TRowQuery*>(context);
  return ++q->Calls == q->StopAt;
}

TEST_F(GeometryTest, PoolingAsksBeforeEachRowOfY) {
  TBigBitmap x, y, result;
  MakePatterned(x, pf8bit, 3, 2, 1);
  MakePatterned(y, pf8bit, 5, 7, 2);
  TRowQuery all;
  // A callback that never stops is called 7 times, once for each of Y's 7 rows. One that returns
  // true on the third call makes PoolImages return false after exactly 3 calls.
  ASSERT_TRUE(PoolImages(x, y, result, 0, 0, false, 0, 0, 0, &all, AskRow));
  EXPECT_EQ(all.Calls, 7);
  TRowQuery stop{0, 3};
  EXPECT_FALSE(PoolImages(x, y, result, 0, 0, false, 0, 0, 0, &stop, AskRow));
  EXPECT_EQ(stop.Calls, 3);
}

// ---------------------------------------------------------------- ExtractRegion

TEST_F(GeometryTest, ExtractRegionCopiesWithStepsAndFillsOutside) {
  for (TPixelFormat format : {pf8bit, pf16bit, pf24bit}) {
    TBigBitmap source, region;
    MakePatterned(source, format, 9, 7, 1);
    // The fourth case has a row step of 0, so every region row reads source row 0. The third case
    // starts at row 5, column 7 and runs past the 7 × 9 source, so it tests the fill.
    const struct {
      int FirstRow, FirstColumn, Rows, Columns, RowStep, ColumnStep;
    } cases[] = {{2, 3, 4, 5, 1, 1}, {1, 0, 3, 4, 2, 3}, {5, 7, 4, 4, 1, 1}, {0, 0, 2, 3, 0, 2}};
    for (const auto& c : cases) {
      ASSERT_TRUE(ExtractRegion(source, region, c.FirstRow, c.FirstColumn, c.Rows, c.Columns, c.RowStep,
                                c.ColumnStep, 0x11, 0x22, 0x33, nullptr, nullptr));
      ASSERT_EQ(region.GetPixelFormat(), format);
      ASSERT_EQ(region.GetWidth(), c.Columns);
      ASSERT_EQ(region.GetHeight(), c.Rows);
      for (int i = 0; i < c.Rows; ++i)
        for (int j = 0; j < c.Columns; ++j) {
          // Region pixel (i, j) comes from source row FirstRow + i·RowStep and column FirstColumn
          // + j·ColumnStep. In the second case, j = 3 gives column 0 + 3·3 = 9, past the source,
          // so that pixel takes the fill bytes.
          const int r = c.FirstRow + i * c.RowStep, col = c.FirstColumn + j * c.ColumnStep;
          std::vector<uint8_t> expected =
              r < 7 && col < 9 ? PixelAt(source, r, col) : std::vector<uint8_t>{0x11, 0x22, 0x33};
          // The three fill bytes are cut to the pixel size, so an 8-bit region expects 0x11 alone
          // and a 16-bit one expects 0x11, 0x22.
          expected.resize(BytesOf(format));
          ASSERT_EQ(PixelAt(region, i, j), expected) << PixelFormatName(format) << " " << i << "," << j;
        }
    }
  }
}

TEST_F(GeometryTest, ExtractRegionAsksEachHundredthAndRefusesEmptySizes) {
  TBigBitmap source, region;
  MakePatterned(source, pf8bit, 30, 10, 1);
  TRowQuery all;
  ASSERT_TRUE(ExtractRegion(source, region, 0, 0, 10, 30, 1, 1, 0, 0, 0, &all, AskRow));
  EXPECT_EQ(all.Calls, 75);  // 300 pixels: a question after every 4
  // A region of zero rows, or a 1-bit source, makes ExtractRegion return false.
  EXPECT_FALSE(ExtractRegion(source, region, 0, 0, 0, 30, 1, 1, 0, 0, 0, nullptr, nullptr));
  TBigBitmap bits;
  MakePatterned(bits, pf1bit, 8, 8, 1);
  EXPECT_FALSE(ExtractRegion(bits, region, 0, 0, 2, 2, 1, 1, 0, 0, 0, nullptr, nullptr));
}

// ---------------------------------------------------------------- PoolingWithStep

struct TGridCase {
  const char* Label;
  int SourceSide, DestinationSide;
  int FirstRow, FirstColumn, ColumnStep, RowStep;
  // The source pixel (k, l) that lands at destination (i, j), if any.
  std::function<std::optional<std::pair<int, int>>(int i, int j)> Source;
};

std::ostream& operator<<(std::ostream& out, const TGridCase& c) { return out << c.Label; }

// The model for the grid cases. Destination pixel (i, j) takes source pixel (i / sy, j / sx) when
// it is at or past the start, lies on a step from the start and stays inside the source. Otherwise
// it keeps D's pixel. The source index is i / sy, not (i - r0) / sy.
std::optional<std::pair<int, int>> At(int i, int j, int r0, int c0, int sy, int sx, int sourceSide) {
  if (i < r0 || j < c0 || (i - r0) % sy != 0 || (j - c0) % sx != 0) return std::nullopt;
  if (i / sy >= sourceSide || j / sx >= sourceSide) return std::nullopt;
  return std::make_pair(i / sy, j / sx);
}

// TGridCase lists ColumnStep before RowStep, while At takes sy before sx. UnevenSteps therefore
// has column step 3 and row step 2, and calls At with sy = 2, sx = 3. WideSourceEndsEarly places
// columns 6, 8, …, 38 only, because j / 2 must stay below the source width of 20.
const TGridCase GridCases[] = {
    {"EveryOtherPixel", 4, 8, 0, 0, 2, 2,
     [](int i, int j) -> std::optional<std::pair<int, int>> {
       if (i % 2 || j % 2) return std::nullopt;
       return std::make_pair(i / 2, j / 2);
     }},
    {"ShiftedByOne", 4, 8, 1, 1, 2, 2,
     [](int i, int j) -> std::optional<std::pair<int, int>> {
       if (i % 2 == 0 || j % 2 == 0) return std::nullopt;
       return std::make_pair((i - 1) / 2, (j - 1) / 2);
     }},
    // Grid rows 4, 6, 8 take source rows 2, 3, 4; rows 0 and 1 are skipped.
    {"StartBeyondTheStep", 6, 10, 4, 0, 2, 2,
     [](int i, int j) -> std::optional<std::pair<int, int>> {
       if (i < 4 || i % 2 || j % 2) return std::nullopt;
       return std::make_pair(i / 2, j / 2);
     }},
    // Steps of 0 count as 1: S is copied from the start on, as far as it goes.
    {"ZeroStepsActAsOne", 4, 8, 2, 1, 0, 0,
     [](int i, int j) -> std::optional<std::pair<int, int>> {
       if (i < 2 || j < 1 || i >= 4 || j >= 4) return std::nullopt;
       return std::make_pair(i, j);
     }},
    // A source larger than the grid allows is clipped to D.
    {"LargeSourceClipped", 12, 6, 0, 0, 1, 1,
     [](int i, int j) -> std::optional<std::pair<int, int>> { return std::make_pair(i, j); }},
    {"UnevenSteps", 5, 9, 1, 0, 3, 2,
     [](int i, int j) { return At(i, j, 1, 0, 2, 3, 5); }},
    // Rows wide enough for the blocks of 16 bytes of column step 2, their
    // ends, odd starts and a source that ends before the row does.
    {"WideEveryOther", 31, 61, 0, 0, 2, 2, [](int i, int j) { return At(i, j, 0, 0, 2, 2, 31); }},
    {"WideOddStart", 31, 61, 1, 3, 2, 1, [](int i, int j) { return At(i, j, 1, 3, 1, 2, 31); }},
    {"WideSourceEndsEarly", 20, 70, 0, 5, 2, 2, [](int i, int j) { return At(i, j, 0, 5, 2, 2, 20); }},
    // Large enough (24-bit) for the rows to be shared among the workers.
    {"SharedAmongWorkers", 849, 1700, 1, 3, 2, 2, [](int i, int j) { return At(i, j, 1, 3, 2, 2, 849); }},
};

class GridTest : public GeometryTest, public ::testing::WithParamInterface<TGridCase> {};

TEST_P(GridTest, PlacesTheSourceOnTheGrid) {
  const TGridCase& c = GetParam();
  for (TPixelFormat format : {pf8bit, pf16bit, pf24bit}) {
    TBigBitmap s, d, r;
    MakePatterned(s, format, c.SourceSide, c.SourceSide, 1);
    MakePatterned(d, format, c.DestinationSide, c.DestinationSide, 2);
    // D's rows are saved before the call and compared afterwards, so the test proves the result is
    // built in r and D itself is left as it was.
    const auto before = Rows(d);
    ASSERT_TRUE(PoolingWithStep(s, d, r, c.FirstRow, c.FirstColumn, c.ColumnStep, c.RowStep));
    ASSERT_EQ(r.GetWidth(), c.DestinationSide);
    ASSERT_EQ(r.GetHeight(), c.DestinationSide);
    for (int i = 0; i < c.DestinationSide; ++i)
      for (int j = 0; j < c.DestinationSide; ++j) {
        const auto from = c.Source(i, j);
        const auto expected = from ? PixelAt(s, from->first, from->second) : PixelAt(d, i, j);
        ASSERT_EQ(PixelAt(r, i, j), expected) << PixelFormatName(format) << " at " << i << "," << j;
      }
    EXPECT_EQ(Rows(d), before) << "D itself stays as it was";
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, GridTest, ::testing::ValuesIn(GridCases),
                         [](const auto& info) { return std::string(info.param.Label); });

// Whether a grid places any source pixel, against the grid's own rule walked
// pixel by pixel: starts past D's edge, negative starts and grids beyond S.
TEST(PoolingWithStepPlacesPixels, AgreesWithTheGridRule) {
  struct TCase {
    int SourceWidth, SourceHeight, Width, Height, FirstRow, FirstColumn, ColumnStep, RowStep;
  };
  // For {1, 1, 1, 1, -1, -1, 2, 2}, the only pixel (0, 0) is one pixel past the start, which is
  // not a multiple of the step 2, so nothing is placed. For {2, 2, 8, 8, 3, 0, 1, 1}, the first
  // grid row is 3, but the source has only rows 0 and 1.
  const TCase cases[] = {
      {4, 4, 8, 8, 0, 0, 2, 2},   {4, 4, 8, 8, 8, 0, 1, 1},   {4, 4, 8, 8, 0, 9, 1, 1},
      {4, 4, 8, 8, 7, 7, 1, 1},   {4, 4, 8, 8, -3, -3, 1, 1}, {4, 4, 8, 8, -9, 0, 2, 1},
      {2, 2, 8, 8, 0, 0, 1, 1},   {2, 2, 8, 8, 3, 0, 1, 1},   {2, 2, 8, 8, 0, 3, 1, 1},
      {3, 3, 9, 9, 6, 0, 1, 3},   {3, 3, 9, 9, 0, 0, 0, 0},   {1, 1, 1, 1, -1, -1, 2, 2},
      {5, 5, 9, 9, -4, 5, 3, 2},  {5, 5, 9, 9, 4, -7, 3, 3},
  };
  for (const TCase& c : cases) {
    // Steps below 1 count as 1, the same rule the ZeroStepsActAsOne grid case expects.
    const int sx = std::max(c.ColumnStep, 1), sy = std::max(c.RowStep, 1);
    bool placed = false;
    // The brute-force walk checks i ≥ FirstRow before taking the remainder. The offset is
    // therefore never negative, and % gives the plain remainder.
    for (int i = 0; i < c.Height; ++i)
      for (int j = 0; j < c.Width; ++j)
        placed = placed || (i >= c.FirstRow && j >= c.FirstColumn && (i - c.FirstRow) % sy == 0 &&
                            (j - c.FirstColumn) % sx == 0 && i / sy < c.SourceHeight && j / sx < c.SourceWidth);
    EXPECT_EQ(PoolingWithStepPlacesPixels(c.SourceWidth, c.SourceHeight, c.Width, c.Height, c.FirstRow,
                                          c.FirstColumn, c.ColumnStep, c.RowStep),
              placed)
        << c.FirstRow << "," << c.FirstColumn << " steps " << c.ColumnStep << "," << c.RowStep << " S "
        << c.SourceWidth << "x" << c.SourceHeight << " D " << c.Width << "x" << c.Height;
  }
}

TEST_F(GeometryTest, PoolingWithStepNeedsOneFormat) {
  TBigBitmap s, d, r;
  MakePatterned(s, pf8bit, 2, 2, 1);
  MakePatterned(d, pf24bit, 4, 4, 2);
  try {
    // Different pixel formats must throw an Exception carrying exactly this message. Two 1-bit
    // images, by contrast, give false.
    PoolingWithStep(s, d, r, 0, 0, 1, 1);
    FAIL() << "no exception";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "PoolingWithStep:different pixelformats");
  }
  TBigBitmap bits1, bits2;
  MakePatterned(bits1, pf1bit, 8, 2, 1);
  MakePatterned(bits2, pf1bit, 8, 2, 2);
  EXPECT_FALSE(PoolingWithStep(bits1, bits2, r, 0, 0, 1, 1));
}

TEST(geometryComments, PoolingNamesTopThenLeft) {
  // The first argument is reported as Left and the second as Top, with Top written first.
  EXPECT_EQ(PoolingComment(-5, 12), "Obtained by Image Pooling: Top - 12; Left - -5;");
}

}  // namespace
