/*
 * Checks element-wise image operations against hand-worked rows and a long-double reference.
 * CombineImages evaluates, for each sample, a formula of two equally sized images with
 * coefficients A–D; the result is rounded half to even and clamped to the format's range.
 * CombineBitImages applies a logical operation to 1-bit images, and SetBitPlane writes one bit of
 * each byte. MakeRow and RowValues build and read one-row images of 8-, 16- or 24-bit samples.
 * Reference recomputes every sample of large patterned images, so that results from the faster
 * paths can be compared with the plain formula.
 */
#include "ElemWise.h"

#include "tests/Biggraphics/TestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

class ElemWiseTest : public TempDirTest {};

// A one-row image of `format` holding `values` (bytes of pf24bit pixels).
void MakeRow(TBigBitmap& image, TPixelFormat format, const std::vector<uint32_t>& values) {
  // For pf24bit, values holds three bytes per pixel, so a list of 6 values gives width 2. For the
  // other formats each value is one sample.
  const int perPixel = format == pf24bit ? 3 : 1;
  image.SetPixelFormat(format);
  image.SetWidth(static_cast<int>(values.size()) / perPixel);
  image.SetHeight(1);
  uint8_t* row = image.GetScanline(0);
  for (size_t i = 0; i < values.size(); ++i) {
    if (format == pf16bit) {
      const auto v = static_cast<uint16_t>(values[i]);
      // Each 16-bit sample is copied as two bytes in native order, which avoids an unaligned
      // uint16_t store through the byte pointer.
      std::memcpy(row + 2 * i, &v, 2);
    } else {
      row[i] = static_cast<uint8_t>(values[i]);
    }
  }
}

std::vector<uint32_t> RowValues(const TBigBitmap& image) {
  const TPixelFormat format = image.GetPixelFormat();
  // Samples in the row: one per pixel, or three per pixel for 24-bit images.
  const int count = image.GetWidth() * (format == pf24bit ? 3 : 1);
  std::vector<uint32_t> values;
  const uint8_t* row = image.GetScanline(0);
  for (int i = 0; i < count; ++i) {
    if (format == pf16bit) {
      uint16_t v;
      std::memcpy(&v, row + 2 * i, 2);
      values.push_back(v);
    } else {
      values.push_back(row[i]);
    }
  }
  return values;
}

// X and Y are the two input rows and Expected is the row the combination must give. Label names
// the instantiated test.
struct TCombineCase {
  const char* Label;
  TPixelFormat Format;
  TCombineParams Params;
  std::vector<uint32_t> X, Y, Expected;
};

// Lets gtest print a failing case by its label instead of its bytes.
std::ostream& operator<<(std::ostream& out, const TCombineCase& c) { return out << c.Label; }

// Func 0 is X·A + Y·B + C, and Func 1 is X·A·Y + X·B + Y·C + D, as Reference computes them.
TCombineParams First(long double a, long double b, long double c) { return {a, b, c, 0, 0}; }
TCombineParams Second(long double a, long double b, long double c, long double d) { return {a, b, c, d, 1}; }

// Worked example from OffsetAndScale. 2·5 − 10.5 = −0.5 rounds to 0. 2·6 − 10.5 = 1.5 rounds to 2.
// 2·100 − 10.5 = 189.5 rounds to the even 190. 389.5 clamps to 255. Worked example from
// SecondFormulaAllTerms: 10·1 + 20·2 + 3.5 = 53.5 gives 54.
const TCombineCase CombineCases[] = {
    // X − Y: equal pixels give 0, a negative difference clamps to 0.
    {"Difference8", pf8bit, First(1, -1, 0), {7, 10, 200, 0}, {7, 50, 50, 255}, {0, 0, 150, 0}},
    // 1.5 and 2.5 both round to the even 2; 3.5 to 4.
    {"HalfRoundsToEven", pf8bit, First(0.5L, 0, 0), {3, 5, 7, 1}, {9, 9, 9, 9}, {2, 2, 4, 0}},
    {"SumClampsAt255", pf8bit, First(1, 1, 0), {200, 100}, {100, 100}, {255, 200}},
    {"OffsetAndScale", pf8bit, First(2, 0, -10.5L), {5, 6, 100, 200}, {0, 0, 0, 0}, {0, 2, 190, 255}},
    // Second formula: X·A·Y with A = 0.01.
    {"Product8", pf8bit, Second(0.01L, 0, 0, 0), {100, 50, 200, 0}, {100, 50, 200, 255}, {100, 25, 255, 0}},
    {"SecondFormulaAllTerms", pf8bit, Second(0, 1, 2, 3.5L), {10, 0}, {20, 1}, {54, 6}},
    // Any other formula number keeps X.
    {"OtherFuncKeepsX", pf8bit, {5, 5, 5, 5, 7}, {1, 2, 255}, {9, 9, 9}, {1, 2, 255}},
    {"Difference16", pf16bit, First(1, -1, 0), {60000, 5, 65535}, {1, 10, 0}, {59999, 0, 65535}},
    {"SumClampsAt65535", pf16bit, First(1, 1, 0), {65000, 40000}, {1000, 100}, {65535, 40100}},
    {"HalfRoundsToEven16", pf16bit, First(0.5L, 0, 0), {3, 5, 65535}, {0, 0, 0}, {2, 2, 32768}},
    // Odd multiples of 0.1 land on halves in extended precision too, and go
    // to the even neighbour.
    {"TenthsLandOnHalves", pf16bit, First(0.1L, 0, 0), {5, 15, 25, 35}, {0, 0, 0, 0}, {0, 2, 2, 4}},
    {"Product16", pf16bit, Second(1.0L / 65536, 0, 0, 0), {65535, 256, 0}, {65535, 512, 9}, {65534, 2, 0}},
    // 24 bits: every byte on its own, with the same coefficients.
    {"Channels24", pf24bit, First(1, -1, 0), {10, 20, 30, 200, 0, 255}, {5, 25, 30, 100, 1, 0},
     {5, 0, 0, 100, 0, 255}},
};

class CombineTest : public ElemWiseTest, public ::testing::WithParamInterface<TCombineCase> {};

TEST_P(CombineTest, GivesTheRoundedClampedFormula) {
  const TCombineCase& c = GetParam();
  TBigBitmap x, y, result;
  MakeRow(x, c.Format, c.X);
  MakeRow(y, c.Format, c.Y);
  // No progress callback and no context.
  ASSERT_TRUE(CombineImages(x, y, result, nullptr, nullptr, c.Params));
  EXPECT_EQ(result.GetPixelFormat(), c.Format);
  EXPECT_EQ(RowValues(result), c.Expected);
}

// Test names come from Label, so each label must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Examples, CombineTest, ::testing::ValuesIn(CombineCases),
                         [](const auto& info) { return std::string(info.param.Label); });

// The reference: the formula in extended precision, in its order, rounded
// by the library with ties to even and clamped.
uint32_t Reference(uint32_t x, uint32_t y, uint32_t top, const TCombineParams& p) {
  // The terms are added in the order written, in long double, so that intermediate rounding
  // matches the formula's own order.
  long double v = p.Func == 0 ? (x * p.A + y * p.B) + p.C : ((x * p.A * y + x * p.B) + y * p.C) + p.D;
  // nearbyint follows the current rounding mode, which by default rounds ties to even: 2.5 gives 2
  // and 3.5 gives 4.
  v = std::nearbyint(v);
  // v <= 0 also catches −0 and negative results.
  return v <= 0 ? 0 : v >= top ? top : static_cast<uint32_t>(v);
}

// Large images take the shortcuts (a byte-pair table for 8 bits, a checked
// double evaluation for 16 bits); every sample must still be the formula's.
TEST_F(ElemWiseTest, LargeImagesGiveTheSameSamplesAsTheFormula) {
  // Fractional coefficients of both formulas, including negative terms and a tiny product weight.
  const TCombineParams params[] = {
      First(0.1L, 0.7L, 0.05L), First(0.75L, -0.5L, 12.25L), First(-1, 1, 0.5L), First(0.3333L, 0.3333L, 0.3334L),
      Second(0.001L, 0.1L, 0.2L, 0.5L), Second(0.25L, 0, 0, -0.5L), Second(1e-5L, 0.45L, 0.05L, 3.3L),
  };
  for (TPixelFormat format : {pf8bit, pf16bit}) {
    TBigBitmap x, y, result;
    // At 300×240 the images are large enough to take the shortcut paths.
    MakePatterned(x, format, 300, 240, 1);
    MakePatterned(y, format, 300, 240, 2);
    const uint32_t top = format == pf8bit ? 255 : 65535;
    for (const auto& p : params) {
      ASSERT_TRUE(CombineImages(x, y, result, nullptr, nullptr, p));
      int wrong = 0;
      for (int r = 0; r < 240; ++r)
        for (int c = 0; c < 300; ++c) {
          uint32_t a, b, got;
          if (format == pf8bit) {
            a = x.GetScanline(r)[c], b = y.GetScanline(r)[c], got = result.GetScanline(r)[c];
          } else {
            uint16_t va, vb, vr;
            std::memcpy(&va, x.GetScanline(r) + 2 * c, 2);
            std::memcpy(&vb, y.GetScanline(r) + 2 * c, 2);
            std::memcpy(&vr, result.GetScanline(r) + 2 * c, 2);
            a = va, b = vb, got = vr;
          }
          // Every mismatch is counted, but only the first three per parameter set are reported
          // with their samples; the total is then checked below.
          if (got != Reference(a, b, top, p) && ++wrong < 4)
            ADD_FAILURE() << PixelFormatName(format) << " A=" << static_cast<double>(p.A) << " x=" << a
                          << " y=" << b << " got " << got << " want " << Reference(a, b, top, p);
        }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// Near-ties of the 16-bit shortcut: X·0.1 for every X of the 16-bit range
// lands on or next to a half whenever X ends in 5.
TEST_F(ElemWiseTest, EverySixteenBitValueScaledByATenth) {
  TBigBitmap x, y, result;
  // One row holds each 16-bit value once. Y is all zero, so only A and C act.
  std::vector<uint32_t> all(65536), zero(65536, 0);
  for (uint32_t v = 0; v < 65536; ++v) all[v] = v;
  MakeRow(x, pf16bit, all);
  MakeRow(y, pf16bit, zero);
  for (const auto& p : {First(0.1L, 0, 0), First(0.7L, 0, 0.05L), First(1.5L, 0, -0.25L)}) {
    ASSERT_TRUE(CombineImages(x, y, result, nullptr, nullptr, p));
    const auto got = RowValues(result);
    // ASSERT stops at the first wrong value and reports it.
    for (uint32_t v = 0; v < 65536; ++v) ASSERT_EQ(got[v], Reference(v, 0, 65535, p)) << v;
  }
}

// The first pair differs in height (3 against 2), and the second is 1-bit, which CombineImages
// does not take. Both calls must fail.
TEST_F(ElemWiseTest, CombineRefusesUnequalOrUnhandledImages) {
  TBigBitmap x, y, bits1, bits2, result;
  MakePatterned(x, pf8bit, 4, 3);
  MakePatterned(y, pf8bit, 4, 2);
  MakePatterned(bits1, pf1bit, 4, 3);
  MakePatterned(bits2, pf1bit, 4, 3);
  EXPECT_FALSE(CombineImages(x, y, result, nullptr, nullptr, {}));
  EXPECT_FALSE(CombineImages(bits1, bits2, result, nullptr, nullptr, {}));
  // After the refusals, the result image is still empty.
  EXPECT_TRUE(result.GetEmpty());
}

// Progress callback: each call adds one to the int behind bar.
void CountStep(void* bar) { ++*static_cast<int*>(bar); }

// A step each time the count exceeds one hundredth: after every N/100 + 1
// samples, per channel for 24-bit images.
TEST_F(ElemWiseTest, CombineStepsWhenTheCountExceedsAHundredth) {
  // Worked examples. 10×10 = 100 samples gives an interval of 100/100 + 1 = 2, so 50 steps. 9900
  // samples gives an interval of 100, so 99 steps. 21 samples gives an interval of 1, so 21 steps.
  // For 24-bit, 50 steps in each of 3 channels gives 150.
  struct {
    TPixelFormat Format;
    int Width, Height, Steps;
  } cases[] = {
      {pf8bit, 10, 10, 50},     // interval 2
      {pf8bit, 100, 99, 99},    // 9900 pixels, interval 100
      {pf16bit, 7, 3, 21},      // below 100 pixels: interval 1
      {pf24bit, 10, 10, 150},   // 50 per channel
  };
  for (const auto& c : cases) {
    TBigBitmap x, y, result;
    MakePatterned(x, c.Format, c.Width, c.Height, 1);
    MakePatterned(y, c.Format, c.Width, c.Height, 2);
    int steps = 0;
    // Default parameters: A = 1, B = 1, C = 0, first formula.
    ASSERT_TRUE(CombineImages(x, y, result, CountStep, &steps, {}));
    EXPECT_EQ(steps, c.Steps) << PixelFormatName(c.Format) << " " << c.Width << "x" << c.Height;
  }
}

// 1-bit rows of 11 pixels: the five spare bits of the last byte stay as the
// result had them, whatever X holds there.
TEST_F(ElemWiseTest, LogicalCombinationOfBitImages) {
  // X is 11×2 and Y is 11×3, and the result is written into Y. Worked example for the last byte:
  // X's three pixels 111 against Y's 000 give 000 under And, and 111 under Or and Xor. Y's spare
  // bits 10101 follow unchanged. So And gives 00010101, and Or and Xor give 11110101.
  struct {
    TLogicalOperation Operation;
    uint8_t FirstByte, LastByte;
  } cases[] = {
      {loAnd, 0b10000000, 0b00010101},
      {loOr, 0b11100000, 0b11110101},
      {loXor, 0b01100000, 0b11110101},
  };
  for (const auto& c : cases) {
    TBigBitmap x, y;
    x.SetPixelFormat(pf1bit);
    x.SetWidth(11);
    x.SetHeight(2);
    y.SetPixelFormat(pf1bit);
    y.SetWidth(11);
    y.SetHeight(3);
    // The comma operator sets both bytes of each row.
    for (int r = 0; r < 2; ++r) x.GetScanline(r)[0] = 0b10100000, x.GetScanline(r)[1] = 0b11101111;
    for (int r = 0; r < 3; ++r) y.GetScanline(r)[0] = 0b11000000, y.GetScanline(r)[1] = 0b00010101;
    ASSERT_TRUE(CombineBitImages(x, y, c.Operation));
    EXPECT_EQ(y.GetScanline(0)[0], c.FirstByte) << c.Operation;
    EXPECT_EQ(y.GetScanline(1)[1], c.LastByte) << c.Operation;
    EXPECT_EQ(y.GetScanline(2)[0], 0b11000000) << "the row below X stays";
  }
}

// A source whose table is white, black is mapped onto the result's colours.
TEST_F(ElemWiseTest, LogicalCombinationMatchesColoursNotIndices) {
  // X's palette puts white at index 0 and black at index 1. Its bits 11110000 therefore read as
  // four black pixels, then four white ones. In Y's indices, as the expected value shows, that is
  // 00001111, and Or with 10101010 gives 10101111. Combining the raw indices would give 11111010
  // instead.
  TBigBitmap x, y;
  for (TBigBitmap* image : {&x, &y}) {
    image->SetPixelFormat(pf1bit);
    image->SetWidth(8);
    image->SetHeight(1);
  }
  auto inverted = std::make_unique<TPalette>();
  inverted->Entries = {TPaletteEntry{255, 255, 255, 0}, TPaletteEntry{0, 0, 0, 0}};
  x.SetPalette(std::move(inverted));
  x.GetScanline(0)[0] = 0b11110000;  // black, then white
  y.GetScanline(0)[0] = 0b10101010;
  ASSERT_TRUE(CombineBitImages(x, y, loOr));
  EXPECT_EQ(y.GetScanline(0)[0], 0b10101111);
}

TEST_F(ElemWiseTest, SetBitPlaneWritesOneBitOfEachByte) {
  TBigBitmap bits, gray;
  bits.SetPixelFormat(pf1bit);
  bits.SetWidth(10);
  bits.SetHeight(2);
  bits.GetScanline(0)[0] = 0b10110000, bits.GetScanline(0)[1] = 0b01000000;
  bits.GetScanline(1)[0] = 0b00000000, bits.GetScanline(1)[1] = 0b11000000;
  struct {
    int Plane;
  } planes[] = {{0}, {3}, {7}};
  for (const auto& p : planes) {
    // MakeRow resets gray to one row of 0x55, then row 1 is filled with 0xAA. Their alternating
    // bits let every plane show both setting and clearing.
    MakeRow(gray, pf8bit, std::vector<uint32_t>(10, 0x55));
    gray.SetHeight(2);
    std::fill_n(gray.GetScanline(1), 10, uint8_t{0xAA});
    const uint8_t mask = static_cast<uint8_t>(1 << p.Plane);
    ASSERT_TRUE(SetBitPlane(bits, gray, nullptr, nullptr, mask));
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 10; ++c) {
        // Bits are read most significant first, so pixel 9 is bit 6 of byte 1.
        const bool set = (bits.GetScanline(r)[c / 8] >> (7 - c % 8)) & 1;
        const uint8_t old = r == 0 ? 0x55 : 0xAA;
        // Only the masked bit follows the 1-bit image; the other seven bits keep their old value.
        const uint8_t expected = set ? (old | mask) : (old & ~mask);
        ASSERT_EQ(gray.GetScanline(r)[c], expected) << "plane " << p.Plane << " at " << r << "," << c;
      }
  }
}

// Calls counts calls to Stop. Stop returns true on the call whose number equals StopAt.
struct TStopAfter {
  int Calls = 0;
  int StopAt = 0;
};

bool Stop(void* context) {
  auto* s = static_cast<TStopAfter*>(context);
  return ++s->Calls == s->StopAt;
}

// The 1-bit image is 20×4 and gray is 12×3, so writing is clipped to gray's 12 columns and 3 rows.
TEST_F(ElemWiseTest, SetBitPlaneClipsToTheResultAndStopsWhenAsked) {
  TBigBitmap bits, gray;
  MakePatterned(bits, pf1bit, 20, 4, 3);
  MakePatterned(gray, pf8bit, 12, 3, 4);
  const auto before = Rows(gray);
  int steps = 0;
  TStopAfter stop{0, 2};
  // With StopAt 2, the second call asks to stop, and SetBitPlane reports false.
  EXPECT_FALSE(SetBitPlane(bits, gray, CountStep, &steps, 0x10, Stop, &stop));
  EXPECT_EQ(stop.Calls, 2);
  // Steps are counted over the 1-bit image's 80 pixels, so the interval is 1 and the 20 pixels of
  // each of two rows make 40 steps.
  EXPECT_EQ(steps, 2 * 20 / 1);  // 80 pixels: interval 1, rows 0 and 1 walked
  const auto after = Rows(gray);
  // Row 1 must be fully written, so the stop request takes effect only after the row it comes
  // with.
  for (int c = 0; c < 12; ++c) {
    const bool set = (bits.GetScanline(1)[c / 8] >> (7 - c % 8)) & 1;
    EXPECT_EQ(after[1][c], set ? (before[1][c] | 0x10) : (before[1][c] & ~0x10)) << c;
  }
  EXPECT_EQ(after[2], before[2]) << "row 2 comes after the stop";
}

// Values are printed with two decimals, so 0.125 shows as 0.12. D is listed only for the second
// formula, where Func is 1.
TEST(ElemWiseComments, CombinationWithTwoDecimalsAndDotsEverywhere) {
  TCombineParams params;
  EXPECT_EQ(CombinationComment(params), "Obtained by Image Combination: A - 1.00; B - 1.00; C - 0.00");
  params.A = 0.125L;
  params.B = -2;
  params.C = 3.25L;
  params.D = 7;
  params.Func = 1;
  EXPECT_EQ(CombinationComment(params), "Obtained by Image Combination: A - 0.12; B - -2.00; C - 3.25; D - 7.00");
}

}  // namespace
