/*
 * Loads and saves headerless pixel rows whose size, depth, header length and byte order are set on
 * the object beforehand. Loading validates those fields and the stream's length, reads the rows
 * into a new bitmap and swaps sample bytes for big-endian files. Assign also folds a TIFF's
 * separate black plane into 32-bit pixels.
 */
#include "RAW.h"

#include "ReadGuard.h"
#include "tiff/Tiff.h"

#include <algorithm>

TPixelFormat RawPixelFormat(int bits) {
  switch (bits) {
    case 1: return pf1bit;
    case 12:
    case 16: return pf16bit;
    case 24: return pf24bit;
    case 32: return pf32bit;
    default: return pf8bit;
  }
}

int64_t RawRowBytes(int64_t width, int bits) {
  return BytesPerScanline(width, RawBitsPerPixel(RawPixelFormat(bits)), 8);
}

TRawImage::TRawImage() = default;

void TRawImage::Assign(const TBigBitmap* source) {
  const auto* tiff = dynamic_cast<const TTiff*>(source);
  // Only a TTiff that carries a black channel takes the four-byte path below.
  if (tiff == nullptr || !tiff->KChannel) {
    TBigBitmap::Assign(source);
    return;
  }
  const int width = tiff->GetWidth();
  const int height = tiff->GetHeight();
  TBigBitmap color;
  color.Assign(tiff);
  if (color.GetPixelFormat() != pf24bit) color.SetPixelFormat(pf24bit);
  TBigBitmap black;
  black.Assign(tiff->KChannel.get());
  if (black.GetPixelFormat() != pf8bit) black.SetPixelFormat(pf8bit);
  TBigBitmap result;
  result.SetPixelFormat(pf32bit);
  result.SetWidth(width);
  result.SetHeight(height);
  const TBigBitmap& c = color;
  const TBigBitmap& k = black;
  const bool sameSize = k.GetWidth() == width && k.GetHeight() == height;
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = c.GetScanline(y);
    const uint8_t* ks = sameSize ? k.GetScanline(y) : nullptr;
    uint8_t* dst = result.GetScanline(y);
    for (int x = 0; x < width; ++x) {
      dst[4 * x] = src[3 * x + 2];
      dst[4 * x + 1] = src[3 * x + 1];
      dst[4 * x + 2] = src[3 * x];
      // A stored pixel B 10, G 20, R 30 with K 40 becomes 30, 20, 10, 40; a black plane of another
      // size gives K 255 everywhere.
      dst[4 * x + 3] = ks != nullptr ? ks[x] : 255;
    }
  }
  TBigBitmap::Assign(&result);
}

void TRawImage::LoadFromStream(TStream& stream) {
  if (RawHeight <= 0 || RawWidth <= 0 || RawBits == 0 || HeaderSize < 0)
    throw EInvalidGraphicOperation(SInvalidSizeData);
  const int64_t available = stream.Remaining();
  if (available == 0) {
    Assign(nullptr);
    return;
  }
  const TPixelFormat format = RawPixelFormat(RawBits);
  const int bits = RawBitsPerPixel(format);
  try {
    CheckImageDimensions(RawWidth, RawHeight, bits, SInvalidSizeData);
  } catch (const EInvalidGraphic&) {
    throw EInvalidGraphicOperation(SInvalidSizeData);
  }
  const int64_t rows = int64_t{RawHeight} * RawRowBytes(RawWidth, RawBits);
  // Header plus rows must fit: 100 rows of 640 bytes after a 512-byte header need at least 64,512
  // bytes.
  if (available < int64_t{HeaderSize} + rows) throw EInvalidGraphicOperation(SErrorReadingImageData);

  TBigBitmap loaded;
  loaded.OnProgress = OnProgress;
  loaded.SetPixelFormat(format);
  loaded.SetWidth(RawWidth);
  loaded.SetHeight(RawHeight);
  ReadImageData(loaded, stream);
  // Two-byte samples 0x12 0x34 become 0x34 0x12; 24-bit pixels keep their order.
  if (RawByteOrder == 1 && (format == pf16bit || format == pf32bit)) {
    // Most significant byte first: each sample's bytes are reversed.
    const int sample = bits / 8;
    for (int y = 0; y < RawHeight; ++y) {
      uint8_t* row = loaded.GetScanline(y);
      for (int x = 0; x < RawWidth; ++x) std::reverse(row + sample * x, row + sample * (x + 1));
    }
  }
  loaded.OnProgress = nullptr;
  TBigBitmap::Assign(&loaded);
  if (GetPalette() != nullptr) PaletteModified = true;
  Changed();
}

void TRawImage::SaveToStream(TStream& stream) {
  WriteImageData(*this, stream);
  Changed();
}
