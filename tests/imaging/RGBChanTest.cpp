/*
 * Tests the colour-channel routines: the per-pixel luminosity formula and its inverse, splitting a
 * 24-bit image into 8-bit channels and merging them back, swapping red and blue, building
 * luminosity images, and copying pixels. Pixels are laid out blue, green, red, so byte k of a
 * pixel is channel k. The image routines take an optional callback and a context pointer, and the
 * tests check when they call it and that a true answer stops the work part way through. Each test
 * builds its own images with MakePatterned, so the tests don't depend on one another.
 */
#include "RGBChan.h"

#include "tests/Biggraphics/TestImages.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

class RGBChanTest : public TempDirTest {};

// The luminosity as written in extended precision, for comparison with the
// routine's own evaluation.
uint8_t ReferenceLuminosity(int red, int green, int blue) {
  // 0.299 + 0.588 + 0.113 sum to exactly 1, so a gray pixel v gives v + 0.00001, which rounds back
  // to v. The 0.00001 pushes an exact .5 away from the even neighbour that nearbyint would
  // otherwise pick.
  long double y = 0.299L * red + 0.588L * green + 0.113L * blue + 0.00001L;
  return static_cast<uint8_t>(std::nearbyint(y));
}

struct TLuminosityCase {
  uint8_t Red, Green, Blue, Expected;
};

TEST(PixelLuminosity, PrimariesAndExtremes) {
  const TLuminosityCase cases[] = {
      {255, 0, 0, 76},     // 76.245
      {0, 255, 0, 150},    // 149.94
      {0, 0, 255, 29},     // 28.815
      {255, 255, 255, 255},
      {0, 0, 0, 0},
      {10, 0, 0, 3},       // 2.99 + 0.00001
      {0, 0, 5, 1},        // 0.565
  };
  for (const auto& c : cases) {
    // The bytes are stored in blue, green, red order, so red goes last.
    const uint8_t pixel[3] = {c.Blue, c.Green, c.Red};
    EXPECT_EQ(PixelLuminosity(pixel), c.Expected) << int(c.Red) << "," << int(c.Green) << "," << int(c.Blue);
  }
}

// Every one of the 2^24 pixels: the 0.00001 breaks exact halves upwards, and
// a pixel whose bytes are equal keeps its value.
TEST(PixelLuminosity, EveryPixelMatchesTheExtendedFormula) {
  int mismatches = 0;
  for (int red = 0; red < 256; ++red)
    for (int green = 0; green < 256; ++green)
      for (int blue = 0; blue < 256; ++blue) {
        const uint8_t pixel[3] = {static_cast<uint8_t>(blue), static_cast<uint8_t>(green),
                                  static_cast<uint8_t>(red)};
        // Every mismatch is counted, but only the first four are reported, so a broken formula
        // doesn't flood the log with 16 million failures.
        if (PixelLuminosity(pixel) != ReferenceLuminosity(red, green, blue) && ++mismatches < 5)
          ADD_FAILURE() << "pixel " << red << "," << green << "," << blue;
      }
  EXPECT_EQ(mismatches, 0);
  // The grays are checked on their own because they are the case that rounding must not move.
  for (int v = 0; v < 256; ++v) {
    const uint8_t gray[3] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)};
    EXPECT_EQ(PixelLuminosity(gray), v);
  }
}

// A gray pixel has no chroma, so only the luminance and the added 1 remain.
TEST(ReplaceLuminosity, GrayPixelTakesTheLuminancePlusOne) {
  for (int v : {0, 1, 77, 128, 254, 255})
    for (int luminance = 0; luminance < 256; ++luminance) {
      const uint8_t gray[3] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)};
      uint8_t out[3];
      ReplaceLuminosity(static_cast<uint8_t>(luminance), gray, out);
      // Each channel gets luminance + 1, capped at 255. A luminance of 254 or 255 therefore gives
      // 255.
      const int expected = std::min(luminance + 1, 255);
      ASSERT_EQ((std::array<int, 3>{out[0], out[1], out[2]}), (std::array<int, 3>{expected, expected, expected}))
          << "gray " << v << ", luminance " << luminance;
    }
}

// Pure red: I = 0.596·255, Q = 0.211·255. With its own luminosity 76 the
// channels come to 255.7, 0.85 and 0.54; with 0 to 179.7 and two negatives.
TEST(ReplaceLuminosity, ColouredPixelRoundTripsThroughYiq) {
  struct {
    uint8_t Luminance;
    std::array<int, 3> BlueGreenRed;
  } cases[] = {{76, {1, 1, 255}}, {0, {0, 0, 180}}};
  for (const auto& c : cases) {
    const uint8_t red[3] = {0, 0, 255};
    uint8_t out[3];
    ReplaceLuminosity(c.Luminance, red, out);
    EXPECT_EQ((std::array<int, 3>{out[0], out[1], out[2]}), c.BlueGreenRed) << int(c.Luminance);
  }
  // In place: `out` may be the pixel itself.
  uint8_t pixel[3] = {0, 0, 255};
  // Passing the same array as input and output must give the same result as a separate output
  // array. This means the routine has to read all three bytes before it writes any of them.
  ReplaceLuminosity(76, pixel, pixel);
  EXPECT_EQ((std::array<int, 3>{pixel[0], pixel[1], pixel[2]}), (std::array<int, 3>{1, 1, 255}));
}

TEST_F(RGBChanTest, SplitAndMergeGiveBackTheImage) {
  TBigBitmap colour;
  MakePatterned(colour, pf24bit, 7, 5);
  TBigBitmap channels[3];
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(ExtractChannel(colour, channels[k], k));
    EXPECT_EQ(channels[k].GetPixelFormat(), pf8bit);
    EXPECT_EQ(channels[k].ColorTable().size(), 256u);
    // Each channel image is 8-bit with a 256-entry gray palette, so entry 200 has green equal to
    // 200.
    EXPECT_EQ(channels[k].ColorTable()[200].rgbGreen, 200);
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 7; ++c)
        ASSERT_EQ(channels[k].GetScanline(r)[c], colour.GetScanline(r)[3 * c + k]) << k << " " << r << " " << c;
  }
  TBigBitmap merged;
  // The merge target is filled with a different pattern (99), so the final equality can only hold
  // if every byte of every channel was overwritten.
  MakePatterned(merged, pf24bit, 7, 5, 99);
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(InsertChannel(merged, channels[k], k));
  EXPECT_EQ(Rows(merged), Rows(colour));
}

// Swapping red and blue moves byte 2 to byte 0; twice gives the pixels back.
TEST_F(RGBChanTest, SwapExchangesTheRedAndBlueChannels) {
  TBigBitmap colour;
  MakePatterned(colour, pf24bit, 6, 3);
  TBigBitmap swapped;
  // The swap works in place on a copy, so the original stays available to compare against.
  swapped.Assign(&colour);
  SwapRBColorChannels(swapped);
  TBigBitmap red, blueAfter;
  ExtractChannel(colour, red, 2);
  ExtractChannel(swapped, blueAfter, 0);
  EXPECT_EQ(Rows(blueAfter), Rows(red));
  SwapRBColorChannels(swapped);
  EXPECT_EQ(Rows(swapped), Rows(colour));
}

TEST_F(RGBChanTest, InsertChannelKeepsTheOtherBytesAndStaysInsideASmallerSource) {
  TBigBitmap colour;
  MakePatterned(colour, pf24bit, 5, 4);
  const auto before = Rows(colour);
  TBigBitmap small;
  MakePatterned(small, pf8bit, 3, 2, 7);
  ASSERT_TRUE(InsertChannel(colour, small, 1));
  const auto after = Rows(colour);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c)
      for (int k = 0; k < 3; ++k) {
        // Only channel 1 of the top-left 3 × 2 block, the part covered by the smaller source, may
        // change. Every other byte must keep its old value.
        const bool written = k == 1 && r < 2 && c < 3;
        const uint8_t expected = written ? small.GetScanline(r)[c] : before[r][3 * c + k];
        ASSERT_EQ(after[r][3 * c + k], expected) << r << " " << c << " " << k;
      }
}

TEST_F(RGBChanTest, ChannelRoutinesRefuseOtherFormats) {
  TBigBitmap gray, colour, target;
  MakePatterned(gray, pf8bit, 4, 4);
  MakePatterned(colour, pf24bit, 4, 4);
  MakePatterned(target, pf8bit, 2, 2, 5);
  const auto targetBefore = Rows(target);
  const auto colourBefore = Rows(colour);
  // Extraction needs a 24-bit source and a channel index from 0 to 2.
  EXPECT_FALSE(ExtractChannel(gray, target, 0));
  EXPECT_FALSE(ExtractChannel(colour, target, 3));
  EXPECT_FALSE(LuminosityImage(gray, target, nullptr, nullptr));
  EXPECT_EQ(Rows(target), targetBefore);
  // The source passed to InsertChannel must be 8-bit. Here a 24-bit image is refused, and so is
  // the channel index −1.
  EXPECT_FALSE(InsertChannel(colour, colour, 0));
  EXPECT_FALSE(InsertChannel(colour, gray, -1));
  EXPECT_EQ(Rows(colour), colourBefore);
}

struct TQueryLog {
  int Calls = 0;
  // The callback returns true, meaning stop, only when Calls reaches StopAt. With StopAt 0 it
  // never returns true, because Calls is 1 or more by the time it is compared.
  int StopAt = 0;  // answer true on this call (0: never)
};

bool CountQuery(void* context) {
  auto* log = static_cast<TQueryLog*>(context);
  ++log->Calls;
  return log->Calls == log->StopAt;
}

// Counts progress steps through the context pointer. It returns nothing, so it can't stop the
// work.
void CountStep(void* bar) { ++*static_cast<int*>(bar); }

// The query comes once before the work and then each time ⌈W·H ÷ 100⌉ more
// pixels are done.
TEST_F(RGBChanTest, LuminosityImageAsksAtEachHundredth) {
  struct {
    int Width, Height, Calls;
  } cases[] = {
      {10, 10, 1 + 100},  // interval 1
      {25, 10, 1 + 83},   // interval 3: 250 ÷ 3
      {7, 3, 1 + 21},     // below 100 pixels: after every pixel
      {40, 30, 1 + 100},  // interval 12, rows of 40 end inside an interval
  };
  for (const auto& c : cases) {
    TBigBitmap colour, gray;
    MakePatterned(colour, pf24bit, c.Width, c.Height);
    TQueryLog log;
    ASSERT_TRUE(LuminosityImage(colour, gray, CountQuery, &log));
    EXPECT_EQ(log.Calls, c.Calls) << c.Width << "x" << c.Height;
    // The luminosity image must match PixelLuminosity at every pixel, including pixels that fall
    // in the last, shorter interval.
    for (int r = 0; r < c.Height; ++r)
      for (int col = 0; col < c.Width; ++col)
        ASSERT_EQ(gray.GetScanline(r)[col], PixelLuminosity(colour.GetScanline(r) + 3 * col));
  }
}

TEST_F(RGBChanTest, LuminosityImageStopsWhenAsked) {
  TBigBitmap colour, gray;
  MakePatterned(colour, pf24bit, 40, 30);  // 12 pixels between questions
  MakeGrayImage(gray, 40, 30);
  // Every pixel is set to 7 first, so any pixel the routine didn't write can be told apart.
  for (int r = 0; r < 30; ++r) std::fill_n(gray.GetScanline(r), 40, uint8_t{7});
  TQueryLog first{0, 1};
  // The first question comes before any pixel is done, so stopping there leaves the whole image
  // unwritten.
  EXPECT_FALSE(LuminosityImage(colour, gray, CountQuery, &first));
  EXPECT_EQ(gray.GetScanline(0)[0], 7);

  TQueryLog third{0, 3};  // after the second run of 12 pixels
  EXPECT_FALSE(LuminosityImage(colour, gray, CountQuery, &third));
  for (int i = 0; i < 40; ++i) {
    // Question 1 comes before the work, question 2 after pixels 0–11 and question 3 after pixels
    // 12–23. So pixels 0 to 23 are written and the rest of row 0 still holds 7.
    const uint8_t expected = i < 24 ? PixelLuminosity(colour.GetScanline(0) + 3 * i) : 7;
    ASSERT_EQ(gray.GetScanline(0)[i], expected) << i;
  }
  EXPECT_EQ(gray.GetScanline(1)[0], 7);
}

TEST_F(RGBChanTest, SetLuminosityChannelReplacesEachPixelsLuminance) {
  TBigBitmap light, colour, result;
  MakePatterned(light, pf8bit, 12, 10, 3);
  MakePatterned(colour, pf24bit, 12, 10, 4);
  int steps = 0;
  ASSERT_TRUE(SetLuminosityChannel(light, colour, result, CountStep, &steps));
  // 120 pixels ÷ 100 is 1.2, which rounds up to an interval of 2, giving 120 ÷ 2 = 60 steps.
  EXPECT_EQ(steps, 60);  // 120 pixels: a step after every ⌈1.2⌉ = 2
  ASSERT_EQ(result.GetPixelFormat(), pf24bit);
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 12; ++c) {
      uint8_t expected[3];
      // The expected value for each pixel is ReplaceLuminosity applied to the colour pixel with
      // the light image's byte at the same position.
      ReplaceLuminosity(light.GetScanline(r)[c], colour.GetScanline(r) + 3 * c, expected);
      ASSERT_EQ(std::vector<uint8_t>(result.GetScanline(r) + 3 * c, result.GetScanline(r) + 3 * c + 3),
                std::vector<uint8_t>(expected, expected + 3));
    }
  TBigBitmap stopped;
  TQueryLog log{0, 1};
  EXPECT_FALSE(SetLuminosityChannel(light, colour, stopped, CountQuery, &log));
  // A callback that answers true on its first call stops the routine before any more calls, and
  // the routine returns false.
  EXPECT_EQ(log.Calls, 1);
}

TEST_F(RGBChanTest, CopyPixelsCopiesEachFormatsRowBytes) {
  // The copy must keep the pixel format, every row's bytes and the palette size for each of these
  // formats.
  for (TPixelFormat format : {pf1bit, pf8bit, pf16bit, pf24bit}) {
    TBigBitmap source, copy;
    MakePatterned(source, format, 13, 3);
    ASSERT_TRUE(CopyPixels(source, copy)) << PixelFormatName(format);
    EXPECT_EQ(copy.GetPixelFormat(), format);
    EXPECT_EQ(Rows(copy), Rows(source)) << PixelFormatName(format);
    EXPECT_EQ(copy.ColorTable().size(), source.ColorTable().size());
  }
  TBigBitmap wide, copy;
  MakePatterned(wide, pf32bit, 3, 3);
  // 32-bit images are refused, and the target is left empty.
  EXPECT_FALSE(CopyPixels(wide, copy));
  EXPECT_TRUE(copy.GetEmpty());
}

}  // namespace

// In a channel window's caption, the channel letter is followed by a space and the file name.
// Split RGB comments put the letter directly before the name, while CMYK, luminosity and swap
// comments repeat the caption text. Merged windows have no comment.
TEST(ChannelWindows, NamesAndCommentsOfEachCommand) {
  struct Case {
    const char* Name;
    std::vector<TChannelWindow> Got;
    std::vector<TChannelWindow> Expected;
  };
  const Case cases[] = {
      {"SplitRgb", SplitChannelWindows("a.bmp", false),
       {{"R a.bmp", "Ra.bmp"}, {"G a.bmp", "Ga.bmp"}, {"B a.bmp", "Ba.bmp"}}},
      {"SplitCmyk", SplitChannelWindows("c.tif", true),
       {{"C c.tif", "C c.tif"}, {"M c.tif", "M c.tif"}, {"Y c.tif", "Y c.tif"}, {"K c.tif", "K c.tif"}}},
      {"Luminosity", {LuminosityChannelWindow("a.bmp")}, {{"Y a.bmp", "Y a.bmp"}}},
      {"Swap", {SwappedChannelsWindow("a.bmp")}, {{"Swapped R/B a.bmp", "Swapped Red & Blue Cannels a.bmp"}}},
      {"MergeRgb", {MergedChannelsWindow(false)}, {{"Merged RGB", ""}}},
      {"MergeCmyk", {MergedChannelsWindow(true)}, {{"Merged CMYK", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The sizes are compared first so that the loop below never indexes past the end of either
    // vector.
    ASSERT_EQ(c.Got.size(), c.Expected.size());
    for (size_t i = 0; i < c.Got.size(); ++i) {
      EXPECT_EQ(c.Got[i].Caption, c.Expected[i].Caption);
      EXPECT_EQ(c.Got[i].Comment, c.Expected[i].Comment);
    }
  }
}
