#include "SpeckleMath.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>
#include <vector>

namespace {

__extension__ typedef __int128 TInt128;

const double Sqrt3 = std::sqrt(3.0);

// u of Cardano's formulas when D > 0, taken on the side where −q/2 and the
// root of D add up instead of cancelling; u·v = −p/3 gives the same root
// pair, and u is never 0.
double CardanoU(double q, double d) { return std::cbrt(-q / 2 - std::copysign(std::sqrt(d), q)); }

// The largest real root of t³ + p·t + q = 0, with d = (q/2)² + (p/3)³ and
// `sign` the sign of d (decided by the caller, exactly where it can).
double LargestDepressedRoot(double p, double q, double d, int sign) {
  if (sign > 0) {
    const double u = CardanoU(q, d);
    return u - p / (3 * u);
  }
  if (sign == 0) {
    const double u = std::cbrt(-q / 2);
    return std::max(2 * u, -u);
  }
  // Three real roots: 2·|z|^(1/3)·cos(arg z / 3) for z = −q/2 + i·√(−d),
  // where |z|^(1/3) = √(−p/3).
  return 2 * std::sqrt(-p / 3) * std::cos(std::atan2(std::sqrt(-d), -q / 2) / 3);
}

// Row or column index of the window: `index` as the pass reads it, for an
// image of `count` rows or columns. Indices up to `firstLast` belong to the
// tile's first window, which reads below 0 as the mirror and past the end as
// the last row or column; later ones mirror past the end as well.
int WindowIndex(int index, int firstLast, int count) {
  if (index > firstLast && index > count - 1) index = 2 * (count - 1) - index;
  return std::min(std::abs(index), count - 1);
}

template <typename TPixel>
bool PassRows(const TBigBitmap& source, TBigBitmap& destination, const TTile& tile, TProgressQuery query,
              void* context, int x, int y, int maxValue) {
  const int width = source.GetWidth();
  const int height = source.GetHeight();
  const int h = x / 2;
  const int g = y / 2;
  const int n = x * y;

  std::vector<const TPixel*> rows(height);
  for (int r = 0; r < height; ++r) rows[r] = reinterpret_cast<const TPixel*>(source.GetScanline(r));

  // The image column of every window column the tile's windows cover.
  std::vector<int> columns(tile.Width() + x);
  for (size_t k = 0; k < columns.size(); ++k)
    columns[k] = WindowIndex(tile.Left - h + static_cast<int>(k), tile.Left + h, width);
  const int first = *std::min_element(columns.begin(), columns.end());
  const int last = *std::max_element(columns.begin(), columns.end());

  // Column sums of v and v² over the rows of the current window.
  std::vector<int64_t> sum1(last - first + 1), sum2(last - first + 1);
  auto addRow = [&](int row, int64_t sign) {
    const TPixel* in = rows[row];
    for (int c = first; c <= last; ++c) {
      const int64_t v = in[c];
      sum1[c - first] += sign * v;
      sum2[c - first] += sign * v * v;
    }
  };
  const int firstLastRow = tile.Top + g;
  for (int r = tile.Top - g; r <= tile.Top + g; ++r) addRow(WindowIndex(r, firstLastRow, height), 1);

  TProgressCounter counter(IntervalExceeding(int64_t{tile.Width()} * tile.Height()));
  for (int row = tile.Top; row <= tile.Bottom; ++row) {
    if (row > tile.Top) {
      addRow(WindowIndex(row - 1 - g, firstLastRow, height), -1);
      addRow(WindowIndex(row + g, firstLastRow, height), 1);
    }
    int64_t s1 = 0, s2 = 0;
    for (int k = 0; k < x; ++k) {
      s1 += sum1[columns[k] - first];
      s2 += sum2[columns[k] - first];
    }
    const TPixel* in = rows[row];
    TPixel* out = reinterpret_cast<TPixel*>(destination.GetScanline(row));
    for (int j = tile.Left; j <= tile.Right; ++j) {
      out[j] = static_cast<TPixel>(GammaMAPValue(GammaMAPRoot(s1, s2, n, in[j]), maxValue));
      const int k = j - tile.Left;
      const int leaving = columns[k] - first;
      const int entering = columns[k + x] - first;
      s1 += sum1[entering] - sum1[leaving];
      s2 += sum2[entering] - sum2[leaving];
      if (counter.Count(1) && query != nullptr && query(context)) return false;
    }
  }
  return true;
}

}  // namespace

bool SolveCubic(double a3, double a2, double a1, double a0, TComplex& root1, TComplex& root2, TComplex& root3,
                const TMessageCallback& message) {
  root1 = root2 = root3 = TComplex{};
  if (a3 == 0) {
    if (message) message("This is not a cubic equation!", "Internal Error");
    return false;
  }
  const double a = a2 / a3;
  const double b = a1 / a3;
  const double c = a0 / a3;
  const double p = b - a * a / 3;
  const double q = 2 * a * a * a / 27 - a * b / 3 + c;
  const double d = (q / 2) * (q / 2) + (p / 3) * (p / 3) * (p / 3);
  const int sign = d > 0 ? 1 : d < 0 ? -1 : 0;
  const double largest = LargestDepressedRoot(p, q, d, sign);
  root1 = {largest, 0};
  if (sign > 0) {
    double u = CardanoU(q, d);
    double v = -p / (3 * u);
    // Cardano's u is the root on the side of +√D; name the pair so.
    if (!std::signbit(q)) std::swap(u, v);
    root2 = {-(u + v) / 2, Sqrt3 * (u - v) / 2};
    root3 = {-(u + v) / 2, -Sqrt3 * (u - v) / 2};
  } else if (sign == 0) {
    const double u = std::cbrt(-q / 2);
    const double other = 2 * u >= -u ? -u : 2 * u;
    root2 = {-u, 0};
    root3 = {other, 0};
  } else {
    const TComplex z{-q / 2, std::sqrt(-d)};
    const TComplex w = ComplexFromPolar(Argument(z) / 3, std::cbrt(Modulus(z)));
    root2 = {-w.Re - Sqrt3 * w.Im, 0};
    root3 = {Sqrt3 * w.Im - w.Re, 0};
  }
  const double shift = a / 3;
  root1.Re -= shift;
  root2.Re -= shift;
  root3.Re -= shift;
  return true;
}

double GammaMAPRoot(int64_t s1, int64_t s2, int n, int i) {
  // In y = n·x the cubic has the integer coefficients
  //   y³ + b·y² + c·y − c·m,  b = −s1, c = n·s2 − s1², m = n·i,
  // and its discriminant is c·e with e below, exact in 128 bits for windows
  // of up to 121 16-bit values. Cardano's D has the opposite sign.
  const int64_t b = -s1;
  const int64_t c = n * s2 - s1 * s1;
  if (c <= 0) return static_cast<double>(s1) / n;  // a flat window: roots 0, 0 and the mean
  const int64_t m = int64_t{n} * i;
  const int64_t k = -18 * b * m + b * b - 4 * c - 27 * m * m;
  const TInt128 e = TInt128{c} * k + 4 * TInt128{b * b} * (b * m);
  const TInt128 qTimes27 = TInt128{b} * (2 * b * b - 9 * c) - 27 * TInt128{c} * m;
  const double p = static_cast<double>(3 * c - b * b) / 3;
  const double q = static_cast<double>(qTimes27) / 27;
  const double d = -(static_cast<double>(c) * static_cast<double>(e)) / 108;
  const int sign = e < 0 ? 1 : e > 0 ? -1 : 0;
  const double t = LargestDepressedRoot(p, q, d, sign);
  return (t + static_cast<double>(s1) / 3) / n;
}

int GammaMAPValue(double root, int maxValue) {
  const double value = root + 0.00001;
  if (!(value > 0)) return 0;
  if (value >= maxValue) return maxValue;
  return static_cast<int>(std::nearbyint(value));
}

int MaxValueMask(const TBigBitmap& image) {
  int largest = 0;
  const int width = image.GetWidth();
  for (int r = 0; r < image.GetHeight(); ++r) {
    const uint16_t* row = reinterpret_cast<const uint16_t*>(image.GetScanline(r));
    for (int c = 0; c < width; ++c) largest = std::max<int>(largest, row[c]);
  }
  int mask = 1;
  while (mask < largest) mask = mask * 2 + 1;
  return mask;
}

bool GammaMAPPass(const TBigBitmap& source, TBigBitmap& destination, const TTile& tile, TProgressQuery query,
                  void* context, int x, int y) {
  assert(x >= 1 && y >= 1 && x % 2 == 1 && y % 2 == 1);
  const TPixelFormat format = source.GetPixelFormat();
  const int width = source.GetWidth();
  const int height = source.GetHeight();
  if ((format != pf8bit && format != pf16bit) || destination.GetPixelFormat() != format ||
      destination.GetWidth() != width || destination.GetHeight() != height)
    return true;
  if (tile.Left < 0 || tile.Top < 0 || tile.Right >= width || tile.Bottom >= height) return true;
  if (tile.Left >= tile.Right || tile.Top >= tile.Bottom) return true;
  if (format == pf8bit) return PassRows<uint8_t>(source, destination, tile, query, context, x, y, 255);
  return PassRows<uint16_t>(source, destination, tile, query, context, x, y, MaxValueMask(source));
}
