#include "apodiz.h"

#include "MedianTestImages.h"

#include <gtest/gtest.h>

namespace {

class ApodizeTest : public ::testing::TestWithParam<TPixelFormat> {};

// A 4 × 4 region at (5, 6) of a 16 × 16 image, its left column 3 and its
// right column 9: the border values fall off by one per pixel, never below 0,
// first along the rows, then up and down the columns.
TEST_P(ApodizeTest, BorderValuesFallOffByOneLevelPerPixel) {
  const int n = 16;
  const TRect region{5, 6, 9, 10};
  TBigBitmap image;
  MakeImage(image, GetParam(), n, n, [&](int x, int) { return x == 5 ? 3 : x == 8 ? 9 : 100; });
  ASSERT_TRUE(Apodize(image, region, nullptr, nullptr));
  for (int y = region.Top; y < region.Bottom; ++y) {
    const double left[] = {2, 1, 0, 0, 0};
    for (int x = 4; x >= 0; --x) EXPECT_EQ(Sample(image, x, y), left[4 - x]) << x;
    for (int x = 9; x < n; ++x) EXPECT_EQ(Sample(image, x, y), std::max(0, 9 - (x - 8))) << x;
    EXPECT_EQ(Sample(image, 6, y), 100);
  }
  for (int y = 0; y < region.Top; ++y) EXPECT_EQ(Sample(image, 6, y), 100 - (region.Top - y)) << y;
  for (int y = region.Bottom; y < n; ++y) EXPECT_EQ(Sample(image, 6, y), 100 - (y - region.Bottom + 1)) << y;
  EXPECT_EQ(Sample(image, 8, 0), 3);  // 9 less six rows up
  EXPECT_EQ(Sample(image, 0, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, ApodizeTest, ::testing::Values(pf8bit, pf16bit));

TEST(Apodize, RefusesOtherFormats) {
  TBigBitmap image;
  image.Allocate(pf24bit, 4, 4, nullptr);
  try {
    Apodize(image, TRect{1, 1, 2, 2}, nullptr, nullptr);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Apodiation:incorrect data format");
  }
}

}  // namespace
