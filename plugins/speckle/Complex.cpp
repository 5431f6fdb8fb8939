#include "Complex.h"

#include <cmath>
#include <numbers>

double Modulus(const TComplex& z) { return std::hypot(z.Re, z.Im); }

double Argument(const TComplex& z) {
  if (z.Re == 0 && z.Im == 0) return 0;
  const double angle = std::atan2(z.Im, z.Re);
  // atan2 answers in (−π, π]; the lower half-plane moves up by a full turn.
  return angle < 0 ? angle + 2 * std::numbers::pi : angle;
}

TComplex Conjugate(const TComplex& z) { return {z.Re, -z.Im}; }

TComplex ComplexFromPolar(double angle, double modulus) {
  return {modulus * std::cos(angle), modulus * std::sin(angle)};
}
