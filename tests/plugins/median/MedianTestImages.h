#pragma once

// Small images and planes for the spectrum median tests.

#include "Biggraphics/Biggraphics.h"

#include <cstdint>
#include <cstring>
#include <functional>

// A gray image of `format` (pf8bit, pf16bit or pf32bit) whose pixel (x, y)
// is value(x, y), or a pf24bit image whose byte k of pixel (x, y) is
// value(3x + k, y).
inline void MakeImage(TBigBitmap& image, TPixelFormat format, int width, int height,
                      const std::function<double(int x, int y)>& value) {
  image.Allocate(format, width, height, nullptr);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.GetScanline(y);
    for (int x = 0; x < width; ++x) {
      switch (format) {
        case pf8bit: row[x] = static_cast<uint8_t>(value(x, y)); break;
        case pf16bit: reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(value(x, y)); break;
        case pf32bit: reinterpret_cast<float*>(row)[x] = static_cast<float>(value(x, y)); break;
        case pf24bit:
          for (int k = 0; k < 3; ++k) row[3 * x + k] = static_cast<uint8_t>(value(3 * x + k, y));
          break;
        default: break;
      }
    }
  }
}

// Sample (x, y) of a gray image as a double.
inline double Sample(const TBigBitmap& image, int x, int y) {
  const uint8_t* row = image.GetScanline(y);
  switch (image.GetPixelFormat()) {
    case pf8bit: return row[x];
    case pf16bit: return reinterpret_cast<const uint16_t*>(row)[x];
    case pf32bit: return reinterpret_cast<const float*>(row)[x];
    default: return row[x];
  }
}

inline float& At(TBigBitmap& plane, int row, int column) {
  return reinterpret_cast<float*>(plane.GetScanline(row))[column];
}

inline TBigBitmap& Plane(TBigBitmap& plane, int width, int height) {
  plane.Allocate(pf32bit, width, height, nullptr);
  return plane;
}

// True when both images hold the same pixel bytes.
inline bool SamePixels(const TBigBitmap& a, const TBigBitmap& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetPixelFormat() != b.GetPixelFormat())
    return false;
  const int bytes = a.RowBytes();
  for (int y = 0; y < a.GetHeight(); ++y)
    if (std::memcmp(a.GetScanline(y), b.GetScanline(y), static_cast<size_t>(bytes)) != 0) return false;
  return true;
}
