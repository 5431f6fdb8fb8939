#include "ReadTiff.h"

#include "FaxDecoder.h"
#include "GraphicCompression.h"
#include "Jpeg.h"
#include "ReadGuard.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace {

enum TTiffKind { tkBilevel, tkGray, tkPalette, tkRgb, tkCmyk };

// TIFF compression numbers this reader decodes.
enum TTiffCompression {
  tcNone = 1,
  tcFaxRle = 2,
  tcFax3 = 3,
  tcFax4 = 4,
  tcLzw = 5,
  tcJpeg = 7,
  tcDeflate = 8,
  tcPackBits = 32773,
  tcDeflateOld = 32946,
};

// What the directory says about the pixels, checked before anything is
// allocated. The pixels come in pieces: strips (the image's width, a number of
// rows) or tiles; with separate planes each sample has its own pieces.
struct TLayout {
  TTiffKind Kind = tkGray;
  int Photometric = 1;
  int Width = 0;
  int Height = 0;
  int Bits = 8;             // bits of one sample
  int Samples = 1;          // samples per pixel, extra samples included
  int Compression = tcNone;
  int Predictor = 1;
  int FillOrder = 1;
  uint32_t FaxOptions = 0;  // T4Options or T6Options
  bool Tiled = false;
  int Planes = 1;            // 1, or Samples when each sample has its own plane
  int PieceSamples = 1;      // samples per pixel within one piece
  int64_t PieceWidth = 0;    // the image's width for strips
  int64_t PieceHeight = 0;   // RowsPerStrip for strips
  int64_t Across = 1;        // pieces side by side (tiles only)
  int64_t Down = 1;          // rows of pieces
  int64_t PieceRowBytes = 0;  // ceil(PieceWidth × bits × PieceSamples ÷ 8)
  int64_t FileRowBytes = 0;   // ceil(width × bits × samples ÷ 8)
};

uint8_t ReverseBits(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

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
  const size_t used = bits.size() == 1 ? 1 : std::min<size_t>(bits.size(), static_cast<size_t>(samples));
  for (size_t i = 1; i < used; ++i)
    if (bits[i] != bits[0]) throw EInvalidGraphic(error);
  return static_cast<int>(std::min<uint32_t>(bits[0], 64));
}

bool Decodable(int compression) {
  switch (compression) {
    case tcNone: case tcFaxRle: case tcFax3: case tcFax4: case tcLzw: case tcJpeg: case tcDeflate:
    case tcPackBits: case tcDeflateOld:
      return true;
    default:
      return false;
  }
}

bool IsFax(int compression) { return compression == tcFaxRle || compression == tcFax3 || compression == tcFax4; }

// The refusal of a compression this reader does not decode, naming it.
std::string CompressionRefusal(int compression) {
  std::string name;
  switch (compression) {
    case 6: name = "old-style JPEG"; break;
    case 32766: name = "NeXT 2-bit"; break;
    case 32809: name = "ThunderScan"; break;
    case 32909: name = "Pixar log"; break;
    case 34661: name = "JBIG"; break;
    case 34676: name = "SGI LogLuv"; break;
    case 34677: name = "SGI LogL"; break;
    case 34712: name = "JPEG 2000"; break;
    case 34887: name = "LERC"; break;
    case 34925: name = "LZMA"; break;
    case 50000: name = "Zstandard"; break;
    case 50001: name = "WebP"; break;
    case 50002: name = "JPEG XL"; break;
    default: name = std::to_string(compression); break;
  }
  return std::string(SCompressionNotSupported) + ": " + name;
}

// SampleFormat: only unsigned integers; floats and signed samples are named.
void CheckSampleFormat(const TGraphicTiff& ifd) {
  const TTiffEntry* format = ifd.Find(tagSampleFormat);
  if (format == nullptr) return;
  std::vector<uint32_t> formats;
  try {
    formats = ifd.Values(*format);
  } catch (const EReadError&) {
    throw EInvalidGraphic(SSampleFormatNotSupported);
  }
  for (uint32_t f : formats) {
    if (f == 2) throw EInvalidGraphic(SSignedSamples);
    if (f == 3) throw EInvalidGraphic(SFloatSamples);
    if (f != 1 && f != 4) throw EInvalidGraphic(SSampleFormatNotSupported);  // 4: undefined, read as unsigned
  }
}

// Where the pieces lie and how large they are: tiles when the directory has
// a tile width, strips otherwise.
void EvaluatePieces(const TGraphicTiff& ifd, TLayout& l) {
  l.Planes = l.Samples > 1 && ifd.Value(tagPlanarConfiguration).value_or(1) == 2 ? l.Samples : 1;
  l.PieceSamples = l.Planes > 1 ? 1 : l.Samples;
  l.Tiled = ifd.Find(tagTileWidth) != nullptr;
  if (l.Tiled) {
    const int64_t tileWidth = ifd.Value(tagTileWidth).value_or(0);
    const int64_t tileLength = ifd.Value(tagTileLength).value_or(0);
    // Tiles are multiples of 16 wide and long; no larger than the image
    // rounded up to 16 (or 1024), so a forged tile size reserves nothing big.
    auto fits = [](int64_t tile, int64_t side) {
      return tile > 0 && tile % 16 == 0 && tile <= std::max<int64_t>((side + 15) / 16 * 16, 1024);
    };
    if (!fits(tileWidth, l.Width) || !fits(tileLength, l.Height)) throw EInvalidGraphic(STileSize);
    l.PieceWidth = tileWidth;
    l.PieceHeight = tileLength;
    l.Across = (l.Width + tileWidth - 1) / tileWidth;
  } else {
    // RowsPerStrip defaults to the whole image; larger values mean the same.
    const uint32_t rows = ifd.Value(tagRowsPerStrip).value_or(static_cast<uint32_t>(l.Height));
    l.PieceWidth = l.Width;
    l.PieceHeight = rows == 0 || rows > static_cast<uint32_t>(l.Height) ? l.Height : rows;
    l.Across = 1;
  }
  l.Down = (l.Height + l.PieceHeight - 1) / l.PieceHeight;
  l.PieceRowBytes = (l.PieceWidth * l.Bits * l.PieceSamples + 7) / 8;
  l.FileRowBytes = (int64_t{l.Width} * l.Bits * l.Samples + 7) / 8;
}

TLayout Evaluate(const TGraphicTiff& ifd) {
  TLayout l;
  const uint32_t photometric = Required(ifd, tagPhotometricInterpretation, STagPhotometric);
  // Compression 1 is the standard's default when the tag is absent.
  l.Compression = static_cast<int>(ifd.Value(tagCompression).value_or(1));
  if (!Decodable(l.Compression)) throw EInvalidGraphic(CompressionRefusal(l.Compression));
  // YCbCr pixels are read only from JPEG data, which libjpeg turns into RGB.
  const bool ycbcr = photometric == 6 && l.Compression == tcJpeg;
  if ((photometric > 5 && !ycbcr) || photometric == 4)
    throw EInvalidGraphicOperation(SEvalPhotometric + std::to_string(photometric));
  l.Photometric = static_cast<int>(photometric);
  const uint32_t width = Required(ifd, tagImageWidth, STagImageWidth);
  const uint32_t height = Required(ifd, tagImageLength, STagImageHeight);
  l.Samples = static_cast<int>(std::clamp<uint32_t>(ifd.Value(tagSamplesPerPixel).value_or(1), 1, 64));
  l.Predictor = static_cast<int>(ifd.Value(tagPredictor).value_or(1));
  l.FillOrder = static_cast<int>(ifd.Value(tagFillOrder).value_or(1));
  CheckSampleFormat(ifd);

  switch (photometric) {
    case 0:
    case 1:
      l.Bits = SampleBits(ifd, l.Samples, SGrayBits);
      if (l.Bits == 1) {
        l.Kind = tkBilevel;
      } else {
        l.Kind = tkGray;
        if (l.Bits != 4 && l.Bits != 8 && l.Bits != 16) throw EInvalidGraphic(SGrayBits);
      }
      break;
    case 3:
      l.Kind = tkPalette;
      l.Bits = SampleBits(ifd, l.Samples, SPaletteBits);
      if (l.Bits != 1 && l.Bits != 4 && l.Bits != 8) throw EInvalidGraphic(SPaletteBits);
      if (ifd.Find(tagColorMap) == nullptr) throw EInvalidGraphicOperation(STagColorMap);
      break;
    case 2:
    case 6:
      l.Kind = tkRgb;
      l.Bits = SampleBits(ifd, l.Samples, SRgbBits);
      if (l.Bits != 8 && l.Bits != 16) throw EInvalidGraphic(SRgbBits);
      if (l.Samples < 3) throw EInvalidGraphic(SSamplesNotSupported);
      break;
    default:
      l.Kind = tkCmyk;
      l.Bits = SampleBits(ifd, l.Samples, SCmykBits);
      if (l.Bits != 8) throw EInvalidGraphic(SCmykBits);
      if (l.Samples < 4) throw EInvalidGraphic(SSamplesNotSupported);
      break;
  }
  // Fax codes only bilevel pictures; JPEG only 8-bit gray and RGB ones.
  if (IsFax(l.Compression) && (l.Bits != 1 || l.Samples != 1)) throw EInvalidGraphic(SFaxNotBilevel);
  if (l.Compression == tcJpeg && (l.Bits != 8 || (l.Kind != tkGray && l.Kind != tkRgb)))
    throw EInvalidGraphic(SJpegKind);
  // Packed samples below 8 bits leave no room for extra samples.
  if (l.Bits < 8 && l.Samples != 1) throw EInvalidGraphic(SSamplesNotSupported);
  if (l.Predictor != 1 && l.Predictor != 2) throw EInvalidGraphic(SPredictorNotSupported);
  if (l.Predictor == 2 && ((l.Bits != 8 && l.Bits != 16) || l.Compression == tcJpeg))
    throw EInvalidGraphic(SPredictorNotSupported);
  if (l.Compression == tcFax3) l.FaxOptions = ifd.Value(tagT4Options).value_or(0);
  if (l.Compression == tcFax4) l.FaxOptions = ifd.Value(tagT6Options).value_or(0);

  const int storedBits = l.Kind == tkRgb || l.Kind == tkCmyk ? 24 : l.Bits;
  CheckImageDimensions(width, height, storedBits, InvalidTiffText(ifd.Owner->FileName()).c_str());
  l.Width = static_cast<int>(width);
  l.Height = static_cast<int>(height);
  EvaluatePieces(ifd, l);
  // libjpeg turns YCbCr into RGB only when the three components come together.
  if (ycbcr && l.Planes > 1) throw EInvalidGraphic(SYCbCrPlanes);
  return l;
}

// Rows piece number `down` of a plane holds: tiles always hold full tiles,
// the last strip only the rows that are left.
int64_t PieceRows(const TLayout& l, int64_t down) {
  return l.Tiled ? l.PieceHeight : std::min(l.PieceHeight, l.Height - down * l.PieceHeight);
}

// The most bytes `inSize` bytes of the compression can give; pieces whose
// rows need more are corrupt.
uint64_t MaxDecodedSize(const TLayout& l, uint64_t inSize) {
  switch (l.Compression) {
    case tcNone: return inSize;
    case tcLzw: return TLZW::MaxDecodedSize(inSize);
    case tcPackBits: return TPackBits::MaxDecodedSize(inSize);
    case tcJpeg: return MaxJpegPieceBytes(inSize, l.PieceSamples);
    case tcDeflate:
    case tcDeflateOld: return TInflate::MaxDecodedSize(inSize);
    default: {
      const uint64_t rows = TFaxDecoder::MaxRows(inSize);
      const auto rowBytes = static_cast<uint64_t>(l.PieceRowBytes);
      return rows > UINT64_MAX / rowBytes ? UINT64_MAX : rows * rowBytes;
    }
  }
}

const char* CorruptText(const TLayout& l) {
  switch (l.Compression) {
    case tcNone: return SStripTooShort;
    case tcLzw: return SLzwCorrupt;
    case tcPackBits: return SPackBitsCorrupt;
    case tcJpeg: return SJpegCorrupt;
    case tcDeflate:
    case tcDeflateOld: return SDeflateCorrupt;
    default: return SFaxCorrupt;
  }
}

// The pieces of the image, after checking every one against the file before
// anything is allocated: enough of them, inside the file, their bytes
// together no more than the file holds, and each able to give the rows it
// must give.
const std::vector<TStripInfo>& CheckPieces(const TGraphicTiff& ifd, const TLayout& l) {
  const TFileTiff& file = *ifd.Owner;
  const std::vector<TStripInfo>& pieces = l.Tiled ? ifd.Tiles : ifd.Strips;
  const bool match = l.Tiled ? ifd.TilesMatch : ifd.StripsMatch;
  const char* tableError = l.Tiled ? STileTable : SStripTable;
  const uint64_t count = static_cast<uint64_t>(l.Across * l.Down * l.Planes);
  if (!match || pieces.size() < count) throw EInvalidGraphic(tableError);
  const auto size = static_cast<uint64_t>(file.FileSize());
  uint64_t total = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const TStripInfo& s = pieces[i];
    const int64_t down = static_cast<int64_t>(i % static_cast<uint64_t>(l.Across * l.Down)) / l.Across;
    const auto need = static_cast<uint64_t>(PieceRows(l, down) * l.PieceRowBytes);
    if (s.StripOffsets > size || s.StripByteCounts > size - s.StripOffsets)
      throw EInvalidGraphicOperation(SStripShortRead);
    total += s.StripByteCounts;
    if (need > MaxDecodedSize(l, s.StripByteCounts)) throw EInvalidGraphic(CorruptText(l));
  }
  if (total > size) throw EInvalidGraphicOperation(SStripShortRead);
  return pieces;
}

// One decoder of each kind, kept for all pieces of an image.
struct TDecoders {
  explicit TDecoders(const TLayout& l)
      : Fax(l.Compression == tcFax4   ? TFaxDecoder::fxGroup4
            : l.Compression == tcFax3 ? TFaxDecoder::fxGroup3
                                      : TFaxDecoder::fxModifiedHuffman,
            l.FaxOptions, static_cast<int>(l.PieceWidth)) {}
  TLZW Lzw;
  TPackBits PackBits;
  TInflate Inflate;
  // Keeps its lists of colour changes, grown to the longest row, for all pieces.
  TFaxDecoder Fax;
  std::vector<uint8_t> JpegTables;
};

// Decodes one piece of `rows` rows into `out` (rows × PieceRowBytes bytes).
void DecodePiece(const TLayout& l, TDecoders& d, std::vector<uint8_t>& raw, uint8_t* out, int64_t rows) {
  const auto need = static_cast<size_t>(rows * l.PieceRowBytes);
  bool complete = true;
  switch (l.Compression) {
    case tcNone: std::memcpy(out, raw.data(), need); break;
    case tcLzw: complete = d.Lzw.Decode(raw.data(), raw.size(), out, need); break;
    case tcPackBits: complete = d.PackBits.Decode(raw.data(), raw.size(), out, need); break;
    case tcDeflate:
    case tcDeflateOld: complete = d.Inflate.Decode(raw.data(), raw.size(), out, need); break;
    case tcJpeg:
      DecodeJpegPiece(d.JpegTables, raw.data(), raw.size(), l.Photometric == 2, l.PieceSamples,
                      static_cast<int>(l.PieceWidth), static_cast<int>(rows), out);
      break;
    default: complete = d.Fax.Decode(raw.data(), raw.size(), out, static_cast<size_t>(rows)); break;
  }
  if (!complete) throw EInvalidGraphic(CorruptText(l));
}

// Undoes the horizontal predictor on one row of 8-bit samples, `samples` per
// pixel. The running sums stay in registers for the usual pixel sizes, which
// makes this several times faster than summing through memory.
template <int Samples>
void SumDifferencesOf(uint8_t* row, int64_t bytes) {
  uint8_t sum[Samples];
  for (int s = 0; s < Samples; ++s) sum[s] = row[s];
  for (int64_t k = Samples; k + Samples <= bytes; k += Samples)
    for (int s = 0; s < Samples; ++s) row[k + s] = sum[s] = static_cast<uint8_t>(sum[s] + row[k + s]);
}

void SumDifferences8(uint8_t* row, int64_t bytes, int samples) {
  switch (samples) {
    case 1: return SumDifferencesOf<1>(row, bytes);
    case 2: return SumDifferencesOf<2>(row, bytes);
    case 3: return SumDifferencesOf<3>(row, bytes);
    case 4: return SumDifferencesOf<4>(row, bytes);
    default:
      for (int64_t k = samples; k < bytes; ++k) row[k] = static_cast<uint8_t>(row[k] + row[k - samples]);
  }
}

// 16-bit samples to host order and the horizontal predictor undone, on the
// rows of one piece.
void FinishPieceRows(const TLayout& l, bool bigEndian, uint8_t* data, int64_t rows) {
  const int n = l.PieceSamples;
  for (int64_t r = 0; r < rows; ++r) {
    uint8_t* row = data + r * l.PieceRowBytes;
    if (l.Bits == 16) {
      const int64_t count = l.PieceRowBytes / 2;
      if (bigEndian)
        for (int64_t k = 0; k < count; ++k) std::swap(row[2 * k], row[2 * k + 1]);
      if (l.Predictor == 2) {
        // Differences are taken per 16-bit sample, against the same sample of
        // the pixel before.
        for (int64_t k = n; k < count; ++k) {
          uint16_t a, b;
          std::memcpy(&a, row + 2 * (k - n), 2);
          std::memcpy(&b, row + 2 * k, 2);
          b = static_cast<uint16_t>(a + b);
          std::memcpy(row + 2 * k, &b, 2);
        }
      }
    } else if (l.Predictor == 2) {
      SumDifferences8(row, l.PieceRowBytes, n);
    }
  }
}

// Copies the rows of piece `across` of `plane` into the band of file rows.
void PlacePiece(const TLayout& l, const uint8_t* piece, int64_t across, int plane, uint8_t* band, int64_t rows) {
  const int64_t x0 = across * l.PieceWidth;
  const int64_t pixels = std::min(l.PieceWidth, l.Width - x0);
  if (l.Planes == 1) {
    // Tiles are multiples of 16 pixels wide, so every tile starts on a byte.
    const int64_t at = x0 * l.Bits * l.Samples / 8;
    const auto bytes = static_cast<size_t>((pixels * l.Bits * l.Samples + 7) / 8);
    for (int64_t r = 0; r < rows; ++r) std::memcpy(band + r * l.FileRowBytes + at, piece + r * l.PieceRowBytes, bytes);
    return;
  }
  const int b = l.Bits / 8;
  for (int64_t r = 0; r < rows; ++r) {
    const uint8_t* src = piece + r * l.PieceRowBytes;
    uint8_t* dst = band + r * l.FileRowBytes + (x0 * l.Samples + plane) * b;
    for (int64_t x = 0; x < pixels; ++x) std::memcpy(dst + x * l.Samples * b, src + x * b, static_cast<size_t>(b));
  }
}

// Feeds the rows of the image, decoded and in host order, to `take` (row
// index, file row bytes), top row first. The pieces are decoded one row of
// pieces at a time, so no more than one band of rows is held besides the image.
void GatherRows(TTiff& tiff, const TGraphicTiff& ifd, const TLayout& l, const std::vector<TStripInfo>& pieces,
                const std::function<void(int, uint8_t*)>& take) {
  const TFileTiff& file = *ifd.Owner;
  TDecoders decoders(l);
  if (l.Compression == tcJpeg) {
    if (const TTiffEntry* tables = ifd.Find(tagJpegTables)) {
      try {
        decoders.JpegTables = ifd.Bytes(*tables);
      } catch (const EReadError&) {
        throw EInvalidGraphic(SJpegCorrupt);
      }
    }
  }
  std::vector<uint8_t> raw;
  std::vector<uint8_t> piece;
  std::vector<uint8_t> band;
  // A strip of a single plane is its own band.
  const bool direct = l.Across == 1 && l.Planes == 1;
  const int64_t threshold = l.Down / 100;
  int64_t sinceStep = 0;
  int steps = 0;
  tiff.Progress(psStarting, 0, false, TRect{}, "Start Loading");
  for (int64_t down = 0; down < l.Down; ++down) {
    const int64_t rows = PieceRows(l, down);
    const int64_t bandRows = std::min(l.PieceHeight, l.Height - down * l.PieceHeight);
    piece.resize(static_cast<size_t>(rows * l.PieceRowBytes));
    if (!direct) band.resize(static_cast<size_t>(bandRows * l.FileRowBytes));
    for (int plane = 0; plane < l.Planes; ++plane) {
      for (int64_t across = 0; across < l.Across; ++across) {
        const TStripInfo& s = pieces[static_cast<size_t>((plane * l.Down + down) * l.Across + across)];
        const int64_t bytes =
            l.Compression == tcNone ? rows * l.PieceRowBytes : static_cast<int64_t>(s.StripByteCounts);
        raw.resize(static_cast<size_t>(bytes));
        file.ReadAt(static_cast<int64_t>(s.StripOffsets), raw.data(), bytes);
        if (l.FillOrder == 2)
          for (auto& b : raw) b = ReverseBits(b);
        DecodePiece(l, decoders, raw, piece.data(), rows);
        FinishPieceRows(l, file.BigEndian(), piece.data(), bandRows);
        if (!direct) PlacePiece(l, piece.data(), across, plane, band.data(), bandRows);
      }
    }
    uint8_t* rowsAt = direct ? piece.data() : band.data();
    for (int64_t r = 0; r < bandRows; ++r)
      take(static_cast<int>(down * l.PieceHeight + r), rowsAt + r * (direct ? l.PieceRowBytes : l.FileRowBytes));
    if (++sinceStep > threshold) {
      sinceStep = 0;
      ++steps;
      tiff.Progress(psRunning, static_cast<uint8_t>(std::min(steps / 2, 50)), false, TRect{}, "Loading...");
    }
  }
}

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
  const TTiffEntry& entry = *ifd.Find(tagColorMap);
  // A count that is no multiple of 3 still names a table of its rounded-up
  // size, so 770 values are refused as 257 colours; missing values are 0.
  const uint64_t n = entry.Count / 3 + (entry.Count % 3 != 0 ? 1 : 0);
  if (n < 1) throw EInvalidGraphic(STableTooSmall);
  if (n > 256) throw EInvalidGraphic(STableTooLarge);
  std::vector<uint32_t> values;
  try {
    values = ifd.Values(entry);
  } catch (const EReadError&) {
    throw EInvalidGraphicOperation(STagColorMap);
  }
  values.resize(size_t{3} * n, 0);
  auto palette = std::make_unique<TPalette>();
  palette->Entries.resize(n);
  for (uint64_t i = 0; i < n; ++i)
    palette->Entries[i] = {static_cast<uint8_t>(values[i] >> 8), static_cast<uint8_t>(values[n + i] >> 8),
                           static_cast<uint8_t>(values[2 * n + i] >> 8), 0};
  return palette;
}

bool WrittenByUs(const TGraphicTiff& ifd) {
  const TTiffEntry* software = ifd.Find(tagSoftware);
  if (software == nullptr || software->Type != ttAscii || software->Count < 10 || software->Count > 11) return false;
  std::vector<uint8_t> text = ifd.Bytes(*software);
  return std::memcmp(text.data(), "TESK  WUZ!", 10) == 0;
}

// The description as comment, and for 16-bit images the display bit mask
// that this system's writer puts ahead of it. True when the file held a mask.
bool ReadDescription(TTiff& tiff, const TGraphicTiff& ifd, bool sixteen) {
  auto& comment = tiff.CommentBuffer();
  comment.fill('\0');
  uint32_t mask = 255;
  bool stored = false;
  const TTiffEntry* entry = ifd.Find(tagImageDescription);
  if (entry != nullptr && TiffTypeSize(entry->Type) == 1 && entry->Count > 0) {
    const TFileTiff& file = *ifd.Owner;
    const int64_t offset = ifd.Inline(*entry) ? int64_t{-1} : static_cast<int64_t>(std::min<uint64_t>(
                                                                  ifd.ValueOffset(*entry), file.FileSize()));
    // Up to `count` bytes of the description from `skip` on, cut at the end of the file.
    auto bytesAt = [&](int64_t skip, int64_t count) {
      std::vector<uint8_t> bytes;
      if (offset < 0) {
        for (int64_t i = skip; i < std::min<int64_t>(count + skip, file.OffsetSize()); ++i)
          bytes.push_back(entry->Field[i]);
        return bytes;
      }
      const int64_t room = std::max<int64_t>(0, file.FileSize() - offset - skip);
      bytes.resize(static_cast<size_t>(std::clamp<int64_t>(count, 0, room)));
      if (!bytes.empty()) file.ReadAt(offset + skip, bytes.data(), static_cast<int64_t>(bytes.size()));
      return bytes;
    };
    std::vector<uint8_t> text = bytesAt(0, static_cast<int64_t>(std::min<uint64_t>(entry->Count, TiffCommentSize)));
    if (sixteen) {
      // The mask ahead of the comment: in the description itself (files of
      // the first writers, whose description starts with it), or at offset 8
      // of a file of this writer, whose description is the comment alone.
      std::vector<uint8_t> head = offset >= 0 ? bytesAt(0, 4) : std::vector<uint8_t>{};
      if (head.size() == 4 && file.Get32(head.data()) <= 65534) {
        const uint32_t value = file.Get32(head.data());
        mask = value == 0 ? 255 : value;
        stored = true;
        text = bytesAt(4, TiffCommentSize);
      } else if (WrittenByUs(ifd)) {
        uint8_t at8[4];
        file.ReadAt(8, at8, 4);
        if (file.Get32(at8) <= 65534) {
          mask = file.Get32(at8) == 0 ? 255 : file.Get32(at8);
          stored = true;
        }
      }
    }
    if (!text.empty()) std::memcpy(comment.data(), text.data(), std::min<size_t>(text.size(), TiffCommentSize));
  }
  if (sixteen) tiff.SetBitMask(mask);
  return stored;
}

}  // namespace

std::string InvalidTiffText(const std::string& name) { return "<" + name + "> is not a valid TIFF file"; }

void ReadTiffImage(TTiff& tiff, const TFileTiff& file) {
  if (!file.Valid() || file.Directories().empty()) throw EInvalidGraphic(InvalidTiffText(file.FileName()));
  const TGraphicTiff& ifd = *file.Directories().front();
  if (ifd.Error) throw EInvalidGraphic(InvalidTiffText(file.FileName()));
  const TLayout l = Evaluate(ifd);
  const std::vector<TStripInfo>& pieces = CheckPieces(ifd, l);

  TTiff loaded;
  loaded.OnProgress = tiff.OnProgress;
  std::unique_ptr<TPalette> palette;
  TPixelFormat format = pf8bit;
  switch (l.Kind) {
    case tkBilevel: {
      format = pf1bit;
      palette = std::make_unique<TPalette>();
      const TPaletteEntry white{255, 255, 255, 0}, black{0, 0, 0, 0};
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
    throw EInvalidGraphicOperation(SOutOfMemory);
  }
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
  GatherRows(loaded, ifd, l, pieces, [&](int y, uint8_t* src) {
    uint8_t* dst = loaded.GetScanline(y);
    switch (l.Kind) {
      case tkBilevel:
      case tkPalette:
        std::memcpy(dst, src, static_cast<size_t>(l.FileRowBytes));
        break;
      case tkGray:
        if (l.Bits == 4) {
          for (int64_t k = 0; k < l.FileRowBytes; ++k) dst[k] = invert ? static_cast<uint8_t>(~src[k]) : src[k];
        } else if (l.Bits == 8 && spp == 1 && !invert) {
          std::memcpy(dst, src, static_cast<size_t>(w));
        } else if (l.Bits == 8) {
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
          dst[3 * x] = static_cast<uint8_t>(255 - p[2]);
          dst[3 * x + 1] = static_cast<uint8_t>(255 - p[1]);
          dst[3 * x + 2] = static_cast<uint8_t>(255 - p[0]);
          k[x] = static_cast<uint8_t>(255 - p[3]);
        }
        break;
      }
    }
  });

  const bool maskStored = ReadDescription(loaded, ifd, format == pf16bit);
  if (l.Kind == tkCmyk) {
    loaded.KChannel = std::make_unique<TBigBitmap>();
    loaded.KChannel->Assign(&black);
  }
  loaded.Progress(psStarting, 50, false, TRect{}, "Start Loading");
  loaded.Progress(psEnding, 100, false, TRect{0, 0, l.Width, l.Height}, "All Done");
  loaded.OnProgress = nullptr;
  tiff.Assign(&loaded);
  tiff.BigTiff = file.BigTiff();
  tiff.MaskStored = maskStored;
  if (tiff.GetPalette() != nullptr) tiff.PaletteModified = true;
  tiff.Changed();
}
