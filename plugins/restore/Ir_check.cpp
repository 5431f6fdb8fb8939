#include "Ir_check.h"

#include <algorithm>

int FftDimension(int width, int height) {
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return 0;
  const int side = std::max(width, height);
  int p = 1;
  while (p < side) p *= 2;
  return p;
}

int RestoreDimension(int width, int height) {
  const int n = FftDimension(width, height);
  return n == 0 ? 0 : std::max(n, 16);
}
