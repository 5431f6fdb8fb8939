/*
 * Builds the inputs and references for the restoration tests: complex arrays and 8-, 16- and
 * 24-bit images filled from callbacks, per-channel sample reads, and a blurred, noisy reference
 * made by direct convolution in the image plane. MakeImage and Sample share one channel layout: 0
 * for gray, and 1, 2, 3 for red, green and blue at byte offsets 2, 1 and 0 of each pixel. An image
 * written by one therefore reads back through the other. BlurReflected convolves with KernelOf's
 * normalised weights over reflected borders with a fixed seed, and PsnrOf compares two images over
 * the channels ChannelsOf gives.
 */
#include "RestoreTestImages.h"

#include <algorithm>
#include <cmath>
#include <random>

// Rows are 2n floats wide because each element is stored as an interleaved real and imaginary
// pair, so element (r, k) sits at floats 2k and 2k + 1 of row r.
PComplex2D MakeArray(int n, const std::function<std::complex<float>(int r, int k)>& value) {
  PComplex2D array = AllocComplex2D(2 * n, n);
  for (int r = 0; r < n; ++r)
    for (int k = 0; k < n; ++k) {
      const std::complex<float> v = value(r, k);
      array->Row(r)[2 * k] = v.real();
      array->Row(r)[2 * k + 1] = v.imag();
    }
  return array;
}

// The format and size are set before any scanline is touched, and the gray palette is set only for
// pf8bit.
void MakeImage(TBigBitmap& image, TPixelFormat format, int width, int height,
               const std::function<int(int x, int y, int channel)>& value) {
  image.SetPixelFormat(format);
  image.SetWidth(width);
  image.SetHeight(height);
  if (format == pf8bit) image.SetPalette(CreateGrayPalette());
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.GetScanline(y);
    for (int x = 0; x < width; ++x) {
      if (format == pf8bit) {
        row[x] = static_cast<uint8_t>(value(x, y, 0));
      } else if (format == pf16bit) {
        const int v = value(x, y, 0);
        // 16-bit samples are stored low byte first. For example, v = 1000 (0x03E8) stores 0xE8 and
        // then 0x03; bits above 16 are dropped.
        row[2 * x] = static_cast<uint8_t>(v);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
      } else {
        // 24-bit pixels are stored blue, green, red, so channel 1 (red) goes to byte 2 and channel
        // 3 (blue) to byte 0.
        row[3 * x + 2] = static_cast<uint8_t>(value(x, y, 1));
        row[3 * x + 1] = static_cast<uint8_t>(value(x, y, 2));
        row[3 * x] = static_cast<uint8_t>(value(x, y, 3));
      }
    }
  }
}

int Sample(const TBigBitmap& image, int x, int y, int channel) {
  const uint8_t* row = image.GetScanline(y);
  switch (image.GetPixelFormat()) {
    case pf8bit: return row[x];
    case pf16bit: return row[2 * x] | (row[2 * x + 1] << 8);
    // This reverses MakeImage's byte order. Channel 1 reads byte 2, channel 2 reads byte 1, and
    // any other channel reads byte 0.
    default: return row[3 * x + (channel == 1 ? 2 : channel == 2 ? 1 : 0)];
  }
}

int MaxValue(TPixelFormat format) { return format == pf16bit ? 65535 : 255; }

std::vector<int> ChannelsOf(TPixelFormat format) {
  return format == pf24bit ? std::vector<int>{1, 2, 3} : std::vector<int>{0};
}

namespace {

// The model's point-spread function, drawn as the transfer functions draw
// it: 255 up to the half-size, a one-pixel linear edge, then 0.
double Ramp(double distance, double half) {
  // Example with half = 2: distance 2 gives 1, 2.5 gives 0.5, and 3 or more gives 0.
  if (distance <= half) return 1.0;
  if (distance < half + 1.0) return 1.0 - (distance - half);
  return 0.0;
}

struct TKernel {
  int Radius = 0;
  std::vector<double> Weights;  // (2R + 1)², rows top to bottom, summing to 1
  // Weights are stored row-major with side 2R + 1. With R = 1, At(0, 0) is index (0 + 1)·3 + 0 + 1
  // = 4, the centre of the 3 × 3 kernel.
  double At(int dx, int dy) const {
    return Weights[static_cast<size_t>((dy + Radius) * (2 * Radius + 1) + dx + Radius)];
  }
};

// σ of the Gaussian is S·√2/π pixels: the model's H(u, v) = exp(−4S²(u² + v²)/N²).
TKernel KernelOf(const TChannelParams& p) {
  TKernel k;
  // Example: S = 2 gives σ ≈ 2·1.414/3.1416 ≈ 0.90, so the Gaussian radius is ceil(3.6) = 4.
  const double sigma = p.BlurA * std::sqrt(2.0) / M_PI;
  switch (p.BlurType) {
    case btGaussian: k.Radius = static_cast<int>(std::ceil(4 * sigma)); break;
    // The extra pixel makes room for Ramp's one-pixel edge. For rectangular 4×8, the default
    // branch gives ceil(8/2) + 1 = 5.
    case btDefocus: k.Radius = static_cast<int>(std::ceil(p.BlurA)) + 1; break;
    default: k.Radius = static_cast<int>(std::ceil(std::max(p.BlurA, p.BlurB) / 2)) + 1; break;
  }
  const int side = 2 * k.Radius + 1;
  k.Weights.resize(static_cast<size_t>(side * side));
  double sum = 0;
  for (int dy = -k.Radius; dy <= k.Radius; ++dy)
    for (int dx = -k.Radius; dx <= k.Radius; ++dx) {
      double w = 0;
      switch (p.BlurType) {
        case btGaussian: w = std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma)); break;
        case btDefocus: w = Ramp(static_cast<float>(std::sqrt(dx * dx + dy * dy)), p.BlurA); break;
        // Motion blur spreads only along the row, so every weight off dy = 0 is zero.
        case btMotion: w = dy == 0 ? Ramp(std::abs(dx), p.BlurA / 2) : 0.0; break;
        default: w = Ramp(std::abs(dx), p.BlurA / 2) * Ramp(std::abs(dy), p.BlurB / 2); break;
      }
      k.Weights[static_cast<size_t>((dy + k.Radius) * side + dx + k.Radius)] = w;
      sum += w;
    }
  // Dividing by the sum makes the weights add up to 1, so a flat image keeps its level apart from
  // the added noise.
  for (double& w : k.Weights) w /= sum;
  return k;
}

// Index k reflected into 0 … n − 1 about the edges (the edge sample kept).
int Reflect(int k, int n) {
  while (k < 0 || k >= n) k = k < 0 ? -k - 1 : 2 * n - 1 - k;
  return k;
}

}  // namespace

void BlurReflected(const TBigBitmap& sharp, const TChannelParams& model, double noise, TBigBitmap& blurred) {
  const TPixelFormat format = sharp.GetPixelFormat();
  const int w = sharp.GetWidth();
  const int h = sharp.GetHeight();
  const int top = MaxValue(format);
  const TKernel k = KernelOf(model);
  // The fixed seed gives identical noise on every call, so references are reproducible. The
  // deviation is given in 8-bit grey levels and scaled to the range, so noise 1 on pf16bit has σ =
  // 257.
  std::mt19937 random(7);
  std::normal_distribution<double> deviation(0.0, noise * top / 255.0);
  MakeImage(blurred, format, w, h, [&](int x, int y, int ch) {
    double sum = 0;
    for (int dy = -k.Radius; dy <= k.Radius; ++dy)
      for (int dx = -k.Radius; dx <= k.Radius; ++dx)
        sum += k.At(dx, dy) * Sample(sharp, Reflect(x - dx, w), Reflect(y - dy, h), ch);
    // The sum is rounded and then clamped into 0 … top, so negative noise at black gives 0 rather
    // than wrapping.
    return static_cast<int>(std::clamp(std::lround(sum + deviation(random)), 0L, static_cast<long>(top)));
  });
}

double PsnrOf(const TBigBitmap& a, const TBigBitmap& b) {
  double sum = 0;
  double count = 0;
  for (int ch : ChannelsOf(a.GetPixelFormat()))
    for (int y = 0; y < a.GetHeight(); ++y)
      for (int x = 0; x < a.GetWidth(); ++x) {
        const double d = Sample(a, x, y, ch) - Sample(b, x, y, ch);
        sum += d * d;
        count += 1;
      }
  const double top = MaxValue(a.GetPixelFormat());
  // PSNR = 10·log10(top² / mean squared difference). Identical images give a mean of 0 and so an
  // infinite result.
  return 10 * std::log10(top * top / (sum / count));
}
