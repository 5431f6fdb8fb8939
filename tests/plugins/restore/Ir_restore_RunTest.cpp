/*
 * Tests the restoration run from end to end: number formatting for the image comment, comment text
 * per pixel format, progress positions, stopping, refused inputs, round-trip accuracy and
 * byte-exact results. RestoreRunTest::Run passes RestoreImage's progress, message and stop
 * callbacks into a TOutcome, so a test can check completion, the progress sequence and shown
 * messages together. Images are built with MakeImage from value functions such as Pattern and read
 * back with Sample, and most results start as a copy of the source's shape. The pinned cases
 * compare a hash of the result bytes against fixed values.
 */
#include "Ir_restore_Run.h"

#include "Fft.h"
#include "Ir_complex.h"
#include "RestoreTestImages.h"
#include "tests/imaging/StaleArray.h"
#include "tests/Biggraphics/TestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Arguments follow TChannelParams' field order: blur type and its two numbers, then filter type
// and its two numbers.
TChannelParams Params(uint8_t blur, float a, float b, uint8_t filter, float fa, float fb) {
  return {blur, a, b, filter, fa, fb};
}

// Identical blur and filter with zero numbers, so a run only tests the transforms and their
// bookkeeping.
const TChannelParams Identity = Params(btIdentical, 0, 0, ftIdentical, 0, 0);

TEST(NumText, ScientificWithUnderscores) {
  const struct {
    double Value;
    const char* Text;
  } cases[] = {
      {1, "1e0"},        {16, "1_6e1"},        {0.001f, "1e-3"},   {0.00005f, "5e-5"},  {2.5f, "2_5e0"},
      {1234, "1_23e3"},  {1235, "1_24e3"},     {9.999, "1e1"},      {1e-8f, "1e-8"},     {0.0001f, "1e-4"},
      {0.125, "1_25e-1"}, {100, "1e2"},         {0, "0e0"},          {-3, "-3e0"},        {6.5e12, "6_5e12"},
  };
  // Per the cases, the format keeps up to three significant digits with '_' as the decimal point
  // and drops trailing zeros. 1235 rounds to 1_24e3, 9.999 carries into the exponent as 1e1, and
  // zero is 0e0.
  for (const auto& c : cases) EXPECT_EQ(NumText(c.Value), c.Text) << c.Value;
}

TEST(RestoreComment, GrayAndColourTexts) {
  TChannelSet p{};
  // A gray image takes its text from slot 0 alone.
  p[0] = Params(btGaussian, 2, 0, ftWiener, 0.001f, 0);
  EXPECT_EQ(RestoreComment(pf8bit, p), "Blur: Gaussian s=2e0, Filter: Wiener a=1e-3");
  p[0] = Params(btRectangular, 4, 8, ftTikhonov, 0.0001f, 1e-8f);
  EXPECT_EQ(RestoreComment(pf16bit, p), "Blur: Rectangular w=4e0 h=8e0, Filter: Tikhonov a=1e-4 b=1e-8");
  p[0] = Identity;
  EXPECT_EQ(RestoreComment(pf8bit, p), "Blur: Identical, Filter: Identical");
  p[0] = Params(btMotion, 10, 0, ftInverse, 0.005f, 0);
  EXPECT_EQ(RestoreComment(pf8bit, p), "Blur: Motion w=1e1, Filter: Inverse a=5e-3");

  // For 24-bit images slots 1 to 3 are printed as R, G and B, here with B the defocus model.
  TChannelSet colour{Identity, Identity, Identity, Params(btDefocus, 6, 0, ftInverse, 0.001f, 0)};
  EXPECT_EQ(RestoreComment(pf24bit, colour),
            "R(Identical, Filter: Identical); G(Identical, Filter: Identical); B(Defocus r=6e0, Filter: Inverse a=1e-3)");
  // A 32-bit image gets an empty comment.
  EXPECT_EQ(RestoreComment(pf32bit, colour), "");
}

class RestoreRunTest : public TempDirTest {
 protected:
  struct TOutcome {
    bool Complete = false;
    std::vector<int> Progress;
    TMessages Messages;
  };

  TOutcome Run(const TBigBitmap& source, TBigBitmap* result, const TChannelSet& params,
               const std::function<bool()>& stop = {}) {
    TOutcome outcome;
    // Progress positions are kept in call order, messages go to the TMessages sink, and stop is
    // passed through as given.
    TRestoreCallbacks callbacks{[&](int position) { outcome.Progress.push_back(position); },
                                outcome.Messages.Sink(), stop};
    outcome.Complete = RestoreImage(source, result, params, callbacks);
    return outcome;
  }

  // Puts the same parameters in all four slots, so gray and colour runs use one model.
  static TChannelSet All(const TChannelParams& p) { return {p, p, p, p}; }
};

// Values stay within 0..255, e.g. Pattern(1,1,0) = (37+91+0+1)%256 = 129. The (x*y)%13 term makes
// the image not linear in x and y.
int Pattern(int x, int y, int c) { return (x * 37 + y * 91 + c * 50 + (x * y) % 13) % 256; }

TEST_F(RestoreRunTest, StopAtAProgressStepEndsTheRunThere) {
  TBigBitmap source;
  MakeImage(source, pf24bit, 20, 12, Pattern);
  // Asked after each step: stop once the red channel is done and green is
  // in its array (position 20 + 5 × 4).
  TBigBitmap stopped(source, false);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x) stopped.GetScanline(y)[3 * x + 1] = 7;
  int asked = 0;
  // The stop function returns true on its seventh call, so the run ends after the seventh progress
  // report.
  const TOutcome partial = Run(source, &stopped, All(Identity), [&] { return ++asked == 7; });
  EXPECT_FALSE(partial.Complete);
  // 10 and 20, then five steps of 4: the four steps of red and the first of green.
  EXPECT_EQ(partial.Progress, (std::vector<int>{10, 20, 24, 28, 32, 36, 40}));
  EXPECT_TRUE(partial.Messages.Shown.empty());
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x) {
      EXPECT_NEAR(Sample(stopped, x, y, 1), Sample(source, x, y, 1), 1);  // red, done
      EXPECT_EQ(Sample(stopped, x, y, 2), 7);                               // green, not written
    }
}

TEST_F(RestoreRunTest, ProgressOfAGrayRun) {
  TBigBitmap source;
  MakeImage(source, pf8bit, 20, 20, Pattern);
  TBigBitmap result(source, false);
  const TOutcome run = Run(source, &result, All(Identity));
  EXPECT_TRUE(run.Complete);
  // After 10 and 20, four steps of 16 reach 84, and the final 0 marks the end of the run.
  EXPECT_EQ(run.Progress, (std::vector<int>{10, 20, 36, 52, 68, 84, 0}));
}

TEST_F(RestoreRunTest, ProgressOfAColourRun) {
  TBigBitmap source;
  MakeImage(source, pf24bit, 20, 20, Pattern);
  TBigBitmap result(source, false);
  const TOutcome run = Run(source, &result, All(Identity));
  EXPECT_TRUE(run.Complete);
  std::vector<int> expected = {10};
  // Twelve steps of 4 after 20, four for each of the three channels, reach 68.
  for (int p = 20; p <= 68; p += 4) expected.push_back(p);
  expected.push_back(0);
  EXPECT_EQ(run.Progress, expected);
}

// Identical blur and filter: every channel goes through a forward and an
// inverse transform and comes back within 1 of the source, at its place —
// also for images far from square and for images smaller than the smallest
// transform.
struct TIdentityCase {
  const char* Label;
  TPixelFormat Format;
  int Width, Height;
};

std::ostream& operator<<(std::ostream& out, const TIdentityCase& c) { return out << c.Label; }

class RestoreIdentityTest : public RestoreRunTest, public ::testing::WithParamInterface<TIdentityCase> {};

TEST_P(RestoreIdentityTest, ComesBackWithinOne) {
  const auto& c = GetParam();
  TBigBitmap source;
  // 16-bit values reach at most 255·250 + 32 = 63782, within 16 bits, and the added x makes a
  // 16-bit error visible.
  auto value = [&](int x, int y, int ch) { return c.Format == pf16bit ? Pattern(x, y, ch) * 250 + x : Pattern(x, y, ch); };
  MakeImage(source, c.Format, c.Width, c.Height, value);
  TBigBitmap result(source, false);
  const TOutcome run = Run(source, &result, All(Identity));
  ASSERT_TRUE(run.Complete);
  EXPECT_TRUE(run.Messages.Shown.empty());
  EXPECT_EQ(result.GetPixelFormat(), c.Format);
  // 24-bit images are read through Sample channels 1 to 3, gray ones through channel 0.
  const int first = c.Format == pf24bit ? 1 : 0;
  const int last = c.Format == pf24bit ? 3 : 0;
  for (int y = 0; y < c.Height; ++y)
    for (int x = 0; x < c.Width; ++x)
      for (int ch = first; ch <= last; ++ch)
        ASSERT_NEAR(Sample(result, x, y, ch), value(x, y, ch), 1) << x << "," << y << " channel " << ch;
}

INSTANTIATE_TEST_SUITE_P(Images, RestoreIdentityTest,
                         ::testing::Values(TIdentityCase{"Colour", pf24bit, 64, 40},
                                           TIdentityCase{"Gray16", pf16bit, 33, 17},
                                           TIdentityCase{"WideFlat301x11", pf8bit, 301, 11},
                                           TIdentityCase{"Tiny5x3", pf8bit, 5, 3},
                                           TIdentityCase{"OnePixel", pf24bit, 1, 1}),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST_F(RestoreRunTest, WithoutResultImageStopsBeforeComputing) {
  TBigBitmap source;
  MakeImage(source, pf8bit, 20, 20, Pattern);
  const TOutcome run = Run(source, nullptr, All(Identity));
  EXPECT_FALSE(run.Complete);
  // Without a result image the run still reports 10 and 20 and then returns false without a
  // message.
  EXPECT_EQ(run.Progress, (std::vector<int>{10, 20}));
  EXPECT_TRUE(run.Messages.Shown.empty());
}

TEST_F(RestoreRunTest, ResultOfAnotherShapeIsNotWritten) {
  TBigBitmap source;
  MakeImage(source, pf8bit, 20, 20, Pattern);
  TBigBitmap result;
  // One column narrower than the source. Its 5s must survive, which shows nothing was written.
  MakeImage(result, pf8bit, 19, 20, [](int, int, int) { return 5; });
  EXPECT_FALSE(Run(source, &result, All(Identity)).Complete);
  EXPECT_EQ(Sample(result, 0, 0, 0), 5);
  TBigBitmap gray16;
  // Same size as the source but 16-bit instead of 8-bit, which must also be refused.
  MakeImage(gray16, pf16bit, 20, 20, [](int, int, int) { return 5; });
  EXPECT_FALSE(Run(source, &gray16, All(Identity)).Complete);
}

// A side above 4096 no longer needs a power of two: the image is restored
// in an array of 2^a·3^b·5^c with its margin.
TEST_F(RestoreRunTest, ImageAbove4096IsRestored) {
  TBigBitmap source;
  // 4097 is one above 4096, and every 13th column is compared.
  MakeImage(source, pf8bit, 4097, 10, [](int x, int y, int) { return (x * 7 + y * 31) % 256; });
  TBigBitmap result(source, false);
  const TOutcome run = Run(source, &result, All(Identity));
  ASSERT_TRUE(run.Complete);
  EXPECT_TRUE(run.Messages.Shown.empty());
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 4097; x += 13) ASSERT_NEAR(Sample(result, x, y, 0), Sample(source, x, y, 0), 1);
}

TEST_F(RestoreRunTest, OtherPixelFormatsAreRefused) {
  TBigBitmap source;
  // Only format and size are set, since a 32-bit image must be refused before its pixels are used.
  source.SetPixelFormat(pf32bit);
  source.SetWidth(8);
  source.SetHeight(8);
  TBigBitmap result(source, false);
  EXPECT_FALSE(Run(source, &result, All(Identity)).Complete);
}

TEST_F(RestoreRunTest, ZeroChannelWithWienerStaysZero) {
  TBigBitmap source;
  MakeImage(source, pf8bit, 24, 24, [](int, int, int) { return 0; });
  TBigBitmap result;
  // The 99s must all become exact zeros, so the result has to be written even for a zero input.
  MakeImage(result, pf8bit, 24, 24, [](int, int, int) { return 99; });
  const TOutcome run = Run(source, &result, All(Params(btGaussian, 2, 0, ftWiener, 1e-3f, 0)));
  ASSERT_TRUE(run.Complete);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_EQ(Sample(result, x, y, 0), 0);
}

// A model that draws nothing (a negative radius) has no gain; the run ends
// with a black channel instead of values that are not numbers.
TEST_F(RestoreRunTest, DegenerateBlurGivesABlackChannel) {
  TBigBitmap source;
  MakeImage(source, pf8bit, 24, 24, Pattern);
  TBigBitmap result(source, false);
  // The radius -5 is the negative radius that draws nothing.
  const TOutcome run = Run(source, &result, All(Params(btDefocus, -5, 0, ftTikhonov, 1e-3f, 1e-6f)));
  ASSERT_TRUE(run.Complete);
  EXPECT_EQ(Sample(result, 3, 3, 0), 0);
}

}  // namespace

namespace {

// FNV-1a over the pixel bytes of an image, row by row.
uint64_t PixelHash(const TBigBitmap& image) {
  // The 64-bit FNV-1a offset basis, with the FNV prime below.
  uint64_t hash = 14695981039346656037ull;
  for (int y = 0; y < image.GetHeight(); ++y) {
    const uint8_t* row = image.GetScanline(y);
    for (int i = 0; i < image.RowBytes(); ++i) hash = (hash ^ row[i]) * 1099511628211ull;
  }
  return hash;
}

struct TPinnedRestoration {
  const char* Label;
  TPixelFormat Format;
  int Side;
  TChannelParams Params;
  // FNV-1a hash of the result's pixel bytes, as computed by PixelHash.
  uint64_t Hash;
};

std::ostream& operator<<(std::ostream& out, const TPinnedRestoration& c) { return out << c.Label; }

class RestorePinnedTest : public RestoreRunTest, public ::testing::WithParamInterface<TPinnedRestoration> {};

// The exact bytes of whole restorations, every rounding of the transforms
// and the element passes included: a Wiener and a Tikhonov filter, gray and
// colour, sides with odd and even numbers of stages. The run's first array
// is one left full of NaNs. Images a power of two wide or high get a margin
// in an array of 2^a·3^b·5^c; the others keep the square power of two.
TEST_P(RestorePinnedTest, GivesTheSameBytes) {
  const auto& c = GetParam();
  TBigBitmap source;
  MakeImage(source, c.Format, c.Side, c.Side, [&](int x, int y, int ch) {
    // 16-bit values reach at most 255·251 + 6 = 64011, within 16 bits.
    return c.Format == pf16bit ? Pattern(x, y, ch) * 251 + x % 7 : Pattern(x, y, ch);
  });
  TBigBitmap result(source, false);
  // One pair of floats per pixel of the Side×Side image, e.g. 2·4·256·256 = 524288 bytes for side
  // 256.
  LeaveStaleArray(2 * sizeof(float) * size_t(c.Side) * size_t(c.Side));
  ASSERT_TRUE(Run(source, &result, All(c.Params)).Complete);
  EXPECT_EQ(PixelHash(result), c.Hash);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RestorePinnedTest,
    ::testing::Values(
        TPinnedRestoration{"GaussWiener8", pf8bit, 256, Params(btGaussian, 2, 0, ftWiener, 1e-3f, 0),
                           18437239485104850953ull},
        TPinnedRestoration{"GaussWiener8Side512", pf8bit, 512, Params(btGaussian, 3, 0, ftWiener, 1e-4f, 0),
                           9808511140934581115ull},
        TPinnedRestoration{"DefocusTikhonov16", pf16bit, 128, Params(btDefocus, 4, 0, ftTikhonov, 1e-3f, 1e-6f),
                           2789971937694512444ull},
        TPinnedRestoration{"MotionWienerColour", pf24bit, 64, Params(btMotion, 5, 0, ftWiener, 1e-2f, 0),
                           6911412146104287700ull},
        TPinnedRestoration{"GaussWienerColour", pf24bit, 256, Params(btGaussian, 2, 0, ftWiener, 1e-3f, 0),
                           13716195203820799471ull},
        TPinnedRestoration{"GaussWiener8Margin", pf8bit, 200, Params(btGaussian, 2, 0, ftWiener, 1e-3f, 0),
                           3199284386409099213ull},
        TPinnedRestoration{"BoxTikhonov16Margin", pf16bit, 90, Params(btRectangular, 5, 3, ftTikhonov, 1e-3f, 1e-6f),
                           18145695756653633311ull}),
    [](const auto& info) { return std::string(info.param.Label); });

}  // namespace
