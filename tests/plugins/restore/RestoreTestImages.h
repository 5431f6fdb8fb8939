#pragma once

// Small helpers of the restoration tests: arrays filled from a formula,
// gray and colour images from a formula, messages collected instead of shown.

#include "Ir_restore_Run.h"
#include "Ir_stuff.h"

#include <complex>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// An n × n array with element (r, k) := value(r, k).
PComplex2D MakeArray(int n, const std::function<std::complex<float>(int r, int k)>& value);

inline std::complex<float> At(const TComplex2D& array, int r, int k) {
  return {array.Row(r)[2 * k], array.Row(r)[2 * k + 1]};
}

// An image of the format whose channel sample (x, y) is value(x, y, channel)
// for channel 0 (8, 16 bits) or 1 … 3 (24 bits, red, green, blue).
void MakeImage(TBigBitmap& image, TPixelFormat format, int width, int height,
               const std::function<int(int x, int y, int channel)>& value);

// Sample (x, y) of a channel (0 for 8 and 16 bits, 1 … 3 red, green, blue).
int Sample(const TBigBitmap& image, int x, int y, int channel);

// Collects the boxes a routine shows.
struct TMessages {
  std::vector<std::pair<std::string, std::string>> Shown;  // text, caption
  TShowMessage Sink() {
    return [this](const std::string& text, const std::string& caption) { Shown.emplace_back(text, caption); };
  }
};

// The largest sample of a format: 65535 for pf16bit, else 255.
int MaxValue(TPixelFormat format);
// The channels a format restores: 0, or 1 … 3 for pf24bit.
std::vector<int> ChannelsOf(TPixelFormat format);

// `sharp` blurred in the image plane by the point-spread function of the
// model's blur (drawn as the transfer functions draw it; the Gaussian with
// σ = S·√2/π), with reflected borders (the edge sample kept), plus Gaussian
// noise of `noise` grey levels of 255 (scaled to 16 bits), from a fixed seed;
// rounded and clamped to the format's samples. A reference independent of the
// transforms.
void BlurReflected(const TBigBitmap& sharp, const TChannelParams& model, double noise, TBigBitmap& blurred);

// PSNR of `a` against `b` over every channel, in dB of the format's range.
double PsnrOf(const TBigBitmap& a, const TBigBitmap& b);
