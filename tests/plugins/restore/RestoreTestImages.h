#pragma once

// Small helpers of the restoration tests: arrays filled from a formula,
// gray and colour images from a formula, messages collected instead of shown.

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
