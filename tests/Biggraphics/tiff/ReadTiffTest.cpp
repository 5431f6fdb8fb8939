// The TIFF reader on files built byte by byte: every kind in both byte orders,
// uncompressed and LZW, with and without predictor, in several strips; and
// every refusal with its text.

#include "Biggraphics/tiff/ReadTiff.h"
#include "Biggraphics/tiff/Tiff.h"
#include "TestImages.h"
#include "TiffFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Sample byte `i` of a test picture.
uint8_t Sample(size_t i) { return static_cast<uint8_t>(i * 37 + i / 11); }

// Fills a buffer from Sample() so a test can work out the file byte at any offset without keeping
// a second copy; for example byte 11 is (407 + 1) mod 256 = 152.
std::vector<uint8_t> Picture(size_t bytes) {
  std::vector<uint8_t> v(bytes);
  for (size_t i = 0; i < bytes; ++i) v[i] = Sample(i);
  return v;
}

// Reads the bytes through an in-memory stream named "test.tif", which is the name the refusal
// texts below quote. The stream only borrows `file`, and any exception from the reader passes
// straight to the caller.
std::unique_ptr<TTiff> Load(const std::vector<uint8_t>& file) {
  auto tiff = std::make_unique<TTiff>();
  TByteStream stream(file.data(), static_cast<int64_t>(file.size()));
  tiff->LoadTiffFromStream(stream, "test.tif");
  return tiff;
}

// Photometric is the TIFF PhotometricInterpretation value (0 WhiteIsZero, 1 BlackIsZero, 2 RGB, 3
// palette, 5 CMYK). The size of Bits is the number of samples per pixel, and Format is the pixel
// format the loaded image must have.
struct TKindCase {
  const char* Label;
  int Photometric;
  std::vector<uint32_t> Bits;  // per sample
  TPixelFormat Format;
};

// Alpha and 16-bit colour do not get formats of their own: RGB with alpha, 16-bit RGB and CMYK all
// load as pf24bit, and gray with alpha loads as the gray format.
const TKindCase KindCases[] = {
    {"BilevelWhiteIsZero", 0, {1}, pf1bit}, {"BilevelBlackIsZero", 1, {1}, pf1bit},
    {"Gray4", 1, {4}, pf4bit},              {"Gray8", 1, {8}, pf8bit},
    {"Gray16", 1, {16}, pf16bit},           {"Palette1", 3, {1}, pf1bit},
    {"Palette4", 3, {4}, pf4bit},           {"Palette8", 3, {8}, pf8bit},
    {"Rgb8", 2, {8, 8, 8}, pf24bit},        {"Rgb16", 2, {16, 16, 16}, pf24bit},
    {"RgbWithAlpha", 2, {8, 8, 8, 8}, pf24bit}, {"Cmyk", 5, {8, 8, 8, 8}, pf24bit},
    {"GrayAlpha", 1, {8, 8}, pf8bit},       {"Gray16Alpha", 1, {16, 16}, pf16bit},
};

// Planes means PlanarConfiguration 2, one piece per sample; the other two layouts keep the samples
// of a pixel together.
enum TPieces { pcStrips, pcTiles, pcPlanes, pcTiledPlanes };

// Layout and BigTiff have defaults, so the three-value lines in Variants give classic TIFF in
// strips.
struct TVariant {
  bool BigEndian;
  int Compression;  // 1, 5 (LZW), 8 (Deflate) or 32773 (PackBits)
  bool Predictor;
  TPieces Layout = pcStrips;
  bool BigTiff = false;
};

// With a height of 21, four rows per strip give six strips, the last holding one row. Tile sides
// must be multiples of 16, as the TileNotMultipleOf16 refusal checks.
constexpr int RowsPerStrip = 4;
constexpr int TileSide = 16;

// The switch uses TIFF Compression tag values, and any other value, such as 1, stores the piece
// unchanged.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& data, int compression) {
  switch (compression) {
    case 5: return LzwEncode(data);
    case 8: return DeflateEncode(data);
    case 32773: return PackBitsEncode(data);
    default: return data;
  }
}

// The file's pieces of a picture whose rows (`rowBytes` each, samples
// interleaved) are `data`: strips or 16 × 16 tiles, of all samples or one
// plane per sample, each with the predictor applied and compressed as the
// variant says.
std::vector<std::vector<uint8_t>> Pieces(const std::vector<uint8_t>& data, int width, int height, int bits,
                                         int samples, const TVariant& v) {
  const bool separate = v.Layout == pcPlanes || v.Layout == pcTiledPlanes;
  const bool tiled = v.Layout == pcTiles || v.Layout == pcTiledPlanes;
  const int planes = separate ? samples : 1;
  const int pieceSamples = separate ? 1 : samples;
  // Rows of the whole picture are packed bits with the samples interleaved; 37 pixels of one 4-bit
  // sample take (148 + 7) / 8 = 19 bytes.
  const size_t rowBytes = (size_t(width) * bits * samples + 7) / 8;
  const int pieceWidth = tiled ? TileSide : width;
  const int pieceHeight = tiled ? TileSide : RowsPerStrip;
  const size_t pieceRowBytes = (size_t(pieceWidth) * bits * pieceSamples + 7) / 8;
  // Bytes per sample: 1 for 1-, 4- and 8-bit samples, 2 for 16-bit ones.
  const size_t sampleBytes = std::max(bits / 8, 1);
  std::vector<std::vector<uint8_t>> pieces;
  for (int plane = 0; plane < planes; ++plane) {
    for (int y0 = 0; y0 < height; y0 += pieceHeight) {
      for (int x0 = 0; x0 < width; x0 += pieceWidth) {
        // Tiles always have the full 16 rows, and rows past the image's bottom stay zero. Strips
        // are cut at the image's end, so 21 rows give a last strip of 21 - 20 = 1 row.
        const int rows = tiled ? pieceHeight : std::min(pieceHeight, height - y0);
        std::vector<uint8_t> piece(pieceRowBytes * rows, 0);
        for (int r = 0; r < rows && y0 + r < height; ++r) {
          const uint8_t* src = data.data() + (y0 + r) * rowBytes;
          uint8_t* dst = piece.data() + r * pieceRowBytes;
          // Columns of a tile past the image's right edge are left zero, so a piece with x0 = 32
          // and width 37 copies only 5 pixels.
          for (int x = x0; x < std::min(width, x0 + pieceWidth); ++x) {
            if (bits < 8) {
              // One sample of 1 or 4 bits: tiles start on a byte.
              const size_t at = size_t(x) * bits / 8;
              // Because x0 is a multiple of 16, x0 * bits is a whole number of bytes. This copies
              // the byte that holds pixel x into the same place in the piece, and pixels that
              // share a byte copy it again.
              dst[(x - x0) * bits / 8] = src[at];
            } else if (separate) {
              // Picks sample `plane` of pixel x from the interleaved row; for 16-bit RGB, x = 2
              // and plane 1 start at byte (6 + 1) * 2 = 14.
              std::memcpy(dst + (x - x0) * sampleBytes, src + (size_t(x) * samples + plane) * sampleBytes, sampleBytes);
            } else {
              std::memcpy(dst + (x - x0) * sampleBytes * samples, src + size_t(x) * samples * sampleBytes,
                          sampleBytes * samples);
            }
          }
        }
        // The predictor runs per piece, on the piece's own row length, with bits / 8 bytes per
        // sample and the file's byte order, which decides how 16-bit words are summed.
        if (v.Predictor) piece = ApplyPredictor(piece, pieceRowBytes, pieceSamples, bits / 8, v.BigEndian);
        // Each piece is compressed on its own, so every strip or tile is a complete stream.
        pieces.push_back(Compress(piece, v.Compression));
      }
    }
  }
  return pieces;
}

class ReadTiffKinds : public TempDirTest,
                      public ::testing::WithParamInterface<std::tuple<TKindCase, TVariant>> {};

// The pixel the reader must give at (x, y) of a picture whose file samples
// are Picture(), with `samples` samples per pixel.
TEST_P(ReadTiffKinds, GivesTheFilePixels) {
  const TKindCase& c = std::get<0>(GetParam());
  const TVariant& v = std::get<1>(GetParam());
  // Three tiles across (the last one partly outside) and two down.
  const int width = 37, height = 21;
  const int samples = static_cast<int>(c.Bits.size());
  const int bits = static_cast<int>(c.Bits[0]);
  const size_t rowBytes = (size_t(width) * bits * samples + 7) / 8;
  // `data` is the file's samples before any predictor or compression, and every expected pixel
  // below is read back from it.
  std::vector<uint8_t> data = Picture(rowBytes * height);
  const bool predictable = bits >= 8;
  // The pieces are built with the predictor only for 8- and 16-bit samples, while the Predictor
  // tag is still set at 642 for every predictor variant, so low bit depths reach the refusal at
  // 650.
  TTiffFixture f = SimpleTiff(v.BigEndian, width, height, c.Photometric, c.Bits, v.Compression, RowsPerStrip,
                              Pieces(data, width, height, bits, samples,
                                     TVariant{v.BigEndian, v.Compression, v.Predictor && predictable, v.Layout}));
  f.BigTiff = v.BigTiff;
  // 278 is RowsPerStrip, and 322 and 323 are TileWidth and TileLength.
  if (v.Layout == pcTiles || v.Layout == pcTiledPlanes) {
    f.Tiled = true;
    RemoveTag(f, 278);
    SetTag(f, {322, 3, {TileSide}});
    SetTag(f, {323, 3, {TileSide}});
  }
  // 284 is PlanarConfiguration; 2 stores each sample in its own plane.
  if (v.Layout == pcPlanes || v.Layout == pcTiledPlanes) SetTag(f, {284, 3, {2}});
  if (v.Predictor) SetTag(f, {317, 3, {2}});
  // ExtraSamples (338) = 2, unassociated alpha, marks the fourth RGB sample and the second gray
  // sample. CMYK also has four samples, but its photometric is 5, so it gets no such tag.
  if ((samples == 4 && c.Photometric == 2) || (samples == 2 && c.Photometric == 1)) SetTag(f, {338, 3, {2}});
  std::vector<uint32_t> map;
  if (c.Photometric == 3) {
    const uint32_t n = 1u << bits;
    // ColorMap holds 3 * 2^bits SHORTs, all reds, then greens, then blues. The high byte varies
    // while the low byte is always 0x7F, so only the high byte must reach the table; k = 1 gives
    // 247 << 8 | 0x7F.
    for (uint32_t k = 0; k < 3 * n; ++k) map.push_back((k * 2039u % 256u) << 8 | 0x7F);
    SetTag(f, {320, 3, map});
  }
  // The load must throw exactly SPredictorNotSupported; if it returns normally, the test fails.
  if (v.Predictor && bits < 8) {
    // The predictor is defined for 8- and 16-bit samples only.
    try {
      Load(BuildTiff(f));
      FAIL() << "loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), SPredictorNotSupported);
    }
    return;
  }
  auto loaded = Load(BuildTiff(f));
  const TTiff& tiff = *loaded;
  ASSERT_EQ(tiff.GetWidth(), width);
  ASSERT_EQ(tiff.GetHeight(), height);
  ASSERT_EQ(tiff.GetPixelFormat(), c.Format);
  // Only CMYK gets a separate K channel.
  EXPECT_EQ(tiff.KChannel != nullptr, c.Photometric == 5);

  // The index of 8-bit sample s of pixel (x, y) in the interleaved rows.
  auto fileSample8 = [&](int x, int y, int s) { return data[y * rowBytes + size_t(x) * samples + s]; };
  auto fileSample16 = [&](int x, int y, int s) {
    const size_t at = y * rowBytes + (size_t(x) * samples + s) * 2;
    // Reads the word in the file's byte order: bytes 0x12, 0x34 give 0x1234 big-endian and 0x3412
    // little-endian.
    return v.BigEndian ? data[at] << 8 | data[at + 1] : data[at + 1] << 8 | data[at];
  };
  const TTiff& image = tiff;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = image.GetScanline(y);
    for (int x = 0; x < width; ++x) {
      SCOPED_TRACE(::testing::Message() << "pixel " << x << "," << y);
      switch (c.Format) {
        case pf1bit:
        case pf4bit: {
          // 1-bit pixels start at the high bit (x = 0 takes shift 7); 4-bit pixels put even x in
          // the high nibble and odd x in the low one.
          const int shift = bits == 1 ? 7 - x % 8 : (x % 2 ? 0 : 4);
          const int mask = (1 << bits) - 1;
          const int file = (data[y * rowBytes + size_t(x) * bits / 8] >> shift) & mask;
          const int stored = (row[size_t(x) * bits / 8] >> shift) & mask;
          // 4-bit WhiteIsZero data is inverted, so a file nibble of 3 is stored as 12. 1-bit
          // WhiteIsZero keeps its bits and swaps its colour table instead (see 733).
          if (c.Photometric == 0 && bits == 4) {
            ASSERT_EQ(stored, 15 - file);
          } else {
            ASSERT_EQ(stored, file);
          }
          break;
        }
        // For 8-bit gray with alpha, only the first sample is kept; palette indices are also
        // compared unchanged.
        case pf8bit: ASSERT_EQ(row[x], fileSample8(x, y, 0)); break;
        case pf16bit: {
          uint16_t stored;
          std::memcpy(&stored, row + 2 * x, 2);
          ASSERT_EQ(stored, fileSample16(x, y, 0));
          break;
        }
        default: {
          int r, g, b;
          if (c.Photometric == 5) {
            r = 255 - fileSample8(x, y, 0);
            g = 255 - fileSample8(x, y, 1);
            b = 255 - fileSample8(x, y, 2);
            ASSERT_EQ(static_cast<const TBigBitmap&>(*tiff.KChannel).GetScanline(y)[x], 255 - fileSample8(x, y, 3));
          } else if (bits == 16) {
            // 16-bit samples are scaled to 8 bits with rounding: 65535 gives 255 and 32768 gives
            // (8355840 + 32767) / 65535 = 128.
            r = (fileSample16(x, y, 0) * 255 + 32767) / 65535;
            g = (fileSample16(x, y, 1) * 255 + 32767) / 65535;
            b = (fileSample16(x, y, 2) * 255 + 32767) / 65535;
          } else {
            r = fileSample8(x, y, 0);
            g = fileSample8(x, y, 1);
            b = fileSample8(x, y, 2);
          }
          // The colour rows hold blue, green, red in that order.
          ASSERT_EQ(row[3 * x], b);
          ASSERT_EQ(row[3 * x + 1], g);
          ASSERT_EQ(row[3 * x + 2], r);
        }
      }
    }
  }
  // The colour table each kind gets.
  std::vector<TRGBQuad> table = tiff.ColorTable();
  if (c.Photometric == 3) {
    // The table has one entry per index, each colour taken from the high byte of its third of the
    // map.
    ASSERT_EQ(table.size(), size_t{1} << bits);
    const size_t n = table.size();
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(table[i].rgbRed, map[i] >> 8);
      EXPECT_EQ(table[i].rgbGreen, map[n + i] >> 8);
      EXPECT_EQ(table[i].rgbBlue, map[2 * n + i] >> 8);
    }
  } else if (bits == 1) {
    ASSERT_EQ(table.size(), 2u);
    // WhiteIsZero puts white first; BlackIsZero puts black first.
    EXPECT_EQ(table[0].rgbRed, c.Photometric == 0 ? 255 : 0);
    EXPECT_EQ(table[1].rgbRed, c.Photometric == 0 ? 0 : 255);
  } else if (bits == 4) {
    ASSERT_EQ(table.size(), 16u);
    // 4-bit gray gets an even ramp, i * 17, so 1 gives 17 and 15 gives 255.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(table[i].rgbGreen, i * 255 / 15);
  }
}

// 18 variants, each run with all 14 kinds. Not every combination is covered, but each layout, each
// compression, both byte orders and BigTIFF each appear at least once.
const TVariant Variants[] = {
    {false, 1, false},          {true, 1, false},
    {false, 5, false},          {true, 5, false},
    {false, 5, true},           {true, 5, true},
    {false, 8, false},          {true, 8, true},
    {false, 32773, false},      {true, 32773, false},
    {false, 1, false, pcTiles}, {true, 8, true, pcTiles},
    {false, 5, false, pcPlanes}, {true, 8, true, pcPlanes},
    {false, 32773, false, pcTiledPlanes}, {true, 5, true, pcTiledPlanes},
    {false, 8, true, pcStrips, true}, {true, 32773, false, pcTiles, true},
};

// Builds names such as "Gray8_MM_Deflate_Predictor_Tiles" from {true, 8, true, pcTiles}; the
// layout name is indexed by the enum's value.
std::string KindName(const ::testing::TestParamInfo<std::tuple<TKindCase, TVariant>>& info) {
  const TKindCase& c = std::get<0>(info.param);
  const TVariant& v = std::get<1>(info.param);
  const char* compression = v.Compression == 5 ? "_Lzw" : v.Compression == 8 ? "_Deflate" : v.Compression == 1 ? "_None" : "_PackBits";
  const char* layout[] = {"", "_Tiles", "_Planes", "_TiledPlanes"};
  return std::string(c.Label) + (v.BigEndian ? "_MM" : "_II") + compression + (v.Predictor ? "_Predictor" : "") +
         layout[v.Layout] + (v.BigTiff ? "_BigTiff" : "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReadTiffKinds,
                         ::testing::Combine(::testing::ValuesIn(KindCases), ::testing::ValuesIn(Variants)), KindName);

// With the horizontal predictor each row is summed up on its own: the first
// byte of every row is taken as decoded.
TEST(ReadTiffPredictor, EachRowStartsAfresh) {
  const int width = 100, height = 3;
  std::vector<uint8_t> diffs(width * height, 1);
  // The first byte of row y is 50 * y and the rest of the row is +1 each, so pixel x becomes 50y +
  // x (row 2 ends at 199). A sum carried over from the row above would give different values.
  for (int y = 0; y < height; ++y) diffs[y * width] = static_cast<uint8_t>(50 * y);
  TTiffFixture f = SimpleTiff(false, width, height, 1, {8}, 5, height, {LzwEncode(diffs)});
  SetTag(f, {317, 3, {2}});
  auto loaded = Load(BuildTiff(f));
  const TTiff& tiff = *loaded;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) ASSERT_EQ(static_cast<const TTiff&>(tiff).GetScanline(y)[x], 50 * y + x);
}

// 16-bit differences carry from the low into the high byte, which a
// byte-by-byte sum would lose.
TEST(ReadTiffPredictor, SixteenBitSamplesSumAsWords) {
  // Big-endian words 255, 1, 1; the second sum turns 0x00FF into 0x0100. The little-endian pass
  // swaps each pair of bytes to give the same words.
  const std::vector<uint8_t> big = {0x00, 0xFF, 0x00, 0x01, 0x00, 0x01};  // 255, +1, +1
  for (bool bigEndian : {true, false}) {
    std::vector<uint8_t> strip = big;
    if (!bigEndian)
      for (size_t i = 0; i < strip.size(); i += 2) std::swap(strip[i], strip[i + 1]);
    TTiffFixture f = SimpleTiff(bigEndian, 3, 1, 1, {16}, 5, 1, {LzwEncode(strip)});
    SetTag(f, {317, 3, {2}});
    auto loaded = Load(BuildTiff(f));
  const TTiff& tiff = *loaded;
    uint16_t v[3];
    std::memcpy(v, static_cast<const TTiff&>(tiff).GetScanline(0), 6);
    EXPECT_EQ(v[0], 255);
    EXPECT_EQ(v[1], 256);
    EXPECT_EQ(v[2], 257);
  }
}

TEST(ReadTiffGray, WhiteIsZeroBecomesBlackIsZero) {
  // 8-bit WhiteIsZero is stored as 255 - v: 0, 100 and 255 become 255, 155 and 0.
  TTiffFixture f = SimpleTiff(false, 3, 1, 0, {8}, 1, 1, {{0, 100, 255}});
  auto loaded = Load(BuildTiff(f));
  const TTiff& tiff = *loaded;
  const uint8_t* row = static_cast<const TTiff&>(tiff).GetScanline(0);
  EXPECT_EQ(row[0], 255);
  EXPECT_EQ(row[1], 155);
  EXPECT_EQ(row[2], 0);
}

TEST(ReadTiffCmyk, ExtremesBecomeWhiteAndBlack) {
  // The first pixel has no ink and the second has full ink. Colours and K are stored inverted, so
  // K is 255 for the first pixel and 0 for the second.
  TTiffFixture f = SimpleTiff(true, 2, 1, 5, {8, 8, 8, 8}, 1, 1, {{0, 0, 0, 0, 255, 255, 255, 255}});
  auto loaded = Load(BuildTiff(f));
  const TTiff& tiff = *loaded;
  const uint8_t* row = static_cast<const TTiff&>(tiff).GetScanline(0);
  const uint8_t* k = static_cast<const TBigBitmap&>(*tiff.KChannel).GetScanline(0);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 6), (std::vector<uint8_t>{255, 255, 255, 0, 0, 0}));
  EXPECT_EQ(k[0], 255);
  EXPECT_EQ(k[1], 0);
  EXPECT_EQ(tiff.KChannel->GetPixelFormat(), pf8bit);
}

TEST(ReadTiffFillOrder, ReversedBitsAreTurnedBack) {
  TTiffFixture f = SimpleTiff(false, 8, 1, 1, {1}, 1, 1, {{0x01}});
  // FillOrder (266) = 2 stores the bits of each byte lowest first, so 0x01 must read as 0x80.
  SetTag(f, {266, 3, {2}});
  auto loaded = Load(BuildTiff(f));
  const TTiff& tiff = *loaded;
  EXPECT_EQ(static_cast<const TTiff&>(tiff).GetScanline(0)[0], 0x80);
}

TEST(ReadTiffDescription, BecomesTheComment) {
  TTiffFixture f = SimpleTiff(true, 1, 1, 1, {8}, 1, 1, {{9}});
  const std::string text = "A foreign description";
  // ImageDescription (270) is ASCII with its terminating zero, which the comment must not contain.
  std::vector<uint32_t> ascii(text.begin(), text.end());
  ascii.push_back(0);
  SetTag(f, {270, 2, ascii});
  EXPECT_EQ(Load(BuildTiff(f))->GetComment(), text);
  // A 16-bit file of another program keeps its whole text and the default mask.
  f = SimpleTiff(true, 1, 1, 1, {16}, 1, 1, {{0, 9}});
  SetTag(f, {270, 2, ascii});
  auto sixteen = Load(BuildTiff(f));
  EXPECT_EQ(sixteen->GetComment(), text);
  EXPECT_EQ(sixteen->GetBitMask(), 255u);
}

TEST(ReadTiffStrips, DefaultRowsPerStripIsTheWholeImage) {
  TTiffFixture f = SimpleTiff(false, 2, 3, 1, {8}, 5, 3, {LzwEncode({1, 2, 3, 4, 5, 6})});
  // Without RowsPerStrip the single 6-byte strip covers all three rows, so row 2, column 1 is the
  // sixth byte, 6.
  RemoveTag(f, 278);
  auto loaded = Load(BuildTiff(f));
  const TTiff& tiff = *loaded;
  EXPECT_EQ(static_cast<const TTiff&>(tiff).GetScanline(2)[1], 6);
}

// ------------------------------------------------------------------ refusals

struct TRefusal {
  const char* Label;
  // Spoil changes the base fixture built at 957 into the broken file. Message is the exact text
  // expected.
  std::function<void(TTiffFixture&)> Spoil;
  std::string Message;
};

std::ostream& operator<<(std::ostream& out, const TRefusal& r) { return out << r.Label; }

const TRefusal Refusals[] = {
    {"NoPhotometric", [](TTiffFixture& f) { RemoveTag(f, 262); }, STagPhotometric},
    {"PhotometricYCbCr", [](TTiffFixture& f) { SetTag(f, {262, 3, {6}}); }, std::string(SEvalPhotometric) + "6"},
    {"PhotometricMask", [](TTiffFixture& f) { SetTag(f, {262, 3, {4}}); }, std::string(SEvalPhotometric) + "4"},
    {"NoWidth", [](TTiffFixture& f) { RemoveTag(f, 256); }, STagImageWidth},
    {"NoHeight", [](TTiffFixture& f) { RemoveTag(f, 257); }, STagImageHeight},
    {"NoBitsPerSample", [](TTiffFixture& f) { RemoveTag(f, 258); }, STagBitsPerSample},
    {"Gray12Bits", [](TTiffFixture& f) { SetTag(f, {258, 3, {12}}); }, SGrayBits},
    {"GrayWebP", [](TTiffFixture& f) { SetTag(f, {259, 3, {50001}}); }, std::string(SCompressionNotSupported) + ": WebP"},
    {"GrayUnknownCompression", [](TTiffFixture& f) { SetTag(f, {259, 3, {77}}); }, std::string(SCompressionNotSupported) + ": 77"},
    {"GrayFax", [](TTiffFixture& f) { SetTag(f, {259, 3, {3}}); }, SFaxNotBilevel},
    {"PaletteWithoutMap", [](TTiffFixture& f) { SetTag(f, {262, 3, {3}}); }, STagColorMap},
    {"PaletteMapOf770", [](TTiffFixture& f) { SetTag(f, {262, 3, {3}}); SetTag(f, {320, 3, std::vector<uint32_t>(770, 0)}); },
     STableTooLarge},
    {"PaletteMapEmpty", [](TTiffFixture& f) { SetTag(f, {262, 3, {3}}); SetTag(f, {320, 3, {}}); }, STableTooSmall},
    {"PaletteOldJpeg", [](TTiffFixture& f) { SetTag(f, {262, 3, {3}}); SetTag(f, {259, 3, {6}}); },
     std::string(SCompressionNotSupported) + ": old-style JPEG"},
    {"PaletteJpeg", [](TTiffFixture& f) { SetTag(f, {262, 3, {3}}); SetTag(f, {320, 3, std::vector<uint32_t>(768, 0)}); SetTag(f, {259, 3, {7}}); },
     SJpegKind},
    {"Palette16Bits", [](TTiffFixture& f) { SetTag(f, {262, 3, {3}}); SetTag(f, {258, 3, {16}}); }, SPaletteBits},
    {"YCbCrJpegPlanes", [](TTiffFixture& f) { SetTag(f, {262, 3, {6}}); SetTag(f, {277, 3, {3}}); SetTag(f, {258, 3, {8, 8, 8}}); SetTag(f, {259, 3, {7}}); SetTag(f, {284, 3, {2}}); },
     SYCbCrPlanes},
    {"RgbJpegPredictor", [](TTiffFixture& f) { SetTag(f, {262, 3, {2}}); SetTag(f, {277, 3, {3}}); SetTag(f, {258, 3, {8, 8, 8}}); SetTag(f, {259, 3, {7}}); SetTag(f, {317, 3, {2}}); },
     SPredictorNotSupported},
    {"RgbMixedBits", [](TTiffFixture& f) { SetTag(f, {262, 3, {2}}); SetTag(f, {277, 3, {3}}); SetTag(f, {258, 3, {8, 8, 4}}); },
     SRgbBits},
    {"RgbOneSample", [](TTiffFixture& f) { SetTag(f, {262, 3, {2}}); }, SSamplesNotSupported},
    {"Cmyk16", [](TTiffFixture& f) { SetTag(f, {262, 3, {5}}); SetTag(f, {277, 3, {4}}); SetTag(f, {258, 3, {16, 16, 16, 16}}); },
     SCmykBits},
    {"CmykFax", [](TTiffFixture& f) { SetTag(f, {262, 3, {5}}); SetTag(f, {277, 3, {4}}); SetTag(f, {258, 3, {8, 8, 8, 8}}); SetTag(f, {259, 3, {2}}); },
     SFaxNotBilevel},
    {"FloatSamples", [](TTiffFixture& f) { SetTag(f, {339, 3, {3}}); }, SFloatSamples},
    {"SignedSamples", [](TTiffFixture& f) { SetTag(f, {339, 3, {2}}); }, SSignedSamples},
    {"UnknownSampleFormat", [](TTiffFixture& f) { SetTag(f, {339, 3, {9}}); }, SSampleFormatNotSupported},
    {"FloatPredictor", [](TTiffFixture& f) { SetTag(f, {317, 3, {3}}); }, SPredictorNotSupported},
    {"NoStripByteCounts", [](TTiffFixture& f) { f.AddStripTags = false; SetTag(f, {273, 4, {8}}); }, SStripTable},
    {"TooFewStrips", [](TTiffFixture& f) { SetTag(f, {278, 4, {1}}); }, SStripTable},
    {"StripPastTheEnd", [](TTiffFixture& f) { f.AddStripTags = false; SetTag(f, {273, 4, {8}}); SetTag(f, {279, 4, {100000}}); },
     SStripShortRead},
    {"StripTooShort", [](TTiffFixture& f) { f.Strips[0].resize(3); }, SStripTooShort},
    {"LzwGarbage", [](TTiffFixture& f) { SetTag(f, {259, 3, {5}}); f.Strips[0] = {0x80, 0x00, 0x7F, 0xFF, 0xFF, 0xFF}; },
     SLzwCorrupt},
    {"LzwEndsEarly", [](TTiffFixture& f) { SetTag(f, {259, 3, {5}}); f.Strips[0] = LzwEncode({1, 2, 3}); }, SLzwCorrupt},
    {"ZeroWidth", [](TTiffFixture& f) { SetTag(f, {256, 3, {0}}); }, "<test.tif> is not a valid TIFF file"},
    {"HugeImage", [](TTiffFixture& f) { SetTag(f, {256, 4, {70000}}); SetTag(f, {257, 4, {70000}}); },
     "<test.tif> is not a valid TIFF file"},
    // Claims far more pixels than its few LZW bytes can possibly give.
    {"LzwBomb", [](TTiffFixture& f) {
       // 40000 × 40000 one-byte pixels in one strip, 1.6e9 bytes, from two coded bytes; the
       // expected text is SLzwCorrupt.
       SetTag(f, {259, 3, {5}}); SetTag(f, {256, 4, {40000}}); SetTag(f, {257, 4, {40000}}); SetTag(f, {278, 4, {40000}});
       f.Strips[0] = LzwEncode({1, 2});
     }, SLzwCorrupt},
    {"DeflateGarbage", [](TTiffFixture& f) { SetTag(f, {259, 3, {8}}); }, SDeflateCorrupt},
    {"DeflateEndsEarly", [](TTiffFixture& f) { SetTag(f, {259, 3, {8}}); f.Strips[0] = DeflateEncode({1, 2, 3}); }, SDeflateCorrupt},
    // A stream that inflates to far more than its few bytes may give.
    {"DeflateBomb", [](TTiffFixture& f) {
       SetTag(f, {259, 3, {8}}); SetTag(f, {256, 4, {40000}}); SetTag(f, {257, 4, {40000}}); SetTag(f, {278, 4, {40000}});
       // 100000 zero bytes deflate to a short stream, still far below the 1.6e9 bytes the tags
       // claim.
       f.Strips[0] = DeflateEncode(std::vector<uint8_t>(100000, 0));
     }, SDeflateCorrupt},
    {"PackBitsEndsEarly", [](TTiffFixture& f) { SetTag(f, {259, 3, {32773}}); f.Strips[0] = {2, 1, 2, 3}; }, SPackBitsCorrupt},
    {"PackBitsBomb", [](TTiffFixture& f) {
       SetTag(f, {259, 3, {32773}}); SetTag(f, {256, 4, {40000}}); SetTag(f, {257, 4, {40000}}); SetTag(f, {278, 4, {40000}});
       // Each 0x81 header repeats the next byte 128 times, and that byte is again 0x81, so the 64
       // bytes give 32 runs, 4096 bytes at most.
       f.Strips[0] = std::vector<uint8_t>(64, 0x81);
     }, SPackBitsCorrupt},
    {"JpegGarbage", [](TTiffFixture& f) { SetTag(f, {259, 3, {7}}); }, "Not a JPEG file: starts with 0x00 0x25"},
    {"FaxEndsEarly", [](TTiffFixture& f) {
       // Group 4 (259 = 4) on 16-pixel bilevel rows, with one byte for the two rows of the base
       // image.
       SetTag(f, {258, 3, {1}}); SetTag(f, {259, 3, {4}}); SetTag(f, {256, 3, {16}}); f.Strips[0] = {0x80};
     }, SFaxCorrupt},
    // Horizontal-mode codes with runs of no pixels, over and over: no row ever ends.
    {"FaxEndlessCodes", [](TTiffFixture& f) {
       SetTag(f, {258, 3, {1}}); SetTag(f, {259, 3, {4}}); SetTag(f, {256, 3, {64}});
       // 001 00110101 0000110111: 21 bits; eight of them fill 21 bytes.
       const std::vector<uint8_t> eight = {0x26, 0xA1, 0xB9, 0x35, 0x0D, 0xC9, 0xA8, 0x6E, 0x4D, 0x43, 0x72,
                                           0x6A, 0x1B, 0x93, 0x50, 0xDC, 0x9A, 0x86, 0xE4, 0xD4, 0x37};
       f.Strips[0].clear();
       // 5000 copies make 105000 bytes of codes; the decoder must stop with SFaxCorrupt instead of
       // reading on without end.
       for (int i = 0; i < 5000; ++i) f.Strips[0].insert(f.Strips[0].end(), eight.begin(), eight.end());
     }, SFaxCorrupt},
    {"TileNotMultipleOf16", [](TTiffFixture& f) { f.Tiled = true; SetTag(f, {322, 3, {8}}); SetTag(f, {323, 3, {16}}); }, STileSize},
    {"TileFarLargerThanTheImage", [](TTiffFixture& f) { f.Tiled = true; SetTag(f, {322, 4, {65536}}); SetTag(f, {323, 4, {65536}}); }, STileSize},
    {"TooFewTiles", [](TTiffFixture& f) {
       // A width of 40 needs three 16-wide tiles across and one down, while the fixture holds one
       // piece.
       f.Tiled = true; SetTag(f, {256, 3, {40}}); SetTag(f, {322, 3, {16}}); SetTag(f, {323, 3, {16}});
     }, STileTable},
    // The tile table claims more entries than the whole file has bytes.
    {"TileTableLargerThanTheFile", [](TTiffFixture& f) {
       f.Tiled = true; f.AddStripTags = false; SetTag(f, {322, 3, {16}}); SetTag(f, {323, 3, {16}});
       // The fourth value is the entry count: 0x10000000 LONG offsets, 1 GiB of table.
       SetTag(f, {324, 4, {8}, 0x10000000}); SetTag(f, {325, 4, {8}, 0x10000000});
     }, "<test.tif> is not a valid TIFF file"},
    {"TilePastTheEnd", [](TTiffFixture& f) {
       f.Tiled = true; f.AddStripTags = false; SetTag(f, {322, 3, {16}}); SetTag(f, {323, 3, {16}});
       // One tile at offset 8 claiming 2^30 bytes runs past the end of the file.
       SetTag(f, {324, 4, {8}}); SetTag(f, {325, 4, {1u << 30}});
     }, SStripShortRead},
};

class ReadTiffRefusals : public TempDirTest, public ::testing::WithParamInterface<TRefusal> {};

TEST_P(ReadTiffRefusals, RaiseTheText) {
  // The base is a valid 4 × 2 8-bit gray file, uncompressed, in one strip of both rows, which each
  // Spoil breaks in one way.
  TTiffFixture f = SimpleTiff(false, 4, 2, 1, {8}, 1, 2, {Picture(8)});
  GetParam().Spoil(f);
  TTiff tiff;
  // The image already holds a 3 × 3 picture, so the test can check that a refused load leaves it
  // unchanged (970).
  MakePatterned(tiff, pf8bit, 3, 3);
  const auto before = Rows(tiff);
  std::vector<uint8_t> file = BuildTiff(f);
  TByteStream stream(file.data(), static_cast<int64_t>(file.size()));
  try {
    tiff.LoadTiffFromStream(stream, "test.tif");
    FAIL() << "loaded";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), GetParam().Message);
  }
  EXPECT_EQ(Rows(tiff), before) << "a failed load changed the image";
}

INSTANTIATE_TEST_SUITE_P(Files, ReadTiffRefusals, ::testing::ValuesIn(Refusals),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST(ReadTiffFile, NotATiff) {
  // Empty, too short, a BMP header, BigTIFF's 43 with a broken header, a first directory offset of
  // 0, and a directory at 200 in an 8-byte file all give the same text.
  for (const std::vector<uint8_t>& bytes : std::vector<std::vector<uint8_t>>{
           {}, {'I', 'I', 42}, {'B', 'M', 0, 0, 0, 0, 0, 0}, {'M', 'M', 0, 43, 0, 0, 0, 8}, {'I', 'I', 42, 0, 0, 0, 0, 0},
           {'I', 'I', 42, 0, 200, 0, 0, 0}}) {
    TTiff tiff;
    TByteStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
    try {
      tiff.LoadTiffFromStream(stream, "x.tif");
      ADD_FAILURE() << "loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), "<x.tif> is not a valid TIFF file");
    }
  }
}

class ReadTiffMissing : public TempDirTest {};

// Opening a name that does not exist reports it and creates nothing.
TEST_F(ReadTiffMissing, IsRefusedAndNotCreated) {
  // The name is built inside the test's temporary folder, so it is known not to exist.
  const std::string name = (Folder / "missing.tif").string();
  TTiff tiff;
  try {
    tiff.LoadFromFile(name);
    FAIL() << "loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "<" + name + "> is not a valid TIFF file");
  }
  // The failed open must not leave an empty file behind.
  EXPECT_FALSE(std::filesystem::exists(name));
}

}  // namespace
