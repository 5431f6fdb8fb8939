// teskcli with TIFF, JPEG and RAW files: conversions both ways keep the
// pixels, the comment becomes the TIFF description, CMYK keeps its black plane,
// and RAW input needs (and honours) its options.

#include "TeskcliHarness.h"

#include "Biggraphics/Biggraphics.h"
#include "Biggraphics/tiff/Tiff.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;
using FormatsTest = TTeskcliTest;

struct TRoundCase {
  const char* Label;
  TBmpFixture Fixture;
  const char* Middle;  // the format converted through
  TPixelFormat Format;  // of the BMP converted back
};

std::ostream& operator<<(std::ostream& out, const TRoundCase& c) { return out << c.Label; }

// Mono1Tif is 13 pixels wide, so each row ends in a partly used byte: 13 bits span 2 bytes.
// Gray16Tif is a 16-bit bitfields BMP with every mask 0xFFFF. The two RAW cases have no dimensions
// stored in the file, so the test supplies them as options.
const TRoundCase RoundCases[] = {
    {"Gray8Tif", {.Width = 7, .Height = 5, .Bits = 8, .Colors = GrayColors(256)}, "mid.tif", pf8bit},
    {"Rgb24Tiff", {.Width = 6, .Height = 4, .Bits = 24}, "mid.TIFF", pf24bit},
    {"Mono1Tif", {.Width = 13, .Height = 3, .Bits = 1, .Colors = {{0, 0, 0, 0}, {255, 255, 255, 0}}}, "mid.tif", pf1bit},
    {"Gray16Tif",
     {.Width = 3, .Height = 2, .Bits = 16, .Compression = BI_BITFIELDS, .Masks = {0xFFFF, 0xFFFF, 0xFFFF}},
     "mid.tif", pf16bit},
    {"Rgb24Raw", {.Width = 5, .Height = 3, .Bits = 24}, "mid.raw", pf24bit},
    {"Gray8Raw", {.Width = 5, .Height = 3, .Bits = 8, .Colors = GrayColors(256)}, "mid.raw", pf8bit},
};

class FormatsRoundTrip : public TTeskcliTest, public ::testing::WithParamInterface<TRoundCase> {};

TEST_P(FormatsRoundTrip, BmpThroughTheFormatAndBack) {
  const TRoundCase& c = GetParam();
  const TBmpFixture& f = c.Fixture;
  std::string in = WriteBmp("in.bmp", f);
  std::string mid = PathOf(c.Middle);
  std::string out = PathOf("out.bmp");

  TRunResult run = RunTeskcli({"convert", in, mid});
  ASSERT_EQ(run.Status, 0) << run.Err;
  std::vector<std::string> back = {"convert", mid, out};
  // A RAW file holds only pixel bytes, so the way back repeats the fixture's geometry as options.
  // For example, Rgb24Raw appends --raw-width 5 --raw-height 3 --raw-bits 24.
  if (std::string(c.Middle).ends_with(".raw"))
    back.insert(back.end(), {"--raw-width", std::to_string(f.Width), "--raw-height", std::to_string(f.Height),
                             "--raw-bits", std::to_string(f.Bits)});
  run = RunTeskcli(back);
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");

  TBigBitmap result;
  result.LoadFromFile(out);
  ASSERT_EQ(result.GetWidth(), f.Width);
  ASSERT_EQ(result.GetHeight(), f.Height);
  EXPECT_EQ(result.GetPixelFormat(), c.Format);
  for (int y = 0; y < f.Height; ++y)
    EXPECT_EQ(UsedBytes(result.GetScanline(y), f.Width, f.Bits), ExpectedRow(f, y)) << "row " << y;
}

// The name generator turns each Label into the instance suffix, e.g.
// Formats/FormatsRoundTrip.BmpThroughTheFormatAndBack/Gray8Tif. Labels must therefore stay
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, FormatsRoundTrip, ::testing::ValuesIn(RoundCases),
                         [](const auto& info) { return std::string(info.param.Label); });

// info prints a JSON object as its first stdout line. A 24-bit picture written as TIFF must report
// neither cmyk nor bigtiff.
TEST_F(FormatsTest, CommentBecomesTheTiffDescription) {
  std::string in = WriteBmp("in.bmp", {.Width = 4, .Height = 4, .Bits = 24});
  std::string tif = PathOf("a.tif");
  ASSERT_EQ(RunTeskcli({"convert", in, tif, "--comment", "first light"}).Status, 0);
  TRunResult run = RunTeskcli({"info", tif});
  ASSERT_EQ(run.Status, 0) << run.Err;
  json info = json::parse(run.OutLines().at(0));
  EXPECT_EQ(info["format"], "tiff");
  EXPECT_EQ(info["comment"], "first light");
  EXPECT_EQ(info["cmyk"], false);
  EXPECT_EQ(info["bigtiff"], false);
  // Without --comment the file gets the name the window would carry.
  ASSERT_EQ(RunTeskcli({"convert", in, tif}).Status, 0);
  // The second convert overwrites a.tif. The expected default is the input's bare file name,
  // in.bmp, not the full path held in in.
  EXPECT_EQ(json::parse(RunTeskcli({"info", tif}).OutLines().at(0))["comment"], "in.bmp");
}

// A 2 × 1 gray BigTIFF built byte by byte: the header with 8-byte offsets, the
// pixels at 16, one directory of 20-byte entries with LONG8 strip tables.
std::vector<uint8_t> TinyBigTiff() {
  // Bytes 0-15 are the BigTIFF header: II for little-endian, version 43, offset size 8, two
  // reserved zeros, then the 8-byte directory offset 20. Bytes 16-17 are the two pixels, 40 and
  // 200, and bytes 18-19 pad the directory start to 20.
  std::vector<uint8_t> file = {'I', 'I', 43, 0, 8, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 40, 200, 0, 0};
  // Appends value least significant byte first, as the II byte order requires, using exactly bytes
  // bytes.
  auto put = [&](uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  // Each entry is tag, type and value, in ascending tag order: width 2, height 1, 8 bits per
  // sample, photometric 1, strip offset 16, one sample per pixel, strip byte count 2. Type 3 is
  // SHORT and type 16 is LONG8.
  const std::vector<std::array<uint64_t, 3>> entries = {
      {256, 3, 2}, {257, 3, 1}, {258, 3, 8}, {262, 3, 1}, {273, 16, 16}, {277, 3, 1}, {279, 16, 2}};
  put(entries.size(), 8);
  for (const auto& [tag, type, value] : entries) {
    put(tag, 2);
    put(type, 2);
    // Each entry has count 1 and an 8-byte value field. Every value fits in that field, so all are
    // stored inline.
    put(1, 8);
    put(value, 8);
  }
  // A zero next-directory offset ends the chain. The file is then 20 + 8 + 7 · 20 + 8 = 176 bytes
  // long.
  put(0, 8);
  return file;
}

TEST_F(FormatsTest, InfoSaysWhenATiffIsBig) {
  const std::string big = PathOf("big.tif");
  const std::vector<uint8_t> bytes = TinyBigTiff();
  // The ofstream is a temporary destroyed at the end of this statement, so the file is flushed and
  // closed before teskcli reads it.
  std::ofstream(big, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  TRunResult run = RunTeskcli({"info", big});
  ASSERT_EQ(run.Status, 0) << run.Err;
  json info = json::parse(run.OutLines().at(0));
  EXPECT_EQ(info["bigtiff"], true);
  EXPECT_EQ(info["width"], 2);
  EXPECT_EQ(info["pixel_format"], "pf8bit");
}

TEST_F(FormatsTest, JpegQualityIsWrittenAndReported) {
  std::string in = WriteBmp("in.bmp", {.Width = 32, .Height = 16, .Bits = 24});
  for (int q : {30, 85}) {
    std::string jpg = PathOf("q" + std::to_string(q) + ".jpg");
    TRunResult run = RunTeskcli({"convert", in, jpg, "--quality", std::to_string(q)});
    ASSERT_EQ(run.Status, 0) << run.Err;
    run = RunTeskcli({"info", jpg});
    ASSERT_EQ(run.Status, 0) << run.Err;
    json info = json::parse(run.OutLines().at(0));
    EXPECT_EQ(info["format"], "jpeg");
    EXPECT_EQ(info["quality"], q);
    EXPECT_EQ(info["pixel_format"], "pf24bit");
  }
  // Without --quality the host dialog's starting value, 50.
  std::string jpg = PathOf("default.jpeg");
  ASSERT_EQ(RunTeskcli({"convert", in, jpg}).Status, 0);
  EXPECT_EQ(json::parse(RunTeskcli({"info", jpg}).OutLines().at(0))["quality"], 50);
}

TEST_F(FormatsTest, CmykTiffKeepsItsBlackPlane) {
  TTiff cmyk;
  cmyk.SetPixelFormat(pf24bit);
  cmyk.SetWidth(2);
  cmyk.SetHeight(1);
  uint8_t* px = cmyk.GetScanline(0);
  // Fills the two colour pixels with bytes 10, 20, ... 60. Byte 5, the third byte of pixel 1, is
  // 60.
  for (int i = 0; i < 6; ++i) px[i] = static_cast<uint8_t>(10 * (i + 1));
  // The black plane is a separate 8-bit bitmap of the same 2 × 1 size, owned by the TTiff through
  // a unique_ptr. Its K is 77 for pixel 0 and 88 for pixel 1.
  cmyk.KChannel = std::make_unique<TBigBitmap>();
  cmyk.KChannel->SetPixelFormat(pf8bit);
  cmyk.KChannel->SetWidth(2);
  cmyk.KChannel->SetHeight(1);
  cmyk.KChannel->GetScanline(0)[0] = 77;
  cmyk.KChannel->GetScanline(0)[1] = 88;
  std::string in = PathOf("in.tif");
  cmyk.SaveToFile(in);

  TRunResult run = RunTeskcli({"info", in});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(json::parse(run.OutLines().at(0))["cmyk"], true);

  std::string tif = PathOf("out.tif");
  ASSERT_EQ(RunTeskcli({"convert", in, tif}).Status, 0);
  TTiff back;
  back.LoadFromFile(tif);
  ASSERT_NE(back.KChannel, nullptr);
  EXPECT_EQ(static_cast<const TBigBitmap&>(*back.KChannel).GetScanline(0)[1], 88);
  EXPECT_EQ(static_cast<const TTiff&>(back).GetScanline(0)[5], 60);

  // RAW gets red, green, blue, K per pixel.
  std::string raw = PathOf("out.raw");
  ASSERT_EQ(RunTeskcli({"convert", in, raw}).Status, 0);
  // Each pixel's three scanline bytes come out reversed and followed by its K. Bytes 10, 20, 30
  // with K 77 give 30, 20, 10, 77; bytes 40, 50, 60 with K 88 give 60, 50, 40, 88.
  EXPECT_EQ(ReadFile(raw), (std::vector<uint8_t>{30, 20, 10, 77, 60, 50, 40, 88}));
}

TEST_F(FormatsTest, RawOptionsSelectTheRows) {
  // A 6-byte header, then two rows of three 16-bit big-endian values.
  std::string raw = WriteFile("in.raw", {9, 9, 9, 9, 9, 9, 0, 1, 0, 2, 0, 3, 1, 0, 2, 0, 3, 0});
  TRunResult run = RunTeskcli({"info", raw, "--raw-width", "3", "--raw-height", "2", "--raw-bits", "16",
                               "--raw-header", "6", "--raw-big-endian"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  json info = json::parse(run.OutLines().at(0));
  EXPECT_EQ(info["format"], "raw");
  EXPECT_EQ(info["pixel_format"], "pf16bit");
  EXPECT_EQ(info["width"], 3);

  std::string gsi = PathOf("out.gsi");
  // This conversion has no --raw-header, yet the expected pixels below are the same six values as
  // read after the 6-byte header.
  run = RunTeskcli({"convert", raw, gsi, "--raw-width", "3", "--raw-height", "2", "--raw-bits", "16",
                    "--raw-big-endian"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  std::vector<uint8_t> bytes = ReadFile(gsi);
  // The expected output is 512 bytes followed by 12 bytes of pixel data (3 · 2 samples of 2
  // bytes). The pixel data is written little-endian.
  ASSERT_EQ(bytes.size(), 512u + 12u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 512, bytes.end()),
            (std::vector<uint8_t>{1, 0, 2, 0, 3, 0, 0, 1, 0, 2, 0, 3}));
  // The default comment here is the input's name without its .raw extension.
  EXPECT_EQ(json::parse(RunTeskcli({"info", gsi}).OutLines().at(0))["comment"], "in");

  // A file too short for what the options describe.
  run = RunTeskcli({"info", raw, "--raw-width", "30", "--raw-height", "2", "--raw-bits", "16"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "teskcli: " + raw + ": Error reading image data\n");
  run = RunTeskcli({"info", raw, "--raw-width", "3", "--raw-height", "2", "--raw-bits", "7"});
  EXPECT_EQ(run.Status, 2);
}

TEST_F(FormatsTest, ThirtyTwoBitPicturesAreRefusedByTiffAndJpeg) {
  std::string in = WriteBmp("in.bmp", {.Width = 2, .Height = 2, .Bits = 32});
  TRunResult run = RunTeskcli({"convert", in, PathOf("out.tif")});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "teskcli: " + PathOf("out.tif") + ": Cannot write 32-bit images as TIFF\n");
  run = RunTeskcli({"convert", in, PathOf("out.jpg")});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "teskcli: " + PathOf("out.jpg") + ": Cannot write 32-bit images as JPEG\n");
  // Only the input remains: neither refused write leaves a file behind.
  EXPECT_EQ(FolderContents(), std::vector<std::string>{"in.bmp"});
}

// A file that holds no image is refused by every command that reads images,
// naming the file, and nothing is written.
TEST_F(FormatsTest, EmptyFilesAreRefusedByEveryReadingCommand) {
  const std::string good = WriteBmp("good.bmp", {.Width = 4, .Height = 4, .Bits = 8, .Colors = GrayColors(256)});
  for (const char* name : {"empty.bmp", "empty.gsi", "empty.jpg", "empty.JPEG"}) {
    const std::string empty = WriteFile(name, {});
    const std::string out = PathOf("out.bmp");
    // Every other argument is valid, so the empty file is the only reason to fail. In combine the
    // empty file is the second input, after a good one.
    const std::vector<std::vector<std::string>> commands = {
        {"info", empty},
        {"convert", empty, out},
        {"restore", empty, out, "--blur", "gaussian:2", "--filter", "wiener:1e-3"},
        {"window16", empty, out},
        {"channels", "luminosity", empty, out},
        {"combine", good, empty, out, "--func", "0", "--a", "1", "--b", "1", "--c", "0", "--d", "1"},
    };
    for (const auto& args : commands) {
      SCOPED_TRACE(std::string(name) + " " + args[0]);
      TRunResult run = RunTeskcli(args);
      EXPECT_EQ(run.Status, 1);
      EXPECT_EQ(run.Out, "");
      // The message names the full path first, then the bare file name in the text.
      EXPECT_EQ(run.Err, "teskcli: " + empty + ": " + name + " holds no image\n");
      EXPECT_FALSE(std::filesystem::exists(out));
    }
  }
}

}  // namespace
