#include "Ir_stuff.h"

#include "RestoreTestImages.h"
#include "tests/Biggraphics/TestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// The raised-cosine weight k of a margin `margin` wide, as a formula.
double Weight(int k, int margin) { return (std::cos(k * std::numbers::pi / 2 / margin) + 1) / 2; }

class ChannelTest : public TempDirTest {};

TEST_F(ChannelTest, FullSizeImageIsCopiedAndComesBackExactly) {
  const int n = 256;
  TBigBitmap image;
  MakeImage(image, pf8bit, n, n, [](int x, int y, int) { return (x * 7 + y * 13) % 256; });
  PComplex2D array = AllocComplex2D(2 * n, n);
  ASSERT_TRUE(ImageToComplex(image, *array, 0, n, nullptr));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) ASSERT_EQ(At(*array, y, x), std::complex<float>(float((x * 7 + y * 13) % 256), 0));

  TBigBitmap back;
  MakeImage(back, pf8bit, n, n, [](int, int, int) { return 0; });
  ASSERT_TRUE(ComplexToImage(*array, back, 0, n, nullptr));
  EXPECT_EQ(Rows(back), Rows(image));
}

// An array large enough to be shared out between the cores row by row, and
// a result image whose pixels another bitmap shares: the rows come back
// exactly, and the other bitmap keeps its own pixels.
TEST_F(ChannelTest, LargeImageRoundTripLeavesASharerAlone) {
  const int n = 1024;
  TBigBitmap image;
  MakeImage(image, pf8bit, n, n, [](int x, int y, int) { return (x * 5 + y * 3 + (x ^ y)) % 256; });
  PComplex2D array = AllocComplex2D(2 * n, n);
  ASSERT_TRUE(ImageToComplex(image, *array, 0, n, nullptr));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      ASSERT_EQ(At(*array, y, x), std::complex<float>(float((x * 5 + y * 3 + (x ^ y)) % 256), 0)) << x << "," << y;

  TBigBitmap back;
  MakeImage(back, pf8bit, n, n, [](int, int, int) { return 9; });
  TBigBitmap sharer;
  sharer.Assign(&back);
  ASSERT_TRUE(ComplexToImage(*array, back, 0, n, nullptr));
  EXPECT_EQ(Rows(back), Rows(image));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) ASSERT_EQ(Sample(sharer, x, y, 0), 9) << x << "," << y;
}

// One column narrower than the array: the single margin column is the mean of
// image columns 1 and W − 1, and image column x sits at array column x + 1.
TEST_F(ChannelTest, NarrowerByOneColumn) {
  const int n = 256;
  TBigBitmap image;
  MakeImage(image, pf16bit, 255, n, [](int x, int y, int) { return x * 200 + y; });
  PComplex2D array = AllocComplex2D(2 * n, n);
  ASSERT_TRUE(ImageToComplex(image, *array, 0, n, nullptr));
  for (int y : {0, 100, 255}) {
    EXPECT_FLOAT_EQ(At(*array, y, 0).real(), (float(1 * 200 + y) + float(254 * 200 + y)) / 2) << y;
    for (int x : {0, 1, 128, 254}) EXPECT_EQ(At(*array, y, x + 1).real(), float(x * 200 + y)) << x << "," << y;
  }
  TBigBitmap back;
  MakeImage(back, pf16bit, 255, n, [](int, int, int) { return 0; });
  ASSERT_TRUE(ComplexToImage(*array, back, 0, n, nullptr));
  EXPECT_EQ(Rows(back), Rows(image));
}

// A 100-high image in a 256 array: 78 margin rows above, 78 below; the
// outermost rows of both margins hold the same pair of rows with equal weights.
TEST_F(ChannelTest, RowMarginsCrossFade) {
  const int n = 256;
  TBigBitmap image;
  auto value = [](int, int y, int) { return 300 * y + 7; };
  MakeImage(image, pf16bit, n, 100, value);
  PComplex2D array = AllocComplex2D(2 * n, n);
  ASSERT_TRUE(ImageToComplex(image, *array, 0, n, nullptr));

  EXPECT_NEAR(Weight(1, 78), 0.99990, 5e-6);
  EXPECT_NEAR(Weight(155, 78), 0.00010, 5e-6);
  const double row77 = Weight(1, 78) * value(0, 1, 0) + Weight(155, 78) * value(0, 98, 0);
  const double outermost = 0.5 * value(0, 78, 0) + 0.5 * value(0, 21, 0);
  for (int x : {0, 17, 255}) {
    EXPECT_NEAR(At(*array, 77, x).real(), row77, 1e-2);
    EXPECT_NEAR(At(*array, 0, x).real(), outermost, 1e-2);
    EXPECT_EQ(At(*array, 255, x).real(), At(*array, 0, x).real());
    EXPECT_EQ(At(*array, 78, x).real(), float(value(x, 0, 0)));
    EXPECT_EQ(At(*array, 177, x).real(), float(value(x, 99, 0)));
    // Next to the bottom edge the margin is essentially row H − 2.
    EXPECT_NEAR(At(*array, 178, x).real(), Weight(155, 78) * value(0, 1, 0) + Weight(1, 78) * value(0, 98, 0), 1e-2);
  }
}

// Pixel (x, y) of a 301 × 11 image sits at array (dv + y, c + x) with
// c = 106 and dv = 251 for N = 512, and is read back from there.
TEST_F(ChannelTest, PlacementOfAWideFlatImage) {
  const int n = 512;
  TBigBitmap image;
  MakeImage(image, pf8bit, 301, 11, [](int x, int y, int) { return (x + 20 * y) % 256; });
  PComplex2D array = AllocComplex2D(2 * n, n);
  ASSERT_TRUE(ImageToComplex(image, *array, 0, n, nullptr));
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 301; ++x) ASSERT_EQ(At(*array, 251 + y, 106 + x).real(), float((x + 20 * y) % 256));
  // Left margin next to the edge: column 1 and column W − 1 cross-faded.
  EXPECT_NEAR(At(*array, 251, 105).real(),
              Weight(1, 106) * ((1) % 256) + Weight(211, 106) * ((300) % 256), 1e-3);
}

// In a column margin at least as wide as the image, a distance that is a
// multiple of the width takes column 0 twice instead of a column past the
// image: 40 × 200 in 256 has c = 108, and array column 68 is 40 away.
TEST_F(ChannelTest, WideMarginStaysInsideTheImage) {
  const int n = 256;
  TBigBitmap image;
  MakeImage(image, pf8bit, 40, 200, [](int x, int y, int) { return 5 + x * 6 + (y % 2); });
  PComplex2D array = AllocComplex2D(2 * n, n);
  ASSERT_TRUE(ImageToComplex(image, *array, 0, n, nullptr));
  const int dv = (n - 200 + 1) / 2;
  for (int y : {0, 1}) {
    EXPECT_NEAR(At(*array, dv + y, 68).real(), (5 + (y % 2)) * (Weight(40, 108) + Weight(176, 108)), 1e-4);
    // The right margin 40 past the last column likewise.
    EXPECT_NEAR(At(*array, dv + y, 108 + 39 + 40).real(), (5 + (y % 2)) * (Weight(176, 108) + Weight(40, 108)), 1e-4);
  }
}

struct TRoundCase {
  TPixelFormat Format;
  float Value;
  int Stored;
};

class RoundingTest : public TempDirTest, public ::testing::WithParamInterface<TRoundCase> {};

TEST_P(RoundingTest, ValueIsRoundedAndClamped) {
  const TRoundCase& c = GetParam();
  const int n = 16;
  PComplex2D array = MakeArray(n, [&](int, int) { return std::complex<float>(c.Value, 99.0f); });
  TBigBitmap image;
  MakeImage(image, c.Format, 3, 2, [](int, int, int) { return 77; });
  ASSERT_TRUE(ComplexToImage(*array, image, 0, n, nullptr));
  EXPECT_EQ(Sample(image, 2, 1, 0), c.Stored);
}

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Values, RoundingTest,
    ::testing::Values(TRoundCase{pf8bit, -3.7f, 0}, TRoundCase{pf8bit, 254.4f, 254}, TRoundCase{pf8bit, 255.6f, 255},
                      TRoundCase{pf8bit, 300.0f, 255}, TRoundCase{pf8bit, 0.5f, 1}, TRoundCase{pf8bit, 127.49f, 127},
                      TRoundCase{pf8bit, NaN, 0}, TRoundCase{pf8bit, Inf, 255}, TRoundCase{pf8bit, -Inf, 0},
                      TRoundCase{pf16bit, 0.4f, 0}, TRoundCase{pf16bit, 70000.0f, 65535},
                      TRoundCase{pf16bit, -5.0f, 0}, TRoundCase{pf16bit, 1234.5f, 1235},
                      TRoundCase{pf16bit, 65534.4f, 65534}, TRoundCase{pf16bit, NaN, 0},
                      TRoundCase{pf16bit, Inf, 65535}));

TEST_F(ChannelTest, ColourChannelsTouchOnlyTheirByte) {
  const int n = 16;
  PComplex2D array = MakeArray(n, [](int, int) { return std::complex<float>(200.0f, 0.0f); });
  for (int channel : {1, 2, 3}) {
    TBigBitmap image;
    MakeImage(image, pf24bit, 5, 4, [](int x, int y, int c) { return 10 * c + x + y; });
    ASSERT_TRUE(ComplexToImage(*array, image, channel, n, nullptr));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x)
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(Sample(image, x, y, c), c == channel ? 200 : 10 * c + x + y);
  }
  // Channel 0 of a colour image fills all three bytes.
  TBigBitmap image;
  MakeImage(image, pf24bit, 5, 4, [](int, int, int) { return 1; });
  ASSERT_TRUE(ComplexToImage(*array, image, 0, n, nullptr));
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(Sample(image, 4, 3, c), 200);
}

TEST_F(ChannelTest, ColourChannelIsReadFromItsByte) {
  const int n = 16;
  TBigBitmap image;
  MakeImage(image, pf24bit, 16, 16, [](int x, int, int c) { return 50 * c + x; });
  PComplex2D array = AllocComplex2D(2 * n, n);
  for (int channel : {1, 2, 3}) {
    ASSERT_TRUE(ImageToComplex(image, *array, channel, n, nullptr));
    EXPECT_EQ(At(*array, 3, 5).real(), float(50 * channel + 5));
  }
}

TEST_F(ChannelTest, RefusesImagesThatDoNotFit) {
  PComplex2D array = AllocComplex2D(32, 16);
  struct TCase {
    int Width, Height;
    TPixelFormat Format;
    bool Message;
  } cases[] = {{17, 4, pf8bit, true}, {4, 17, pf16bit, true}, {4, 4, pf32bit, false}, {4, 4, pf1bit, false}};
  for (const auto& c : cases) {
    TBigBitmap image;
    image.SetPixelFormat(c.Format);
    image.SetWidth(c.Width);
    image.SetHeight(c.Height);
    TMessages messages;
    EXPECT_FALSE(ImageToComplex(image, *array, 0, 16, messages.Sink()));
    EXPECT_FALSE(ComplexToImage(*array, image, 0, 16, messages.Sink()));
    if (c.Message) {
      ASSERT_EQ(messages.Shown.size(), 2u);
      EXPECT_EQ(messages.Shown[0].first, "The dimension of the image is not correct.\n\n");
      EXPECT_EQ(messages.Shown[0].second, "Error: Image to Complex 2D Array Coverting");
    } else {
      EXPECT_TRUE(messages.Shown.empty());
    }
  }
}

}  // namespace
