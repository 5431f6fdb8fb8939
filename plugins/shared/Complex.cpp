/*
 * These are the complex helpers declared alongside: a plain square-root modulus and a hypot one,
 * an argument folded into [0, 2π), conjugation, and construction from polar form.
 */
#include "Complex.h"

#include <cmath>
#include <numbers>

double PlainModulus(const TComplex& z) { return std::sqrt(z.Re * z.Re + z.Im * z.Im); }

double Modulus(const TComplex& z) { return std::hypot(z.Re, z.Im); }

double Argument(const TComplex& z) {
  if (z.Im == 0) return z.Re >= 0 ? 0.0 : std::numbers::pi;
  if (z.Re == 0) return z.Im > 0 ? std::numbers::pi / 2 : 3 * std::numbers::pi / 2;
  return ArgumentOfArctangent(std::atan2(z.Im, z.Re));
}

double ArgumentOfArctangent(double angle) { return angle < 0 ? angle + 2 * std::numbers::pi : angle; }

TComplex Conjugate(const TComplex& z) { return {z.Re, -z.Im}; }

TComplex ComplexFromPolar(double angle, double modulus) {
  return {modulus * std::cos(angle), modulus * std::sin(angle)};
}
