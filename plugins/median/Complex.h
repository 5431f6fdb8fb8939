#pragma once

// Complex numbers of the spectral conversions: modulus and argument with the
// argument's quadrant rules of the magnitude/phase planes.

#include <complex>

using TComplex = std::complex<double>;

// √(Re² + Im²).
double ComplexAbs(const TComplex& z);
// The argument in [0, 2π): 0 for Im = 0 and Re ≥ 0, π for Im = 0 and Re < 0,
// π/2 and 3π/2 on the imaginary axis, else the quadrant's arctangent plus 2π
// when it is negative.
double ComplexArg(const TComplex& z);
