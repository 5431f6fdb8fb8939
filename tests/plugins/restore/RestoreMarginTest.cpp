// Restorations of images blurred as a camera blurs them: the blur reaches
// past the picture's edges (reflected borders here), and a little noise.
// The blur is applied in the image plane by a plain convolution written
// here, independent of the transforms under test.

#include "Ir_restore_Run.h"
#include "Ir_restore_Preview.h"
#include "Ir_restore_Suggest.h"

#include "RestoreTestImages.h"
#include "tests/Biggraphics/TestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A picture with edges, gradients and fine texture, 0 … 1.
double Scene(int x, int y, int channel) {
  double v = 0.45 + 0.2 * std::sin(x * 0.071 + channel) * std::cos(y * 0.053);
  v += 0.1 * std::sin((x + 2 * y) * 0.6);
  if ((x / 23 + y / 17) % 3 == 0) v += 0.2;
  if ((x - 40) * (x - 40) + (y - 30) * (y - 30) < 300) v -= 0.3;
  return v;
}

struct TImageCase {
  const char* Label;
  TPixelFormat Format;
  int Width, Height;
};

struct TBlurCase {
  const char* Label;
  TChannelParams Params;
};

// The sharp scene, and the same blurred with reflected borders plus noise of
// `noise` grey levels (of 255).
void MakePair(const TImageCase& c, const TChannelParams& blur, TBigBitmap& sharp, TBigBitmap& blurred,
              double noise = 1.0) {
  const int top = MaxValue(c.Format);
  const auto value = [&](int x, int y, int ch) {
    return static_cast<int>(std::lround(std::clamp(Scene(x, y, ch), 0.0, 1.0) * top));
  };
  MakeImage(sharp, c.Format, c.Width, c.Height, value);
  BlurReflected(sharp, blur, noise, blurred);
}

// Mean absolute error within `border` pixels of the edge and inside it.
void EdgeAndInterior(const TBigBitmap& a, const TBigBitmap& b, int border, double& edge, double& interior) {
  double sums[2] = {0, 0};
  double counts[2] = {0, 0};
  for (int ch : ChannelsOf(a.GetPixelFormat()))
    for (int y = 0; y < a.GetHeight(); ++y)
      for (int x = 0; x < a.GetWidth(); ++x) {
        const bool near = x < border || y < border || x >= a.GetWidth() - border || y >= a.GetHeight() - border;
        sums[near] += std::abs(Sample(a, x, y, ch) - Sample(b, x, y, ch));
        counts[near] += 1;
      }
  interior = sums[0] / counts[0];
  edge = sums[1] / counts[1];
}

TChannelSet All(const TChannelParams& p) { return {p, p, p, p}; }

TChannelParams Blur(uint8_t type, float a, float b, uint8_t filter) {
  TChannelParams p;
  p.BlurType = type;
  p.BlurA = a;
  p.BlurB = b;
  p.FilterType = filter;
  p.FilterA = 1;
  p.FilterB = filter == ftTikhonov ? 1e-9f : 0.0f;
  return p;
}

bool Restore(const TBigBitmap& source, TBigBitmap& result, const TChannelSet& params) {
  TMessages messages;
  TRestoreCallbacks callbacks;
  callbacks.ShowMessage = messages.Sink();
  return RestoreImage(source, &result, params, callbacks);
}

const TImageCase ImageCases[] = {
    {"Gray256", pf8bit, 256, 256},  // a power of two: no margin in the square array
    {"Gray200x150", pf8bit, 200, 150},
    {"Sixteen128", pf16bit, 128, 128},
    {"Colour96x64", pf24bit, 96, 64},
};

const TBlurCase BlurCases[] = {
    {"GaussianTikhonov", Blur(btGaussian, 4.44f, 0, ftTikhonov)},
    {"GaussianWiener", Blur(btGaussian, 4.44f, 0, ftWiener)},
    {"DefocusTikhonov", Blur(btDefocus, 3, 0, ftTikhonov)},
    {"MotionInverse", Blur(btMotion, 8, 0, ftInverse)},
    {"BoxTikhonov", Blur(btRectangular, 6, 2, ftTikhonov)},
};

class RestoreMarginTest : public ::testing::TestWithParam<std::tuple<TImageCase, TBlurCase>> {};

// With the suggested alpha the result beats the blurred input, and its
// outer pixels are restored about as well as its inside: nothing wraps in
// from the opposite edge.
TEST_P(RestoreMarginTest, EdgesAsGoodAsInsideAndBetterThanInput) {
  const auto& [image, blur] = GetParam();
  TBigBitmap sharp;
  TBigBitmap blurred;
  MakePair(image, blur.Params, sharp, blurred);
  TChannelSet params = All(blur.Params);
  ASSERT_TRUE(SuggestAlphas(blurred, params, nullptr));
  TBigBitmap restored(blurred, false);
  ASSERT_TRUE(Restore(blurred, restored, params));
  double edge = 0;
  double interior = 0;
  EdgeAndInterior(restored, sharp, 8, edge, interior);
  EXPECT_LE(edge, 1.5 * interior) << "edge " << edge << ", inside " << interior;
  EXPECT_GT(PsnrOf(restored, sharp), PsnrOf(blurred, sharp)) << "alpha " << params[ChannelsOf(image.Format)[0]].FilterA;
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreMarginTest,
                         ::testing::Combine(::testing::ValuesIn(ImageCases), ::testing::ValuesIn(BlurCases)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Label) + std::get<1>(info.param).Label;
                         });

// A blur rounded to 8 bits and nothing else, as the bundled blurred sample
// is: cross-validation alone took the rounding for detail and chose an alpha
// so small that the result rang all over, far below the input.
TEST(RestoreWithoutNoise, TheSuggestionStillBeatsTheInput) {
  const TImageCase image{"Gray256", pf8bit, 256, 256};
  for (const TBlurCase& blur : BlurCases) {
    TBigBitmap sharp;
    TBigBitmap blurred;
    MakePair(image, blur.Params, sharp, blurred, 0.0);
    TChannelSet params = All(blur.Params);
    ASSERT_TRUE(SuggestAlphas(blurred, params, nullptr));
    TBigBitmap restored(blurred, false);
    ASSERT_TRUE(Restore(blurred, restored, params));
    EXPECT_GT(PsnrOf(restored, sharp), PsnrOf(blurred, sharp) + 1.0)
        << blur.Label << ": alpha " << params[0].FilterA;
  }
}

// The motion line and the box are not symmetric in the two directions; in
// the square transposed layout and in the rectangular natural one alike,
// the model the image was blurred with restores it better than the same
// model turned by 90°.
TEST(RestoreOrientation, TheBlurOfTheImageBeatsItsTransposition) {
  const TImageCase images[] = {{"SquareWithMargin", pf8bit, 200, 200}, {"Rectangular", pf8bit, 150, 90}};
  for (const TImageCase& image : images) {
    const TChannelParams right = Blur(btRectangular, 9, 1, ftTikhonov);
    TChannelParams turned = right;
    std::swap(turned.BlurA, turned.BlurB);
    TBigBitmap sharp;
    TBigBitmap blurred;
    MakePair(image, right, sharp, blurred);
    TChannelSet suggested = All(right);
    ASSERT_TRUE(SuggestAlphas(blurred, suggested, nullptr));
    double psnr[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      TChannelParams p = i == 0 ? right : turned;
      p.FilterA = suggested[0].FilterA;
      TBigBitmap restored(blurred, false);
      ASSERT_TRUE(Restore(blurred, restored, All(p)));
      psnr[i] = PsnrOf(restored, sharp);
    }
    EXPECT_GT(psnr[0], psnr[1] + 3.0) << image.Label;
    EXPECT_GT(psnr[0], PsnrOf(blurred, sharp) + 1.0) << image.Label;
  }
}

}  // namespace

namespace {

// The preview restores a part with a border of real image around it: its
// values are those of the whole image's run, to one grey level.
TEST(RestoreRegion, EqualsTheSameRegionOfTheWholeRun) {
  const TImageCase image{"Gray", pf8bit, 300, 260};
  const TChannelParams blur = Blur(btGaussian, 4.44f, 0, ftTikhonov);
  TBigBitmap sharp;
  TBigBitmap blurred;
  MakePair(image, blur, sharp, blurred);
  TChannelParams p = blur;
  p.FilterA = 0.03f;
  TBigBitmap whole(blurred, false);
  ASSERT_TRUE(Restore(blurred, whole, All(p)));
  const TRegion region = CentreRegion(300, 260, 128);
  EXPECT_EQ(region.Left, 86);
  EXPECT_EQ(region.Top, 66);
  TBigBitmap part;
  ASSERT_TRUE(RestoreRegion(blurred, region, All(p), part, nullptr));
  ASSERT_EQ(part.GetWidth(), 128);
  ASSERT_EQ(part.GetHeight(), 128);
  int worst = 0;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      worst = std::max(worst, std::abs(Sample(part, x, y, 0) - Sample(whole, region.Left + x, region.Top + y, 0)));
  EXPECT_LE(worst, 1);
}

// The preview restores the middle of what the window shows, at most
// side × side, and the image's centre when the window shows nothing of it.
TEST(RestoreRegion, ShownRegionIsTheMiddleOfWhatTheWindowShows) {
  struct TCase {
    const char* Label;
    int Left, Top, Right, Bottom;
    TRegion Expected;
  };
  const TCase cases[] = {
      {"SmallViewWhole", 100, 50, 300, 150, {100, 50, 200, 100}},
      {"LargeViewMiddle", 0, 0, 4000, 3000, {1488, 988, 1024, 1024}},
      {"CornersPastTheImage", -20, -20, 5000, 5000, {1536, 1036, 1024, 1024}},
      {"NothingShown", 0, 0, 0, 0, {1536, 1036, 1024, 1024}},
  };
  for (const TCase& c : cases) {
    const TRegion r = ShownRegion(4096, 3096, c.Left, c.Top, c.Right, c.Bottom, 1024);
    EXPECT_EQ(r.Left, c.Expected.Left) << c.Label;
    EXPECT_EQ(r.Top, c.Expected.Top) << c.Label;
    EXPECT_EQ(r.Width, c.Expected.Width) << c.Label;
    EXPECT_EQ(r.Height, c.Expected.Height) << c.Label;
  }
}

}  // namespace
