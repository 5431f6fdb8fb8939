#include "PrintRules.h"

#include <gtest/gtest.h>

namespace {

// A4 on a 600-dpi printer (4960 × 7016 printer pixels), a 96-dpi preview
// whose scroll box is 600 × 500 pixels.
TSheetInput A4(int scaleIndex) {
  TSheetInput in;
  in.ScaleIndex = scaleIndex;
  in.PageWidth = 4960;
  in.PageHeight = 7016;
  in.PrinterDpiX = 600;
  in.FormDpi = 96;
  in.PaperWidthMm = 210;
  in.PaperHeightMm = 297;
  in.ViewWidth = 600;
  in.ClientWidth = 600;
  in.ClientHeight = 500;
  in.ScrollBarWidth = 16;
  return in;
}

TEST(PrintRulesTest, SheetLayoutByScale) {
  struct Case {
    int scale;
    TSheetLayout layout;
  };
  const Case cases[] = {
      // 100 %: the paper at the form's resolution, 4960 × 96 ÷ 600 = 793 wide.
      {2, {{8, 8, 793, 793 * 297 / 210}, 793 + 16, 793 * 297 / 210 + 16}},
      {0, {{8, 8, 1587, 1587 * 297 / 210}, 1587 + 16, 1587 * 297 / 210 + 16}},
      {6, {{8, 8, 79, 79 * 297 / 210}, 79 + 16, 79 * 297 / 210 + 16}},
      // To Width: the scroll box less a scroll bar and 20, only vertical range.
      {7, {{8, 8, 564, 564 * 297 / 210}, 0, 564 * 297 / 210 + 16}},
      // To Page: the client height less 16, centred, the paper's aspect kept.
      {8, {{(600 - 484 * 210 / 297) / 2, 8, 484 * 210 / 297, 484}, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(SheetLayout(A4(c.scale)), c.layout) << c.scale;
}

TEST(PrintRulesTest, ToPageFitsANarrowBoxByWidth) {
  TSheetInput in = A4(ScaleToPage);
  in.ClientWidth = 200;
  const TSheetLayout layout = SheetLayout(in);
  EXPECT_EQ(layout.Sheet.Width, 184);
  EXPECT_EQ(layout.Sheet.Height, 184 * 297 / 210);
  EXPECT_EQ(layout.Sheet.Left, 8);
  EXPECT_EQ(layout.Sheet.Top, (500 - 184 * 297 / 210) / 2);
}

TEST(PrintRulesTest, PictureKeepsItsPhysicalSize) {
  EXPECT_EQ(PrintedSize(300, 200, 600, 600, 96), (TPrintSize{1875, 1250}));
  // Values whose products pass 2^31.
  EXPECT_EQ(PrintedSize(60000, 60000, 2400, 1200, 96), (TPrintSize{1500000, 750000}));
  EXPECT_EQ(PrintedSize(300, 200, 600, 600, 0), (TPrintSize{}));
}

TEST(PrintRulesTest, SheetAndPaperPositionsConvertBothWays) {
  EXPECT_EQ(PaperToSheet(1875, 793, 4960), 299);
  EXPECT_EQ(SheetToPaper(299, 793, 4960), 1870);
  EXPECT_EQ(PaperToSheet(5, 793, 0), 0);
  EXPECT_EQ(SheetToPaper(5, 0, 4960), 0);
  EXPECT_EQ(SheetToPaper(100000, 100000, 1LL << 40), 1LL << 40);
}

// The scroll box's keys from the middle of a 1000 × 2000 range, 10 × 20
// increments, a 300 × 400 client; every move stays inside the range.
TEST(PrintRulesTest, ScrollKeysMoveTheView) {
  const TScrollView view{500, 1000, 1000, 2000, 10, 20, 300, 400};
  struct TCase {
    TScrollKey Key;
    bool Ctrl;
    TScrollPosition Expected;
  };
  const TCase cases[] = {
      {TScrollKey::Up, false, {500, 980}},       {TScrollKey::Down, false, {500, 1020}},
      {TScrollKey::PageUp, false, {500, 620}},   {TScrollKey::PageDown, false, {500, 1380}},
      {TScrollKey::PageUp, true, {500, 0}},      {TScrollKey::PageDown, true, {500, 2000}},
      {TScrollKey::Left, false, {490, 1000}},    {TScrollKey::Right, false, {510, 1000}},
      {TScrollKey::Left, true, {210, 1000}},     {TScrollKey::Right, true, {790, 1000}},
      {TScrollKey::Home, false, {0, 1000}},      {TScrollKey::End, false, {1000, 1000}},
      {TScrollKey::Home, true, {0, 0}},          {TScrollKey::End, true, {1000, 2000}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ScrollForKey(view, c.Key, c.Ctrl), c.Expected) << int(c.Key) << (c.Ctrl ? " with Ctrl" : "");
  const TScrollView corner{5, 15, 1000, 2000, 10, 20, 300, 400};
  EXPECT_EQ(ScrollForKey(corner, TScrollKey::Up, false), (TScrollPosition{5, 0}));
  EXPECT_EQ(ScrollForKey(corner, TScrollKey::Left, true), (TScrollPosition{0, 15}));
}

}  // namespace

// A picture on a page that changed: moved back as little as needed, never
// past the top-left, and whether it fits at all.
TEST(PrintRulesTest, KeepOnPageMovesThePictureBackOntoThePage) {
  struct TCase {
    int64_t X, Y, Width, Height, PageWidth, PageHeight;
    TPagePlace Expected;
  };
  const TCase cases[] = {
      {100, 200, 50, 50, 1000, 800, {100, 200, true}},   // already on the page
      {100, 790, 50, 50, 1000, 800, {100, 750, true}},   // ran off the bottom
      {980, 10, 50, 50, 1000, 800, {950, 10, true}},     // ran off the right
      {500, 500, 1200, 50, 1000, 800, {0, 500, false}},  // wider than the page
      {500, 500, 50, 900, 1000, 800, {500, 0, false}},   // taller than the page
      {0, 0, 1000, 800, 1000, 800, {0, 0, true}},        // exactly the page
  };
  for (const TCase& c : cases)
    EXPECT_EQ(KeepOnPage(c.X, c.Y, {c.Width, c.Height}, c.PageWidth, c.PageHeight), c.Expected)
        << c.X << "," << c.Y << " " << c.Width << "x" << c.Height;
}
