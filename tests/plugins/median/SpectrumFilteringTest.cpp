/*
 * Checks SpectrumMedian against a brute-force median, pixel by pixel. Where the window median is
 * zero the output must be zero. Where the pixel's ratio to the median reaches the threshold, the
 * output must be the median; otherwise it is the pixel itself. The parameterised windows include
 * even sizes, single rows, and windows larger than the plane. A hand-worked 1 × 3 case pins down
 * threshold 1.
 */
#include "SpectrumFiltering.h"

#include "MedianTestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// The median by a full sort of the clipped window, as the definition says.
float BruteMedian(TBigBitmap& plane, int r, int c, int height, int width) {
  // The window's top row is r - height/2. For height 4 that covers rows r-2 to r+1, one further up
  // than down. Windows are clipped at the edges, and values are kept as double so the mean of the
  // two middle values is not rounded to float early.
  std::vector<double> values;
  for (int y = r - height / 2; y < r - height / 2 + height; ++y)
    for (int x = c - width / 2; x < c - width / 2 + width; ++x)
      if (y >= 0 && y < plane.GetHeight() && x >= 0 && x < plane.GetWidth()) values.push_back(At(plane, y, x));
  std::sort(values.begin(), values.end());
  const size_t m = values.size();
  // An even count averages the two middle values: {1, 2, 5, 7} gives (2 + 5) / 2 = 3.5.
  return m % 2 ? float(values[m / 2]) : float((values[m / 2 - 1] + values[m / 2]) / 2);
}

struct TWindow {
  int Height, Width;
  float Threshold;
  // A 19 × 23 default plane is smaller than the 40 × 40 and 60 × 47 windows, so those windows are
  // clipped on every side.
  int Rows = 19, Columns = 23;
  bool Ties = false;  // values from a few levels only
};

class SpectrumMedianTest : public ::testing::TestWithParam<TWindow> {};

TEST_P(SpectrumMedianTest, EqualsTheSortedWindow) {
  const TWindow w = GetParam();
  const int rows = w.Rows, columns = w.Columns;
  // A fixed seed makes a failing pixel reproducible.
  std::mt19937 random(3);
  std::exponential_distribution<float> value(0.1f);
  TBigBitmap plane, filtered;
  Plane(plane, columns, rows);
  // Pixels with 7r + c divisible by 5 are zero, which pushes some medians to zero. In Ties mode,
  // floor(value / 8) of an exponential with mean 10 gives only a few small integers, so many equal
  // values.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) At(plane, r, c) = (r * 7 + c) % 5 == 0 ? 0.0f
                          : w.Ties            ? std::floor(value(random) / 8)
                                              : value(random);
  ASSERT_TRUE(SpectrumMedian(plane, filtered, w.Height, w.Width, w.Threshold, nullptr, nullptr));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      const float v = At(plane, r, c);
      const float m = BruteMedian(plane, r, c, w.Height, w.Width);
      // Example with v = 6, m = 2 and threshold 3: the ratio 3 ≥ 3, so the expected value is 2.
      const float expected = m == 0 ? 0.0f : double(v) / m >= w.Threshold ? m : v;
      // Exact float equality, so the filter's median must round the same way as BruteMedian's.
      ASSERT_EQ(At(filtered, r, c), expected) << r << "," << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, SpectrumMedianTest,
                         ::testing::Values(TWindow{3, 3, 3}, TWindow{5, 5, 2}, TWindow{4, 2, 1.5f},
                                           TWindow{1, 6, 1}, TWindow{7, 3, 1}, TWindow{40, 40, 1.2f}, TWindow{60, 47, 1.1f},
                                           TWindow{3, 3, 1.5f, 70, 83, true}, TWindow{5, 5, 1.2f, 70, 83},
                                           TWindow{6, 6, 1.2f, 40, 50, true}, TWindow{8, 8, 2, 40, 50}));

TEST(SpectrumMedian, ThresholdOneReplacesEveryValueNotBelowItsMedian) {
  TBigBitmap plane, filtered;
  Plane(plane, 3, 1);
  At(plane, 0, 0) = 1;
  At(plane, 0, 1) = 5;
  At(plane, 0, 2) = 2;
  // Window 1 × 3 on a single row clips to two values at each end.
  ASSERT_TRUE(SpectrumMedian(plane, filtered, 1, 3, 1, nullptr, nullptr));
  // Windows {1, 5}, {1, 5, 2}, {5, 2}: medians 3, 2, 3.5; only 5 ≥ 1 · 2.
  EXPECT_EQ(At(filtered, 0, 0), 1);
  EXPECT_EQ(At(filtered, 0, 1), 2);
  EXPECT_EQ(At(filtered, 0, 2), 2);
}

}  // namespace
