// The first view of 16-bit images: which files open in a value window, and
// the window's centre and width, against a computation from the sorted values.

#include "DisplayWindow.h"

#include "Biggraphics/GSIImage.h"
#include "Biggraphics/ImageFiles.h"
#include "TestImages.h"
#include "TiffFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

struct TValueCase {
  const char* Name;
  int Width;
  int Height;
  std::function<uint16_t(int x, int y)> Value;
};

const std::vector<TValueCase>& ValueCases() {
  static const std::vector<TValueCase> cases = {
      {"TwelveBitsInSixteen", 64, 48, [](int x, int y) { return uint16_t((x * 37 + y * 101) % 4096); }},
      {"FullRange", 61, 40, [](int x, int y) { return uint16_t((x * 1021 + y * 4099 + 7) % 65536); }},
      {"AllEqual", 20, 10, [](int, int) { return uint16_t(1500); }},
      {"OneHotPixel", 64, 64,
       [](int x, int y) { return x == 40 && y == 9 ? uint16_t(4095) : uint16_t(20 + (x + y) % 100); }},
      {"EightBitValues", 30, 20, [](int x, int y) { return uint16_t((x * 7 + y) % 256); }},
  };
  return cases;
}

std::vector<uint16_t> ValuesOf(const TValueCase& c) {
  std::vector<uint16_t> values;
  for (int y = 0; y < c.Height; ++y)
    for (int x = 0; x < c.Width; ++x) values.push_back(c.Value(x, y));
  return values;
}

// The first window from the sorted values: none when every value fits 8
// bits; the 0.1 % to 99.9 % points when they span less than half of the
// whole range; a flat image gets width 2 around its value.
std::optional<TDisplayWindow> ExpectedWindow(std::vector<uint16_t> values) {
  std::sort(values.begin(), values.end());
  if (values.back() <= 255) return std::nullopt;
  const size_t clip = values.size() / 1000;
  int lo = values.front();
  int hi = values.back();
  TWindowSpan span = TWindowSpan::Full;
  const int clippedLo = values[clip];
  const int clippedHi = values[values.size() - 1 - clip];
  if ((clippedHi - clippedLo) * 2 < hi - lo) {
    lo = clippedLo;
    hi = clippedHi;
    span = TWindowSpan::Clipped;
  }
  if (lo == hi) return TDisplayWindow{lo, 2, span};
  return TDisplayWindow{lo + (hi - lo) / 2, hi - lo, span};
}

// The grey a value shows in the window: 0 below it, 255 above it, the
// linear map truncated inside it.
int ExpectedGrey(int v, const TDisplayWindow& w) {
  const int lo = w.Centre - w.Width / 2;
  const int hi = w.Centre + w.Width / 2;
  if (v < lo || (v == lo && hi == lo)) return 0;
  if (v > hi) return 255;
  return static_cast<int>(double(v - lo) * 255.0 / double(hi - lo));
}

std::vector<uint8_t> LittleEndianBytes(const std::vector<uint16_t>& values) {
  std::vector<uint8_t> bytes;
  for (uint16_t v : values) {
    bytes.push_back(uint8_t(v & 0xFF));
    bytes.push_back(uint8_t(v >> 8));
  }
  return bytes;
}

void Fill(TBigBitmap& image, const TValueCase& c) {
  image.Allocate(pf16bit, c.Width, c.Height, nullptr);
  for (int y = 0; y < c.Height; ++y) {
    auto* row = reinterpret_cast<uint16_t*>(image.GetScanline(y));
    for (int x = 0; x < c.Width; ++x) row[x] = c.Value(x, y);
  }
}

class FirstViewTest : public TempDirTest, public ::testing::WithParamInterface<size_t> {
 protected:
  const TValueCase& Case() const { return ValueCases()[GetParam()]; }
  std::string PathOf(const std::string& name) const { return (Folder / name).string(); }

  // The case written as a camera's TIFF: gray, 16 bits, one strip, no
  // description.
  std::string WriteCameraTiff() const {
    const TValueCase& c = Case();
    const std::string path = PathOf("camera.tif");
    WriteFileBytes(path, BuildTiff(SimpleTiff(false, c.Width, c.Height, 1, {16}, 1, c.Height,
                                              {LittleEndianBytes(ValuesOf(c))})));
    return path;
  }
  std::string WriteRaw() const {
    const std::string path = PathOf("camera.raw");
    WriteFileBytes(path, LittleEndianBytes(ValuesOf(Case())));
    return path;
  }
  TLoadOptions RawOptions() const {
    TLoadOptions options;
    options.Raw = TRawOptions{Case().Width, Case().Height, 16, 0, false};
    return options;
  }

  void ExpectFirstView(const TImageFile& file) {
    const std::optional<TDisplayWindow> expected = ExpectedWindow(ValuesOf(Case()));
    const std::optional<TDisplayWindow> window = FirstDisplayWindow(*file.Bitmap, file.DisplayStored);
    ASSERT_EQ(window.has_value(), expected.has_value());
    if (!expected) {
      EXPECT_EQ(file.Bitmap->GetBitMask(), 255u);
      return;
    }
    EXPECT_EQ(window->Centre, expected->Centre);
    EXPECT_EQ(window->Width, expected->Width);
    EXPECT_EQ(window->Span, expected->Span);
    // What the window shows: every pixel of the converted picture.
    int kind = 1, centre = window->Centre, width = window->Width;
    std::unique_ptr<TBigBitmap> shown = Scale16To8(*file.Bitmap, kind, centre, width);
    for (int y = 0; y < Case().Height; ++y)
      for (int x = 0; x < Case().Width; ++x)
        ASSERT_EQ(shown->GetScanline(y)[x], ExpectedGrey(Case().Value(x, y), *expected)) << x << "," << y;
  }
};

TEST_P(FirstViewTest, CameraTiffOpensInItsValueWindow) {
  TImageFile file = LoadImageFile(WriteCameraTiff());
  EXPECT_FALSE(file.DisplayStored);
  ExpectFirstView(file);
}

TEST_P(FirstViewTest, RawOpensInItsValueWindow) {
  TImageFile file = LoadImageFile(WriteRaw(), RawOptions());
  EXPECT_FALSE(file.DisplayStored);
  ExpectFirstView(file);
}

TEST_P(FirstViewTest, GsiKeepsItsMask) {
  TGSIImage image;
  Fill(image, Case());
  image.SetBitMask(0x0FF0);
  const std::string path = PathOf("stored.gsi");
  SaveImageFile(image, path, {});
  TImageFile file = LoadImageFile(path);
  EXPECT_TRUE(file.DisplayStored);
  EXPECT_EQ(file.Bitmap->GetBitMask(), 0x0FF0u);
  EXPECT_FALSE(FirstDisplayWindow(*file.Bitmap, file.DisplayStored));
}

TEST_P(FirstViewTest, TiffWrittenHereKeepsItsMaskEvenTheDefault) {
  for (uint32_t mask : {0x0FF0u, 255u}) {
    TBigBitmap image;
    Fill(image, Case());
    image.SetBitMask(mask);
    const std::string path = PathOf("written.tif");
    SaveImageFile(image, path, {});
    TImageFile file = LoadImageFile(path);
    EXPECT_TRUE(file.DisplayStored) << mask;
    EXPECT_EQ(file.Bitmap->GetBitMask(), mask);
    EXPECT_FALSE(FirstDisplayWindow(*file.Bitmap, file.DisplayStored));
  }
}

INSTANTIATE_TEST_SUITE_P(Images, FirstViewTest, ::testing::Range<size_t>(0, ValueCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::string(ValueCases()[info.param].Name);
                         });

class ValueHistogramTest : public TempDirTest {};

// Tall enough to be counted in bands on several workers, with an odd width
// so the last pixel of each row goes to the first of the two tables.
TEST_F(ValueHistogramTest, CountsEveryPixelOnce) {
  const TValueCase c{"Large", 1201, 1001, [](int x, int y) { return uint16_t((x * 131 + y * 17) % 9000); }};
  TBigBitmap image;
  Fill(image, c);
  std::vector<uint64_t> expected(65536);
  for (uint16_t v : ValuesOf(c)) ++expected[v];
  EXPECT_EQ(ValueHistogram(image), expected);
}

TEST_F(ValueHistogramTest, OtherFormatsAndEmptyImagesCountNothing) {
  TBigBitmap gray;
  gray.Allocate(pf8bit, 4, 4, CreateGrayPalette());
  const std::vector<uint64_t> none(65536);
  EXPECT_EQ(ValueHistogram(gray), none);
  EXPECT_EQ(ValueHistogram(TBigBitmap()), none);
  EXPECT_FALSE(WindowOfHistogram(none));
  EXPECT_FALSE(FirstDisplayWindow(gray, false));
}

TEST(WindowOfHistogramTest, TwoAdjacentValuesKeepTheirWidthOfOne) {
  std::vector<uint64_t> counts(65536);
  counts[1000] = 5;
  counts[1001] = 5;
  const std::optional<TDisplayWindow> window = WindowOfHistogram(counts);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->Width, 1);
  EXPECT_EQ(window->Centre, 1000);
}

TEST(WindowScalingTest, TypedCentreKeepsItsWindowAndTheCommentSaysWhatWasTyped) {
  struct TCase {
    int Centre, Width, Applied;
  };
  // Only 0/0 is the full range; a width of 0 beside a typed centre is that one value.
  for (const TCase c : {TCase{0, 0, 0}, TCase{1000, 0, 1}, TCase{1000, 200, 200}, TCase{0, 50, 50}}) {
    EXPECT_EQ(WindowWidthToApply(c.Centre, c.Width), c.Applied) << c.Centre << "/" << c.Width;
  }
  EXPECT_EQ(ScaledComment(1000, 0), "Scaled 16bit to 8bit: Centre -1000; Width - 0");
}

}  // namespace
