#pragma once

// Complex numbers for the cubic solver of the speckle filter.

struct TComplex {
  double Re = 0;
  double Im = 0;
};

double Modulus(const TComplex& z);
// The argument in [0, 2π): 0 for zero and the positive reals, π for the
// negative reals, π/2 and 3π/2 on the imaginary axis.
double Argument(const TComplex& z);
TComplex Conjugate(const TComplex& z);
// The number of argument `angle` and modulus `modulus`.
TComplex ComplexFromPolar(double angle, double modulus);
