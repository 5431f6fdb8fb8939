/*
 * Runs the restore command of teskcli on BMP fixtures and checks the comment it prints, the image
 * it writes and the way it refuses. With identical blur and filter the output must match the input
 * within 1 for every sample. Other tests cover how whole-image and green or blue channel options
 * are printed, how blurs given in pixels are converted, and how --suggest chooses alpha. The
 * refusal suite fills OUT beforehand and checks that every fault leaves it and the folder
 * untouched. Option faults exit with status 2, and an image the command cannot take exits with 1.
 */
#include "TeskcliHarness.h"

#include "Biggraphics/Biggraphics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const TBmpFixture Gray8{.Width = 21, .Height = 13, .Bits = 8, .Colors = GrayColors(256)};
const TBmpFixture Gray16{
    .Width = 9, .Height = 7, .Bits = 16, .Compression = BI_BITFIELDS, .Masks = {0xFFFF, 0xFFFF, 0xFFFF}};
const TBmpFixture Rgb24{.Width = 30, .Height = 5, .Bits = 24};

// Format is the pixel format the written image must load with, and Comment is the exact line the
// command prints.
struct TIdentityCase {
  const char* Label;
  TBmpFixture Fixture;
  TPixelFormat Format;
  std::vector<std::string> Options;
  std::string Comment;
};

std::ostream& operator<<(std::ostream& out, const TIdentityCase& c) { return out << c.Label; }

// A colour image prints one part per channel in R, G, B order, while a gray image prints a single
// Blur and Filter part.
const std::string IdentityTriple = "R(Identical, Filter: Identical); G(Identical, Filter: Identical); B(Identical, Filter: Identical)";

// Model and filter names are matched without regard to case, as the Identical and IDENTICAL of
// Gray16 show.
const TIdentityCase IdentityCases[] = {
    {"Gray8", Gray8, pf8bit, {"--blur", "identical", "--filter", "identical"}, "Blur: Identical, Filter: Identical"},
    {"Gray16", Gray16, pf16bit, {"--blur", "Identical", "--filter", "IDENTICAL"}, "Blur: Identical, Filter: Identical"},
    {"Rgb24", Rgb24, pf24bit, {"--blur", "identical", "--filter", "identical"}, IdentityTriple},
    // The channel options of a colour image do not matter for a gray one.
    {"Gray8IgnoresChannelOptions", Gray8, pf8bit,
     {"--blur", "identical", "--filter", "identical", "--blur-g", "gaussian:2", "--filter-b", "wiener:1e-3"},
     "Blur: Identical, Filter: Identical"},
};

class RestoreIdentityTest : public TTeskcliTest, public ::testing::WithParamInterface<TIdentityCase> {};

// Identical blur and filter give the image back within 1 of every sample.
TEST_P(RestoreIdentityTest, WritesTheImageBackAndPrintsTheComment) {
  const TIdentityCase& c = GetParam();
  const TBmpFixture& f = c.Fixture;
  std::vector<std::string> args = {"restore", WriteBmp("in.bmp", f), PathOf("out.bmp")};
  args.insert(args.end(), c.Options.begin(), c.Options.end());

  TRunResult run = RunTeskcli(args);

  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, c.Comment + "\n");
  EXPECT_EQ(run.Err, "");
  TBigBitmap result;
  result.LoadFromFile(PathOf("out.bmp"));
  ASSERT_EQ(result.GetWidth(), f.Width);
  ASSERT_EQ(result.GetHeight(), f.Height);
  EXPECT_EQ(result.GetPixelFormat(), c.Format);
  // 16-bit fixtures hold one two-byte sample per pixel, read little-endian; the others are
  // compared byte by byte, so a 24-bit pixel counts as three samples.
  const int bytesPerSample = f.Bits == 16 ? 2 : 1;
  for (int y = 0; y < f.Height; ++y) {
    // The size of ExpectedRow's row, not the written row, bounds the loop, so row padding is never
    // compared.
    const std::vector<uint8_t> expected = ExpectedRow(f, y);
    const uint8_t* row = result.GetScanline(y);
    for (size_t i = 0; i < expected.size(); i += bytesPerSample) {
      const int want = bytesPerSample == 2 ? expected[i] | (expected[i + 1] << 8) : expected[i];
      const int got = bytesPerSample == 2 ? row[i] | (row[i + 1] << 8) : row[i];
      ASSERT_LE(std::abs(got - want), 1) << "row " << y << " byte " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, RestoreIdentityTest, ::testing::ValuesIn(IdentityCases),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST_F(TTeskcliTest, RestorePrintsTheParametersOfEachChannel) {
  std::string in = WriteBmp("in.bmp", Rgb24);
  // Red shows the --blur and --filter values, while green and blue show their own options. Numbers
  // print as mantissa and exponent: 4 as 4e0, 0.001 as 1e-3.
  TRunResult run = RunTeskcli({"restore", in, PathOf("out.bmp"), "--blur", "rectangular:4x8", "--filter",
                               "tikhonov:1e-4x1e-8", "--blur-g", "gaussian:2", "--filter-g", "wiener:0.001",
                               "--blur-b", "defocus:6", "--filter-b", "inverse:1e-3"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out,
            "R(Rectangular w=4e0 h=8e0, Filter: Tikhonov a=1e-4 b=1e-8); G(Gaussian s=2e0, Filter: Wiener a=1e-3); "
            "B(Defocus r=6e0, Filter: Inverse a=1e-3)\n");

  // A gray image takes only --blur and --filter and prints the single form; motion 10 prints as
  // 1e1.
  run = RunTeskcli({"restore", WriteBmp("gray.bmp", Gray8), PathOf("gray-out.bmp"), "--blur", "motion:10",
                    "--filter", "wiener:5e-3"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "Blur: Motion w=1e1, Filter: Wiener a=5e-3\n");
}

// Blurs in pixels are the dialog's fields converted: σ = 2 px is S = π·2/√2,
// a line of 11 pixels the width 10, a box of 5 × 9 pixels the box 4 × 8.
TEST_F(TTeskcliTest, RestoreTakesBlursInPixels) {
  const std::string in = WriteBmp("in.bmp", Gray8);
  // As with line and box, the defocus diameter 13 gives r=6, which is (13 − 1) / 2; σ = 2 gives S
  // ≈ 4.443, which prints as 4_44e0.
  const std::pair<const char*, const char*> cases[] = {
      {"gaussian-sigma:2", "Gaussian s=4_44e0"},
      {"motion-length:11", "Motion w=1e1"},
      {"rectangular-size:5x9", "Rectangular w=4e0 h=8e0"},
      {"defocus-diameter:13", "Defocus r=6e0"},
  };
  for (const auto& [blur, part] : cases) {
    TRunResult run = RunTeskcli({"restore", in, PathOf("out.bmp"), "--blur", blur, "--filter", "inverse:1e-3"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, std::string("Blur: ") + part + ", Filter: Inverse a=1e-3\n");
  }
}

// --suggest replaces the alpha given with --filter by one chosen from the image.
TEST_F(TTeskcliTest, RestoreSuggestsAlpha) {
  // 1x1e-9 gives alpha 1 and beta 1e-9; the output must not keep a=1e0, the alpha that was given.
  TRunResult run = RunTeskcli({"restore", WriteBmp("in.bmp", Gray8), PathOf("out.bmp"), "--blur", "gaussian:2",
                               "--filter", "tikhonov:1x1e-9", "--suggest"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out.rfind("Blur: Gaussian s=2e0, Filter: Tikhonov a=", 0), 0u) << run.Out;
  EXPECT_EQ(run.Out.find("a=1e0 "), std::string::npos) << run.Out;

  // The filter may be named alone; Tikhonov's beta is then the first run's.
  run = RunTeskcli({"restore", WriteBmp("in.bmp", Gray8), PathOf("out.bmp"), "--blur", "gaussian-sigma:1",
                    "--filter", "Tikhonov", "--suggest"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find(" b=1e-9\n"), std::string::npos) << run.Out;
  // Without --suggest, a filter named without its parameter is a usage error.
  EXPECT_EQ(RunTeskcli({"restore", WriteBmp("in.bmp", Gray8), PathOf("out.bmp"), "--blur", "identical", "--filter",
                        "wiener"})
                .Status,
            2);
}

// Every refusal exits with the message, before OUT is written: an OUT that
// exists keeps its bytes, and no temporary file stays behind.
struct TRefusalCase {
  const char* Label;
  TBmpFixture Fixture;
  std::vector<std::string> Options;
  std::string Text;  // "{in}" stands for the input's path, "{side}" for its longer side
  // Status stays 2 for option faults; only a case refused because of the image itself sets 1.
  int Status = 2;
};

std::ostream& operator<<(std::ostream& out, const TRefusalCase& c) { return out << c.Label; }

// Every message names the option it came from, except MonochromeImage, where a 1-bit image is
// refused for its pixel format with status 1 and the input path.
const TRefusalCase RefusalCases[] = {
    {"NotANumber", Gray8, {"--blur", "gaussian:abc", "--filter", "identical"},
     "teskcli: --blur: Error: Filter Definition and Calculation: The Parameter Sigma: abc is not defined properly."},
    {"MissingParameter", Gray8, {"--blur", "defocus", "--filter", "identical"},
     "teskcli: --blur: Error: Defocus Blur Definition and Calculation: The Parameter Radius: is not defined "
     "properly."},
    {"MissingHeight", Gray8, {"--blur", "rectangular:4", "--filter", "identical"},
     "teskcli: --blur: Error: Rectangular Blur Definition and Calculation: The Parameter Height: is not defined "
     "properly."},
    {"BadBetaOfBlue", Rgb24, {"--blur", "identical", "--filter", "identical", "--filter-b", "tikhonov:1e-4"},
     "teskcli: --filter-b: Error: Tikhonov Filter Definition and Calculation: The Parameter Beta: is not defined "
     "properly."},
    {"UnknownModel", Gray8, {"--blur", "blurry:3", "--filter", "identical"},
     "teskcli: --blur: Unknown blur model: blurry"},
    {"UnknownFilter", Gray8, {"--blur", "identical", "--filter", "median"}, "teskcli: --filter: Unknown filter: median"},
    {"IdenticalWithParameter", Gray8, {"--blur", "identical:3", "--filter", "identical"},
     "teskcli: --blur: identical takes no parameter: identical:3"},
    {"InfiniteNumber", Gray8, {"--blur", "motion:1e99", "--filter", "identical"},
     "teskcli: --blur: Error: Motion Blur Definition and Calculation: The Parameter Width: 1e99 is not defined "
     "properly."},
    {"MonochromeImage", {.Width = 8, .Height = 8, .Bits = 1, .Colors = GrayColors(2)},
     {"--blur", "identical", "--filter", "identical"}, "teskcli: {in}: Invalid pixel format", 1},
    {"ZeroSigma", Gray8, {"--blur", "gaussian:0", "--filter", "identical"},
     "teskcli: --blur: Error: Filter Definition and Calculation: The Parameter Sigma: 0 must be greater than 0."},
    {"NegativeRadius", Gray8, {"--blur", "defocus:-3", "--filter", "identical"},
     "teskcli: --blur: Error: Defocus Blur Definition and Calculation: The Parameter Radius: -3 must be greater "
     "than 0."},
    {"NegativeBoxHeightOfGreen", Rgb24,
     {"--blur", "identical", "--filter", "identical", "--blur-g", "rectangular:3x-1"},
     "teskcli: --blur-g: Error: Rectangular Blur Definition and Calculation: The Parameter Height: -1 must not be "
     "negative."},
    {"NegativeAlpha", Gray8, {"--blur", "identical", "--filter", "wiener:-1e-3"},
     "teskcli: --filter: Error: Wiener Filter Definition and Calculation: The Parameter Alpha: -1e-3 must not be "
     "negative."},
    {"SigmaLargerThanTheImage", Gray8, {"--blur", "gaussian:1e6", "--filter", "identical"},
     "teskcli: --blur: Error: Filter Definition and Calculation: The Parameter Sigma: 1e6 reaches further than the "
     "image, whose longer side is {side} pixels."},
    {"ZeroSigmaInPixels", Gray8, {"--blur", "gaussian-sigma:0", "--filter", "identical"},
     "teskcli: --blur: Error: Filter Definition and Calculation: The Parameter Sigma: 0 must be greater than 0."},
};

class RestoreRefusalTest : public TTeskcliTest, public ::testing::WithParamInterface<TRefusalCase> {};

// A parameter that is no number or no sense is a usage error (2), an image
// that cannot be restored a failure (1); either way OUT is left alone.
TEST_P(RestoreRefusalTest, ExitsAndLeavesOutAlone) {
  const TRefusalCase& c = GetParam();
  const std::string in = WriteBmp("in.bmp", c.Fixture);
  // OUT already holds three bytes, and a refusal must leave exactly those bytes.
  const std::vector<uint8_t> previous = {'o', 'l', 'd'};
  const std::string out = WriteFile("out.bmp", previous);
  std::vector<std::string> args = {"restore", in, out};
  args.insert(args.end(), c.Options.begin(), c.Options.end());

  TRunResult run = RunTeskcli(args);

  EXPECT_EQ(run.Status, c.Status);
  EXPECT_EQ(run.Out, "");
  std::string text = c.Text;
  if (const size_t at = text.find("{in}"); at != std::string::npos) text.replace(at, 4, in);
  // {side} becomes the longer side of the fixture, 21 for the 21 × 13 Gray8.
  if (const size_t at = text.find("{side}"); at != std::string::npos)
    text.replace(at, 6, std::to_string(std::max(c.Fixture.Width, c.Fixture.Height)));
  EXPECT_EQ(run.Err, text + "\n");
  EXPECT_EQ(ReadFile(out), previous);
  // The folder listing shows that no temporary file stays next to OUT.
  EXPECT_EQ(FolderContents(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
}

INSTANTIATE_TEST_SUITE_P(Inputs, RestoreRefusalTest, ::testing::ValuesIn(RefusalCases),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST_F(TTeskcliTest, RestoreWithoutFilterIsAUsageError) {
  TRunResult run = RunTeskcli({"restore", WriteBmp("in.bmp", Gray8), PathOf("out.bmp"), "--blur", "identical"});
  EXPECT_EQ(run.Status, 2);
  // Without --filter the run is refused before out.bmp is created, so the folder holds only the
  // input.
  EXPECT_EQ(FolderContents(), (std::vector<std::string>{"in.bmp"}));
}

}  // namespace
