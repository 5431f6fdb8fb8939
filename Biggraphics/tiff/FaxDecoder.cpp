#include "FaxDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace {

// The longest run code is 13 bits; codes are looked up by their next 13 bits.
constexpr int CodeBits = 13;

struct TCode {
  const char* Bits;
  int Length;  // run length
};

// T.4 tables 2 and 3: terminating codes (runs 0 … 63), make-up codes
// (multiples of 64 up to 1728) for white and black, and the make-up codes up to
// 2560 both colours share.
constexpr TCode WhiteCodes[] = {
    {"00110101", 0},    {"000111", 1},      {"0111", 2},        {"1000", 3},        {"1011", 4},
    {"1100", 5},        {"1110", 6},        {"1111", 7},        {"10011", 8},       {"10100", 9},
    {"00111", 10},      {"01000", 11},      {"001000", 12},     {"000011", 13},     {"110100", 14},
    {"110101", 15},     {"101010", 16},     {"101011", 17},     {"0100111", 18},    {"0001100", 19},
    {"0001000", 20},    {"0010111", 21},    {"0000011", 22},    {"0000100", 23},    {"0101000", 24},
    {"0101011", 25},    {"0010011", 26},    {"0100100", 27},    {"0011000", 28},    {"00000010", 29},
    {"00000011", 30},   {"00011010", 31},   {"00011011", 32},   {"00010010", 33},   {"00010011", 34},
    {"00010100", 35},   {"00010101", 36},   {"00010110", 37},   {"00010111", 38},   {"00101000", 39},
    {"00101001", 40},   {"00101010", 41},   {"00101011", 42},   {"00101100", 43},   {"00101101", 44},
    {"00000100", 45},   {"00000101", 46},   {"00001010", 47},   {"00001011", 48},   {"01010010", 49},
    {"01010011", 50},   {"01010100", 51},   {"01010101", 52},   {"00100100", 53},   {"00100101", 54},
    {"01011000", 55},   {"01011001", 56},   {"01011010", 57},   {"01011011", 58},   {"01001010", 59},
    {"01001011", 60},   {"00110010", 61},   {"00110011", 62},   {"00110100", 63},   {"11011", 64},
    {"10010", 128},     {"010111", 192},    {"0110111", 256},   {"00110110", 320},  {"00110111", 384},
    {"01100100", 448},  {"01100101", 512},  {"01101000", 576},  {"01100111", 640},  {"011001100", 704},
    {"011001101", 768}, {"011010010", 832}, {"011010011", 896}, {"011010100", 960}, {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280}, {"011011010", 1344},
    {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536}, {"010011010", 1600}, {"011000", 1664},
    {"010011011", 1728},
};

constexpr TCode BlackCodes[] = {
    {"0000110111", 0},     {"010", 1},            {"11", 2},             {"10", 3},
    {"011", 4},            {"0011", 5},           {"0010", 6},           {"00011", 7},
    {"000101", 8},         {"000100", 9},         {"0000100", 10},       {"0000101", 11},
    {"0000111", 12},       {"00000100", 13},      {"00000111", 14},      {"000011000", 15},
    {"0000010111", 16},    {"0000011000", 17},    {"0000001000", 18},    {"00001100111", 19},
    {"00001101000", 20},   {"00001101100", 21},   {"00000110111", 22},   {"00000101000", 23},
    {"00000010111", 24},   {"00000011000", 25},   {"000011001010", 26},  {"000011001011", 27},
    {"000011001100", 28},  {"000011001101", 29},  {"000001101000", 30},  {"000001101001", 31},
    {"000001101010", 32},  {"000001101011", 33},  {"000011010010", 34},  {"000011010011", 35},
    {"000011010100", 36},  {"000011010101", 37},  {"000011010110", 38},  {"000011010111", 39},
    {"000001101100", 40},  {"000001101101", 41},  {"000011011010", 42},  {"000011011011", 43},
    {"000001010100", 44},  {"000001010101", 45},  {"000001010110", 46},  {"000001010111", 47},
    {"000001100100", 48},  {"000001100101", 49},  {"000001010010", 50},  {"000001010011", 51},
    {"000000100100", 52},  {"000000110111", 53},  {"000000111000", 54},  {"000000100111", 55},
    {"000000101000", 56},  {"000001011000", 57},  {"000001011001", 58},  {"000000101011", 59},
    {"000000101100", 60},  {"000001011010", 61},  {"000001100110", 62},  {"000001100111", 63},
    {"0000001111", 64},    {"000011001000", 128}, {"000011001001", 192}, {"000001011011", 256},
    {"000000110011", 320}, {"000000110100", 384}, {"000000110101", 448}, {"0000001101100", 512},
    {"0000001101101", 576}, {"0000001001010", 640}, {"0000001001011", 704}, {"0000001001100", 768},
    {"0000001001101", 832}, {"0000001110010", 896}, {"0000001110011", 960}, {"0000001110100", 1024},
    {"0000001110101", 1088}, {"0000001110110", 1152}, {"0000001110111", 1216}, {"0000001010010", 1280},
    {"0000001010011", 1344}, {"0000001010100", 1408}, {"0000001010101", 1472}, {"0000001011010", 1536},
    {"0000001011011", 1600}, {"0000001100100", 1664}, {"0000001100101", 1728},
};

constexpr TCode SharedMakeUpCodes[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

struct TLookup {
  int16_t Length = -1;  // run length; -1: no code starts with these bits
  uint8_t Bits = 0;     // bits of the code
};

using TLookupTable = std::array<TLookup, 1 << CodeBits>;

void Enter(TLookupTable& table, const TCode& code) {
  const int bits = static_cast<int>(std::strlen(code.Bits));
  int value = 0;
  for (int i = 0; i < bits; ++i) value = value << 1 | (code.Bits[i] - '0');
  const int first = value << (CodeBits - bits);
  for (int i = 0; i < 1 << (CodeBits - bits); ++i) {
    // The tables are prefix-free; a clash would be a typing error here.
    if (table[first + i].Length >= 0) throw std::logic_error("fax code table clash");
    table[first + i] = {static_cast<int16_t>(code.Length), static_cast<uint8_t>(bits)};
  }
}

template <size_t N>
TLookupTable Build(const TCode (&codes)[N]) {
  TLookupTable table{};
  for (const TCode& code : codes) Enter(table, code);
  for (const TCode& code : SharedMakeUpCodes) Enter(table, code);
  return table;
}

const TLookupTable& WhiteTable() {
  static const TLookupTable table = Build(WhiteCodes);
  return table;
}

const TLookupTable& BlackTable() {
  static const TLookupTable table = Build(BlackCodes);
  return table;
}

// Two-dimensional coding modes (T.4 table 4), by their codes.
enum TMode { mdPass, mdHorizontal, mdVertical, mdInvalid };

// The EOL code: eleven 0 bits and a 1.
constexpr int EolZeros = 11;

}  // namespace

// Reads the data most significant bit first; bits past the end read as 0, and
// taking them fails.
struct TFaxDecoder::TBits {
  const uint8_t* In;
  uint64_t Total;  // bits
  uint64_t At = 0;

  uint32_t Peek(int n) const {
    uint32_t value = 0;
    const uint64_t byte = At >> 3;
    for (int i = 0; i < 4; ++i) value = value << 8 | (byte + i < Total / 8 ? In[byte + i] : 0u);
    return (value << (At & 7)) >> (32 - n);
  }
  bool Take(int n) {
    if (At + static_cast<uint64_t>(n) > Total) return false;
    At += static_cast<uint64_t>(n);
    return true;
  }
  // Skips an EOL and the fill bits before it, if one comes next.
  bool SkipEol() {
    uint64_t zeros = 0;
    while (At + zeros < Total && Peek1(At + zeros) == 0) ++zeros;
    if (zeros < EolZeros || At + zeros == Total) return false;
    At += zeros + 1;
    return true;
  }
  uint32_t Peek1(uint64_t at) const { return (In[at >> 3] >> (7 - (at & 7))) & 1u; }
};

TFaxDecoder::TFaxDecoder(TKind kind, uint32_t options, int width) : Kind(kind), Options(options), Width(width) {}

bool TFaxDecoder::Run(TBits& bits, bool black, int& length) const {
  const TLookupTable& table = black ? BlackTable() : WhiteTable();
  length = 0;
  for (;;) {
    const TLookup& code = table[bits.Peek(CodeBits)];
    if (code.Length < 0 || !bits.Take(code.Bits)) return false;
    length += code.Length;
    // A run never passes the row's end, so make-up codes cannot go on forever.
    if (length > Width) return false;
    if (code.Length < 64) return true;
  }
}

bool TFaxDecoder::DecodeRow1D(TBits& bits) {
  Current.clear();
  int at = 0;
  bool black = false;
  // Runs of no pixels make no progress; a row holds only so many codes. Their
  // changes stay in the list (two at one place), as the next row's reference.
  for (int codes = 0;; ++codes) {
    int length;
    if (codes > 2 * Width + 2 || !Run(bits, black, length) || at + length > Width) return false;
    at += length;
    if (at == Width) return true;
    Current.push_back(at);
    black = !black;
  }
}

bool TFaxDecoder::DecodeRow2D(TBits& bits) {
  Current.clear();
  // The reference row's changes with sentinels at the row's end, so b1 and b2
  // always exist.
  Reference.insert(Reference.end(), {Width, Width, Width});
  size_t b = 0;
  int a0 = -1;  // before the first pixel
  bool black = false;
  for (int codes = 0; a0 < Width; ++codes) {
    if (codes > 4 * Width + 8) return false;
    // b1: the first change right of a0 to the colour opposite a0's. Entries
    // with even index change to black.
    while (Reference[b] <= a0 && Reference[b] < Width) ++b;
    size_t b1 = b;
    if ((b1 % 2 == 0) == black && Reference[b1] < Width) ++b1;
    const int at1 = Reference[b1];
    const int at2 = Reference[std::min(b1 + 1, Reference.size() - 1)];

    const uint32_t peek = bits.Peek(7);
    int take;
    TMode mode;
    int shift = 0;
    if (peek >> 6 == 1) {
      mode = mdVertical, take = 1;
    } else if (peek >> 4 == 0b011 || peek >> 4 == 0b010) {
      mode = mdVertical, take = 3, shift = peek >> 4 == 0b011 ? 1 : -1;
    } else if (peek >> 4 == 0b001) {
      mode = mdHorizontal, take = 3;
    } else if (peek >> 3 == 0b0001) {
      mode = mdPass, take = 4;
    } else if (peek >> 1 == 0b000011 || peek >> 1 == 0b000010) {
      mode = mdVertical, take = 6, shift = peek >> 1 == 0b000011 ? 2 : -2;
    } else if (peek == 0b0000011 || peek == 0b0000010) {
      mode = mdVertical, take = 7, shift = peek == 0b0000011 ? 3 : -3;
    } else {
      mode = mdInvalid, take = 0;  // extensions (uncompressed mode) and EOLs inside a row
    }
    if (mode == mdInvalid || !bits.Take(take)) return false;

    const int start = std::max(a0, 0);
    switch (mode) {
      case mdPass:
        // The colour goes on under b2; a0 moves there.
        if (at2 > Width) return false;
        a0 = at2;
        break;
      case mdHorizontal: {
        int first, second;
        if (!Run(bits, black, first) || !Run(bits, !black, second)) return false;
        if (start + first + second > Width) return false;
        if (start + first < Width) Current.push_back(start + first);
        if (start + first + second < Width) Current.push_back(start + first + second);
        a0 = start + first + second;
        break;
      }
      default: {
        const int a1 = at1 + shift;
        // a1 may fall on a0: a run of no pixels, which the next row's
        // reference keeps as two changes at one place, as encoders expect.
        if (a1 < start || a1 > Width) return false;
        if (a1 < Width) Current.push_back(a1);
        a0 = a1;
        black = !black;
        break;
      }
    }
  }
  return true;
}

void TFaxDecoder::PutRow(uint8_t* row) const {
  const size_t bytes = static_cast<size_t>(Width + 7) / 8;
  std::memset(row, 0, bytes);
  for (size_t i = 0; i < Current.size(); i += 2) {
    const int from = Current[i];
    const int to = i + 1 < Current.size() ? Current[i + 1] : Width;
    for (int x = from; x < to; ++x) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  }
}

bool TFaxDecoder::Decode(const uint8_t* in, size_t inSize, uint8_t* out, size_t rows) {
  TBits bits{in, static_cast<uint64_t>(inSize) * 8};
  const size_t rowBytes = static_cast<size_t>(Width + 7) / 8;
  Reference.clear();  // the row above the first is white
  Done = 0;
  const bool twoD = Kind == fxGroup4 || (Kind == fxGroup3 && (Options & 1) != 0);
  for (; Done < rows; ++Done) {
    bool oneD = !twoD;
    if (Kind == fxGroup3) {
      // EOLs (any number, after any fill) are optional before a row; in
      // two-dimensional files a tag bit follows that says how the row is coded.
      while (bits.SkipEol()) {
      }
      if (twoD) {
        oneD = bits.Peek(1) == 1;
        if (!bits.Take(1)) return false;
      }
    }
    if (!(oneD ? DecodeRow1D(bits) : DecodeRow2D(bits))) return false;
    PutRow(out + Done * rowBytes);
    Reference.swap(Current);
    // Modified Huffman rows start on a byte.
    if (Kind == fxModifiedHuffman) bits.At = (bits.At + 7) & ~uint64_t{7};
  }
  return true;
}
