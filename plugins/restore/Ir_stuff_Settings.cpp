// Blur descriptions and the per-channel readers of the saved parameters.

#include "Ir_stuff.h"

#include "Biggraphics/CommaText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

// Only spaces are trimmed, not tabs. The grammar is then checked by hand: an optional sign, at
// least one mantissa digit on either side of an optional point, and an exponent with digits. So
// '.5' and '5.' pass, while '.', 'e5' and '1e' fail. The value is written only on success. A
// number that is infinite as a float, such as '1e39', is refused.
bool TextToFloat(std::string_view text, float& value) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  const std::string_view body = text.substr(begin, end - begin);

  // Only the plain decimal forms: from_chars alone would also take "inf",
  // "nan" and hexadecimal digits.
  size_t i = 0;
  auto digits = [&] {
    const size_t start = i;
    while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i]))) ++i;
    return i - start;
  };
  if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < body.size() && body[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  if (i != body.size()) return false;

  // from_chars takes no leading "+".
  const std::string_view number = body[0] == '+' ? body.substr(1) : body;
  double parsed = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), parsed);
  if (result.ec != std::errc() || result.ptr != number.data() + number.size()) return false;
  const float single = static_cast<float>(parsed);
  if (!std::isfinite(single)) return false;
  value = single;
  return true;
}

namespace {

// The match ignores case. Codes run 1 to 5 in table order, and an unknown name gives 0.
int BlurCode(const std::string& name) {
  static const char* const Names[] = {"IDENTICALBLUR", "GAUSSIANBLUR", "DEFOCUSBLUR", "MOTIONBLUR",
                                      "RECTANGULARBLUR"};
  std::string upper;
  for (char ch : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (int code = 0; code < 5; ++code)
    if (upper == Names[code]) return code + 1;
  return 0;
}

float FloatOrZero(std::string_view text) {
  float value = 0;
  return TextToFloat(text, value) ? value : 0.0f;
}

}  // namespace

// Spaces are dropped and each '>' becomes a comma, so 'Rectangular Blur > 5x3' turns into
// 'RectangularBlur,5x3'. The blur name comes from the second-to-last item and the parameters from
// the last. An item '5x3' gives a = 5 and b = 3, and one without an x sets only a. An all-space
// text sets type to 0 and leaves a and b untouched; otherwise both are reset first.
void ParseBlurSpec(std::string_view text, int& type, float& a, float& b) {
  std::string compact;
  for (char ch : text)
    if (ch != ' ') compact += ch == '>' ? ',' : ch;
  if (compact.empty()) {
    type = 0;
    return;
  }
  const std::vector<std::string> items = ParseCommaText(compact);
  type = 0;
  a = 0;
  b = 0;
  if (items.empty()) return;
  if (items.size() == 1) {
    type = BlurCode(items[0]);
    return;
  }
  type = BlurCode(items[items.size() - 2]);
  const std::string& last = items.back();
  const size_t x = last.find_first_of("xX");
  if (x != std::string::npos) {
    a = FloatOrZero(std::string_view(last).substr(0, x));
    b = FloatOrZero(std::string_view(last).substr(x + 1));
  } else {
    a = FloatOrZero(last);
  }
}

char ChannelLetter(int channel) {
  static const char Letters[] = {'L', 'R', 'G', 'B'};
  return channel >= 0 && channel < 4 ? Letters[channel] : 'L';
}

namespace {

// Keys join the section, the channel letter and a suffix, so section 'Blur' with channel 1 reads
// 'BlurRType', 'BlurRParA' and 'BlurRParB'. An empty stored string leaves a or b as passed in, and
// unparsable text gives 0.
void ReadChannel(const TSettingsReader& settings, const std::string& section, int channel, int& type, float& a,
                 float& b) {
  const std::string stem = section + ChannelLetter(channel);
  int code = 0;
  settings.ReadRegInteger(SRestoreRegistryPath, section, stem + "Type", code);
  type = code;
  const std::string textA = settings.ReadRegString(SRestoreRegistryPath, section, stem + "ParA");
  if (!textA.empty()) a = FloatOrZero(textA);
  const std::string textB = settings.ReadRegString(SRestoreRegistryPath, section, stem + "ParB");
  if (!textB.empty()) b = FloatOrZero(textB);
}

}  // namespace

void ReadBlurSettings(const TSettingsReader& settings, int channel, int& type, float& a, float& b) {
  ReadChannel(settings, "Blur", channel, type, a, b);
}

void ReadFilterSettings(const TSettingsReader& settings, int channel, int& type, float& a, float& b) {
  ReadChannel(settings, "Filter", channel, type, a, b);
}

void WritePixelFormatSetting(TSettingsWriter& settings, TPixelFormat format) {
  // Both grey formats share PF_GRAY.
  const char* text = format == pf8bit || format == pf16bit ? "PF_GRAY" : format == pf24bit ? "PF_RGB" : "PF_UNKNOWN";
  settings.WriteRegString(SRestoreRegistryPath, "Blur", "PixelFormat", text);
}

namespace {

void WriteChannel(TSettingsWriter& settings, const std::string& section, int channel, int type, bool usesA,
                  bool usesB, const std::string& textA, const std::string& textB) {
  const std::string stem = section + ChannelLetter(channel);
  settings.WriteRegInteger(SRestoreRegistryPath, section, stem + "Type", type);
  if (usesA) settings.WriteRegString(SRestoreRegistryPath, section, stem + "ParA", textA);
  if (usesB) settings.WriteRegString(SRestoreRegistryPath, section, stem + "ParB", textB);
}

}  // namespace

void WriteBlurSettings(TSettingsWriter& settings, int channel, int type, const std::string& textA,
                       const std::string& textB) {
  // ParA is written for types btGaussian through btRectangular, and ParB only for btRectangular.
  // Other parameters are not written.
  WriteChannel(settings, "Blur", channel, type, type >= btGaussian && type <= btRectangular, type == btRectangular,
               textA, textB);
}

void WriteFilterSettings(TSettingsWriter& settings, int channel, int type, const std::string& textA,
                         const std::string& textB) {
  // ParA is written for ftWiener through ftInverse, and ParB only for ftTikhonov.
  WriteChannel(settings, "Filter", channel, type, type >= ftWiener && type <= ftInverse, type == ftTikhonov, textA,
               textB);
}

namespace {

// Mantissa digits and decimal exponent of `value` rounded to 3 significant
// digits: 0.0012345 → "123", -3.
void Significant3(double value, std::string& digits, int& exponent) {
  // '%.2e' rounds to three significant digits, as in '1.23e-03'. Characters 0, 2 and 3 are the
  // digits, and the exponent starts at index 5. Rounding can carry into the exponent: 9.996 prints
  // '1.00e+01', giving digits '100' and exponent 1.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2e", value);
  digits = {buffer[0], buffer[2], buffer[3]};
  exponent = std::atoi(buffer + 5);
}

// Leading zeros pad the magnitude to minDigits. The sign is '-' for negatives and '+' only when
// plus is set, so -3 with 2 digits and plus gives 'E-03'.
std::string ExponentText(int exponent, int minDigits, bool plus) {
  std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
  while (static_cast<int>(digits.size()) < minDigits) digits.insert(digits.begin(), '0');
  return std::string("E") + (exponent < 0 ? "-" : plus ? "+" : "") + digits;
}

}  // namespace

std::string FloatToGeneral(double value, int exponentDigits) {
  if (!std::isfinite(value) || value == 0) return "0";
  if (value < 0) return "-" + FloatToGeneral(-value, exponentDigits);
  std::string digits;
  int exponent = 0;
  Significant3(value, digits, exponent);
  if (exponent <= 2 && value >= 0.00001) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f", exponent >= 2 ? 0 : 2 - exponent, value);
    std::string text = buffer;
    if (text.find('.') != std::string::npos) {
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
    }
    return text;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string mantissa = digits.substr(0, 1);
  if (digits.size() > 1) mantissa += "." + digits.substr(1);
  return mantissa + ExponentText(exponent, exponentDigits, false);
}

// Zero and non-finite values give '0.00E+00', and -12345 gives '-1.23E+04'.
std::string FloatToExponent(double value) {
  if (!std::isfinite(value)) value = 0;
  std::string digits = "000";
  int exponent = 0;
  if (value != 0) Significant3(value < 0 ? -value : value, digits, exponent);
  return std::string(value < 0 ? "-" : "") + digits[0] + "." + digits.substr(1) + ExponentText(exponent, 2, true);
}
