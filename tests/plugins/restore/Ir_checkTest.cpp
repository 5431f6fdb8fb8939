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

struct TGridCase {
  int Width, Height, Margin, Nx, Ny;
};

// The square power of two stays wherever it leaves the margin on each side;
// otherwise each side takes the smallest 2^a·3^b·5^c holding image and margins.
TEST(RestoreGrid, KeepsThePowerOfTwoOnlyWithItsMargin) {
  const TGridCase cases[] = {
      {200, 200, 16, 256, 256},   {157, 151, 16, 256, 256},   {224, 100, 16, 256, 256},
      {225, 100, 16, 288, 144},   {256, 256, 16, 288, 288},   {512, 384, 16, 576, 432},
      {400, 400, 16, 512, 512},   {400, 400, 60, 576, 576},   {6000, 4000, 16, 6144, 4096},
      {4097, 10, 16, 4320, 48},   {8, 8, 16, 48, 48},         {0, 5, 16, 0, 0},
  };
  for (const auto& c : cases) {
    const TFftGrid grid = RestoreGrid(c.Width, c.Height, c.Margin);
    EXPECT_EQ(grid.Nx, c.Nx) << c.Width << " x " << c.Height << " margin " << c.Margin;
    EXPECT_EQ(grid.Ny, c.Ny) << c.Width << " x " << c.Height << " margin " << c.Margin;
  }
}

}  // namespace
