/*
 * Tests the 2-D FFT and its helpers: the bit-reversal and twiddle tables, and Fft1D on one row of
 * interleaved real and imaginary floats. The cases show Fft2D accepting power-of-two sizes from 16
 * up, with 4096 tables accepted and 8192 refused, and directions +1 and -1. Its output is scaled
 * by 1/N and comes out transposed. A refused size or direction sends one message through the sink
 * and leaves the array unchanged. A reference built from Fft1D, a transposition and a second Fft1D
 * pass must match the threaded transform bit for bit.
 */
#include "Fft.h"

#include "RestoreTestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace {

PComplex2D RandomArray(int n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-255, 255);
  // Each element takes two draws in (-255, 255). The same seed gives the same array.
  return MakeArray(n, [&](int, int) { return std::complex<float>(value(random), value(random)); });
}

std::vector<float> Contents(const TComplex2D& array, int n) {
  std::vector<float> all;
  // Row(r) holds n complex values as 2n floats. Flattening all rows lets whole arrays be compared
  // exactly.
  for (int r = 0; r < n; ++r) all.insert(all.end(), array.Row(r), array.Row(r) + 2 * n);
  return all;
}

TEST(FftTables, BitReversalOf16) {
  std::vector<int32_t> table;
  ASSERT_TRUE(BitReverseTable(table, 16));
  // Four-bit reversal: index 1 = 0001 becomes 1000 = 8, and index 3 = 0011 becomes 1100 = 12.
  EXPECT_EQ(table, (std::vector<int32_t>{0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15}));
}

TEST(FftTables, TwiddlesOf16) {
  std::vector<std::complex<double>> forward;
  std::vector<std::complex<double>> inverse;
  ASSERT_TRUE(TwiddleTable(forward, 16, 1));
  ASSERT_TRUE(TwiddleTable(inverse, 16, -1));
  ASSERT_EQ(forward.size(), 16u);
  // Span 1: (1, 0); span 2: (1, 0), (0, ±1); then 4 and 8 entries.
  EXPECT_EQ(forward[0], std::complex<double>(1, 0));
  EXPECT_EQ(forward[1], std::complex<double>(1, 0));
  EXPECT_NEAR(forward[2].real(), 0, 1e-15);
  EXPECT_NEAR(forward[2].imag(), 1, 1e-15);
  EXPECT_NEAR(inverse[2].imag(), -1, 1e-15);
  EXPECT_EQ(forward[3], std::complex<double>(1, 0));
  // The span-4 entries start at index 3, so index 4 is the second one, e^{iπ/4}.
  EXPECT_NEAR(forward[4].real(), std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(forward[4].imag(), std::sqrt(0.5), 1e-15);
  EXPECT_EQ(forward[7], std::complex<double>(1, 0));
  // The span-8 entries occupy indices 7 to 14, so index 14 is the last, at angle 7π/8 with a
  // positive exponent for direction 1.
  EXPECT_NEAR(forward[14].real(), std::cos(7 * std::numbers::pi / 8), 1e-15);
  EXPECT_NEAR(forward[14].imag(), std::sin(7 * std::numbers::pi / 8), 1e-15);
}

struct TRefusedCase {
  int N;
  int Direction;
};

class FftRefusalTest : public ::testing::TestWithParam<TRefusedCase> {};

TEST_P(FftRefusalTest, ShowsTheMessageAndLeavesTheArray) {
  // Refused inputs: 8 is below 16, 8192 is too large, 48 is not a power of two, 0 is refused,
  // directions 0 and 2 are refused, and 32 is asked of a 16 × 16 array.
  const auto [n, direction] = GetParam();
  PComplex2D array = RandomArray(16, 1);
  const std::vector<float> before = Contents(*array, 16);
  TMessages messages;
  EXPECT_FALSE(Fft2D(*array, n, direction, messages.Sink()));
  ASSERT_EQ(messages.Shown.size(), 1u);
  EXPECT_EQ(messages.Shown[0].first, "Error: Can not allocate enough memory for the FFT");
  // The array must come back unchanged, float for float.
  EXPECT_EQ(Contents(*array, 16), before);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FftRefusalTest,
                         ::testing::Values(TRefusedCase{8, 1}, TRefusedCase{8192, 1}, TRefusedCase{48, 1},
                                           TRefusedCase{0, -1}, TRefusedCase{16, 0}, TRefusedCase{16, 2},
                                           // An array smaller than the size asked for.
                                           TRefusedCase{32, 1}));

TEST(FftTables, RefuseTheSizesTheTransformRefuses) {
  std::vector<int32_t> reverse;
  std::vector<std::complex<double>> twiddles;
  for (int n : {0, 8, 48, 8192}) {
    EXPECT_FALSE(BitReverseTable(reverse, n)) << n;
    EXPECT_FALSE(TwiddleTable(twiddles, n, 1)) << n;
  }
  EXPECT_FALSE(TwiddleTable(twiddles, 16, 0));
  // 4096 is accepted while 8192 is refused, bounding the tables' size range.
  EXPECT_TRUE(BitReverseTable(reverse, 4096));
  EXPECT_TRUE(TwiddleTable(twiddles, 4096, -1));
}

TEST(Fft2D, AcceptsEveryPowerOfTwoFrom16) {
  // Seven sizes, 16 to 1024; none may show a message.
  for (int n = 16; n <= 1024; n *= 2) {
    PComplex2D array = RandomArray(n, 2);
    TMessages messages;
    EXPECT_TRUE(Fft2D(*array, n, 1, messages.Sink())) << n;
    EXPECT_TRUE(messages.Shown.empty());
  }
}

TEST(Fft2D, ImpulseGivesOneOverNEverywhere) {
  const int n = 32;
  PComplex2D array = MakeArray(n, [](int r, int k) { return std::complex<float>(r == 0 && k == 0 ? 1.0f : 0.0f); });
  ASSERT_TRUE(Fft2D(*array, n, 1, nullptr));
  for (int r = 0; r < n; ++r)
    for (int k = 0; k < n; ++k) {
      // An unscaled 2-D transform of an impulse is 1 everywhere, so 1/n here shows the scale is
      // 1/N, not 1/N².
      EXPECT_FLOAT_EQ(At(*array, r, k).real(), 1.0f / n);
      EXPECT_FLOAT_EQ(At(*array, r, k).imag(), 0.0f);
    }
}

TEST(Fft2D, ConstantGivesNTimesTheValueAtTheOrigin) {
  const int n = 64;
  PComplex2D array = MakeArray(n, [](int, int) { return std::complex<float>(3.0f, 0.0f); });
  ASSERT_TRUE(Fft2D(*array, n, 1, nullptr));
  // The sum of 3 over n² elements is 3n², and dividing by n gives 3n = 192.
  EXPECT_FLOAT_EQ(At(*array, 0, 0).real(), 3.0f * n);
  for (int r = 0; r < n; ++r)
    for (int k = 0; k < n; ++k)
      if (r != 0 || k != 0) {
        EXPECT_LT(std::abs(At(*array, r, k)), 1e-4) << r << "," << k;
      }
}

// A 1 at element (0, 1) varies along the columns only; its spectrum comes out
// transposed, varying along the rows.
TEST(Fft2D, OutputIsTransposed) {
  const int n = 16;
  for (int direction : {1, -1}) {
    PComplex2D array = MakeArray(n, [](int r, int k) { return std::complex<float>(r == 0 && k == 1 ? 1.0f : 0.0f); });
    ASSERT_TRUE(Fft2D(*array, n, direction, nullptr));
    for (int v = 0; v < n; ++v) {
      // The input varies with column index 1, yet the expected value (1/n)·e^{i·direction·2πv/n}
      // varies with the output row v, which is the transposition.
      const std::complex<double> expected = std::polar(1.0 / n, direction * 2 * std::numbers::pi * v / n);
      for (int u = 0; u < n; ++u) {
        EXPECT_NEAR(At(*array, v, u).real(), expected.real(), 1e-6) << v << "," << u;
        EXPECT_NEAR(At(*array, v, u).imag(), expected.imag(), 1e-6) << v << "," << u;
      }
    }
  }
}

TEST(Fft2D, MatchesTheScaledTransposedDefinition) {
  const int n = 16;
  PComplex2D array = RandomArray(n, 5);
  std::vector<std::complex<double>> input(n * n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) input[r * n + c] = std::complex<double>(At(*array, r, c));
  ASSERT_TRUE(Fft2D(*array, n, 1, nullptr));
  for (int v = 0; v < n; ++v)
    for (int u = 0; u < n; ++u) {
      std::complex<double> sum = 0;
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
          sum += input[r * n + c] * std::polar(1.0, 2 * std::numbers::pi * ((r * u + c * v) % n) / n);
      // A single 1/n scale for the whole 2-D sum.
      sum /= n;
      EXPECT_NEAR(At(*array, v, u).real(), sum.real(), 2e-3) << v << "," << u;
      EXPECT_NEAR(At(*array, v, u).imag(), sum.imag(), 2e-3) << v << "," << u;
    }
}

TEST(Fft2D, ForwardThenInverseGivesTheInputBack) {
  for (int n : {16, 256}) {
    PComplex2D array = RandomArray(n, 9);
    const std::vector<float> before = Contents(*array, n);
    ASSERT_TRUE(Fft2D(*array, n, 1, nullptr));
    ASSERT_TRUE(Fft2D(*array, n, -1, nullptr));
    const std::vector<float> after = Contents(*array, n);
    // Forward then inverse restores the input because each pass scales by 1/n and each transposes.
    for (size_t i = 0; i < before.size(); ++i) ASSERT_NEAR(after[i], before[i], 2e-4) << n << " at " << i;
  }
}

// The 2-D transform splits its rows and columns between threads; the result
// is the one of the plain sequence: rows with Fft1D, transposition, rows
// again, 1/N, for either direction.
TEST(Fft2D, EqualsTheSequentialRowColumnTransform) {
  for (const int n : {16, 512, 1024})
    for (const int direction : {1, -1}) {
      PComplex2D array = RandomArray(n, 11);
      // The reference is built with the same tables Fft2D is asked to use.
      PComplex2D reference = AllocComplex2D(2 * n, n);
      std::vector<int32_t> reverse;
      std::vector<std::complex<double>> twiddles;
      ASSERT_TRUE(BitReverseTable(reverse, n));
      ASSERT_TRUE(TwiddleTable(twiddles, n, direction));
      PComplex2D temp = AllocComplex2D(2 * n, n);
      for (int r = 0; r < n; ++r) {
        std::copy(array->Row(r), array->Row(r) + 2 * n, temp->Row(r));
        // Fft1D works in place on one row of 2n floats.
        Fft1D(temp->Row(r), reverse.data(), twiddles.data(), n);
      }
      // Element k of row r moves to element r of row k.
      for (int r = 0; r < n; ++r)
        for (int k = 0; k < n; ++k) {
          reference->Row(k)[2 * r] = temp->Row(r)[2 * k];
          reference->Row(k)[2 * r + 1] = temp->Row(r)[2 * k + 1];
        }
      const float scale = 1.0f / static_cast<float>(n);
      for (int l = 0; l < n; ++l) {
        Fft1D(reference->Row(l), reverse.data(), twiddles.data(), n);
        // The scale is applied after the second pass. ASSERT_EQ then requires Fft2D to give the
        // same floats, whichever thread did the work.
        for (int i = 0; i < 2 * n; ++i) reference->Row(l)[i] *= scale;
      }
      ASSERT_TRUE(Fft2D(*array, n, direction, nullptr));
      ASSERT_EQ(Contents(*array, n), Contents(*reference, n)) << "n " << n << " direction " << direction;
    }
}

}  // namespace
