#include "Ir_complex.h"

void ComplexMultiply(TComplex2D& c, const TComplex2D& a, const TComplex2D& b, int n) {
  ForRowSlices(n, [&](int begin, int end) {
    for (int r = begin; r < end; ++r) {
      const float* ar = a.Row(r);
      const float* br = b.Row(r);
      float* cr = c.Row(r);
      for (int k = 0; k < n; ++k) {
        // Both factors are read before the product is stored, so C may be A or B.
        const double are = ar[2 * k];
        const double aim = ar[2 * k + 1];
        const double bre = br[2 * k];
        const double bim = br[2 * k + 1];
        cr[2 * k] = static_cast<float>(are * bre - aim * bim);
        cr[2 * k + 1] = static_cast<float>(are * bim + aim * bre);
      }
    }
  });
}
