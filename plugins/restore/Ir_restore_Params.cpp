#include "Ir_restore_Params.h"

#include "Biggraphics/Errors.h"

#include <algorithm>
#include <cctype>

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
    {"WA", true, 1, "Alpha:", "1e-3", TFieldList::Alphas, "The Parameter Alpha:\n\n",
     "Error: Wiener Filter Definition and Calculation"},
    {"TA", true, 2, "Alpha:", "1e-4", TFieldList::Alphas, "The Parameter Alpha:\n\n",
     "Error: Tikhonov Filter Definition and Calculation"},
    {"TB", true, 2, "Beta:", "1e-8", TFieldList::Betas, "The Parameter Beta:\n\n",
     "Error: Tikhonov Filter Definition and Calculation"},
    {"IA", true, 3, "Alpha:", "1e-3", TFieldList::Alphas, "The Parameter Alpha:\n\n",
     "Error: Inverse Filter Definition and Calculation"},
};

const TModelSpec BlurModels[5] = {
    {"identical", btIdentical, 0, {}},
    {"gaussian", btGaussian, 1, {prGaussianS}},
    {"defocus", btDefocus, 1, {prDefocusR}},
    {"motion", btMotion, 1, {prMotionWidth}},
    {"rectangular", btRectangular, 2, {prBoxWidth, prBoxHeight}},
};

const TModelSpec FilterModels[4] = {
    {"identical", ftIdentical, 0, {}},
    {"wiener", ftWiener, 1, {prWienerAlpha}},
    {"tikhonov", ftTikhonov, 2, {prTikhonovAlpha, prTikhonovBeta}},
    {"inverse", ftInverse, 1, {prInverseAlpha}},
};

namespace {

const char ChannelLetters[] = {'R', 'G', 'B'};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return text;
}

template <size_t Count>
void ParseSpecText(const std::string& spec, const TModelSpec (&models)[Count], const char* kind, uint8_t& type,
                   float& a, float& b) {
  const size_t colon = spec.find(':');
  const std::string name = Lower(spec.substr(0, colon));
  const TModelSpec* model = nullptr;
  for (const TModelSpec& m : models)
    if (name == m.Name) model = &m;
  if (model == nullptr) throw Exception(std::string("Unknown ") + kind + ": " + spec.substr(0, colon));
  const std::string rest = colon == std::string::npos ? "" : spec.substr(colon + 1);
  if (model->Count == 0) {
    if (colon != std::string::npos) throw Exception(std::string(model->Name) + " takes no parameter: " + spec);
    type = model->Code;
    return;
  }
  std::vector<std::string> texts = {rest};
  if (model->Count == 2) {
    const size_t x = rest.find_first_of("xX");
    texts = {rest.substr(0, x), x == std::string::npos ? "" : rest.substr(x + 1)};
  }
  float values[2] = {0, 0};
  for (size_t i = 0; i < texts.size(); ++i) {
    if (!TextToFloat(texts[i], values[i])) {
      const TParam param = model->Params[i];
      throw Exception(OneLine(FieldErrorText(param, texts[i]), CaptionOf(0, param)));
    }
  }
  type = model->Code;
  a = values[0];
  b = values[1];
}

}  // namespace

std::string FieldName(int column, TParam param) {
  const TParamSpec& spec = ParamSpecs[param];
  return std::string("ComB") + (spec.Filter ? 'F' : 'B') + ChannelLetters[column] + spec.Suffix;
}

std::string DefaultText(int column, TParam param) {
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
      for (int i = 1; i <= 16; ++i) sizes.push_back(std::to_string(i));
      return sizes;
    }
    case TFieldList::Alphas:
      return {"1e-6", "5e-6", "1e-5", "5e-5", "1e-4", "5e-4", "1e-3", "5e-3", "1e-2"};
    case TFieldList::Betas:
      return {"1e-9", "5e-9", "1e-8", "5e-8", "1e-7", "5e-7", "1e-6", "5e-6", "1e-5", "5e-5", "1e-4"};
  }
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

void ParseBlurSpecText(const std::string& spec, uint8_t& type, float& a, float& b) {
  ParseSpecText(spec, BlurModels, "blur model", type, a, b);
}

void ParseFilterSpecText(const std::string& spec, uint8_t& type, float& a, float& b) {
  ParseSpecText(spec, FilterModels, "filter", type, a, b);
}

std::string OneLine(const std::string& text, const std::string& caption) {
  std::string folded;
  for (char ch : text) {
    if (ch == '\n') {
      if (!folded.empty() && folded.back() != ' ') folded += ' ';
    } else {
      folded += ch;
    }
  }
  while (!folded.empty() && folded.back() == ' ') folded.pop_back();
  return caption.empty() ? folded : caption + ": " + folded;
}
