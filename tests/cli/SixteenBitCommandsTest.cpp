/*
 * Runs the teskcli program on one-row 16-bit GSI files and checks how the `window16`, `bitplanes`,
 * `convert` and `info` commands turn them into 8-bit images, JSON reports and kept header fields.
 * WriteSixteen builds each input in memory. FirstRow reads an output back and expects it to be
 * 8-bit. The refusal table compares the folder listing before and after each run, so a refused
 * command must leave no file behind. Across these cases, exit status 1 marks a refused file and 2
 * a bad option.
 */
#include "TeskcliHarness.h"

#include "Biggraphics/GSIImage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class SixteenBitCommandsTest : public TTeskcliTest {
 protected:
  // A 4 × 1 16-bit GSI file holding `values`.
  std::string WriteSixteen(const std::string& name, const std::vector<uint16_t>& values) {
    // The width is taken from `values`, so {1000, 3000, 2000} gives a 3 × 1 image, and the memcpy
    // copies two bytes per value into row 0 in host byte order.
    TGSIImage image;
    image.SetPixelFormat(pf16bit);
    image.SetWidth(static_cast<int>(values.size()));
    image.SetHeight(1);
    std::memcpy(image.GetScanline(0), values.data(), values.size() * 2);
    // The output comment checked in later tests is the command's scaling text, so this marker must
    // not survive into the output.
    image.SetComment("source");
    image.SaveToFile(PathOf(name));
    return PathOf(name);
  }

  // Returns the first GetWidth() bytes of row 0. The pf8bit check fails the test without stopping
  // it, and `comment` is only filled when a pointer is passed.
  static std::vector<uint8_t> FirstRow(const std::string& path, std::string* comment = nullptr) {
    TGSIImage image;
    image.LoadFromFile(path);
    EXPECT_EQ(image.GetPixelFormat(), pf8bit);
    if (comment != nullptr) *comment = image.GetComment();
    // Reads through a const reference so that the const overload of GetScanline is used.
    const TGSIImage& view = image;
    return {view.GetScanline(0), view.GetScanline(0) + image.GetWidth()};
  }
};

// With no window options the range of values is used. Centre (1000+3000)/2 = 2000 and width
// 3000−1000 = 2000, so 1000→0, 3000→255 and 2000→(2000−1000)·255/2000 = 127.5, truncated to 127.
// The comment records the full range as 0 and 0.
TEST_F(SixteenBitCommandsTest, Window16FullRangeReportsTheWindowItFound) {
  std::string in = WriteSixteen("in.gsi", {1000, 3000, 2000});
  TRunResult run = RunTeskcli({"window16", in, PathOf("out.gsi")});
  ASSERT_EQ(run.Status, 0) << run.Err;
  auto json = nlohmann::json::parse(run.Out);
  EXPECT_EQ(json["centre"], 2000);
  EXPECT_EQ(json["width"], 2000);
  EXPECT_EQ(json["comment"], "Scaled 16bit to 8bit: Centre -0; Width - 0");
  std::string comment;
  EXPECT_EQ(FirstRow(PathOf("out.gsi"), &comment), (std::vector<uint8_t>{0, 255, 127}));
  EXPECT_EQ(comment, "Scaled 16bit to 8bit: Centre -0; Width - 0");
}

// A centre of 100 and a width of 1000 span −400…600. That gives 0→(0+400)·255/1000 = 102, and 700
// lies above the window, so it clips to 255. The BMP output carries the fire colour table.
TEST_F(SixteenBitCommandsTest, Window16WithAWindowAndTheFireScale) {
  std::string in = WriteSixteen("in.gsi", {0, 700});
  TRunResult run = RunTeskcli({"window16", in, PathOf("out.bmp"), "--centre", "100", "--width", "1000", "--fire"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  TBigBitmap out;
  out.LoadFromFile(PathOf("out.bmp"));
  const TBigBitmap& view = out;
  EXPECT_EQ(view.GetScanline(0)[0], 102);
  EXPECT_EQ(view.GetScanline(0)[1], 255);
  EXPECT_EQ(out.ColorTable()[55].rgbBlue, 220) << "the fire scale";
}

// The window of the workbench's first view: the lowest to the highest value
// (too few pixels for outliers), or the full range when all fit 8 bits.
TEST_F(SixteenBitCommandsTest, Window16FirstViewTakesTheWindowFoundFromTheValues) {
  // In the first case, (1000+3001)/2 truncates to a centre of 2000 with a width of 2001. In the
  // second, 10 and 200 both fit 8 bits, so the full range is used: the JSON still reports centre
  // 105 and width 190, but the comment shows 0 and 0.
  struct {
    std::vector<uint16_t> Values;
    int Centre, Width;
    std::vector<uint8_t> Grays;
    const char* Comment;  // the full range is asked for as 0 and 0
  } const cases[] = {
      {{1000, 3001, 2000}, 2000, 2001, {0, 255, 127}, "Scaled 16bit to 8bit: Centre -2000; Width - 2001"},
      {{10, 200}, 105, 190, {0, 255}, "Scaled 16bit to 8bit: Centre -0; Width - 0"},
  };
  for (const auto& c : cases) {
    std::string in = WriteSixteen("in.gsi", c.Values);
    TRunResult run = RunTeskcli({"window16", in, PathOf("out.gsi"), "--first-view"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    auto json = nlohmann::json::parse(run.Out);
    EXPECT_EQ(json["centre"], c.Centre);
    EXPECT_EQ(json["width"], c.Width);
    EXPECT_EQ(json["comment"], c.Comment);
    EXPECT_EQ(FirstRow(PathOf("out.gsi")), c.Grays);
  }
  // `--first-view` finds its own window, so adding `--width` is a usage error. This run reuses the
  // in.gsi left by the last case.
  EXPECT_EQ(RunTeskcli({"window16", PathOf("in.gsi"), PathOf("x.gsi"), "--first-view", "--width", "5"}).Status, 2);
}

// The hex and decimal spellings give the same mask. 0xABCD under 0xFF00 yields 0xAB, and 0x00FF
// has no bits under the mask, so it yields 0.
TEST_F(SixteenBitCommandsTest, BitPlanesTakesHexOrDecimalMasks) {
  std::string in = WriteSixteen("in.gsi", {0xABCD, 0x00FF});
  for (const char* mask : {"0xFF00", "65280"}) {
    TRunResult run = RunTeskcli({"bitplanes", in, PathOf("out.gsi"), "--mask", mask});
    ASSERT_EQ(run.Status, 0) << run.Err;
    std::string comment;
    EXPECT_EQ(FirstRow(PathOf("out.gsi"), &comment), (std::vector<uint8_t>{0xAB, 0}));
    EXPECT_EQ(comment, "Scaled 16bit to 8bit by bit mask");
  }
}

// Checked cases: an 8-bit BMP input exits 1 with a message. A mask above 16 bits, hex without `0x`
// and a negative width exit 2. An unsupported output extension exits 1 and names the output path.
TEST_F(SixteenBitCommandsTest, RefusalsLeaveNoOutput) {
  std::string sixteen = WriteSixteen("in.gsi", {1, 2});
  TBmpFixture eight{.Width = 2, .Height = 2, .Bits = 8, .Colors = GrayColors(256)};
  std::string bmp = WriteBmp("eight.bmp", eight);
  struct Case {
    std::vector<std::string> Args;
    int Status;
    std::string Err;
  } cases[] = {
      {{"window16", bmp, PathOf("o.bmp")}, 1, "teskcli: " + bmp + ": The image is not a 16-bit gray image\n"},
      {{"bitplanes", bmp, PathOf("o.bmp"), "--mask", "255"}, 1,
       "teskcli: " + bmp + ": The image is not a 16-bit gray image\n"},
      {{"bitplanes", sixteen, PathOf("o.bmp"), "--mask", "0x10000"}, 2, ""},
      {{"bitplanes", sixteen, PathOf("o.bmp"), "--mask", "ff"}, 2, ""},
      {{"window16", sixteen, PathOf("o.bmp"), "--width", "-3"}, 2, ""},
      {{"window16", sixteen, PathOf("o.png")}, 1, "teskcli: " + PathOf("o.png") + ": Unsupported file format: .png\n"},
  };
  for (const Case& c : cases) {
    auto before = FolderContents();
    TRunResult run = RunTeskcli(c.Args);
    EXPECT_EQ(run.Status, c.Status) << c.Args[0] << " " << run.Err;
    // Only status-1 refusals have a fixed message. The usage errors' text is not compared.
    if (!c.Err.empty()) {
      EXPECT_EQ(run.Err, c.Err);
    }
    // Comparing the sorted listing also catches temporary files that were left behind.
    EXPECT_EQ(FolderContents(), before);
  }
}

// The saved image is pf32bit with a logical size of 3 × 2 and DataFormat pf16bit. After a plain
// convert, `info` must report the stored width 4 alongside logical width 3 and the same data
// format and comment.
TEST_F(SixteenBitCommandsTest, GsiInfoAndConvertKeepTheFields) {
  TGSIImage spectral;
  spectral.SetPixelFormat(pf32bit);
  spectral.SetWidth(3);
  spectral.SetHeight(2);
  spectral.DataFormat = pf16bit;
  spectral.SetComment("spectrum");
  spectral.SaveToFile(PathOf("s.gsi"));

  TRunResult run = RunTeskcli({"convert", PathOf("s.gsi"), PathOf("copy.gsi")});
  ASSERT_EQ(run.Status, 0) << run.Err;
  run = RunTeskcli({"info", PathOf("copy.gsi")});
  ASSERT_EQ(run.Status, 0) << run.Err;
  auto json = nlohmann::json::parse(run.Out);
  EXPECT_EQ(json["format"], "gsi");
  EXPECT_EQ(json["width"], 4);
  EXPECT_EQ(json["logical_width"], 3);
  EXPECT_EQ(json["logical_height"], 2);
  EXPECT_EQ(json["data_format"], 5);
  EXPECT_EQ(json["comment"], "spectrum");
  EXPECT_EQ(json["pixel_format"], "pf32bit");

  // `--comment` replaces the comment carried over from the input.
  run = RunTeskcli({"convert", PathOf("copy.gsi"), PathOf("named.gsi"), "--comment", "renamed"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(nlohmann::json::parse(RunTeskcli({"info", PathOf("named.gsi")}).Out)["comment"], "renamed");
}

// A BMP converted to GSI gets its file name as the comment. Converting back gives a 24-bit bitmap
// whose used row bytes match the fixture pattern.
TEST_F(SixteenBitCommandsTest, BmpToGsiTakesTheFileNameAsCommentAndBackIsABitmap) {
  TBmpFixture colour{.Width = 5, .Height = 3, .Bits = 24};
  std::string in = WriteBmp("colour.bmp", colour);
  ASSERT_EQ(RunTeskcli({"convert", in, PathOf("c.gsi")}).Status, 0);
  EXPECT_EQ(nlohmann::json::parse(RunTeskcli({"info", PathOf("c.gsi")}).Out)["comment"], "colour.bmp");
  ASSERT_EQ(RunTeskcli({"convert", PathOf("c.gsi"), PathOf("back.bmp")}).Status, 0);
  TBigBitmap back;
  back.LoadFromFile(PathOf("back.bmp"));
  ASSERT_EQ(back.GetPixelFormat(), pf24bit);
  const TBigBitmap& view = back;
  for (int r = 0; r < 3; ++r) EXPECT_EQ(UsedBytes(view.GetScanline(r), 5, 24), ExpectedRow(colour, r)) << r;
}

}  // namespace
