#include "SpeckleMath.h"

#include <algorithm>
#include <cassert>
#include <bit>
#include <cmath>
#include <utility>
#include <vector>

namespace {

__extension__ typedef __int128 TInt128;
__extension__ typedef unsigned __int128 TUInt128;

const double Sqrt3 = std::sqrt(3.0);

// The real cube root of x ≠ 0 within about 1e-14 relative, without a
// branch and without the library's exponent splitting: a first guess from
// the bits of |x| (within 3.3 %), then two Halley steps, each of which cubes
// the relative error.
[[gnu::always_inline]] inline double CubeRootOfNonZero(double x) {
  const double a = std::fabs(x);
  double y = std::bit_cast<double>(std::bit_cast<uint64_t>(a) / 3 + (uint64_t{0x2A9F7893} << 32));
  for (int step = 0; step < 2; ++step) {
    const double y3 = y * y * y;
    y *= (y3 + 2 * a) / (2 * y3 + a);
  }
  return std::copysign(y, x);
}

// The same for any x; 0, infinities and NaN stay as they are.
inline double CubeRoot(double x) {
  const double a = std::fabs(x);
  return a > 0 && std::isfinite(a) ? CubeRootOfNonZero(x) : x;
}

// A 128-bit integer as a double, within a unit in the last place, without
// the library's call.
[[gnu::always_inline]] inline double ToDouble(TInt128 v) {
  // The magnitude's two halves add without cancelling.
  const TUInt128 magnitude = v < 0 ? -static_cast<TUInt128>(v) : static_cast<TUInt128>(v);
  const double value = static_cast<double>(static_cast<uint64_t>(magnitude >> 64)) * 0x1p64 +
                       static_cast<double>(static_cast<uint64_t>(magnitude));
  return v < 0 ? -value : value;
}

// x rounded to the nearest integer, ties to even, for 0 ≤ x < 2^51: adding
// and taking away 1.5 · 2^52 leaves no fraction bits, and the addition rounds
// as the FPU does, to even.
[[gnu::always_inline]] inline double RoundHalfEven(double x) {
  const double shift = 6755399441055744.0;
  return (x + shift) - shift;
}

// The pieces of the largest real root of t³ + p·t + q = 0, with
// d = (q/2)² + (p/3)³. One real root (d > 0): u is the cube root of
// OneRootCube, on the side where −q/2 and √d add up instead of cancelling,
// and v = −p/(3u) = u²·OneRootScale, whose division thus runs beside the
// cube root instead of after it. A double root (d = 0): u is the cube root
// of −q/2 and the roots are 2u and −u. Three real roots (d < 0):
// 2·|z|^(1/3)·cos(arg z / 3) for z = −q/2 + i·√(−d), where |z|^(1/3) = √(−p/3).
[[gnu::always_inline]] inline double OneRootCube(double q, double d) { return -q / 2 - std::copysign(std::sqrt(d), q); }
[[gnu::always_inline]] inline double OneRootScale(double p, double cube) { return -p / (3 * cube); }
[[gnu::always_inline]] inline double OneRoot(double u, double scale) { return u + scale * u * u; }
[[gnu::always_inline]] inline double LargerOfDoubleRoot(double u) { return std::max(2 * u, -u); }
[[gnu::always_inline]] inline double LargestOfThreeRoots(double p, double q, double d) {
  return 2 * std::sqrt(-p / 3) * std::cos(std::atan2(std::sqrt(-d), -q / 2) / 3);
}

// The largest real root of t³ + p·t + q = 0, `sign` the sign of d (decided
// by the caller, exactly where it can).
[[gnu::always_inline]] inline double LargestDepressedRoot(double p, double q, double d, int sign) {
  if (sign > 0) {
    const double cube = OneRootCube(q, d);
    return OneRoot(CubeRoot(cube), OneRootScale(p, cube));
  }
  if (sign == 0) return LargerOfDoubleRoot(CubeRoot(-q / 2));
  return LargestOfThreeRoots(p, q, d);
}

// The largest real roots of the cubics of a row of windows: x[k] for the
// window sums s1[k] = Σv, s2[k] = Σv² over n pixels and the pixel value
// i[k]. The work goes in three sweeps, so that the cube roots, the longest
// chain, run one after another without branches between them and overlap
// in the processor.
//
// In y = n·x each cubic has the integer coefficients
//   y³ + b·y² + c·y − c·m,  b = −s1, c = n·s2 − s1², m = n·i,
// and its discriminant is c·e with e below, exact in 128 bits for windows
// of up to 121 16-bit values. Cardano's D has the opposite sign.
class TRowSolver {
 public:
  template <typename TPixel>
  void Solve(const int64_t* s1, const int64_t* s2, const TPixel* i, int count, int n, double* x) {
    if (static_cast<int>(Kind.size()) < count) {
      Kind.resize(count);
      Cube.resize(count);
      Scale.resize(count);
      Shift.resize(count);
    }
    const double inverseN = 1.0 / n;
    for (int k = 0; k < count; ++k) Prepare(k, s1[k], s2[k], n, i[k], inverseN, x);
    for (int k = 0; k < count; ++k) Cube[k] = CubeRootOfNonZero(Cube[k]);  // never 0
    for (int k = 0; k < count; ++k) {
      if (Kind[k] == rkDone) continue;
      const double t = Kind[k] == rkOneRoot ? OneRoot(Cube[k], Scale[k]) : LargerOfDoubleRoot(Cube[k]);
      x[k] = (t + Shift[k]) * inverseN;
    }
  }

 private:
  enum : uint8_t { rkDone, rkOneRoot, rkDoubleRoot };

  // Solves window k outright where no cube root is needed (x[k] is then
  // its root) and leaves the cube root's argument otherwise.
  void Prepare(int k, int64_t s1, int64_t s2, int n, int i, double inverseN, double* x) {
    Kind[k] = rkDone;
    Cube[k] = 1;
    const int64_t b = -s1;
    const int64_t c = n * s2 - s1 * s1;
    if (c <= 0) {  // a flat window: roots 0, 0 and the mean
      x[k] = static_cast<double>(s1) * inverseN;
      return;
    }
    const int64_t m = int64_t{n} * i;
    const int64_t kk = -18 * b * m + b * b - 4 * c - 27 * m * m;
    const TInt128 e = TInt128{c} * kk + 4 * TInt128{b * b} * (b * m);
    const TInt128 qTimes27 = TInt128{b} * (2 * b * b - 9 * c) - 27 * TInt128{c} * m;
    const double p = static_cast<double>(3 * c - b * b) * (1.0 / 3);
    const double q = ToDouble(qTimes27) * (1.0 / 27);
    const double d = -(static_cast<double>(c) * ToDouble(e)) * (1.0 / 108);
    Shift[k] = static_cast<double>(s1) * (1.0 / 3);
    if (e < 0) {
      Kind[k] = rkOneRoot;
      Cube[k] = OneRootCube(q, d);
      Scale[k] = OneRootScale(p, Cube[k]);
    } else if (e == 0 && q != 0) {
      Kind[k] = rkDoubleRoot;
      Cube[k] = -q / 2;
    } else {
      // Three real roots, or the triple root 0 of a vanishing q.
      x[k] = ((e == 0 ? 0 : LargestOfThreeRoots(p, q, d)) + Shift[k]) * inverseN;
    }
  }

  std::vector<uint8_t> Kind;
  std::vector<double> Cube, Scale, Shift;
};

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

  std::vector<int64_t> rowSum1(tile.Width()), rowSum2(tile.Width());
  std::vector<double> roots(tile.Width());
  TRowSolver solver;
  TProgressCounter counter(IntervalExceeding(int64_t{tile.Width()} * tile.Height()));
  for (int row = tile.Top; row <= tile.Bottom; ++row) {
    if (row > tile.Top) {
      addRow(WindowIndex(row - 1 - g, firstLastRow, height), -1);
      addRow(WindowIndex(row + g, firstLastRow, height), 1);
    }
    // The window sums of the whole row first, then the roots, whose steps
    // are independent of each other and so overlap in the processor.
    int64_t s1 = 0, s2 = 0;
    for (int k = 0; k < x; ++k) {
      s1 += sum1[columns[k] - first];
      s2 += sum2[columns[k] - first];
    }
    for (int k = 0; k < tile.Width(); ++k) {
      rowSum1[k] = s1;
      rowSum2[k] = s2;
      const int leaving = columns[k] - first;
      const int entering = columns[k + x] - first;
      s1 += sum1[entering] - sum1[leaving];
      s2 += sum2[entering] - sum2[leaving];
    }
    const TPixel* in = rows[row] + tile.Left;
    TPixel* out = reinterpret_cast<TPixel*>(destination.GetScanline(row)) + tile.Left;
    solver.Solve(rowSum1.data(), rowSum2.data(), in, tile.Width(), n, roots.data());
    for (int k = 0; k < tile.Width();) {
      const int span = static_cast<int>(counter.Span(tile.Width() - k));
      for (int end = k + span; k < end; ++k) out[k] = static_cast<TPixel>(GammaMAPValue(roots[k], maxValue));
      if (counter.Count(span) && query != nullptr && query(context)) return false;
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
    double u = CubeRoot(OneRootCube(q, d));
    double v = -p / (3 * u);
    // Cardano's u is the root on the side of +√D; name the pair so.
    if (!std::signbit(q)) std::swap(u, v);
    root2 = {-(u + v) / 2, Sqrt3 * (u - v) / 2};
    root3 = {-(u + v) / 2, -Sqrt3 * (u - v) / 2};
  } else if (sign == 0) {
    const double u = CubeRoot(-q / 2);
    const double other = 2 * u >= -u ? -u : 2 * u;
    root2 = {-u, 0};
    root3 = {other, 0};
  } else {
    const TComplex z{-q / 2, std::sqrt(-d)};
    const TComplex w = ComplexFromPolar(Argument(z) / 3, CubeRoot(Modulus(z)));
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
  double x = 0;
  TRowSolver().Solve(&s1, &s2, &i, 1, n, &x);
  return x;
}

int GammaMAPValue(double root, int maxValue) {
  const double value = root + 0.00001;
  if (!(value > 0)) return 0;
  if (value >= maxValue) return maxValue;
  return static_cast<int>(RoundHalfEven(value));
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
