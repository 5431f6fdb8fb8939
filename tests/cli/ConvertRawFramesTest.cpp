// teskcli convert --raw-frames: a RAW grid cut into frames, each its own file,
// through the checks of the desktop program's RAW import.

#include "TeskcliHarness.h"

#include "Biggraphics/Biggraphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ConvertRawFramesTest = TTeskcliTest;

// An 8-bit grid `width` × `height` whose pixel (x, y) is x + 16 y.
std::vector<uint8_t> Grid(int width, int height) {
  std::vector<uint8_t> bytes;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bytes.push_back(static_cast<uint8_t>(x + 16 * y));
  return bytes;
}

TEST_F(ConvertRawFramesTest, WritesEachFrameBesideOut) {
  // 2 × 3 frames of 4 × 4 pixels.
  const std::string in = WriteFile("grid.raw", Grid(8, 12));
  TRunResult run = RunTeskcli({"convert", in, PathOf("frame.bmp"), "--raw-width", "4", "--raw-height", "4",
                               "--raw-bits", "8", "--raw-frames", "2x3"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(FolderContents(), (std::vector<std::string>{"frame_0.bmp", "frame_1.bmp", "frame_2.bmp", "frame_3.bmp",
                                                        "frame_4.bmp", "frame_5.bmp", "grid.raw"}));
  // Frames are numbered row by row: 1 is the top-right cell, 2 the second row's left.
  const int corners[] = {0, 4, 64, 68, 128, 132};
  for (int n = 0; n < 6; ++n) {
    TBigBitmap frame;
    frame.LoadFromFile(PathOf("frame_" + std::to_string(n) + ".bmp"));
    ASSERT_EQ(frame.GetWidth(), 4);
    ASSERT_EQ(frame.GetHeight(), 4);
    EXPECT_EQ(frame.GetScanline(0)[0], corners[n]) << n;
    // The bottom-right pixel lies 3 columns and 3 rows further on: 3 + 16·3 = 51 above the corner.
    EXPECT_EQ(frame.GetScanline(3)[3], corners[n] + 51) << n;
  }
}

TEST_F(ConvertRawFramesTest, RefusesWhatTheImportRefuses) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    const char* message;
  };
  // Against the 96-byte file: two 8 × 12 frames need 192 bytes, a 97-byte header starts past the
  // end, four frames of width 2^30 make a row of 2^32 pixels, and 200 × 200 = 40000 frames exceed
  // the limit.
  const Case cases[] = {
      {"grid larger than the file", {"--raw-width", "8", "--raw-height", "12", "--raw-frames", "2x1"},
       "Specified Image is biger then file"},
      {"header past the end", {"--raw-width", "4", "--raw-height", "4", "--raw-header", "97", "--raw-frames", "1x1"},
       "Specified Image is biger then file"},
      {"sides beyond 2^31", {"--raw-width", "1073741824", "--raw-height", "1", "--raw-frames", "4x1"},
       "Specified Image is biger then file"},
      {"huge grid", {"--raw-width", "1", "--raw-height", "1", "--raw-frames", "200x200"},
       "Too many frames: at most 16384"},
  };
  const std::string in = WriteFile("grid.raw", Grid(8, 12));
  for (const Case& c : cases) {
    std::vector<std::string> args = {"convert", in, PathOf("frame.bmp"), "--raw-bits", "8"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    TRunResult run = RunTeskcli(args);
    EXPECT_EQ(run.Status, 1) << c.what;
    EXPECT_EQ(run.Err, "teskcli: " + in + ": " + c.message + "\n") << c.what;
    // Every refusal must name the input file and leave no frame file behind.
    EXPECT_EQ(FolderContents(), std::vector<std::string>{"grid.raw"}) << c.what;
  }
}

TEST_F(ConvertRawFramesTest, GridTextMustBeColumnsByRows) {
  const std::string in = WriteFile("grid.raw", Grid(8, 12));
  // Each malformed grid text, a zero count included, must end with status 2, apart from the status
  // 1 of the refusals above.
  for (const char* grid : {"2", "0x3", "2x", "2x3x4", "ax3"}) {
    TRunResult run = RunTeskcli({"convert", in, PathOf("frame.bmp"), "--raw-width", "4", "--raw-height", "4",
                                 "--raw-bits", "8", "--raw-frames", grid});
    EXPECT_EQ(run.Status, 2) << grid;
  }
}

}  // namespace
