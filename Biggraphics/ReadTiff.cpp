/*
 * Loads the first directory of a parsed TIFF file into a TTiff bitmap. Evaluate turns the
 * directory's tags into a TLayout and refuses any combination it does not support. CheckStrips
 * then tests the strip table against the file size, and only after both pass is a fresh bitmap
 * sized. GatherStrips reads each strip, reverses bits, decodes LZW, swaps bytes and undoes the
 * predictor, then hands each row to a lambda that converts it to the bitmap's pixel format. For
 * CMYK, the K samples go to a separate bitmap. The description is read last, and the finished
 * image is assigned into the caller's object.
 */
#include "ReadTiff.h"

#include "GraphicCompression.h"
#include "ReadGuard.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Photometric 0 and 1 give bilevel or gray depending on the bit depth, 2 gives RGB, 3 gives
// palette, and 5 gives CMYK.
enum TTiffKind { tkBilevel, tkGray, tkPalette, tkRgb, tkCmyk };

// What the directory says about the pixels, checked before anything is allocated.
struct TLayout {
  TTiffKind Kind = tkGray;
  // After Evaluate this is one of 0, 1, 2, 3 or 5; 0 inverts gray values and swaps the bilevel
  // palette.
  int Photometric = 1;
  int Width = 0;
  int Height = 0;
  int Bits = 8;             // bits of one sample
  int Samples = 1;          // samples per pixel, extra samples included
  // Only 1 (none) and 5 (LZW) get past Evaluate.
  int Compression = 1;
  int Predictor = 1;
  // A value of 2 reverses the bits of every byte of a strip before decoding; any other value
  // leaves the bytes as they are.
  int FillOrder = 1;
  // Evaluate leaves this between 1 and Height, so the strip arithmetic never divides by zero.
  int64_t RowsPerStrip = 0;
  int64_t FileRowBytes = 0;  // ceil(width × bits × samples ÷ 8)
};

// Swaps the nibbles, then the bit pairs, then neighbouring bits: 0x01 becomes 0x10, then 0x40,
// then 0x80.
uint8_t ReverseBits(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Value gives nothing for an absent tag, a zero count or a type other than BYTE, SHORT or LONG,
// and each of these cases throws `error`.
uint32_t Required(const TGraphicTiff& ifd, uint16_t tag, const char* error) {
  auto value = ifd.Value(tag);
  if (!value) throw EInvalidGraphicOperation(error);
  return *value;
}

// BitsPerSample: one value for all samples, or one per sample. All samples
// must have the same depth; a mixed file is refused with `error`.
int SampleBits(const TGraphicTiff& ifd, int samples, const char* error) {
  const TTiffEntry* entry = ifd.Find(tagBitsPerSample);
  if (entry == nullptr || entry->Count == 0) throw EInvalidGraphicOperation(STagBitsPerSample);
  std::vector<uint32_t> bits;
  try {
    bits = ifd.Values(*entry);
  } catch (const EReadError&) {
    throw EInvalidGraphicOperation(STagBitsPerSample);
  }
  // A single value covers every sample. Otherwise only the first `samples` values are compared, so
  // with 3 samples the list 8,8,8,16 passes as 8 bits.
  const size_t used = bits.size() == 1 ? 1 : std::min<size_t>(bits.size(), static_cast<size_t>(samples));
  for (size_t i = 1; i < used; ++i)
    if (bits[i] != bits[0]) throw EInvalidGraphic(error);
  // Capped at 64 so that later products of bits, samples and width stay small.
  return static_cast<int>(std::min<uint32_t>(bits[0], 64));
}

// Every failed test throws, and nothing is allocated here. The pixel dimensions are checked last,
// after the format is known to be supported.
TLayout Evaluate(const TGraphicTiff& ifd) {
  TLayout l;
  const uint32_t photometric = Required(ifd, tagPhotometricInterpretation, STagPhotometric);
  // Photometric values above 5, and 4, have no reader.
  if (photometric > 5 || photometric == 4)
    throw EInvalidGraphicOperation(SEvalPhotometric + std::to_string(photometric));
  l.Photometric = static_cast<int>(photometric);
  const uint32_t width = Required(ifd, tagImageWidth, STagImageWidth);
  const uint32_t height = Required(ifd, tagImageLength, STagImageHeight);
  // Compression 1 is the standard's default when the tag is absent.
  l.Compression = static_cast<int>(ifd.Value(tagCompression).value_or(1));
  // Clamped to 1..64, so a zero or huge SamplesPerPixel cannot reach the row arithmetic.
  l.Samples = static_cast<int>(std::clamp<uint32_t>(ifd.Value(tagSamplesPerPixel).value_or(1), 1, 64));
  l.Predictor = static_cast<int>(ifd.Value(tagPredictor).value_or(1));
  l.FillOrder = static_cast<int>(ifd.Value(tagFillOrder).value_or(1));
  // Gray images with another compression are not refused in the switch; the test after it catches
  // them.
  const bool compressionKnown = l.Compression == 1 || l.Compression == 5;

  switch (photometric) {
    case 0:
    case 1:
      l.Bits = SampleBits(ifd, l.Samples, SGrayBits);
      if (l.Bits == 1) {
        l.Kind = tkBilevel;
        if (!compressionKnown) throw EInvalidGraphic(SCompressedBilevel);
      } else {
        l.Kind = tkGray;
        if (l.Bits != 4 && l.Bits != 8 && l.Bits != 16) throw EInvalidGraphic(SGrayBits);
      }
      break;
    case 3:
      l.Kind = tkPalette;
      if (!compressionKnown) throw EInvalidGraphic(SCompressedPalette);
      l.Bits = SampleBits(ifd, l.Samples, SPaletteBits);
      if (l.Bits != 1 && l.Bits != 4 && l.Bits != 8) throw EInvalidGraphic(SPaletteBits);
      if (ifd.Find(tagColorMap) == nullptr) throw EInvalidGraphicOperation(STagColorMap);
      break;
    case 2:
      l.Kind = tkRgb;
      if (!compressionKnown) throw EInvalidGraphic(SCompressedRgb);
      l.Bits = SampleBits(ifd, l.Samples, SRgbBits);
      if (l.Bits != 8 && l.Bits != 16) throw EInvalidGraphic(SRgbBits);
      if (l.Samples < 3) throw EInvalidGraphic(SSamplesNotSupported);
      break;
    default:
      l.Kind = tkCmyk;
      if (!compressionKnown) throw EInvalidGraphic(SCompressedCmyk);
      l.Bits = SampleBits(ifd, l.Samples, SCmykBits);
      if (l.Bits != 8) throw EInvalidGraphic(SCmykBits);
      if (l.Samples < 4) throw EInvalidGraphic(SSamplesNotSupported);
      break;
  }
  if (!compressionKnown) throw EInvalidGraphic(SCompressionNotSupported);
  // Packed samples below 8 bits leave no room for extra samples.
  if (l.Bits < 8 && l.Samples != 1) throw EInvalidGraphic(SSamplesNotSupported);
  if (l.Samples > 1 && ifd.Value(tagPlanarConfiguration).value_or(1) == 2) throw EInvalidGraphic(SPlanarNotSupported);
  if (const TTiffEntry* format = ifd.Find(tagSampleFormat)) {
    std::vector<uint32_t> formats;
    try {
      formats = ifd.Values(*format);
    } catch (const EReadError&) {
      throw EInvalidGraphic(SSampleFormatNotSupported);
    }
    for (uint32_t f : formats)
      if (f != 1) throw EInvalidGraphic(SSampleFormatNotSupported);
  }
  if (l.Predictor != 1 && l.Predictor != 2) throw EInvalidGraphic(SPredictorNotSupported);
  if (l.Predictor == 2 && l.Bits != 8 && l.Bits != 16) throw EInvalidGraphic(SPredictorNotSupported);
  if (ifd.Find(tagTileWidth) != nullptr && ifd.Find(tagStripOffsets) == nullptr)
    throw EInvalidGraphic(STilesNotSupported);

  // RGB and CMYK become 24-bit bitmaps, so the scanline limit is checked for the output depth
  // rather than for 16-bit or extra samples.
  const int storedBits = l.Kind == tkRgb || l.Kind == tkCmyk ? 24 : l.Bits;
  // This check guarantees that width and height fit in int before the casts below.
  CheckImageDimensions(width, height, storedBits, InvalidTiffText(ifd.Owner->FileName()).c_str());
  l.Width = static_cast<int>(width);
  l.Height = static_cast<int>(height);
  // For example, width 10 at 1 bit and 1 sample gives (10 + 7) / 8 = 2 bytes, and 8-bit RGB gives
  // 30.
  l.FileRowBytes = (int64_t{l.Width} * l.Bits * l.Samples + 7) / 8;
  // RowsPerStrip defaults to the whole image; larger values mean the same.
  const uint32_t rows = ifd.Value(tagRowsPerStrip).value_or(height);
  l.RowsPerStrip = rows == 0 || rows > height ? height : rows;
  return l;
}

// The number of strips the rows fill, after checking every one against the
// file before anything is allocated: strips inside the file, their bytes
// together no more than the file holds, and enough bytes (or, for LZW, enough
// codes) for the rows each strip must give.
int64_t CheckStrips(const TGraphicTiff& ifd, const TLayout& l) {
  const TFileTiff& file = *ifd.Owner;
  // This is the ceiling of Height / RowsPerStrip: 100 rows at 30 per strip give 4 strips, and the
  // last one holds 10 rows.
  const int64_t strips = (l.Height + l.RowsPerStrip - 1) / l.RowsPerStrip;
  // StripsMatch is set only when offsets and byte counts are present in equal, nonzero numbers.
  // Table entries beyond `strips` are ignored.
  if (!ifd.StripsMatch || ifd.StripCount() < strips) throw EInvalidGraphic(SStripTable);
  int64_t total = 0;
  for (int64_t i = 0; i < strips; ++i) {
    const TStripInfo& s = ifd.Strips[i];
    const int64_t rows = std::min(l.RowsPerStrip, l.Height - i * l.RowsPerStrip);
    const int64_t need = rows * l.FileRowBytes;
    // The sum is taken in 64 bits, so an offset near 2^32 plus a count cannot wrap past the size
    // test.
    if (int64_t{s.StripOffsets} + s.StripByteCounts > file.FileSize())
      throw EInvalidGraphicOperation(SStripShortRead);
    total += s.StripByteCounts;
    // An uncompressed strip may hold more than its rows; GatherStrips reads only `need` bytes of
    // it.
    if (l.Compression == 1 && s.StripByteCounts < need) throw EInvalidGraphic(SStripTooShort);
    // Refuses an LZW strip whose bytes could not expand to the rows it must give, so the decode
    // buffer is never sized by a count the data cannot back.
    if (l.Compression == 5 && static_cast<uint64_t>(need) > TLZW::MaxDecodedSize(s.StripByteCounts))
      throw EInvalidGraphic(SLzwCorrupt);
  }
  if (total > file.FileSize()) throw EInvalidGraphicOperation(SStripShortRead);
  return strips;
}

// Feeds the rows of every strip, decoded and in host order, to `take`
// (row index, file row bytes), top row first.
void GatherStrips(TTiff& tiff, const TGraphicTiff& ifd, const TLayout& l, int64_t strips,
                  const std::function<void(int, uint8_t*)>& take) {
  const TFileTiff& file = *ifd.Owner;
  // The decoder and both buffers are reused from strip to strip; each is resized to the current
  // strip.
  TLZW lzw;
  std::vector<uint8_t> raw;
  std::vector<uint8_t> rows;
  // Progress advances once every threshold + 1 strips. With 1000 strips that is every 11 strips.
  // steps / 2 is capped at 50, so the load covers 0..50 and ReadTiffImage reports the rest.
  const int64_t threshold = strips / 100;
  int64_t sinceStep = 0;
  int steps = 0;
  tiff.Progress(psStarting, 0, false, TRect{}, "Start Loading");
  for (int64_t i = 0; i < strips; ++i) {
    const TStripInfo& s = ifd.Strips[i];
    const int64_t stripRows = std::min(l.RowsPerStrip, l.Height - i * l.RowsPerStrip);
    const int64_t need = stripRows * l.FileRowBytes;
    // An uncompressed strip reads only the bytes its rows use, while an LZW strip reads its whole
    // byte count.
    const int64_t take_bytes = l.Compression == 1 ? need : s.StripByteCounts;
    raw.resize(static_cast<size_t>(take_bytes));
    file.ReadAt(s.StripOffsets, raw.data(), take_bytes);
    if (l.FillOrder == 2)
      for (auto& b : raw) b = ReverseBits(b);
    uint8_t* data = raw.data();
    if (l.Compression == 5) {
      rows.resize(static_cast<size_t>(need));
      // The decoded output must fill all `need` bytes; a decode that fails throws instead of
      // passing short rows on.
      if (!lzw.Decode(raw.data(), raw.size(), rows.data(), rows.size())) throw EInvalidGraphic(SLzwCorrupt);
      data = rows.data();
    }
    for (int64_t r = 0; r < stripRows; ++r) {
      uint8_t* row = data + r * l.FileRowBytes;
      if (l.Bits == 16) {
        auto* words = reinterpret_cast<uint16_t*>(row);
        const int64_t count = l.FileRowBytes / 2;
        // Bytes are swapped only for a big-endian file; little-endian samples are left as stored.
        if (file.BigEndian()) {
          for (int64_t k = 0; k < count; ++k) {
            uint16_t v;
            std::memcpy(&v, row + 2 * k, 2);
            v = static_cast<uint16_t>(v << 8 | v >> 8);
            std::memcpy(row + 2 * k, &v, 2);
          }
        }
        // The prediction is undone after the swap, because the differences are numeric values of
        // the samples.
        if (l.Predictor == 2) {
          // Differences are taken per 16-bit sample, against the same sample of
          // the pixel before.
          for (int64_t k = l.Samples; k < count; ++k) {
            uint16_t a, b;
            std::memcpy(&a, words + k - l.Samples, 2);
            std::memcpy(&b, words + k, 2);
            b = static_cast<uint16_t>(a + b);
            std::memcpy(words + k, &b, 2);
          }
        }
      } else if (l.Predictor == 2) {
        // Each byte is added to the byte one pixel earlier: with 3 samples, the row 10,20,30,1,2,3
        // becomes 10,20,30,11,22,33.
        for (int64_t k = l.Samples; k < l.FileRowBytes; ++k) row[k] = static_cast<uint8_t>(row[k] + row[k - l.Samples]);
      }
      // The row index is the strip's first row plus r, so rows arrive top first.
      take(static_cast<int>(i * l.RowsPerStrip + r), row);
    }
    if (++sinceStep > threshold) {
      sinceStep = 0;
      ++steps;
      tiff.Progress(psRunning, static_cast<uint8_t>(std::min(steps / 2, 50)), false, TRect{}, "Loading...");
    }
  }
}

// Spreads `entries` levels evenly over 0..255; 16 entries give i × 17, that is 0, 17, …, 255.
// `entries` must be at least 2.
std::unique_ptr<TPalette> GrayTable(int entries) {
  auto palette = std::make_unique<TPalette>();
  palette->Entries.resize(entries);
  for (int i = 0; i < entries; ++i) {
    auto v = static_cast<uint8_t>(i * 255 / (entries - 1));
    palette->Entries[i] = {v, v, v, 0};
  }
  return palette;
}

std::unique_ptr<TPalette> ColorMapTable(const TGraphicTiff& ifd) {
  // Evaluate has already refused a palette image without a ColorMap, so Find returns an entry
  // here.
  const TTiffEntry& entry = *ifd.Find(tagColorMap);
  // A count that is no multiple of 3 still names a table of its rounded-up
  // size, so 770 values are refused as 257 colours; missing values are 0.
  const uint32_t n = static_cast<uint32_t>((uint64_t{entry.Count} + 2) / 3);
  if (n < 1) throw EInvalidGraphic(STableTooSmall);
  if (n > 256) throw EInvalidGraphic(STableTooLarge);
  std::vector<uint32_t> values;
  try {
    values = ifd.Values(entry);
  } catch (const EReadError&) {
    throw EInvalidGraphicOperation(STagColorMap);
  }
  // Missing values are padded with 0, so all three channel runs are 3 × n values long.
  values.resize(size_t{3} * n, 0);
  auto palette = std::make_unique<TPalette>();
  palette->Entries.resize(n);
  // The ColorMap stores every red, then every green, then every blue as 16-bit values, and the
  // high byte is kept: 0xFFFF becomes 255 and 0x8000 becomes 128.
  for (uint32_t i = 0; i < n; ++i)
    palette->Entries[i] = {static_cast<uint8_t>(values[i] >> 8), static_cast<uint8_t>(values[n + i] >> 8),
                           static_cast<uint8_t>(values[2 * n + i] >> 8), 0};
  return palette;
}

// The description as comment, and for 16-bit images the display bit mask
// that this system's writer puts ahead of it.
bool WrittenByUs(const TGraphicTiff& ifd) {
  // True only for an ASCII Software tag of 10 or 11 values whose first ten bytes match a fixed
  // signature, with or without a trailing NUL.
  const TTiffEntry* software = ifd.Find(tagSoftware);
  if (software == nullptr || software->Type != ttAscii || software->Count < 10 || software->Count > 11) return false;
  std::vector<uint8_t> text = ifd.Bytes(*software);
  return std::memcmp(text.data(), "TESK  WUZ!", 10) == 0;
}

void ReadDescription(TTiff& tiff, const TGraphicTiff& ifd, bool sixteen) {
  auto& comment = tiff.CommentBuffer();
  // The buffer is zeroed first, so a shorter description stays NUL-terminated.
  comment.fill('\0');
  uint32_t mask = 255;
  const TTiffEntry* entry = ifd.Find(tagImageDescription);
  if (entry != nullptr && TiffTypeSize(entry->Type) == 1 && entry->Count > 0) {
    const TFileTiff& file = *ifd.Owner;
    // A description of at most 4 bytes sits inside the entry's field; -1 marks that case.
    const int64_t offset = entry->Count <= 4 ? int64_t{-1} : int64_t{file.Get32(entry->Field.data())};
    // Up to `count` bytes of the description from `skip` on, cut at the end of the file.
    auto bytesAt = [&](int64_t skip, int64_t count) {
      std::vector<uint8_t> bytes;
      if (offset < 0) {
        for (int64_t i = skip; i < std::min<int64_t>(count + skip, 4); ++i) bytes.push_back(entry->Field[i]);
        return bytes;
      }
      // The read is clipped at the end of the file, so a description that runs past it yields
      // fewer bytes instead of a read error.
      const int64_t room = std::max<int64_t>(0, file.FileSize() - offset - skip);
      bytes.resize(static_cast<size_t>(std::clamp<int64_t>(count, 0, room)));
      if (!bytes.empty()) file.ReadAt(offset + skip, bytes.data(), static_cast<int64_t>(bytes.size()));
      return bytes;
    };
    std::vector<uint8_t> text = bytesAt(0, std::min<int64_t>(entry->Count, TiffCommentSize));
    if (sixteen) {
      // The mask ahead of the comment: in the description itself (files of
      // the first writers, whose description starts with it), or at offset 8
      // of a file of this writer, whose description is the comment alone.
      std::vector<uint8_t> head = offset >= 0 ? bytesAt(0, 4) : std::vector<uint8_t>{};
      // A leading 32-bit value up to 65534 is taken as the mask, with 0 standing for 255. The
      // comment is then read again from 4 bytes on. An inline description never has this head.
      if (head.size() == 4 && file.Get32(head.data()) <= 65534) {
        const uint32_t value = file.Get32(head.data());
        mask = value == 0 ? 255 : value;
        text = bytesAt(4, TiffCommentSize);
      } else if (WrittenByUs(ifd)) {
        uint8_t at8[4];
        // Reads the 4 bytes at file offset 8, just after the 8-byte header.
        file.ReadAt(8, at8, 4);
        if (file.Get32(at8) <= 65534) mask = file.Get32(at8) == 0 ? 255 : file.Get32(at8);
      }
    }
    if (!text.empty()) std::memcpy(comment.data(), text.data(), std::min<size_t>(text.size(), TiffCommentSize));
  }
  // Only 16-bit images get a mask, and it is 255 unless one of the branches above found one.
  if (sixteen) tiff.SetBitMask(mask);
}

}  // namespace

// For example, "a.tif" gives "<a.tif> is not a valid TIFF file".
std::string InvalidTiffText(const std::string& name) { return "<" + name + "> is not a valid TIFF file"; }

// Only the first directory is read. Any directories chained after it are ignored.
void ReadTiffImage(TTiff& tiff, const TFileTiff& file) {
  if (!file.Valid() || file.Directories().empty()) throw EInvalidGraphic(InvalidTiffText(file.FileName()));
  const TGraphicTiff& ifd = *file.Directories().front();
  if (ifd.Error) throw EInvalidGraphic(InvalidTiffText(file.FileName()));
  // Evaluate and CheckStrips run before any bitmap is sized, so refused input allocates nothing.
  const TLayout l = Evaluate(ifd);
  const int64_t strips = CheckStrips(ifd, l);

  // The image is built in a separate object, so the caller's `tiff` stays unchanged if anything
  // throws before the Assign at the end.
  TTiff loaded;
  loaded.OnProgress = tiff.OnProgress;
  std::unique_ptr<TPalette> palette;
  TPixelFormat format = pf8bit;
  switch (l.Kind) {
    case tkBilevel: {
      format = pf1bit;
      palette = std::make_unique<TPalette>();
      const TPaletteEntry white{255, 255, 255, 0}, black{0, 0, 0, 0};
      // With WhiteIsZero (Photometric 0), index 0 is white; otherwise index 0 is black.
      palette->Entries = l.Photometric == 0 ? std::vector{white, black} : std::vector{black, white};
      break;
    }
    case tkGray:
      format = l.Bits == 4 ? pf4bit : l.Bits == 8 ? pf8bit : pf16bit;
      palette = GrayTable(l.Bits == 4 ? 16 : 256);
      break;
    case tkPalette:
      format = l.Bits == 1 ? pf1bit : l.Bits == 4 ? pf4bit : pf8bit;
      palette = ColorMapTable(ifd);
      break;
    case tkRgb:
    case tkCmyk: format = pf24bit; break;
  }

  try {
    loaded.SetPixelFormat(format);
    loaded.SetWidth(l.Width);
    loaded.SetHeight(l.Height);
    if (palette) loaded.SetPalette(std::move(palette));
  } catch (const std::bad_alloc&) {
    // A failed bitmap allocation is reported as a graphic error rather than as bad_alloc.
    throw EInvalidGraphicOperation(SOutOfMemory);
  }
  // The K channel gets its own 8-bit gray bitmap; the 24-bit image holds only the inverted C, M
  // and Y.
  TBigBitmap black;
  if (l.Kind == tkCmyk) {
    black.SetPixelFormat(pf8bit);
    black.SetWidth(l.Width);
    black.SetHeight(l.Height);
    black.SetPalette(CreateGrayPalette());
  }

  const int w = l.Width;
  const int spp = l.Samples;
  // WhiteIsZero gray images are turned into the black-is-zero values every
  // other part of the system expects.
  const bool invert = l.Kind == tkGray && l.Photometric == 0;
  GatherStrips(loaded, ifd, l, strips, [&](int y, uint8_t* src) {
    uint8_t* dst = loaded.GetScanline(y);
    switch (l.Kind) {
      case tkBilevel:
      case tkPalette:
        std::memcpy(dst, src, static_cast<size_t>(l.FileRowBytes));
        break;
      case tkGray:
        if (l.Bits == 4) {
          // Inverting a byte inverts both of its nibbles, so each 4-bit value n becomes 15 − n.
          for (int64_t k = 0; k < l.FileRowBytes; ++k) dst[k] = invert ? static_cast<uint8_t>(~src[k]) : src[k];
        } else if (l.Bits == 8 && spp == 1 && !invert) {
          // This fast path applies only when a row is exactly the bitmap row, with one sample and
          // no inversion.
          std::memcpy(dst, src, static_cast<size_t>(w));
        } else if (l.Bits == 8) {
          // Only the first sample of each pixel is kept; any extra samples are skipped.
          for (int x = 0; x < w; ++x) dst[x] = invert ? static_cast<uint8_t>(255 - src[x * spp]) : src[x * spp];
        } else {
          for (int x = 0; x < w; ++x) {
            uint16_t v;
            std::memcpy(&v, src + size_t{2} * x * spp, 2);
            if (invert) v = static_cast<uint16_t>(65535 - v);
            std::memcpy(dst + size_t{2} * x, &v, 2);
          }
        }
        break;
      case tkRgb:
        if (l.Bits == 8) {
          for (int x = 0; x < w; ++x) {
            // The bitmap stores blue, green, red, so the first sample goes to the last byte.
            const uint8_t* p = src + size_t(x) * spp;
            dst[3 * x] = p[2];
            dst[3 * x + 1] = p[1];
            dst[3 * x + 2] = p[0];
          }
        } else {
          for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) {
              uint16_t v;
              std::memcpy(&v, src + (size_t(x) * spp + c) * 2, 2);
              // Rounded to the nearest of 256 levels.
              dst[3 * x + 2 - c] = static_cast<uint8_t>((uint32_t{v} * 255 + 32767) / 65535);
            }
          }
        }
        break;
      case tkCmyk: {
        uint8_t* k = black.GetScanline(y);
        for (int x = 0; x < w; ++x) {
          const uint8_t* p = src + size_t(x) * spp;
          // C, M and Y are inverted into red, green and blue, stored blue first. K is not folded
          // into them.
          dst[3 * x] = static_cast<uint8_t>(255 - p[2]);
          dst[3 * x + 1] = static_cast<uint8_t>(255 - p[1]);
          dst[3 * x + 2] = static_cast<uint8_t>(255 - p[0]);
          k[x] = static_cast<uint8_t>(255 - p[3]);
        }
        break;
      }
    }
  });

  // The mask is read only for a 16-bit bitmap, which only 16-bit gray produces.
  ReadDescription(loaded, ifd, format == pf16bit);
  if (l.Kind == tkCmyk) {
    loaded.KChannel = std::make_unique<TBigBitmap>();
    loaded.KChannel->Assign(&black);
  }
  // These two calls finish the progress that GatherStrips left at 50 at most; the last one reports
  // the full image rectangle.
  loaded.Progress(psStarting, 50, false, TRect{}, "Start Loading");
  loaded.Progress(psEnding, 100, false, TRect{0, 0, l.Width, l.Height}, "All Done");
  loaded.OnProgress = nullptr;
  tiff.Assign(&loaded);
  // Set whenever the result has a palette, which every format except 24-bit has.
  if (tiff.GetPalette() != nullptr) tiff.PaletteModified = true;
  tiff.Changed();
}
