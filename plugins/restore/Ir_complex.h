#pragma once

// Ir_complex: element-wise arithmetic of complex arrays.

#include "Ir_stuff.h"

// C := A · B element by element over N × N; C may be A or B.
void ComplexMultiply(TComplex2D& c, const TComplex2D& a, const TComplex2D& b, int n);
