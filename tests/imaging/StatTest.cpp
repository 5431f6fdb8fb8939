/*
 * Tests the image comparison statistics: the root-mean-square and largest per-sample difference
 * between two equal-sized 8- or 16-bit images, the PSNR text derived from them, the
 * seven-significant-digit number formatting, and the checks that refuse mismatched pairs.
 * ImageDeviation fills a TDeviationResult only when it finishes. DeviationText then turns that
 * result, together with the format's peak value, into strings. Like the channel routines,
 * ImageDeviation takes an optional callback and context, and stops and returns false when the
 * callback answers true.
 */
#include "Stat.h"

#include "tests/Biggraphics/TestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace {

class StatTest : public TempDirTest {};

// Fills every sample of an 8- or 16-bit image with `value`.
void Fill(TBigBitmap& image, TPixelFormat format, int width, int height, uint16_t value) {
  image.SetPixelFormat(format);
  image.SetWidth(width);
  image.SetHeight(height);
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      // 16-bit samples are two bytes each in native byte order. memcpy is used so the write
      // doesn't depend on the scanline's alignment.
      if (format == pf16bit)
        std::memcpy(image.GetScanline(r) + 2 * c, &value, 2);
      else
        image.GetScanline(r)[c] = static_cast<uint8_t>(value);
    }
}

void Set16(TBigBitmap& image, int row, int column, uint16_t value) {
  std::memcpy(image.GetScanline(row) + 2 * column, &value, 2);
}

struct TDeviationCase {
  const char* Label;
  TPixelFormat Format;
  uint16_t X, Y;          // every pixel
  // Set16 is only used when OddRow is 0 or more, and it writes 16-bit samples, so only the 16-bit
  // cases set an odd pixel.
  int OddRow, OddColumn;  // one pixel of Y set to OddValue (−1: none)
  uint16_t OddValue;
  long double Std;
  uint16_t Max;
  const char* StdText;
  const char* PsnrText;
};

std::ostream& operator<<(std::ostream& out, const TDeviationCase& c) { return out << c.Label; }

// PSNR is 20·log10(peak ÷ deviation). For example, 20·log10(255 ÷ 3) = 48.1308 − 9.5424 =
// 38.58838. A deviation of 0 is shown as "infinity".
const TDeviationCase DeviationCases[] = {
    {"Identical8", pf8bit, 77, 77, -1, 0, 0, 0, 0, "0", "infinity"},
    // 20·log10 255 = 48.130803608679…, shown with 7 significant digits.
    {"OffByOne8", pf8bit, 100, 101, -1, 0, 0, 1, 1, "1", "48.1308"},
    {"OffByThree8", pf8bit, 10, 7, -1, 0, 0, 3, 3, "3", "38.58838"},
    {"Identical16", pf16bit, 4000, 4000, -1, 0, 0, 0, 0, "0", "infinity"},
    // One pixel of nine differs by 60000: √(60000² ÷ 9) = 20000.
    {"OnePixel16", pf16bit, 5000, 5000, 1, 2, 65000, 20000, 60000, "20000", "10.30887"},
};

class DeviationTest : public StatTest, public ::testing::WithParamInterface<TDeviationCase> {};

TEST_P(DeviationTest, GivesTheFiguresAndTheirTexts) {
  const TDeviationCase& c = GetParam();
  TBigBitmap x, y;
  Fill(x, c.Format, 3, 3, c.X);
  Fill(y, c.Format, 3, 3, c.Y);
  if (c.OddRow >= 0) Set16(y, c.OddRow, c.OddColumn, c.OddValue);
  TDeviationResult result;
  ASSERT_TRUE(ImageDeviation(x, y, result, nullptr, nullptr));
  EXPECT_NEAR(static_cast<double>(result.StdDeviation), static_cast<double>(c.Std), 1e-12);
  EXPECT_EQ(result.MaxDeviation, c.Max);
  const TDeviationText text = DeviationText(result, PeakValue(c.Format));
  EXPECT_EQ(text.StdDeviation, c.StdText);
  EXPECT_EQ(text.MaxDeviation, std::to_string(c.Max));
  EXPECT_EQ(text.PSNR, c.PsnrText);
}

INSTANTIATE_TEST_SUITE_P(Examples, DeviationTest, ::testing::ValuesIn(DeviationCases),
                         [](const auto& info) { return std::string(info.param.Label); });

// Against the definition on a picture with every kind of difference, and
// symmetric in its two images.
TEST_F(StatTest, MatchesTheDefinitionOnPatternedImages) {
  for (TPixelFormat format : {pf8bit, pf16bit}) {
    TBigBitmap x, y;
    MakePatterned(x, format, 37, 23, 1);
    MakePatterned(y, format, 37, 23, 2);
    long double sum = 0;
    int largest = 0;
    for (int r = 0; r < 23; ++r)
      for (int c = 0; c < 37; ++c) {
        int a, b;
        if (format == pf8bit) {
          a = x.GetScanline(r)[c], b = y.GetScanline(r)[c];
        } else {
          uint16_t va, vb;
          std::memcpy(&va, x.GetScanline(r) + 2 * c, 2);
          std::memcpy(&vb, y.GetScanline(r) + 2 * c, 2);
          a = va, b = vb;
        }
        // Each squared difference is divided by the pixel count as it is added, and int64_t keeps
        // 65535² from overflowing int. The result is compared with == and no tolerance, so the
        // reference has to match the routine's result exactly.
        sum += static_cast<long double>(int64_t{a - b} * (a - b)) / (37 * 23);
        largest = std::max(largest, std::abs(a - b));
      }
    TDeviationResult forward, backward;
    ASSERT_TRUE(ImageDeviation(x, y, forward, nullptr, nullptr));
    ASSERT_TRUE(ImageDeviation(y, x, backward, nullptr, nullptr));
    EXPECT_EQ(forward.StdDeviation, std::sqrt(sum)) << PixelFormatName(format);
    EXPECT_EQ(forward.MaxDeviation, largest);
    // Swapping the two images must give exactly the same deviation.
    EXPECT_EQ(backward.StdDeviation, forward.StdDeviation);
  }
}

struct TQueryLog {
  int Calls = 0;
  int StopAt = 0;
};

bool Ask(void* context) {
  auto* log = static_cast<TQueryLog*>(context);
  return ++log->Calls == log->StopAt;
}

TEST_F(StatTest, AsksEachHundredthAndLeavesTheResultWhenStopped) {
  TBigBitmap x, y;
  MakePatterned(x, pf8bit, 25, 10, 1);  // 250 pixels: a question after every 3
  MakePatterned(y, pf8bit, 25, 10, 2);
  TQueryLog log;
  TDeviationResult result;
  ASSERT_TRUE(ImageDeviation(x, y, result, Ask, &log));
  // 250 pixels at one question per 3 give 83 calls. Unlike LuminosityImage, there is no extra
  // question before the work.
  EXPECT_EQ(log.Calls, 83);

  // The result is seeded with recognisable values to show that a stopped run writes nothing to it.
  TDeviationResult untouched{123.0L, 45};
  TQueryLog stop{0, 10};
  EXPECT_FALSE(ImageDeviation(x, y, untouched, Ask, &stop));
  EXPECT_EQ(untouched.StdDeviation, 123.0L);
  EXPECT_EQ(untouched.MaxDeviation, 45);
}

TEST_F(StatTest, OnlyEqualEightAndSixteenBitPairsAreMeasured) {
  TBigBitmap colour1, colour2, small, large;
  MakePatterned(colour1, pf24bit, 4, 4, 1);
  MakePatterned(colour2, pf24bit, 4, 4, 2);
  MakePatterned(small, pf8bit, 4, 3);
  MakePatterned(large, pf8bit, 4, 4);
  TDeviationResult result{5.0L, 6};
  EXPECT_FALSE(ImageDeviation(colour1, colour2, result, nullptr, nullptr));
  // Images of different sizes are refused as well as colour images, and the result keeps the
  // values it had before.
  EXPECT_FALSE(ImageDeviation(small, large, result, nullptr, nullptr));
  EXPECT_EQ(result.StdDeviation, 5.0L);
  EXPECT_EQ(result.MaxDeviation, 6);
}

// Two colour images that differ only in blue, by 100 at every pixel: the
// blue channel shows 100, red 0, and the luminosity 100 · 0.113 give or take
// the rounding of each luminosity.
TEST_F(StatTest, ChannelsOfColourImagesThatDifferInBlue) {
  TBigBitmap x, y;
  MakePatterned(x, pf24bit, 16, 8, 1);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 16; ++c) x.GetScanline(r)[3 * c] = static_cast<uint8_t>(x.GetScanline(r)[3 * c] % 150);
  y.Assign(&x);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 16; ++c) y.GetScanline(r)[3 * c] = static_cast<uint8_t>(y.GetScanline(r)[3 * c] + 100);
  TBigBitmap x8, y8;
  TDeviationResult blue, red, light;
  ExtractChannel(x, x8, 0), ExtractChannel(y, y8, 0);
  ASSERT_TRUE(ImageDeviation(x8, y8, blue, nullptr, nullptr));
  ExtractChannel(x, x8, 2), ExtractChannel(y, y8, 2);
  ASSERT_TRUE(ImageDeviation(x8, y8, red, nullptr, nullptr));
  LuminosityImage(x, x8, nullptr, nullptr), LuminosityImage(y, y8, nullptr, nullptr);
  ASSERT_TRUE(ImageDeviation(x8, y8, light, nullptr, nullptr));
  EXPECT_EQ(blue.StdDeviation, 100);
  EXPECT_EQ(blue.MaxDeviation, 100);
  EXPECT_EQ(red.StdDeviation, 0);
  // Each pixel's luminosity differs by 100 × 0.113 = 11.3 before rounding. After each luminosity
  // is rounded, a pixel differs by 11 or 12, so the RMS lies between them.
  EXPECT_GT(light.StdDeviation, 11);
  EXPECT_LT(light.StdDeviation, 12);
  EXPECT_TRUE(light.MaxDeviation == 11 || light.MaxDeviation == 12) << light.MaxDeviation;
}

TEST(FormatGeneral, SevenSignificantDigitsFixedOrScientific) {
  const struct {
    long double Value;
    const char* Text;
  } cases[] = {
      {0, "0"},
      {1, "1"},
      {-2.5L, "-2.5"},
      {0.1L, "0.1"},
      {2.0L / 3, "0.6666667"},
      {48.130803608679104L, "48.1308"},
      {1234567, "1234567"},
      {12345678, "1.234568E0007"},
      {9999999.6L, "1E0007"},       // rounds up to eight integer digits
      {0.00001L, "0.00001"},
      {0.0000123456789L, "0.00001234568"},
      {0.0000099L, "9.9E-0006"},
      {1.0000005L, "1.000001"},     // half away from zero
      {123456.75L, "123456.8"},
      {1e300L, "1E0300"},
      {std::numeric_limits<long double>::infinity(), "INF"},
      {std::numeric_limits<long double>::quiet_NaN(), "NAN"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatGeneral(c.Value), c.Text) << static_cast<double>(c.Value);
}

// When a pair differs in both format and size, the format mismatch is the one reported.
TEST_F(StatTest, PairsOfOtherFormatOrSizeAreRefusedFormatFirst) {
  struct Case {
    const char* Name;
    TPixelFormat Format;
    int Width, Height;
    const char* Mismatch;
  };
  // Each against an 8-bit image of 4 × 3.
  const Case cases[] = {
      {"Matching", pf8bit, 4, 3, nullptr},
      {"OtherWidth", pf8bit, 5, 3, SDifferentSizes},
      {"OtherHeight", pf8bit, 4, 2, SDifferentSizes},
      {"OtherFormat", pf16bit, 4, 3, SDifferentFormat},
      {"OtherFormatAndSize", pf24bit, 2, 2, SDifferentFormat},
  };
  TBigBitmap x;
  MakePatterned(x, pf8bit, 4, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TBigBitmap y;
    MakePatterned(y, c.Format, c.Width, c.Height);
    // SameSize looks only at width and height, and ignores the pixel format.
    EXPECT_EQ(SameSize(x, y), c.Width == 4 && c.Height == 3);
    const char* mismatch = PairMismatch(x, y);
    EXPECT_STREQ(mismatch == nullptr ? "" : mismatch, c.Mismatch == nullptr ? "" : c.Mismatch);
    if (c.Mismatch == nullptr) {
      EXPECT_NO_THROW(CheckImagePair(x, y));
    } else {
      try {
        // CheckImagePair throws an Exception whose message is the same text that PairMismatch
        // returns.
        CheckImagePair(x, y);
        ADD_FAILURE() << "accepted";
      } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), c.Mismatch);
      }
    }
  }
}

}  // namespace
