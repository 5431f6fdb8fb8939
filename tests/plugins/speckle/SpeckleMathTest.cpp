/*
 * Tests the numeric core of the Gamma-MAP filter from the bottom up. SolveCubic is checked on each
 * branch of its discriminant. GammaMAPRoot, which takes one window's sum, sum of squares, count
 * and centre value, is compared with a long double reference. GammaMAPValue's rounding and
 * clamping and MaxValueMask's choice of mask come next. Whole passes of GammaMAPPass are then
 * compared with the slow ReferencePass on random images, with checks on edge mirroring, degenerate
 * tiles and how often the cancel query is asked. Parameterised cases use their Label as the test
 * name.
 */
#include "SpeckleMath.h"

#include "SpeckleReference.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// ---- The cubic solver ----

struct TCubicCase {
  const char* Label;
  // The coefficients of A3·x³ + A2·x² + A1·x + A0.
  double A3, A2, A1, A0;
  // The expected roots, in the order the solver must return them.
  TComplex Root1, Root2, Root3;
};

// The imaginary part of the complex cube roots of 1, which are the roots of x³ − 1.
const double HalfSqrt3 = std::sqrt(3.0) / 2;

// For ThreeRealRoots, 2x³ − 12x² + 22x − 12 = 2(x − 1)(x − 2)(x − 3), and only the largest root,
// 3, has a fixed place at the front.
const TCubicCase CubicCases[] = {
    // D > 0: one real root and a conjugate pair.
    {"OneRealRoot", 1, 0, 0, -1, {1, 0}, {-0.5, HalfSqrt3}, {-0.5, -HalfSqrt3}},
    // D > 0 with q > 0, where −q/2 + √D would cancel: x³ + x + 1e9.
    {"OneRealRootLargeQ", 1, 0, 1, 1e9, {-999.9996666666, 0}, {499.9998333333, 866.0257}, {499.9998333333, -866.0257}},
    // D = 0 with u < 0: (x − 1)²(x + 2); the largest root comes first.
    {"DoubleRootAbove", 1, 0, -3, 2, {1, 0}, {1, 0}, {-2, 0}},
    // D = 0 with u > 0: (x + 1)²(x − 2).
    {"DoubleRootBelow", 1, 0, -3, -2, {2, 0}, {-1, 0}, {-1, 0}},
    // D < 0: three real roots, scaled coefficients.
    {"ThreeRealRoots", 2, -12, 22, -12, {3, 0}, {1, 0}, {2, 0}},
};

class SolveCubicTest : public ::testing::TestWithParam<TCubicCase> {};

TEST_P(SolveCubicTest, GivesTheRootsLargestRealFirst) {
  const TCubicCase& c = GetParam();
  TComplex r1, r2, r3;
  ASSERT_TRUE(SolveCubic(c.A3, c.A2, c.A1, c.A0, r1, r2, r3));
  // The tolerance scales with the first root, so for OneRealRootLargeQ it is about 1e-6 × 1000 =
  // 1e-3.
  const double tolerance = 1e-6 * std::max(1.0, std::fabs(c.Root1.Re));
  EXPECT_NEAR(r1.Re, c.Root1.Re, tolerance);
  // The first root has to be exactly real.
  EXPECT_EQ(r1.Im, 0);
  EXPECT_NEAR(r2.Re, c.Root2.Re, tolerance);
  // The imaginary parts are only given to four decimals, hence the loose bound.
  EXPECT_NEAR(r2.Im, c.Root2.Im, 0.1);
  EXPECT_NEAR(r3.Re, c.Root3.Re, tolerance);
  EXPECT_NEAR(r3.Im, c.Root3.Im, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Branches, SolveCubicTest, ::testing::ValuesIn(CubicCases),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST(SolveCubicTest, RefusesANonCubicWithTheInternalErrorBox) {
  std::vector<std::pair<std::string, std::string>> shown;
  // The roots start at 9 + 9i, so the test can tell that they are zeroed.
  TComplex r1{9, 9}, r2{9, 9}, r3{9, 9};
  // A3 = 0 is refused with false. The reporter is called exactly once, with the text and caption
  // checked below.
  EXPECT_FALSE(SolveCubic(0, 1, 2, 3, r1, r2, r3, [&](const std::string& text, const std::string& caption) {
    shown.emplace_back(text, caption);
  }));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, "This is not a cubic equation!");
  EXPECT_EQ(shown[0].second, "Internal Error");
  for (const TComplex& r : {r1, r2, r3}) {
    EXPECT_EQ(r.Re, 0);
    EXPECT_EQ(r.Im, 0);
  }
}

// ---- The root of one window ----

struct TWindowCase {
  const char* Label;
  // The window's sum and sum of squares. They are 64-bit because 121 × 65535² is far beyond int.
  int64_t S1, S2;
  // The pixel count and the centre pixel's value.
  int N, I;
  double Root;
  // The expected output of GammaMAPValue with a maximum of 65535.
  int Value;
};

// DoubleRootAtZeroPixel has S1 = 5100 and S2 = 1300500 over 25 pixels. A constant window gives
// back its own value as the root.
const TWindowCase WindowCases[] = {
    // Cardano's steps taken literally lose this root to cancellation (40.73).
    {"CancellingWindow", 3055, 497761, 25, 2, 2.107, 2},
    // Twenty 255s and five 0s at a 0 pixel: roots 0 and a double 102.
    {"DoubleRootAtZeroPixel", 20 * 255, 20 * 255 * 255, 25, 0, 102, 102},
    {"ConstantWindow", 25 * 77, 25 * 77 * 77, 25, 77, 77, 77},
    {"BlackWindow", 0, 0, 9, 0, 0, 0},
    {"Constant16Bit", 121 * 65535, 121 * int64_t{65535} * 65535, 121, 65535, 65535, 65535},
};

class GammaMAPRootTest : public ::testing::TestWithParam<TWindowCase> {};

TEST_P(GammaMAPRootTest, GivesTheLargestRealRoot) {
  const TWindowCase& c = GetParam();
  const double root = GammaMAPRoot(c.S1, c.S2, c.N, c.I);
  // The hand-worked root is checked to 1e-3, the reference to 1e-9.
  EXPECT_NEAR(root, c.Root, 1e-3);
  EXPECT_NEAR(root, static_cast<double>(ReferenceRoot(c.S1, c.S2, c.N, c.I)), 1e-9);
  EXPECT_EQ(GammaMAPValue(root, 65535), c.Value);
}

INSTANTIATE_TEST_SUITE_P(Windows, GammaMAPRootTest, ::testing::ValuesIn(WindowCases),
                         [](const auto& info) { return std::string(info.param.Label); });

// Random windows of 8- and 16-bit values, every shape, against the long
// double reference.
TEST(GammaMAPRootTest, AgreesWithTheReferenceOnRandomWindows) {
  // A fixed seed makes every run draw the same windows.
  std::mt19937 random(7);
  for (int trial = 0; trial < 20000; ++trial) {
    // Window sides are odd, from 3 to 11.
    const int x = 3 + 2 * static_cast<int>(random() % 5), y = 3 + 2 * static_cast<int>(random() % 5);
    const int n = x * y;
    // Odd trials use 8-bit values, even trials 16-bit.
    const int top = trial % 2 ? 255 : 65535;
    // Mostly narrow value ranges, where the cubic is touchiest.
    const int base = static_cast<int>(random() % (top + 1));
    // Every third trial spreads values over the full range, the others over 1 to 8. Spread is at
    // least 1, so the modulo below never divides by 0.
    const int spread = 1 + static_cast<int>(random() % (trial % 3 == 0 ? top : 8));
    int64_t s1 = 0, s2 = 0;
    int centre = 0;
    for (int k = 0; k < n; ++k) {
      const int v = std::min(top, base + static_cast<int>(random() % spread));
      s1 += v;
      s2 += int64_t{v} * v;
      // The centre is element n / 2, for example element 4 of a 3 × 3 window.
      if (k == n / 2) centre = v;
    }
    const long double reference = ReferenceRoot(s1, s2, n, centre);
    // The tolerance is relative for roots above 1. On failure the inputs are printed, so the case
    // can be replayed.
    ASSERT_NEAR(GammaMAPRoot(s1, s2, n, centre), static_cast<double>(reference),
                1e-7 * std::max(1.0L, reference))
        << s1 << " " << s2 << " " << n << " " << centre;
  }
}

TEST(GammaMAPValueTest, AddsTheOffsetRoundsTiesToEvenAndClamps) {
  struct TCase {
    double Root;
    int Max;
    int Value;
  };
  // 2.49999 → 2 and 3.49999 → 4 round in different directions, which only happens if the offset
  // lifts both onto a tie that goes to the even neighbour; 2.4999 and 2.50001 stay clearly on
  // either side. Negative values and NaN give 0, and values above Max give Max.
  const TCase cases[] = {
      {2.49999, 255, 2}, {3.49999, 255, 4}, {2.4999, 255, 2}, {2.50001, 255, 3}, {-3.2, 255, 0},
      {254.7, 255, 255}, {1100.2, 1023, 1023}, {std::nan(""), 255, 0},
  };
  for (const TCase& c : cases) EXPECT_EQ(GammaMAPValue(c.Root, c.Max), c.Value) << c.Root;
}

TEST(MaxValueMaskTest, IsTheSmallestAllOnesMaskAboveTheLargestValue) {
  // Pairs of largest value and expected mask. A value of 0 still gives 1, 1000 gives 1023 and 4096
  // gives 8191.
  const int cases[][2] = {{0, 1}, {1, 1}, {2, 3}, {1000, 1023}, {4095, 4095}, {4096, 8191}, {65535, 65535}};
  for (const auto& c : cases) {
    TBigBitmap image;
    // The only non-zero pixel is the last one, so the whole image has to be scanned.
    MakeGray(image, pf16bit, 3, 2, [&](int x, int y) { return x == 2 && y == 1 ? c[0] : 0; });
    EXPECT_EQ(MaxValueMask(image), c[1]) << c[0];
  }
}

// ---- One pass ----

class GammaMAPPassTest : public TempDirTest {
 protected:
  // Runs one pass into a copy of the source and compares it with the
  // reference; on the reference's rounding borders ±1 is allowed.
  void ExpectReference(const TBigBitmap& source, const TTile& tile, int x, int y, const std::string& label) {
    TBigBitmap destination;
    // The destination starts as a copy of the source, so pixels outside the tile can be compared
    // with the reference as well.
    destination.Assign(&source);
    // With no query and no context the pass cannot be stopped, so it has to return true.
    ASSERT_TRUE(GammaMAPPass(source, destination, tile, nullptr, nullptr, x, y));
    const TReferencePass reference = ReferencePass(source, source, tile, x, y);
    int mismatches = 0;
    for (int r = 0; r < source.GetHeight(); ++r)
      for (int c = 0; c < source.GetWidth(); ++c) {
        const int got = At(destination, c, r);
        const int want = reference.Values[r][c];
        // A difference of exactly 1 is accepted only where the reference marks the pixel as
        // borderline.
        const bool close = reference.Borderline[r][c] && std::abs(got - want) == 1;
        // Only the first five mismatches are reported, which is enough to fail the test.
        if (got != want && !close && mismatches++ < 5)
          ADD_FAILURE() << label << " at (" << c << ", " << r << "): " << got << " instead of " << want;
      }
  }
};

TEST_F(GammaMAPPassTest, MatchesTheSlowReferenceOnRandomImagesTilesAndWindows) {
  // Fixed seed, 120 trials.
  std::mt19937 random(11);
  for (int trial = 0; trial < 120; ++trial) {
    const TPixelFormat format = trial % 2 ? pf8bit : pf16bit;
    const int width = 3 + static_cast<int>(random() % 30), height = 3 + static_cast<int>(random() % 30);
    // Only even trials are 16-bit, so trial % 4 == 0 gives half of them the full 16-bit range and
    // the rest a range of 1000.
    const int top = format == pf8bit ? 255 : (trial % 4 == 0 ? 65535 : 1000);
    TBigBitmap source;
    MakeGray(source, format, width, height, [&](int, int) { return static_cast<int>(random() % (top + 1)); });
    auto side = [&](int imageSide) {
      // Window sides are odd and fit the image. For a side of 8 the largest is 7, and the draw is
      // one of 3, 5 or 7; a side of 3 allows only 3.
      const int largest = std::min(11, imageSide % 2 ? imageSide : imageSide - 1);
      return 3 + 2 * static_cast<int>(random() % ((largest - 3) / 2 + 1));
    };
    const int x = side(width), y = side(height);
    TTile tile;
    // Every third trial filters the whole image; the others use a tile between two random corners,
    // which may be a single pixel.
    if (trial % 3 == 0) {
      tile = {0, 0, width - 1, height - 1};
    } else {
      const int l = static_cast<int>(random() % width), r = static_cast<int>(random() % width);
      const int t = static_cast<int>(random() % height), b = static_cast<int>(random() % height);
      tile = {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
    }
    ExpectReference(source, tile, x, y,
                    "trial " + std::to_string(trial) + " " + std::to_string(width) + "x" + std::to_string(height) +
                        " window " + std::to_string(x) + "x" + std::to_string(y));
  }
}

TEST_F(GammaMAPPassTest, ConstantAndBlackImagesStayAsTheyAre) {
  for (int value : {0, 77, 255}) {
    TBigBitmap source;
    MakeGray(source, pf8bit, 12, 9, [&](int, int) { return value; });
    TBigBitmap destination;
    // The destination is filled with 1, so every pixel has to be written by the pass.
    MakeGray(destination, pf8bit, 12, 9, [](int, int) { return 1; });
    ASSERT_TRUE(GammaMAPPass(source, destination, {0, 0, 11, 8}, nullptr, nullptr, 5, 5));
    for (int r = 0; r < 9; ++r)
      for (int c = 0; c < 12; ++c) ASSERT_EQ(At(destination, c, r), value) << c << " " << r;
  }
}

TEST_F(GammaMAPPassTest, SixteenBitValuesStayWithinTheMaskOfTheLargestValue) {
  TBigBitmap source;
  // Largest value 1000, so M = 1023; a bright pixel among dark ones would
  // overshoot without the clamp.
  MakeGray(source, pf16bit, 9, 9, [](int x, int y) { return (x + y) % 4 == 0 ? 1000 : 3; });
  TBigBitmap destination;
  destination.Assign(&source);
  ASSERT_TRUE(GammaMAPPass(source, destination, {0, 0, 8, 8}, nullptr, nullptr, 3, 3));
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 9; ++c) EXPECT_LE(At(destination, c, r), 1023);
  ExpectReference(source, {0, 0, 8, 8}, 3, 3, "mask");
}

TEST_F(GammaMAPPassTest, ATileOfOneColumnOrRowChangesNothing) {
  TBigBitmap source;
  MakeGray(source, pf8bit, 10, 10, [](int x, int y) { return x * 20 + y; });
  // One tile is a single column, the other a single row.
  for (const TTile& tile : {TTile{4, 0, 4, 9}, TTile{0, 4, 9, 4}}) {
    TBigBitmap destination;
    MakeGray(destination, pf8bit, 10, 10, [](int, int) { return 1; });
    // The pass still succeeds but writes no pixel.
    EXPECT_TRUE(GammaMAPPass(source, destination, tile, nullptr, nullptr, 3, 3));
    for (int r = 0; r < 10; ++r)
      for (int c = 0; c < 10; ++c) ASSERT_EQ(At(destination, c, r), 1);
  }
}

TEST_F(GammaMAPPassTest, TheFirstColumnSeesTheMirrorWithoutRepeatingTheEdge) {
  // Every row alike, so the window at column 0 of a 5-wide window holds
  // columns 2, 1, 0, 1, 2 on each of its rows.
  const int values[] = {10, 200, 40, 90, 7, 150, 60};
  TBigBitmap source;
  MakeGray(source, pf8bit, 7, 5, [&](int x, int) { return values[x]; });
  TBigBitmap destination;
  destination.Assign(&source);
  ASSERT_TRUE(GammaMAPPass(source, destination, {0, 0, 6, 4}, nullptr, nullptr, 5, 3));
  int64_t s1 = 0, s2 = 0;
  // The three window rows are identical, so each column counts three times. The window has 5 × 3 =
  // 15 pixels.
  for (int column : {2, 1, 0, 1, 2}) {
    s1 += 3 * values[column];
    s2 += 3 * values[column] * values[column];
  }
  // The middle row is checked; since all rows are alike, vertical mirroring cannot change the
  // result.
  EXPECT_EQ(At(destination, 0, 2), GammaMAPValue(GammaMAPRoot(s1, s2, 15, values[0]), 255));
}

TEST_F(GammaMAPPassTest, AsksTheQueryWhenTheCountExceedsAHundredthAndStopsAtOnce) {
  struct TCase {
    TTile Tile;
    int Calls;  // pixels ÷ (pixels ÷ 100 + 1)
  };
  // Worked counts: 100 pixels give 100 / 2 = 50 calls, 1200 give 1200 / 13 = 92, and a 3 × 3 tile
  // gives 9 / 1 = 9.
  const TCase cases[] = {{{0, 0, 9, 9}, 50}, {{0, 0, 39, 29}, 92}, {{2, 3, 4, 5}, 9}};
  for (const TCase& c : cases) {
    TBigBitmap source;
    MakeGray(source, pf8bit, 40, 30, [](int x, int y) { return (x * 7 + y * 13) % 256; });
    TBigBitmap destination;
    destination.Assign(&source);
    int calls = 0;
    auto count = [](void* context) {
      ++*static_cast<int*>(context);
      return false;
    };
    // The query only counts and never stops the pass.
    EXPECT_TRUE(GammaMAPPass(source, destination, c.Tile, count, &calls, 3, 3));
    EXPECT_EQ(calls, c.Calls);
  }
  // A true answer ends the pass: the rest of the tile keeps its values.
  TBigBitmap source;
  MakeGray(source, pf8bit, 10, 10, [](int x, int y) { return (x * 37 + y * 11) % 256; });
  TBigBitmap destination;
  MakeGray(destination, pf8bit, 10, 10, [](int, int) { return 1; });
  auto stop = [](void*) { return true; };
  // With 100 pixels the query is first asked after the second pixel. Its first true answer makes
  // the pass return false.
  EXPECT_FALSE(GammaMAPPass(source, destination, {0, 0, 9, 9}, stop, nullptr, 3, 3));
  EXPECT_NE(At(destination, 1, 0), 1);  // the first two pixels are done
  for (int c = 2; c < 10; ++c) EXPECT_EQ(At(destination, c, 0), 1);
  EXPECT_EQ(At(destination, 0, 9), 1);
}

}  // namespace
