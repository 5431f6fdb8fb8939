/*
 * Checks the text helpers of the restoration settings. ParseBlurSpec splits a blur description
 * into a type and two parameters, and TextToFloat accepts only plain decimal numbers.
 * ReadBlurSettings and ReadFilterSettings read one channel's type and parameters through a
 * TSettingsReader, and FloatToGeneral and FloatToExponent format values for fields. TFakeSettings
 * answers those reads from a nested map, so each test sets exactly what is stored.
 */
#include "Ir_stuff.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace {

struct TSpecCase {
  const char* Text;
  int Type;
  float A;
  float B;
};

TEST(ParseBlurSpec, Descriptions) {
  // Names match regardless of case and surrounding spaces, before '>' or ','. Identical, Gaussian,
  // Defocus, Motion and Rectangular map to 1 … 5 and anything else to 0, though the numbers are
  // still read. A number that does not convert reads as 0, and a leading part before a known name
  // is skipped.
  const TSpecCase cases[] = {
      {"GaussianBlur>2.5", 2, 2.5f, 0},
      {"  rectangularblur > 4 X 8 ", 5, 4, 8},
      {"RectangularBlur>4x8", 5, 4, 8},
      {"DefocusBlur,6", 3, 6, 0},
      {"MotionBlur", 4, 0, 0},
      {"IdenticalBlur", 1, 0, 0},
      {"GaussianBlur>abc", 2, 0, 0},
      {"Foo>3", 0, 3, 0},
      {"Spot>GaussianBlur>2", 2, 2, 0},
      {"GaussianBlur>", 2, 0, 0},
      {"RectangularBlur>x8", 5, 0, 8},
      {"RectangularBlur>4xabc", 5, 4, 0},
      {"\"Gaussian\"\"Blur\">2", 0, 2, 0},
      {"DefocusBlur>1e-1", 3, 0.1f, 0},
      {",", 0, 0, 0},
      {">>", 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Starting every output at −1 shows any output the parser leaves untouched.
    int type = -1;
    float a = -1;
    float b = -1;
    ParseBlurSpec(c.Text, type, a, b);
    EXPECT_EQ(type, c.Type) << c.Text;
    EXPECT_FLOAT_EQ(a, c.A) << c.Text;
    EXPECT_FLOAT_EQ(b, c.B) << c.Text;
  }
}

TEST(ParseBlurSpec, EmptyDescriptionLeavesTheParameters) {
  for (const char* text : {"", "   "}) {
    int type = 3;
    float a = 7;
    float b = 9;
    ParseBlurSpec(text, type, a, b);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 9);
  }
}

TEST(TextToFloat, AcceptsPlainDecimalNumbersOnly) {
  const struct {
    const char* Text;
    std::optional<float> Value;
  } cases[] = {
      {"1e-3", 0.001f}, {"2.5", 2.5f},   {" 16 ", 16.0f}, {"+4", 4.0f}, {"-0.5", -0.5f}, {".5", 0.5f},
      {"5.", 5.0f},     {"1E+2", 100.0f}, {"", {}},       {"abc", {}},  {"1,5", {}},    {"inf", {}},
      {"nan", {}},      {"0x10", {}},     {"1e", {}},     {".", {}},    {"1e50", {}},   {"2 3", {}},
  };
  // The rejected texts include inf, nan, hex, a comma decimal, a bare exponent and 1e50, which is
  // beyond float range; after a rejection the value is not checked.
  for (const auto& c : cases) {
    float value = -99;
    EXPECT_EQ(TextToFloat(c.Text, value), c.Value.has_value()) << c.Text;
    if (c.Value) {
      EXPECT_FLOAT_EQ(value, *c.Value) << c.Text;
    }
  }
}

// The registry as a map; a section that is absent is a missing key.
class TFakeSettings : public TSettingsReader {
 public:
  std::map<std::string, std::map<std::string, std::string>> Sections;

  std::string ReadRegString(const std::string& path, const std::string& section,
                            const std::string& name) const override {
    // Every read must come through the one fixed registry path.
    EXPECT_EQ(path, "SOFTWARE\\ZELM\\VOQ\\");
    auto s = Sections.find(section);
    if (s == Sections.end()) return "";
    auto v = s->second.find(name);
    return v == s->second.end() ? "" : v->second;
  }
  bool ReadRegInteger(const std::string& path, const std::string& section, const std::string& name,
                      int& value) const override {
    EXPECT_EQ(path, "SOFTWARE\\ZELM\\VOQ\\");
    auto s = Sections.find(section);
    // A missing section reports success and leaves the value as it was, while a missing name in a
    // present section sets 0 and reports failure.
    if (s == Sections.end()) return true;
    auto v = s->second.find(name);
    if (v == s->second.end()) {
      value = 0;
      return false;
    }
    value = std::stoi(v->second);
    return true;
  }
};

TEST(ReadSettings, ChannelValuesByLetter) {
  TFakeSettings settings;
  // Channel 1 reads the R keys and channel 0 the L keys; BlurLParA does not convert and BlurLParB
  // is absent.
  settings.Sections["Blur"] = {{"BlurRType", "5"}, {"BlurRParA", "4"}, {"BlurRParB", "8"},
                               {"BlurLType", "2"}, {"BlurLParA", "abc"}};
  settings.Sections["Filter"] = {{"FilterRType", "3"}, {"FilterRParA", "0.0001"}, {"FilterRParB", "1e-8"},
                                 {"FilterBType", "2"}, {"FilterBParA", "1e-3"}};
  int type = -1;
  float a = -1;
  float b = -1;
  ReadBlurSettings(settings, 1, type, a, b);
  EXPECT_EQ(type, 5);
  EXPECT_EQ(a, 4.0f);
  EXPECT_EQ(b, 8.0f);
  ReadFilterSettings(settings, 1, type, a, b);
  EXPECT_EQ(type, 3);
  EXPECT_FLOAT_EQ(a, 1e-4f);
  EXPECT_FLOAT_EQ(b, 1e-8f);
  // A text that does not convert reads as 0; a missing text leaves B alone.
  b = 42;
  ReadBlurSettings(settings, 0, type, a, b);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(a, 0.0f);
  EXPECT_EQ(b, 42.0f);
  ReadFilterSettings(settings, 3, type, a, b);
  EXPECT_EQ(type, 2);
  EXPECT_FLOAT_EQ(a, 0.001f);
  // Green has nothing stored.
  ReadBlurSettings(settings, 2, type, a, b);
  // The Blur section exists but has no BlurG keys, so the type comes back 0.
  EXPECT_EQ(type, 0);
}

TEST(ReadSettings, NothingStoredReadsAsZero) {
  const TFakeSettings settings;
  for (int channel = 0; channel < 4; ++channel) {
    int type = -1;
    float a = 0;
    float b = 0;
    // The fake leaves type untouched when a section is absent, so the 0 expected here comes from
    // the reader's own default.
    ReadBlurSettings(settings, channel, type, a, b);
    EXPECT_EQ(type, 0);
    ReadFilterSettings(settings, channel, type, a, b);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
  }
  EXPECT_EQ(ChannelLetter(0), 'L');
  EXPECT_EQ(ChannelLetter(3), 'B');
}

// FloatToGeneral keeps three significant digits and uses exponent form for 1e-6 and smaller, and
// from 1000 up after rounding, as 999.6 gives 1E3. Its second argument sets the minimum number of
// exponent digits. FloatToExponent always gives two decimals, a signed exponent and at least two
// exponent digits, as in 1.00E+03.
TEST(FieldTexts, GeneralAndExponentFormats) {
  const struct {
    double Value;
    const char* Colour;  // one exponent digit
    const char* Gray;    // two exponent digits
    const char* Exponent;
  } cases[] = {
      {4, "4", "4", "4.00E+00"},
      {2.5, "2.5", "2.5", "2.50E+00"},
      {16, "16", "16", "1.60E+01"},
      {0.001f, "0.001", "0.001", "1.00E-03"},
      {0.005f, "0.005", "0.005", "5.00E-03"},
      {0.0001f, "0.0001", "0.0001", "1.00E-04"},
      {0.00001, "0.00001", "0.00001", "1.00E-05"},
      {1e-6, "1E-6", "1E-06", "1.00E-06"},
      {1e-8f, "1E-8", "1E-08", "1.00E-08"},
      {5e-9f, "5E-9", "5E-09", "5.00E-09"},
      {123.4, "123", "123", "1.23E+02"},
      {999.6, "1E3", "1E03", "1.00E+03"},
      {1234, "1.23E3", "1.23E03", "1.23E+03"},
      {2.345678, "2.35", "2.35", "2.35E+00"},
      {0.1, "0.1", "0.1", "1.00E-01"},
      {-2.5, "-2.5", "-2.5", "-2.50E+00"},
      {0, "0", "0", "0.00E+00"},
      {1e-120, "1E-120", "1E-120", "1.00E-120"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToGeneral(c.Value, 1), c.Colour) << c.Value;
    EXPECT_EQ(FloatToGeneral(c.Value, 2), c.Gray) << c.Value;
    EXPECT_EQ(FloatToExponent(c.Value), c.Exponent) << c.Value;
  }
}

}  // namespace
