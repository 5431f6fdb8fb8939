// The LZW, PackBits and Deflate decoders against the test encoders: data of
// every shape decodes to itself, output stops at the expected size, and
// pieces that end early or hold impossible codes are reported as failed.

#include "Biggraphics/tiff/GraphicCompression.h"
#include "TiffFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TDataCase {
  const char* Label;
  std::vector<uint8_t> Data;
};

std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) {
    seed = seed * 1103515245u + 12345;
    b = static_cast<uint8_t>(seed >> 16);
  }
  return v;
}

std::vector<uint8_t> Ramp(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i / 7 % 256);
  return v;
}

const TDataCase DataCases[] = {
    {"TwoBytes", {7, 9}},
    // A long run makes the encoder send each new code right after defining it.
    {"RunOfOneByte", std::vector<uint8_t>(10000, 0x55)},
    // Random bytes fill the table quickly: every code width and several Clears.
    {"NoiseThroughAllWidths", Noise(60000, 1)},
    {"RampWithRepeats", Ramp(50000)},
};

class LzwRoundTrip : public ::testing::TestWithParam<TDataCase> {};

TEST_P(LzwRoundTrip, DecodesWhatWasEncoded) {
  const auto& data = GetParam().Data;
  std::vector<uint8_t> encoded = LzwEncode(data);
  std::vector<uint8_t> out(data.size(), 0xEE);
  TLZW lzw;
  EXPECT_TRUE(lzw.Decode(encoded.data(), encoded.size(), out.data(), out.size()));
  EXPECT_EQ(lzw.Written(), data.size());
  EXPECT_EQ(out, data);
}

INSTANTIATE_TEST_SUITE_P(Data, LzwRoundTrip, ::testing::ValuesIn(DataCases),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST(LzwDecode, StopsAtTheExpectedSize) {
  std::vector<uint8_t> data = Ramp(5000);
  std::vector<uint8_t> encoded = LzwEncode(data);
  std::vector<uint8_t> out(1234 + 16, 0xEE);
  TLZW lzw;
  EXPECT_TRUE(lzw.Decode(encoded.data(), encoded.size(), out.data(), 1234));
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 1234, data.begin()));
  EXPECT_EQ(out[1234], 0xEE) << "wrote past the expected size";
}

TEST(LzwDecode, StripThatEndsEarlyFails) {
  std::vector<uint8_t> data = Noise(3000, 2);
  std::vector<uint8_t> encoded = LzwEncode(data);
  std::vector<uint8_t> out(4000);
  TLZW lzw;
  // End of Information before the expected size.
  EXPECT_FALSE(lzw.Decode(encoded.data(), encoded.size(), out.data(), out.size()));
  EXPECT_EQ(lzw.Written(), data.size());
  // Input cut in the middle.
  EXPECT_FALSE(lzw.Decode(encoded.data(), encoded.size() / 2, out.data(), data.size()));
  EXPECT_LT(lzw.Written(), data.size());
}

TEST(LzwDecode, CodeBeyondTheTableFails) {
  // Clear, 'A' (65), then code 300 while the next free entry is 258: three
  // 9-bit codes, most significant bit first.
  const uint32_t codes[] = {256, 65, 300};
  std::vector<uint8_t> in;
  uint32_t buffer = 0;
  int held = 0;
  for (uint32_t c : codes) {
    buffer = buffer << 9 | c;
    held += 9;
    while (held >= 8) {
      in.push_back(static_cast<uint8_t>(buffer >> (held - 8)));
      held -= 8;
    }
  }
  in.push_back(static_cast<uint8_t>(buffer << (8 - held)));
  std::vector<uint8_t> out(10);
  TLZW lzw;
  EXPECT_FALSE(lzw.Decode(in.data(), in.size(), out.data(), out.size()));
  EXPECT_EQ(lzw.Written(), 1u);
}

TEST(LzwDecode, NothingExpectedIsNothingToDo) {
  TLZW lzw;
  uint8_t out = 0;
  EXPECT_TRUE(lzw.Decode(nullptr, 0, &out, 0));
  std::vector<uint8_t> one(1);
  EXPECT_FALSE(lzw.Decode(nullptr, 0, one.data(), 1));
}

}  // namespace

// ------------------------------------------------------------------ PackBits

struct TPackBitsCase {
  const char* Label;
  std::vector<uint8_t> In;
  size_t OutSize;
  std::vector<uint8_t> Out;  // the bytes written
  bool Complete;
};

const TPackBitsCase PackBitsCases[] = {
    {"LiteralAndRun", {2, 'a', 'b', 'c', 0xFE, 'x'}, 6, {'a', 'b', 'c', 'x', 'x', 'x'}, true},
    // 128 (−128) is no header at all and is skipped.
    {"NoOpHeader", {0x80, 0, 'a'}, 1, {'a'}, true},
    // A run or literal longer than the room left stops at the room.
    {"RunPastTheEnd", {0x81, 'z'}, 5, {'z', 'z', 'z', 'z', 'z'}, true},
    {"LiteralPastTheEnd", {3, 1, 2, 3, 4}, 2, {1, 2}, true},
    // Input that ends inside a literal or before a run's byte leaves it short.
    {"LiteralCut", {3, 1, 2}, 4, {1, 2}, false},
    {"RunWithoutItsByte", {1, 7, 7, 0xFD}, 6, {7, 7}, false},
};

TEST(PackBitsDecode, Cases) {
  for (const TPackBitsCase& c : PackBitsCases) {
    SCOPED_TRACE(c.Label);
    std::vector<uint8_t> out(c.OutSize, 0xEE);
    TPackBits packBits;
    EXPECT_EQ(packBits.Decode(c.In.data(), c.In.size(), out.data(), out.size()), c.Complete);
    ASSERT_EQ(packBits.Written(), c.Out.size());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + static_cast<long>(c.Out.size())), c.Out);
  }
}

TEST(PackBitsDecode, DecodesWhatWasEncoded) {
  for (const std::vector<uint8_t>& data : {Noise(1000, 3), Ramp(700), std::vector<uint8_t>(999, 4)}) {
    const std::vector<uint8_t> packed = PackBitsEncode(data);
    std::vector<uint8_t> out(data.size());
    TPackBits packBits;
    ASSERT_TRUE(packBits.Decode(packed.data(), packed.size(), out.data(), out.size()));
    EXPECT_EQ(out, data);
    EXPECT_LE(data.size(), TPackBits::MaxDecodedSize(packed.size()));
  }
}

// ------------------------------------------------------------------- Deflate

TEST(InflateDecode, PiecesOneAfterTheOther) {
  TInflate inflater;
  // One decoder for several pieces, as the reader uses it; bytes past a
  // piece's end (a stream that gives more, trailing garbage) are not decoded.
  const std::vector<uint8_t> first = Noise(5000, 9), second = Ramp(3000);
  std::vector<uint8_t> packed = DeflateEncode(first);
  std::vector<uint8_t> out(first.size());
  ASSERT_TRUE(inflater.Decode(packed.data(), packed.size(), out.data(), out.size()));
  EXPECT_EQ(out, first);
  packed = DeflateEncode(second);
  packed.insert(packed.end(), {1, 2, 3, 4});
  out.assign(second.size() - 100, 0);
  ASSERT_TRUE(inflater.Decode(packed.data(), packed.size(), out.data(), out.size()));
  EXPECT_EQ(out, std::vector<uint8_t>(second.begin(), second.end() - 100));
  EXPECT_LE(second.size(), TInflate::MaxDecodedSize(packed.size()));
}

TEST(InflateDecode, CorruptOrShortStreamsFail) {
  const std::vector<uint8_t> data = Ramp(2000);
  const std::vector<uint8_t> packed = DeflateEncode(data);
  std::vector<uint8_t> badHeader = packed;
  badHeader[1] ^= 1;  // the header check (a multiple of 31) fails
  std::vector<uint8_t> dictionary = packed;
  dictionary[1] = static_cast<uint8_t>((dictionary[1] | 0x20) & 0xE0);
  dictionary[1] = static_cast<uint8_t>(dictionary[1] + (31 - (dictionary[0] << 8 | dictionary[1]) % 31) % 31);
  std::vector<uint8_t> garbage = packed;
  for (size_t i = 2; i < garbage.size(); ++i) garbage[i] = 0xFF;
  const std::vector<uint8_t> cut(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2));
  for (const std::vector<uint8_t>* in : std::vector<const std::vector<uint8_t>*>{&badHeader, &dictionary, &garbage, &cut}) {
    std::vector<uint8_t> out(data.size());
    TInflate inflater;
    EXPECT_FALSE(inflater.Decode(in->data(), in->size(), out.data(), out.size()));
    EXPECT_LT(inflater.Written(), data.size());
  }
  // More than the stream holds.
  std::vector<uint8_t> out(data.size() + 1);
  TInflate inflater;
  EXPECT_FALSE(inflater.Decode(packed.data(), packed.size(), out.data(), out.size()));
  EXPECT_EQ(inflater.Written(), data.size());
}
