// Reading BMP files: Windows headers of 16 to 124 bytes, OS/2 12-byte headers,
// 1/4/8/16/24/32 bits, bit-field masks, RLE8 and RLE4. Every header field is
// checked against the stream before it is used; rows move straight from the
// stream into the file-backed store, so a large file is never held twice.

#include "Biggraphics.h"
#include "Biggraphics_Internal.h"
#include "ReadGuard.h"
#include "RowOps.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint16_t BmpSignature = 0x4D42;  // "BM"

// Compressions that mean something else in an OS/2 2.x header.
constexpr uint32_t Os2Huffman = 3;
constexpr uint32_t Os2Rle24 = 4;

// An RLE stream may expand to at most this many pixels per compressed byte
// (plain runs give 127; the rest covers delta codes), so a tiny file cannot
// claim a huge picture.
constexpr int64_t MaxRlePixelsPerByte = 1024;

[[noreturn]] void Invalid() { throw EInvalidGraphic(SInvalidBitmap); }

struct TBmpInfo {
  TBitmapInfoHeader Header{};
  uint32_t HeaderSize = 0;
  bool Os2 = false;
  bool TopDown = false;
  uint32_t Masks[3] = {0, 0, 0};
  std::vector<TRGBQuad> Colors;  // as many as the store keeps
};

bool KnownHeaderSize(uint32_t size) {
  switch (size) {
    case 16: case 40: case 52: case 56: case 64: case 108: case 124: return true;
    default: return false;
  }
}

bool ValidDepth(const TBitmapInfoHeader& h) {
  switch (h.biCompression) {
    case BI_RGB:
      return h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8 || h.biBitCount == 16 ||
             h.biBitCount == 24 || h.biBitCount == 32;
    case BI_RLE8: return h.biBitCount == 8;
    case BI_RLE4: return h.biBitCount == 4;
    case BI_BITFIELDS: return h.biBitCount == 16 || h.biBitCount == 32;
    default: return false;
  }
}

// Reads the info header (after its size field) and takes `remaining` down.
TBmpInfo ReadInfoHeader(TStream& stream, int64_t& remaining, std::array<uint8_t, 124>& raw) {
  TBmpInfo info;
  CheckReadable(4, remaining);
  info.HeaderSize = stream.ReadValue<uint32_t>();
  TBitmapInfoHeader& h = info.Header;
  if (info.HeaderSize == 12) {
    CheckReadable(12, remaining);
    uint16_t core[4];
    stream.ReadBuffer(core, sizeof core);
    h.biWidth = core[0];
    h.biHeight = core[1];
    h.biPlanes = core[2];
    h.biBitCount = core[3];
    info.Os2 = true;
  } else {
    if (!KnownHeaderSize(info.HeaderSize)) Invalid();
    CheckReadable(info.HeaderSize, remaining);
    std::memcpy(raw.data(), &info.HeaderSize, 4);
    stream.ReadBuffer(raw.data() + 4, info.HeaderSize - 4);
    std::memcpy(&h, raw.data(), std::min<size_t>(info.HeaderSize, sizeof h));
    if (info.HeaderSize == 64 && (h.biCompression == Os2Huffman || h.biCompression == Os2Rle24))
      Invalid();
  }
  remaining -= info.HeaderSize;
  h.biSize = 40;
  return info;
}

void CheckHeader(TBmpInfo& info) {
  TBitmapInfoHeader& h = info.Header;
  if (h.biPlanes != 1 || !ValidDepth(h)) Invalid();
  if (h.biHeight == INT32_MIN) Invalid();
  info.TopDown = h.biHeight < 0;
  h.biHeight = std::abs(h.biHeight);
  // Runs are decoded bottom-up only; a top-down RLE file is not a valid BMP.
  if (info.TopDown && (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4)) Invalid();
  CheckImageDimensions(h.biWidth, h.biHeight, h.biBitCount, SInvalidBitmap);
}

void ReadMasks(TStream& stream, int64_t& remaining, TBmpInfo& info,
               const std::array<uint8_t, 124>& raw) {
  if (info.Header.biCompression != BI_BITFIELDS) return;
  if (info.HeaderSize == 40) {
    CheckReadable(12, remaining);
    stream.ReadBuffer(info.Masks, sizeof info.Masks);
    remaining -= 12;
  } else if (info.HeaderSize >= 52) {
    std::memcpy(info.Masks, raw.data() + 40, sizeof info.Masks);
  }
}

// Reads the colour table; keeps what a store can hold and skips the rest.
void ReadColors(TStream& stream, int64_t& remaining, TBmpInfo& info) {
  const TBitmapInfoHeader& h = info.Header;
  int64_t count = h.biClrUsed;
  if (count == 0 && h.biBitCount <= 8) count = int64_t{1} << h.biBitCount;
  int entrySize = info.Os2 ? 3 : 4;
  int64_t bytes = count * entrySize;
  CheckReadable(bytes, remaining);
  int64_t kept = std::min<int64_t>(count, h.biBitCount <= 8 ? int64_t{1} << h.biBitCount : int64_t{TeskMaxColors});
  std::vector<uint8_t> table(static_cast<size_t>(kept * entrySize));
  stream.ReadBuffer(table.data(), static_cast<int64_t>(table.size()));
  if (bytes > static_cast<int64_t>(table.size()))
    stream.Seek(bytes - static_cast<int64_t>(table.size()), soCurrent);
  remaining -= bytes;
  info.Colors.resize(static_cast<size_t>(kept));
  for (int64_t i = 0; i < kept; ++i) {
    const uint8_t* e = table.data() + i * entrySize;
    info.Colors[i] = TRGBQuad{e[0], e[1], e[2], 0};
  }
}

// Masks the store keeps: 16-bit bit-field images are gray values shown through
// BitMask (default 255); 32-bit ones take the usual 8-8-8 layout.
TPixelStore NewStoreFor(const TBmpInfo& info) {
  uint32_t masks[3] = {0, 0, 0};
  if (info.Header.biCompression == BI_BITFIELDS) DefaultMasks(info.Header, masks);
  bool indexed = info.Header.biBitCount <= 8;
  // Run-length files are decoded into plain rows of their own depth.
  TBitmapInfoHeader header = info.Header;
  if (header.biCompression == BI_RLE8 || header.biCompression == BI_RLE4) header.biCompression = BI_RGB;
  return CreatePixelStore(header, masks, indexed ? info.Colors.data() : nullptr,
                          indexed ? static_cast<uint32_t>(info.Colors.size()) : 0);
}

// Decodes run-length rows of `Bits` (8 or 4) bits per pixel. Work is done per
// code, never per pixel: every run or absolute block is cut to the row once
// and then filled or copied as whole bytes.
template <int Bits>
class TRleDecoder {
 public:
  TRleDecoder(const TDIBSection& store, const uint8_t* data, size_t size)
      : Pixels(static_cast<uint8_t*>(store.dsBm.bmBits)),
        RowStride(store.dsBm.bmWidthBytes),
        Width(store.dsBm.bmWidth),
        Height(store.dsBm.bmHeight),
        Data(data),
        Size(size) {}

  // Decodes bottom-up into the store; pixels the stream leaves undefined keep
  // index 0. Runs past the end of a row are cut off there.
  void Decode() {
    while (Y < Height) {
      if (Pos + 2 > Size) Invalid();
      const uint8_t count = Data[Pos];
      const uint8_t code = Data[Pos + 1];
      Pos += 2;
      if (count > 0) {
        Run(count, code);
        continue;
      }
      switch (code) {
        case 0: X = 0; ++Y; break;
        case 1: return;
        case 2:
          if (Pos + 2 > Size) Invalid();
          X += Data[Pos];
          Y += Data[Pos + 1];
          Pos += 2;
          break;
        default: Absolute(code);
      }
    }
  }

 private:
  // How many of the `count` pixels from X lie in the row. A run or absolute
  // block passing the row's end is cut off there (the code below touches only
  // the pixels that land), and X still moves on by the whole count.
  int64_t InRow(int count) const { return std::clamp<int64_t>(Width - X, 0, count); }

  uint8_t* Row() const { return Pixels + static_cast<int64_t>(Y) * RowStride; }

  static void PutNibble(uint8_t* row, int64_t x, int value) {
    uint8_t& byte = row[x / 2];
    byte = x % 2 == 0 ? static_cast<uint8_t>((byte & 0x0F) | (value << 4)) : static_cast<uint8_t>((byte & 0xF0) | value);
  }

  // `count` pixels of `code`: one index for 8 bits, two alternating for 4.
  void Run(int count, uint8_t code) {
    const int64_t n = InRow(count);
    if (n > 0) {
      if constexpr (Bits == 8)
        std::memset(Row() + X, code, static_cast<size_t>(n));
      else
        FillNibbles(Row(), X, n, code);
    }
    X += count;
  }

  // n 4-bit pixels from x, alternating the high and the low index of `pair`:
  // whole bytes at once, with a lone nibble at either end.
  static void FillNibbles(uint8_t* row, int64_t x, int64_t n, uint8_t pair) {
    if (x % 2 == 1) {
      PutNibble(row, x++, pair >> 4);
      pair = static_cast<uint8_t>(pair << 4 | pair >> 4);
      --n;
    }
    std::memset(row + x / 2, pair, static_cast<size_t>(n / 2));
    if (n % 2 == 1) PutNibble(row, x + n - 1, pair >> 4);
  }

  // n 4-bit pixels packed two a byte in `from` to x: whole bytes copied from
  // an even pixel; from an odd one each stored byte joins the low index of
  // one byte to the high index of the next.
  static void CopyNibbles(uint8_t* row, int64_t x, const uint8_t* from, int64_t n) {
    if (x % 2 == 0) {
      std::memcpy(row + x / 2, from, static_cast<size_t>(n / 2));
      if (n % 2 == 1) PutNibble(row, x + n - 1, from[n / 2] >> 4);
      return;
    }
    PutNibble(row, x, from[0] >> 4);
    uint8_t* out = row + (x + 1) / 2;
    int64_t i = 1;  // the next pixel, always odd here: the low index of from[i / 2]
    for (; i + 1 < n; i += 2) *out++ = static_cast<uint8_t>((from[i / 2] & 15) << 4 | from[i / 2 + 1] >> 4);
    if (i < n) PutNibble(row, x + i, from[i / 2] & 15);
  }

  // `count` indices from the data, padded to whole 16-bit words.
  void Absolute(int count) {
    const size_t bytes = Bits == 8 ? static_cast<size_t>(count) : static_cast<size_t>(count + 1) / 2;
    const size_t padded = bytes + (bytes & 1);
    if (Pos + padded > Size) Invalid();
    const int64_t n = InRow(count);
    if (n > 0) {
      if constexpr (Bits == 8)
        std::memcpy(Row() + X, Data + Pos, static_cast<size_t>(n));
      else
        CopyNibbles(Row(), X, Data + Pos, n);
    }
    X += count;
    Pos += padded;
  }

  uint8_t* const Pixels;
  const int64_t RowStride;
  const int Width;
  const int Height;
  const uint8_t* const Data;
  const size_t Size;
  size_t Pos = 0;
  int64_t X = 0;
  int Y = 0;
};

}  // namespace

void TBigBitmap::LoadFromStream(TStream& stream) { ReadStream(stream, stream.Remaining()); }

void TBigBitmap::ReadStream(TStream& stream, int64_t size) {
  if (size == 0) {
    Assign(nullptr);
    return;
  }
  uint8_t fileHeader[14];
  stream.ReadBuffer(fileHeader, sizeof fileHeader);
  if ((fileHeader[0] | fileHeader[1] << 8) != BmpSignature) Invalid();
  ReadDIB(stream, size - 14);
}

void TBigBitmap::ReadDIB(TStream& stream, int64_t size) {
  int64_t remaining = std::min(size, stream.Remaining());
  std::array<uint8_t, 124> raw{};
  TBmpInfo info = ReadInfoHeader(stream, remaining, raw);
  CheckHeader(info);
  ReadMasks(stream, remaining, info, raw);
  ReadColors(stream, remaining, info);

  const TBitmapInfoHeader& h = info.Header;
  bool rle = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
  TRect whole{0, 0, h.biWidth, h.biHeight};
  TRowProgress progress(*this, h.biHeight, "Loading");
  progress.Start("Start Loading", whole);
  TPixelStore store;
  if (rle) {
    if (int64_t{h.biWidth} * h.biHeight > MaxRlePixelsPerByte * std::max<int64_t>(remaining, 64)) Invalid();
    // Read over whole, so not zeroed first.
    const auto data = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(remaining));
    stream.ReadBuffer(data.get(), remaining);
    store = NewStoreFor(info);
    const TDIBSection description = ReadDescription(store.Handle);
    if (h.biBitCount == 8)
      TRleDecoder<8>(description, data.get(), static_cast<size_t>(remaining)).Decode();
    else
      TRleDecoder<4>(description, data.get(), static_cast<size_t>(remaining)).Decode();
  } else {
    int64_t rowBytes = BytesPerScanline(h.biWidth, h.biBitCount);
    CheckAvailable(rowBytes * h.biHeight, remaining, SInvalidBitmap);
    store = NewStoreFor(info);
    ReadRows(stream, store, info.TopDown, progress);
  }
  progress.End(100, "All Done", whole);

  std::unique_ptr<TPalette> palette;
  if (h.biBitCount > 8)
    palette = ColorTableToPalette(info.Colors.data(), static_cast<uint32_t>(info.Colors.size()));
  TDIBSection description = ReadDescription(store.Handle);
  IgnorePalette = false;
  HandleType = bmDIB;
  if (palette) PaletteModified = true;
  NewImage(std::move(store), std::move(palette), description, info.Os2);
  Changed();
}

namespace {

// Moves `count` bytes of rows from the stream to `at` within the store: through
// the kernel where the stream can, the rest by reading into the mapping.
void MoveRows(TStream& stream, const TPixelStore& store, int64_t at, int64_t count) {
  int64_t moved = stream.ReadIntoFile(store.Temp.File, at, count);
  if (moved < count) stream.ReadBuffer(static_cast<uint8_t*>(store.Temp.Mapping) + at + moved, count - moved);
}

}  // namespace

void TBigBitmap::ReadRows(TStream& stream, const TPixelStore& store, bool topDown, TRowProgress& progress) {
  const TDIBSection description = ReadDescription(store.Handle);
  const int width = description.dsBm.bmWidth;
  const int height = description.dsBm.bmHeight;
  const int64_t rowBytes = description.dsBm.bmWidthBytes;
  if (topDown) {
    for (int r = 0; r < height; ++r) {
      MoveRows(stream, store, static_cast<int64_t>(height - 1 - r) * rowBytes, rowBytes);
      progress.Step(1, TRect{0, 0, width, r + 1});
    }
    return;
  }
  // File and store are both bottom-up with the same padding, so rows move in
  // blocks of one progress step each.
  const int block = height / 100 + 1;
  for (int r = 0; r < height; r += block) {
    int count = std::min(block, height - r);
    MoveRows(stream, store, r * rowBytes, count * rowBytes);
    progress.Step(count, TRect{0, 0, width, r + count});
  }
}

void TBigBitmap::ReadData(TStream& stream) {
  uint32_t size = stream.ReadValue<uint32_t>();
  ReadStream(stream, size);
}
