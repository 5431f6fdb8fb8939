/*
 * Checks the shared complex helpers. Argument must give angles in [0, 2π) without negative zero.
 * Modulus must agree with PlainModulus while squares fit and stay finite beyond that. Conjugate
 * and ComplexFromPolar must give the expected parts.
 */
#include "plugins/shared/Complex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

const double Pi = std::numbers::pi;

TEST(ComplexTest, ArgumentRunsFromZeroToAFullTurn) {
  struct TCase {
    TComplex Z;
    double Argument;
  };
  // The origin gives 0. A negative-zero imaginary part must still give 0 or π, never a negative
  // angle or −π. Angles below the real axis come out as 3π/2, 7π/4 and 5π/4.
  const TCase cases[] = {
      {{0, 0}, 0},          {{2, 0}, 0},          {{-2, 0}, Pi},       {{0, 3}, Pi / 2},
      {{0, -3}, 3 * Pi / 2}, {{1, -1}, 7 * Pi / 4}, {{-1, 1}, 3 * Pi / 4},
      {{2, -0.0}, 0},       {{-2, -0.0}, Pi},      {{-1, -1}, 5 * Pi / 4},
  };
  for (const TCase& c : cases) {
    EXPECT_DOUBLE_EQ(Argument(c.Z), c.Argument) << c.Z.Re << " " << c.Z.Im;
    // A phase plane never holds a negative zero.
    EXPECT_FALSE(std::signbit(Argument(c.Z))) << c.Z.Re << " " << c.Z.Im;
  }
}

TEST(ComplexTest, BothModuliAgreeWhereTheSquaresFit) {
  EXPECT_EQ(PlainModulus({3, -4}), 5);
  EXPECT_EQ(PlainModulus({0, 0}), 0);
  // Single-precision parts, as the spectral planes hold them.
  for (const TComplex z : {TComplex{0.1f, 0.7f}, TComplex{-1234.5f, 3.25f}, TComplex{1e-3f, -7e4f}})
    EXPECT_DOUBLE_EQ(PlainModulus(z), Modulus(z)) << z.Re << " " << z.Im;
  // Only the guarded form survives squares beyond the double range.
  EXPECT_DOUBLE_EQ(Modulus({3e200, 4e200}), 5e200);
  // Squaring 3e200 overflows double, so the plain form becomes infinite while Modulus still
  // returns 5e200.
  EXPECT_TRUE(std::isinf(PlainModulus({3e200, 4e200})));
}

TEST(ComplexTest, ModulusConjugateAndPolarForm) {
  EXPECT_DOUBLE_EQ(Modulus({3, -4}), 5);
  const TComplex conjugate = Conjugate({1.5, 2});
  EXPECT_EQ(conjugate.Re, 1.5);
  EXPECT_EQ(conjugate.Im, -2);
  const TComplex z = ComplexFromPolar(Pi / 3, 2);
  EXPECT_NEAR(z.Re, 1, 1e-15);
  EXPECT_NEAR(z.Im, std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(Argument(ComplexFromPolar(5.5, 1)), 5.5, 1e-15);
}

}  // namespace
