// Writing BMP files in the image's own style: OS/2 12-byte headers for images
// that came from such files, else the 40-byte Windows header, with bit-field
// masks above 8 bits and the colour table that the image carries.

#include "Biggraphics.h"
#include "Biggraphics_Internal.h"
#include "RowOps.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t FileHeaderSize = 14;
constexpr uint64_t MaxBmpFileSize = UINT32_MAX;

// The signature takes bytes 0 and 1. The file size goes in bytes 2 to 5 and the pixel offset in
// bytes 10 to 13, each least significant byte first. Bytes 6 to 9 stay zero from the partial
// initialiser.
void WriteFileHeader(TStream& stream, uint32_t fileSize, uint32_t offset) {
  uint8_t header[FileHeaderSize] = {'B', 'M'};
  for (int i = 0; i < 4; ++i) {
    header[2 + i] = static_cast<uint8_t>(fileSize >> (8 * i));
    header[10 + i] = static_cast<uint8_t>(offset >> (8 * i));
  }
  stream.WriteBuffer(header, sizeof header);
}

}  // namespace

void TBigBitmap::SaveToStream(TStream& stream) { WriteStream(stream, false); }

void TBigBitmap::WriteData(TStream& stream) { WriteStream(stream, true); }

// With `withSize` the file is preceded by its 32-bit length, which is the form ReadData reads
// back. An empty image then writes just a zero length, which ReadStream turns back into an empty
// image; without a size it writes nothing at all.
void TBigBitmap::WriteStream(TStream& stream, bool withSize) {
  if (GetEmpty()) {
    if (withSize) stream.WriteValue<uint32_t>(0);
    return;
  }
  TBitmapInfoHeader h = Record->Description.dsBmih;
  const int bits = h.biBitCount;
  const int width = GetWidth();
  const int height = GetHeight();
  const bool bitFields = (bits == 16 || bits == 32) && h.biCompression == BI_BITFIELDS;
  // OS/2 headers hold 16-bit sizes; a larger picture is written Windows-style.
  const bool os2 = Record->IsOS2 && width <= UINT16_MAX && height <= UINT16_MAX;

  std::vector<TRGBQuad> colors = ColorTable();
  // A table longer than the header's used-colour count is cut down to that count.
  if (h.biClrUsed != 0 && h.biClrUsed < colors.size()) colors.resize(h.biClrUsed);
  // A palette is only turned into a colour table for the Windows header. The OS/2 branch writes
  // its own full-size table below.
  if (colors.empty() && !os2 && Record->Palette && !Record->UseHalftone)
    colors = PaletteToColorTable(*Record->Palette);
  const auto count = static_cast<uint32_t>(colors.size());

  uint64_t infoSize;
  if (os2) {
    // The 12 header bytes include the size field, followed by a full table of 3-byte entries. For
    // example, 8 bits gives 12 + 768 = 780, so the rows start at 794.
    infoSize = 12 + (bits <= 8 ? 3u << bits : 0u);
  } else {
    // The rows start right after the colours actually written.
    infoSize = 40 + (bitFields ? 12 : 0) + 4 * uint64_t{count};
  }
  // The size is worked out in 64 bits so that a picture past the 32-bit limit is caught before any
  // field is narrowed. For example, 8 bits with 256 colours gives 40 + 1024, so the rows start at
  // offset 1078.
  uint64_t imageSize = static_cast<uint64_t>(Record->RowBytes) * height;
  uint64_t fileSize = imageSize + infoSize + FileHeaderSize;
  if (fileSize > MaxBmpFileSize) throw EInvalidGraphicOperation("Image is too large for a BMP file");

  if (withSize) stream.WriteValue<uint32_t>(static_cast<uint32_t>(fileSize));
  WriteFileHeader(stream, static_cast<uint32_t>(fileSize), static_cast<uint32_t>(infoSize + FileHeaderSize));
  if (os2) {
    const uint16_t core[4] = {static_cast<uint16_t>(width), static_cast<uint16_t>(height), 1,
                              static_cast<uint16_t>(bits)};
    stream.WriteValue<uint32_t>(12);
    stream.WriteBuffer(core, sizeof core);
    if (bits <= 8) {
      // The table starts zero-filled, so entries past the image's colours stay black. Each entry
      // is written in blue, green, red order.
      std::vector<uint8_t> triples(3u << bits, 0);
      for (uint32_t i = 0; i < std::min<uint32_t>(count, 1u << bits); ++i) {
        triples[3 * i] = colors[i].rgbBlue;
        triples[3 * i + 1] = colors[i].rgbGreen;
        triples[3 * i + 2] = colors[i].rgbRed;
      }
      stream.WriteBuffer(triples.data(), static_cast<int64_t>(triples.size()));
    }
  } else {
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biSizeImage = static_cast<uint32_t>(imageSize);
    // With no colours written, the stored biClrUsed is kept as it is.
    if (count != 0) h.biClrUsed = count;
    stream.WriteBuffer(&h, sizeof h);
    if (bitFields) {
      uint32_t masks[3];
      // These are the same masks the reader gives BI_BITFIELDS files, so a saved image loads back
      // with the same layout.
      DefaultMasks(h, masks);
      stream.WriteBuffer(masks, sizeof masks);
    }
    stream.WriteBuffer(colors.data(), 4 * int64_t{count});
  }

  TRect whole{0, 0, width, height};
  TRowProgress progress(*this, height, "Writing");
  progress.Start("Start Writing", whole);
  const TDIBSection& d = Record->Description;
  // A negative height means a top-down store. Its rows are written last-first because the file is
  // bottom-up, one progress step each.
  if (d.dsBmih.biHeight < 0) {
    for (int r = 0; r < height; ++r) {
      WriteStoreBytes(stream, RowAddress(d, height - 1 - r), Record->RowBytes);
      progress.Step(1, TRect{0, 0, width, r + 1});
    }
  } else {
    // The store is bottom-up like the file, so rows leave in blocks.
    const auto* rows = static_cast<const uint8_t*>(d.dsBm.bmBits);
    // About a hundred progress steps at most. For example, height 250 gives blocks of 3 rows,
    // which is 84 steps.
    const int block = height / 100 + 1;
    for (int r = 0; r < height; r += block) {
      int n = std::min(block, height - r);
      WriteStoreBytes(stream, rows + static_cast<int64_t>(r) * Record->RowBytes, int64_t{n} * Record->RowBytes);
      progress.Step(n, TRect{0, 0, width, r + n});
    }
  }
  progress.End(0, "All Done", whole);
}
