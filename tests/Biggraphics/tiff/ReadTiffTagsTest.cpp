// The header and directory parser: both byte orders, values in the entry or
// at an offset, and directory chains that loop or run on.

#include "Biggraphics/tiff/ReadTiffTags.h"
#include "TiffFixtures.h"

#include "Biggraphics/Errors.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TParsed {
  std::vector<uint8_t> Bytes;
  TByteStream Stream;
  TFileTiff File;
  explicit TParsed(std::vector<uint8_t> bytes) : Bytes(std::move(bytes)), Stream(Bytes.data(), static_cast<int64_t>(Bytes.size())) {
    File.SetStream(Stream, "t.tif");
  }
};

TEST(ReadTiffTags, ValuesInBothByteOrders) {
  for (bool big : {false, true}) {
    TTiffFixture f = SimpleTiff(big, 300, 70000, 2, {8, 8, 8}, 1, 7, {{1, 2, 3}, {4, 5, 6}});
    SetTag(f, {257, 4, {70000}});
    TParsed p(BuildTiff(f));
    ASSERT_TRUE(p.File.Valid());
    EXPECT_EQ(p.File.BigEndian(), big);
    ASSERT_EQ(p.File.Directories().size(), 1u);
    const TGraphicTiff& d = *p.File.Directories()[0];
    EXPECT_FALSE(d.Error);
    EXPECT_EQ(d.Value(256), 300u);    // SHORT in the entry
    EXPECT_EQ(d.Value(257), 70000u);  // LONG in the entry
    EXPECT_EQ(d.Values(*d.Find(258)), (std::vector<uint32_t>{8, 8, 8}));  // at an offset
    ASSERT_EQ(d.StripCount(), 2);
    EXPECT_EQ(d.Strips[0].StripOffsets, 8u);
    EXPECT_EQ(d.Strips[1].StripOffsets, 11u);
    EXPECT_EQ(d.Strips[1].StripByteCounts, 3u);
    EXPECT_FALSE(d.Value(320).has_value());
  }
}

// BigTIFF: 8-byte offsets and counts, 20-byte entries, LONG8 piece tables and
// values that fit into the 8-byte field.
TEST(ReadTiffTags, BigTiffInBothByteOrders) {
  for (bool big : {false, true}) {
    TTiffFixture f = SimpleTiff(big, 300, 7, 2, {8, 8, 8}, 1, 4, {{1, 2, 3}, {4, 5, 6, 7}});
    f.BigTiff = true;
    SetTag(f, {257, 16, {70000}});
    TParsed p(BuildTiff(f));
    ASSERT_TRUE(p.File.Valid());
    EXPECT_TRUE(p.File.BigTiff());
    EXPECT_EQ(p.File.OffsetSize(), 8);
    const TGraphicTiff& d = *p.File.Directories()[0];
    ASSERT_FALSE(d.Error);
    EXPECT_EQ(d.Value(256), 300u);
    EXPECT_EQ(d.Value(257), 70000u);  // LONG8 in the entry
    EXPECT_EQ(d.Values(*d.Find(258)), (std::vector<uint32_t>{8, 8, 8}));  // 6 bytes: in the entry
    ASSERT_EQ(d.StripCount(), 2);
    EXPECT_EQ(d.Strips[0].StripOffsets, 16u);
    EXPECT_EQ(d.Strips[1].StripOffsets, 19u);
    EXPECT_EQ(d.Strips[1].StripByteCounts, 4u);
  }
}

TEST(ReadTiffTags, BrokenBigTiffHeadersLeaveTheFileInvalid) {
  for (const std::vector<uint8_t>& bytes : std::vector<std::vector<uint8_t>>{
           {'I', 'I', 43, 0, 8, 0, 0, 0},                          // ends inside the header
           {'I', 'I', 43, 0, 4, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0},  // offsets of 4 bytes
           {'I', 'I', 43, 0, 8, 0, 1, 0, 16, 0, 0, 0, 0, 0, 0, 0},  // the zero is not zero
           {'I', 'I', 44, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0}}) {
    TParsed p(bytes);
    EXPECT_FALSE(p.File.Valid());
  }
}

// Entry counts and value counts of 64 bits beyond the file are errors, read
// without reserving anything.
TEST(ReadTiffTags, HugeBigTiffCountsAreErrors) {
  std::vector<uint8_t> bytes = {'I', 'I', 43, 0, 8, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};
  bytes.insert(bytes.end(), {0, 0, 0, 0, 0, 0, 0, 0x10});  // 2^60 entries
  TParsed entries(bytes);
  ASSERT_EQ(entries.File.Directories().size(), 1u);
  EXPECT_TRUE(entries.File.Directories()[0]->Error);

  TTiffFixture f = SimpleTiff(false, 1, 1, 1, {8}, 1, 1, {{0}});
  f.BigTiff = true;
  SetTag(f, {320, 3, {1, 2, 3, 4, 5}, uint64_t{1} << 62});
  TParsed values(BuildTiff(f));
  const TGraphicTiff& d = *values.File.Directories()[0];
  EXPECT_THROW(d.Values(*d.Find(320)), EReadError);
}

TEST(ReadTiffTags, LastOfATwiceUsedTagCounts) {
  TTiffFixture f = SimpleTiff(false, 1, 1, 1, {8}, 1, 1, {{0}});
  f.Entries.push_back({256, 3, {5}});
  TParsed p(BuildTiff(f));
  EXPECT_EQ(p.File.Directories()[0]->Value(256), 5u);
}

TEST(ReadTiffTags, ChainsThatLoopEnd) {
  TTiffFixture f = SimpleTiff(false, 1, 1, 1, {8}, 1, 1, {{0}});
  std::vector<uint8_t> file = BuildTiff(f);
  const uint32_t first = file[4] | file[5] << 8;
  const size_t next = first + 2 + (file[first] | file[first + 1] << 8) * 12;
  // The next offset points back to the directory itself.
  file[next] = static_cast<uint8_t>(first);
  file[next + 1] = static_cast<uint8_t>(first >> 8);
  TParsed p(file);
  EXPECT_EQ(p.File.Directories().size(), 1u);
}

TEST(ReadTiffTags, BrokenHeadersLeaveTheFileInvalid) {
  for (const std::vector<uint8_t>& bytes : std::vector<std::vector<uint8_t>>{
           {}, {'I', 'I', 42, 0}, {'X', 'X', 42, 0, 8, 0, 0, 0}, {'M', 'M', 42, 0, 0, 0, 0, 8}}) {
    TParsed p(bytes);
    EXPECT_FALSE(p.File.Valid());
    EXPECT_TRUE(p.File.Directories().empty());
  }
}

TEST(ReadTiffTags, DirectoryOutsideTheFileIsAnError) {
  // A valid header whose directory claims 1000 entries in a 20-byte file.
  std::vector<uint8_t> bytes = {'I', 'I', 42, 0, 8, 0, 0, 0, 0xE8, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  TParsed p(bytes);
  EXPECT_TRUE(p.File.Valid());
  ASSERT_EQ(p.File.Directories().size(), 1u);
  EXPECT_TRUE(p.File.Directories()[0]->Error);
}

TEST(ReadTiffTags, StripTablesOutsideTheFileAreAnError) {
  TTiffFixture f = SimpleTiff(false, 1, 1, 1, {8}, 1, 1, {{0}});
  f.AddStripTags = false;
  SetTag(f, {273, 4, {8, 9}});
  SetTag(f, {279, 4, {1, 1}});
  std::vector<uint8_t> file = BuildTiff(f);
  // Point the StripOffsets array far past the end.
  const uint32_t dir = file[4] | file[5] << 8;
  for (int i = 0; i < file[dir]; ++i) {
    const size_t e = dir + 2 + i * 12;
    if ((file[e] | file[e + 1] << 8) == 273) file[e + 10] = 0x7F;
  }
  TParsed p(file);
  EXPECT_TRUE(p.File.Directories()[0]->Error);
}

TEST(ReadTiffTags, LongChainsAreCut) {
  // 100 tiny directories, each pointing to the next.
  std::vector<uint8_t> file = {'I', 'I', 42, 0, 8, 0, 0, 0};
  for (int i = 0; i < 100; ++i) {
    const uint32_t next = i == 99 ? 0 : static_cast<uint32_t>(file.size() + 6);
    file.insert(file.end(), {0, 0});
    for (int k = 0; k < 4; ++k) file.push_back(static_cast<uint8_t>(next >> (8 * k)));
  }
  TParsed p(file);
  EXPECT_EQ(p.File.Directories().size(), static_cast<size_t>(TFileTiff::MaxDirectories));
}

}  // namespace
