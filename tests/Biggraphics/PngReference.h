#pragma once

// A small PNG reader and writer for tests, on libpng. It gives every picture
// as 8-bit RGBA, whatever the file's colour type, so a test compares its own
// decoding of an image with a reference rendering pixel by pixel.

#include <cstdint>
#include <string>
#include <vector>

struct TRgba {
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;
  uint8_t A = 255;
  bool operator==(const TRgba&) const = default;
};

struct TRgbaImage {
  int Width = 0;
  int Height = 0;
  std::vector<TRgba> Pixels;  // row 0 is the top row

  TRgbaImage() = default;
  TRgbaImage(int width, int height)
      : Width(width), Height(height), Pixels(static_cast<size_t>(width) * height) {}
  TRgba& At(int x, int y) { return Pixels[static_cast<size_t>(y) * Width + x]; }
  const TRgba& At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

// Reads a PNG of any colour type and depth. Palettes and gray are expanded to
// RGB, transparency becomes alpha (opaque when the file has none) and 16-bit
// samples are scaled to 8 bits with rounding (65535 → 255). Throws
// std::runtime_error with the file name when the file cannot be read.
TRgbaImage ReadPng(const std::string& fileName);

// Writes an 8-bit RGBA PNG; throws std::runtime_error on failure.
void WritePng(const std::string& fileName, const TRgbaImage& image);
