#include "Bmp2Tiff.h"

#include "ReadTiffTags.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

// Layout written (all little-endian), by kind:
//
//   part                 8-bit gray/bilevel  8-bit palette   16-bit         24-bit / CMYK
//   header (8)           at 0                at 0            at 0           at 0
//   bit mask (4)         -                   -               at 8           -
//   colour map (1536)    -                   at 8            -              -
//   description (380)    after Software      after Software  at 8 (mask +)  at 8
//   XResolution (8)      at 8                after map       after descr.   after descr.
//   YResolution (8)      next                next            next           next
//   BitsPerSample values -                   -               6 (unused)     6 / 8 bytes
//   Software (10)        next                next            next           next
//   strips, then the StripOffsets and StripByteCounts arrays (more than one strip),
//   then the Software text with its terminator, then the directory.
//
// ASCII values must end in a zero byte, and libtiff warns about zero bytes
// inside one. So the description's count stops at the end of the comment's
// text (the 380 bytes stay in place), and the Software tag points to a
// terminated copy of the 10 bytes, which stay in place as well.
//
// A 16-bit file's description starts at the bit mask, 8, as every reader of
// this kind of file expects it: the 4 mask bytes, then the comment. Its count
// ends at the comment's terminator. Mask bytes that are zero or not text make
// libtiff warn; the layout is what other copies of this program read.

namespace {

enum TKind { kBilevel, kGray, kPalette, kGray16, kRgb, kCmyk };

constexpr char Software[10] = {'T', 'E', 'S', 'K', ' ', ' ', 'W', 'U', 'Z', '!'};

struct TEntry {
  uint16_t Tag;
  uint16_t Type;
  uint32_t Count;
  uint32_t Value;
};

class TWriter {
 public:
  explicit TWriter(TStream& stream) : Stream(stream) {}
  uint32_t Position() const { return static_cast<uint32_t>(At); }
  void Bytes(const void* data, size_t size) {
    Stream.WriteBuffer(data, static_cast<int64_t>(size));
    At += size;
  }
  void U16(uint16_t v) {
    uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    Bytes(b, 2);
  }
  void U32(uint32_t v) {
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                    static_cast<uint8_t>(v >> 24)};
    Bytes(b, 4);
  }

 private:
  TStream& Stream;
  uint64_t At = 0;
};

// SHORT where the value fits, LONG beyond (images wider or taller than 65535).
TEntry SizeEntry(uint16_t tag, uint32_t value) {
  return {tag, static_cast<uint16_t>(value > 0xFFFF ? ttLong : ttShort), 1, value};
}

}  // namespace

TTiffStrips TiffStrips(int height, int64_t n) {
  TTiffStrips s;
  s.RowsPerStrip = std::max(1, static_cast<int>(height / std::max<int64_t>(n, 1)));
  s.Count = height / s.RowsPerStrip + (height % s.RowsPerStrip != 0 ? 1 : 0);
  return s;
}

void WriteTiff(TTiff& tiff, TStream& stream) {
  if (tiff.GetEmpty() || tiff.GetWidth() == 0 || tiff.GetHeight() == 0) throw EInvalidGraphicOperation(SEmptyTiff);
  TTiff converted;
  const TTiff* source = &tiff;
  TPixelFormat format = tiff.GetPixelFormat();
  if (format == pf32bit) throw EInvalidGraphicOperation(STiff32Bit);
  if (format != pf1bit && format != pf8bit && format != pf16bit && format != pf24bit) {
    // Depths without a TIFF kind of their own are widened first.
    converted.Assign(&tiff);
    converted.SetPixelFormat(format == pf15bit ? pf24bit : pf8bit);
    source = &converted;
    format = converted.GetPixelFormat();
  }
  const TTiff& image = *source;
  const int width = image.GetWidth();
  const int height = image.GetHeight();

  TBigBitmap black;
  TKind kind;
  std::vector<TPaletteEntry> colors(256);
  bool blackIsZero = true;
  if (tiff.KChannel) {
    kind = kCmyk;
    if (tiff.KChannel->GetWidth() != width || tiff.KChannel->GetHeight() != height)
      throw EInvalidGraphicOperation(SBlackChannelSize);
    black.Assign(tiff.KChannel.get());
    if (black.GetPixelFormat() != pf8bit) black.SetPixelFormat(pf8bit);
    if (format != pf24bit) {
      converted.Assign(&image);
      converted.SetPixelFormat(pf24bit);
      source = &converted;
    }
  } else if (format == pf1bit) {
    kind = kBilevel;
    // Photometric follows which of the two colours is the darker one.
    std::vector<TRGBQuad> table = image.ColorTable();
    if (table.size() >= 2) {
      auto luma = [](const TRGBQuad& q) { return int{q.rgbRed} * 299 + int{q.rgbGreen} * 587 + int{q.rgbBlue} * 114; };
      blackIsZero = luma(table[0]) <= luma(table[1]);
    }
  } else if (format == pf16bit) {
    kind = kGray16;
  } else if (format == pf24bit) {
    kind = kRgb;
  } else {
    std::vector<TRGBQuad> table = image.ColorTable();
    for (size_t i = 0; i < table.size() && i < 256; ++i) colors[i] = ToPaletteEntry(table[i]);
    const bool gray = std::all_of(colors.begin(), colors.end(),
                                  [](const TPaletteEntry& e) { return e.peRed == e.peGreen && e.peGreen == e.peBlue; });
    kind = gray ? kGray : kPalette;
  }
  const TTiff& pixels = *source;

  int64_t rowBytes = 0;
  int64_t n = 0;
  const int64_t area = int64_t{width} * height;
  switch (kind) {
    case kBilevel: rowBytes = (int64_t{width} + 7) / 8; n = rowBytes * height / 8192; break;
    case kGray:
    case kPalette: rowBytes = width; n = area / 8192; break;
    case kGray16: rowBytes = 2 * int64_t{width}; n = area / 4096; break;
    case kRgb: rowBytes = 3 * int64_t{width}; n = 3 * area / 8192; break;
    case kCmyk: rowBytes = 4 * int64_t{width}; n = area / 2048; break;
  }
  const TTiffStrips strips = TiffStrips(height, n);
  if (rowBytes * height > UINT32_MAX - 65536) throw EInvalidGraphicOperation("Image is too large for a TIFF file");

  TWriter out(stream);
  out.Bytes("II", 2);
  out.U16(42);
  out.U32(0);  // directory offset, patched at the end

  // The comment with a terminator inside the 380 bytes.
  std::array<char, TiffCommentSize> comment = tiff.CommentBuffer();
  comment.back() = '\0';
  const auto textCount = static_cast<uint32_t>(strnlen(comment.data(), comment.size()) + 1);
  uint32_t colorMapAt = 0, descriptionAt = 0, xAt = 0, yAt = 0, bitsAt = 0;
  auto resolutions = [&] {
    xAt = out.Position();
    out.U32(877);
    out.U32(10);
    yAt = out.Position();
    out.U32(877);
    out.U32(10);
  };
  auto software = [&] { out.Bytes(Software, sizeof Software); };
  auto description = [&] {
    descriptionAt = out.Position();
    out.Bytes(comment.data(), comment.size());
  };
  switch (kind) {
    case kBilevel:
    case kGray:
      resolutions();
      software();
      description();
      break;
    case kPalette:
      colorMapAt = out.Position();
      for (int c = 0; c < 3; ++c)
        for (const auto& e : colors) out.U16(static_cast<uint16_t>((c == 0 ? e.peRed : c == 1 ? e.peGreen : e.peBlue) * 256));
      resolutions();
      software();
      description();
      break;
    case kGray16:
      descriptionAt = out.Position();
      out.U32(image.GetBitMask());
      out.Bytes(comment.data(), comment.size());
      resolutions();
      bitsAt = out.Position();
      for (int i = 0; i < 3; ++i) out.U16(8);
      software();
      break;
    case kRgb:
    case kCmyk:
      description();
      resolutions();
      bitsAt = out.Position();
      for (int i = 0; i < (kind == kCmyk ? 4 : 3); ++i) out.U16(8);
      software();
      break;
  }

  // The rows, top row first.
  std::vector<uint32_t> offsets, counts;
  std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
  TRowProgress progress(tiff, height, "Saving");
  progress.Start("Start Saving", TRect{0, 0, width, 0});
  for (int y = 0; y < height; ++y) {
    if (y % strips.RowsPerStrip == 0) {
      offsets.push_back(out.Position());
      counts.push_back(static_cast<uint32_t>(std::min(strips.RowsPerStrip, height - y) * rowBytes));
    }
    const uint8_t* src = pixels.GetScanline(y);
    switch (kind) {
      case kBilevel:
      case kGray:
      case kPalette:
      case kGray16: out.Bytes(src, row.size()); break;
      case kRgb:
        for (int x = 0; x < width; ++x) {
          row[3 * x] = src[3 * x + 2];
          row[3 * x + 1] = src[3 * x + 1];
          row[3 * x + 2] = src[3 * x];
        }
        out.Bytes(row.data(), row.size());
        break;
      case kCmyk: {
        const uint8_t* k = static_cast<const TBigBitmap&>(black).GetScanline(y);
        for (int x = 0; x < width; ++x) {
          row[4 * x] = static_cast<uint8_t>(255 - src[3 * x + 2]);
          row[4 * x + 1] = static_cast<uint8_t>(255 - src[3 * x + 1]);
          row[4 * x + 2] = static_cast<uint8_t>(255 - src[3 * x]);
          row[4 * x + 3] = static_cast<uint8_t>(255 - k[x]);
        }
        out.Bytes(row.data(), row.size());
        break;
      }
    }
    progress.Step(1, TRect{0, 0, width, y});
  }

  uint32_t offsetsValue = offsets[0], countsValue = counts[0];
  if (offsets.size() > 1) {
    offsetsValue = out.Position();
    for (uint32_t v : offsets) out.U32(v);
    countsValue = out.Position();
    for (uint32_t v : counts) out.U32(v);
  }
  const auto stripCount = static_cast<uint32_t>(offsets.size());
  const uint32_t softwareText = out.Position();
  out.Bytes(Software, sizeof Software);
  out.Bytes("", 1);

  std::vector<TEntry> entries;
  if (kind != kGray && kind != kBilevel) entries.push_back({tagNewSubfileType, ttLong, 1, 0});
  entries.push_back(SizeEntry(tagImageWidth, static_cast<uint32_t>(width)));
  entries.push_back(SizeEntry(tagImageLength, static_cast<uint32_t>(height)));
  switch (kind) {
    case kBilevel: entries.push_back({tagBitsPerSample, ttShort, 1, 1}); break;
    case kGray:
    case kPalette: entries.push_back({tagBitsPerSample, ttShort, 1, 8}); break;
    case kGray16: entries.push_back({tagBitsPerSample, ttShort, 1, 16}); break;
    case kRgb: entries.push_back({tagBitsPerSample, ttShort, 3, bitsAt}); break;
    case kCmyk: entries.push_back({tagBitsPerSample, ttShort, 4, bitsAt}); break;
  }
  entries.push_back({tagCompression, ttShort, 1, 1});
  const uint32_t photometric = kind == kBilevel ? (blackIsZero ? 1 : 0)
                               : kind == kPalette ? 3
                               : kind == kRgb     ? 2
                               : kind == kCmyk    ? 5
                                                  : 1;
  entries.push_back({tagPhotometricInterpretation, ttShort, 1, photometric});
  // Text of up to 4 bytes sits in the entry itself, as the standard asks; a
  // 16-bit description holds the mask too, so it is never that short.
  const uint32_t descriptionCount = kind == kGray16 ? 4 + textCount : textCount;
  uint32_t descriptionValue = descriptionAt;
  if (descriptionCount <= 4) {
    descriptionValue = 0;
    for (uint32_t i = 0; i < textCount; ++i) descriptionValue |= uint32_t{static_cast<uint8_t>(comment[i])} << (8 * i);
  }
  entries.push_back({tagImageDescription, ttAscii, descriptionCount, descriptionValue});
  const bool palette = kind == kPalette;
  // The palette rows are one contiguous block, described as a single strip.
  entries.push_back({tagStripOffsets, ttLong, palette ? 1 : stripCount, palette ? offsets[0] : offsetsValue});
  entries.push_back({tagSamplesPerPixel, ttShort, 1, kind == kRgb ? 3u : kind == kCmyk ? 4u : 1u});
  entries.push_back({tagRowsPerStrip, ttLong, 1, static_cast<uint32_t>(palette ? height : strips.RowsPerStrip)});
  entries.push_back({tagStripByteCounts, ttLong, palette ? 1 : stripCount,
                     palette ? static_cast<uint32_t>(int64_t{width} * height) : countsValue});
  entries.push_back({tagXResolution, ttRational, 1, xAt});
  entries.push_back({tagYResolution, ttRational, 1, yAt});
  if (kind == kRgb || kind == kCmyk) entries.push_back({tagPlanarConfiguration, ttShort, 1, 1});
  entries.push_back({tagResolutionUnit, ttShort, 1, 2});
  entries.push_back({tagSoftware, ttAscii, sizeof Software + 1, softwareText});
  if (palette) entries.push_back({tagColorMap, ttShort, 768, colorMapAt});

  const uint32_t directoryAt = out.Position();
  out.U16(static_cast<uint16_t>(entries.size()));
  for (const TEntry& e : entries) {
    out.U16(e.Tag);
    out.U16(e.Type);
    out.U32(e.Count);
    if (e.Type == ttShort && e.Count == 1) {
      out.U16(static_cast<uint16_t>(e.Value));
      out.U16(0);
    } else {
      out.U32(e.Value);
    }
  }
  out.U32(0);
  stream.Seek(4, soBeginning);
  const uint8_t at[4] = {static_cast<uint8_t>(directoryAt), static_cast<uint8_t>(directoryAt >> 8),
                         static_cast<uint8_t>(directoryAt >> 16), static_cast<uint8_t>(directoryAt >> 24)};
  stream.WriteBuffer(at, 4);
  stream.Seek(0, soEnd);
  progress.End(100, "All Done", TRect{0, 0, width, height});
}
