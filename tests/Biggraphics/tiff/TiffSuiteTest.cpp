// The TIFF reader against libtiff's own test images: every file a baseline
// reader should read loads with the right pixels (checked against the PNM
// references, or against libtiff's decoding through tiffcp), every other file is
// refused with a message that says why, and none crashes.

#include "Biggraphics/tiff/ReadTiff.h"
#include "Biggraphics/tiff/Tiff.h"
#include "TestImages.h"
#include "TiffFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path SuiteFolder() {
  const char* root = std::getenv("TESK_TESTDATA");
  if (root == nullptr || *root == '\0') return {};
  return fs::path(root) / "tiff";
}

bool RunningInCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

bool HaveTiffTools() { return std::system("tiffcp -h >/dev/null 2>&1; command -v tiffcp >/dev/null 2>&1") == 0; }

// A binary PNM (P4, P5, P6 with maxval 255 or 65535): header and raster.
struct TPnm {
  char Kind = 0;
  int Width = 0, Height = 0, MaxValue = 1;
  std::vector<uint8_t> Raster;
};

TPnm ReadPnm(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  in >> magic;
  TPnm pnm;
  pnm.Kind = magic.at(1);
  auto number = [&] {
    in >> std::ws;
    while (in.peek() == '#') {
      std::string comment;
      std::getline(in, comment);
      in >> std::ws;
    }
    int v = 0;
    in >> v;
    return v;
  };
  pnm.Width = number();
  pnm.Height = number();
  if (pnm.Kind != '4') pnm.MaxValue = number();
  in.get();
  pnm.Raster.assign(std::istreambuf_iterator<char>(in), {});
  return pnm;
}

class TiffSuite : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    Root = SuiteFolder();
    if (!Root.empty() && fs::exists(Root / "rgb-3c-8b.tiff")) return;
    if (RunningInCi()) FAIL() << "TIFF test images not found at '" << Root.string() << "'; CI=true requires them";
    GTEST_SKIP() << "TIFF test images not found at '" << Root.string() << "' (set TESK_TESTDATA)";
  }
  std::string File(const std::string& name) const { return (Root / name).string(); }
  fs::path Root;
};

// ------------------------------------------------------------ files that load

struct TLoadCase {
  const char* File;
  int Width, Height;
  TPixelFormat Format;
  const char* Reference;  // PNM of the same pixels, or ""
};

std::ostream& operator<<(std::ostream& out, const TLoadCase& c) { return out << c.File; }

const TLoadCase LoadCases[] = {
    {"32bpp-None.tiff", 162, 20, pf24bit, ""},
    {"custom_dir_EXIF_GPS.tiff", 1, 1, pf24bit, ""},
    {"lzw-single-strip.tiff", 7795, 3122, pf1bit, ""},
    {"minisblack-1c-16b.tiff", 157, 151, pf16bit, ""},
    {"minisblack-1c-8b.tiff", 157, 151, pf8bit, "minisblack-1c-8b.pgm"},
    {"miniswhite-1c-1b.tiff", 157, 151, pf1bit, "miniswhite-1c-1b.pbm"},
    {"palette-1c-1b.tiff", 157, 151, pf1bit, ""},
    {"palette-1c-4b.tiff", 157, 151, pf4bit, ""},
    {"palette-1c-8b.tiff", 157, 151, pf8bit, ""},
    {"rgb-3c-16b.tiff", 157, 151, pf24bit, "rgb-3c-16b.ppm"},
    {"rgb-3c-8b.tiff", 157, 151, pf24bit, "rgb-3c-8b.ppm"},
    {"test_ifd_loop_subifd.tif", 1, 1, pf24bit, ""},
    {"test_ifd_loop_to_first.tif", 1, 1, pf8bit, ""},
    {"test_ifd_loop_to_self.tif", 20, 20, pf8bit, ""},
    {"test_two_ifds.tif", 1, 1, pf8bit, ""},
    {"quad-lzw-compat.tiff", 512, 384, pf24bit, ""},
    {"32bpp-None-jpeg.tiff", 162, 20, pf24bit, ""},
    {"deflate-last-strip-extra-data.tiff", 500, 500, pf8bit, ""},
    {"minisblack-2c-8b-alpha.tiff", 64, 64, pf8bit, ""},
    {"quad-tile.jpg.tiff", 512, 384, pf24bit, ""},
    {"testfax3_bug54_1dnoEOL.tif", 1728, 2320, pf1bit, ""},
    {"testfax3_bug_513.tiff", 32, 2, pf1bit, ""},
    {"testfax4.tiff", 2453, 3369, pf1bit, ""},
    {"tiff_with_subifd_chain.tif", 1024, 512, pf8bit, ""},
};

class TiffSuiteLoads : public TiffSuite, public ::testing::WithParamInterface<TLoadCase> {};

TEST_P(TiffSuiteLoads, LoadsWithTheReferencePixels) {
  const TLoadCase& c = GetParam();
  TTiff tiff;
  ASSERT_NO_THROW(tiff.LoadFromFile(File(c.File)));
  ASSERT_EQ(tiff.GetWidth(), c.Width);
  ASSERT_EQ(tiff.GetHeight(), c.Height);
  EXPECT_EQ(tiff.GetPixelFormat(), c.Format);
  EXPECT_EQ(tiff.KChannel, nullptr);
  if (*c.Reference == '\0') return;

  TPnm pnm = ReadPnm(Root / c.Reference);
  ASSERT_EQ(pnm.Width, c.Width);
  ASSERT_EQ(pnm.Height, c.Height);
  const TTiff& image = tiff;
  for (int y = 0; y < c.Height; ++y) {
    const uint8_t* row = image.GetScanline(y);
    for (int x = 0; x < c.Width; ++x) {
      int expected[3], actual[3];
      int channels = 1;
      switch (pnm.Kind) {
        case '4': {
          const int stride = (c.Width + 7) / 8;
          // PBM: 1 = black. The image's table says which index is black.
          const bool black = (pnm.Raster[y * stride + x / 8] >> (7 - x % 8)) & 1;
          const int index = (row[x / 8] >> (7 - x % 8)) & 1;
          expected[0] = black ? 0 : 255;
          actual[0] = image.ColorTable()[index].rgbRed;
          break;
        }
        case '5':
          expected[0] = pnm.Raster[y * c.Width + x];
          actual[0] = row[x];
          break;
        default:
          channels = 3;
          for (int k = 0; k < 3; ++k) {
            if (pnm.MaxValue > 255) {
              const size_t at = (size_t(y) * c.Width + x) * 6 + k * 2;
              const int v = pnm.Raster[at] << 8 | pnm.Raster[at + 1];
              expected[k] = (v * 255 + 32767) / 65535;
            } else {
              expected[k] = pnm.Raster[(size_t(y) * c.Width + x) * 3 + k];
            }
            actual[k] = row[3 * x + 2 - k];
          }
      }
      for (int k = 0; k < channels; ++k)
        ASSERT_EQ(actual[k], expected[k]) << "pixel " << x << "," << y << " channel " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, TiffSuiteLoads, ::testing::ValuesIn(LoadCases), [](const auto& info) {
  std::string name = fs::path(info.param.File).stem().string();
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

// The 16-bit samples of a big-endian file reach the image in host order:
// libtiff's little-endian copy of the file reads identically.
TEST_F(TiffSuite, BigEndian16BitMatchesLibtiffLittleEndianCopy) {
  if (!HaveTiffTools()) GTEST_SKIP() << "tiffcp not installed";
  const std::string copy = (Folder / "le.tif").string();
  ASSERT_EQ(std::system(("tiffcp -L -c none " + File("minisblack-1c-16b.tiff") + " " + copy).c_str()), 0);
  TTiff big, little;
  big.LoadFromFile(File("minisblack-1c-16b.tiff"));
  little.LoadFromFile(copy);
  EXPECT_EQ(Rows(big), Rows(little));
  // A real picture, not zeros: the values spread over the 16-bit range.
  const uint16_t* first = reinterpret_cast<const uint16_t*>(static_cast<const TTiff&>(big).GetScanline(75));
  int above = 0;
  for (int x = 0; x < 157; ++x) above += first[x] > 255;
  EXPECT_GT(above, 0);
}

// The largest difference between two images' stored bytes.
int MaxDifference(const TBigBitmap& a, const TBigBitmap& b) {
  const auto rowsA = Rows(a), rowsB = Rows(b);
  if (rowsA.size() != rowsB.size()) return 256;
  int most = 0;
  for (size_t y = 0; y < rowsA.size(); ++y) {
    if (rowsA[y].size() != rowsB[y].size()) return 256;
    for (size_t x = 0; x < rowsA[y].size(); ++x) most = std::max(most, std::abs(rowsA[y][x] - rowsB[y][x]));
  }
  return most;
}

// Every compression and layout decodes as libtiff decodes it: its
// uncompressed copy of each file (strips) reads to the same rows and colours,
// or, for the fax files, libtiff's own expected output in refs/ (one of them
// libtiff 4.5's tiffcp cannot copy). JPEG may differ by one level of rounding.
TEST_F(TiffSuite, MatchesLibtiffUncompressedCopies) {
  if (!HaveTiffTools()) GTEST_SKIP() << "tiffcp not installed";
  struct TCopy {
    const char* Name;
    const char* Args;
    int Tolerance;
    const char* Reference = "";  // in refs/; a tiffcp copy when empty
  };
  // 32bpp-None has four samples; libtiff's copy without the alpha sample is
  // what the reader must give.
  const TCopy copies[] = {
      {"lzw-single-strip.tiff", "", 0},        {"quad-lzw-compat.tiff", "", 0},
      {"palette-1c-1b.tiff", "", 0},           {"palette-1c-4b.tiff", "", 0},
      {"palette-1c-8b.tiff", "", 0},           {"32bpp-None.tiff", "-s", 0},
      {"32bpp-None-jpeg.tiff", "", 0},         {"deflate-last-strip-extra-data.tiff", "", 0},
      {"minisblack-2c-8b-alpha.tiff", "", 0},  {"quad-tile.jpg.tiff", "", 1},
      {"testfax3_bug54_1dnoEOL.tif", "", 0, "o-testfax3_bug54_1dnoEOL.tiff"},
      {"testfax3_bug_513.tiff", "", 0, "o-testfax3_bug_513.tiff"},
      {"testfax4.tiff", "", 0, "o-testfax4.tiff"},
      {"tiff_with_subifd_chain.tif", "", 0},
  };
  for (const TCopy& c : copies) {
    SCOPED_TRACE(c.Name);
    std::string copy = (Root / "refs" / c.Reference).string();
    if (*c.Reference == '\0') {
      copy = (Folder / "copy.tif").string();
      fs::remove(copy);
      ASSERT_EQ(std::system(("tiffcp -c none -s " + std::string(c.Args) + " " + File(c.Name) + " " + copy +
                             " 2>/dev/null").c_str()),
                0);
    }
    TTiff original, uncompressed;
    original.LoadFromFile(File(c.Name));
    uncompressed.LoadFromFile(copy);
    EXPECT_LE(MaxDifference(original, uncompressed), c.Tolerance);
    EXPECT_EQ(original.ColorTable().size(), uncompressed.ColorTable().size());
  }
}

TEST_F(TiffSuite, PaletteFilesCarryTheirColourMaps) {
  TTiff tiff;
  tiff.LoadFromFile(File("palette-1c-8b.tiff"));
  std::vector<TRGBQuad> table = tiff.ColorTable();
  ASSERT_EQ(table.size(), 256u);
  bool colourful = false;
  for (const auto& q : table) colourful |= q.rgbRed != q.rgbGreen || q.rgbGreen != q.rgbBlue;
  EXPECT_TRUE(colourful);
  tiff.LoadFromFile(File("palette-1c-4b.tiff"));
  EXPECT_EQ(tiff.ColorTable().size(), 16u);
}

// ------------------------------------------- libtiff's files of our pictures

// Uncompressed pictures of every kind, built byte by byte; libtiff's tiffcp
// turns them into each compression and layout it writes, and the reader must
// give the same pixels from both.
struct TSource {
  const char* Label;
  int Photometric;
  std::vector<uint32_t> Bits;
};

const TSource Sources[] = {
    {"bilevel", 0, {1}},      {"gray4", 1, {4}},        {"gray8", 1, {8}},          {"gray16", 1, {16}},
    {"grayalpha", 1, {8, 8}}, {"palette8", 3, {8}},     {"rgb8", 2, {8, 8, 8}},     {"rgb16", 2, {16, 16, 16}},
    {"cmyk", 5, {8, 8, 8, 8}},
};

class TiffcpCopies : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    if (!HaveTiffTools()) {
      if (RunningInCi()) FAIL() << "tiffcp not installed; CI=true requires it";
      GTEST_SKIP() << "tiffcp not installed";
    }
  }

  // Writes the source picture (300 × 200, several strips) and returns its name.
  std::string WriteSource(const TSource& source) {
    const int width = 300, height = 200;
    const int samples = static_cast<int>(source.Bits.size());
    const size_t rowBytes = (size_t(width) * source.Bits[0] * samples + 7) / 8;
    std::vector<uint8_t> data(rowBytes * height);
    // Smooth shading with some noise, so that runs, differences and JPEG
    // blocks all have something to work on.
    for (size_t i = 0; i < data.size(); ++i) {
      const size_t x = i % rowBytes, y = i / rowBytes;
      data[i] = static_cast<uint8_t>((x * 3 + y * 2) / 5 + ((x * 7919 + y * 104729) % 23 == 0 ? 90 : 0));
    }
    if (source.Bits[0] == 1)
      for (size_t i = 0; i < data.size(); ++i) data[i] = (i / rowBytes / 9 + i % rowBytes / 5) % 3 == 0 ? 0xF0 : data[i] & 0x0F;
    std::vector<std::vector<uint8_t>> strips;
    const size_t stripBytes = rowBytes * 64;
    for (size_t at = 0; at < data.size(); at += stripBytes)
      strips.emplace_back(data.begin() + static_cast<long>(at),
                          data.begin() + static_cast<long>(std::min(data.size(), at + stripBytes)));
    TTiffFixture f = SimpleTiff(false, width, height, source.Photometric, source.Bits, 1, 64, strips);
    if (source.Photometric == 3) {
      std::vector<uint32_t> map;
      for (uint32_t k = 0; k < 768; ++k) map.push_back((k * 2039u % 256u) << 8);
      SetTag(f, {320, 3, map});
    }
    if (source.Photometric == 1 && samples == 2) SetTag(f, {338, 3, {2}});
    const std::string name = (Folder / (std::string(source.Label) + ".tif")).string();
    WriteFileBytes(name, BuildTiff(f));
    return name;
  }

  std::string Copy(const std::string& from, const std::string& args, const std::string& to) {
    const std::string name = (Folder / to).string();
    fs::remove(name);
    const int status = std::system(("tiffcp " + args + " " + from + " " + name + " 2>/dev/null").c_str());
    EXPECT_EQ(status, 0) << "tiffcp " << args;
    return name;
  }
};

// The layouts every compression is tried in: strips (the writer's own and of 7
// rows), tiles of 16 and 256, separate planes, BigTIFF strips and tiles.
const char* const Layouts[] = {"", "-r 7", "-t -w 16 -l 16", "-t -w 256 -l 256", "-p separate", "-8", "-8 -t -w 16 -l 16"};

// Lossless compressions in every layout: pixel for pixel. The byte order
// alternates, so each compression and each layout is seen in both.
TEST_F(TiffcpCopies, LosslessCopiesGiveThePicture) {
  const char* const compressions[] = {"none", "zip", "zip:2", "packbits", "lzw", "lzw:2"};
  for (const TSource& source : Sources) {
    const std::string original = WriteSource(source);
    TTiff expected;
    expected.LoadFromFile(original);
    int run = 0;
    for (const char* compression : compressions) {
      for (const char* layout : Layouts) {
        ++run;
        // libtiff refuses the predictor for samples below 8 bits; tiffcp
        // separates the planes of 8-bit samples only.
        if (source.Bits[0] < 8 && std::strstr(compression, ":2") != nullptr) continue;
        if ((source.Bits.size() == 1 || source.Bits[0] != 8) && std::strstr(layout, "separate") != nullptr) continue;
        const std::string args = std::string(run % 2 ? "-B" : "-L") + " -c " + compression + " " + layout;
        SCOPED_TRACE(std::string(source.Label) + " " + args);
        TTiff copy;
        ASSERT_NO_THROW(copy.LoadFromFile(Copy(original, args, "copy.tif")));
        EXPECT_EQ(Rows(copy), Rows(expected));
        EXPECT_EQ(copy.ColorTable().size(), expected.ColorTable().size());
        EXPECT_EQ(copy.KChannel != nullptr, expected.KChannel != nullptr);
        if (copy.KChannel && expected.KChannel) {
          EXPECT_EQ(Rows(*copy.KChannel), Rows(*expected.KChannel));
        }
      }
    }
  }
}

// CCITT fax codings of a bilevel picture in every layout but separate planes
// (it has one sample), both byte orders and both bit orders: pixel for pixel.
TEST_F(TiffcpCopies, FaxCopiesGiveThePicture) {
  const std::string original = WriteSource(Sources[0]);
  TTiff expected;
  expected.LoadFromFile(original);
  int run = 0;
  for (const char* compression : {"g3", "g3:2d", "g3:fill", "g3:2d:fill", "g4"}) {
    for (const char* layout : Layouts) {
      if (std::strstr(layout, "separate") != nullptr) continue;
      ++run;
      const std::string args = std::string(run % 2 ? "-B" : "-L") + (run % 3 == 0 ? " -f lsb2msb" : "") + " -c " +
                               compression + " " + layout;
      SCOPED_TRACE(args);
      TTiff copy;
      ASSERT_NO_THROW(copy.LoadFromFile(Copy(original, args, "copy.tif")));
      EXPECT_EQ(Rows(copy), Rows(expected));
    }
  }
}

// Runs of every length up to a row of 2700 pixels, so that every make-up code
// (up to 2560, shared by both colours) and every terminating code is met.
TEST_F(TiffcpCopies, FaxCopiesOfLongRunsGiveThePicture) {
  const int width = 2700, height = 120;
  const size_t rowBytes = (width + 7) / 8;
  std::vector<uint8_t> data(rowBytes * height, 0);
  for (int y = 0; y < height; ++y) {
    const int white = y * 23 % width;
    const int black = (y * 97 + 5) % (width - white + 1);
    for (int x = white; x < white + black; ++x) data[y * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
  TTiffFixture f = SimpleTiff(false, width, height, 0, {1}, 1, height, {data});
  const std::string original = (Folder / "runs.tif").string();
  WriteFileBytes(original, BuildTiff(f));
  TTiff expected;
  expected.LoadFromFile(original);
  for (const char* compression : {"-c g3", "-c g3:2d", "-c g4"}) {
    SCOPED_TRACE(compression);
    TTiff copy;
    ASSERT_NO_THROW(copy.LoadFromFile(Copy(original, compression, "copy.tif")));
    EXPECT_EQ(Rows(copy), Rows(expected));
  }
}

// JPEG of gray and RGB pictures (YCbCr, or RGB with jpeg:r) in every layout:
// within one level of libtiff's own decoding of the same file through the
// same libjpeg.
TEST_F(TiffcpCopies, JpegCopiesMatchLibtiffsDecoding) {
  for (const TSource& source : {Sources[2], Sources[6]}) {
    const std::string original = WriteSource(source);
    int run = 0;
    for (const char* compression : {"jpeg", "jpeg:r"}) {
      for (const char* layout : Layouts) {
        ++run;
        if (std::strstr(layout, "separate") != nullptr) continue;
        // JPEG strips hold whole blocks: 16 rows instead of 7.
        const std::string strips = std::strcmp(layout, "-r 7") == 0 ? "-r 16" : layout;
        const std::string args = std::string(run % 2 ? "-B" : "-L") + " -c " + compression + " " + strips;
        SCOPED_TRACE(std::string(source.Label) + " " + args);
        const std::string jpeg = Copy(original, args, "copy.tif");
        TTiff ours, theirs;
        ASSERT_NO_THROW(ours.LoadFromFile(jpeg));
        theirs.LoadFromFile(Copy(jpeg, "-c none -s", "decoded.tif"));
        EXPECT_LE(MaxDifference(ours, theirs), 1);
      }
    }
  }
}

// ----------------------------------------------------------- files refused

struct TRefuseCase {
  const char* File;
  const char* Message;
};

std::ostream& operator<<(std::ostream& out, const TRefuseCase& c) { return out << c.File; }

const TRefuseCase RefuseCases[] = {
    {"logluv-3c-16b.tiff", "Compression is not supported: SGI LogLuv"},
    {"ojpeg_chewey_subsamp21_multi_strip.tiff", "Compression is not supported: old-style JPEG"},
    {"ojpeg_single_strip_no_rowsperstrip.tiff", "Compression is not supported: old-style JPEG"},
    {"ojpeg_zackthecat_subsamp22_single_strip.tiff", "Compression is not supported: old-style JPEG"},
    {"test_float64_predictor2_be_lzw.tif", SFloatSamples},
    {"test_float64_predictor2_le_lzw.tif", SFloatSamples},
    {"webp_lossless_rgba_alpha_fully_opaque.tif", "Compression is not supported: WebP"},
};

class TiffSuiteRefuses : public TiffSuite, public ::testing::WithParamInterface<TRefuseCase> {};

TEST_P(TiffSuiteRefuses, RefusedWithAClearMessage) {
  const TRefuseCase& c = GetParam();
  TTiff tiff;
  try {
    tiff.LoadFromFile(File(c.File));
    if (*c.Message != '\0') FAIL() << "loaded";
  } catch (const Exception& e) {
    if (*c.Message != '\0') {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, TiffSuiteRefuses, ::testing::ValuesIn(RefuseCases), [](const auto& info) {
  std::string name = fs::path(info.param.File).stem().string();
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

// Every TIFF of the folder, including libtiff's reference outputs, either
// loads or raises one of the reader's exceptions; none crashes or hangs.
TEST_F(TiffSuite, EveryFileLoadsOrIsRefused) {
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(Root)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".tif" && ext != ".tiff") continue;
    ++files;
    TTiff tiff;
    try {
      tiff.LoadFromFile(entry.path().string());
    } catch (const Exception& e) {
      EXPECT_FALSE(e.Message().empty()) << entry.path();
    }
  }
  EXPECT_GE(files, 35);
}

}  // namespace
