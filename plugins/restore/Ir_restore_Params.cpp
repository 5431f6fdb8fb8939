/*
 * Holds the restoration's parameter tables and the functions that read them: field specs per
 * parameter, blur and filter models with the fields they read, and the pixel units of the blur
 * fields. ParseSpecText turns a "name[:a[xb]]" text into a type code and values. FindModel
 * resolves the name, pixel forms are converted to field values, and RangeErrorText checks each
 * value before it is stored. BlurReach and RestoreMargin turn the stored blur values into a margin
 * in pixels. Errors leave as Exception or EParamError, whose message OneLine folds into one
 * captioned line.
 */
#include "Ir_restore_Params.h"

#include "Ir_check.h"

#include "Biggraphics/Errors.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

// Rows are indexed by TParam, so their order must follow the enum. Each row holds the name suffix,
// its side (false for blur, true for filter), the page index, the label, the initial text, the
// drop-down list, the start of its error text and the error box's caption.
const TParamSpec ParamSpecs[ParamCount] = {
    {"GA", false, 1, "Param. S:", "1", TFieldList::Sizes, "The Parameter Sigma:\n\n",
     "Error: Filter Definition and Calculation"},
    {"DA", false, 2, "Param. R:", "6", TFieldList::Sizes, "The Parameter Radius:\n\n",
     "Error: Defocus Blur Definition and Calculation"},
    {"MA", false, 3, "Width:", "10", TFieldList::Sizes, "The Parameter Width:\n\n",
     "Error: Motion Blur Definition and Calculation"},
    {"RA", false, 4, "Width:", "4", TFieldList::Sizes, "The Parameter Width:\n\n",
     "Error: Rectagular Blur Definition and Calculation"},
    {"RB", false, 4, "Height:", "8", TFieldList::Sizes, "The Parameter Height:\n\n",
     "Error: Rectangular Blur Definition and Calculation"},
    {"WA", true, 1, "Alpha:", "1e-3", TFieldList::WienerAlphas, "The Parameter Alpha:\n\n",
     "Error: Wiener Filter Definition and Calculation"},
    {"TA", true, 2, "Alpha:", "1e-4", TFieldList::Alphas, "The Parameter Alpha:\n\n",
     "Error: Tikhonov Filter Definition and Calculation"},
    {"TB", true, 2, "Beta:", "1e-8", TFieldList::Betas, "The Parameter Beta:\n\n",
     "Error: Tikhonov Filter Definition and Calculation"},
    {"IA", true, 3, "Alpha:", "1e-3", TFieldList::Alphas, "The Parameter Alpha:\n\n",
     "Error: Inverse Filter Definition and Calculation"},
};

// Params lists the TParam fields a model reads, in the order a and b are parsed. Count says how
// many of them are used, and entries past Count are never read.
const TModelSpec BlurModels[5] = {
    {"identical", btIdentical, 0, {}},
    {"gaussian", btGaussian, 1, {prGaussianS}},
    {"defocus", btDefocus, 1, {prDefocusR}},
    {"motion", btMotion, 1, {prMotionWidth}},
    {"rectangular", btRectangular, 2, {prBoxWidth, prBoxHeight}},
};

// Each row maps a blur field to its pixel name, as field = pixels × Scale + Offset. For example,
// "defocus-diameter:13" gives R = 13 × 0.5 − 0.5 = 6, and "motion-length:11" gives W = 10.
const TPixelUnit PixelUnits[4] = {
    {prGaussianS, "gaussian-sigma", 2.2214414690791831, 0.0},  // π/√2
    {prDefocusR, "defocus-diameter", 0.5, -0.5},
    {prMotionWidth, "motion-length", 1.0, -1.0},
    {prBoxWidth, "rectangular-size", 1.0, -1.0},
};

const TModelSpec FilterModels[4] = {
    {"identical", ftIdentical, 0, {}},
    {"wiener", ftWiener, 1, {prWienerAlpha}},
    {"tikhonov", ftTikhonov, 2, {prTikhonovAlpha, prTikhonovBeta}},
    {"inverse", ftInverse, 1, {prInverseAlpha}},
};

namespace {

// Indexed by column 0 … 2.
const char ChannelLetters[] = {'R', 'G', 'B'};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return text;
}

// The model named `name`, taking its parameters in pixels when `name` is a
// pixel form of a blur.
template <size_t Count>
const TModelSpec* FindModel(const std::string& name, const TModelSpec (&models)[Count], bool& pixels) {
  pixels = false;
  for (const TModelSpec& m : models)
    if (name == m.Name) return &m;
  // Pixel names are accepted only when the table searched is BlurModels, which is found by
  // comparing addresses, so a filter name such as "gaussian-sigma" is unknown.
  if (&models[0] != &BlurModels[0]) return nullptr;
  for (const TPixelUnit& unit : PixelUnits)
    if (name == unit.CliName) {
      pixels = true;
      // The unit's field is the first field of its blur model, so "rectangular-size" leads to the
      // rectangular model and marks both of its values as pixels.
      for (const TModelSpec& m : BlurModels)
        if (m.Count > 0 && m.Params[0] == unit.Param) return &m;
    }
  return nullptr;
}

template <size_t Count>
void ParseSpecText(const std::string& spec, const TModelSpec (&models)[Count], const char* kind, uint8_t& type,
                   float& a, float& b, std::string* typed) {
  // With "rectangular:4x8", colon is 11 and the lowercased name is "rectangular". The rest is
  // "4x8", which is split at the x into "4" and "8". Model names match case-insensitively, but the
  // error message quotes the name as typed.
  const size_t colon = spec.find(':');
  const std::string name = Lower(spec.substr(0, colon));
  bool pixels = false;
  const TModelSpec* model = FindModel(name, models, pixels);
  if (model == nullptr) throw Exception(std::string("Unknown ") + kind + ": " + spec.substr(0, colon));
  // Without a colon the rest is empty, so a model that needs a parameter gets an empty text, which
  // is then checked as a number.
  const std::string rest = colon == std::string::npos ? "" : spec.substr(colon + 1);
  if (model->Count == 0) {
    if (colon != std::string::npos) throw Exception(std::string(model->Name) + " takes no parameter: " + spec);
    type = model->Code;
    return;
  }
  std::vector<std::string> texts = {rest};
  if (model->Count == 2) {
    // Without an x the second text is empty; "4" alone gives {"4", ""}.
    const size_t x = rest.find_first_of("xX");
    texts = {rest.substr(0, x), x == std::string::npos ? "" : rest.substr(x + 1)};
  }
  float values[2] = {0, 0};
  for (size_t i = 0; i < texts.size(); ++i) {
    const TParam param = model->Params[i];
    if (!TextToFloat(texts[i], values[i])) throw EParamError(0, param, FieldErrorText(param, texts[i]));
    // Pixel values are converted before the range check, so the limits apply to the field value.
    // For example, "gaussian-sigma:2" becomes S ≈ 4.44.
    if (pixels) values[i] = static_cast<float>(PixelsToField(param, values[i]));
    // Side 0 skips the check against the image size. Errors here name column 0, so they carry the
    // red column's caption.
    const std::string range = RangeErrorText(param, texts[i], values[i], 0);
    if (!range.empty()) throw EParamError(0, param, range);
    if (typed != nullptr) typed[i] = texts[i];
  }
  type = model->Code;
  a = values[0];
  b = values[1];
}

// The reach in pixels of one blur field's value.
double FieldReach(TParam param, double value) {
  switch (param) {
    // A Gaussian reaches 3σ in pixels. For example, S = 1 gives σ ≈ 0.45 and a reach of about
    // 1.35.
    case prGaussianS: return 3.0 * FieldToPixels(param, value);
    case prDefocusR: return value + 1.0;
    case prMotionWidth:
    case prBoxWidth:
    case prBoxHeight: return value + 1.0;
    default: return 0.0;
  }
}

std::string FormatPixels(const char* pattern, double pixels) {
  // Longer results are cut to 63 characters by snprintf.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, pixels);
  return buffer;
}

}  // namespace

std::string FieldName(int column, TParam param) {
  const TParamSpec& spec = ParamSpecs[param];
  // Column 0 with prGaussianS gives "ComB" + 'B' + 'R' + "GA", which is "ComBBRGA".
  return std::string("ComB") + (spec.Filter ? 'F' : 'B') + ChannelLetters[column] + spec.Suffix;
}

std::string DefaultText(int column, TParam param) {
  // Only the blue column's Tikhonov alpha starts at a different value.
  if (param == prTikhonovAlpha && column == 2) return "1e-1";
  return ParamSpecs[param].Default;
}

std::string CaptionOf(int column, TParam param) {
  if (param == prWienerAlpha && column == 2) return "Error: Filter Definition and Calculation";
  return ParamSpecs[param].Caption;
}

std::vector<std::string> ListOf(TFieldList list) {
  switch (list) {
    case TFieldList::Sizes: {
      std::vector<std::string> sizes;
      // Sizes are the whole numbers 1 … 16.
      for (int i = 1; i <= 16; ++i) sizes.push_back(std::to_string(i));
      return sizes;
    }
    case TFieldList::Alphas:
      return {"1e-6", "5e-6", "1e-5", "5e-5", "1e-4", "5e-4", "1e-3", "5e-3", "1e-2"};
    case TFieldList::WienerAlphas:
      // α is in grey levels squared: useful values run from about 0.01 for
      // an 8-bit image to 10^6 for a noisy 16-bit one.
      return {"1e-2", "3e-2", "1e-1", "3e-1", "1", "3", "1e1", "3e1", "1e2", "3e2",
              "1e3", "3e3", "1e4", "3e4", "1e5", "3e5", "1e6"};
    case TFieldList::Betas:
      return {"1e-9", "5e-9", "1e-8", "5e-8", "1e-7", "5e-7", "1e-6", "5e-6", "1e-5", "5e-5", "1e-4"};
  }
  // Reached only for a value outside the enum.
  return {};
}

std::string FieldErrorText(TParam param, const std::string& text) {
  return ParamSpecs[param].TextBegin + text + "\n\nis not defined properly.";
}

const TModelSpec* BlurModel(int type) {
  for (const TModelSpec& m : BlurModels)
    if (m.Code == type) return &m;
  return nullptr;
}

const TModelSpec* FilterModel(int type) {
  for (const TModelSpec& m : FilterModels)
    if (m.Code == type) return &m;
  return nullptr;
}

void ParseBlurSpecText(const std::string& spec, uint8_t& type, float& a, float& b, std::string* texts) {
  ParseSpecText(spec, BlurModels, "blur model", type, a, b, texts);
}

void ParseFilterSpecText(const std::string& spec, uint8_t& type, float& a, float& b, std::string* texts) {
  ParseSpecText(spec, FilterModels, "filter", type, a, b, texts);
}

const TPixelUnit* PixelUnitOf(TParam param) {
  // The box's height shares the width's unit.
  if (param == prBoxHeight) param = prBoxWidth;
  for (const TPixelUnit& unit : PixelUnits)
    if (unit.Param == param) return &unit;
  return nullptr;
}

double FieldToPixels(TParam param, double value) {
  const TPixelUnit* unit = PixelUnitOf(param);
  // For example, R = 6 gives (6 + 0.5) / 0.5 = 13 pixels; filter fields pass through unchanged.
  return unit == nullptr ? value : (value - unit->Offset) / unit->Scale;
}

double PixelsToField(TParam param, double pixels) {
  const TPixelUnit* unit = PixelUnitOf(param);
  return unit == nullptr ? pixels : pixels * unit->Scale + unit->Offset;
}

std::string PixelMeaning(TParam param, const std::string& text) {
  float value = 0;
  // The result is empty for a filter field or for text that is not a number.
  if (PixelUnitOf(param) == nullptr || !TextToFloat(text, value)) return "";
  const double pixels = FieldToPixels(param, value);
  switch (param) {
    case prGaussianS: return FormatPixels("\u03c3 = %.2f px", pixels);
    case prDefocusR: return FormatPixels("\u2300 %.3g px", pixels);
    case prMotionWidth: return FormatPixels("length %.3g px", pixels);
    case prBoxWidth: return FormatPixels("%.3g px wide", pixels);
    // The only other field with a unit is prBoxHeight.
    default: return FormatPixels("%.3g px high", pixels);
  }
}

double BlurReach(const TChannelParams& p) {
  const TModelSpec* model = BlurModel(p.BlurType);
  if (model == nullptr) return 0.0;
  const float values[2] = {p.BlurA, p.BlurB};
  double reach = 0.0;
  // The reach is the largest over the model's fields: rectangular 4×8 gives max(5, 9) = 9, and
  // identical, with Count 0, gives 0.
  for (int i = 0; i < model->Count; ++i) reach = std::max(reach, FieldReach(model->Params[i], values[i]));
  return reach;
}

int RestoreMargin(const TChannelSet& params, TPixelFormat format) {
  const bool colour = format == pf24bit;
  double reach = MinRestoreMargin;
  // A grey image uses the channel set's entry 0 and a colour image entries 1 … 3. The result never
  // falls below MinRestoreMargin.
  for (int c = colour ? 1 : 0; c <= (colour ? 3 : 0); ++c) reach = std::max(reach, BlurReach(params[static_cast<size_t>(c)]));
  // Capping at 1e9 keeps the rounded value within int before the cast.
  return static_cast<int>(std::ceil(std::min(reach, 1e9)));
}

std::string RangeErrorText(TParam param, const std::string& text, float value, int side) {
  const std::string begin = ParamSpecs[param].TextBegin + text + "\n\n";
  // The comparison !(value > 0) refuses zero for S and R, while other fields accept zero.
  if ((param == prGaussianS || param == prDefocusR) && !(value > 0.0f)) return begin + "must be greater than 0.";
  if (value < 0.0f) return begin + "must not be negative.";
  // A positive side also refuses a blur whose FieldReach exceeds it. For example, R = 600 has a
  // reach of 601, so it is refused for a 512-pixel image.
  if (side > 0 && FieldReach(param, value) > side)
    return begin + "reaches further than the image, whose longer side is " + std::to_string(side) + " pixels.";
  return "";
}

// The exception's message is the box's text and caption folded into one line. The unfolded text
// and caption are kept for a message box.
EParamError::EParamError(int column, TParam param, const std::string& text)
    : Exception(OneLine(text, CaptionOf(column, param))),
      Column(column),
      Param(param),
      Text(text),
      Caption(CaptionOf(column, param)) {}

// Texts must hold one entry per field the model reads, because they are quoted in the error text.
void CheckBlurReach(const TChannelParams& p, const std::string* texts, int column, int side) {
  const TModelSpec* model = BlurModel(p.BlurType);
  if (model == nullptr) return;
  const float values[2] = {p.BlurA, p.BlurB};
  for (int i = 0; i < model->Count; ++i) {
    const std::string range = RangeErrorText(model->Params[i], texts[i], values[i], side);
    if (!range.empty()) throw EParamError(column, model->Params[i], range);
  }
}

std::string OneLine(const std::string& text, const std::string& caption) {
  std::string folded;
  // Each newline becomes at most one blank, and none at the start. For example,
  // "Sigma:\n\n0\n\nmust…" becomes "Sigma: 0 must…".
  for (char ch : text) {
    if (ch == '\n') {
      if (!folded.empty() && folded.back() != ' ') folded += ' ';
    } else {
      folded += ch;
    }
  }
  while (!folded.empty() && folded.back() == ' ') folded.pop_back();
  // An empty caption leaves the text without the "CAPTION: " prefix.
  return caption.empty() ? folded : caption + ": " + folded;
}
