#include "Ir_check.h"

#include <gtest/gtest.h>

namespace {

struct TDimensionCase {
  int Width, Height, Fft, Restore;
};

TEST(FftDimension, SmallestPowerOfTwoNotBelowTheLongerSide) {
  const TDimensionCase cases[] = {
      {640, 480, 1024, 1024}, {256, 256, 256, 256}, {255, 1, 256, 256}, {301, 11, 512, 512},
      {4096, 4096, 4096, 4096}, {4097, 10, 0, 0},   {10, 4097, 0, 0},   {0, 5, 0, 0},
      {5, -1, 0, 0},
      // Tiny images: the transform refuses sizes below 16, so the run uses 16.
      {1, 1, 1, 16}, {8, 3, 8, 16}, {9, 9, 16, 16},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FftDimension(c.Width, c.Height), c.Fft) << c.Width << " x " << c.Height;
    EXPECT_EQ(RestoreDimension(c.Width, c.Height), c.Restore) << c.Width << " x " << c.Height;
  }
}

}  // namespace
