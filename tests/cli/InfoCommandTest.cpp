/*
 * Runs the info command of teskcli on image files and checks the single JSON line it prints for
 * each readable file. A parameterised suite writes each BMP fixture of InfoCases and runs info on
 * that file alone. It compares the parsed line with an object built from the case, so key order
 * does not count but every key and value does. A second suite puts one bad input between two good
 * BMPs and checks the exact error on standard error, status 1, and that the two good files are
 * still listed in order. Two single tests cover a file name that is not UTF-8 and the first-view
 * keys that 16-bit images report.
 */
#include "TeskcliHarness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// One BMP fixture together with the pixel format name, its numeric code, the bit mask and the os2
// flag that info must print for it; Label names the generated test.
struct TInfoCase {
  const char* Label;
  const char* FileName;
  TBmpFixture Fixture;
  const char* PixelFormat;
  int Code;
  uint32_t BitMask;
  bool Os2;
};

// Lets gtest print a failing case by its label instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const TInfoCase& c) { return out << c.Label; }

// Rgb555 and Gray16 are both 16-bit, but only Gray16 has bit-field masks, which make it pf16bit
// with code 5; the test uses that code to drop the first-view keys.
const TInfoCase InfoCases[] = {
    {"Mono", "mono.bmp", {.Width = 9, .Height = 4, .Bits = 1, .Colors = GrayColors(2)}, "pf1bit", 1, 255, false},
    {"Palette4", "pal4.bmp", {.Width = 5, .Height = 2, .Bits = 4, .Colors = SomeColors(16)}, "pf4bit", 2, 255, false},
    {"Gray8", "gray8.bmp", {.Width = 7, .Height = 3, .Bits = 8, .Colors = GrayColors(256)}, "pf8bit", 3, 255, false},
    {"Rgb555", "rgb555.bmp", {.Width = 3, .Height = 2, .Bits = 16}, "pf15bit", 4, 255, false},
    {"Gray16", "gray16.bmp",
     {.Width = 3, .Height = 2, .Bits = 16, .Compression = BI_BITFIELDS, .Masks = {0xFFFF, 0xFFFF, 0xFFFF}},
     "pf16bit", 5, 255, false},
    {"Rgb24", "rgb24.bmp", {.Width = 3, .Height = 2, .Bits = 24}, "pf24bit", 6, 255, false},
    // The mask of a 32-bit bit-field image is the red one, so a constant 255
    // in the output would show here.
    {"Rgb32BitFields", "rgb32.bmp",
     {.Width = 2, .Height = 2, .Bits = 32, .Compression = BI_BITFIELDS, .Masks = {0xFF0000, 0xFF00, 0xFF}},
     "pf32bit", 7, 0xFF0000, false},
    {"Os2", "os2.bmp", {.Width = 4, .Height = 2, .Bits = 8, .Os2 = true, .Colors = GrayColors(256)}, "pf8bit",
     3, 255, true},
    {"TopDown", "topdown.bmp", {.Width = 6, .Height = 5, .Bits = 8, .TopDown = true, .Colors = GrayColors(256)},
     "pf8bit", 3, 255, false},
    {"UpperCaseExtension", "SHOUT.BMP", {.Width = 2, .Height = 3, .Bits = 24}, "pf24bit", 6, 255, false},
};

class InfoFieldsTest : public TTeskcliTest, public ::testing::WithParamInterface<TInfoCase> {};

TEST_P(InfoFieldsTest, PrintsExactlyTheFieldsOfTheImage) {
  const TInfoCase& c = GetParam();
  // WriteBmp returns the path, which serves both as the argument and as the expected value of the
  // file key.
  std::string path = WriteBmp(c.FileName, c.Fixture);

  TRunResult run = RunTeskcli({"info", path});

  // A failed run prints its error output and stops the test here; a successful one must also leave
  // standard error empty.
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  auto lines = run.OutLines();
  // Info prints exactly one line per file, and a second line would show up as the whole output.
  ASSERT_EQ(lines.size(), 1u) << run.Out;
  // The comment is expected to be empty for every BMP fixture, and width and height are taken
  // straight from the fixture.
  json expected = {{"file", path},
                   {"format", "bmp"},
                   {"width", c.Fixture.Width},
                   {"height", c.Fixture.Height},
                   {"pixel_format", c.PixelFormat},
                   {"pixel_format_code", c.Code},
                   {"bit_mask", c.BitMask},
                   {"comment", ""},
                   {"os2", c.Os2}};
  json actual = json::parse(lines[0]);
  // A 16-bit image also says how it is first shown; its values decide how
  // (SixteenBitImagesReportTheirFirstView), so only the presence is checked here.
  if (c.Code == 5) {
    EXPECT_TRUE(actual.contains("first_view"));
    // Erasing a key that is absent does nothing, so the window keys may be missing without
    // failing; only first_view is required.
    for (const char* key : {"first_view", "window_centre", "window_width", "window_span"}) actual.erase(key);
  }
  EXPECT_EQ(actual, expected);
}

// The lambda names each instance after its Label, so labels must stay alphanumeric because gtest
// rejects other characters in parameter names.
INSTANTIATE_TEST_SUITE_P(Bmp, InfoFieldsTest, ::testing::ValuesIn(InfoCases),
                         [](const auto& info) { return std::string(info.param.Label); });

// One bad file among good ones: its error, the others still listed in order.
struct TBadInputCase {
  const char* Label;
  const char* FileName;
  // Make chooses what stands at the bad path: the given bytes, a valid BMP, nothing, or a
  // directory.
  enum { Bytes, ValidBmp, Missing, Folder } Make;
  std::vector<uint8_t> Content;  // for Bytes
  std::string Text;              // "{path}" stands for the file's path
};

std::ostream& operator<<(std::ostream& out, const TBadInputCase& c) { return out << c.Label; }

// Only the first byte of an otherwise valid 2 × 2 24-bit BMP changes, so the signature check alone
// has to refuse it.
std::vector<uint8_t> WrongSignature() {
  auto bytes = MakeBmp({.Width = 2, .Height = 2, .Bits = 24});
  bytes[0] = 'X';
  return bytes;
}

// Apart from WrongSignature, Missing and FolderNamedBmp, every case puts the same valid BMP under
// its name, so each message comes from the reader the extension selects; the RAW case fails
// because the size options are missing.
const TBadInputCase BadInputCases[] = {
    {"WrongSignature", "wrong.bmp", TBadInputCase::Bytes, WrongSignature(), "Bitmap image is not valid"},
    {"Missing", "missing.bmp", TBadInputCase::Missing, {},
     "Cannot open file \"{path}\". No such file or directory"},
    {"FolderNamedBmp", "folder.bmp", TBadInputCase::Folder, {}, "Cannot open file \"{path}\". Is a directory"},
    // A valid BMP under a foreign name: the extension decides, never the content.
    {"UnknownExtension", "picture.xyz", TBadInputCase::ValidBmp, {}, "Unsupported file format: .xyz"},
    {"NoExtension", "picture", TBadInputCase::ValidBmp, {}, "Unsupported file format: no extension"},
    {"DotOnlyInFolderName", "v1.2/picture", TBadInputCase::ValidBmp, {},
     "Unsupported file format: no extension"},
    {"BmpNamedGsi", "short.gsi", TBadInputCase::ValidBmp, {}, "GSI image is not valid"},
    {"BmpNamedTif", "bmp.tif", TBadInputCase::ValidBmp, {}, "<{path}> is not a valid TIFF file"},
    {"BmpNamedTiffUpperCase", "bmp.TIFF", TBadInputCase::ValidBmp, {}, "<{path}> is not a valid TIFF file"},
    {"BmpNamedJpg", "bmp.jpg", TBadInputCase::ValidBmp, {}, "Not a JPEG file: starts with 0x42 0x4d"},
    {"BmpNamedJpeg", "bmp.jpeg", TBadInputCase::ValidBmp, {}, "Not a JPEG file: starts with 0x42 0x4d"},
    {"RawWithoutOptions", "data.raw", TBadInputCase::ValidBmp, {}, "RAW files need --raw-width, --raw-height and --raw-bits"},
};

class InfoBadInputTest : public TTeskcliTest, public ::testing::WithParamInterface<TBadInputCase> {};

TEST_P(InfoBadInputTest, ReportsTheFileAndListsTheOthers) {
  const TBadInputCase& c = GetParam();
  // The two good files differ in size and depth, so they are valid files of two kinds.
  std::string first = WriteBmp("first.bmp", {.Width = 3, .Height = 1, .Bits = 24});
  std::string last = WriteBmp("last.bmp", {.Width = 1, .Height = 3, .Bits = 8, .Colors = GrayColors(256)});
  // PathOf only forms the path; for Missing nothing is ever created there.
  std::string bad = PathOf(c.FileName);
  switch (c.Make) {
    case TBadInputCase::Bytes: WriteFile(c.FileName, c.Content); break;
    case TBadInputCase::ValidBmp: WriteBmp(c.FileName, {.Width = 2, .Height = 2, .Bits = 24}); break;
    case TBadInputCase::Missing: break;
    // The directory keeps the .bmp extension, so opening it fails instead of format detection.
    case TBadInputCase::Folder: std::filesystem::create_directory(bad); break;
  }
  std::string text = c.Text;
  // Only the first {path} is replaced, and npos leaves texts without a placeholder unchanged.
  if (auto at = text.find("{path}"); at != std::string::npos) text.replace(at, 6, bad);

  // The bad file sits between two good ones to show that one failure neither stops the run nor
  // changes the order of the output.
  TRunResult run = RunTeskcli({"info", first, bad, last});

  EXPECT_EQ(run.Status, 1);
  // The message carries the program name and the path as given, and ends in a single newline.
  EXPECT_EQ(run.Err, "teskcli: " + bad + ": " + text + "\n");
  auto lines = run.OutLines();
  // The status is 1, yet both good files are printed; the bad one adds no line to standard output.
  ASSERT_EQ(lines.size(), 2u) << run.Out;
  EXPECT_EQ(json::parse(lines[0])["file"], first);
  EXPECT_EQ(json::parse(lines[1])["file"], last);
}

INSTANTIATE_TEST_SUITE_P(Files, InfoBadInputTest, ::testing::ValuesIn(BadInputCases),
                         [](const auto& info) { return std::string(info.param.Label); });

using InfoTest = TTeskcliTest;

// Linux file names are bytes; one that is not UTF-8 must not stop the listing.
TEST_F(InfoTest, FileNameThatIsNotUtf8StillGivesAJsonLine) {
  // The byte 0xE9 on its own is not a valid UTF-8 sequence, so the expected file value has U+FFFD,
  // the replacement character (UTF-8 bytes EF BF BD), in its place.
  std::string path = WriteBmp("caf\xE9.bmp", {.Width = 2, .Height = 2, .Bits = 24});

  // The path is given twice to show that the listing goes on after such a name.
  TRunResult run = RunTeskcli({"info", path, path});

  ASSERT_EQ(run.Status, 0) << run.Err;
  auto lines = run.OutLines();
  ASSERT_EQ(lines.size(), 2u) << run.Out;
  json info = json::parse(lines[0]);
  EXPECT_EQ(info["file"], PathOf("caf\xEF\xBF\xBD.bmp"));
  EXPECT_EQ(info["width"], 2);
}

// A camera's 16-bit RAW picture: values 1000 + 3x + 40y on 64 × 50 pixels,
// and a hot pixel of 65000 in one case. The first view spans the values, or
// their 0.1 % to 99.9 % points (ranks 3 and 3196 of 3200) past the hot pixel;
// written as GSI it keeps its mask.
TEST_F(InfoTest, SixteenBitImagesReportTheirFirstView) {
  // Writes a little-endian 16-bit RAW file with two bytes per value in row order; when hot is set,
  // x = 5, y = 5 holds 65000. It returns the path of the written file.
  const auto rawOf = [this](const std::string& name, bool hot) {
    std::vector<uint8_t> bytes;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 64; ++x) {
        const int v = hot && x == 5 && y == 5 ? 65000 : 1000 + 3 * x + 40 * y;
        bytes.push_back(uint8_t(v & 0xFF));
        bytes.push_back(uint8_t(v >> 8));
      }
    return WriteFile(name, bytes);
  };
  const std::vector<std::string> rawOptions = {"--raw-width", "64", "--raw-height", "50", "--raw-bits", "16"};
  // Prefixes the info command, expects success and parses the first output line; at() throws
  // instead of reading past an empty output.
  const auto info = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "info");
    TRunResult run = RunTeskcli(args);
    EXPECT_EQ(run.Status, 0) << run.Err;
    return json::parse(run.OutLines().at(0));
  };

  std::vector<std::string> args = {rawOf("plain.raw", false)};
  args.insert(args.end(), rawOptions.begin(), rawOptions.end());
  json plain = info(args);
  // highest is 1000 + 189 + 1960 = 3149, so the window is 2149 wide and its centre is 1000 + 2149
  // / 2 = 2074 under integer division.
  const int lowest = 1000, highest = 1000 + 3 * 63 + 40 * 49;
  EXPECT_EQ(plain["first_view"], "value_window");
  EXPECT_EQ(plain["window_width"], highest - lowest);
  EXPECT_EQ(plain["window_centre"], lowest + (highest - lowest) / 2);
  EXPECT_EQ(plain["window_span"], "min-max");

  // Only the file changes; the raw options stay in args.
  args[0] = rawOf("hot.raw", true);
  json hot = info(args);
  // Sorted values without the hot pixel, whose place 1000 + 15 + 200 leaves.
  std::vector<int> values;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 64; ++x) values.push_back(x == 5 && y == 5 ? 65000 : 1000 + 3 * x + 40 * y);
  std::sort(values.begin(), values.end());
  // Sorted, the four smallest values are 1000, 1003, 1006 and 1009, and just below 65000 come
  // 3149, 3146 and 3143. So low is 1009 and high is 3143, giving width 2134 and centre 2076.
  const int low = values[3], high = values[3196];
  EXPECT_EQ(hot["window_span"], "0.1-99.9%");
  EXPECT_EQ(hot["window_width"], high - low);
  EXPECT_EQ(hot["window_centre"], low + (high - low) / 2);

  // The GSI file is read back without the raw options; its first view is bit_mask and the window
  // keys are left out altogether.
  std::vector<std::string> convert = {"convert", PathOf("plain.raw"), PathOf("stored.gsi")};
  convert.insert(convert.end(), rawOptions.begin(), rawOptions.end());
  ASSERT_EQ(RunTeskcli(convert).Status, 0);
  json stored = info({PathOf("stored.gsi")});
  EXPECT_EQ(stored["first_view"], "bit_mask");
  EXPECT_FALSE(stored.contains("window_centre"));
}

}  // namespace
