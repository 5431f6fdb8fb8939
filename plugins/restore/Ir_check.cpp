#include "Ir_check.h"

#include "Fourier.h"

#include <algorithm>
#include <stdexcept>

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

namespace {

// The smallest good size ≥ n that is a multiple of 16: odd sizes such as
// 6075 = 3^5·5^2 transform several times slower than 6144 = 2^11·3, which
// holds the same image with 1 % more elements.
int FastSize(int64_t n) {
  int m = Fourier::GoodSize(n);
  while (m % 16 != 0) m = Fourier::GoodSize(int64_t{m} + 1);
  return m;
}

}  // namespace

TFftGrid RestoreGrid(int width, int height, int margin) {
  if (width < 1 || height < 1) return {};
  const int n = RestoreDimension(width, height);
  // The centred image has (N − side) div 2 pixels on its narrower side.
  if (n != 0 && (n - width) / 2 >= margin && (n - height) / 2 >= margin) return {n, n};
  return SmallestGrid(width, height, margin);
}

TFftGrid SmallestGrid(int width, int height, int margin) {
  if (width < 1 || height < 1) return {};
  try {
    return {FastSize(int64_t{width} + 2 * int64_t{margin}), FastSize(int64_t{height} + 2 * int64_t{margin})};
  } catch (const std::length_error&) {
    return {};
  }
}
