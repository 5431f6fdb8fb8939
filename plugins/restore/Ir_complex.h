#pragma once

// Ir_complex: element-wise arithmetic of complex arrays.

#include "Ir_stuff.h"

// c := a · b for one element, in double from the floats; c may be a or b.
inline void MultiplyElement(float* c, const float* a, const float* b) {
  // Both factors are read before the product is stored.
  const double are = a[0];
  const double aim = a[1];
  const double bre = b[0];
  const double bim = b[1];
  c[0] = static_cast<float>(are * bre - aim * bim);
  c[1] = static_cast<float>(are * bim + aim * bre);
}

// C := A · B element by element over N × N; C may be A or B.
void ComplexMultiply(TComplex2D& c, const TComplex2D& a, const TComplex2D& b, int n);
