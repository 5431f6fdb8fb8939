/*
 * Builds test images from a formula and computes the reference result of one Gamma-MAP pass.
 * ReferencePass walks the tile row by row. It keeps the window's row slots in a deque and its
 * columns in a vector, and steps both with the same reflection rules. For every pixel it sums the
 * whole window afresh and hands the sums to ReferenceRoot. ReferenceRoot solves the cubic in long
 * double, but it picks the one-root, repeated-root or three-root formula from the sign of an exact
 * 128-bit discriminant. At reads one sample from any of the formats both use.
 */
#include "SpeckleReference.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <stdexcept>
#include <vector>

void MakeGray(TBigBitmap& image, TPixelFormat format, int width, int height,
              const std::function<int(int x, int y)>& value) {
  // pf8bit gets a gray palette. pf16bit stores each value as one uint16_t in native byte order.
  // The casts truncate values wider than the format.
  image.Allocate(format, width, height, format == pf8bit ? CreateGrayPalette() : nullptr);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.GetScanline(y);
    for (int x = 0; x < width; ++x) {
      if (format == pf8bit)
        row[x] = static_cast<uint8_t>(value(x, y));
      else
        reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(value(x, y));
    }
  }
}

void MakeColour(TBigBitmap& image, int width, int height, const std::function<int(int x, int y, int byte)>& value) {
  image.Allocate(pf24bit, width, height, nullptr);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.GetScanline(y);
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < 3; ++k) row[3 * x + k] = static_cast<uint8_t>(value(x, y, k));
  }
}

// `byte` matters only for pf24bit. Every format other than pf16bit and pf24bit is read as one byte
// per pixel.
int At(const TBigBitmap& image, int x, int y, int byte) {
  const uint8_t* row = image.GetScanline(y);
  switch (image.GetPixelFormat()) {
    case pf16bit: return reinterpret_cast<const uint16_t*>(row)[x];
    case pf24bit: return row[3 * x + byte];
    default: return row[x];
  }
}

// s1 and s2 are the sum and the sum of squares over the n window pixels, and i is the centre
// value. Example with nine pixels all 10 (s1 = 90, s2 = 900, i = 10): cc = 0, so sign = 0. Then p
// = −100/3 and q = −2000/27, u = cbrt(1000/27) = 10/3, t = 20/3, and the result is 20/3 + 10/3 =
// 10, the largest root of x²(x − 10).
long double ReferenceRoot(int64_t s1, int64_t s2, int n, int i) {
  __extension__ typedef __int128 TInt128;
  // The cubic x³ − μx² + σ²x − σ²I in long double.
  const long double mean = static_cast<long double>(s1) / n;
  const long double variance = static_cast<long double>(s2) / n - mean * mean;
  const long double a = -mean, b = variance, c = -variance * i;
  const long double p = b - a * a / 3;
  const long double q = 2 * a * a * a / 27 - a * b / 3 + c;
  const long double d = (q / 2) * (q / 2) + (p / 3) * (p / 3) * (p / 3);
  // The sign of D from the integer discriminant of y³ − s1·y² + cc·y − cc·m
  // (y = n·x), worked out term by term.
  const TInt128 bb = -s1, cc = TInt128{n} * s2 - TInt128{s1} * s1, m = TInt128{n} * i;
  int sign;
  if (cc == 0) {
    sign = 0;
  } else {
    // This is the cubic's discriminant divided by cc, which is positive here, so e carries the
    // discriminant's sign.
    const TInt128 e = -18 * bb * cc * m + 4 * bb * bb * bb * m + bb * bb * cc - 4 * cc * cc - 27 * cc * m * m;
    // The discriminant's sign is opposite to d's. A negative e means one real root, matching d > 0
    // in the long-double formulas.
    sign = e < 0 ? 1 : e > 0 ? -1 : 0;
  }
  long double t;
  if (sign > 0) {
    // Cardano's formula for the single real root. copysign takes the term of the same sign as
    // −q/2, so the two parts add instead of cancelling. max(d, 0) keeps sqrt defined if d rounded
    // below zero.
    const long double u = std::cbrt(-q / 2 - std::copysign(std::sqrt(std::max(d, 0.0L)), q));
    t = u - p / (3 * u);
  } else if (sign == 0) {
    const long double u = std::cbrt(-q / 2);
    // With a zero discriminant the roots are 2u and a double −u, so the larger is taken.
    t = std::max(2 * u, -u);
  } else {
    // Three real roots; the largest by the trigonometric form.
    const long double r = std::sqrt(-p / 3);
    // Clamping keeps acos defined when rounding pushes the ratio past ±1. The angle divided by
    // three with no added turn gives the largest of the three roots.
    const long double cosine = std::clamp(-q / 2 / (r * r * r), -1.0L, 1.0L);
    t = 2 * r * std::cos(std::acos(cosine) / 3);
  }
  // Undoes the shift x = t − a/3 used to remove the quadratic term.
  return t - a / 3;
}

TReferencePass ReferencePass(const TBigBitmap& source, const TBigBitmap& destination, const TTile& tile, int x,
                             int y) {
  const int width = source.GetWidth();
  const int height = source.GetHeight();
  TReferencePass result;
  result.Values.assign(height, std::vector<int>(width));
  result.Borderline.assign(height, std::vector<bool>(width, false));
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) result.Values[r][c] = At(destination, c, r);
  // Values already hold the destination, so an empty tile returns it unchanged and pixels outside
  // the tile keep it in every case.
  if (tile.Left >= tile.Right || tile.Top >= tile.Bottom) return result;

  const int maxValue = source.GetPixelFormat() == pf8bit ? 255 : MaxValueMask(source);
  const int h = x / 2, g = y / 2, n = x * y;
  // reflectClamp mirrors a negative index about 0 (−2 → 2) and clamps one past the end to the last
  // index. entering first mirrors an index past the end about count − 1 (count 20: 21 → 17).
  auto reflectClamp = [](int index, int count) { return std::min(std::abs(index), count - 1); };
  auto entering = [&](int index, int count) {
    if (index > count - 1) index = 2 * (count - 1) - index;
    return reflectClamp(index, count);
  };
  // Row slots as the window holds them, top first.
  std::deque<int> slots;
  // The first row's slots are rows Top − g through Top + g. For Top = 0 and g = 1 they are 1, 0,
  // 1.
  for (int r = tile.Top - g; r <= tile.Top + g; ++r) slots.push_back(reflectClamp(r, height));
  for (int row = tile.Top; row <= tile.Bottom; ++row) {
    std::vector<int> columns;
    for (int c = tile.Left - h; c <= tile.Left + h; ++c) columns.push_back(reflectClamp(c, width));
    for (int j = tile.Left; j <= tile.Right; ++j) {
      int64_t s1 = 0, s2 = 0;
      for (int slot : slots)
        for (int column : columns) {
          const int64_t v = At(source, column, slot);
          s1 += v;
          s2 += v * v;
        }
      // Every slot and column is summed, so a row or column that reflection repeats counts once
      // for each time it is held.
      const long double root = ReferenceRoot(s1, s2, n, At(source, j, row));
      const long double value = std::clamp(root + 0.00001L, 0.0L, static_cast<long double>(maxValue));
      result.Values[row][j] = static_cast<int>(std::nearbyint(value));
      // The 0.00001 nudge is applied before clamping and rounding. Borderline marks values whose
      // fraction lies within 1e-3 of one half.
      result.Borderline[row][j] = std::fabs(value - std::floor(value) - 0.5L) < 1e-3L;
      // The window moves one column: column |j − h| leaves, j + h + 1 enters.
      const auto leaving = std::find(columns.begin(), columns.end(), std::abs(j - h));
      if (leaving == columns.end()) throw std::logic_error("a column leaves that the window does not hold");
      columns.erase(leaving);
      columns.push_back(entering(j + h + 1, width));
    }
    // After each row the top slot leaves and row + g + 1 enters, mirrored past the bottom edge.
    slots.pop_front();
    slots.push_back(entering(row + g + 1, height));
  }
  return result;
}
