#include "RestoreTestImages.h"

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
        row[2 * x] = static_cast<uint8_t>(v);
        row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
      } else {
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
    default: return row[3 * x + (channel == 1 ? 2 : channel == 2 ? 1 : 0)];
  }
}
