/*
 * Tests the frequency-domain restoration filters (Wiener, Tikhonov and Inverse) and the routines
 * that apply them in place, on small square arrays of complex values stored as interleaved real
 * and imaginary floats per row. Each test either runs a filter routine into a preallocated array
 * and checks it against a double-precision formula, or checks a one-pass application against the
 * two-step route of PowerSpectrum, a filter routine and ComplexMultiply, float for float.
 * Parameterised suites run the shared rules over all three filters: unit gain at the origin, a
 * zero filter for a zero transfer, and refusal of sizes outside the accepted range.
 */
#include "Filters.h"
#include "Ir_complex.h"

#include "RestoreTestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <string>
#include <utility>

namespace {

// Side of every square test array; it is above the size of 8 that RefusesSizesBelow16 expects the
// filters to refuse.
constexpr int N = 32;

// Squared radius of element (r, k), built from GridDistance on each index; IdenticalBlur squares
// it again, so Tikhonov's penalty grows with Q².
double Q(int r, int k) {
  const double u = GridDistance(r, N);
  const double v = GridDistance(k, N);
  return u * u + v * v;
}

// A transfer function with H(0,0) = 1 and otherwise arbitrary values.
PComplex2D RandomTransfer(unsigned seed) {
  // A fixed seed makes every array the same on each run, so a failing element can be reproduced.
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-1, 1);
  // Two draws are taken per element except the origin, which is pinned to 1 so the gain
  // normalisation at (0,0) has a known value.
  return MakeArray(N, [&](int r, int k) {
    return r == 0 && k == 0 ? std::complex<float>(1, 0) : std::complex<float>(value(random), value(random));
  });
}

PComplex2D Constant(std::complex<float> value) {
  return MakeArray(N, [=](int, int) { return value; });
}

// Adapts each filter routine to one signature; Tikhonov and Inverse ignore the power array s.
struct TFilterCase {
  const char* Label;
  std::function<bool(TComplex2D& f, const TComplex2D& h, const TComplex2D& s, int n)> Make;
};

std::ostream& operator<<(std::ostream& out, const TFilterCase& c) { return out << c.Label; }

// Regularisation per filter: Wiener α = 1e-3, Tikhonov α = 1e-3 and β = 1e-4, Inverse α = 1e-3.
const TFilterCase FilterCases[] = {
    {"Wiener", [](TComplex2D& f, const TComplex2D& h, const TComplex2D& s, int n) { return WienerFilter(f, h, s, 1e-3f, n); }},
    {"Tikhonov", [](TComplex2D& f, const TComplex2D& h, const TComplex2D&, int n) { return TikhonovFilter(f, h, 1e-3, 1e-4, n); }},
    {"Inverse", [](TComplex2D& f, const TComplex2D& h, const TComplex2D&, int n) { return InverseFilter(f, h, 1e-3f, n); }},
};

class FilterCommonTest : public ::testing::TestWithParam<TFilterCase> {};

// Whatever the random H and the flat power of 50, the filter must come out as exactly 1 + 0i at
// the origin.
TEST_P(FilterCommonTest, GainMakesTheOriginOne) {
  PComplex2D h = RandomTransfer(1);
  PComplex2D s = Constant({50.0f, 0.0f});
  PComplex2D f = AllocComplex2D(2 * N, N);
  // ASSERT stops the test if the routine refuses, so the origin is never read from an array that
  // was not written.
  ASSERT_TRUE(GetParam().Make(*f, *h, *s, N));
  EXPECT_FLOAT_EQ(At(*f, 0, 0).real(), 1.0f);
  EXPECT_FLOAT_EQ(At(*f, 0, 0).imag(), 0.0f);
}

// A blur model whose transfer function is zero everywhere (a negative size
// draws nothing) has no gain: the filter is zero, never a value that is not
// a number.
TEST_P(FilterCommonTest, ZeroTransferGivesZeroFilter) {
  PComplex2D h = Constant({0.0f, 0.0f});
  PComplex2D s = Constant({50.0f, 0.0f});
  // Prefilled with 7 + 7i, so any element the routine skips shows up as nonzero.
  PComplex2D f = Constant({7.0f, 7.0f});
  ASSERT_TRUE(GetParam().Make(*f, *h, *s, N));
  for (int r = 0; r < N; ++r)
    for (int k = 0; k < N; ++k) ASSERT_EQ(At(*f, r, k), std::complex<float>(0, 0));
}

TEST_P(FilterCommonTest, RefusesSizesBelow16) {
  PComplex2D h = RandomTransfer(2);
  PComplex2D s = Constant({1.0f, 0.0f});
  PComplex2D f = Constant({7.0f, 7.0f});
  // A size of 8 must be refused and must leave f untouched; the origin still holds 7 + 7i.
  EXPECT_FALSE(GetParam().Make(*f, *h, *s, 8));
  EXPECT_EQ(At(*f, 0, 0), std::complex<float>(7, 7));
}

// The label becomes the test name, so failures read as
// Filters/FilterCommonTest.GainMakesTheOriginOne/Wiener and so on.
INSTANTIATE_TEST_SUITE_P(Filters, FilterCommonTest, ::testing::ValuesIn(FilterCases),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST(Filters, WienerAndTikhonovRefuseAbove4096) {
  PComplex2D h = RandomTransfer(3);
  PComplex2D f = Constant({7.0f, 7.0f});
  // The arrays are only 32 wide, so the routines are expected to refuse 8192 on size alone; h is
  // also passed as the power array.
  EXPECT_FALSE(WienerFilter(*f, *h, *h, 1e-3f, 8192));
  EXPECT_FALSE(TikhonovFilter(*f, *h, 1e-3, 1e-8, 8192));
  EXPECT_EQ(At(*f, 0, 0), std::complex<float>(7, 7));
}

// With H = 1 everywhere, Tikhonov reduces to (1 + α)/(1 + α + αβQ²) and the inverse filter to 1.
TEST(Filters, IdenticalBlur) {
  PComplex2D h = Constant({1.0f, 0.0f});
  PComplex2D f = AllocComplex2D(2 * N, N);
  const double alpha = 1e-2;
  const double beta = 1e-3;
  ASSERT_TRUE(TikhonovFilter(*f, *h, alpha, beta, N));
  for (int r = 0; r < N; ++r)
    for (int k = 0; k < N; ++k) {
      // At the origin Q = 0, so the value is (1 + α)/(1 + α) = 1; anywhere Q > 0 the denominator
      // grows and the value falls below 1.
      const double expected = (1 + alpha) / (1 + alpha + alpha * beta * Q(r, k) * Q(r, k));
      ASSERT_FLOAT_EQ(At(*f, r, k).real(), float(expected)) << r << "," << k;
      // Asserting < 1 away from the origin also checks that Q is nonzero everywhere except (0,0).
      if (r != 0 || k != 0) {
        ASSERT_LT(At(*f, r, k).real(), 1.0f);
      }
    }
  // The same array f is refilled here; a unit transfer must still give 1 to float precision, even
  // with α = 1e-3.
  ASSERT_TRUE(InverseFilter(*f, *h, 1e-3f, N));
  for (int r = 0; r < N; ++r)
    for (int k = 0; k < N; ++k) ASSERT_FLOAT_EQ(At(*f, r, k).real(), 1.0f);
}

// With α = 0 the Wiener filter reduces to 1/H, whatever the flat power of 3.
TEST(Filters, WienerWithoutRegularisationInvertsH) {
  PComplex2D h = RandomTransfer(4);
  PComplex2D s = Constant({3.0f, 0.0f});
  PComplex2D f = AllocComplex2D(2 * N, N);
  ASSERT_TRUE(WienerFilter(*f, *h, *s, 0.0f, N));
  for (int r = 0; r < N; ++r)
    for (int k = 0; k < N; ++k) {
      const std::complex<double> expected = 1.0 / std::complex<double>(At(*h, r, k));
      // The tolerance scales with |1/H|, because random H near zero gives large values whose float
      // rounding is large in absolute terms.
      ASSERT_NEAR(At(*f, r, k).real(), expected.real(), 1e-5 * std::abs(expected)) << r << "," << k;
      ASSERT_NEAR(At(*f, r, k).imag(), expected.imag(), 1e-5 * std::abs(expected)) << r << "," << k;
    }
}

// The power grows as 1 + r + k, so each element has its own noise-to-signal term α/P.
TEST(Filters, WienerUsesThePowerOfTheBlurredChannel) {
  PComplex2D h = RandomTransfer(5);
  PComplex2D s = MakeArray(N, [](int r, int k) { return std::complex<float>(float(1 + r + k), 0.0f); });
  // Only the real part is cleared; the imaginary part was already 0, which leaves P(3,4) = 0.
  s->Row(3)[2 * 4] = 0.0f;  // no power at (3, 4)
  PComplex2D f = AllocComplex2D(2 * N, N);
  const float alpha = 0.5f;
  ASSERT_TRUE(WienerFilter(*f, *h, *s, alpha, N));
  // Normalising constant: at the origin H = 1 and P = 1, so without k0 the value would be 1/(1 +
  // α); with α = 0.5, k0 = 1.5 and 1.5·1/(1 + 0.5) = 1.
  const double k0 = 1 + alpha / 1.0;
  for (int r = 0; r < N; ++r)
    for (int k = 0; k < N; ++k) {
      const std::complex<double> hv(At(*h, r, k));
      const double power = At(*s, r, k).real();
      // Where P = 0, α/P would divide by zero, so the expected value is zero there.
      const std::complex<double> expected = power == 0 ? 0.0 : k0 * std::conj(hv) / (std::norm(hv) + alpha / power);
      ASSERT_NEAR(At(*f, r, k).real(), expected.real(), 1e-5) << r << "," << k;
      ASSERT_NEAR(At(*f, r, k).imag(), expected.imag(), 1e-5) << r << "," << k;
    }
  // This repeats the check at the zeroed element exactly, not within a tolerance.
  EXPECT_EQ(At(*f, 3, 4), std::complex<float>(0, 0));
}

// A channel that is zero everywhere has no power at the origin, where the
// gain divides by it: the filter is zero.
TEST(Filters, WienerOfAZeroChannelIsZero) {
  // With zero power at the origin the gain divides by zero there, so every element must come out
  // zero rather than NaN.
  PComplex2D h = RandomTransfer(6);
  PComplex2D s = Constant({0.0f, 0.0f});
  PComplex2D f = Constant({7.0f, 7.0f});
  ASSERT_TRUE(WienerFilter(*f, *h, *s, 1e-3f, N));
  for (int r = 0; r < N; ++r)
    for (int k = 0; k < N; ++k) ASSERT_EQ(At(*f, r, k), std::complex<float>(0, 0));
}

// With no regularisation, an H of exactly zero gives a zero filter at that element, while the
// other elements keep 1/H.
TEST(Filters, InverseIsZeroWhereHIsZeroWithoutRegularisation) {
  PComplex2D h = RandomTransfer(7);
  // Both the real and imaginary parts are cleared, so H(5,6) is exactly 0 + 0i.
  h->Row(5)[2 * 6] = 0.0f;
  h->Row(5)[2 * 6 + 1] = 0.0f;
  PComplex2D f = AllocComplex2D(2 * N, N);
  // (2, 9) serves as a sample of an ordinary element.
  ASSERT_TRUE(InverseFilter(*f, *h, 0.0f, N));
  EXPECT_EQ(At(*f, 5, 6), std::complex<float>(0, 0));
  const std::complex<double> expected = 1.0 / std::complex<double>(At(*h, 2, 9));
  EXPECT_NEAR(At(*f, 2, 9).real(), expected.real(), 1e-5 * std::abs(expected));
}

struct TApplyWienerCase {
  const char* Label;
  bool ZeroAtOrigin;   // G(0,0) = 0: no power at the origin, a zero filter
  bool ZeroElement;    // G(3,4) = 0: no power there
  bool ZeroTransfer;   // H(0,0) = 0: the gain fails, a zero filter
};

std::ostream& operator<<(std::ostream& out, const TApplyWienerCase& c) { return out << c.Label; }

class ApplyWienerTest : public ::testing::TestWithParam<TApplyWienerCase> {};

// Filtering the spectrum in one pass gives exactly the values of its power
// spectrum, the filter and the product made one after the other.
TEST_P(ApplyWienerTest, EqualsPowerFilterAndProduct) {
  const TApplyWienerCase& c = GetParam();
  PComplex2D h = RandomTransfer(11);
  // The random spectrum has g(0,0) = 1 before scaling, so the origin's power is known unless a
  // case clears it.
  PComplex2D g = RandomTransfer(12);
  for (int r = 0; r < N; ++r)
    for (int i = 0; i < 2 * N; ++i) g->Row(r)[i] *= 300.0f;
  // Clears both floats of element (r, k).
  auto clear = [](TComplex2D& a, int r, int k) { a.Row(r)[2 * k] = a.Row(r)[2 * k + 1] = 0.0f; };
  if (c.ZeroAtOrigin) clear(*g, 0, 0);
  if (c.ZeroElement) clear(*g, 3, 4);
  if (c.ZeroTransfer) clear(*h, 0, 0);
  PComplex2D s = AllocComplex2D(2 * N, N);
  PComplex2D f = AllocComplex2D(2 * N, N);
  // A copy of g is taken before ApplyWienerFilter overwrites g in place.
  PComplex2D expected = MakeArray(N, [&](int r, int k) { return At(*g, r, k); });
  // The power spectrum is taken from the unfiltered g, then the filter is built from it and
  // multiplied in, which is the route the one-pass call must match.
  PowerSpectrum(*s, *g, N);
  ASSERT_TRUE(WienerFilter(*f, *h, *s, 2e-3f, N));
  ComplexMultiply(*expected, *expected, *f, N);
  // ASSERT_EQ on raw floats demands bit-equal results, not near ones, with the same α of 2e-3.
  ASSERT_TRUE(ApplyWienerFilter(*g, *h, 2e-3f, N));
  for (int r = 0; r < N; ++r)
    for (int k = 0; k < 2 * N; ++k) ASSERT_EQ(g->Row(r)[k], expected->Row(r)[k]) << r << "," << k;
}

INSTANTIATE_TEST_SUITE_P(Spectra, ApplyWienerTest,
                         ::testing::Values(TApplyWienerCase{"Plain", false, false, false},
                                           TApplyWienerCase{"NoPowerAtOneElement", false, true, false},
                                           TApplyWienerCase{"NoPowerAtTheOrigin", true, false, false},
                                           TApplyWienerCase{"NoTransferAtTheOrigin", false, false, true}),
                         [](const auto& info) { return std::string(info.param.Label); });

// Type is one of the ft constants passed to ApplyFilter; Alpha and Beta are floats because
// ApplyFilter takes them as floats.
struct TApplyFilterCase {
  const char* Label;
  uint8_t Type;
  float Alpha, Beta;
  int N;  // 21: whole vectors of every processor path, then single elements
  // The square routine whose filter array, multiplied in, gives the values.
  std::function<bool(TComplex2D& f, const TComplex2D& h, const TComplex2D& s, int n)> Make;
};

std::ostream& operator<<(std::ostream& out, const TApplyFilterCase& c) { return out << c.Label; }

class ApplyFilterTest : public ::testing::TestWithParam<TApplyFilterCase> {};

// The rectangular arrays' pass over a square spectrum gives exactly the
// values of the square filter array and the product, in the whole vectors
// and the elements after them, where H or G is 0 and where G is infinite.
TEST_P(ApplyFilterTest, EqualsTheSquareFilterAndProduct) {
  const TApplyFilterCase& c = GetParam();
  std::mt19937 random(21);
  std::uniform_real_distribution<float> value(-1, 1);
  PComplex2D h = MakeArray(c.N, [&](int r, int k) {
    // k = 19 exists only because both sizes are at least 21; it puts a zero H inside the tested
    // area.
    if (r == 2 && k == 19) return std::complex<float>(0, 0);
    return r == 0 && k == 0 ? std::complex<float>(1, 0) : std::complex<float>(value(random), value(random));
  });
  PComplex2D g = MakeArray(c.N, [&](int r, int k) {
    if (r == 3 && k == 4) return std::complex<float>(0, 0);
    // An infinite real part makes the product infinite or NaN, which exercises the comparison at
    // the end of the test.
    if (r == 5 && k == 17) return std::complex<float>(INFINITY, 1);
    return std::complex<float>(300 * value(random), 300 * value(random));
  });
  PComplex2D s = AllocComplex2D(2 * c.N, c.N);
  PComplex2D f = AllocComplex2D(2 * c.N, c.N);
  PComplex2D expected = MakeArray(c.N, [&](int r, int k) { return At(*g, r, k); });
  PowerSpectrum(*s, *g, c.N);
  ASSERT_TRUE(c.Make(*f, *h, *s, c.N));
  ComplexMultiply(*expected, *expected, *f, c.N);
  // The same size is passed for both sides, so this rectangular entry point runs on a square.
  ASSERT_TRUE(ApplyFilter(*g, *h, c.Type, c.Alpha, c.Beta, c.N, c.N));
  for (int r = 0; r < c.N; ++r)
    for (int k = 0; k < 2 * c.N; ++k) {
      const float got = g->Row(r)[k], want = expected->Row(r)[k];
      // NaN must match NaN; otherwise values must be equal and have the same sign bit, since ==
      // alone would treat +0 and −0 as equal.
      ASSERT_TRUE(std::isnan(want) ? std::isnan(got) : got == want && std::signbit(got) == std::signbit(want))
          << r << "," << k << ": " << got << " against " << want;
    }
}

// The cases cover Wiener at 32 and 21, Tikhonov, Inverse with no regularisation, and Inverse at
// 32.
INSTANTIATE_TEST_SUITE_P(
    Filters, ApplyFilterTest,
    ::testing::Values(
        TApplyFilterCase{"Wiener32", ftWiener, 2e-3f, 0, 32,
                         [](TComplex2D& f, const TComplex2D& h, const TComplex2D& s, int n) {
                           return WienerFilter(f, h, s, 2e-3f, n);
                         }},
        TApplyFilterCase{"Wiener21", ftWiener, 2e-3f, 0, 21,
                         [](TComplex2D& f, const TComplex2D& h, const TComplex2D& s, int n) {
                           return WienerFilter(f, h, s, 2e-3f, n);
                         }},
        TApplyFilterCase{"Tikhonov21", ftTikhonov, 1e-3f, 1e-4f, 21,
                         [](TComplex2D& f, const TComplex2D& h, const TComplex2D&, int n) {
                           // The float constants are widened with double{...} so the square
                           // routine gets exactly the values ApplyFilter's float parameters carry;
                           // 1e-3 written as a double would differ in its last bits.
                           return TikhonovFilter(f, h, double{1e-3f}, double{1e-4f}, n);
                         }},
        TApplyFilterCase{"InverseWithoutRegularisation21", ftInverse, 0, 0, 21,
                         [](TComplex2D& f, const TComplex2D& h, const TComplex2D&, int n) {
                           return InverseFilter(f, h, 0, n);
                         }},
        TApplyFilterCase{"Inverse32", ftInverse, 1e-3f, 0, 32,
                         [](TComplex2D& f, const TComplex2D& h, const TComplex2D&, int n) {
                           return InverseFilter(f, h, 1e-3f, n);
                         }}),
    [](const auto& info) { return std::string(info.param.Label); });

// A Gaussian given by its quadrant gives every filter the values of the same
// Gaussian drawn as a whole array, on a rectangle and on a square.
TEST(Filters, QuadrantTransferEqualsItsArray) {
  // One rectangle and one square, each given its quadrant form and its whole-array form with the
  // same Gaussian parameters.
  for (const auto& sides : {std::pair{40, 24}, std::pair{32, 32}}) {
    const int nx = sides.first, ny = sides.second;
    TQuadrantTransfer quadrant(nx, ny);
    ASSERT_TRUE(GaussianTransfer(quadrant, ny * 0.5 / 1.3, nx * 0.5 / 1.3));
    PComplex2D array = AllocComplex2D(2 * nx, ny);
    ASSERT_TRUE(GaussianTransfer(*array, ny * 0.5 / 1.3, nx * 0.5 / 1.3, nx, ny));
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-300, 300);
    PComplex2D spectrum = AllocComplex2D(2 * nx, ny);
    for (int r = 0; r < ny; ++r)
      for (int k = 0; k < 2 * nx; ++k) spectrum->Row(r)[k] = value(random);
    // Each application works in place, so every call gets its own fresh copy of the same random
    // spectrum.
    auto copy = [&] {
      PComplex2D g = AllocComplex2D(2 * nx, ny);
      for (int r = 0; r < ny; ++r) std::copy_n(spectrum->Row(r), 2 * nx, g->Row(r));
      return g;
    };
    // All three filter types must give bit-equal results from the two forms of the transfer.
    for (const uint8_t type : {ftWiener, ftTikhonov, ftInverse}) {
      PComplex2D fromQuadrant = copy(), fromArray = copy();
      ASSERT_TRUE(ApplyFilter(*fromQuadrant, quadrant, type, 1e-3f, 1e-4f, nx, ny));
      ASSERT_TRUE(ApplyFilter(*fromArray, *array, type, 1e-3f, 1e-4f, nx, ny));
      for (int r = 0; r < ny; ++r)
        for (int k = 0; k < 2 * nx; ++k)
          ASSERT_EQ(fromQuadrant->Row(r)[k], fromArray->Row(r)[k]) << nx << "x" << ny << " type " << int(type);
    }
    // ApplyWienerFilter takes a single size, so only the square is checked with it.
    if (nx != ny) continue;
    PComplex2D fromQuadrant = copy(), fromArray = copy();
    ASSERT_TRUE(ApplyWienerFilter(*fromQuadrant, quadrant, 1e-3f, nx));
    ASSERT_TRUE(ApplyWienerFilter(*fromArray, *array, 1e-3f, nx));
    for (int r = 0; r < ny; ++r)
      for (int k = 0; k < 2 * nx; ++k) ASSERT_EQ(fromQuadrant->Row(r)[k], fromArray->Row(r)[k]) << r << "," << k;
  }
}

// A size of 8 must be refused and g left at 5 + 1i.
TEST(Filters, ApplyWienerRefusesSizesOutsideTheTransform) {
  PComplex2D h = RandomTransfer(13);
  PComplex2D g = Constant({5.0f, 1.0f});
  EXPECT_FALSE(ApplyWienerFilter(*g, *h, 1e-3f, 8));
  EXPECT_EQ(At(*g, 0, 0), std::complex<float>(5.0f, 1.0f));
}

TEST(ComplexMultiply, InPlaceSquares) {
  PComplex2D a = RandomTransfer(8);
  PComplex2D copy = MakeArray(N, [&](int r, int k) { return At(*a, r, k); });
  // All three arguments are the same array, so each element must be read in full before it is
  // written; (a + bi)² = a² − b² + 2abi is checked against the saved copy.
  ComplexMultiply(*a, *a, *a, N);
  for (int r = 0; r < N; ++r)
    for (int k = 0; k < N; ++k) {
      const std::complex<double> x(At(*copy, r, k));
      ASSERT_FLOAT_EQ(At(*a, r, k).real(), float(x.real() * x.real() - x.imag() * x.imag()));
      ASSERT_FLOAT_EQ(At(*a, r, k).imag(), float(2 * x.real() * x.imag()));
    }
}

TEST(ComplexMultiply, ProductOfTwoArrays) {
  PComplex2D a = RandomTransfer(9);
  PComplex2D b = RandomTransfer(10);
  PComplex2D c = AllocComplex2D(2 * N, N);
  ComplexMultiply(*c, *a, *b, N);
  for (int r = 0; r < N; ++r)
    for (int k = 0; k < N; ++k) {
      const std::complex<double> expected = std::complex<double>(At(*a, r, k)) * std::complex<double>(At(*b, r, k));
      // Values come from [−1, 1], so products stay within about 2 in size and an absolute
      // tolerance of 1e-6 suffices.
      ASSERT_NEAR(At(*c, r, k).real(), expected.real(), 1e-6);
      ASSERT_NEAR(At(*c, r, k).imag(), expected.imag(), 1e-6);
    }
}

}  // namespace
