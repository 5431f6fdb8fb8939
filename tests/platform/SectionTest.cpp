/*
 * Tests for the section table: TeskCreateSection stores a bitmap description over rows the caller
 * keeps and returns a numeric handle, which TeskGetSection, the colour-table calls and
 * TeskDeleteSection then take. TeskSectionCount reports live sections for the whole process, so
 * the fixture notes it in SetUp and expects it back in TearDown after deleting every handle its
 * Create helper recorded. Every section made through the fixture points at the same rows_ buffer.
 * The cases cover refused descriptions, the stored layout, colour tables and the handle table's
 * limits, including under concurrent use.
 */
#include "platform/Section.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Sets only size, width, height, planes, bit count and compression; every other field stays zero
// from the value-initialisation, and a negative height is passed through as given.
TBitmapInfoHeader Header(int32_t width, int32_t height, uint16_t bits,
                         uint32_t compression = BI_RGB) {
  TBitmapInfoHeader header{};
  header.biSize = sizeof(TBitmapInfoHeader);
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = bits;
  header.biCompression = compression;
  return header;
}

// Gives distinct blue, green and red bytes with reserved 0, e.g. Quad(10) is {10, 11, 12, 0}; the
// uint8_t casts wrap, so Quad(255) has green 0.
TRGBQuad Quad(uint8_t value) {
  return TRGBQuad{value, static_cast<uint8_t>(value + 1),
                  static_cast<uint8_t>(value + 2), 0};
}

// Compares all four fields, the reserved byte included, so a table entry that should be zero must
// be fully zero.
bool SameQuad(const TRGBQuad& a, const TRGBQuad& b) {
  return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen &&
         a.rgbRed == b.rgbRed && a.rgbReserved == b.rgbReserved;
}

// Entry i is Quad(10 + i), truncated to a byte, so from i = 246 on the values wrap and repeat.
std::vector<TRGBQuad> Palette(uint32_t count) {
  std::vector<TRGBQuad> colors;
  for (uint32_t i = 0; i < count; ++i)
    colors.push_back(Quad(static_cast<uint8_t>(10 + i)));
  return colors;
}

// Red, green and blue masks of a 5-6-5 pixel; the tests only compare them back and never decode
// pixels with them.
const uint32_t kMasks565[3] = {0xF800, 0x07E0, 0x001F};

// Deletes whatever a test created, so the process-wide count is left as found.
class SectionTest : public ::testing::Test {
 protected:
  // The count is process-wide, so the test compares against what it finds rather than assuming
  // zero.
  void SetUp() override { baseline_ = TeskSectionCount(); }

  void TearDown() override {
    // The result is not checked: a handle a test already deleted itself is simply refused a second
    // time.
    for (HBITMAP handle : created_) TeskDeleteSection(handle);
    EXPECT_EQ(TeskSectionCount(), baseline_);
  }

  HBITMAP Create(const TBitmapInfoHeader& header,
                 const uint32_t* masks = nullptr,
                 const TRGBQuad* colors = nullptr, uint32_t colorCount = 0) {
    // A zero handle means refused and is not recorded, so TearDown only deletes what was really
    // made.
    const HBITMAP handle =
        TeskCreateSection(&header, masks, colors, colorCount, rows_.data());
    if (handle != 0) created_.push_back(handle);
    return handle;
  }

  // EXPECT rather than ASSERT keeps the test running; on failure the zeroed section is returned.
  TDIBSection Describe(HBITMAP handle) {
    TDIBSection section{};
    EXPECT_TRUE(TeskGetSection(handle, &section));
    return section;
  }

  // Filled with 0x5A so the delete test can prove the rows were never written; the calls only keep
  // the pointer, so layouts far larger than 4096 bytes are still accepted over it.
  std::vector<uint8_t> rows_ = std::vector<uint8_t>(4096, 0x5A);
  std::vector<HBITMAP> created_;
  uint32_t baseline_ = 0;
};

// ---------------------------------------------------------------------------
// Refused descriptions

struct RefusedCase {
  const char* what;
  TBitmapInfoHeader header;
  // Picks kMasks565 or null for the masks argument.
  bool withMasks;
  // Passed even when withColors is false, which gives the count-without-pointer case.
  uint32_t colorCount;
  bool withColors;
};

// Makes gtest print the case's label instead of dumping the struct's bytes.
void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.what; }

class SectionRefusedTest : public SectionTest,
                           public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SectionRefusedTest, ReturnsNoHandle) {
  const RefusedCase& c = GetParam();
  // 300 entries, so the 257-colour case has enough memory to read from.
  const std::vector<TRGBQuad> colors = Palette(300);
  const HBITMAP handle =
      Create(c.header, c.withMasks ? kMasks565 : nullptr,
             c.withColors ? colors.data() : nullptr, c.colorCount);
  EXPECT_EQ(handle, 0u) << c.what;
  // A refused create must leave no entry in the table.
  EXPECT_EQ(TeskSectionCount(), baseline_);
}

const int32_t kInt32Max = std::numeric_limits<int32_t>::max();
const int32_t kInt32Min = std::numeric_limits<int32_t>::min();

// Depths 1, 4, 8, 16, 24 and 32 are accepted elsewhere; here 0, 2, 12 and 64 are not. Row overflow
// is checked against int32: 1 << 29 pixels at 32 bits is 2^31 bytes, one past kInt32Max, and both
// kInt32Max-wide rows are far beyond. kInt32Min height is refused since its magnitude does not fit
// int32.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, SectionRefusedTest,
    ::testing::Values(
        RefusedCase{"ZeroWidth", Header(0, 4, 8), false, 0, false},
        RefusedCase{"NegativeWidth", Header(-4, 4, 8), false, 0, false},
        RefusedCase{"ZeroHeight", Header(4, 0, 8), false, 0, false},
        RefusedCase{"HeightInt32Min", Header(4, kInt32Min, 8), false, 0, false},
        RefusedCase{"Bits0", Header(4, 4, 0), false, 0, false},
        RefusedCase{"Bits2", Header(4, 4, 2), false, 0, false},
        RefusedCase{"Bits12", Header(4, 4, 12), false, 0, false},
        RefusedCase{"Bits64", Header(4, 4, 64), false, 0, false},
        RefusedCase{"Rle8", Header(4, 4, 8, BI_RLE8), false, 0, false},
        RefusedCase{"Rle4", Header(4, 4, 4, BI_RLE4), false, 0, false},
        RefusedCase{"UnknownCompression", Header(4, 4, 24, 7), false, 0, false},
        RefusedCase{"BitFieldsAt8Bits", Header(4, 4, 8, BI_BITFIELDS), true, 0,
                    false},
        RefusedCase{"BitFieldsAt24Bits", Header(4, 4, 24, BI_BITFIELDS), true,
                    0, false},
        RefusedCase{"BitFieldsWithoutMasks", Header(4, 4, 16, BI_BITFIELDS),
                    false, 0, false},
        RefusedCase{"Colors257", Header(4, 4, 8), false, 257, true},
        RefusedCase{"ColorCountWithoutColors", Header(4, 4, 8), false, 4,
                    false},
        RefusedCase{"RowFarPastInt32", Header(kInt32Max, 1, 32), false, 0,
                    false},
        RefusedCase{"RowJustPastInt32", Header(1 << 29, 1, 32), false, 0,
                    false},
        RefusedCase{"Row24BitPastInt32", Header(kInt32Max, 1, 24), false, 0,
                    false}),
    [](const auto& info) { return std::string(info.param.what); });

// A null header or a null rows pointer is refused before anything is stored.
TEST_F(SectionTest, RefusesMissingHeaderOrRows) {
  const TBitmapInfoHeader header = Header(4, 4, 24);
  EXPECT_EQ(TeskCreateSection(nullptr, nullptr, nullptr, 0, rows_.data()), 0u);
  EXPECT_EQ(TeskCreateSection(&header, nullptr, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(TeskSectionCount(), baseline_);
}

// ---------------------------------------------------------------------------
// The stored description

struct LayoutCase {
  int32_t width;
  int32_t height;
  uint16_t bits;
  // Expected bmWidthBytes.
  int32_t rowBytes;
  // Expected biSizeImage; 0 when the product would not fit uint32.
  uint32_t sizeImage;
};

void PrintTo(const LayoutCase& c, std::ostream* out) {
  *out << c.width << "x" << c.height << "x" << c.bits;
}

class SectionLayoutTest : public SectionTest,
                          public ::testing::WithParamInterface<LayoutCase> {};

// Rows round the bit width up to whole 32-bit words: 33 pixels at 1 bit is 33 bits, two words, 8
// bytes; 5 pixels at 24 bits is 120 bits, four words, 16 bytes. The image size is row bytes times
// the height's magnitude.
TEST_P(SectionLayoutTest, RowsArePaddedToWholeWords) {
  const LayoutCase& c = GetParam();
  const HBITMAP handle = Create(Header(c.width, c.height, c.bits));
  ASSERT_NE(handle, 0u);
  const TDIBSection section = Describe(handle);
  EXPECT_EQ(section.dsBm.bmWidthBytes, c.rowBytes);
  EXPECT_EQ(section.dsBm.bmWidth, c.width);
  // bmHeight is the magnitude while biHeight keeps the sign of a top-down image.
  EXPECT_EQ(section.dsBm.bmHeight, c.height < 0 ? -c.height : c.height);
  EXPECT_EQ(section.dsBmih.biHeight, c.height);
  EXPECT_EQ(section.dsBmih.biSizeImage, c.sizeImage);
}

// 9x3 at 4 bits: 36 bits makes 2 words, 8 bytes, times 3 rows is 24. 1 << 28 pixels at 32 bits is
// 2^30 bytes a row, times 4 is 2^32, past uint32, hence 0. (2^29 - 1) * 32 bits is 2^31 - 4 bytes;
// kInt32Max pixels at 1 bit round to 2^26 words, 2^28 bytes.
INSTANTIATE_TEST_SUITE_P(
    Depths, SectionLayoutTest,
    ::testing::Values(LayoutCase{1, 1, 1, 4, 4},     //
                      LayoutCase{32, 2, 1, 4, 8},    //
                      LayoutCase{33, 2, 1, 8, 16},   //
                      LayoutCase{3, 3, 4, 4, 12},    //
                      LayoutCase{9, 3, 4, 8, 24},    //
                      LayoutCase{5, 2, 8, 8, 16},    //
                      LayoutCase{3, 1, 16, 8, 8},    //
                      LayoutCase{3, 5, 24, 12, 60},  //
                      LayoutCase{4, 5, 24, 12, 60},  //
                      LayoutCase{5, 1, 24, 16, 16},  //
                      LayoutCase{1, 7, 32, 4, 28},   //
                      LayoutCase{3, -5, 24, 12, 60},
                      // Rows that fit int32 but an image past 4 GiB: the size
                      // is left unstated rather than wrapped.
                      LayoutCase{1 << 28, 4, 32, 1 << 30, 0},
                      LayoutCase{1 << 28, -4, 32, 1 << 30, 0},
                      // The widest rows that still fit int32.
                      LayoutCase{(1 << 29) - 1, 1, 32, kInt32Max - 3,
                                 static_cast<uint32_t>(kInt32Max - 3)},
                      LayoutCase{kInt32Max, 1, 1, 1 << 28, 1u << 28}));

// Stored fields are rebuilt: biSize becomes 40 and planes 1, biSizeImage is recomputed (6 pixels *
// 24 bits = 144 bits, 5 words, 20 bytes, times 3 = 60), biClrUsed is 0 at 24 bits, while both
// resolutions and biClrImportant are kept.
TEST_F(SectionTest, DescriptionNormalisesTheHeader) {
  TBitmapInfoHeader header = Header(6, -3, 24);
  header.biSize = 12;
  header.biPlanes = 0;
  header.biSizeImage = 999;
  header.biClrUsed = 77;
  header.biXPelsPerMeter = 2835;
  header.biYPelsPerMeter = -2835;
  header.biClrImportant = 5;
  const uint32_t masks[3] = {1, 2, 3};
  const HBITMAP handle = Create(header, masks);
  ASSERT_NE(handle, 0u);

  const TDIBSection section = Describe(handle);
  // bmHeight below is the magnitude 3 even though biHeight stays -3.
  EXPECT_EQ(section.dsBm.bmType, 0);
  EXPECT_EQ(section.dsBm.bmWidth, 6);
  EXPECT_EQ(section.dsBm.bmHeight, 3);
  EXPECT_EQ(section.dsBm.bmWidthBytes, 20);
  EXPECT_EQ(section.dsBm.bmPlanes, 1);
  EXPECT_EQ(section.dsBm.bmBitsPixel, 24);
  EXPECT_EQ(section.dsBm.bmBits, rows_.data());

  EXPECT_EQ(section.dsBmih.biSize, 40u);
  EXPECT_EQ(section.dsBmih.biWidth, 6);
  EXPECT_EQ(section.dsBmih.biHeight, -3);
  EXPECT_EQ(section.dsBmih.biPlanes, 1);
  EXPECT_EQ(section.dsBmih.biBitCount, 24);
  EXPECT_EQ(section.dsBmih.biCompression, BI_RGB);
  EXPECT_EQ(section.dsBmih.biSizeImage, 60u);
  EXPECT_EQ(section.dsBmih.biXPelsPerMeter, 2835);
  EXPECT_EQ(section.dsBmih.biYPelsPerMeter, -2835);
  EXPECT_EQ(section.dsBmih.biClrUsed, 0u);
  EXPECT_EQ(section.dsBmih.biClrImportant, 5u);

  // Masks only mean something for bit fields.
  EXPECT_EQ(section.dsBitfields[0], 0u);
  EXPECT_EQ(section.dsBitfields[1], 0u);
  EXPECT_EQ(section.dsBitfields[2], 0u);
  EXPECT_EQ(section.dshSection, handle);
  // No offset is stored; bmBits is the caller's pointer itself.
  EXPECT_EQ(section.dsOffset, 0u);
}

// Bit fields are accepted at 16 and 32 bits with masks given, the same 5-6-5 masks at both, and
// such sections have no colour table.
TEST_F(SectionTest, BitFieldSectionsKeepTheirMasks) {
  for (uint16_t bits : {16, 32}) {
    const HBITMAP handle = Create(Header(2, 2, bits, BI_BITFIELDS), kMasks565);
    ASSERT_NE(handle, 0u) << bits;
    const TDIBSection section = Describe(handle);
    EXPECT_EQ(section.dsBmih.biCompression, BI_BITFIELDS);
    EXPECT_EQ(section.dsBitfields[0], kMasks565[0]);
    EXPECT_EQ(section.dsBitfields[1], kMasks565[1]);
    EXPECT_EQ(section.dsBitfields[2], kMasks565[2]);
    EXPECT_EQ(TeskGetSectionColorCount(handle), 0u);
  }
}

// Handle 0 and values never handed out are refused, and a live handle is refused too when there is
// nowhere to write.
TEST_F(SectionTest, GetSectionRejectsUnknownHandlesAndNullOutput) {
  TDIBSection section{};
  EXPECT_FALSE(TeskGetSection(0, &section));
  EXPECT_FALSE(TeskGetSection(65535, &section));
  EXPECT_FALSE(TeskGetSection(0xFFFFFFFFu, &section));
  const HBITMAP handle = Create(Header(1, 1, 8));
  ASSERT_NE(handle, 0u);
  EXPECT_FALSE(TeskGetSection(handle, nullptr));
}

// ---------------------------------------------------------------------------
// Colour tables

struct TableCase {
  uint16_t bits;
  uint32_t colorCount;
  // Expected entries in the stored table, also reported as biClrUsed.
  uint32_t tableSize;
};

void PrintTo(const TableCase& c, std::ostream* out) {
  *out << c.bits << "bits_" << c.colorCount << "colors";
}

class SectionTableSizeTest : public SectionTest,
                             public ::testing::WithParamInterface<TableCase> {};

// Up to 8 bits the table holds min(colours given, 2^bits) entries, or a full 2^bits zero table
// when none are given; above 8 bits there is none.
TEST_P(SectionTableSizeTest, GivenColoursThenZeros) {
  const TableCase& c = GetParam();
  const std::vector<TRGBQuad> given = Palette(c.colorCount);
  const HBITMAP handle =
      Create(Header(2, 2, c.bits), nullptr,
             given.empty() ? nullptr : given.data(), c.colorCount);
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(TeskGetSectionColorCount(handle), c.tableSize);
  EXPECT_EQ(Describe(handle).dsBmih.biClrUsed, c.tableSize);

  // One entry more than the maximum, pre-filled with 0xEE, shows the getter stops at the table's
  // end.
  std::vector<TRGBQuad> table(TeskMaxColors + 1, Quad(0xEE));
  ASSERT_EQ(TeskGetSectionColors(handle, 0, TeskMaxColors + 1, table.data()),
            c.tableSize);
  for (uint32_t i = 0; i < c.tableSize; ++i) {
    // Given colours come first in order; any remaining entries of a zero-colour table are all
    // zero.
    const TRGBQuad expected = i < c.colorCount ? given[i] : TRGBQuad{};
    EXPECT_TRUE(SameQuad(table[i], expected)) << "entry " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Depths, SectionTableSizeTest,
    ::testing::Values(TableCase{1, 0, 2},      // no colours: a full zero table
                      TableCase{1, 1, 1},      //
                      TableCase{1, 2, 2},      //
                      TableCase{1, 5, 2},      // more than the depth holds
                      TableCase{4, 0, 16},     //
                      TableCase{4, 3, 3},      //
                      TableCase{4, 20, 16},    //
                      TableCase{8, 0, 256},    //
                      TableCase{8, 17, 17},    //
                      TableCase{8, 256, 256},  //
                      TableCase{16, 0, 0},     //
                      TableCase{24, 10, 0},    // colours ignored above 8 bits
                      TableCase{32, 256, 0}));

// The caller's array is changed after creation, yet the stored first entry is still Quad(10).
TEST_F(SectionTest, ColourTableIsACopy) {
  std::vector<TRGBQuad> given = Palette(4);
  const HBITMAP handle = Create(Header(2, 2, 8), nullptr, given.data(), 4);
  ASSERT_NE(handle, 0u);
  given[0] = Quad(0xAA);
  TRGBQuad first{};
  ASSERT_EQ(TeskGetSectionColors(handle, 0, 1, &first), 1u);
  EXPECT_TRUE(SameQuad(first, Quad(10)));
}

struct RangeCase {
  uint32_t first;
  uint32_t count;
  // Expected entries read or written: min(count, 16 - first) when first is below 16, otherwise 0.
  uint32_t touched;
};

void PrintTo(const RangeCase& c, std::ostream* out) {
  *out << "from" << c.first << "_count" << c.count;
}

class SectionColourRangeTest : public SectionTest,
                               public ::testing::WithParamInterface<RangeCase> {
};

// A 16-entry table: reads and writes are cut at its end, wherever they start.
TEST_P(SectionColourRangeTest, GetIsClampedToTheTable) {
  const RangeCase& c = GetParam();
  const std::vector<TRGBQuad> given = Palette(16);
  const HBITMAP handle = Create(Header(2, 2, 4), nullptr, given.data(), 16);
  ASSERT_NE(handle, 0u);

  // 32 pre-filled entries expose any write past the clamped count.
  std::vector<TRGBQuad> out(32, Quad(0xEE));
  EXPECT_EQ(TeskGetSectionColors(handle, c.first, c.count, out.data()),
            c.touched);
  for (uint32_t i = 0; i < c.touched; ++i)
    EXPECT_TRUE(SameQuad(out[i], given[c.first + i])) << "entry " << i;
  for (uint32_t i = c.touched; i < out.size(); ++i)
    EXPECT_TRUE(SameQuad(out[i], Quad(0xEE))) << "written past " << i;
}

TEST_P(SectionColourRangeTest, SetIsClampedToTheTable) {
  const RangeCase& c = GetParam();
  const std::vector<TRGBQuad> given = Palette(16);
  const HBITMAP handle = Create(Header(2, 2, 4), nullptr, given.data(), 16);
  ASSERT_NE(handle, 0u);

  const std::vector<TRGBQuad> replacement(32, Quad(0xC0));
  EXPECT_EQ(TeskSetSectionColors(handle, c.first, c.count, replacement.data()),
            c.touched);
  std::vector<TRGBQuad> table(16);
  ASSERT_EQ(TeskGetSectionColors(handle, 0, 16, table.data()), 16u);
  for (uint32_t i = 0; i < 16; ++i) {
    // Entries outside [first, first + touched) must keep their original colours.
    const bool replaced =
        c.touched > 0 && i >= c.first && i < c.first + c.touched;
    EXPECT_TRUE(SameQuad(table[i], replaced ? Quad(0xC0) : given[i]))
        << "entry " << i;
  }
}

// {14, 10, 2}: only 16 - 14 entries remain. {1, max, 15}: a huge count clamps to the 15 entries
// left without first + count wrapping. {max, max, 0}: a start past the end touches nothing.
INSTANTIATE_TEST_SUITE_P(
    Ranges, SectionColourRangeTest,
    ::testing::Values(RangeCase{0, 16, 16},  //
                      RangeCase{0, 32, 16},  //
                      RangeCase{3, 4, 4},    //
                      RangeCase{14, 10, 2},  //
                      RangeCase{15, 1, 1},   //
                      RangeCase{16, 1, 0},   //
                      RangeCase{5, 0, 0},    //
                      RangeCase{std::numeric_limits<uint32_t>::max(),
                                std::numeric_limits<uint32_t>::max(), 0},
                      RangeCase{1, std::numeric_limits<uint32_t>::max(), 15}));

// A 24-bit section has no table, so every colour call reports 0 entries.
TEST_F(SectionTest, ColourCallsOnSectionsWithoutTable) {
  const HBITMAP handle = Create(Header(2, 2, 24));
  ASSERT_NE(handle, 0u);
  TRGBQuad quad = Quad(1);
  EXPECT_EQ(TeskGetSectionColors(handle, 0, 1, &quad), 0u);
  EXPECT_EQ(TeskSetSectionColors(handle, 0, 1, &quad), 0u);
  EXPECT_EQ(TeskGetSectionColorCount(handle), 0u);
}

// Handle 0 and null buffers give 0 entries from the getters and setters alike.
TEST_F(SectionTest, ColourCallsOnUnknownHandlesOrNullBuffers) {
  const std::vector<TRGBQuad> given = Palette(2);
  const HBITMAP handle = Create(Header(2, 2, 1), nullptr, given.data(), 2);
  ASSERT_NE(handle, 0u);
  TRGBQuad quad{};
  EXPECT_EQ(TeskGetSectionColors(0, 0, 1, &quad), 0u);
  EXPECT_EQ(TeskSetSectionColors(0, 0, 1, &quad), 0u);
  EXPECT_EQ(TeskGetSectionColorCount(0), 0u);
  EXPECT_EQ(TeskGetSectionColors(handle, 0, 1, nullptr), 0u);
  EXPECT_EQ(TeskSetSectionColors(handle, 0, 1, nullptr), 0u);
}

// ---------------------------------------------------------------------------
// Handles

TEST_F(SectionTest, DeleteForgetsTheHandleButLeavesTheRows) {
  // After deletion the handle describes nothing, a second delete fails, and the shared rows are
  // left exactly as they were.
  const HBITMAP handle = Create(Header(4, 4, 8));
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(TeskSectionCount(), baseline_ + 1);

  EXPECT_TRUE(TeskDeleteSection(handle));
  EXPECT_EQ(TeskSectionCount(), baseline_);
  TDIBSection section{};
  EXPECT_FALSE(TeskGetSection(handle, &section));
  EXPECT_EQ(TeskGetSectionColorCount(handle), 0u);
  EXPECT_FALSE(TeskDeleteSection(handle));
  EXPECT_TRUE(std::all_of(rows_.begin(), rows_.end(),
                          [](uint8_t byte) { return byte == 0x5A; }));
}

TEST_F(SectionTest, DeleteRejectsUnknownHandles) {
  EXPECT_FALSE(TeskDeleteSection(0));
  EXPECT_FALSE(TeskDeleteSection(65535));
  // 65536 lies beyond the 16-bit range handles are drawn from.
  EXPECT_FALSE(TeskDeleteSection(65536));
  EXPECT_EQ(TeskSectionCount(), baseline_);
}

TEST_F(SectionTest, LiveSectionsHaveDistinctHandlesOverTheSameRows) {
  const HBITMAP a = Create(Header(4, 4, 8));
  const HBITMAP b = Create(Header(4, 4, 8));
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  // Both describe the same caller's buffer; deleting one must not affect the other.
  EXPECT_EQ(Describe(a).dsBm.bmBits, Describe(b).dsBm.bmBits);
  EXPECT_EQ(TeskSectionCount(), baseline_ + 2);
}

// Fills the whole table: every handle must fit the 16-bit protocol fields, the
// table must say no when full, and a freed handle must be handed out again.
TEST_F(SectionTest, TableHoldsAtMost65535HandlesAndReusesFreedOnes) {
  // Creates until refused: each handle lies in 1..65535 and none repeats, and the full table holds
  // 65535 including any sections that already existed.
  const TBitmapInfoHeader header = Header(1, 1, 24);
  std::set<HBITMAP> seen;
  for (;;) {
    const HBITMAP handle = Create(header);
    if (handle == 0) break;
    ASSERT_GE(handle, 1u);
    ASSERT_LE(handle, 65535u);
    ASSERT_TRUE(seen.insert(handle).second) << "handle given twice " << handle;
    ASSERT_LE(seen.size(), 65535u);
  }
  EXPECT_EQ(TeskSectionCount(), 65535u);
  EXPECT_EQ(seen.size() + baseline_, 65535u);

  // A handle from the middle of the sorted set, neither the lowest nor the highest.
  const HBITMAP freed = *std::next(seen.begin(), seen.size() / 2);
  ASSERT_TRUE(TeskDeleteSection(freed));
  // Removed so that TearDown, after Create records the reissued handle again, deletes it only
  // once.
  created_.erase(std::find(created_.begin(), created_.end(), freed));
  const HBITMAP reused = Create(header);
  // With only one free slot, the freed handle is the one handed out.
  EXPECT_EQ(reused, freed);
  // The table is full again.
  EXPECT_EQ(Create(header), 0u);
  EXPECT_EQ(Describe(reused).dshSection, reused);
}

// Four threads create 2000 sections each, keeping even rounds and deleting odd ones at once;
// widths 1 + t tag each thread's sections. Threads call TeskCreateSection directly, leaving the
// created_ vector to this thread alone.
TEST_F(SectionTest, ConcurrentCreateAndDeleteKeepTheTableConsistent) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  std::vector<std::vector<HBITMAP>> kept(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const TBitmapInfoHeader header = Header(1 + t, 1, 8);
      for (int i = 0; i < kRounds; ++i) {
        const HBITMAP handle =
            TeskCreateSection(&header, nullptr, nullptr, 0, rows_.data());
        if (handle == 0) continue;
        if (i % 2 == 0) {
          kept[t].push_back(handle);
        } else {
          TeskDeleteSection(handle);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::set<HBITMAP> all;
  for (int t = 0; t < kThreads; ++t) {
    // 1000 each: no create may be refused under contention.
    EXPECT_EQ(kept[t].size(), static_cast<size_t>(kRounds / 2));
    for (HBITMAP handle : kept[t]) {
      EXPECT_TRUE(all.insert(handle).second) << "handle given twice " << handle;
      // Each handle still describes the section its own thread made.
      EXPECT_EQ(Describe(handle).dsBm.bmWidth, 1 + t);
      // Handed to the fixture so TearDown deletes them.
      created_.push_back(handle);
    }
  }
  // Only kept sections are live, so the deleted ones really left the table.
  EXPECT_EQ(TeskSectionCount(), baseline_ + all.size());
}

}  // namespace
