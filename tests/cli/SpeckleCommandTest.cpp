/*
 * Checks the `speckle` command end to end. Each RunCases entry writes a fixture BMP, runs teskcli
 * with its options and compares the two stdout lines (run name and comment). It then runs
 * GammaMAPFilter in process, on the same image with the tile and parameters the options should
 * parse to, and requires byte-equal rows. SpeckleParFileTest writes `.par` INI text to show how
 * file values combine with typed options, and that a section for another image kind is refused.
 * UsageCases lists bad options that must exit 2 with a message and no output file.
 */
#include "TeskcliHarness.h"

#include "Biggraphics/Biggraphics.h"
#include "SpeckleRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// 21 × 13 pixels, so the whole-image tile is {0, 0, 20, 12}.
const TBmpFixture Gray8{.Width = 21, .Height = 13, .Bits = 8, .Colors = GrayColors(256)};
const TBmpFixture Gray16{
    .Width = 9, .Height = 7, .Bits = 16, .Compression = BI_BITFIELDS, .Masks = {0xFFFF, 0xFFFF, 0xFFFF}};
const TBmpFixture Rgb24{.Width = 30, .Height = 11, .Bits = 24};

// `Tile` and `Params` are what the command is expected to parse the options into. `Name` and
// `Comment` are the exact two stdout lines.
struct TRunCase {
  const char* Label;
  TBmpFixture Fixture;
  std::vector<std::string> Options;
  // Inclusive corners: `--tile 1,2,7,6` gives Start=1,2 and Size = (7−1+1) × (6−2+1) = 7x5.
  TTile Tile;
  TSpeckleParams Params;
  std::string Name;
  std::string Comment;
};

// Lets gtest print a case by its label instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const TRunCase& c) { return out << c.Label; }

// Builds the parameters the command should produce. The defaults are 5 × 5 channel windows and all
// three channels on, and `channels` must hold at least three flags.
TSpeckleParams Params(TWindowSize window, int iterations, bool perChannel = false,
                      std::vector<bool> channels = {true, true, true}, TWindowSize red = {5, 5},
                      TWindowSize green = {5, 5}, TWindowSize blue = {5, 5}) {
  TSpeckleParams params;
  params.Window = window;
  params.Iterations = iterations;
  params.PerChannel = perChannel;
  params.ChannelWindows[scRed] = red;
  params.ChannelWindows[scGreen] = green;
  params.ChannelWindows[scBlue] = blue;
  for (int k = 0; k < 3; ++k) params.Channels[k] = channels[k];
  return params;
}

// The name gains "Iter. 2" only when iterations exceed 1. `3X5` shows that an upper-case X is
// accepted. In "Channels", `bR` selects red and blue in either case. Red takes `--window` 3x3 as
// its default, and green's 11x11 is given but left out of the comment because green is not run.
const TRunCase RunCases[] = {
    {"Gray8", Gray8, {"--window", "5x3", "--iterations", "2"}, {0, 0, 20, 12}, Params({5, 3}, 2),
     "Gamma-MAP Filter. Iter. 2", "Gamma-MAP Filter. Iter. 2: Win. 5x3;"},
    {"Gray16Tile", Gray16, {"--window", "3X5", "--tile", "1,2,7,6"}, {1, 2, 7, 6}, Params({3, 5}, 1),
     "Gamma-MAP Filter", "Gamma-MAP Filter: Win. 3x5; Tile: Start=1,2; Size=7x5;"},
    {"Luminosity", Rgb24, {"--window", "7x7"}, {0, 0, 29, 10}, Params({7, 7}, 1), "Gamma-MAP Filter",
     "Gamma-MAP Filter (Luminosity): Win. 7x7;"},
    // --window-r/-g/-b default to --window; only the named channels run.
    {"Channels", Rgb24, {"--channels", "bR", "--window", "3x3", "--window-b", "9x5", "--window-g", "11x11"},
     {0, 0, 29, 10}, Params({3, 3}, 1, true, {true, false, true}, {3, 3}, {11, 11}, {9, 5}), "Gamma-MAP Filter",
     "Gamma-MAP Filter (RGB): R(Win. 3x3); B(Win. 9x5);"},
    // Without --window the dialog's 5 × 5.
    {"Defaults", Gray8, {}, {0, 0, 20, 12}, Params({5, 5}, 1), "Gamma-MAP Filter", "Gamma-MAP Filter: Win. 5x5;"},
};

class SpeckleCommandTest : public TTeskcliTest, public ::testing::WithParamInterface<TRunCase> {};

// The output holds what the filter's own run gives for the same image and
// parameters, and the two lines are the run's name and comment.
TEST_P(SpeckleCommandTest, FiltersAndPrintsNameAndComment) {
  const TRunCase& c = GetParam();
  std::vector<std::string> args = {"speckle", WriteBmp("in.bmp", c.Fixture), PathOf("out.bmp")};
  args.insert(args.end(), c.Options.begin(), c.Options.end());

  TRunResult run = RunTeskcli(args);

  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, c.Name + "\n" + c.Comment + "\n");
  EXPECT_EQ(run.Err, "");
  TBigBitmap source, expected, result;
  source.LoadFromFile(PathOf("in.bmp"));
  // `expected` starts as a copy of the source, and the filter writes its result into it.
  expected.Assign(&source);
  // The callback takes an int and always returns false.
  ASSERT_TRUE(GammaMAPFilter(source, expected, c.Tile, c.Params, [](int) { return false; }));
  result.LoadFromFile(PathOf("out.bmp"));
  ASSERT_EQ(result.GetPixelFormat(), source.GetPixelFormat());
  // Only each row's used bytes are compared, so padding at the end of BMP rows cannot cause a
  // mismatch.
  for (int r = 0; r < source.GetHeight(); ++r)
    ASSERT_EQ(UsedBytes(result.GetScanline(r), c.Fixture.Width, c.Fixture.Bits),
              UsedBytes(expected.GetScanline(r), c.Fixture.Width, c.Fixture.Bits))
        << "row " << r;
}

// Names each instantiated test after its case label.
INSTANTIATE_TEST_SUITE_P(Runs, SpeckleCommandTest, ::testing::ValuesIn(RunCases),
                         [](const auto& info) { return std::string(info.param.Label); });

class SpeckleParFileTest : public TTeskcliTest {
 protected:
  std::string WritePar(const std::string& text) {
    const std::string name = PathOf("p.par");
    // Binary mode keeps the `\r\n` line ends exactly as given.
    std::ofstream(name, std::ios::binary) << text;
    return name;
  }
};

// The section name matches the 8-bit image. The file's 8 × 3 window becomes 7 × 3, and a typed
// `--window` then overrides the file.
TEST_F(SpeckleParFileTest, TakesTheFilesWindowsCheckedAndTypedOptionsWin) {
  const std::string in = WriteBmp("in.bmp", Gray8);
  // 8 becomes 7, as the dialog's edit makes it.
  const std::string par = WritePar("[GammaMAPFilter8]\r\nSpinEdit7_Value=8\r\nSpinEdit8_Value=3\r\n");
  TRunResult run = RunTeskcli({"speckle", in, PathOf("out.bmp"), "--par", par});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.OutLines().at(1), "Gamma-MAP Filter: Win. 7x3;");
  run = RunTeskcli({"speckle", in, PathOf("out.bmp"), "--par", par, "--window", "9x9"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.OutLines().at(1), "Gamma-MAP Filter: Win. 9x9;");
}

// The section names a 24-bit filter while the input is 8-bit, so the run exits 1 and writes no
// output.
TEST_F(SpeckleParFileTest, AFileForAnotherImageKindIsRefused) {
  const std::string par = WritePar("[GammaMAPFilter24]\nSpinEdit7_Value=3\n");
  TRunResult run = RunTeskcli({"speckle", WriteBmp("in.bmp", Gray8), PathOf("out.bmp"), "--par", par});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "teskcli: " + par + ": Parameters not for this Algorithm\n");
  EXPECT_FALSE(std::filesystem::exists(PathOf("out.bmp")));
}

struct TUsageCase {
  const char* Label;
  TBmpFixture Fixture;
  std::vector<std::string> Options;
};

std::ostream& operator<<(std::ostream& out, const TUsageCase& c) { return out << c.Label; }

// 8 × 6 pixels, small enough that a 9-wide or 7-high window does not fit.
const TBmpFixture Small{.Width = 8, .Height = 6, .Bits = 8, .Colors = GrayColors(256)};
const TBmpFixture SmallRgb{.Width = 8, .Height = 6, .Bits = 24};

// A 13-wide window is refused even on a 21-wide image. `TileOutside` uses column 21, one past the
// last index 20. `TileReversed` has right < left. Channels are refused on a gray image, and 65536
// iterations is out of range.
const TUsageCase UsageCases[] = {
    {"EvenWindow", Gray8, {"--window", "4x5"}},
    {"WindowTooLarge", Gray8, {"--window", "13x3"}},
    {"WindowTooSmall", Gray8, {"--window", "1x3"}},
    {"WindowNotXxY", Gray8, {"--window", "5"}},
    {"WindowWiderThanImage", Small, {"--window", "9x5"}},
    {"WindowHigherThanImage", Small, {"--window", "7x7"}},
    {"ChannelWindowTooLarge", Rgb24, {"--channels", "r", "--window-r", "3x13"}},
    {"ChannelWindowDoesNotFit", SmallRgb, {"--channels", "r", "--window-r", "3x7"}},
    {"TileOutside", Gray8, {"--tile", "0,0,21,12"}},
    {"TileReversed", Gray8, {"--tile", "5,0,4,12"}},
    {"TileNegative", Gray8, {"--tile", "-1,0,4,12"}},
    {"TileMissingNumber", Gray8, {"--tile", "0,0,4"}},
    {"ChannelsOfGrayImage", Gray8, {"--channels", "r"}},
    {"UnknownChannel", Rgb24, {"--channels", "rx"}},
    {"NoIterations", Gray8, {"--iterations", "0"}},
    {"TooManyIterations", Gray8, {"--iterations", "65536"}},
};

class SpeckleUsageTest : public TTeskcliTest, public ::testing::WithParamInterface<TUsageCase> {};

TEST_P(SpeckleUsageTest, ExitsTwoAndWritesNothing) {
  const TUsageCase& c = GetParam();
  std::vector<std::string> args = {"speckle", WriteBmp("in.bmp", c.Fixture), PathOf("out.bmp")};
  args.insert(args.end(), c.Options.begin(), c.Options.end());
  TRunResult run = RunTeskcli(args);
  EXPECT_EQ(run.Status, 2) << run.Err;
  EXPECT_NE(run.Err, "");
  EXPECT_FALSE(std::filesystem::exists(PathOf("out.bmp")));
}

INSTANTIATE_TEST_SUITE_P(Options, SpeckleUsageTest, ::testing::ValuesIn(UsageCases),
                         [](const auto& info) { return std::string(info.param.Label); });

// Tile 4,0,4,10 is one column wide and covers rows 0–10, giving Size=1x11. The output must equal
// the input over all 90 bytes of each row (30 pixels × 3).
TEST_F(SpeckleParFileTest, AOneColumnTileLeavesTheImageAsItWasAndIsNoted) {
  TRunResult run = RunTeskcli({"speckle", WriteBmp("in.bmp", Rgb24), PathOf("out.bmp"), "--tile", "4,0,4,10"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.OutLines().at(1), "Gamma-MAP Filter (Luminosity): Win. 5x5; Tile: Start=4,0; Size=1x11;");
  TBigBitmap source, result;
  source.LoadFromFile(PathOf("in.bmp"));
  result.LoadFromFile(PathOf("out.bmp"));
  for (int r = 0; r < 11; ++r)
    EXPECT_EQ(std::vector<uint8_t>(result.GetScanline(r), result.GetScanline(r) + 90),
              std::vector<uint8_t>(source.GetScanline(r), source.GetScanline(r) + 90));
}

}  // namespace
