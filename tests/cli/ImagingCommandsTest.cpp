/*
 * Drives teskcli's two-image and channel commands (combine, deviation, paste, channels, logical,
 * bitplane, setchannel, pool) on small BMPs built in-process with byte-exact content. Each test
 * writes its inputs through the fixture, runs the command, parses the JSON line printed for each
 * new window and reloads the output to check chosen bytes worked out by hand. The refusal tests
 * expect status 1, empty stdout, a stderr line naming the blamed file and no output file. Bad
 * option values are expected to give status 2 instead.
 */
#include "TeskcliHarness.h"

#include "Biggraphics/Biggraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

class ImagingCommandsTest : public TTeskcliTest {
 protected:
  // A BMP of the format whose stored bytes are value(row, byte index).
  std::string WriteImage(const std::string& name, TPixelFormat format, int width, int height,
                         const std::function<uint8_t(int row, int index)>& value) {
    // Every stored byte of every row comes from value. An 8-bit image gets a gray palette, so a
    // byte reads as that gray level.
    TBigBitmap image;
    image.SetPixelFormat(format);
    if (format == pf8bit) image.SetPalette(CreateGrayPalette());
    image.SetWidth(width);
    image.SetHeight(height);
    // Bytes per row are (width + 7) / 8 for 1-bit, three per pixel for 24-bit, two for 16-bit and
    // one otherwise. For example, 8 pixels at 1 bit give 1 byte and 5 pixels at 24 bits give 15.
    // Only these bytes are set.
    const int bytes = format == pf1bit ? (width + 7) / 8 : width * (format == pf24bit ? 3 : format == pf16bit ? 2 : 1);
    for (int r = 0; r < height; ++r)
      for (int i = 0; i < bytes; ++i) image.GetScanline(r)[i] = value(r, i);
    image.SaveToFile(PathOf(name));
    return PathOf(name);
  }

  std::string WriteFlat(const std::string& name, TPixelFormat format, int width, int height, uint8_t value) {
    // Every byte is equal, so a flat 24-bit image is a gray of that level, and a flat 1-bit image
    // with 0 has every bit clear.
    return WriteImage(name, format, width, height, [value](int, int) { return value; });
  }

  static std::unique_ptr<TBigBitmap> Load(const std::string& path) {
    auto image = std::make_unique<TBigBitmap>();
    image->LoadFromFile(path);
    return image;
  }

  static uint8_t ByteAt(const std::unique_ptr<TBigBitmap>& image, int row, int index) {
    const TBigBitmap& view = *image;
    // index counts bytes, not pixels: in a 24-bit row, bytes 0, 1 and 2 are blue, green and red of
    // pixel 0.
    return view.GetScanline(row)[index];
  }

  // The one JSON line a command prints for each new window.
  static void ExpectWindow(const std::string& line, const std::string& file, const std::string& caption,
                           const std::string& comment) {
    auto json = nlohmann::json::parse(line);
    EXPECT_EQ(json["file"], file);
    EXPECT_EQ(json["caption"], caption);
    EXPECT_EQ(json["comment"], comment);
  }
};

// ---------------------------------------------------------------- combine

TEST_F(ImagingCommandsTest, CombineWritesTheDifferenceAndTimesEightBitImages) {
  // x holds 200 + i in row 0 and 100 + i in row 1, and y is all 50. With a 1 and b -1 the output
  // is x - y: 150 and 153 in row 0, and 102 - 50 = 52 in row 1.
  std::string x = WriteImage("x.bmp", pf8bit, 4, 2, [](int r, int i) { return static_cast<uint8_t>(200 - r * 100 + i); });
  std::string y = WriteFlat("y.bmp", pf8bit, 4, 2, 50);
  TRunResult run = RunTeskcli({"combine", x, y, PathOf("out.bmp"), "--a", "1", "--b", "-1"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  auto json = nlohmann::json::parse(run.Out);
  EXPECT_EQ(json["caption"], "Image Combination");
  // The regex fixes the two-decimal text of A, B and C and requires a space and digits after C.
  EXPECT_TRUE(std::regex_match(json["comment"].get<std::string>(),
                               std::regex("Obtained by Image Combination: A - 1\\.00; B - -1\\.00; C - 0\\.00 [0-9]+")))
      << json["comment"];
  auto out = Load(PathOf("out.bmp"));
  EXPECT_EQ(ByteAt(out, 0, 0), 150);
  EXPECT_EQ(ByteAt(out, 0, 3), 153);
  EXPECT_EQ(ByteAt(out, 1, 2), 52);
}

TEST_F(ImagingCommandsTest, CombineSecondFormulaOnColourNamesDAndNoTime) {
  // Byte 0 of every y pixel row is 50 and every other byte is 100, against x of 200 everywhere.
  std::string x = WriteFlat("x.bmp", pf24bit, 3, 2, 200);
  std::string y = WriteImage("y.bmp", pf24bit, 3, 2, [](int, int i) { return static_cast<uint8_t>(i == 0 ? 50 : 100); });
  TRunResult run = RunTeskcli({"combine", x, y, PathOf("out.bmp"), "--func", "1", "--a", "0.01", "--b", "0",
                               "--c", "0", "--d", "0.25"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  ExpectWindow(run.Out, PathOf("out.bmp"), "Image Combination",
               "Obtained by Image Combination: A - 0.01; B - 0.00; C - 0.00; D - 0.25");
  auto out = Load(PathOf("out.bmp"));
  EXPECT_EQ(ByteAt(out, 0, 0), 100);  // 200 · 0.01 · 50 + 0.25
  // The same formula with 100 gives 200 · 0.01 · 100 + 0.25 = 200.25, stored as 200.
  EXPECT_EQ(ByteAt(out, 0, 1), 200);
}

// ---------------------------------------------------------------- deviation

TEST_F(ImagingCommandsTest, DeviationPrintsTheFiguresAsTheDialogShowsThem) {
  // Each case writes two flat 5 × 4 images and states the expected std, max and PSNR text. The
  // optional channel argument limits the comparison to one colour.
  struct {
    const char* Label;
    TPixelFormat Format;
    uint8_t First, Second;
    std::vector<std::string> Extra;
    double Std;
    int Max;
    const char* PsnrText;
  } cases[] = {
      {"OffByOne", pf8bit, 100, 101, {}, 1, 1, "48.1308"},
      {"Identical", pf8bit, 9, 9, {}, 0, 0, "infinity"},
      {"BlueOfColour", pf24bit, 10, 110, {"--channel", "blue"}, 100, 100, "8.130804"},
      {"RedOfColour", pf24bit, 10, 10, {"--channel", "red"}, 0, 0, "infinity"},
  };
  // OffByOne differs by 1 everywhere, so std and max are 1 and PSNR is 20 · log10(255) ≈ 48.1308.
  // BlueOfColour differs by 100, giving 20 · log10(2.55) ≈ 8.1308. RedOfColour compares equal
  // bytes, so, like Identical, it reports infinity.
  for (const auto& c : cases) {
    std::string a = WriteFlat("a.bmp", c.Format, 5, 4, c.First);
    std::string b = WriteFlat("b.bmp", c.Format, 5, 4, c.Second);
    std::vector<std::string> args = {"deviation", a, b};
    args.insert(args.end(), c.Extra.begin(), c.Extra.end());
    TRunResult run = RunTeskcli(args);
    ASSERT_EQ(run.Status, 0) << c.Label << ": " << run.Err;
    auto json = nlohmann::json::parse(run.Out);
    EXPECT_DOUBLE_EQ(json["std"].get<double>(), c.Std) << c.Label;
    EXPECT_EQ(json["max"], c.Max) << c.Label;
    EXPECT_EQ(json["psnr_text"], c.PsnrText) << c.Label;
    EXPECT_EQ(json["max_text"], std::to_string(c.Max)) << c.Label;
    // With a zero std, psnr must be the string infinity. Otherwise it must match 20 · log10(255 /
    // std) to within 1e-9.
    if (c.Std == 0)
      EXPECT_EQ(json["psnr"], "infinity") << c.Label;
    else
      EXPECT_NEAR(json["psnr"].get<double>(), 20 * std::log10(255 / c.Std), 1e-9) << c.Label;
  }
}

// ---------------------------------------------------------------- paste

TEST_F(ImagingCommandsTest, PasteClipsToYOrStretchesTheCanvas) {
  // x, a 10 × 10 block of 200, is pasted at column --h and row 0 onto y, a 100 × 100 block of 60.
  // Any place neither image covers is 0.
  std::string x = WriteFlat("x.bmp", pf8bit, 10, 10, 200);
  std::string y = WriteFlat("y.bmp", pf8bit, 100, 100, 60);
  struct {
    std::vector<std::string> Options;
    int Width;
    std::string Comment;
    int XLeft, YLeft;
  } cases[] = {
      {{"--h", "95"}, 100, "Obtained by Image Pooling: Top - 0; Left - 95;", 95, 0},
      {{"--h", "95", "--fit"}, 105, "Obtained by Image Pooling: Top - 0; Left - 95;", 95, 0},
      {{"--h", "-5", "--v", "0"}, 100, "Obtained by Image Pooling: Top - 0; Left - -5;", -5, 0},
      {{"--h", "-5", "--fit"}, 105, "Obtained by Image Pooling: Top - 0; Left - -5;", 0, 5},
  };
  // Without --fit the canvas keeps y's 100 columns and x is clipped: at 95 it covers only columns
  // 95-99, and at -5 only 0-4. With --fit the canvas grows to 105 so x fits whole. At -5 this
  // shifts everything right by 5, putting x at 0 and y at 5.
  for (const auto& c : cases) {
    std::vector<std::string> args = {"paste", x, y, PathOf("out.bmp")};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    TRunResult run = RunTeskcli(args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    ExpectWindow(run.Out, PathOf("out.bmp"), "Pooling", c.Comment);
    auto out = Load(PathOf("out.bmp"));
    ASSERT_EQ(out->GetWidth(), c.Width);
    ASSERT_EQ(out->GetHeight(), 100);
    // Row 5 lies inside x's ten rows and row 50 lies below them, so row 50 shows only y or the
    // empty 0.
    for (int col = 0; col < c.Width; ++col) {
      const bool inX = col >= c.XLeft && col < c.XLeft + 10;
      const bool inY = col >= c.YLeft && col < c.YLeft + 100;
      EXPECT_EQ(ByteAt(out, 5, col), inX ? 200 : inY ? 60 : 0) << "row 5, column " << col;
      EXPECT_EQ(ByteAt(out, 50, col), inY ? 60 : 0) << "row 50, column " << col;
    }
  }
}

// ---------------------------------------------------------------- channels

TEST_F(ImagingCommandsTest, SplitNamesTheWindowsAndMergeGivesTheImageBack) {
  std::string in = WriteImage("photo.bmp", pf24bit, 5, 3, [](int r, int i) { return static_cast<uint8_t>(r * 40 + i * 7); });
  TRunResult split = RunTeskcli({"channels", "split", in, PathOf("r.bmp"), PathOf("g.bmp"), PathOf("b.bmp")});
  ASSERT_EQ(split.Status, 0) << split.Err;
  auto lines = split.OutLines();
  ASSERT_EQ(lines.size(), 3u);
  ExpectWindow(lines[0], PathOf("r.bmp"), "R photo.bmp", "Rphoto.bmp");
  ExpectWindow(lines[1], PathOf("g.bmp"), "G photo.bmp", "Gphoto.bmp");
  ExpectWindow(lines[2], PathOf("b.bmp"), "B photo.bmp", "Bphoto.bmp");
  auto red = Load(PathOf("r.bmp"));
  EXPECT_EQ(red->GetPixelFormat(), pf8bit);
  // Red is the third byte of each pixel. Pixel 4 of row 2 is byte 4 · 3 + 2 = 14, so its value is
  // 2 · 40 + 14 · 7 = 178.
  EXPECT_EQ(ByteAt(red, 2, 4), static_cast<uint8_t>(2 * 40 + 14 * 7));

  TRunResult merge = RunTeskcli({"channels", "merge", PathOf("r.bmp"), PathOf("g.bmp"), PathOf("b.bmp"), PathOf("m.bmp")});
  ASSERT_EQ(merge.Status, 0) << merge.Err;
  ExpectWindow(merge.Out, PathOf("m.bmp"), "Merged RGB", "");
  // Merging the three planes must give a file byte for byte equal to the input, headers included.
  EXPECT_EQ(ReadFile(PathOf("m.bmp")), ReadFile(in));
}

TEST_F(ImagingCommandsTest, SwapTwiceGivesTheImageBack) {
  std::string in = WriteImage("photo.bmp", pf24bit, 4, 2, [](int r, int i) { return static_cast<uint8_t>(r * 50 + i); });
  TRunResult once = RunTeskcli({"channels", "swap", in, PathOf("s.bmp")});
  ASSERT_EQ(once.Status, 0) << once.Err;
  ExpectWindow(once.Out, PathOf("s.bmp"), "Swapped R/B photo.bmp", "Swapped Red & Blue Cannels photo.bmp");
  auto swapped = Load(PathOf("s.bmp"));
  // Pixel 0 of row 1 was bytes 50, 51, 52. Swapping the outer two puts 52 first and 50 third.
  EXPECT_EQ(ByteAt(swapped, 1, 0), 52);
  EXPECT_EQ(ByteAt(swapped, 1, 2), 50);
  TRunResult twice = RunTeskcli({"channels", "swap", PathOf("s.bmp"), PathOf("t.bmp")});
  ASSERT_EQ(twice.Status, 0) << twice.Err;
  EXPECT_EQ(ReadFile(PathOf("t.bmp")), ReadFile(in));
}

TEST_F(ImagingCommandsTest, LuminosityOfPrimaries) {
  // Pixels blue, green, red, white (bytes blue, green, red each).
  const uint8_t bytes[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  std::string in = WriteImage("p.bmp", pf24bit, 4, 1, [&](int, int i) { return bytes[i]; });
  TRunResult run = RunTeskcli({"channels", "luminosity", in, PathOf("y.bmp")});
  ASSERT_EQ(run.Status, 0) << run.Err;
  ExpectWindow(run.Out, PathOf("y.bmp"), "Y p.bmp", "Y p.bmp");
  auto y = Load(PathOf("y.bmp"));
  EXPECT_EQ((std::vector<int>{ByteAt(y, 0, 0), ByteAt(y, 0, 1), ByteAt(y, 0, 2), ByteAt(y, 0, 3)}),
            (std::vector<int>{29, 150, 76, 255}));
}

// ---------------------------------------------------------------- the other two-image operations

TEST_F(ImagingCommandsTest, LogicalBitplaneSetchannelAndPool) {
  // Every byte of a1 is 11110000 and every byte of b1 is 10101010, so pixels 0-3 of a1 are set and
  // pixels 4-7 are clear.
  std::string bitsA = WriteImage("a1.bmp", pf1bit, 8, 2, [](int, int) { return uint8_t{0b11110000}; });
  std::string bitsB = WriteImage("b1.bmp", pf1bit, 8, 2, [](int, int) { return uint8_t{0b10101010}; });
  std::string gray = WriteFlat("g.bmp", pf8bit, 8, 2, 0x0F);
  std::string colour = WriteFlat("c.bmp", pf24bit, 8, 2, 30);
  std::string gray2 = WriteFlat("g2.bmp", pf8bit, 4, 1, 200);
  struct {
    std::vector<std::string> Args;
    const char* Caption;
    const char* Comment;
    int Index;
    uint8_t Byte;  // of row 0 of the output
  } cases[] = {
      {{"logical", bitsA, bitsB, PathOf("o.bmp"), "--op", "xor"}, "Logical Combination", "", 0, 0b01011010},
      {{"logical", bitsA, bitsB, PathOf("o.bmp"), "--op", "and"}, "Logical Combination", "", 0, 0b10100000},
      {{"bitplane", bitsA, gray, PathOf("o.bmp"), "--plane", "7"}, "Set Bit Plane", "", 0, 0x8F},
      {{"bitplane", bitsA, gray, PathOf("o.bmp"), "--plane", "0"}, "Set Bit Plane", "", 7, 0x0E},
      {{"setchannel", gray, colour, PathOf("o.bmp"), "--channel", "r"}, "Set as Channel", "", 2, 0x0F},
      {{"setchannel", gray, colour, PathOf("o.bmp"), "--channel", "g"}, "Set as Channel", "", 2, 30},
      // A gray colour pixel takes the new luminance plus one.
      {{"setchannel", gray, colour, PathOf("o.bmp"), "--channel", "luminosity"}, "Set as Channel", "", 1, 16},
      {{"pool", gray, gray2, PathOf("o.bmp"), "--col-step", "2"}, "By Pooling", "By Pooling", 2, 200},
      {{"pool", gray, gray2, PathOf("o.bmp"), "--col-step", "2"}, "By Pooling", "By Pooling", 3, 0x0F},
  };
  // xor and and of the two 1-bit bytes give 01011010 and 10100000. Bitplane 7 sets the top bit of
  // pixel 0's 0x0F, giving 0x8F, while plane 0 from a1's clear pixel 7 gives 0x0E. Setchannel r
  // writes 0x0F into red (byte 2), and g leaves red at 30. Pool with --col-step 2 puts 200 from
  // the 4 × 1 image at byte 2 and leaves byte 3 at 0x0F.
  for (const auto& c : cases) {
    TRunResult run = RunTeskcli(c.Args);
    ASSERT_EQ(run.Status, 0) << c.Args[0] << ": " << run.Err;
    ExpectWindow(run.Out, PathOf("o.bmp"), c.Caption, c.Comment);
    EXPECT_EQ(ByteAt(Load(PathOf("o.bmp")), 0, c.Index), c.Byte) << c.Args[0] << " " << c.Args.back();
  }
}

// ---------------------------------------------------------------- refusals

TEST_F(ImagingCommandsTest, MismatchedInputsAreRefusedAndNothingIsWritten) {
  // Each input breaks the match in one way: small is one column narrower than gray, colour is
  // 24-bit and bits is 1-bit. All cases share the output path out.
  std::string gray = WriteFlat("g.bmp", pf8bit, 4, 3, 1);
  std::string small = WriteFlat("small.bmp", pf8bit, 3, 3, 1);
  std::string colour = WriteFlat("c.bmp", pf24bit, 4, 3, 1);
  std::string bits = WriteFlat("b.bmp", pf1bit, 4, 3, 0);
  const std::string out = PathOf("out.bmp");
  struct {
    std::vector<std::string> Args;
    std::string Blamed, Text;
  } cases[] = {
      {{"combine", gray, small, out}, small, "Different sizes of the input images"},
      {{"combine", gray, colour, out}, colour, "Different data format"},
      {{"combine", bits, bits, out}, bits, "This operation is valid only for 8-, 16- 24 (RGB)- bit images."},
      {{"deviation", gray, colour}, colour, "Different data format"},
      {{"deviation", gray, small}, small, "Different sizes of the input images"},
      {{"paste", colour, gray, out}, gray, "Different data format"},
      {{"logical", gray, bits, out, "--op", "or"}, bits, "Logical combination needs two 1-bit images"},
      {{"bitplane", gray, gray, out, "--plane", "1"}, gray, "A bit plane is set from a 1-bit image into an 8-bit image"},
      {{"setchannel", small, colour, out, "--channel", "b"}, colour, "Different sizes of the input images"},
      {{"pool", colour, gray, out}, gray, "Different data format"},
      {{"channels", "split", gray, out, out, out}, gray, "The image is not a 24-bit colour image"},
      {{"channels", "split", colour, out, out, out, out}, colour, "The image has no black channel"},
      {{"channels", "merge", gray, small, gray, out}, small, "Different sizes of the input images"},
      {{"channels", "merge", gray, colour, gray, out}, colour, "The image is not an 8-bit gray image"},
      {{"channels", "luminosity", gray, PathOf("out.png")}, PathOf("out.png"), "Unsupported file format: .png"},
  };
  // The blamed file is usually the later input that breaks the match. For an unsupported extension
  // it is the output path. A split with four outputs asks a 24-bit image for a black channel it
  // lacks.
  for (const auto& c : cases) {
    TRunResult run = RunTeskcli(c.Args);
    EXPECT_EQ(run.Status, 1) << c.Args[0] << " " << c.Text;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "teskcli: " + c.Blamed + ": " + c.Text + "\n");
    EXPECT_FALSE(std::filesystem::exists(out)) << c.Args[0] << " " << c.Text;
  }
}

// Each call has one bad option or argument count: a non-number, trailing text, --func 2, an
// unknown op or channel, plane 8 where planes 0 and 7 are accepted, two outputs for split, or
// channels with nothing after it. All must exit with status 2 and leave no o.bmp.
TEST_F(ImagingCommandsTest, BadOptionValuesAreUsageErrors) {
  std::string gray = WriteFlat("g.bmp", pf8bit, 4, 3, 1);
  const std::vector<std::vector<std::string>> cases = {
      {"combine", gray, gray, PathOf("o.bmp"), "--a", "nan"},
      {"combine", gray, gray, PathOf("o.bmp"), "--b", "1x"},
      {"combine", gray, gray, PathOf("o.bmp"), "--func", "2"},
      {"logical", gray, gray, PathOf("o.bmp"), "--op", "nand"},
      {"bitplane", gray, gray, PathOf("o.bmp"), "--plane", "8"},
      {"deviation", gray, gray, "--channel", "alpha"},
      {"channels", "split", gray, PathOf("r.bmp"), PathOf("g.bmp")},
      {"channels"},
  };
  for (const auto& args : cases) {
    TRunResult run = RunTeskcli(args);
    EXPECT_EQ(run.Status, 2) << args.back();
    EXPECT_FALSE(std::filesystem::exists(PathOf("o.bmp")));
  }
}

}  // namespace
