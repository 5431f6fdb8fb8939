/*
 * Tests the speckle run functions against the slow reference. It checks GammaMAPPasses over a tile
 * for several passes, and GammaMAPFilter in gray, per-channel and luminosity modes with its
 * progress callback and cancel. It also checks the name and comment text built for a run. Source
 * images come from Speckled's formulas. ReferencePasses chains single ReferencePass results so
 * each pass reads the whole previous image.
 */
#include "SpeckleRun.h"

#include "RGBChan.h"
#include "SpeckleReference.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class SpeckleRunTest : public TempDirTest {};

void Speckled(TBigBitmap& image, TPixelFormat format, int width, int height) {
  if (format == pf24bit)
    MakeColour(image, width, height, [](int x, int y, int k) { return (x * 29 + y * 53 + k * 71 + x * y) % 256; });
  else
    MakeGray(image, format, width, height, [&](int x, int y) {
      // 16-bit samples are taken modulo 4000, 8-bit ones modulo 256.
      return (x * 37 + y * 91 + x * y * 7) % (format == pf8bit ? 256 : 4000);
    });
}

// The reference of N passes: each reads the whole previous result.
std::vector<std::vector<int>> ReferencePasses(const TBigBitmap& source, const TTile& tile, int x, int y, int n) {
  TBigBitmap current;
  current.Assign(&source);
  std::vector<std::vector<int>> values;
  for (int pass = 0; pass < n; ++pass) {
    // Passing the current image as both source and destination keeps pixels outside the tile at
    // the previous pass's values, which stay the original source's.
    values = ReferencePass(current, current, tile, x, y).Values;
    TBigBitmap next;
    // The next pass's input is rebuilt through MakeGray, so this chain serves gray formats only.
    MakeGray(next, source.GetPixelFormat(), source.GetWidth(), source.GetHeight(),
             [&](int c, int r) { return values[r][c]; });
    current.Assign(&next);
  }
  return values;
}

TEST_F(SpeckleRunTest, TheSecondPassReadsTheFirstInsideTheTileAndTheSourceOutside) {
  TBigBitmap source;
  Speckled(source, pf8bit, 20, 16);
  // Right and Bottom are inclusive, as the inside test below shows: columns 3 to 14 and rows 2 to
  // 11.
  const TTile tile{3, 2, 14, 11};
  TBigBitmap result;
  ASSERT_TRUE(GammaMAPPasses(source, result, tile, {5, 3}, 2, [] { return false; }));
  const auto expected = ReferencePasses(source, tile, 5, 3, 2);
  int differences = 0;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 20; ++c) {
      const bool inside = c >= tile.Left && c <= tile.Right && r >= tile.Top && r <= tile.Bottom;
      if (!inside) {
        ASSERT_EQ(At(result, c, r), At(source, c, r));
      }
      // Outside pixels already equal the reference, so this total counts differences inside the
      // tile only.
      differences += std::abs(At(result, c, r) - expected[r][c]);
    }
  // Within one rounding step on at most a stray pixel (rounding borders).
  EXPECT_LE(differences, 1);
}

TEST_F(SpeckleRunTest, GrayImagesGoThroughThePassesIntoTheResult) {
  for (TPixelFormat format : {pf8bit, pf16bit}) {
    TBigBitmap source;
  Speckled(source, format, 17, 13);
    TBigBitmap result(source, false);
    TSpeckleParams params;
    params.Window = {3, 5};
    params.Iterations = 3;
    std::vector<int> bars;
    // The tile 0,0,16,12 covers the whole 17×13 image because its far edges are inclusive.
    ASSERT_TRUE(GammaMAPFilter(source, result, {0, 0, 16, 12}, params, [&](int bar) {
      bars.push_back(bar);
      return false;
    }));
    TBigBitmap passes;
    GammaMAPPasses(source, passes, {0, 0, 16, 12}, {3, 5}, 3, [] { return false; });
    EXPECT_EQ(Rows(result), Rows(passes));
    const int pixels = 17 * 13;
    // 221 pixels give a stride of 221/100 + 1 = 3, so 221/3 = 73 queries a pass. Three passes
    // report 219 times, each on bar 1.
    EXPECT_EQ(bars, std::vector<int>(3 * (pixels / (pixels / 100 + 1)), 1)) << "about 100 queries a pass on bar 1";
  }
}

TEST_F(SpeckleRunTest, ChannelModeFiltersTheChosenChannelsWithTheirOwnWindows) {
  TBigBitmap source;
  Speckled(source, pf24bit, 15, 12);
  TSpeckleParams params;
  params.PerChannel = true;
  params.Channels[scGreen] = false;
  params.ChannelWindows[scRed] = {3, 3};
  params.ChannelWindows[scBlue] = {7, 5};
  TBigBitmap result(source, false);
  const TTile tile{0, 0, 14, 11};
  std::vector<int> bars;
  ASSERT_TRUE(GammaMAPFilter(source, result, tile, params, [&](int bar) {
    bars.push_back(bar);
    return false;
  }));
  for (int channel : {scRed, scGreen, scBlue}) {
    TBigBitmap plane, expected;
    // A filtered channel's expectation is its plane passed once with its own window. A disabled
    // channel's is the plane unchanged.
    ExtractChannel(source, plane, ChannelByte(channel));
    if (params.Channels[channel])
      GammaMAPPasses(plane, expected, tile, params.ChannelWindows[channel], 1, [] { return false; });
    else
      expected.Assign(&plane);
    for (int r = 0; r < 12; ++r)
      for (int c = 0; c < 15; ++c)
        ASSERT_EQ(At(result, c, r, ChannelByte(channel)), At(expected, c, r)) << channel << " " << c << " " << r;
  }
  // 15 × 12 = 180 pixels, so the stride is 2 and there are 90 queries. Bars 1 and 3 each report 90
  // times, and bar 2 never does while green is off.
  const int queries = 180 / (180 / 100 + 1);
  EXPECT_EQ(std::count(bars.begin(), bars.end(), 1), queries);
  EXPECT_EQ(std::count(bars.begin(), bars.end(), 2), 0);
  EXPECT_EQ(std::count(bars.begin(), bars.end(), 3), queries);
}

TEST_F(SpeckleRunTest, LuminosityModeKeepsEveryPixelOutsideTheTile) {
  TBigBitmap source;
  Speckled(source, pf24bit, 20, 14);
  TSpeckleParams params;
  params.Window = {5, 5};
  const TTile tile{4, 3, 12, 9};
  TBigBitmap result(source, false);
  ASSERT_TRUE(GammaMAPFilter(source, result, tile, params, [](int) { return false; }));
  TBigBitmap luminance, filtered;
  LuminosityImage(source, luminance, nullptr, nullptr);
  // The expectation is the luminance filtered once inside the tile. ReplaceLuminosity then puts
  // each filtered value back into the source pixel, and every pixel outside the tile is copied as
  // is.
  GammaMAPPasses(luminance, filtered, tile, {5, 5}, 1, [] { return false; });
  for (int r = 0; r < 14; ++r)
    for (int c = 0; c < 20; ++c) {
      const bool inside = c >= tile.Left && c <= tile.Right && r >= tile.Top && r <= tile.Bottom;
      uint8_t expected[3];
      const uint8_t* pixel = source.GetScanline(r) + 3 * c;
      if (inside)
        ReplaceLuminosity(static_cast<uint8_t>(At(filtered, c, r)), pixel, expected);
      else
        std::copy(pixel, pixel + 3, expected);
      for (int k = 0; k < 3; ++k) ASSERT_EQ(At(result, c, r, k), expected[k]) << c << " " << r << " " << k;
    }
}

// A cancel ends the whole run at its first query: no later pass or channel
// runs on.
TEST_F(SpeckleRunTest, ACancelStopsEveryRemainingPassAndChannel) {
  struct TCase {
    const char* Label;
    TPixelFormat Format;
    bool PerChannel;
  };
  const TCase cases[] = {{"Gray", pf8bit, false}, {"Channels", pf24bit, true}, {"Luminosity", pf24bit, false}};
  for (const TCase& c : cases) {
    TBigBitmap source;
  Speckled(source, c.Format, 30, 30);
    TSpeckleParams params;
    params.PerChannel = c.PerChannel;
    // With 650 iterations a run is only cut short by the callback. Answering true at the first
    // query must end it after exactly that one query and a false result.
    params.Iterations = 650;
    TBigBitmap result(source, false);
    int queries = 0;
    EXPECT_FALSE(GammaMAPFilter(source, result, {0, 0, 29, 29}, params, [&](int) {
      ++queries;
      return true;
    })) << c.Label;
    EXPECT_EQ(queries, 1) << c.Label;
  }
}

struct TTextCase {
  const char* Label;
  TPixelFormat Format;
  TSpeckleParams Params;
  TTile Tile;
  std::string Name;
  std::string Comment;
};

// Fixed, distinct windows for each channel let the text cases show which channel's window is
// printed.
TSpeckleParams Params(TWindowSize window, int iterations, bool perChannel = false,
                      std::vector<bool> channels = {true, true, true}) {
  TSpeckleParams params;
  params.Window = window;
  params.Iterations = iterations;
  params.PerChannel = perChannel;
  params.ChannelWindows[scRed] = {3, 5};
  params.ChannelWindows[scGreen] = {7, 9};
  params.ChannelWindows[scBlue] = {11, 3};
  for (int k = 0; k < 3; ++k) params.Channels[k] = channels[k];
  return params;
}

// The tile is noted whenever it differs from the 200×150 image. Size counts inclusive edges, so
// 109 − 10 + 1 = 100 and 69 − 20 + 1 = 50. "Iter." appears only for more than one pass. Channel
// mode lists only enabled channels with their own windows.
const TTextCase TextCases[] = {
    {"ExampleWithTile", pf8bit, Params({7, 5}, 3), {10, 20, 109, 69}, "Gamma-MAP Filter. Iter. 3",
     "Gamma-MAP Filter. Iter. 3: Win. 7x5; Tile: Start=10,20; Size=100x50;"},
    {"WholeImage16", pf16bit, Params({5, 5}, 1), {0, 0, 199, 149}, "Gamma-MAP Filter",
     "Gamma-MAP Filter: Win. 5x5;"},
    // Only the width differs from the image's: the tile is still noted.
    {"TileAsHighAsTheImage", pf8bit, Params({3, 3}, 2), {0, 0, 99, 149}, "Gamma-MAP Filter. Iter. 2",
     "Gamma-MAP Filter. Iter. 2: Win. 3x3; Tile: Start=0,0; Size=100x150;"},
    {"Channels", pf24bit, Params({5, 5}, 1, true, {true, false, true}), {0, 0, 199, 149}, "Gamma-MAP Filter",
     "Gamma-MAP Filter (RGB): R(Win. 3x5); B(Win. 11x3);"},
    {"Luminosity", pf24bit, Params({9, 7}, 12), {0, 0, 199, 149}, "Gamma-MAP Filter. Iter. 12",
     "Gamma-MAP Filter. Iter. 12 (Luminosity): Win. 9x7;"},
};

class SpeckleTextTest : public ::testing::TestWithParam<TTextCase> {};

TEST_P(SpeckleTextTest, NameAndComment) {
  const TTextCase& c = GetParam();
  EXPECT_EQ(SpeckleName(c.Params.Iterations), c.Name);
  EXPECT_EQ(SpeckleComment(c.Format, 200, 150, c.Tile, c.Params), c.Comment);
}

// Each instance is named after its Label, so a failure names its case.
INSTANTIATE_TEST_SUITE_P(Runs, SpeckleTextTest, ::testing::ValuesIn(TextCases),
                         [](const auto& info) { return std::string(info.param.Label); });

}  // namespace
