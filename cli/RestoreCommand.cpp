// teskcli restore IN OUT --blur SPEC --filter SPEC: the restoration of one
// image, as the restoration dialog runs it, with the parameters written as
// name[:a[xb]] ("gaussian:2", "rectangular:4x8", "tikhonov:1e-4x1e-8").

#include "Commands.h"
#include "Biggraphics/ImageFiles.h"

#include "Ir_restore_Run.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct TRestoreOptions {
  std::string Input;
  std::string Output;
  std::string Blur;
  std::string Filter;
  std::optional<std::string> BlurG, FilterG, BlurB, FilterB;
};

// One parameter of a model: the words of the dialog's field check.
struct TParameterText {
  const char* Begin;    // "The Parameter Sigma:\n\n"
  const char* Caption;  // "Error: Filter Definition and Calculation"
};

struct TModel {
  const char* Name;
  uint8_t Code;
  std::vector<TParameterText> Parameters;  // none, A, or A and B
};

const TModel BlurModels[] = {
    {"identical", btIdentical, {}},
    {"gaussian", btGaussian, {{"The Parameter Sigma:\n\n", "Error: Filter Definition and Calculation"}}},
    {"defocus", btDefocus, {{"The Parameter Radius:\n\n", "Error: Defocus Blur Definition and Calculation"}}},
    {"motion", btMotion, {{"The Parameter Width:\n\n", "Error: Motion Blur Definition and Calculation"}}},
    {"rectangular",
     btRectangular,
     {{"The Parameter Width:\n\n", "Error: Rectagular Blur Definition and Calculation"},
      {"The Parameter Height:\n\n", "Error: Rectangular Blur Definition and Calculation"}}},
};

const TModel FilterModels[] = {
    {"identical", ftIdentical, {}},
    {"wiener", ftWiener, {{"The Parameter Alpha:\n\n", "Error: Wiener Filter Definition and Calculation"}}},
    {"tikhonov",
     ftTikhonov,
     {{"The Parameter Alpha:\n\n", "Error: Tikhonov Filter Definition and Calculation"},
      {"The Parameter Beta:\n\n", "Error: Tikhonov Filter Definition and Calculation"}}},
    {"inverse", ftInverse, {{"The Parameter Alpha:\n\n", "Error: Inverse Filter Definition and Calculation"}}},
};

// A message box as one line: "CAPTION: TEXT" with the blank lines of the box
// folded into single blanks.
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

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return text;
}

// Reads "name[:a[xb]]" against a table of models; raises Exception with the
// dialog's text for a parameter that is missing or not a number.
template <size_t Count>
void ParseSpec(const std::string& spec, const TModel (&models)[Count], const char* kind, uint8_t& code, float& a,
               float& b) {
  const size_t colon = spec.find(':');
  const std::string name = Lower(spec.substr(0, colon));
  const TModel* model = nullptr;
  for (const TModel& m : models)
    if (name == m.Name) model = &m;
  if (model == nullptr) throw Exception(std::string("Unknown ") + kind + ": " + spec.substr(0, colon));
  const std::string rest = colon == std::string::npos ? "" : spec.substr(colon + 1);
  if (model->Parameters.empty()) {
    if (colon != std::string::npos) throw Exception(std::string(model->Name) + " takes no parameter: " + spec);
    code = model->Code;
    return;
  }
  std::vector<std::string> texts = {rest};
  if (model->Parameters.size() == 2) {
    const size_t x = rest.find_first_of("xX");
    texts = {rest.substr(0, x), x == std::string::npos ? "" : rest.substr(x + 1)};
  }
  float values[2] = {0, 0};
  for (size_t i = 0; i < texts.size(); ++i) {
    if (!TextToFloat(texts[i], values[i])) {
      const TParameterText& words = model->Parameters[i];
      throw Exception(OneLine(words.Begin + texts[i] + "\n\nis not defined properly.", words.Caption));
    }
  }
  code = model->Code;
  a = values[0];
  b = values[1];
}

int RunRestore(const TRestoreOptions& options) {
  if (!ReportFailure(options.Input, [&] { ImageFileKindOf(options.Input); })) return ExitFailure;
  if (!ReportFailure(options.Output, [&] { ImageFileKindOf(options.Output); })) return ExitFailure;

  // Channel 0 (gray) and 1 (red) take --blur and --filter; green and blue
  // take their own when given.
  TChannelSet params{};
  const std::string* blurs[4] = {&options.Blur, &options.Blur, options.BlurG ? &*options.BlurG : &options.Blur,
                                 options.BlurB ? &*options.BlurB : &options.Blur};
  const std::string* filters[4] = {&options.Filter, &options.Filter,
                                   options.FilterG ? &*options.FilterG : &options.Filter,
                                   options.FilterB ? &*options.FilterB : &options.Filter};
  const char* blurOptions[4] = {"--blur", "--blur", options.BlurG ? "--blur-g" : "--blur",
                                options.BlurB ? "--blur-b" : "--blur"};
  const char* filterOptions[4] = {"--filter", "--filter", options.FilterG ? "--filter-g" : "--filter",
                                  options.FilterB ? "--filter-b" : "--filter"};
  for (size_t c = 0; c < 4; ++c) {
    TChannelParams& p = params[c];
    if (!ReportFailure(blurOptions[c], [&] { ParseSpec(*blurs[c], BlurModels, "blur model", p.BlurType, p.BlurA, p.BlurB); }))
      return ExitFailure;
    if (!ReportFailure(filterOptions[c],
                       [&] { ParseSpec(*filters[c], FilterModels, "filter", p.FilterType, p.FilterA, p.FilterB); }))
      return ExitFailure;
  }

  TImageFile file;
  if (!ReportFailure(options.Input, [&] { file = LoadImageFile(options.Input); })) return ExitFailure;
  TBigBitmap& source = *file.Bitmap;
  const TPixelFormat format = source.GetPixelFormat();

  std::unique_ptr<TBigBitmap> result;
  std::vector<std::string> messages;
  bool complete = false;
  const bool ran = ReportFailure(options.Input, [&] {
    if (format != pf8bit && format != pf16bit && format != pf24bit) throw EInvalidGraphic(SInvalidPixelFormat);
    result = std::make_unique<TBigBitmap>(source, false);
    result->SetBitMask(source.GetBitMask());
    TRestoreCallbacks callbacks;
    callbacks.ShowMessage = [&](const std::string& text, const std::string& caption) {
      messages.push_back(OneLine(text, caption));
    };
    complete = RestoreImage(source, result.get(), params, callbacks);
  });
  if (!ran) return ExitFailure;
  if (!complete) {
    if (messages.empty()) messages.push_back("The restoration stopped before every channel was restored");
    for (const std::string& message : messages)
      ReportFailure(options.Input, [&] { throw Exception(message); });
    return ExitFailure;
  }

  if (!ReportFailure(options.Output, [&] { SaveImageFile(*result, options.Output, TSaveOptions{}); }))
    return ExitFailure;
  std::cout << RestoreComment(format, params) << std::endl;
  return ExitSuccess;
}

}  // namespace

void AddRestoreCommand(CLI::App& app, int& status) {
  auto options = std::make_shared<TRestoreOptions>();
  CLI::App* restore = app.add_subcommand("restore", "Remove a known blur by regularised deconvolution");
  restore->add_option("IN", options->Input, "Image to restore (8-bit, 16-bit gray or 24-bit)")->required();
  restore->add_option("OUT", options->Output, "Restored image; written only after a complete run")->required();
  restore
      ->add_option("--blur", options->Blur,
                   "Blur model of the gray or red channel and of every channel without its own: identical, "
                   "gaussian:S, defocus:R, motion:W, rectangular:WxH")
      ->required();
  restore
      ->add_option("--filter", options->Filter,
                   "Restoration filter, likewise: identical, wiener:A, tikhonov:AxB, inverse:A")
      ->required();
  restore->add_option("--blur-g", options->BlurG, "Blur model of the green channel");
  restore->add_option("--filter-g", options->FilterG, "Restoration filter of the green channel");
  restore->add_option("--blur-b", options->BlurB, "Blur model of the blue channel");
  restore->add_option("--filter-b", options->FilterB, "Restoration filter of the blue channel");
  restore->callback([options, &status] { status = RunRestore(*options); });
}
