/*
 * Modulus and argument of a TComplex; the argument is kept in [0, 2π) and exact on the axes, with
 * atan2 used only off them.
 */
#include "Complex.h"

#include <cmath>
#include <numbers>

double ComplexAbs(const TComplex& z) { return std::sqrt(z.real() * z.real() + z.imag() * z.imag()); }

double ComplexArg(const TComplex& z) {
  const double re = z.real();
  const double im = z.imag();
  if (im == 0) return re >= 0 ? 0.0 : std::numbers::pi;
  if (re == 0) return im > 0 ? std::numbers::pi / 2 : 3 * std::numbers::pi / 2;
  const double angle = std::atan2(im, re);
  return angle < 0 ? angle + 2 * std::numbers::pi : angle;
}
