// The CCITT fax decoder on rows coded by hand from the T.4 and T.6 code
// tables, one mode or code kind at a time, and on data it must refuse. Whole
// files from libtiff's encoder are checked in the corpus test.

#include "Biggraphics/tiff/FaxDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Bits written as '0' and '1' (spaces for reading only), padded with 0 bits.
std::vector<uint8_t> FromBits(const std::string& text) {
  std::vector<uint8_t> bytes;
  int used = 0;
  for (char c : text) {
    if (c == ' ') continue;
    if (used % 8 == 0) bytes.push_back(0);
    if (c == '1') bytes.back() |= static_cast<uint8_t>(0x80 >> (used % 8));
    ++used;
  }
  return bytes;
}

struct TFaxCase {
  const char* Label;
  TFaxDecoder::TKind Kind;
  uint32_t Options;
  int Width;
  std::string Bits;
  std::vector<uint8_t> Rows;  // all rows, (width + 7) / 8 bytes each
};

std::ostream& operator<<(std::ostream& out, const TFaxCase& c) { return out << c.Label; }

const TFaxCase Cases[] = {
    // White 2, black 3, white 3.
    {"OneDimensional", TFaxDecoder::fxModifiedHuffman, 0, 8, "0111 10 1000", {0x38}},
    // Rows start on a byte: the second row's white 8 comes after the padding.
    {"ModifiedHuffmanRowsStartOnAByte", TFaxDecoder::fxModifiedHuffman, 0, 8, "0111 10 1000 000000 10011", {0x38, 0}},
    // White 64 (make-up) + 1, black 5.
    {"MakeUpCodes", TFaxDecoder::fxModifiedHuffman, 0, 70, "11011 000111 0011", {0, 0, 0, 0, 0, 0, 0, 0, 0x7C}},
    // White 0 first when the row starts black: black 8.
    {"RowStartingBlack", TFaxDecoder::fxModifiedHuffman, 0, 8, "00110101 000101", {0xFF}},
    // EOLs before rows, with fill bits before the second one.
    {"Group3WithEols", TFaxDecoder::fxGroup3, 0, 8, "000000000001 0111 10 1000 0000 000000000001 10011", {0x38, 0}},
    // A one-dimensional row, then a two-dimensional one equal to it (three V0).
    {"Group3TwoDimensional", TFaxDecoder::fxGroup3, 1, 8, "000000000001 1 0111 10 1000 000000000001 0 111", {0x38, 0x38}},
    // Horizontal mode, then VL1, VR1 and pass mode against the row above.
    {"Group4Modes", TFaxDecoder::fxGroup4, 0, 8, "001 0111 10 1 | 010 1 1 | 011 1 1 | 0001 1", {0x38, 0x78, 0x38, 0}},
    // Black 1…6; VR2 and VL2 make it 3…4; VL3 and VR3 make it 0…7.
    {"Group4FarVerticals", TFaxDecoder::fxGroup4, 0, 8, "001 000111 0010 1 | 000011 000010 1 | 0000010 0000011",
     {0x7E, 0x18, 0xFF}},
};

class FaxDecoderRows : public ::testing::TestWithParam<TFaxCase> {};

TEST_P(FaxDecoderRows, GiveTheCodedPixels) {
  const TFaxCase& c = GetParam();
  std::string bits;
  for (char ch : c.Bits)
    if (ch != '|') bits += ch;
  const std::vector<uint8_t> in = FromBits(bits);
  const size_t rowBytes = static_cast<size_t>(c.Width + 7) / 8;
  const size_t rows = c.Rows.size() / rowBytes;
  std::vector<uint8_t> out(c.Rows.size(), 0xAA);
  TFaxDecoder fax(c.Kind, c.Options, c.Width);
  ASSERT_TRUE(fax.Decode(in.data(), in.size(), out.data(), rows));
  EXPECT_EQ(out, c.Rows);
}

INSTANTIATE_TEST_SUITE_P(Codes, FaxDecoderRows, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Label); });

// The TIFF reader keeps one decoder for all pieces of an image: each piece
// starts afresh, whatever the piece before it left, even one refused midway.
TEST(FaxDecoder, DecodesEachPieceAfresh) {
  const TFaxCase& modes = Cases[6];
  const TFaxCase& far = Cases[7];
  ASSERT_EQ(std::string(modes.Label), "Group4Modes");
  ASSERT_EQ(std::string(far.Label), "Group4FarVerticals");
  TFaxDecoder fax(TFaxDecoder::fxGroup4, 0, 8);
  auto decode = [&fax](const std::string& text, size_t rows) {
    std::string bits;
    for (char ch : text)
      if (ch != '|') bits += ch;
    const std::vector<uint8_t> in = FromBits(bits);
    std::vector<uint8_t> out(rows, 0xAA);
    if (!fax.Decode(in.data(), in.size(), out.data(), rows)) out.clear();
    return out;
  };
  EXPECT_EQ(decode(far.Bits, far.Rows.size()), far.Rows);
  // V0 over the white row above the piece: white; over the last black row
  // of the piece before it would start a black run.
  EXPECT_EQ(decode("1", 1), std::vector<uint8_t>{0});
  EXPECT_EQ(decode(modes.Bits, modes.Rows.size()), modes.Rows);
  EXPECT_TRUE(decode("001 000111 0011 0000010", 1).empty());  // a0 moved left of itself
  EXPECT_EQ(decode(far.Bits, far.Rows.size()), far.Rows);
}

struct TCorruptCase {
  const char* Label;
  TFaxDecoder::TKind Kind;
  int Width;
  std::string Bits;
  size_t Rows;
};

const TCorruptCase Corrupt[] = {
    {"EndsEarly", TFaxDecoder::fxGroup4, 8, "1", 2},
    {"NoCodeStartsSo", TFaxDecoder::fxModifiedHuffman, 8, "00000000 00000000", 1},
    {"RunPastTheRowsEnd", TFaxDecoder::fxModifiedHuffman, 8, "1100 011", 1},  // white 5, then black 4
    {"MakeUpPastTheRowsEnd", TFaxDecoder::fxModifiedHuffman, 8, "11011", 1},
    // White 1, black 5, then VL3 from the row's end back to the left of a0.
    {"VerticalLeftOfA0", TFaxDecoder::fxGroup4, 8, "001 000111 0011 0000010", 1},
    {"UncompressedModeExtension", TFaxDecoder::fxGroup4, 8, "0000001111", 1},
};

TEST(FaxDecoder, RefusesCorruptData) {
  for (const TCorruptCase& c : Corrupt) {
    SCOPED_TRACE(c.Label);
    const std::vector<uint8_t> in = FromBits(c.Bits);
    std::vector<uint8_t> out(c.Rows * ((c.Width + 7) / 8));
    TFaxDecoder fax(c.Kind, 0, c.Width);
    EXPECT_FALSE(fax.Decode(in.data(), in.size(), out.data(), c.Rows));
  }
}

}  // namespace
