// Raw headerless rows: the pixel body of GSI and RAW files. Rows are
// byte-aligned, top row first, and occupy the last height × row-bytes bytes of
// the stream, so a header of any length before them is skipped.

#include "Biggraphics.h"

#include <algorithm>
#include <cstring>
#include <memory>

int RawBitsPerPixel(TPixelFormat format) {
  switch (format) {
    case pf1bit: return 1;
    // A 4-bit store holds two pixels a byte; its raw rows do the same, so a
    // row never runs past the store's own.
    case pf4bit: return 4;
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit: return 32;
    default: return 8;
  }
}

namespace {

int64_t RawRowBytes(const TBigBitmap& bitmap) {
  return BytesPerScanline(bitmap.GetWidth(), RawBitsPerPixel(bitmap.GetPixelFormat()), 8);
}

}  // namespace

void WriteImageData(TBigBitmap& bitmap, TStream& stream) {
  const int height = bitmap.GetHeight();
  const int width = bitmap.GetWidth();
  if (bitmap.GetEmpty()) return;
  const int64_t rowBytes = std::min<int64_t>(RawRowBytes(bitmap), bitmap.RowBytes());
  const TBigBitmap& source = bitmap;
  TRowProgress progress(bitmap, height, "Saving...");
  progress.Start("Start Saving", TRect{0, 0, width, 0});
  for (int j = 0; j < height; ++j) {
    source.WriteStoreBytes(stream, source.GetScanline(j), rowBytes);
    progress.Step(1, TRect{0, 0, width, j});
  }
  progress.End(0, "All Done", TRect{0, 0, width, height});
}

void ReadImageData(TBigBitmap& bitmap, TStream& stream) {
  ReadImageData(bitmap, stream, bitmap.GetWidth(), bitmap.GetHeight());
}

void ReadImageData(TBigBitmap& bitmap, TStream& stream, int width, int height) {
  switch (bitmap.GetPixelFormat()) {
    case pf1bit: bitmap.SetPalette(Create1BitPalette()); break;
    case pf8bit:
    case pf16bit: bitmap.SetPalette(CreateGrayPalette()); break;
    default: break;
  }
  if (bitmap.GetEmpty()) return;
  height = std::clamp(height, 0, bitmap.GetHeight());
  width = std::clamp(width, 0, bitmap.GetWidth());
  const int64_t rowBytes = BytesPerScanline(width, RawBitsPerPixel(bitmap.GetPixelFormat()), 8);
  const int64_t size = stream.GetSize();
  if (rowBytes * height > size) throw EReadError(SReadError);
  TRowProgress progress(bitmap, height, "Loading...");
  progress.Start("Start Loading", TRect{0, 0, width, 0});
  // The rows are the last height × row-bytes bytes of the stream, top row
  // first; they move in blocks of a quarter megabyte (or the whole picture,
  // when smaller), which stay in the second-level cache between the read and
  // the write. The block is read over whole, so it is not zeroed first.
  stream.SetPosition(size - height * rowBytes);
  const int block = static_cast<int>(
      std::clamp<int64_t>((int64_t{1} << 18) / std::max<int64_t>(rowBytes, 1), 1, std::clamp(height, 1, 512)));
  const auto rows = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(block * rowBytes));
  for (int j = 0; j < height; j += block) {
    int count = std::min(block, height - j);
    stream.ReadBuffer(rows.get(), count * rowBytes);
    bitmap.WriteScanlines(j, count, rows.get(), rowBytes);
    for (int k = j; k < j + count; ++k) progress.Step(1, TRect{0, 0, width, k});
  }
  progress.End(0, "All Done", TRect{0, 0, width, height});
}
