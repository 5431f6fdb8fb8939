/*
 * Runs the teskcli binary's convert subcommand through the harness and checks its exit status,
 * both output streams and the files left in the test folder. The round-trip table feeds a
 * parameterized test that writes each BMP fixture, converts it, reloads the output with
 * TBigBitmap, and compares size, pixel format, OS/2 flag, colour table and every row. The failure
 * table drives a second parameterized test. Its Check helper builds the expected error line and
 * compares folder listings taken before and after the run, so any stray or changed file fails the
 * case. Two plain tests cover options a BMP ignores and a file converted onto itself.
 */
#include "TeskcliHarness.h"

#include "Biggraphics/Biggraphics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One round-trip case: the fixture written as input, the pixel format and colour table expected
// after reloading the output, and the output's file name.
struct TRoundTripCase {
  const char* Label;
  TBmpFixture Fixture;
  TPixelFormat Format;
  std::vector<TRGBQuad> Colors;  // expected colour table of the output
  const char* OutName = "out.bmp";
};

// Printing only the label keeps gtest's failure messages short and names the case instead of
// dumping its fields.
std::ostream& operator<<(std::ostream& out, const TRoundTripCase& c) { return out << c.Label; }

// Gray16 uses three masks of 0xFFFF and expects pf16bit with an empty colour table;
// UpperCaseOutput checks that an upper-case extension still selects the BMP writer.
const TRoundTripCase RoundTripCases[] = {
    // Rows of 9 one-bit and 5 four-bit pixels end inside a byte.
    {"Mono", {.Width = 9, .Height = 4, .Bits = 1, .Colors = SomeColors(2)}, pf1bit, SomeColors(2)},
    {"Palette4", {.Width = 5, .Height = 3, .Bits = 4, .Colors = SomeColors(16)}, pf4bit, SomeColors(16)},
    // The host opens every 8- and 16-bit BMP with the gray palette; the
    // stored indices stay.
    {"ColourPalette8BecomesGray", {.Width = 7, .Height = 3, .Bits = 8, .Colors = SomeColors(256)}, pf8bit,
     GrayColors(256)},
    {"Os2StaysOs2", {.Width = 4, .Height = 2, .Bits = 8, .Os2 = true, .Colors = SomeColors(256)}, pf8bit,
     GrayColors(256)},
    {"TopDown", {.Width = 6, .Height = 5, .Bits = 8, .TopDown = true, .Colors = GrayColors(256)}, pf8bit,
     GrayColors(256)},
    {"Gray16",
     {.Width = 3, .Height = 2, .Bits = 16, .Compression = BI_BITFIELDS, .Masks = {0xFFFF, 0xFFFF, 0xFFFF}},
     pf16bit, {}},
    {"Rgb24", {.Width = 5, .Height = 3, .Bits = 24}, pf24bit, {}},
    {"Rgb32", {.Width = 2, .Height = 2, .Bits = 32}, pf32bit, {}},
    {"UpperCaseOutput", {.Width = 3, .Height = 2, .Bits = 24}, pf24bit, {}, "OUT.BMP"},
};

class ConvertRoundTripTest : public TTeskcliTest, public ::testing::WithParamInterface<TRoundTripCase> {};

TEST_P(ConvertRoundTripTest, OutputHoldsTheSamePixels) {
  const TRoundTripCase& c = GetParam();
  const TBmpFixture& f = c.Fixture;
  std::string in = WriteBmp("in.bmp", f);
  std::string out = PathOf(c.OutName);

  TRunResult run = RunTeskcli({"convert", in, out});

  // ASSERT stops the case with stderr shown, so a failed run does not go on to load an output that
  // was never written.
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "");
  TBigBitmap result;
  result.LoadFromFile(out);
  ASSERT_EQ(result.GetWidth(), f.Width);
  ASSERT_EQ(result.GetHeight(), f.Height);
  EXPECT_EQ(result.GetPixelFormat(), c.Format);
  EXPECT_EQ(result.IsOS2(), f.Os2);
  EXPECT_EQ(RgbValues(result.ColorTable()), RgbValues(c.Colors));
  // Rows are compared through UsedBytes with the fixture's width and bit depth, and the failing
  // row index is added to the message.
  for (int y = 0; y < f.Height; ++y)
    EXPECT_EQ(UsedBytes(result.GetScanline(y), f.Width, f.Bits), ExpectedRow(f, y)) << "row " << y;
}

// The generator turns each Label into the test name, so labels must be unique and hold only
// letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Bmp, ConvertRoundTripTest, ::testing::ValuesIn(RoundTripCases),
                         [](const auto& info) { return std::string(info.param.Label); });

// A conversion that fails leaves the folder as it was: no new output, an
// existing output untouched, no temporary file behind.
struct TConvertFailureCase {
  const char* Label;
  // Chooses what the test puts at the input path before running: a good BMP, one with a damaged
  // signature, or nothing.
  enum { ValidBmp, WrongSignature, Missing } In;
  const char* InName;
  const char* OutName;
  // Chooses which path the error line must name, the output's or the input's.
  bool BlameOutput;
  std::string Text;  // "{path}" stands for the blamed file's path
  // When set, the output path is made an existing folder holding a file.
  bool OutIsFolder = false;
};

std::ostream& operator<<(std::ostream& out, const TConvertFailureCase& c) { return out << c.Label; }

const TConvertFailureCase ConvertFailureCases[] = {
    {"InputNotValid", TConvertFailureCase::WrongSignature, "in.bmp", "out.bmp", false, "Bitmap image is not valid"},
    {"InputMissing", TConvertFailureCase::Missing, "in.bmp", "out.bmp", false,
     "Cannot open file \"{path}\". No such file or directory"},
    {"InputUnknownExtension", TConvertFailureCase::ValidBmp, "in.png", "out.bmp", false,
     "Unsupported file format: .png"},
    // The extension decides the reader, never the content.
    {"InputBmpNamedTif", TConvertFailureCase::ValidBmp, "in.tif", "out.bmp", false,
     "<{path}> is not a valid TIFF file"},
    {"InputBmpNamedJpg", TConvertFailureCase::ValidBmp, "in.jpg", "out.bmp", false,
     "Not a JPEG file: starts with 0x42 0x4d"},
    {"InputRawWithoutOptions", TConvertFailureCase::ValidBmp, "in.raw", "out.bmp", false,
     "RAW files need --raw-width, --raw-height and --raw-bits"},
    // GSI files have no signature; a small file cannot hold a GSI header.
    {"InputBmpNamedGsi", TConvertFailureCase::ValidBmp, "in.gsi", "out.bmp", false, "GSI image is not valid"},
    {"OutputUnknownExtension", TConvertFailureCase::ValidBmp, "in.bmp", "out.xyz", true,
     "Unsupported file format: .xyz"},
    {"OutputNoExtension", TConvertFailureCase::ValidBmp, "in.bmp", "out", true,
     "Unsupported file format: no extension"},
    // Both extensions are judged before the input is read.
    {"BadOutputNameWinsOverBadInput", TConvertFailureCase::WrongSignature, "in.bmp", "out.xyz", true,
     "Unsupported file format: .xyz"},
    {"OutputFolderMissing", TConvertFailureCase::ValidBmp, "in.bmp", "nowhere/out.bmp", true,
     "Cannot create file \"{path}\". No such file or directory"},
    // The temporary file is written in full and only the final rename fails.
    {"OutputIsAFolder", TConvertFailureCase::ValidBmp, "in.bmp", "taken.bmp", true,
     "Cannot create file \"{path}\". Is a directory", true},
};

class ConvertFailureTest : public TTeskcliTest, public ::testing::WithParamInterface<TConvertFailureCase> {
 protected:
  // Because the listings before and after the run must match, a leftover temporary file, a new
  // output or a removed file all fail here.
  void Check(const TConvertFailureCase& c, const std::string& in, const std::string& out) {
    std::string text = c.Text;
    std::string blamed = c.BlameOutput ? out : in;
    // Only the first "{path}" is replaced; 6 is its length.
    if (auto at = text.find("{path}"); at != std::string::npos) text.replace(at, 6, blamed);
    auto before = FolderContents();

    TRunResult run = RunTeskcli({"convert", in, out});

    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "teskcli: " + blamed + ": " + text + "\n");
    EXPECT_EQ(FolderContents(), before);
  }
};

// Where possible the case runs twice: once with no output present and once over an older output
// whose bytes must survive.
TEST_P(ConvertFailureTest, LeavesNoOutputAndKeepsAnExistingOne) {
  const TConvertFailureCase& c = GetParam();
  std::string in = PathOf(c.InName);
  std::string out = PathOf(c.OutName);
  switch (c.In) {
    case TConvertFailureCase::ValidBmp: WriteBmp(c.InName, {.Width = 4, .Height = 3, .Bits = 24}); break;
    case TConvertFailureCase::WrongSignature: {
      auto bytes = MakeBmp({.Width = 4, .Height = 3, .Bits = 24});
      // Changing the second byte spoils the signature, so the BMP reader refuses the file with
      // "Bitmap image is not valid".
      bytes[1] = 'N';
      WriteFile(c.InName, bytes);
      break;
    }
    case TConvertFailureCase::Missing: break;
  }
  // The folder case returns early because a plain previous file cannot sit at a path that is
  // already a folder; the file inside must keep its three bytes.
  if (c.OutIsFolder) {
    fs::create_directory(out);
    WriteFile(std::string(c.OutName) + "/kept", {1, 2, 3});
    Check(c, in, out);
    EXPECT_EQ(ReadFile(out + "/kept"), (std::vector<uint8_t>{1, 2, 3}));
    return;
  }

  Check(c, in, out);
  EXPECT_FALSE(fs::exists(out));

  // For OutputFolderMissing the parent folder does not exist, so no previous output can be written
  // and the second pass is skipped.
  if (!fs::exists(fs::path(out).parent_path())) return;
  const std::vector<uint8_t> previous = {'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'};
  WriteFile(c.OutName, previous);
  Check(c, in, out);
  EXPECT_EQ(ReadFile(out), previous);
}

INSTANTIATE_TEST_SUITE_P(Files, ConvertFailureTest, ::testing::ValuesIn(ConvertFailureCases),
                         [](const auto& info) { return std::string(info.param.Label); });

using ConvertTest = TTeskcliTest;

TEST_F(ConvertTest, QualityAndCommentChangeNothingInABmp) {
  std::string in = WriteBmp("in.bmp", {.Width = 5, .Height = 4, .Bits = 8, .Colors = GrayColors(256)});
  std::string plain = PathOf("plain.bmp");
  std::string withOptions = PathOf("options.bmp");

  TRunResult first = RunTeskcli({"convert", in, plain});
  TRunResult second = RunTeskcli({"convert", in, withOptions, "--quality", "7", "--comment", "a comment"});

  ASSERT_EQ(first.Status, 0) << first.Err;
  ASSERT_EQ(second.Status, 0) << second.Err;
  EXPECT_EQ(second.Err, "");
  // Comparing the whole files of both runs shows that neither option changes a single byte of BMP
  // output.
  EXPECT_EQ(ReadFile(withOptions), ReadFile(plain));
}

// Saving goes through a temporary file, so the input may be its own output.
TEST_F(ConvertTest, ConvertsAFileOntoItself) {
  TBmpFixture f{.Width = 7, .Height = 3, .Bits = 24};
  std::string path = WriteBmp("same.bmp", f);

  TRunResult run = RunTeskcli({"convert", path, path});

  ASSERT_EQ(run.Status, 0) << run.Err;
  // A listing holding only same.bmp shows that no temporary file stayed behind after it replaced
  // the input.
  EXPECT_EQ(FolderContents(), std::vector<std::string>{"same.bmp"});
  TBigBitmap result;
  result.LoadFromFile(path);
  ASSERT_EQ(result.GetHeight(), f.Height);
  for (int y = 0; y < f.Height; ++y)
    EXPECT_EQ(UsedBytes(result.GetScanline(y), f.Width, f.Bits), ExpectedRow(f, y)) << "row " << y;
}

}  // namespace
