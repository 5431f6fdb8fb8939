#include "Ir_restore_Suggest.h"

#include "Fft.h"
#include "Ir_check.h"
#include "Ir_restore_Params.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The filter's response A = K·|H|² / D at one element, D as the filters
// form it (Filters.cpp): |H|² + α (inverse, rounded to a float),
// |H|² + α + α·β·q² (Tikhonov), |H|² + α / P (Wiener, P the channel's
// power there). 0 where D is 0 or not finite.
struct TResponse {
  uint8_t Type;
  double Alpha;
  double Beta;
  double Gain;

  double operator()(double h2, double power, double q) const {
    double d = 0.0;
    switch (Type) {
      case ftInverse: d = static_cast<float>(h2 + Alpha); break;
      case ftTikhonov: d = h2 + Alpha + Alpha * Beta * q * q; break;
      default: d = power == 0.0 ? 0.0 : h2 + Alpha / power; break;
    }
    if (d == 0.0 || !std::isfinite(d)) return 0.0;
    return Gain * h2 / d;
  }
};

TResponse ResponseOf(const TComplex2D& spectrum, const TComplex2D& blur, const TChannelParams& p, double alpha) {
  const double h00 = blur.Row(0)[0];
  const double p00 = PowerOf(spectrum.Row(0));
  const double added = p.FilterType == ftWiener ? (p00 == 0.0 ? 0.0 : alpha / p00) : alpha;
  return {p.FilterType, alpha, p.FilterB, (h00 * h00 + added) / h00};
}

bool TakesAlpha(uint8_t type) { return type == ftWiener || type == ftTikhonov || type == ftInverse; }

}  // namespace

namespace {

// Σ |(1 − A)·G|² and Σ (1 − A) over the array for one α.
struct TGcvSums {
  double Residual = 0.0;
  double Trace = 0.0;
};

TGcvSums GcvSums(const TComplex2D& spectrum, const TComplex2D& blur, const TChannelParams& p, double alpha, int nx,
                 int ny) {
  const TResponse response = ResponseOf(spectrum, blur, p, alpha);
  // Per-row sums, added in row order afterwards, so the value does not depend
  // on how the rows were shared out.
  const TFrequencyScale scale(nx, ny);
  std::vector<double> residual(static_cast<size_t>(ny));
  std::vector<double> trace(static_cast<size_t>(ny));
  ForRowSlices(ny, nx, [&](int begin, int end) {
    for (int r = begin; r < end; ++r) {
      const float* g = spectrum.Row(r);
      const float* h = blur.Row(r);
      double rs = 0.0;
      double ts = 0.0;
      for (int k = 0; k < nx; ++k) {
        const double power = PowerOf(g + 2 * k);
        const double rest = 1.0 - response(PowerOf(h + 2 * k), power, scale.Q(r, k));
        rs += rest * rest * power;
        ts += rest;
      }
      residual[static_cast<size_t>(r)] = rs;
      trace[static_cast<size_t>(r)] = ts;
    }
  });
  double rs = 0.0;
  double ts = 0.0;
  for (int r = 0; r < ny; ++r) {
    rs += residual[static_cast<size_t>(r)];
    ts += trace[static_cast<size_t>(r)];
  }
  return {rs, ts};
}

// The noise variance per element that the fit of α leaves: the residual over
// the degrees of freedom it did not use. It grows with α.
double ResidualVariance(const TComplex2D& spectrum, const TComplex2D& blur, const TChannelParams& p, double alpha,
                        int nx, int ny) {
  const TGcvSums sums = GcvSums(spectrum, blur, p, alpha, nx, ny);
  return sums.Trace <= 0.0 ? HUGE_VAL : sums.Residual / sums.Trace;
}

// log10 α, or the smallest log10 α up to logHigh whose fit leaves the
// rounding's variance when log10 α leaves less (logHigh when none does).
double AtLeastRoundingNoise(const TComplex2D& spectrum, const TComplex2D& blur, const TChannelParams& p, int nx,
                            int ny, double logAlpha, double logHigh) {
  auto variance = [&](double x) { return ResidualVariance(spectrum, blur, p, std::pow(10.0, x), nx, ny); };
  if (variance(logAlpha) >= RoundingNoise) return logAlpha;
  if (variance(logHigh) < RoundingNoise) return logHigh;
  // The residual variance grows with α: bisect for the α that leaves the
  // rounding's variance.
  double low = logAlpha;
  double high = logHigh;
  for (int i = 0; i < 40; ++i) {
    const double middle = (low + high) / 2.0;
    (variance(middle) < RoundingNoise ? low : high) = middle;
  }
  return high;
}

}  // namespace

double GcvValue(const TComplex2D& spectrum, const TComplex2D& blur, const TChannelParams& p, double alpha, int nx,
                int ny) {
  const TGcvSums sums = GcvSums(spectrum, blur, p, alpha, nx, ny);
  return sums.Trace == 0.0 ? HUGE_VAL : sums.Residual / (sums.Trace * sums.Trace);
}

double GcvAlpha(const TComplex2D& spectrum, const TComplex2D& blur, const TChannelParams& p, int nx, int ny) {
  auto value = [&](double logAlpha) { return GcvValue(spectrum, blur, p, std::pow(10.0, logAlpha), nx, ny); };
  constexpr double Low = -10.0;
  constexpr double High = 10.0;
  constexpr double Step = 0.5;
  double best = Low;
  double bestValue = value(Low);
  for (double x = Low + Step; x <= High + 1e-9; x += Step) {
    const double v = value(x);
    if (v < bestValue) {
      bestValue = v;
      best = x;
    }
  }
  // Golden section between the neighbours of the best grid point.
  const double phi = (std::sqrt(5.0) - 1.0) / 2.0;
  double a = best - Step;
  double b = best + Step;
  double c = b - phi * (b - a);
  double d = a + phi * (b - a);
  double fc = value(c);
  double fd = value(d);
  for (int i = 0; i < 24; ++i) {
    if (fc < fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - phi * (b - a);
      fc = value(c);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + phi * (b - a);
      fd = value(d);
    }
  }
  const double x = (a + b) / 2.0;
  const double gcv = value(x) <= bestValue ? x : best;
  return std::pow(10.0, AtLeastRoundingNoise(spectrum, blur, p, nx, ny, gcv, High));
}

double NoisePower(const TComplex2D& spectrum, int nx, int ny) {
  // The band where both frequencies lie in the outer half of their range.
  std::vector<float> powers;
  powers.reserve(static_cast<size_t>(nx / 2 + 1) * static_cast<size_t>(ny / 2 + 1));
  for (int r = 0; r < ny; ++r) {
    if (GridDistance(r, ny) <= ny / 4) continue;
    const float* g = spectrum.Row(r);
    for (int k = 0; k < nx; ++k)
      if (GridDistance(k, nx) > nx / 4) powers.push_back(PowerOf(g + 2 * k));
  }
  if (powers.empty()) return 0.0;
  const auto middle = powers.begin() + static_cast<std::ptrdiff_t>(powers.size() / 2);
  std::nth_element(powers.begin(), middle, powers.end());
  return *middle;
}

double SuggestedAlpha(const TComplex2D& spectrum, const TComplex2D& blur, const TChannelParams& p, int nx, int ny) {
  if (p.FilterType != ftWiener) return GcvAlpha(spectrum, blur, p, nx, ny);
  TChannelParams constant = p;
  constant.FilterType = ftTikhonov;
  constant.FilterB = 0.0f;
  // The outer band of a channel with wide flat parts holds less than its
  // rounding's noise; the rounding is there all the same.
  const double noise = std::max(NoisePower(spectrum, nx, ny), RoundingNoise);
  return WienerPerTikhonov * GcvAlpha(spectrum, blur, constant, nx, ny) * noise;
}

bool SuggestAlpha(const TBigBitmap& source, int channel, TChannelParams& p, const TShowMessage& show) {
  if (!TakesAlpha(p.FilterType)) return true;
  const int w = source.GetWidth();
  const int h = source.GetHeight();
  TChannelSet alone{};
  alone[static_cast<size_t>(channel)] = p;
  const TFftGrid grid = RestoreGrid(w, h, RestoreMargin(alone, channel == 0 ? pf8bit : pf24bit));
  const int nx = grid.Nx;
  const int ny = grid.Ny;
  if (nx == 0) {
    if (show) show(ImageSizeErrorText(w, h), SImageSizeCaption);
    return false;
  }
  if (!FitsMemory(grid, 2)) {
    if (show) show(MemoryErrorText(w, h, grid, 2), SImageSizeCaption);
    return false;
  }
  PComplex2D blur = AllocComplex2D(2 * nx, ny);
  PComplex2D image = blur ? AllocComplex2D(2 * nx, ny) : nullptr;
  if (!image) {
    ShowAllocError(show, SAllocBlur);
    return false;
  }
  if (!ImageToComplex(source, *image, channel, nx, ny, show) || !Fft2D(*image, nx, ny, 1, show)) return false;
  if (!MakeBlurTransfer(*blur, p, nx, ny, show)) return false;
  p.FilterA = static_cast<float>(SuggestedAlpha(*image, *blur, p, nx, ny));
  return true;
}

bool SuggestAlphas(const TBigBitmap& source, TChannelSet& params, const TShowMessage& show) {
  const TPixelFormat format = source.GetPixelFormat();
  if (format != pf8bit && format != pf16bit && format != pf24bit) return false;
  const bool colour = format == pf24bit;
  for (int c = colour ? 1 : 0; c <= (colour ? 3 : 0); ++c)
    if (!SuggestAlpha(source, c, params[static_cast<size_t>(c)], show)) return false;
  return true;
}
