// The LZW decoder against the test encoder: data of every shape decodes to
// itself, output stops at the expected size, and strips that end early or
// hold impossible codes are reported as failed.

#include "Biggraphics/GraphicCompression.h"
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
