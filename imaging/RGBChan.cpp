#include "RGBChan.h"

#include "Biggraphics/Palette.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

// The luminosity 0.299·R + 0.588·G + 0.113·B + 0.00001 rounded to nearest is
// (299·R + 588·G + 113·B + 500) div 1000 for every pixel: the weighted sum is
// a whole number of thousandths, so the 0.00001 only ever breaks the tie at
// exactly one half (upwards), and it never carries a sum across any other
// rounding boundary. The integer form is exact where the extended-precision
// evaluation is, and lets the image loop run without floating point.
inline uint32_t LuminositySum(uint32_t red, uint32_t green, uint32_t blue) {
  return 299 * red + 588 * green + 113 * blue + 500;
}

inline uint8_t LuminosityOf(const uint8_t* pixel) {
  return static_cast<uint8_t>(LuminositySum(pixel[2], pixel[1], pixel[0]) / 1000);
}

void LuminosityRun(const uint8_t* source, uint8_t* destination, int64_t count) {
  for (int64_t i = 0; i < count; ++i) destination[i] = LuminosityOf(source + 3 * i);
}

bool IsImageOf(const TBigBitmap& image, TPixelFormat format, int width, int height) {
  return image.GetPixelFormat() == format && image.GetWidth() == width && image.GetHeight() == height &&
         !image.GetEmpty();
}

// Gives `image` a fresh store of the format and size. The old picture is
// dropped first, so nothing is converted or copied on the way.
void MakeImage(TBigBitmap& image, TPixelFormat format, int width, int height) {
  image.Assign(nullptr);
  image.SetPixelFormat(format);
  image.SetWidth(width);
  image.SetHeight(height);
}

// The rounding of ReplaceLuminosity: clamp first, then nearest with ties to
// even (the default rounding mode).
inline uint8_t ClampRound(double value) {
  if (!(value > 0.0)) return 0;
  if (value > 255.0) return 255;
  // Adding 2^52 leaves no fraction bits, so the sum is rounded to nearest
  // with ties to even.
  constexpr double Shift = 0x1p52;
  return static_cast<uint8_t>((value + Shift) - Shift);
}

template <typename TReport>
bool SetLuminosityRows(const TBigBitmap& luminance, const TBigBitmap& colour, TBigBitmap& result,
                       TReport report) {
  if (luminance.GetPixelFormat() != pf8bit || colour.GetPixelFormat() != pf24bit) return false;
  const int width = luminance.GetWidth();
  const int height = luminance.GetHeight();
  if (!IsImageOf(result, pf24bit, width, height)) MakeImage(result, pf24bit, width, height);
  const int rows = std::min(height, colour.GetHeight());
  const int columns = std::min(width, colour.GetWidth());
  // The count runs over the luminance image's pixels, as its extent is what
  // the routine walks; a smaller colour image only narrows what is written.
  TProgressCounter counter(IntervalReaching(int64_t{width} * height));
  for (int r = 0; r < rows; ++r) {
    uint8_t* out = result.GetScanline(r);
    const uint8_t* light = luminance.GetScanline(r);
    const uint8_t* pixels = colour.GetScanline(r);
    for (int64_t c = 0; c < width;) {
      int64_t span = counter.Span(width - c);
      for (int64_t end = c + span; c < end; ++c)
        if (c < columns) ReplaceLuminosity(light[c], pixels + 3 * c, out + 3 * c);
      if (counter.Count(span) && report()) return false;
    }
  }
  return true;
}

}  // namespace

void MakeGrayImage(TBigBitmap& image, int width, int height) {
  if (IsImageOf(image, pf8bit, width, height)) return;
  image.Assign(nullptr);
  image.SetPixelFormat(pf8bit);
  image.SetPalette(CreateGrayPalette());
  image.SetWidth(width);
  image.SetHeight(height);
}

bool ExtractChannel(const TBigBitmap& source, TBigBitmap& destination, int k) {
  if (source.GetPixelFormat() != pf24bit || k < 0 || k > 2) return false;
  const int width = source.GetWidth();
  const int height = source.GetHeight();
  MakeGrayImage(destination, width, height);
  for (int r = 0; r < height; ++r) {
    uint8_t* out = destination.GetScanline(r);
    const uint8_t* in = source.GetScanline(r) + k;
    for (int c = 0; c < width; ++c) out[c] = in[3 * c];
  }
  return true;
}

bool InsertChannel(TBigBitmap& destination, const TBigBitmap& source, int k) {
  if (destination.GetPixelFormat() != pf24bit || source.GetPixelFormat() != pf8bit || k < 0 || k > 2)
    return false;
  const int width = std::min(destination.GetWidth(), source.GetWidth());
  const int height = std::min(destination.GetHeight(), source.GetHeight());
  for (int r = 0; r < height; ++r) {
    uint8_t* out = destination.GetScanline(r) + k;
    const uint8_t* in = source.GetScanline(r);
    for (int c = 0; c < width; ++c) out[3 * c] = in[c];
  }
  return true;
}

uint8_t PixelLuminosity(const uint8_t* pixel) { return LuminosityOf(pixel); }

void ReplaceLuminosity(uint8_t luminance, const uint8_t* pixel, uint8_t* out) {
  // Single-precision coefficients widened to double, each sum accumulated
  // term by term in the order R, G, B.
  const double red = pixel[2];
  const double green = pixel[1];
  const double blue = pixel[0];
  const double i = static_cast<double>(0.596f) * red - static_cast<double>(0.274f) * green -
                   static_cast<double>(0.322f) * blue;
  const double q = static_cast<double>(0.211f) * red - static_cast<double>(0.523f) * green +
                   static_cast<double>(0.312f) * blue;
  const double y = static_cast<double>(luminance) * static_cast<double>(1.0f);
  const double newRed = y + static_cast<double>(0.956f) * i + static_cast<double>(0.621f) * q + 1.0;
  const double newGreen = y - static_cast<double>(0.272f) * i - static_cast<double>(0.647f) * q + 1.0;
  const double newBlue = y - static_cast<double>(1.106f) * i + static_cast<double>(1.703f) * q + 1.0;
  out[2] = ClampRound(newRed);
  out[1] = ClampRound(newGreen);
  out[0] = ClampRound(newBlue);
}

bool LuminosityImage(const TBigBitmap& source, TBigBitmap& destination, TProgressQuery query, void* context) {
  if (source.GetPixelFormat() != pf24bit) return false;
  if (query != nullptr && query(context)) return false;
  const int width = source.GetWidth();
  const int height = source.GetHeight();
  MakeGrayImage(destination, width, height);
  TProgressCounter counter(IntervalReaching(int64_t{width} * height));
  for (int r = 0; r < height; ++r) {
    uint8_t* out = destination.GetScanline(r);
    const uint8_t* in = source.GetScanline(r);
    for (int64_t c = 0; c < width;) {
      int64_t span = counter.Span(width - c);
      LuminosityRun(in + 3 * c, out + c, span);
      c += span;
      if (counter.Count(span) && query != nullptr && query(context)) return false;
    }
  }
  return true;
}

bool SetLuminosityChannel(const TBigBitmap& luminance, const TBigBitmap& colour, TBigBitmap& result,
                          TStepProc step, void* progressBar) {
  return SetLuminosityRows(luminance, colour, result, [&] {
    if (step != nullptr) step(progressBar);
    return false;
  });
}

bool SetLuminosityChannel(const TBigBitmap& luminance, const TBigBitmap& colour, TBigBitmap& result,
                          TProgressQuery query, void* context) {
  return SetLuminosityRows(luminance, colour, result,
                           [&] { return query != nullptr && query(context); });
}

bool CopyPixels(const TBigBitmap& source, TBigBitmap& destination) {
  const TPixelFormat format = source.GetPixelFormat();
  int bits;
  switch (format) {
    case pf1bit: bits = 1; break;
    case pf8bit: bits = 8; break;
    case pf16bit: bits = 16; break;
    case pf24bit: bits = 24; break;
    default: return false;
  }
  const int width = source.GetWidth();
  const int height = source.GetHeight();
  if (!IsImageOf(destination, format, width, height)) {
    MakeImage(destination, format, width, height);
    if (format == pf16bit) destination.SetBitMask(source.GetBitMask());
    auto table = source.ColorTable();
    if (!table.empty())
      destination.SetPalette(ColorTableToPalette(table.data(), static_cast<uint32_t>(table.size())));
  }
  const size_t bytes = (static_cast<size_t>(width) * static_cast<size_t>(bits) + 7) / 8;
  for (int r = 0; r < height; ++r) std::memcpy(destination.GetScanline(r), source.GetScanline(r), bytes);
  return true;
}

bool MeasuredChannelImage(const TBigBitmap& source, TBigBitmap& destination, TMeasuredChannel channel) {
  switch (channel) {
    case TMeasuredChannel::Red: return ExtractChannel(source, destination, 2);
    case TMeasuredChannel::Green: return ExtractChannel(source, destination, 1);
    case TMeasuredChannel::Blue: return ExtractChannel(source, destination, 0);
    case TMeasuredChannel::Brightness: break;
  }
  return LuminosityImage(source, destination, nullptr, nullptr);
}

std::vector<TChannelWindow> SplitChannelWindows(const std::string& title, bool cmyk) {
  std::vector<TChannelWindow> windows;
  for (const char letter : std::string(cmyk ? "CMYK" : "RGB")) {
    const std::string caption = std::string(1, letter) + " " + title;
    windows.push_back({caption, cmyk ? caption : std::string(1, letter) + title});
  }
  return windows;
}

TChannelWindow LuminosityChannelWindow(const std::string& title) { return {"Y " + title, "Y " + title}; }

TChannelWindow SwappedChannelsWindow(const std::string& title) {
  return {"Swapped R/B " + title, "Swapped Red & Blue Cannels " + title};
}

TChannelWindow MergedChannelsWindow(bool cmyk) { return {cmyk ? "Merged CMYK" : "Merged RGB", std::string()}; }
