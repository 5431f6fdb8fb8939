/*
 * Tests how Gamma-MAP parameters are bounded and loaded. A window side is made odd and brought
 * into range from 3 up to a maximum set by the image side. CheckParams applies this to every
 * window and bounds the iteration count. LoadSpeckleParameters reads a .par file's section for the
 * image's pixel format, checks each value against the image's size, and returns false without
 * changing anything when there is nothing usable. ParameterInteger's strict decimal parsing is
 * checked last.
 */
#include "SpeckleParameters.h"

#include "plugins/shared/ParFile.h"
#include "TestImages.h"

#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <string>

namespace {

TEST(SpeckleParametersTest, WindowMaximaFollowTheImageSideButStayAtLeastThree) {
  // The maximum is the largest odd side that fits, capped at 11 and never below 3. So 8 gives 7,
  // 10 gives 9, 5000 gives 11 and 2 gives 3.
  const int cases[][2] = {{8, 7}, {6, 5}, {9, 9}, {10, 9}, {11, 11}, {5000, 11}, {2, 3}, {1, 3}};
  for (const auto& c : cases) EXPECT_EQ(WindowMaximum(c[0]), c[1]) << c[0];
}

TEST(SpeckleParametersTest, AWindowSideIsMadeOddThenBroughtIntoRange) {
  // Even sides go down (8 → 7), then the result is bounded to 3 … max. The extremes INT_MIN and
  // INT_MAX come out at 3 and at max.
  const int cases[][3] = {{8, 11, 7}, {2, 11, 3}, {5, 11, 5}, {13, 11, 11}, {12, 11, 11}, {9, 7, 7},
                          {-4, 11, 3}, {INT_MIN, 11, 3}, {INT_MAX, 11, 11}};
  for (const auto& c : cases) EXPECT_EQ(CheckedWindow(c[0], c[1]), c[2]) << c[0] << " max " << c[1];
}

TEST(SpeckleParametersTest, CheckParamsChecksEveryWindowAndTheIterations) {
  TSpeckleParams params;
  params.Window = {8, 6};
  params.ChannelWindows[scGreen] = {2, 13};
  params.Iterations = 0;
  // An 8 × 6 image allows windows of at most 7 × 5.
  CheckParams(params, 8, 6);
  EXPECT_EQ(params.Window, (TWindowSize{7, 5}));
  EXPECT_EQ(params.ChannelWindows[scGreen], (TWindowSize{3, 5}));
  // Iterations are kept between 1 and 65535.
  EXPECT_EQ(params.Iterations, 1);
  params.Iterations = 70000;
  CheckParams(params, 8, 6);
  EXPECT_EQ(params.Iterations, 65535);
}

class ParameterFileTest : public TempDirTest {
 protected:
  std::string Write(const std::string& text) {
    const std::string name = (Folder / "p.par").string();
    // Written in binary, so CR LF reaches the parser unchanged.
    std::ofstream(name, std::ios::binary) << text;
    return name;
  }
};

TEST_F(ParameterFileTest, ReadsTheWindowsOfItsImageKindChecked) {
  // Keys without regard to case, CR LF lines; 8 becomes 7, 99 the maximum,
  // "abc" and a missing key keep what was there.
  const std::string file = Write(
      "[GammaMAPFilter24]\r\nspinedit1_value=7\r\nSpinEdit2_Value=8\r\nSpinEdit3_Value=99\r\n"
      "SpinEdit4_Value=abc\r\nSpinEdit5_Value = 3\r\nSpinEdit7_Value=9\r\nSpinEdit8_Value=-1\r\n");
  TSpeckleParams params;
  ASSERT_TRUE(LoadSpeckleParameters(file, pf24bit, 100, 100, params));
  // SpinEdit1–6 are the red, green and blue sides in pairs, SpinEdit7–8 the main window. The
  // values kept here are the 5s that a fresh TSpeckleParams holds.
  EXPECT_EQ(params.ChannelWindows[scRed], (TWindowSize{7, 7}));
  EXPECT_EQ(params.ChannelWindows[scGreen], (TWindowSize{11, 5}));
  EXPECT_EQ(params.ChannelWindows[scBlue], (TWindowSize{3, 5}));
  // A value of -1 is raised to 3.
  EXPECT_EQ(params.Window, (TWindowSize{9, 3}));
}

TEST_F(ParameterFileTest, ValuesAreCheckedAgainstASmallImage) {
  const std::string file = Write("[GammaMAPFilter8]\nSpinEdit7_Value=11\nSpinEdit8_Value=11\n");
  TSpeckleParams params;
  // An 8 × 6 image caps both sides, so 11 becomes 7 and 5.
  ASSERT_TRUE(LoadSpeckleParameters(file, pf8bit, 8, 6, params));
  EXPECT_EQ(params.Window, (TWindowSize{7, 5}));
}

TEST_F(ParameterFileTest, AFileOfAnotherKindOrNoParametersChangesNothing) {
  struct TCase {
    const char* Label;
    std::string Text;
    TPixelFormat Format;
  };
  const TCase cases[] = {
      {"ColourFileForGray", "[GammaMAPFilter24]\nSpinEdit7_Value=3\n", pf8bit},
      {"SixteenForEight", "[GammaMAPFilter16]\nSpinEdit7_Value=3\n", pf8bit},
      {"Empty", "", pf16bit},
      {"Binary", std::string("\0\xff[\x01=\n\xfe", 7), pf24bit},
      {"OtherFilter", "[TfrmSpMedAllInOne]\nedtH_Text=3\n", pf8bit},
  };
  for (const TCase& c : cases) {
    TSpeckleParams params;
    params.Window = {9, 9};
    // Each file has to be refused and leave the 9 × 9 window untouched.
    EXPECT_FALSE(LoadSpeckleParameters(Write(c.Text), c.Format, 100, 100, params)) << c.Label;
    EXPECT_EQ(params.Window, (TWindowSize{9, 9})) << c.Label;
  }
  TSpeckleParams params;
  EXPECT_FALSE(LoadSpeckleParameters((Folder / "missing.par").string(), pf8bit, 100, 100, params));
}

TEST_F(ParameterFileTest, ReadsBackWhatTheIniWriterWrote) {
  const std::string name = (Folder / "round.par").string();
  {
    TIniFile file(name);
    // Writes 3, 5, … 17 for SpinEdit1 to SpinEdit8.
    for (int edit = 1; edit <= 8; ++edit) file.WriteInteger("GammaMAPFilter24", SpeckleKey(edit), 2 * edit + 1);
    ASSERT_TRUE(file.UpdateFile());
  }
  TSpeckleParams params;
  ASSERT_TRUE(LoadSpeckleParameters(name, pf24bit, 50, 50, params));
  EXPECT_EQ(params.ChannelWindows[scRed], (TWindowSize{3, 5}));
  EXPECT_EQ(params.ChannelWindows[scGreen], (TWindowSize{7, 9}));
  EXPECT_EQ(params.ChannelWindows[scBlue], (TWindowSize{11, 11}));  // 13 and 15 brought down
  // 15 and 17 are brought down to 11.
  EXPECT_EQ(params.Window, (TWindowSize{11, 11}));
}

TEST(ParFileTest, ParameterIntegerTakesWholeDecimalNumbersOnly) {
  EXPECT_EQ(ParameterInteger("5"), 5);
  EXPECT_EQ(ParameterInteger("-7"), -7);
  EXPECT_EQ(ParameterInteger("+9"), 9);
  // Surrounding spaces, exponents, trailing text, a lone sign and numbers too large for int are
  // all refused.
  for (const char* bad : {"", "abc", "5x", " 5", "1e3", "99999999999", "+", "-"})
    EXPECT_FALSE(ParameterInteger(bad).has_value()) << bad;
}

}  // namespace
