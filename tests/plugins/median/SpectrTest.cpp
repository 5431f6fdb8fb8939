/*
 * Checks the Fourier transforms and the spectrum helpers in Spectr. It covers exact 8- and 16-bit
 * round trips, agreement with the transform's definition in a transposed layout, rounding and
 * clamping of the inverse into sample range, stopping through the query callback, and the polar
 * conversion matching scalar formulas bit for bit. It also covers fragment extraction and
 * Transpon, and pins the exact bytes of both directions with FNV-1a hashes. Refusals are compared
 * as exception texts through ErrorOf.
 */
#include "Spectr.h"

#include "MedianTestImages.h"
#include "plugins/shared/Complex.h"
#include "tests/imaging/StaleArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Returns the thrown Exception's text, or an empty string when nothing is thrown, so any expected
// message fails on a call that succeeds.
std::string ErrorOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

struct TRoundTrip {
  TPixelFormat Format;
  int Maximum;
};

class SpectrRoundTripTest : public ::testing::TestWithParam<TRoundTrip> {};

// Forward and inverse give back every sample exactly, for every size.
TEST_P(SpectrRoundTripTest, ReturnsTheSamplesForEverySide) {
  const TRoundTrip c = GetParam();
  std::mt19937 random(7);
  for (int n = 1; n <= 4096; n *= 2) {
    TBigBitmap image, real, imaginary, back;
    std::uniform_int_distribution<int> value(0, c.Maximum);
    MakeImage(image, c.Format, n, n, [&](int, int) { return value(random); });
    ASSERT_TRUE(DirectFourier(image, Plane(real, n, n), Plane(imaginary, n, n), nullptr, nullptr));
    back.Allocate(c.Format, n, n, nullptr);
    ASSERT_TRUE(InverseFourier(real, imaginary, back, nullptr, nullptr));
    ASSERT_TRUE(SamePixels(image, back)) << "side " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, SpectrRoundTripTest,
                         ::testing::Values(TRoundTrip{pf8bit, 255}, TRoundTrip{pf16bit, 65535}));

// Against the definition: kernel e^(+2πi(xu + yv)/N) / N², stored with row u
// the horizontal frequency.
TEST(SpectrTransform, ForwardMatchesTheDefinitionTransposed) {
  const int n = 8;
  TBigBitmap image, real, imaginary;
  MakeImage(image, pf16bit, n, n, [](int x, int y) { return (x * 37 + y * y * 11 + x * y) % 200; });
  ASSERT_TRUE(DirectFourier16bit(image, Plane(real, n, n), Plane(imaginary, n, n), nullptr, nullptr));
  for (int u = 0; u < n; ++u)
    for (int v = 0; v < n; ++v) {
      std::complex<double> sum = 0;
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
          sum += Sample(image, x, y) * std::polar(1.0, 2 * std::numbers::pi * ((x * u + y * v) % n) / n);
      sum /= double(n) * n;
      EXPECT_NEAR(At(real, u, v), sum.real(), 1e-4) << u << "," << v;
      EXPECT_NEAR(At(imaginary, u, v), sum.imag(), 1e-4) << u << "," << v;
    }
}

TEST(SpectrTransform, ConstantImageHasOnlyTheZeroFrequency) {
  const int n = 32;
  TBigBitmap image, real, imaginary, back;
  MakeImage(image, pf8bit, n, n, [](int, int) { return 77; });
  ASSERT_TRUE(DirectFourier8bit(image, Plane(real, n, n), Plane(imaginary, n, n), nullptr, nullptr));
  for (int u = 0; u < n; ++u)
    for (int v = 0; v < n; ++v) {
      // Because the forward transform divides by N², a constant of 77 appears as exactly 77 at (0,
      // 0).
      EXPECT_NEAR(At(real, u, v), u == 0 && v == 0 ? 77 : 0, 1e-4);
      EXPECT_NEAR(At(imaginary, u, v), 0, 1e-4);
    }
}

// A cosine along x shows at rows f and N − f of column 0, since the planes
// are transposed.
TEST(SpectrTransform, HorizontalCosinePeaksInColumnZero) {
  const int n = 64, f = 5;
  TBigBitmap image, real, imaginary;
  MakeImage(image, pf32bit, n, n, [&](int x, int) { return std::cos(2 * std::numbers::pi * f * x / n); });
  ASSERT_TRUE(DirectFourier32bit(image, Plane(real, n, n), Plane(imaginary, n, n), nullptr, nullptr));
  for (int u = 0; u < n; ++u)
    for (int v = 0; v < n; ++v) {
      const bool peak = v == 0 && (u == f || u == n - f);
      EXPECT_NEAR(At(real, u, v), peak ? 0.5 : 0, 1e-5) << u << "," << v;
    }
}

TEST(SpectrTransform, FloatRoundTripStaysWithinRounding) {
  const int n = 128;
  TBigBitmap image, real, imaginary, back;
  MakeImage(image, pf32bit, n, n, [](int x, int y) { return std::sin(x * 0.3) * 100 - y; });
  ASSERT_TRUE(DirectFourier(image, Plane(real, n, n), Plane(imaginary, n, n), nullptr, nullptr));
  back.Allocate(pf32bit, n, n, nullptr);
  ASSERT_TRUE(InverseFourier(real, imaginary, back, nullptr, nullptr));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) ASSERT_NEAR(Sample(back, x, y), Sample(image, x, y), 1e-3);
}

// One refusal case: the formats and sizes of the sample image and of both planes, and the texts
// expected from each direction.
struct TRefusal {
  const char* Name;
  TPixelFormat Input, Real, Imaginary;
  int InputWidth, InputHeight, PlaneSide;
  const char* Forward;
  const char* Inverse;
};

class SpectrRefusalTest : public ::testing::TestWithParam<TRefusal> {};

// The same three images serve both directions, the sample image being input to the forward and
// output of the inverse. The Name field becomes the test's name.
TEST_P(SpectrRefusalTest, RaisesTheVariantsText) {
  const TRefusal c = GetParam();
  TBigBitmap samples, real, imaginary;
  samples.Allocate(c.Input, c.InputWidth, c.InputHeight, nullptr);
  real.Allocate(c.Real, c.PlaneSide, c.PlaneSide, nullptr);
  imaginary.Allocate(c.Imaginary, c.PlaneSide, c.PlaneSide, nullptr);
  EXPECT_EQ(ErrorOf([&] { DirectFourier8bit(samples, real, imaginary, nullptr, nullptr); }), c.Forward);
  EXPECT_EQ(ErrorOf([&] { InverseFourier8bit(real, imaginary, samples, nullptr, nullptr); }), c.Inverse);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, SpectrRefusalTest,
    ::testing::Values(
        TRefusal{"Format", pf16bit, pf32bit, pf32bit, 8, 8, 8, "DirectFourier8bit: Incorrect input data format",
                 "InverseFourier8bit: Incorrect output data format"},
        TRefusal{"Imaginary", pf8bit, pf8bit, pf8bit, 8, 8, 8, "DirectFourier8bit: Incorrect Imaginary data format",
                 "InverseFourier8bit: Incorrect Imaginary data format"},
        TRefusal{"Real", pf8bit, pf8bit, pf32bit, 8, 8, 8, "DirectFourier8bit: Incorrect Real data format",
                 "InverseFourier8bit: Incorrect Real data format"},
        TRefusal{"NotSquare", pf8bit, pf32bit, pf32bit, 64, 32, 64, "DirectFourier8bit: Incorrect data size",
                 "InverseFourier8bit: Incorrect data size"},
        TRefusal{"Side48", pf8bit, pf32bit, pf32bit, 48, 48, 48, "DirectFourier8bit: Imagesize must be power of 2",
                 "InverseFourier8bit: Imagesize must be power of 2"}),
    [](const auto& info) { return std::string(info.param.Name); });

// pf24bit is not one of the dispatch's formats, so both directions refuse it.
TEST(SpectrTransform, DispatchRefusesOtherFormats) {
  TBigBitmap samples, real, imaginary;
  samples.Allocate(pf24bit, 8, 8, nullptr);
  Plane(real, 8, 8);
  Plane(imaginary, 8, 8);
  EXPECT_EQ(ErrorOf([&] { DirectFourier(samples, real, imaginary, nullptr, nullptr); }),
            "DirectFourier: Unknown pixel format");
  EXPECT_EQ(ErrorOf([&] { InverseFourier(real, imaginary, samples, nullptr, nullptr); }),
            "InverseFourier: Unknown pixel format");
}

// A spectrum of v at the zero frequency and 0 elsewhere transforms back into
// v at every sample exactly; integer samples get it rounded to the nearest
// (ties to even) and clamped to their range, NaN giving 0. Sides below and
// above the width of the vectorised conversion.
TEST(SpectrTransform, InverseRoundsAndClampsIntoTheSampleRange) {
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {-3,      -0.5,    0.5,  1.5, 2.5, 7.49, 254.5, 255.5, 256.7, 65534.5,
                           65535.5, 65536.7, 1e12, inf, -inf, std::numeric_limits<double>::quiet_NaN()};
  const std::pair<TPixelFormat, double> formats[] = {{pf8bit, 255}, {pf16bit, 65535}};
  for (const auto& [format, top] : formats)
    for (int n : {2, 64}) {
      TBigBitmap real, imaginary, samples;
      MakeImage(real, pf32bit, n, n, [](int, int) { return 0.0; });
      MakeImage(imaginary, pf32bit, n, n, [](int, int) { return 0.0; });
      samples.Allocate(format, n, n, nullptr);
      for (double v : values) {
        At(real, 0, 0) = static_cast<float>(v);
        ASSERT_TRUE(InverseFourier(real, imaginary, samples, nullptr, nullptr));
        const double expected = std::isnan(v) ? 0 : std::clamp(std::nearbyint(v), 0.0, top);
        // Counts mismatched samples so one failure per value reports all of them together.
        int wrong = 0;
        for (int y = 0; y < n; ++y)
          for (int x = 0; x < n; ++x) wrong += Sample(samples, x, y) == expected ? 0 : 1;
        EXPECT_EQ(wrong, 0) << "value " << v << " side " << n << " first " << Sample(samples, 0, 0);
      }
    }
}

// A query that answers true on its third call.
bool StopOnThird(void* context) { return ++*static_cast<int*>(context) >= 3; }

// Both directions must stop as soon as the query answers true, returning false after exactly three
// calls. The inverse reuses the planes the stopped forward left behind.
TEST(SpectrTransform, QueryStopsTheTransforms) {
  const int n = 256;
  TBigBitmap image, real, imaginary;
  MakeImage(image, pf8bit, n, n, [](int x, int y) { return (x ^ y) & 255; });
  int calls = 0;
  EXPECT_FALSE(DirectFourier(image, Plane(real, n, n), Plane(imaginary, n, n), StopOnThird, &calls));
  EXPECT_EQ(calls, 3);
  calls = 0;
  EXPECT_FALSE(InverseFourier(real, imaginary, image, StopOnThird, &calls));
  EXPECT_EQ(calls, 3);
}

TEST(SpectrConvert, PhasesOfTheAxesAndRoundTrip) {
  const int n = 4;
  TBigBitmap real, imaginary, magnitude, phase;
  // The eight pairs repeat across the 16 cells, so row 0 holds the first four and (1, 1) holds
  // (−1, −1). Phases lie in [0, 2π): −1 gives π, −i gives 3π/2 and (−1, −1) gives 5π/4.
  const float values[][2] = {{-1, 0}, {0, -1}, {0, 2}, {3, 0}, {1, 1}, {-1, -1}, {0, 0}, {2.5f, -0.5f}};
  Plane(real, n, n);
  Plane(imaginary, n, n);
  for (int i = 0; i < n * n; ++i) {
    At(real, i / n, i % n) = values[i % 8][0];
    At(imaginary, i / n, i % n) = values[i % 8][1];
  }
  ASSERT_TRUE(SpectrConvert(real, imaginary, Plane(magnitude, n, n), nullptr, nullptr, true, Plane(phase, n, n)));
  EXPECT_FLOAT_EQ(At(phase, 0, 0), static_cast<float>(std::numbers::pi));
  EXPECT_FLOAT_EQ(At(phase, 0, 1), static_cast<float>(3 * std::numbers::pi / 2));
  EXPECT_FLOAT_EQ(At(phase, 0, 2), static_cast<float>(std::numbers::pi / 2));
  EXPECT_FLOAT_EQ(At(phase, 0, 3), 0.0f);
  EXPECT_FLOAT_EQ(At(phase, 1, 1), static_cast<float>(5 * std::numbers::pi / 4));
  EXPECT_FLOAT_EQ(At(magnitude, 1, 0), static_cast<float>(std::sqrt(2.0)));
  TBigBitmap re2, im2;
  // With false the roles reverse: magnitude and phase go in, and the real and imaginary planes
  // come out.
  ASSERT_TRUE(SpectrConvert(Plane(re2, n, n), Plane(im2, n, n), magnitude, nullptr, nullptr, false, phase));
  for (int i = 0; i < n * n; ++i) {
    EXPECT_NEAR(At(re2, i / n, i % n), At(real, i / n, i % n), 1e-6);
    EXPECT_NEAR(At(im2, i / n, i % n), At(imaginary, i / n, i % n), 1e-6);
  }
}

// Every processor path gives the floats of the scalar formulas, bit for bit
// (the suite runs once per path): values of every scale, zeros of both
// signs, subnormals, the axes, infinities and NaN, phases far outside
// [0, 2π); and the same with the outputs written over the inputs.
TEST(SpectrConvert, GivesTheScalarFormulasFloatsBitForBit) {
  const int n = 64;
  const float inf = std::numeric_limits<float>::infinity();
  const float special[] = {0.0f,   -0.0f, 1e-40f, -1e-45f, 3e38f, -3e38f, inf, -inf,
                           std::numeric_limits<float>::quiet_NaN(), 1.0f, -1.0f, 1e-30f, 7.5f, -1e6f, 1e30f, -10.0f};
  std::mt19937 random(5);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  std::uniform_int_distribution<int> scale(-12, 20), pick(0, 15);
  TBigBitmap a, b, magnitude, phase, re, im;
  // Every fifth index takes a special value, the others a normal value scaled by 2^−12 to 2^20. b
  // is shifted by one index, so its specials fall on other cells than a's.
  auto value = [&](int i) { return i % 5 == 0 ? special[pick(random)] : std::ldexp(normal(random), scale(random)); };
  MakeImage(a, pf32bit, n, n, [&](int x, int y) { return value(y * n + x); });
  MakeImage(b, pf32bit, n, n, [&](int x, int y) { return value(y * n + x + 1); });
  // Compares bit patterns, so NaN payloads and the sign of zero count as differences.
  auto same = [](float x, float y) { return std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y); };
  ASSERT_TRUE(SpectrConvert(a, b, Plane(magnitude, n, n), nullptr, nullptr, true, Plane(phase, n, n)));
  // The reverse direction reads a as magnitudes and b as phases, which is why the expected re and
  // im below are cos(b)·a and sin(b)·a.
  ASSERT_TRUE(SpectrConvert(Plane(re, n, n), Plane(im, n, n), a, nullptr, nullptr, false, b));
  int wrong = 0;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const TComplex z{At(a, r, c), At(b, r, c)};
      wrong += !same(At(magnitude, r, c), static_cast<float>(PlainModulus(z)));
      wrong += !same(At(phase, r, c), static_cast<float>(Argument(z)));
      wrong += !same(At(re, r, c), static_cast<float>(std::cos(z.Im) * z.Re));
      wrong += !same(At(im, r, c), static_cast<float>(std::sin(z.Im) * z.Re));
    }
  EXPECT_EQ(wrong, 0);
  // Magnitude and phase are written over a and b themselves, and must equal the results computed
  // into separate planes.
  ASSERT_TRUE(SpectrConvert(a, b, a, nullptr, nullptr, true, b));
  EXPECT_TRUE(SamePixels(a, magnitude) && SamePixels(b, phase)) << "in place";
}

TEST(SpectrConvert, RefusesFormatsAndDimensions) {
  TBigBitmap a, b, c, d;
  Plane(a, 4, 4);
  Plane(b, 4, 4);
  Plane(c, 4, 4);
  d.Allocate(pf8bit, 4, 4, nullptr);
  // A pf8bit fourth image is refused on format. Once it is pf32bit but 4 × 2, it is refused on
  // dimensions.
  EXPECT_EQ(ErrorOf([&] { SpectrConvert(a, b, c, nullptr, nullptr, true, d); }),
            "SpectrConvert:Incorrect pixel format");
  Plane(d, 4, 2);
  EXPECT_EQ(ErrorOf([&] { SpectrConvert(a, b, c, nullptr, nullptr, true, d); }),
            "SpectrConvert:Incorrect dimensions");
}

TEST(SpectrFragments, ExtractAndPutWithOffsetsOutsideThePlane) {
  const int n = 4;
  TBigBitmap source, fragment, destination;
  Plane(source, n, n);
  for (int i = 0; i < n * n; ++i) At(source, i / n, i % n) = float(i + 1);
  // Offsets (−1, −1): the first row and column of the fragment are outside.
  ASSERT_TRUE(ExtractFrg(source, Plane(fragment, 3, 3), -1, nullptr, nullptr, -1));
  const float expected[3][3] = {{0, 0, 0}, {0, 1, 2}, {0, 5, 6}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(At(fragment, i, j), expected[i][j]);
  // Written back at the same place, the values inside land where they came
  // from and nothing outside is written.
  Plane(destination, n, n);
  PutFragment(destination, fragment, -1, -1);
  EXPECT_EQ(At(destination, 0, 0), 1);
  EXPECT_EQ(At(destination, 1, 1), 6);
  // The fragment placed at −1 reaches rows and columns −1 to 1 only, so (2, 2) lies outside it.
  EXPECT_EQ(At(destination, 2, 2), 0);
  source.Allocate(pf8bit, 4, 4, nullptr);
  EXPECT_EQ(ErrorOf([&] { ExtractFrg(source, fragment, 0, nullptr, nullptr, 0); }),
            "ExtractFrg:Incorrect pixelformat");
}

// Side 37 is odd and not a power of two. Each element (r, c) must end up at (c, r).
TEST(SpectrFragments, TransponSwapsAcrossTheDiagonal) {
  const int n = 37;
  TBigBitmap plane;
  Plane(plane, n, n);
  for (int i = 0; i < n * n; ++i) At(plane, i / n, i % n) = float(i);
  Transpon(plane);
  for (int i = 0; i < n * n; ++i) ASSERT_EQ(At(plane, i % n, i / n), float(i));
  TBigBitmap wide;
  Plane(wide, 4, 2);
  EXPECT_EQ(ErrorOf([&] { Transpon(wide); }), "Transpon:Incorrect dimensions");
  wide.Allocate(pf8bit, 2, 2, nullptr);
  EXPECT_EQ(ErrorOf([&] { Transpon(wide); }), "Transpon:Incorrect pixelformat");
}

}  // namespace

namespace {

// FNV-1a over the pixel bytes of an image, row by row.
uint64_t PixelHash(const TBigBitmap& image, uint64_t hash = 14695981039346656037ull) {
  for (int y = 0; y < image.GetHeight(); ++y) {
    const uint8_t* row = image.GetScanline(y);
    for (int i = 0; i < image.RowBytes(); ++i) hash = (hash ^ row[i]) * 1099511628211ull;
  }
  return hash;
}

// One pinned case: format, side and the expected hashes of both directions.
struct TPinnedTransform {
  TPixelFormat Format;
  int Side;
  uint64_t Spectrum;  // hash of the real plane, then the imaginary plane
  uint64_t Back;      // hash of the inverse of the spectrum with one value changed
};

class SpectrPinnedTest : public ::testing::TestWithParam<TPinnedTransform> {};

// The exact bytes of both directions, rounding included, for sides with odd
// and even numbers of stages, below and above one batch of lines. The
// inverse gets a spectrum that is no longer that of a real image, so its
// every column counts; it leaves its planes as they were, and the inverse
// in the planes gives the same bytes. Each direction starts on a work array
// left full of NaNs.
TEST_P(SpectrPinnedTest, GiveTheSameBytes) {
  const TPinnedTransform c = GetParam();
  const int n = c.Side;
  // Integer formats get whole values across their full range; pf32bit gets values in [−500, 500).
  const double top = c.Format == pf8bit ? 255 : c.Format == pf16bit ? 65535 : 1000;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> value(0, top);
  TBigBitmap image, real, imaginary, back;
  MakeImage(image, c.Format, n, n, [&](int, int) {
    return c.Format == pf32bit ? value(random) - 500 : std::floor(value(random));
  });
  // Large enough for either direction's work array.
  const size_t workBytes = 2 * size_t(n + 8) * size_t(n) * (c.Format == pf16bit ? sizeof(double) : sizeof(float));
  // Called before each direction, so each starts on the NaN-filled work array that the test's
  // comment describes.
  LeaveStaleArray(workBytes);
  ASSERT_TRUE(DirectFourier(image, Plane(real, n, n), Plane(imaginary, n, n), nullptr, nullptr));
  EXPECT_EQ(PixelHash(imaginary, PixelHash(real)), c.Spectrum);
  // With n = 16, real (8, 15) gains 3 and imaginary (15, 8) loses 2.
  At(real, n / 2, n - 1) += 3.0f;
  At(imaginary, n - 1, n / 2) -= 2.0f;
  back.Allocate(c.Format, n, n, nullptr);
  LeaveStaleArray(workBytes);
  // The planes are hashed before the inverse, so any write to them shows up afterwards.
  const uint64_t spectrum = PixelHash(imaginary, PixelHash(real));
  ASSERT_TRUE(InverseFourier(real, imaginary, back, nullptr, nullptr));
  EXPECT_EQ(PixelHash(back), c.Back);
  EXPECT_EQ(PixelHash(imaginary, PixelHash(real)), spectrum) << "InverseFourier changed its planes";
  // The same bytes from the transform that works in the planes.
  TBigBitmap inPlace;
  inPlace.Allocate(c.Format, n, n, nullptr);
  // InverseFourierInPlace may use the planes as work space. It is run last so the checks above
  // still see the planes untouched.
  ASSERT_TRUE(InverseFourierInPlace(real, imaginary, inPlace, nullptr, nullptr));
  EXPECT_EQ(PixelHash(inPlace), c.Back);
}

// Each hash belongs to its format, side and seed 11. Any change to the data, the generator or the
// arithmetic's rounding changes it.
INSTANTIATE_TEST_SUITE_P(
    Sides, SpectrPinnedTest,
    ::testing::Values(TPinnedTransform{pf8bit, 2, 9240368947269145429ull, 7736248132933315400ull},
                      TPinnedTransform{pf8bit, 16, 17423875426258254444ull, 3915566700446077324ull},
                      TPinnedTransform{pf8bit, 32, 361130333592070372ull, 13118107535514228669ull},
                      TPinnedTransform{pf8bit, 512, 821341892792579591ull, 16864442956663412700ull},
                      TPinnedTransform{pf8bit, 1024, 15750237651059376999ull, 4400719070970625242ull},
                      TPinnedTransform{pf16bit, 64, 349529844751153148ull, 3136848095663048919ull},
                      TPinnedTransform{pf16bit, 256, 7135346644540453616ull, 16669944101669517535ull},
                      TPinnedTransform{pf32bit, 128, 11865859383146120848ull, 10838356644368804953ull},
                      TPinnedTransform{pf32bit, 2048, 6986518615149651966ull, 751586195003902261ull}));

}  // namespace
