/*
 * Runs the median command of teskcli on BMP fixtures and checks the printed comment and every
 * written pixel. The reference is a direct run of the same filter core with the field texts a
 * dialog would hand over. TMedianCase pairs the command-line options with those texts, the RGB
 * flag, the channel boxes and the region, so the test can build the expected image with
 * MakeMedianRun and RunFilter. MedianParFileTest covers parameters read from a .par file, where
 * options given on the command line override the file, and refusals that must leave no output
 * file.
 */
#include "TeskcliHarness.h"

#include "Biggraphics/Biggraphics.h"
#include "MedForm_Run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const TBmpFixture Gray8{.Width = 37, .Height = 21, .Bits = 8, .Colors = GrayColors(256)};
const TBmpFixture Gray16{
    .Width = 19, .Height = 23, .Bits = 16, .Compression = BI_BITFIELDS, .Masks = {0xFFFF, 0xFFFF, 0xFFFF}};
const TBmpFixture Rgb24{.Width = 30, .Height = 17, .Bits = 24};

// Options and the dialog values must describe the same run; Comment is the exact line the command
// prints.
struct TMedianCase {
  const char* Label;
  TBmpFixture Fixture;
  std::vector<std::string> Options;
  // What the dialog would be given: its fields, "Using RGB", channel boxes
  // blue, green, red, and the region.
  TMedianFieldSet Fields;
  bool UsingRGB;
  std::array<bool, 3> Channels;
  TRect Region;  // empty: the whole image
  std::string Comment;
};

std::ostream& operator<<(std::ostream& out, const TMedianCase& c) { return out << c.Label; }

// Every page gets the common texts, then the red page is overwritten with red, whose default
// equals Defaults.
TMedianFieldSet Fields(const TMedianTexts& common, const TMedianTexts& red = {"5", "5", "3", "3", "3"}) {
  TMedianFieldSet fields;
  fields.fill(common);
  fields[mpRed] = red;
  return fields;
}

const TMedianTexts Defaults{"5", "5", "3", "3", "3"};

// Against the options the printed pairs appear reversed: --window 3x7 prints win:7x3, --low 1x2
// prints LF:2x1, and --window-r 7x5 prints R[win:5x7]. The region 4,2,20,19 is left, top, right,
// bottom, so it starts at 4,2 with size 20 − 4 by 19 − 2 = 16x17.
const TMedianCase Cases[] = {
    {"Gray8Defaults", Gray8, {}, Fields(Defaults), false, {true, true, true}, {}, "Fourier Spectrum Median(win:5x5; LF:3x3; thr:3)"},
    {"Gray8Region",
     Gray8,
     {"--window", "3x7", "--low", "1x2", "--threshold", "1.5", "--region", "4,2,20,19"},
     Fields({"3", "7", "1", "2", "1.5"}),
     false,
     {true, true, true},
     {4, 2, 20, 19},
     "Fourier Spectrum Median(win:7x3; LF:2x1; thr:1.5) Tile: start-4,2; size-16x17"},
    {"Gray16", Gray16, {"--threshold", "2"}, Fields({"5", "5", "3", "3", "2"}), false, {true, true, true}, {},
     "Fourier Spectrum Median(win:5x5; LF:3x3; thr:2)"},
    {"Rgb24Luminosity", Rgb24, {"--window", "3x3"}, Fields({"3", "3", "3", "3", "3"}), false, {true, true, true}, {},
     "Fourier Spectrum Median(win:3x3; LF:3x3; thr:3)"},
    {"Rgb24Channels",
     Rgb24,
     {"--channels", "rb", "--window", "3x3", "--window-r", "7x5", "--threshold-r", "2"},
     Fields({"3", "3", "3", "3", "3"}, {"7", "5", "3", "3", "2"}),
     true,
     {true, false, true},
     {},
     "Fourier Spectrum Median( B[win:3x3; LF:3x3; thr:3] R[win:5x7; LF:3x3; thr:2])"},
};

class MedianCommandTest : public TTeskcliTest, public ::testing::WithParamInterface<TMedianCase> {};

// The file and the comment are those of the core run the dialog makes.
TEST_P(MedianCommandTest, WritesTheFilteredImageAndPrintsTheComment) {
  const TMedianCase& c = GetParam();
  // The input is written as in.bmp and read back from that same path below to build the expected
  // image.
  std::vector<std::string> args = {"median", WriteBmp("in.bmp", c.Fixture), PathOf("out.bmp")};
  args.insert(args.end(), c.Options.begin(), c.Options.end());
  const TRunResult run = RunTeskcli(args);
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, c.Comment + "\n");

  TBigBitmap source, expected, written;
  source.LoadFromFile(PathOf("in.bmp"));
  expected.Assign(&source);
  expected.GetScanline(0);
  // A zero Right marks the default empty region, which stands for the whole image.
  const TRect region = c.Region.Right > 0 ? c.Region : TRect{0, 0, source.GetWidth(), source.GetHeight()};
  TSilentProgress progress;
  // The expected image is the core's output on a copy of the source with the same parameters, so
  // the command's file must match it byte for byte.
  RunFilter(source, expected, region, MakeMedianRun(c.Fields, c.UsingRGB, c.Channels), progress);
  written.LoadFromFile(PathOf("out.bmp"));
  ASSERT_EQ(written.GetPixelFormat(), source.GetPixelFormat());
  ASSERT_EQ(written.GetWidth(), source.GetWidth());
  // Only the pixel bytes of each row are compared: 1, 2 or 3 bytes per pixel for these fixtures,
  // with any row padding left out.
  const int bytes = written.GetWidth() * (c.Fixture.Bits / 8);
  for (int y = 0; y < written.GetHeight(); ++y)
    ASSERT_EQ(std::memcmp(written.GetScanline(y), expected.GetScanline(y), size_t(bytes)), 0) << "row " << y;
}

// With no name generator, gtest numbers these instances 0 to 4.
INSTANTIATE_TEST_SUITE_P(Runs, MedianCommandTest, ::testing::ValuesIn(Cases));

class MedianParFileTest : public TTeskcliTest {
 protected:
  // Writes the text into the test folder and returns its path; the temporary ofstream closes at
  // the end of the statement, before the file is read.
  std::string Par(const std::string& name, const std::string& text) {
    std::ofstream(PathOf(name)) << text;
    return PathOf(name);
  }
};

TEST_F(MedianParFileTest, FileValuesWithOptionsWinning) {
  // Only keys under [TfrmSpMedAllInOne] are expected: height 7 and width 3 print as win:3x7 and
  // threshold 4 as thr:4. The red-page key and the unknown key leave the gray comment unchanged.
  const std::string par = Par("p.par",
                              "[TfrmSpMedAllInOne]\nedtFiltHeight_Text=7\nedtFiltWidth_Text=3\n"
                              "edtThreshold_Text=4\nedtFreqWidthR_Text=9\nsomething=else\n");
  const std::string in = WriteBmp("in.bmp", Gray8);
  TRunResult run = RunTeskcli({"median", in, PathOf("out.bmp"), "--par", par});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "Fourier Spectrum Median(win:3x7; LF:3x3; thr:4)\n");
  // --threshold 2 overrides the file's 4 while the file's window stays.
  run = RunTeskcli({"median", in, PathOf("out.bmp"), "--par", par, "--threshold", "2"});
  EXPECT_EQ(run.Out, "Fourier Spectrum Median(win:3x7; LF:3x3; thr:2)\n");
}

TEST_F(MedianParFileTest, RefusalsWriteNothing) {
  const std::string in = WriteBmp("in.bmp", Gray8);
  // One file has a foreign section and the other a zero window width on page G; both are refused
  // with status 1.
  const std::string foreign = Par("other.par", "[TGammaMAP]\nedtWindowX_Text=5\n");
  const std::string bad = Par("bad.par", "[TfrmSpMedAllInOne]\nedtFiltWidthG_Text=0\n");
  struct TRefusal {
    std::vector<std::string> Options;
    int Status;
    std::string Err;
  } refusals[] = {
      {{"--par", foreign}, 1, "teskcli: " + foreign + ": Parameters not for this Algorithm\n"},
      {{"--par", bad}, 1, "teskcli: " + bad + ": Filter Window Width (page G): '0' is not a whole number of at least 1\n"},
      {{"--threshold", "x"}, 1, "teskcli: " + in + ": Threshold: 'x' is not a number of at least 0\n"},
      {{"--region", "0,0,38,5"}, 1,
       "teskcli: " + in + ": The region 0,0,38,5 is not a non-empty rectangle L,T,R,B inside the 37x21 image\n"},
      {{"--window", "5"}, 2, ""},
      {{"--channels", "rgx"}, 2, ""},
  };
  // The same out.bmp path is checked after every run, so a write by any single refusal fails that
  // entry. File and value faults exit with 1, naming their source; the region fails because its
  // right edge 38 exceeds the 37-pixel width. Malformed option syntax exits with 2, and its
  // message is not compared.
  for (const TRefusal& r : refusals) {
    std::vector<std::string> args = {"median", in, PathOf("out.bmp")};
    args.insert(args.end(), r.Options.begin(), r.Options.end());
    const TRunResult run = RunTeskcli(args);
    EXPECT_EQ(run.Status, r.Status) << r.Options[0];
    if (!r.Err.empty()) {
      EXPECT_EQ(run.Err, r.Err);
    }
    EXPECT_FALSE(std::filesystem::exists(PathOf("out.bmp")));
  }
}

}  // namespace
