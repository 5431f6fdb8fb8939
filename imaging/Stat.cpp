/*
 * Measures how far two images of one format and size differ. ImageDeviation checks the pair, then
 * picks the Deviation instance for 8- or 16-bit samples; it sums d²/N per pixel and tracks the
 * largest d, asking the progress query when a TProgressCounter report falls due. DeviationText
 * turns the result into dialog texts through PeakSignalToNoise and FormatGeneral, and PairMismatch
 * and CheckImagePair supply the pair checks' messages.
 */
#include "Stat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Above this many pixels per possible difference, a table of the terms d²/N
// is cheaper than a division per pixel; both give the same terms.
constexpr int64_t PixelsPerTableEntry = 4;

template <typename TSample>
bool Deviation(const TBigBitmap& x, const TBigBitmap& y, TDeviationResult& result, TProgressQuery query,
               void* context) {
  const int width = x.GetWidth();
  const int height = x.GetHeight();
  const int64_t pixels = int64_t{width} * height;
  const long double count = static_cast<long double>(pixels);
  // 256 for 8-bit and 65536 for 16-bit samples; |a − b| never exceeds differences − 1, so every d
  // is a valid table index.
  constexpr size_t differences = size_t{1} << (8 * sizeof(TSample));

  std::vector<long double> terms;
  // 8-bit images always get the table. 16-bit images get it only from 65536 · 4 = 262144 pixels,
  // so a 512 × 512 image qualifies and a 511 × 512 one divides per pixel.
  if (pixels >= static_cast<int64_t>(differences) * PixelsPerTableEntry || sizeof(TSample) == 1) {
    terms.resize(differences);
    for (size_t d = 0; d < differences; ++d)
      terms[d] = static_cast<long double>(static_cast<uint64_t>(d) * d) / count;
  }

  long double sum = 0;
  uint32_t largest = 0;
  TProgressCounter counter(IntervalExceeding(pixels));
  for (int r = 0; r < height; ++r) {
    const auto* a = reinterpret_cast<const TSample*>(x.GetScanline(r));
    const auto* b = reinterpret_cast<const TSample*>(y.GetScanline(r));
    // c advances inside the inner loops up to end; each run is cut at the next report so the loops
    // need no check of their own.
    for (int64_t c = 0; c < width;) {
      const int64_t end = c + counter.Span(width - c);
      const int64_t span = end - c;
      uint32_t runLargest = 0;
      if (!terms.empty()) {
        for (; c < end; ++c) {
          const uint32_t d = static_cast<uint32_t>(std::abs(int32_t{a[c]} - int32_t{b[c]}));
          runLargest = std::max(runLargest, d);
          sum += terms[d];
        }
      } else {
        for (; c < end; ++c) {
          const uint32_t d = static_cast<uint32_t>(std::abs(int32_t{a[c]} - int32_t{b[c]}));
          runLargest = std::max(runLargest, d);
          sum += static_cast<long double>(uint64_t{d} * d) / count;
        }
      }
      largest = std::max(largest, runLargest);
      // A stop returns before result is written, so the caller's result keeps its old values.
      if (counter.Count(span) && query != nullptr && query(context)) return false;
    }
  }
  // The terms already carry the division by N, so the sum is the mean square and its root the RMS
  // difference; the largest d is at most 65535 and fits MaxDeviation.
  result.StdDeviation = std::sqrt(sum);
  result.MaxDeviation = static_cast<uint16_t>(largest);
  return true;
}

// Rounds a string of decimal digits to `keep` digits, half away from zero;
// returns true when the rounding carried into a new leading digit.
bool RoundDigits(std::string& digits, size_t keep) {
  // The digit just past `keep` decides. For "123456789" with keep 7, '8' rounds "1234567" up to
  // "1234568". For "99999995", every 9 becomes 0, a leading '1' is inserted and the last digit
  // dropped, giving "1000000" and true.
  const bool up = digits.size() > keep && digits[keep] >= '5';
  digits.resize(keep);
  if (!up) return false;
  for (size_t i = keep; i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
  digits.pop_back();
  return true;
}

}  // namespace

bool ImageDeviation(const TBigBitmap& x, const TBigBitmap& y, TDeviationResult& result, TProgressQuery query,
                    void* context) {
  const TPixelFormat format = x.GetPixelFormat();
  if (y.GetPixelFormat() != format || y.GetWidth() != x.GetWidth() || y.GetHeight() != x.GetHeight())
    return false;
  switch (format) {
    case pf8bit: return Deviation<uint8_t>(x, y, result, query, context);
    case pf16bit: return Deviation<uint16_t>(x, y, result, query, context);
    default: return false;
  }
}

int PeakValue(TPixelFormat format) { return format == pf16bit ? 65535 : 255; }

long double PeakSignalToNoise(long double stdDeviation, int peak) {
  // Identical images give zero deviation, which would divide by zero in the logarithm.
  if (stdDeviation == 0) return HUGE_VALL;
  return 20 * std::log10(static_cast<long double>(peak) / stdDeviation);
}

std::string FormatGeneral(long double value) {
  constexpr int Precision = 7;
  constexpr int ExponentDigits = 4;
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0) return "0";

  // The 18 significant digits the extended type carries, then rounded to 7.
  char text[64];
  // One digit before the point and 17 after; dropping the point leaves 18 digits, and the exponent
  // is read after the 'e'.
  std::snprintf(text, sizeof text, "%.17Le", std::fabs(value));
  std::string digits;
  const char* p = text;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  int exponent = std::atoi(p + 1);
  if (RoundDigits(digits, Precision)) ++exponent;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = value < 0 ? "-" : "";
  // Scientific beyond 7 integer digits or below 0.00001 (exponent below −5).
  if (exponent >= Precision || exponent < -5) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    std::string power = std::to_string(std::abs(exponent));
    if (power.size() < ExponentDigits) power.insert(0, ExponentDigits - power.size(), '0');
    out += "E";
    if (exponent < 0) out += "-";
    return out + power;
  }
  // For example, 0.00012 has exponent −4, so "0." is followed by three zeros and "12".
  if (exponent < 0) return out + "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  const size_t whole = static_cast<size_t>(exponent) + 1;
  // For example, 1200 has digits "12" and exponent 3, so it is padded to four whole digits. A
  // value of 3.25 instead splits into "3", "." and "25".
  if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0');
  return out + digits.substr(0, whole) + "." + digits.substr(whole);
}

TDeviationText DeviationText(const TDeviationResult& result, int peak) {
  TDeviationText text;
  text.StdDeviation = FormatGeneral(result.StdDeviation);
  text.MaxDeviation = std::to_string(result.MaxDeviation);
  // Zero deviation shows the word "infinity", not the "INF" that FormatGeneral would give for
  // HUGE_VALL.
  text.PSNR = result.StdDeviation == 0 ? "infinity" : FormatGeneral(PeakSignalToNoise(result.StdDeviation, peak));
  return text;
}

bool SameSize(const TBigBitmap& x, const TBigBitmap& y) {
  return x.GetWidth() == y.GetWidth() && x.GetHeight() == y.GetHeight();
}

const char* PairMismatch(const TBigBitmap& x, const TBigBitmap& y) {
  if (x.GetPixelFormat() != y.GetPixelFormat()) return SDifferentFormat;
  if (!SameSize(x, y)) return SDifferentSizes;
  return nullptr;
}

void CheckImagePair(const TBigBitmap& x, const TBigBitmap& y) {
  if (const char* mismatch = PairMismatch(x, y)) throw Exception(mismatch);
}
