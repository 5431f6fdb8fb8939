#pragma once

// The complex numbers of the plug-ins: the spectral conversions' modulus and
// argument planes and the roots of the speckle filter's cubic.

struct TComplex {
  double Re = 0;
  double Im = 0;
};

// √(Re² + Im²) without guarding against overflow: the spectral planes take it
// from single-precision parts, whose squares are exact in double precision.
double PlainModulus(const TComplex& z);
// The modulus without overflow or underflow in the squares (hypot).
double Modulus(const TComplex& z);
// The argument in [0, 2π): 0 for zero and the positive reals (either sign of a
// zero imaginary part), π for the negative reals, π/2 and 3π/2 on the
// imaginary axis, else the quadrant's arctangent plus 2π when it is negative.
double Argument(const TComplex& z);
// Argument's answer off the axes from atan2's answer in (−π, π]: the lower
// half-plane moves up by a full turn.
double ArgumentOfArctangent(double angle);
TComplex Conjugate(const TComplex& z);
// The number of argument `angle` and modulus `modulus`.
TComplex ComplexFromPolar(double angle, double modulus);
