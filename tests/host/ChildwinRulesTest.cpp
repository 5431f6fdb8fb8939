/*
 * Checks the pure rules behind an image child window: zoom steps and titles, pixel read-out text,
 * selection and fragment texts, which colour depths may be dropped onto which, the zoom view's
 * half size, and CutFragment with its palette, clipping, kind, mask and progress. Images are built
 * in memory with Allocate or MakePatterned and compared row by row with Rows.
 */
#include "ChildwinRules.h"

#include "TestImages.h"

#include "Biggraphics/GSIImage.h"

#include <gtest/gtest.h>

namespace {

class ChildwinRulesTest : public TempDirTest {};

// Indices 0–6 give 200, 150, 100, 75, 50, 25 and 10 %. Indices outside that range clamp, so −3
// acts as 0 and 9 acts as 6.
TEST(ChildwinZoomTest, StepsGiveSizesAndTitles) {
  struct Case {
    int index;
    int width, height;  // of a 300 × 200 image
    const char* title;
  };
  const Case cases[] = {
      {0, 600, 400, "a.gsi @ 200%"}, {1, 450, 300, "a.gsi @ 150%"}, {2, 300, 200, "a.gsi @ 100%"},
      {3, 225, 150, "a.gsi @ 75%"},  {4, 150, 100, "a.gsi @ 50%"},  {5, 75, 50, "a.gsi @ 25%"},
      {6, 30, 20, "a.gsi @ 10%"},    {-3, 600, 400, "a.gsi @ 200%"}, {9, 30, 20, "a.gsi @ 10%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZoomedLength(300, c.index), c.width) << c.index;
    EXPECT_EQ(ZoomedLength(200, c.index), c.height) << c.index;
    EXPECT_EQ(ZoomTitle("a.gsi", c.index), c.title) << c.index;
  }
  // Truncated, not rounded: 0.75 × 3 = 2.25, 0.1 × 19 = 1.9.
  EXPECT_EQ(ZoomedLength(3, 3), 2);
  EXPECT_EQ(ZoomedLength(19, 6), 1);
}

TEST_F(ChildwinRulesTest, PixelReadoutByFormat) {
  TBigBitmap mono;
  mono.Allocate(pf1bit, 16, 2, nullptr);
  // 0x80 sets only the high bit, which is pixel 0 of row 1, read as 255. Pixels 1 and 7 read 0.
  mono.GetScanline(1)[0] = 0x80;
  TBigBitmap gray;
  gray.Allocate(pf8bit, 4, 4, nullptr);
  gray.GetScanline(2)[3] = 7;
  TBigBitmap deep;
  deep.Allocate(pf16bit, 4, 4, nullptr);
  reinterpret_cast<uint16_t*>(deep.GetScanline(1))[2] = 40000;
  TBigBitmap colour;
  colour.Allocate(pf24bit, 4, 4, nullptr);
  uint8_t* pixel = colour.GetScanline(3) + 3;
  // Pixel 1 of row 3 occupies bytes 3–5, stored blue, green, red, while the read-out prints red,
  // green, blue.
  pixel[0] = 3;    // blue
  pixel[1] = 20;   // green
  pixel[2] = 100;  // red
  TBigBitmap nibbles;
  nibbles.Allocate(pf4bit, 4, 4, nullptr);

  struct Case {
    const TBigBitmap* image;
    int x, y, zoom;
    const char* text;  // null: no read-out
  };
  // At zoom 0 (200 %), control point (7, 5) maps to pixel (3, 2). A 4-bit image gets no read-out,
  // and (4, 0) and (0, −1) fall off the 4 × 4 image.
  const Case cases[] = {
      {&mono, 0, 1, 2, "X:   0   Y:   1 - 255"},
      {&mono, 1, 1, 2, "X:   1   Y:   1 - 0"},
      {&mono, 7, 1, 2, "X:   7   Y:   1 - 0"},
      {&gray, 3, 2, 2, "X:   3 Y:   2 -   7"},
      {&gray, 7, 5, 0, "X:   3 Y:   2 -   7"},   // 200 %: control pixels halve
      {&gray, 1, 1, 6, nullptr},                   // (10, 10) at 10 %: off the image
      {&deep, 2, 1, 2, "X:   2 Y:   1 - 40000 \u2192 64"},  // 40000 = 0x9C40: low byte under mask 255
      {&colour, 1, 3, 2, "X:  1 Y:  3 - 100, 20,  3"},
      {&nibbles, 1, 1, 2, nullptr},
      {&gray, 4, 0, 2, nullptr},
      {&gray, 0, -1, 2, nullptr},
  };
  for (const Case& c : cases) {
    const auto text = PixelReadout(*c.image, c.x, c.y, c.zoom);
    if (c.text == nullptr)
      EXPECT_FALSE(text.has_value()) << c.x << "," << c.y;
    else
      EXPECT_EQ(text.value_or("none"), c.text);
  }
}

// Under mask 0xFF00, 1523 = 0x05F3 shows as 5. A level table, when passed, replaces that:
// levels[1523] = 87 is shown.
TEST_F(ChildwinRulesTest, SixteenBitReadoutFollowsTheShownView) {
  TBigBitmap deep;
  deep.Allocate(pf16bit, 2, 1, nullptr);
  reinterpret_cast<uint16_t*>(deep.GetScanline(0))[1] = 1523;
  deep.SetBitMask(0xFF00);
  EXPECT_EQ(PixelReadout(deep, 1, 0, 2).value_or(""), "X:   1 Y:   0 - 1523 \u2192 5");  // high byte of 0x05F3
  std::vector<uint8_t> levels(65536);
  levels[1523] = 87;
  EXPECT_EQ(PixelReadout(deep, 1, 0, 2, &levels).value_or(""), "X:   1 Y:   0 - 1523 \u2192 87");
}

TEST(ChildwinTextsTest, SelectionSizeAndFragmentComment) {
  EXPECT_EQ(SelectionSizeText(40, 60), "X:  40   Y:  60");
  EXPECT_EQ(FragmentComment(40, 10, 60, 40),
            "By Fragmet Extraction: Top - 40; Left - 10; Height - 60; Width - 40;");
}

// Accepted pairs are equal depths among 1, 8, 16 and 24, plus 1→8 and 8→24. Every other pair is
// refused.
TEST(ChildwinDropTest, RefusedPairs) {
  struct Case {
    int dragged, target;
    bool accepted;
  };
  const Case cases[] = {
      {8, 8, true},   {24, 24, true}, {16, 16, true}, {1, 1, true},   {1, 8, true},   {8, 24, true},
      {8, 1, false},  {24, 8, false}, {24, 1, false}, {1, 24, false}, {16, 24, false}, {1, 16, false},
      {16, 8, false}, {24, 16, false}, {8, 16, false}, {16, 1, false},
      // Depths no operation handles are refused even in pairs.
      {4, 4, false},  {15, 15, false}, {32, 32, false}, {4, 8, false}, {1, 4, false},
  };
  for (const Case& c : cases) EXPECT_EQ(DropAccepted(c.dragged, c.target), c.accepted) << c.dragged << "→" << c.target;
}

// The half size is length / (2·factor): 100/4 = 25, 100/8 = 12.5→12, 56/16 = 3.5→4, rounding
// halves to even.
TEST(ChildwinZoomViewTest, HalfSizeRoundsHalvesToEven) {
  EXPECT_EQ(ZoomViewHalfSize(100, 2), 25);
  EXPECT_EQ(ZoomViewHalfSize(100, 4), 12);  // 12.5 → 12
  EXPECT_EQ(ZoomViewHalfSize(120, 4), 15);
  EXPECT_EQ(ZoomViewHalfSize(56, 8), 4);    // 3.5 → 4
}

TEST_F(ChildwinRulesTest, CutFragmentCopiesTheRectangle) {
  for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf16bit, pf24bit}) {
    TBigBitmap image;
    MakePatterned(image, format, 50, 120, 3);
    // Corners as dragged from (50, 40) to (10, 100).
    auto fragment = CutFragment(image, {50, 40, 10, 100}, false);
    ASSERT_TRUE(fragment) << format;
    EXPECT_EQ(fragment->GetWidth(), 40);
    EXPECT_EQ(fragment->GetHeight(), 60);
    EXPECT_EQ(fragment->GetPixelFormat(), format);
    TBigBitmap expected;
    expected.Allocate(format, 40, 60, nullptr);
    CopyBitmapRect(image, 10, 40, expected, 0, 0, 40, 60);
    EXPECT_EQ(Rows(*fragment), Rows(expected)) << format;
  }
}

// The kept palette has red at entry 127. With the gray request, entry 127 becomes level 127.
TEST_F(ChildwinRulesTest, CutFragmentPalettesAndClipping) {
  TBigBitmap image;
  MakePatterned(image, pf8bit, 20, 20);
  image.SetPalette(CreateColoredPalette(127));
  auto kept = CutFragment(image, {0, 0, 5, 5}, false);
  auto gray = CutFragment(image, {0, 0, 5, 5}, true);
  EXPECT_EQ(kept->ColorTable()[127].rgbRed, 255);
  EXPECT_EQ(kept->ColorTable()[127].rgbGreen, 0);
  EXPECT_EQ(gray->ColorTable()[127].rgbGreen, 127);

  // A 1-bit image keeps black and white under the gray-palette request.
  TBigBitmap mono;
  MakePatterned(mono, pf1bit, 16, 4);
  auto bits = CutFragment(mono, {0, 0, 8, 4}, true);
  EXPECT_EQ(bits->ColorTable()[1].rgbRed, 255);

  // Clipped to the image; nothing on it gives nothing.
  auto clipped = CutFragment(image, {-5, -5, 30, 8}, false);
  EXPECT_EQ(clipped->GetWidth(), 20);
  EXPECT_EQ(clipped->GetHeight(), 8);
  EXPECT_EQ(CutFragment(image, {25, 0, 40, 10}, false), nullptr);
  EXPECT_EQ(CutFragment(image, {5, 5, 5, 10}, false), nullptr);
}

// The fragment and CopyOfImage both stay TGSIImage and keep the 0x0FF0 bit mask.
TEST_F(ChildwinRulesTest, CutFragmentKeepsTheKindAndMask) {
  TGSIImage image;
  MakePatterned(image, pf16bit, 8, 8);
  image.SetBitMask(0x0FF0);
  auto fragment = CutFragment(image, {1, 1, 5, 5}, true);
  EXPECT_NE(dynamic_cast<TGSIImage*>(fragment.get()), nullptr);
  EXPECT_EQ(fragment->GetBitMask(), 0x0FF0u);
  auto copy = CopyOfImage(image);
  EXPECT_NE(dynamic_cast<TGSIImage*>(copy.get()), nullptr);
  EXPECT_EQ(Rows(*copy), Rows(image));
}

// Over 300 rows, the reported percentages must never go down and must end at 100.
TEST_F(ChildwinRulesTest, CutFragmentReportsProgress) {
  TBigBitmap image;
  MakePatterned(image, pf8bit, 10, 300);
  std::vector<int> percents;
  CutFragment(image, {0, 0, 10, 300}, false, [&](int percent) { percents.push_back(percent); });
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
}

}  // namespace
