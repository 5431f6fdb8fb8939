/*
 * C := A · B over N × N: ForRowSlices hands out row ranges, and each element goes through
 * MultiplyElement.
 */
#include "Ir_complex.h"

void ComplexMultiply(TComplex2D& c, const TComplex2D& a, const TComplex2D& b, int n) {
  ForRowSlices(n, [&](int begin, int end) {
    for (int r = begin; r < end; ++r) {
      const float* ar = a.Row(r);
      const float* br = b.Row(r);
      float* cr = c.Row(r);
      for (int k = 0; k < n; ++k) MultiplyElement(cr + 2 * k, ar + 2 * k, br + 2 * k);
    }
  });
}
