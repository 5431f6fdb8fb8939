/*
 * Checks that CopyImageExceptRegion and TransferFragment split an image between them for 8-, 16-
 * and 24-bit images. The first copies everything outside a rectangle; the second copies the
 * rectangle into a fragment at an offset, clipping what falls outside either image. Both refuse
 * pf32bit images with their own text.
 */
#include "RegionCopy.h"

#include "MedianTestImages.h"

#include <gtest/gtest.h>

namespace {

class RegionCopyTest : public ::testing::TestWithParam<TPixelFormat> {};

TEST_P(RegionCopyTest, TransferAndExceptRegionSplitTheImage) {
  const TPixelFormat format = GetParam();
  TBigBitmap source, destination, fragment;
  MakeImage(source, format, 9, 7, [](int x, int y) { return 1 + x + 11 * y; });
  MakeImage(destination, format, 9, 7, [](int, int) { return 0; });
  // Right and Bottom are exclusive, so the rectangle is 4 × 4, the size of the fragment.
  const TRect rect{2, 1, 6, 5};
  CopyImageExceptRegion(source, destination, rect);
  MakeImage(fragment, format, 4, 4, [](int, int) { return 0; });
  TransferFragment(source, fragment, rect, 0, 0);
  // x counts bytes for pf24bit and samples otherwise, since Sample reads one whole sample of a
  // gray image.
  const int bytes = format == pf24bit ? 3 : 1;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9 * bytes; ++x) {
      const bool inside = x >= rect.Left * bytes && x < rect.Right * bytes && y >= rect.Top && y < rect.Bottom;
      const double expected = inside ? 0 : Sample(source, x, y);
      if (format == pf24bit) {
        // Inside the rectangle the destination keeps its 0; outside it holds the source byte.
        ASSERT_EQ(destination.GetScanline(y)[x], source.GetScanline(y)[x] * !inside) << x << "," << y;
      } else {
        ASSERT_EQ(Sample(destination, x, y), expected) << x << "," << y;
      }
      if (inside && format != pf24bit) {
        // The fragment holds the rectangle shifted back by its corner (2, 1).
        ASSERT_EQ(Sample(fragment, x - 2, y - 1), Sample(source, x, y));
      }
    }
  // The parts outside either image are left out: source (0, 0) lands at (2, 3).
  TransferFragment(source, fragment, TRect{-3, -3, 20, 20}, -1, 0);
  const size_t pixel = format == pf24bit ? 3 : format == pf16bit ? 2 : 1;
  EXPECT_EQ(std::memcmp(fragment.GetScanline(3) + 2 * pixel, source.GetScanline(0), pixel), 0);
  EXPECT_EQ(std::memcmp(fragment.GetScanline(0), source.GetScanline(1) + 2 * pixel, pixel), 0);  // as before
}

INSTANTIATE_TEST_SUITE_P(Formats, RegionCopyTest, ::testing::Values(pf8bit, pf16bit, pf24bit));

TEST(RegionCopy, RefusesOtherFormats) {
  TBigBitmap a, b;
  a.Allocate(pf32bit, 4, 4, nullptr);
  b.Allocate(pf32bit, 4, 4, nullptr);
  // Each call must throw an Exception carrying exactly its text. ADD_FAILURE reports a call that
  // returns instead.
  for (auto [name, work] : {std::pair<const char*, std::function<void()>>{
                                "TransferFragment: undexpected pixel format",
                                [&] { TransferFragment(a, b, TRect{0, 0, 1, 1}, 0, 0); }},
                            {"CopyImageExceptRegion: undexpected pixel format",
                             [&] { CopyImageExceptRegion(a, b, TRect{0, 0, 1, 1}); }}}) {
    try {
      work();
      ADD_FAILURE() << name;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), name);
    }
  }
}

}  // namespace
