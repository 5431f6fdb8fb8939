/*
 * Tests DropPages, which works out from the formats of the dragged and target images, and from
 * whether their sizes match, which drop-dialog pages are visible and which is active. It also
 * decides whether the deviation runs at once. Each table row gives the expected result for one
 * combination.
 */
#include "DropGRules.h"

#include "Biggraphics/Biggraphics.h"

#include <gtest/gtest.h>

// Only the same-size 24-bit pair runs the deviation at once. Pooling is shown for every pair
// without a 1-bit image.
TEST(DropGRulesTest, PagesByFormatsAndSize) {
  struct Case {
    int X, Y;
    bool SameSize;
    std::array<bool, DropPageCount> Visible;
    TDropPage Active;
    bool AtOnce;
  };
  // Combine, Deviation, Pooling, Logical, Bitplane, Chanel.
  const Case cases[] = {
      {pf8bit, pf8bit, true, {1, 1, 1, 0, 0, 0}, dpCombine, false},
      {pf16bit, pf16bit, false, {0, 0, 1, 0, 0, 0}, dpPooling, false},
      {pf24bit, pf24bit, true, {1, 1, 1, 0, 0, 0}, dpCombine, true},
      {pf24bit, pf24bit, false, {0, 0, 1, 0, 0, 0}, dpPooling, false},
      {pf1bit, pf1bit, true, {0, 0, 0, 1, 0, 0}, dpLogical, false},
      {pf1bit, pf1bit, false, {0, 0, 0, 1, 0, 0}, dpLogical, false},
      {pf1bit, pf8bit, true, {0, 0, 0, 0, 1, 0}, dpBitplane, false},
      {pf8bit, pf24bit, true, {0, 0, 1, 0, 0, 1}, dpChanel, false},
      {pf8bit, pf24bit, false, {0, 0, 1, 0, 0, 0}, dpPooling, false},
  };
  for (const Case& c : cases) {
    // The trace labels each failure with the formats and the size case.
    SCOPED_TRACE(testing::Message() << c.X << " on " << c.Y << (c.SameSize ? ", one size" : ", other sizes"));
    const TDropPages pages = DropPages(c.X, c.Y, c.SameSize);
    EXPECT_EQ(pages.Visible, c.Visible);
    EXPECT_EQ(pages.Active, c.Active);
    EXPECT_EQ(pages.DeviationAtOnce, c.AtOnce);
  }
}
