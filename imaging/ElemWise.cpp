#include "ElemWise.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr long double PowerOfTwo(int exponent) {
  long double power = 1;
  for (int i = 0; i < exponent; ++i) power *= 2;
  return power;
}

constexpr long double IntegerShift = PowerOfTwo(LDBL_MANT_DIG - 1);

// Below this many samples the 65536 entries of a byte-pair table cost more
// than evaluating every sample.
constexpr int64_t TableWorthIt = 65536;

// The combination of every pair of bytes, for 8-bit samples: the same
// CombineSample for each entry, so a table lookup stores what the direct
// evaluation would.
std::vector<uint8_t> ByteTable(const TCombineParams& params) {
  std::vector<uint8_t> table(65536);
  for (uint32_t x = 0; x < 256; ++x)
    for (uint32_t y = 0; y < 256; ++y) table[x << 8 | y] = static_cast<uint8_t>(CombineSample(x, y, 255, params));
  return table;
}

inline uint32_t RoundAndClamp(long double value, uint32_t maximum) {
  // Everything up to one half rounds to 0 or below (a half goes to the even
  // 0), and a value that is not a number fails the comparison too. The
  // selections rather than early returns keep the loops free of branches that
  // the data would make unpredictable.
  const long double top = maximum;
  long double v = value > 0.5L ? value : 0.0L;
  v = v < top ? v : top;
  // Just above 2^(mantissa bits − 1) the type holds exactly the integers, so
  // adding that power rounds to nearest with ties to even, as the default
  // mode does, without the cost of a library call that guards the
  // floating-point environment. The whole number then passes through double,
  // which holds it exactly and converts without switching the x87 rounding
  // mode.
  const long double whole = (v + IntegerShift) - IntegerShift;
  return static_cast<uint32_t>(static_cast<double>(whole));
}

// The formulas with the coefficients in locals, so the loops below keep them
// in registers; the order of the operations is the formula's.
template <int Func>
inline long double Formula(long double x, long double y, long double a, long double b, long double c,
                           long double d) {
  if constexpr (Func == 0) {
    (void)d;
    return (x * a + y * b) + c;
  } else if constexpr (Func == 1) {
    return ((x * a * y + x * b) + y * c) + d;
  } else {
    (void)y, (void)a, (void)b, (void)c, (void)d;
    return x;
  }
}

// The largest magnitude any term or partial sum of the formula can reach for
// samples up to `maximum`.
long double LargestMagnitude(int func, uint32_t maximum, const TCombineParams& p) {
  const long double m = maximum;
  if (func == 0) return m * std::fabs(p.A) + m * std::fabs(p.B) + std::fabs(p.C);
  return m * m * std::fabs(p.A) + m * std::fabs(p.B) + m * std::fabs(p.C) + std::fabs(p.D);
}

// max(value, 0) then min(…, top), a value that is not a number giving 0;
// with SSE2 as the processor's minimum and maximum instructions, since the
// compiler turns the plain selections into branches that random data
// mispredicts.
inline double ClampDouble(double value, double top) {
#if defined(__SSE2__)
  const __m128d low = _mm_max_sd(_mm_set_sd(value), _mm_setzero_pd());
  return _mm_cvtsd_f64(_mm_min_sd(low, _mm_set_sd(top)));
#else
  const double low = value > 0.0 ? value : 0.0;
  return low < top ? low : top;
#endif
}

// True when A … D are multiples of a common 2^-q and `largest` · 2^q stays
// below 2^53: then every product and sum of the formulas is exact in double.
bool ExactInDouble(long double largest, const TCombineParams& p) {
  if (!std::isfinite(largest)) return false;
  for (int q = 0; q <= 52; ++q) {
    const long double scale = std::ldexp(1.0L, q);
    if (largest * scale >= 0x1p53L) return false;
    bool whole = true;
    for (long double coefficient : {p.A, p.B, p.C, p.D}) {
      const long double scaled = coefficient * scale;
      whole = whole && scaled == std::trunc(scaled);
    }
    if (whole) return true;
  }
  return false;
}

template <int Func, typename TSample>
void EvaluateRun(const TSample* x, const TSample* y, TSample* out, int64_t count, int stride, uint32_t maximum,
                 const TCombineParams& params) {
  const long double a = params.A, b = params.B, c = params.C, d = params.D;
  auto exact = [&](int64_t at) {
    const long double value =
        Formula<Func>(static_cast<long double>(x[at]), static_cast<long double>(y[at]), a, b, c, d);
    return static_cast<TSample>(RoundAndClamp(value, maximum));
  };
  // The same formula in double differs from the extended one by less than
  // 11 roundings of 2^-53 of the largest magnitude involved. Where the double
  // value lies farther than `tolerance` (2^-45 of that magnitude) from every
  // half-integer, both round to the same integer and the cheap value is
  // stored; the few samples that come closer, and values that are not a
  // number, are evaluated in extended precision.
  //
  // When every coefficient is a multiple of 2^-q small enough that every
  // intermediate value stays below 2^53 multiples of 2^-q, both evaluations
  // are exact and equal, ties included, and no sample needs the check.
  const long double largest = LargestMagnitude(Func, maximum, params);
  const double tolerance = ExactInDouble(largest, params) ? -1.0 : static_cast<double>(largest * 0x1p-45L);
  if (Func > 1 || !(tolerance < 0.25)) {
    for (int64_t i = 0; i < count; ++i) out[i * stride] = exact(i * stride);
    return;
  }
  const double ad = static_cast<double>(a), bd = static_cast<double>(b), cd = static_cast<double>(c),
               dd = static_cast<double>(d);
  const double top = maximum;
  constexpr double Shift = 0x1p52;
  for (int64_t i = 0; i < count; ++i) {
    const int64_t at = i * stride;
    const double xd = x[at];
    const double yd = y[at];
    double value;
    if constexpr (Func == 0)
      value = (xd * ad + yd * bd) + cd;
    else
      value = ((xd * ad * yd + xd * bd) + yd * cd) + dd;
    // Clamped before rounding: values at or below 0 and at or above the top
    // give 0 and the top either way, and those near 0.5 or top − 0.5 are
    // caught by the tie check below. A value that is not a number becomes 0,
    // as in the extended evaluation.
    const double clamped = ClampDouble(value, top);
    const double whole = (clamped + Shift) - Shift;
    if (!(std::fabs(std::fabs(clamped - whole) - 0.5) > tolerance))
      out[at] = exact(at);
    else
      out[at] = static_cast<TSample>(whole);
  }
}

// Combines `count` samples that lie `stride` samples apart.
template <typename TSample>
void CombineRun(const TSample* x, const TSample* y, TSample* out, int64_t count, int stride, uint32_t maximum,
                const TCombineParams& params, const uint8_t* table) {
  if (table != nullptr) {
    for (int64_t i = 0; i < count; ++i) {
      const int64_t at = i * stride;
      out[at] = static_cast<TSample>(table[static_cast<uint32_t>(x[at]) << 8 | y[at]]);
    }
    return;
  }
  switch (params.Func) {
    case 0: EvaluateRun<0>(x, y, out, count, stride, maximum, params); break;
    case 1: EvaluateRun<1>(x, y, out, count, stride, maximum, params); break;
    default: EvaluateRun<2>(x, y, out, count, stride, maximum, params); break;
  }
}

template <typename TSample>
void CombinePlane(const TBigBitmap& x, const TBigBitmap& y, TBigBitmap& result, int offset, int stride,
                  uint32_t maximum, const TCombineParams& params, const uint8_t* table, TStepProc step,
                  void* progressBar) {
  const int width = x.GetWidth();
  const int height = x.GetHeight();
  TProgressCounter counter(IntervalExceeding(int64_t{width} * height));
  for (int r = 0; r < height; ++r) {
    auto* out = reinterpret_cast<TSample*>(result.GetScanline(r)) + offset;
    const auto* a = reinterpret_cast<const TSample*>(x.GetScanline(r)) + offset;
    const auto* b = reinterpret_cast<const TSample*>(y.GetScanline(r)) + offset;
    for (int64_t c = 0; c < width;) {
      const int64_t span = counter.Span(width - c);
      CombineRun(a + c * stride, b + c * stride, out + c * stride, span, stride, maximum, params, table);
      c += span;
      if (counter.Count(span) && step != nullptr) step(progressBar);
    }
  }
}

// The colours of a 1-bit image's two indices as 0xRRGGBB.
std::array<uint32_t, 2> BitColours(const TBigBitmap& image) {
  auto table = image.ColorTable();
  std::array<uint32_t, 2> colours{0x000000, 0xFFFFFF};
  for (size_t i = 0; i < 2 && i < table.size(); ++i)
    colours[i] = uint32_t{table[i].rgbRed} << 16 | uint32_t{table[i].rgbGreen} << 8 | table[i].rgbBlue;
  return colours;
}

int ColourDistance(uint32_t a, uint32_t b) {
  int distance = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    distance += d * d;
  }
  return distance;
}

// The result's index nearest to a colour; a tie goes to index 0.
uint8_t NearestBit(uint32_t colour, const std::array<uint32_t, 2>& table) {
  return ColourDistance(colour, table[1]) < ColourDistance(colour, table[0]) ? 1 : 0;
}

// Fixed notation with two decimals and "." whatever the locale, so the
// workbench and teskcli write the same comment.
std::string TwoDecimals(long double value) {
  char text[128];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  return error == std::errc() ? std::string(text, end) : std::string("INF");
}

}  // namespace

long double CombineValue(long double x, long double y, const TCombineParams& params) {
  switch (params.Func) {
    case 0: return Formula<0>(x, y, params.A, params.B, params.C, params.D);
    case 1: return Formula<1>(x, y, params.A, params.B, params.C, params.D);
    default: return x;
  }
}

uint32_t CombineSample(uint32_t x, uint32_t y, uint32_t maximum, const TCombineParams& params) {
  return RoundAndClamp(CombineValue(x, y, params), maximum);
}

bool CombineImages(const TBigBitmap& x, const TBigBitmap& y, TBigBitmap& result, TStepProc step,
                   void* progressBar, const TCombineParams& params) {
  const TPixelFormat format = x.GetPixelFormat();
  const int width = x.GetWidth();
  const int height = x.GetHeight();
  if (y.GetPixelFormat() != format || y.GetWidth() != width || y.GetHeight() != height) return false;
  if (format != pf8bit && format != pf16bit && format != pf24bit) return false;

  if (result.GetPixelFormat() != format || result.GetWidth() != width || result.GetHeight() != height ||
      result.GetEmpty()) {
    result.Assign(nullptr);
    result.SetPixelFormat(format);
    if (format != pf24bit) result.SetPalette(CreateGrayPalette());
    result.SetWidth(width);
    result.SetHeight(height);
  }

  const int64_t pixels = int64_t{width} * height;
  const int channels = format == pf24bit ? 3 : 1;
  std::vector<uint8_t> table;
  if (format != pf16bit && pixels * channels >= TableWorthIt) table = ByteTable(params);
  const uint8_t* lookup = table.empty() ? nullptr : table.data();

  if (format == pf16bit) {
    CombinePlane<uint16_t>(x, y, result, 0, 1, 65535, params, nullptr, step, progressBar);
  } else {
    for (int k = 0; k < channels; ++k)
      CombinePlane<uint8_t>(x, y, result, k, channels, 255, params, lookup, step, progressBar);
  }
  return true;
}

std::string CombinationComment(const TCombineParams& params) {
  std::string comment = "Obtained by Image Combination: A - " + TwoDecimals(params.A) + "; B - " +
                        TwoDecimals(params.B) + "; C - " + TwoDecimals(params.C);
  if (params.Func == 1) comment += "; D - " + TwoDecimals(params.D);
  return comment;
}

bool CombineBitImages(const TBigBitmap& x, TBigBitmap& result, TLogicalOperation operation) {
  if (x.GetPixelFormat() != pf1bit || result.GetPixelFormat() != pf1bit) return false;
  const auto targetColours = BitColours(result);
  const auto sourceColours = BitColours(x);
  const uint8_t zero = NearestBit(sourceColours[0], targetColours);
  const uint8_t one = NearestBit(sourceColours[1], targetColours);
  // What a source byte becomes in the result's indices: kept, inverted, or
  // all one value when both colours map to the same index.
  auto mapped = [&](uint8_t bits) -> uint8_t {
    if (zero == 0 && one == 1) return bits;
    if (zero == 1 && one == 0) return static_cast<uint8_t>(~bits);
    return zero == 0 ? 0x00 : 0xFF;
  };
  const int width = std::min(x.GetWidth(), result.GetWidth());
  const int height = std::min(x.GetHeight(), result.GetHeight());
  const int fullBytes = width / 8;
  const int spare = width % 8;
  const uint8_t lastMask = static_cast<uint8_t>(0xFF00 >> spare);
  for (int r = 0; r < height; ++r) {
    uint8_t* out = result.GetScanline(r);
    const uint8_t* in = x.GetScanline(r);
    auto apply = [&](int i, uint8_t keep) {
      const uint8_t source = mapped(in[i]);
      uint8_t value = out[i];
      switch (operation) {
        case loAnd: value = source & value; break;
        case loOr: value = source | value; break;
        case loXor: value = source ^ value; break;
      }
      out[i] = static_cast<uint8_t>((value & keep) | (out[i] & ~keep));
    };
    for (int i = 0; i < fullBytes; ++i) apply(i, 0xFF);
    if (spare != 0) apply(fullBytes, lastMask);
  }
  return true;
}

bool SetBitPlane(const TBigBitmap& bits, TBigBitmap& result, TStepProc step, void* progressBar, uint8_t mask,
                 TProgressQuery query, void* context) {
  if (bits.GetPixelFormat() != pf1bit || result.GetPixelFormat() != pf8bit) return false;
  const int width = bits.GetWidth();
  const int height = bits.GetHeight();
  // The walk covers the whole 1-bit image, so the progress matches its size;
  // only the part that falls inside the result is written.
  const int rows = std::min(height, result.GetHeight());
  const int columns = std::min(width, result.GetWidth());
  const uint8_t clear = static_cast<uint8_t>(~mask);
  TProgressCounter counter(IntervalExceeding(int64_t{width} * height));
  for (int r = 0; r < height; ++r) {
    if (r < rows) {
      uint8_t* out = result.GetScanline(r);
      const uint8_t* in = bits.GetScanline(r);
      for (int c = 0; c < columns; ++c) {
        const bool set = (in[c >> 3] >> (7 - (c & 7))) & 1;
        out[c] = set ? static_cast<uint8_t>(out[c] | mask) : static_cast<uint8_t>(out[c] & clear);
      }
    }
    for (int64_t c = 0; c < width;) {
      const int64_t span = counter.Span(width - c);
      c += span;
      if (counter.Count(span) && step != nullptr) step(progressBar);
    }
    if (query != nullptr && query(context)) return false;
  }
  return true;
}
