/*
 * Tests the median filter's work pieces: PlanWorkArea places a region in a square with the context
 * around it, RegionFromCorners normalises a selection, the field helpers name, default and
 * describe the settings, and CheckMedianFields turns the texts into parameters or throws naming
 * the field. RunFilter is then run end to end on a smooth scene with stripes added, judged by
 * Fourier peaks, PSNR against the clean scene and the mean. Channel choice, comments and the stop
 * through TMedianProgress are checked on colour pictures.
 */
#include "MedForm_Run.h"

#include "MedianTestImages.h"
#include "Spectr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

bool operator==(const TRect& a, const TRect& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// Region is in image coordinates, Context the part of the image taken around it, Side the square's
// side, Offset where Context sits in the square, and Inner the region in square coordinates.
struct TPlanCase {
  const char* Name;
  int Width, Height;
  TRect Region;
  TRect Context;
  int Side, OffsetX, OffsetY;
  TRect Inner;
};

class PlanWorkAreaTest : public ::testing::TestWithParam<TPlanCase> {};

TEST_P(PlanWorkAreaTest, PlacesTheRegionInItsSquare) {
  const TPlanCase c = GetParam();
  const TWorkArea area = PlanWorkArea(c.Width, c.Height, c.Region);
  EXPECT_TRUE(area.Context == c.Context);
  EXPECT_EQ(area.Side, c.Side);
  EXPECT_EQ(area.OffsetX, c.OffsetX);
  EXPECT_EQ(area.OffsetY, c.OffsetY);
  EXPECT_TRUE(area.Inner == c.Inner) << area.Inner.Left << "," << area.Inner.Top << "," << area.Inner.Right << ","
                                     << area.Inner.Bottom;
}

// Small300x200: the picture is centred in 512, (512−300)/2 = 106 and (512−200)/2 = 156.
// SelectionInside: the 128 square is centred on the region's centre 550,430, giving 486..614 and
// 366..494, so Inner starts at 500−486 = 14 and 400−366 = 34. Squares near an edge are pushed
// inside the image, to 0 or to 1000−128 = 872.
INSTANTIATE_TEST_SUITE_P(
    Examples, PlanWorkAreaTest,
    ::testing::Values(TPlanCase{"Whole256", 256, 256, {0, 0, 256, 256}, {0, 0, 256, 256}, 256, 0, 0, {0, 0, 256, 256}},
                      TPlanCase{"Small300x200", 300, 200, {0, 0, 300, 200}, {0, 0, 300, 200}, 512, 106, 156,
                                {106, 156, 406, 356}},
                      TPlanCase{"SelectionAtTheBorder", 1000, 1000, {10, 20, 110, 80}, {0, 0, 128, 128}, 128, 0, 0,
                                {10, 20, 110, 80}},
                      TPlanCase{"SelectionInside", 1000, 1000, {500, 400, 600, 460}, {486, 366, 614, 494}, 128, 0,
                                0, {14, 34, 114, 94}},
                      TPlanCase{"SelectionAtTheFarEdge", 1000, 1000, {950, 900, 1000, 1000}, {872, 872, 1000, 1000},
                                128, 0, 0, {78, 28, 128, 128}},
                      TPlanCase{"OnePixel", 50, 50, {7, 9, 8, 10}, {7, 9, 8, 10}, 1, 0, 0, {0, 0, 1, 1}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MedianRegion, CornersInAnyOrderAndEmptySpansAsWhole) {
  // Corners given in either order come out ordered.
  EXPECT_TRUE(RegionFromCorners(50, 40, 10, 20, 100, 80) == (TRect{10, 20, 50, 40}));
  // An empty x span (5 to 5) takes the whole width while the y span is kept; all zero gives the
  // whole picture.
  EXPECT_TRUE(RegionFromCorners(5, 40, 5, 20, 100, 80) == (TRect{0, 20, 100, 40}));
  EXPECT_TRUE(RegionFromCorners(0, 0, 0, 0, 100, 80) == (TRect{0, 0, 100, 80}));
  // Corners outside the picture are clamped to it.
  EXPECT_TRUE(RegionFromCorners(-5, 10, 500, 90, 100, 80) == (TRect{0, 10, 100, 80}));
}

TEST(MedianFields, NamesDefaultsAndComments) {
  EXPECT_EQ(FieldName(mpRed, mfFreqWidth), "edtFreqWidthR");
  EXPECT_EQ(FieldKey(mpCommon, mfThreshold), "edtThreshold_Text");
  EXPECT_EQ(DefaultFieldValues()[mpGreen], (TMedianTexts{"5", "5", "3", "3", "3"}));
  EXPECT_EQ(FormFieldValues()[mpBlue], (TMedianTexts{"3", "3", "1", "1", "3"}));
  const TMedianTexts texts{"3", "5", "1", "2", "2.5"};
  EXPECT_EQ(GrayComment(texts), "Fourier Spectrum Median(win:5x3; LF:2x1; thr:2.5)");
  EXPECT_EQ(ChannelComment('G', texts), " G[win:5x3; LF:2x1; thr:2.5]");
  // The size is the difference of the corners: 110−10 by 80−20.
  EXPECT_EQ(TileComment(10, 20, 110, 80, 1000, 1000), " Tile: start-10,20; size-100x60");
  // Any region that is not the whole image gets the tile text, also one
  // that reaches the right and bottom edges.
  EXPECT_EQ(TileComment(10, 20, 1000, 1000, 1000, 1000), " Tile: start-10,20; size-990x980");
  EXPECT_EQ(TileComment(0, 0, 1000, 1000, 1000, 1000), "");
}

struct TBadField {
  TMedianPage Page;
  TMedianField Field;
  const char* Text;
  const char* Message;
};

class MedianFieldCheckTest : public ::testing::TestWithParam<TBadField> {};

TEST_P(MedianFieldCheckTest, NamesTheBadField) {
  const TBadField c = GetParam();
  TMedianFieldSet fields = FormFieldValues();
  fields[c.Page][c.Field] = c.Text;
  try {
    CheckMedianFields(fields);
    // Reached only if no exception was thrown.
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), c.Message);
  }
}

// The common page names the field alone; the R, G and B pages add "(page X)".
INSTANTIATE_TEST_SUITE_P(
    Fields, MedianFieldCheckTest,
    ::testing::Values(
        TBadField{mpCommon, mfFiltHeight, "abc", "Filter Window Height: 'abc' is not a whole number of at least 1"},
        TBadField{mpRed, mfFreqWidth, "0",
                  "Low Frequency WIndow Width (page R): '0' is not a whole number of at least 1"},
        TBadField{mpGreen, mfFiltWidth, "-3", "Filter Window Width (page G): '-3' is not a whole number of at least 1"},
        TBadField{mpBlue, mfThreshold, "3,5", "Threshold (page B): '3,5' is not a number of at least 0"},
        TBadField{mpRed, mfThreshold, "-2", "Threshold (page R): '-2' is not a number of at least 0"},
        TBadField{mpCommon, mfThreshold, "", "Threshold: '' is not a number of at least 0"}));

// Blanks around the text, a plus sign and an exponent are accepted.
TEST(MedianFields, AcceptsNumbersWithBlanks) {
  TMedianFieldSet fields = FormFieldValues();
  fields[mpRed] = {" 7", "4 ", "+2", "9", "1.5e0"};
  const TMedianParamSet set = CheckMedianFields(fields);
  EXPECT_EQ(set[mpRed].FiltHeight, 7);
  EXPECT_EQ(set[mpRed].FiltWidth, 4);
  EXPECT_EQ(set[mpRed].FreqHeight, 2);
  EXPECT_EQ(set[mpRed].FreqWidth, 9);
  EXPECT_EQ(set[mpRed].Threshold, 1.5f);
}

// A smooth scene and the same with two strong stripe patterns.
constexpr int Side = 256;
// A smooth bump from 100 up to 160 centred at 120,136.
double Clean(int x, int y) {
  const double dx = x - 120.0, dy = y - 136.0;
  return 100 + 60 * std::exp(-(dx * dx + dy * dy) / (2 * 45.0 * 45.0));
}
// Two cosines of amplitude 25 at frequencies (32, 0) and (20, 44), the two peaks checked below;
// added to Clean the sum stays within 50..210, so nothing clips in 8 bits.
double Stripes(int x, int y) {
  return 25 * std::cos(2 * std::numbers::pi * 32 * x / Side) + 25 * std::cos(2 * std::numbers::pi * (20 * x + 44 * y) / Side);
}

double Psnr(const TBigBitmap& a, const TBigBitmap& b, const TRect& r) {
  double sum = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) sum += std::pow(Sample(a, x, y) - Sample(b, x, y), 2);
  // Peak 255 over the mean squared error of the rectangle.
  return 10 * std::log10(255.0 * 255.0 / (sum / ((r.Right - r.Left) * (r.Bottom - r.Top))));
}

double Mean(const TBigBitmap& a) {
  double sum = 0;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x) sum += Sample(a, x, y);
  return sum / (a.GetWidth() * a.GetHeight());
}

// The magnitude at horizontal frequency u, vertical frequency v.
double Peak(const TBigBitmap& image, int u, int v) {
  TBigBitmap real, imaginary;
  DirectFourier(image, Plane(real, Side, Side), Plane(imaginary, Side, Side), nullptr, nullptr);
  return std::hypot(At(real, u, v), At(imaginary, u, v));
}

class MedianSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeImage(clean, pf8bit, Side, Side, Clean);
    MakeImage(noisy, pf8bit, Side, Side, [](int x, int y) { return std::nearbyint(Clean(x, y) + Stripes(x, y)); });
    result.Allocate(pf8bit, Side, Side, nullptr);
  }
  std::string Run(const TRect& region) {
    TSilentProgress progress;
    return RunFilter(noisy, result, region, MakeMedianRun(DefaultFieldValues(), false, {true, true, true}), progress);
  }
  TBigBitmap clean, noisy, result;
};

TEST_F(MedianSceneTest, WholeImageLosesItsStripesAndKeepsItsMean) {
  const TRect whole{0, 0, Side, Side};
  EXPECT_EQ(Run(whole), "Fourier Spectrum Median(win:5x5; LF:3x3; thr:3)");
  // Both stripe peaks must drop more than twentyfold.
  EXPECT_LT(Peak(result, 32, 0), Peak(noisy, 32, 0) / 20);
  EXPECT_LT(Peak(result, 20, 44), Peak(noisy, 20, 44) / 20);
  // The whole picture must get more than 12 dB closer to the clean scene.
  EXPECT_GT(Psnr(result, clean, whole), Psnr(noisy, clean, whole) + 12);
  EXPECT_NEAR(Mean(result), Mean(noisy), 1.0);
}

TEST_F(MedianSceneTest, SelectionIsFilteredAndTheRestKept) {
  const TRect region{60, 70, 180, 170};
  Run(region);
  EXPECT_GT(Psnr(result, clean, region), Psnr(noisy, clean, region) + 6);
  // Every pixel outside the region must equal the input.
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x)
      if (x < region.Left || x >= region.Right || y < region.Top || y >= region.Bottom) {
        ASSERT_EQ(Sample(result, x, y), Sample(noisy, x, y)) << x << "," << y;
      }
}

// A low-frequency window larger than the square keeps the whole spectrum,
// so the region comes back as it was (no black tile).
TEST(MedianRun, LowFrequencyWindowLargerThanTheSquareKeepsTheImage) {
  TBigBitmap source, result;
  MakeImage(source, pf16bit, 40, 30, [](int x, int y) { return 1000 + 37 * x + 101 * y; });
  result.Allocate(pf16bit, 40, 30, nullptr);
  TMedianFieldSet fields = DefaultFieldValues();
  // A low-frequency window of 500 by 700.
  fields[mpCommon] = {"3", "3", "500", "700", "1"};
  TSilentProgress progress;
  RunFilter(source, result, TRect{5, 5, 25, 20}, MakeMedianRun(fields, false, {true, true, true}), progress);
  EXPECT_TRUE(SamePixels(source, result));
}

TEST(MedianRun, ColourChannelsAndLuminosity) {
  TBigBitmap source, result;
  MakeImage(source, pf24bit, 64, 64, [](int x, int y) {
    return std::nearbyint(120 + 40 * std::cos(2 * std::numbers::pi * 8 * (x / 3) / 64) + (x % 3) * 10 + y / 4);
  });
  result.Allocate(pf24bit, 64, 64, nullptr);
  TMedianFieldSet fields = DefaultFieldValues();
  // Only the red page's filter width changes, which shows up as R[win:7x5] in the comment.
  fields[mpRed][mfFiltWidth] = "7";
  TSilentProgress progress;
  const std::string comment =
      RunFilter(source, result, TRect{0, 0, 64, 64}, MakeMedianRun(fields, true, {true, false, true}), progress);
  EXPECT_EQ(comment, "Fourier Spectrum Median( B[win:5x5; LF:3x3; thr:3] R[win:7x5; LF:3x3; thr:3])");
  bool blueChanged = false;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Byte 3·x+1 of each pixel is the switched-off green channel, which must be copied
      // unchanged.
      ASSERT_EQ(result.GetScanline(y)[3 * x + 1], source.GetScanline(y)[3 * x + 1]);
      blueChanged = blueChanged || result.GetScanline(y)[3 * x] != source.GetScanline(y)[3 * x];
    }
  EXPECT_TRUE(blueChanged);
  // With false the same fields give the single gray comment, where the red page's width 7 does not
  // appear.
  EXPECT_EQ(RunFilter(source, result, TRect{0, 0, 64, 64}, MakeMedianRun(fields, false, {true, true, true}), progress),
            "Fourier Spectrum Median(win:5x5; LF:3x3; thr:3)");
}

// Stops once asked: counts the steps and answers true from the fifth on.
class TStopAfter final : public TMedianProgress {
 public:
  // Only Step counts; Poll and Cancelled just read the count, so asking them does not move the
  // stop.
  bool Step() override { return ++Steps >= 5; }
  bool Poll() override { return Steps >= 5; }
  bool Cancelled() const override { return Steps >= 5; }
  void SetMaximum(int) override {}
  void SetPosition(int) override {}
  int Steps = 0;
};

TEST(MedianRun, StopSkipsTheRemainingSteps) {
  TBigBitmap source, result;
  MakeImage(source, pf24bit, 128, 128, [](int x, int y) { return (x * y) % 256; });
  result.Allocate(pf24bit, 128, 128, nullptr);
  TStopAfter progress;
  RunFilter(source, result, TRect{0, 0, 128, 128}, MakeMedianRun(DefaultFieldValues(), true, {true, true, true}),
            progress);
  // Exactly five steps: once Step has said stop, it is never called again.
  EXPECT_EQ(progress.Steps, 5);
}

}  // namespace
