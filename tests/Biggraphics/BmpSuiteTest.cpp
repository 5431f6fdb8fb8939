// The BMP reader against the public BMP Suite: every good file decodes to its
// reference rendering, every bad file is refused cleanly or salvaged, no
// questionable file crashes, and what was loaded survives a save and reload.

#include "Biggraphics/Biggraphics.h"
#include "PngReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ------------------------------------------------------------------ corpus

fs::path SuiteFolder() {
  const char* root = std::getenv("TESK_TESTDATA");
  if (root == nullptr || *root == '\0') return {};
  return fs::path(root) / "bmpsuite";
}

bool RunningInCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

// Every corpus test starts here: without the corpus a developer's run skips,
// but a CI run must not pass by testing nothing.
class BmpSuite : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = SuiteFolder();
    if (!Root.empty() && fs::is_directory(Root / "g") && fs::is_directory(Root / "ref")) return;
    if (RunningInCi())
      FAIL() << "BMP Suite not found at '" << Root.string()
             << "' (TESK_TESTDATA); CI=true requires it";
    GTEST_SKIP() << "BMP Suite not found at '" << Root.string() << "' (set TESK_TESTDATA)";
  }

  std::string File(const std::string& relative) const { return (Root / relative).string(); }

  // The .bmp files of one folder, by name, so a file added to the corpus
  // cannot go untested.
  std::vector<std::string> FolderFiles(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Root / folder))
      if (entry.is_regular_file() && entry.path().extension() == ".bmp")
        names.push_back(folder + "/" + entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path Root;
};

template <typename Case>
class BmpSuiteCases : public BmpSuite, public ::testing::WithParamInterface<Case> {};

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = fs::path(info.param.File).stem().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// ------------------------------------------------- the file's own layout

std::vector<uint8_t> FileBytes(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return at + 4 > b.size() ? 0
                           : uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 |
                                 uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return at + 2 > b.size() ? 0 : static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// The red, green and blue masks of a 16/32-bit file, read straight from its
// bytes and not through the reader under test: the image keeps the raw stored
// values, so its colours can only be recovered with the file's own masks.
std::array<uint32_t, 3> FileMasks(const std::string& fileName) {
  const std::vector<uint8_t> b = FileBytes(fileName);
  if (Le32(b, 14) == 12) return {0, 0, 0};
  const int bits = Le16(b, 28);
  if (Le32(b, 30) == BI_BITFIELDS)
    // The masks follow the first 40 header bytes both when they trail a
    // 40-byte header and when a longer header holds them.
    return {Le32(b, 54), Le32(b, 58), Le32(b, 62)};
  if (bits == 16) return {0x7C00, 0x03E0, 0x001F};
  if (bits == 32) return {0x00FF0000, 0x0000FF00, 0x000000FF};
  return {0, 0, 0};
}

// A channel of any width scaled so that its full scale becomes 255.
uint8_t ScaleChannel(uint32_t value, uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const uint64_t max = mask >> shift;
  const uint64_t v = (value & mask) >> shift;
  return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

// ------------------------------------------------------- decoding the image

// Colours of a loaded image: indices through its colour table, 24-bit as
// B,G,R, 16/32-bit stored values through the file's masks. An index outside
// the table is reported and shown black.
TRgbaImage Colours(const TBigBitmap& image, const std::array<uint32_t, 3>& masks) {
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  TRgbaImage out(width, height);
  const std::vector<TRGBQuad> table = image.ColorTable();
  int badIndices = 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = image.GetScanline(y);
    for (int x = 0; x < width; ++x) {
      TRgba& px = out.At(x, y);
      switch (image.GetPixelFormat()) {
        case pf1bit:
        case pf4bit:
        case pf8bit: {
          const int bits = image.GetPixelFormat() == pf1bit ? 1
                           : image.GetPixelFormat() == pf4bit ? 4
                                                              : 8;
          const int bit = x * bits;
          const unsigned index =
              (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
          if (index < table.size()) {
            px = TRgba{table[index].rgbRed, table[index].rgbGreen, table[index].rgbBlue, 255};
          } else {
            ++badIndices;
            px = TRgba{0, 0, 0, 255};
          }
          break;
        }
        case pf15bit:
        case pf16bit: {
          const uint32_t v = uint32_t{row[2 * x]} | uint32_t{row[2 * x + 1]} << 8;
          px = TRgba{ScaleChannel(v, masks[0]), ScaleChannel(v, masks[1]),
                     ScaleChannel(v, masks[2]), 255};
          break;
        }
        case pf24bit:
          px = TRgba{row[3 * x + 2], row[3 * x + 1], row[3 * x], 255};
          break;
        case pf32bit: {
          const uint8_t* p = row + 4 * x;
          const uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                             uint32_t{p[3]} << 24;
          px = TRgba{ScaleChannel(v, masks[0]), ScaleChannel(v, masks[1]),
                     ScaleChannel(v, masks[2]), 255};
          break;
        }
        default:
          ADD_FAILURE() << "unexpected pixel format " << int{image.GetPixelFormat()};
          return out;
      }
    }
  }
  EXPECT_EQ(badIndices, 0) << "pixels whose index is outside the " << table.size()
                           << "-entry colour table";
  return out;
}

// Mismatches go beside the test program (in the build tree), never into the
// source tree or the read-only corpus.
fs::path OutputFolder() {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  fs::path folder = (error ? fs::path(::testing::TempDir()) : exe.parent_path()) / "bmpsuite-out";
  fs::create_directories(folder, error);
  return folder;
}

std::string OutputStem(const std::string& file) {
  std::string stem = file;
  std::replace(stem.begin(), stem.end(), '/', '_');
  return (OutputFolder() / fs::path(stem).stem()).string();
}

// Compares colours (not alpha: the reader keeps none) within `tolerance` per
// channel. A fully transparent reference pixel is skipped: the renderings
// store an arbitrary colour there. On a mismatch both pictures are written
// out for a look.
::testing::AssertionResult SameColours(const std::string& file, const TRgbaImage& actual,
                                       const TRgbaImage& expected, int tolerance) {
  if (actual.Width != expected.Width || actual.Height != expected.Height)
    return ::testing::AssertionFailure()
           << file << ": " << actual.Width << "x" << actual.Height << " but the reference is "
           << expected.Width << "x" << expected.Height;
  int mismatches = 0;
  int worst = 0;
  std::string first;
  for (int y = 0; y < actual.Height; ++y) {
    for (int x = 0; x < actual.Width; ++x) {
      const TRgba& a = actual.At(x, y);
      const TRgba& e = expected.At(x, y);
      if (e.A == 0) continue;
      const int d = std::max({std::abs(a.R - e.R), std::abs(a.G - e.G), std::abs(a.B - e.B)});
      worst = std::max(worst, d);
      if (d <= tolerance) continue;
      if (mismatches++ == 0)
        first = "(" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                std::to_string(a.R) + "," + std::to_string(a.G) + "," + std::to_string(a.B) +
                ", expected " + std::to_string(e.R) + "," + std::to_string(e.G) + "," +
                std::to_string(e.B);
    }
  }
  if (mismatches == 0) return ::testing::AssertionSuccess();
  const std::string stem = OutputStem(file);
  std::string written;
  try {
    WritePng(stem + ".actual.png", actual);
    WritePng(stem + ".expected.png", expected);
    written = "see " + stem + ".actual.png and .expected.png";
  } catch (const std::exception& e) {
    written = std::string("could not write the pictures: ") + e.what();
  }
  return ::testing::AssertionFailure()
         << file << ": " << mismatches << " pixels differ by more than " << tolerance
         << " (worst " << worst << "), first " << first << "; " << written;
}

// The bits of a stored row that hold pixels; the padding may be anything.
bool SameStoredRow(const uint8_t* a, const uint8_t* b, int width, int bits) {
  const int64_t bitCount = int64_t{width} * bits;
  const int64_t whole = bitCount / 8;
  if (std::memcmp(a, b, static_cast<size_t>(whole)) != 0) return false;
  const int rest = static_cast<int>(bitCount % 8);
  if (rest == 0) return true;
  const uint8_t mask = static_cast<uint8_t>(0xFF << (8 - rest));
  return (a[whole] & mask) == (b[whole] & mask);
}

int BitsOf(TPixelFormat format) {
  switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit: return 32;
    default: return 0;
  }
}


// --------------------------------------------------------------- g/: good

struct TGoodCase {
  const char* File;
  const char* Reference;
  int Width;
  int Height;
  TPixelFormat Format;
  bool Os2;
  int Tolerance;  // 0 where every channel is 8 bits wide
};

std::ostream& operator<<(std::ostream& os, const TGoodCase& c) { return os << c.File; }

const TGoodCase kGoodCases[] = {
    {"g/pal1.bmp", "pal1.png", 127, 64, pf1bit, false, 0},
    {"g/pal1bg.bmp", "pal1bg.png", 127, 64, pf1bit, false, 0},
    {"g/pal1wb.bmp", "pal1.png", 127, 64, pf1bit, false, 0},
    {"g/pal4.bmp", "pal4.png", 127, 64, pf4bit, false, 0},
    {"g/pal4gs.bmp", "pal4gs.png", 127, 64, pf4bit, false, 0},
    {"g/pal4rle.bmp", "pal4.png", 127, 64, pf4bit, false, 0},
    {"g/pal8-0.bmp", "pal8.png", 127, 64, pf8bit, false, 0},
    {"g/pal8.bmp", "pal8.png", 127, 64, pf8bit, false, 0},
    {"g/pal8gs.bmp", "pal8gs.png", 127, 64, pf8bit, false, 0},
    {"g/pal8nonsquare.bmp", "pal8nonsquare-e.png", 127, 32, pf8bit, false, 0},
    {"g/pal8os2.bmp", "pal8.png", 127, 64, pf8bit, true, 0},
    {"g/pal8rle.bmp", "pal8.png", 127, 64, pf8bit, false, 0},
    {"g/pal8topdown.bmp", "pal8.png", 127, 64, pf8bit, false, 0},
    {"g/pal8v4.bmp", "pal8.png", 127, 64, pf8bit, false, 0},
    {"g/pal8v5.bmp", "pal8.png", 127, 64, pf8bit, false, 0},
    {"g/pal8w124.bmp", "pal8w124.png", 124, 61, pf8bit, false, 0},
    {"g/pal8w125.bmp", "pal8w125.png", 125, 62, pf8bit, false, 0},
    {"g/pal8w126.bmp", "pal8w126.png", 126, 63, pf8bit, false, 0},
    {"g/rgb16-565.bmp", "rgb16-565.png", 127, 64, pf16bit, false, 1},
    {"g/rgb16-565pal.bmp", "rgb16-565.png", 127, 64, pf16bit, false, 1},
    {"g/rgb16.bmp", "rgb16.png", 127, 64, pf15bit, false, 1},
    {"g/rgb16bfdef.bmp", "rgb16.png", 127, 64, pf16bit, false, 1},
    {"g/rgb24.bmp", "rgb24.png", 127, 64, pf24bit, false, 0},
    {"g/rgb24pal.bmp", "rgb24.png", 127, 64, pf24bit, false, 0},
    {"g/rgb32.bmp", "rgb24.png", 127, 64, pf32bit, false, 0},
    {"g/rgb32bf.bmp", "rgb24.png", 127, 64, pf32bit, false, 0},
    {"g/rgb32bfdef.bmp", "rgb24.png", 127, 64, pf32bit, false, 0},
};

using GoodFile = BmpSuiteCases<TGoodCase>;

TEST_P(GoodFile, LoadsWithItsSizeFormatAndReferenceColours) {
  const TGoodCase& c = GetParam();
  TBigBitmap image;
  try {
    image.LoadFromFile(File(c.File));
  } catch (const std::exception& e) {
    FAIL() << c.File << " was refused: " << e.what();
  }
  EXPECT_EQ(image.GetWidth(), c.Width);
  EXPECT_EQ(image.GetHeight(), c.Height);
  EXPECT_EQ(PixelFormatName(image.GetPixelFormat()), std::string(PixelFormatName(c.Format)));
  EXPECT_EQ(image.IsOS2(), c.Os2);
  ASSERT_FALSE(HasFailure());

  const TRgbaImage expected = ReadPng(File(std::string("ref/") + c.Reference));
  const TRgbaImage actual = Colours(image, FileMasks(File(c.File)));
  EXPECT_TRUE(SameColours(c.File, actual, expected, c.Tolerance));
}

// A saved image reads back as the same stored rows, so nothing the reader
// kept (raw 16/32-bit values, indices, colour table) is lost by the writer.
TEST_P(GoodFile, SurvivesSaveAndReload) {
  const TGoodCase& c = GetParam();
  TBigBitmap original;
  ASSERT_NO_THROW(original.LoadFromFile(File(c.File)));

  TMemoryStream stream;
  ASSERT_NO_THROW(original.SaveToStream(stream));
  stream.SetPosition(0);
  TBigBitmap copy;
  ASSERT_NO_THROW(copy.LoadFromStream(stream));

  ASSERT_EQ(copy.GetWidth(), original.GetWidth());
  ASSERT_EQ(copy.GetHeight(), original.GetHeight());
  ASSERT_EQ(PixelFormatName(copy.GetPixelFormat()), std::string(PixelFormatName(original.GetPixelFormat())));
  const std::vector<TRGBQuad> before = original.ColorTable();
  const std::vector<TRGBQuad> after = copy.ColorTable();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_TRUE(before[i].rgbRed == after[i].rgbRed && before[i].rgbGreen == after[i].rgbGreen &&
                before[i].rgbBlue == after[i].rgbBlue)
        << "colour " << i;

  const int bits = BitsOf(original.GetPixelFormat());
  const TBigBitmap& a = original;
  const TBigBitmap& b = copy;
  for (int y = 0; y < a.GetHeight(); ++y)
    ASSERT_TRUE(SameStoredRow(a.GetScanline(y), b.GetScanline(y), a.GetWidth(), bits))
        << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, GoodFile, ::testing::ValuesIn(kGoodCases),
                         CaseName<TGoodCase>);

TEST_F(BmpSuite, EveryGoodFileHasACase) {
  std::set<std::string> listed;
  for (const TGoodCase& c : kGoodCases) listed.insert(c.File);
  for (const std::string& file : FolderFiles("g"))
    EXPECT_TRUE(listed.count(file)) << file << " is in the corpus but not in kGoodCases";
}

// -------------------------------------------------- raw 16/32-bit values

struct TRawCase {
  const char* File;
};

std::ostream& operator<<(std::ostream& os, const TRawCase& c) { return os << c.File; }

// The colour comparison cannot see bits outside the masks, so the stored
// values are also compared with the file's own pixel bytes: unused bits set
// in the file (fake transparency, fake alpha, an alpha channel) must survive.
const TRawCase kRawCases[] = {
    {"g/rgb16-565.bmp"},       {"g/rgb16-565pal.bmp"},    {"g/rgb16.bmp"},
    {"g/rgb16bfdef.bmp"},      {"g/rgb32.bmp"},           {"g/rgb32bf.bmp"},
    {"g/rgb32bfdef.bmp"},      {"q/rgb16faketrns.bmp"},   {"q/rgb32fakealpha.bmp"},
    {"q/rgba16-5551.bmp"},     {"q/rgba32-1.bmp"},        {"q/rgb32-111110.bmp"},
};

using RawValues = BmpSuiteCases<TRawCase>;

TEST_P(RawValues, StoredRowsAreTheFilesPixelBytes) {
  const std::string file = GetParam().File;
  const std::vector<uint8_t> bytes = FileBytes(File(file));
  const uint32_t offset = Le32(bytes, 10);
  const int32_t fileHeight = static_cast<int32_t>(Le32(bytes, 22));
  const int bits = Le16(bytes, 28);
  TBigBitmap image;
  ASSERT_NO_THROW(image.LoadFromFile(File(file)));
  const TBigBitmap& loaded = image;
  const int height = loaded.GetHeight();
  ASSERT_EQ(height, std::abs(fileHeight));
  const size_t used = static_cast<size_t>(loaded.GetWidth()) * bits / 8;
  const size_t fileRowBytes = (static_cast<size_t>(loaded.GetWidth()) * bits + 31) / 32 * 4;
  ASSERT_GE(bytes.size(), offset + fileRowBytes * height);
  for (int y = 0; y < height; ++y) {
    const size_t fileRow = fileHeight < 0 ? y : height - 1 - y;
    const uint8_t* expected = bytes.data() + offset + fileRow * fileRowBytes;
    ASSERT_EQ(std::memcmp(loaded.GetScanline(y), expected, used), 0) << file << " row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, RawValues, ::testing::ValuesIn(kRawCases), CaseName<TRawCase>);

// ---------------------------------------------------------------- b/: bad

struct TBadCase {
  const char* File;
  const char* Refusal;    // the exception's text, or null when the file loads
  const char* Reference;  // for a salvaged file whose pixels are still sound
  int Tolerance;
};

std::ostream& operator<<(std::ostream& os, const TBadCase& c) { return os << c.File; }

// Files that load carry their defect in a field the reader does not need
// (density, size fields, an index past the palette, an empty mask) or in runs
// that the decoder cuts off at the picture's edge. A colour table that runs
// past the end of the file is a stream that ended early, hence its text.
const TBadCase kBadCases[] = {
    {"b/badbitcount.bmp", "Bitmap image is not valid", nullptr, 0},
    {"b/badbitssize.bmp", nullptr, "pal1.png", 0},
    {"b/baddens1.bmp", nullptr, "pal1.png", 0},
    {"b/baddens2.bmp", nullptr, "pal1.png", 0},
    {"b/badfilesize.bmp", nullptr, "pal1.png", 0},
    {"b/badheadersize.bmp", "Bitmap image is not valid", nullptr, 0},
    {"b/badpalettesize.bmp", "Stream read error", nullptr, 0},
    {"b/badplanes.bmp", "Bitmap image is not valid", nullptr, 0},
    {"b/badrle.bmp", nullptr, nullptr, 0},
    {"b/badrle4.bmp", nullptr, nullptr, 0},
    {"b/badrle4bis.bmp", nullptr, nullptr, 0},
    {"b/badrle4ter.bmp", nullptr, nullptr, 0},
    {"b/badrlebis.bmp", nullptr, nullptr, 0},
    {"b/badrleter.bmp", nullptr, nullptr, 0},
    {"b/badwidth.bmp", "Bitmap image is not valid", nullptr, 0},
    {"b/pal8badindex.bmp", nullptr, nullptr, 0},
    {"b/reallybig.bmp", "Bitmap image is not valid", nullptr, 0},
    {"b/rgb16-880.bmp", nullptr, "rgb16-880.png", 1},
    {"b/rletopdown.bmp", "Bitmap image is not valid", nullptr, 0},
    {"b/shortfile.bmp", "Bitmap image is not valid", nullptr, 0},
};

using BadFile = BmpSuiteCases<TBadCase>;

// A refused load must leave the image that was there before untouched.
TEST_P(BadFile, IsRefusedOrSalvagedAsBefore) {
  const TBadCase& c = GetParam();
  TBigBitmap image;
  ASSERT_NO_THROW(image.LoadFromFile(File("g/rgb24.bmp")));
  std::optional<std::string> refusal;
  try {
    image.LoadFromFile(File(c.File));
  } catch (const Exception& e) {
    refusal = e.what();
  } catch (const std::exception& e) {
    FAIL() << c.File << " raised an exception outside the image core's kinds: " << e.what();
  }

  if (c.Refusal != nullptr) {
    ASSERT_TRUE(refusal.has_value()) << c.File << " loaded but used to be refused";
    EXPECT_EQ(*refusal, c.Refusal);
    EXPECT_EQ(image.GetWidth(), 127);
    EXPECT_EQ(image.GetHeight(), 64);
    EXPECT_EQ(PixelFormatName(image.GetPixelFormat()), std::string("pf24bit"));
    return;
  }
  ASSERT_FALSE(refusal.has_value()) << c.File << " is now refused: " << *refusal;
  EXPECT_EQ(image.GetWidth(), 127);
  EXPECT_EQ(image.GetHeight(), 64);
  if (c.Reference == nullptr) return;
  const TRgbaImage expected = ReadPng(File(std::string("ref/") + c.Reference));
  EXPECT_TRUE(SameColours(c.File, Colours(image, FileMasks(File(c.File))), expected,
                          c.Tolerance));
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, BadFile, ::testing::ValuesIn(kBadCases),
                         CaseName<TBadCase>);

TEST_F(BmpSuite, EveryBadFileHasACase) {
  std::set<std::string> listed;
  for (const TBadCase& c : kBadCases) listed.insert(c.File);
  for (const std::string& file : FolderFiles("b"))
    EXPECT_TRUE(listed.count(file)) << file << " is in the corpus but not in kBadCases";
}

// ------------------------------------------------------- q/: questionable

// Refusing is allowed; anything but a clean refusal (a foreign exception, a
// crash, a read past the file under a sanitizer) is not.
TEST_F(BmpSuite, NoQuestionableFileCrashes) {
  const std::vector<std::string> files = FolderFiles("q");
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) {
    TBigBitmap image;
    try {
      image.LoadFromFile(File(file));
      // Every stored byte is touched, so a store smaller than the image it
      // describes faults here rather than later in someone else's code.
      const TBigBitmap& loaded = image;
      uint64_t sum = 0;
      for (int y = 0; y < loaded.GetHeight(); ++y) {
        const uint8_t* row = loaded.GetScanline(y);
        for (int i = 0; i < loaded.RowBytes(); ++i) sum += row[i];
      }
      volatile uint64_t sink = sum;
      (void)sink;
    } catch (const Exception&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << file << " raised an exception outside the image core's kinds: "
                    << e.what();
    }
  }
}

struct TQuestionableCase {
  const char* File;
  const char* Reference;
  TPixelFormat Format;
  int Tolerance;
};

std::ostream& operator<<(std::ostream& os, const TQuestionableCase& c) { return os << c.File; }

// The questionable files this reader supports and whose reference applies to
// it. Undefined pixels of run-length files are index 0, so they match the -0
// renderings. Alpha masks are not kept, so only colours are compared.
const TQuestionableCase kQuestionableCases[] = {
    {"q/pal1p1.bmp", "pal1p1.png", pf1bit, 0},
    {"q/pal4rlecut.bmp", "pal4rlecut-0.png", pf4bit, 0},
    {"q/pal4rletrns.bmp", "pal4rletrns-0.png", pf4bit, 0},
    {"q/pal8os2-hs.bmp", "pal8.png", pf8bit, 0},
    {"q/pal8os2-sz.bmp", "pal8.png", pf8bit, 0},
    {"q/pal8os2v2-16.bmp", "pal8.png", pf8bit, 0},
    {"q/pal8os2v2-40sz.bmp", "pal8.png", pf8bit, 0},
    {"q/pal8os2v2-sz.bmp", "pal8.png", pf8bit, 0},
    {"q/pal8os2v2.bmp", "pal8.png", pf8bit, 0},
    {"q/pal8oversizepal.bmp", "pal8.png", pf8bit, 0},
    {"q/pal8rlecut.bmp", "pal8rlecut-0.png", pf8bit, 0},
    {"q/pal8rletrns.bmp", "pal8rletrns-0.png", pf8bit, 0},
    {"q/rgb16-231.bmp", "rgb16-231.png", pf16bit, 1},
    {"q/rgb16-3103.bmp", "rgb16-3103.png", pf16bit, 1},
    {"q/rgb16faketrns.bmp", "rgb16.png", pf15bit, 1},
    {"q/rgb24largepal.bmp", "rgb24.png", pf24bit, 0},
    {"q/rgb24lprof.bmp", "rgb24.png", pf24bit, 0},
    {"q/rgb24prof.bmp", "rgb24.png", pf24bit, 0},
    {"q/rgb32-111110.bmp", "rgb24.png", pf32bit, 1},
    {"q/rgb32-7187.bmp", "rgb32-7187.png", pf32bit, 1},
    {"q/rgb32-xbgr.bmp", "rgb24.png", pf32bit, 0},
    {"q/rgb32fakealpha.bmp", "rgb24.png", pf32bit, 0},
    {"q/rgb32h52.bmp", "rgb24.png", pf32bit, 0},
    {"q/rgba16-1924.bmp", "rgba16-1924.png", pf16bit, 1},
    {"q/rgba16-4444.bmp", "rgba16-4444.png", pf16bit, 1},
    {"q/rgba16-5551.bmp", "rgba16-5551.png", pf16bit, 1},
    {"q/rgba32-1.bmp", "rgba32.png", pf32bit, 0},
    {"q/rgba32-1010102.bmp", "rgba32-1010102.png", pf32bit, 1},
    {"q/rgba32-2.bmp", "rgba32.png", pf32bit, 0},
    {"q/rgba32-61754.bmp", "rgba32-61754.png", pf32bit, 1},
    {"q/rgba32-81284.bmp", "rgba32-81284.png", pf32bit, 1},
    {"q/rgba32h56.bmp", "rgba32.png", pf32bit, 0},
};

using QuestionableFile = BmpSuiteCases<TQuestionableCase>;

TEST_P(QuestionableFile, LoadsWithReferenceColours) {
  const TQuestionableCase& c = GetParam();
  TBigBitmap image;
  try {
    image.LoadFromFile(File(c.File));
  } catch (const std::exception& e) {
    FAIL() << c.File << " was refused: " << e.what();
  }
  ASSERT_EQ(PixelFormatName(image.GetPixelFormat()), std::string(PixelFormatName(c.Format)));
  const TRgbaImage expected = ReadPng(File(std::string("ref/") + c.Reference));
  EXPECT_TRUE(SameColours(c.File, Colours(image, FileMasks(File(c.File))), expected,
                          c.Tolerance));
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, QuestionableFile, ::testing::ValuesIn(kQuestionableCases),
                         CaseName<TQuestionableCase>);

}  // namespace
