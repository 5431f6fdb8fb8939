/*
 * Checks Shift32bitImage on pf32bit planes. A cyclic shift by half the side moves (0, 0) to the
 * centre and, applied twice, gives back the plane. A non-cyclic shift leaves a fill value where no
 * source value lands. It is refused, with a distinct text, when the source is the result, when the
 * source is not pf32bit, and when the two formats differ.
 */
#include "PerUtils.h"

#include "MedianTestImages.h"

#include <gtest/gtest.h>

namespace {

TEST(Shift32bitImage, HalfShiftCentresAndTwiceRestores) {
  const int n = 8;
  TBigBitmap plane, shifted, back;
  Plane(plane, n, n);
  for (int i = 0; i < n * n; ++i) At(plane, i / n, i % n) = float(i);
  ASSERT_TRUE(Shift32bitImage(plane, Plane(shifted, n, n), 4, nullptr, nullptr, true, 0, 4));
  EXPECT_EQ(At(shifted, 4, 4), At(plane, 0, 0));
  // With a shift of 4 on a side of 8, (5, 6) lands at ((5 + 4) % 8, (6 + 4) % 8) = (1, 2).
  EXPECT_EQ(At(shifted, 1, 2), At(plane, 5, 6));
  ASSERT_TRUE(Shift32bitImage(shifted, Plane(back, n, n), 4, nullptr, nullptr, true, 0, 4));
  for (int i = 0; i < n * n; ++i) ASSERT_EQ(At(back, i / n, i % n), At(plane, i / n, i % n));
}

TEST(Shift32bitImage, NonCyclicFillsWhatNothingReaches) {
  TBigBitmap plane, shifted;
  Plane(plane, 3, 2);
  for (int i = 0; i < 6; ++i) At(plane, i / 3, i % 3) = float(i + 1);
  ASSERT_TRUE(Shift32bitImage(plane, Plane(shifted, 3, 2), 1, nullptr, nullptr, false, -1, -1));
  // Every value moves down one row and left one column: 2 at (0, 1) lands at (1, 0). The cells
  // nothing reaches hold −1.
  const float expected[2][3] = {{-1, -1, -1}, {2, 3, -1}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(At(shifted, r, c), expected[r][c]);
}

TEST(Shift32bitImage, RefusesSameImageAndOtherFormats) {
  TBigBitmap plane, other;
  Plane(plane, 4, 4);
  auto error = [](const std::function<void()>& work) -> std::string {
    try {
      work();
    } catch (const Exception& e) {
      return e.what();
    }
    return "";
  };
  EXPECT_EQ(error([&] { Shift32bitImage(plane, plane, 1, nullptr, nullptr, true, 0, 1); }),
            "Shift32bitImage - result=source");
  other.Allocate(pf8bit, 4, 4, nullptr);
  EXPECT_EQ(error([&] { Shift32bitImage(other, plane, 1, nullptr, nullptr, true, 0, 1); }),
            "Shift32bitImage - Unsupported format");
  EXPECT_EQ(error([&] { Shift32bitImage(plane, other, 1, nullptr, nullptr, true, 0, 1); }),
            "Shift32bitImage - Source and Result have different formats");
}

}  // namespace
