// teskcli restore IN OUT --blur SPEC --filter SPEC: the restoration of one
// image, as the restoration dialog runs it, with the parameters written as
// name[:a[xb]] ("gaussian:2", "rectangular:4x8", "tikhonov:1e-4x1e-8").

#include "Commands.h"
#include "Biggraphics/ImageFiles.h"

#include "Ir_restore_Params.h"
#include "Ir_restore_Run.h"
#include "Ir_restore_Suggest.h"

#include <algorithm>
#include <cctype>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Holds the values CLI11 writes while parsing; the callback reads them only after parsing ends.
// The four per-channel specs are optional, so an absent one can be told apart from an empty one,
// and the channel then falls back to --blur or --filter.
struct TRestoreOptions {
  std::string Input;
  std::string Output;
  std::string Blur;
  std::string Filter;
  std::optional<std::string> BlurG, FilterG, BlurB, FilterB;
  bool Suggest = false;
};

// With --suggest a filter may be named alone ("wiener", "tikhonov"): its
// alpha is chosen from the image, and Tikhonov's beta is the first run's.
std::string CompletedFilter(const std::string& spec, bool suggest) {
  // Only a bare name is completed, and only with --suggest. Text holding a colon, or a name that
  // no model matches, is returned unchanged, so the parser reports it. Example: "Wiener" matching
  // a one-number model becomes "Wiener:1"; a two-number model gives "Tikhonov:1x" followed by
  // FirstRunBeta written by FloatToGeneral.
  if (!suggest || spec.find(':') != std::string::npos) return spec;
  for (const TModelSpec& model : FilterModels) {
    const std::string name = model.Name;
    // The comparison ignores case. The size test must come first, because std::equal with three
    // iterators reads spec for the whole of name's length.
    const bool same = name.size() == spec.size() &&
                      std::equal(name.begin(), name.end(), spec.begin(), [](char a, char b) {
                        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                      });
    if (same && model.Count == 1) return spec + ":1";
    if (same && model.Count == 2) return spec + ":1x" + FloatToGeneral(FirstRunBeta, 1);
  }
  return spec;
}

int RunRestore(const TRestoreOptions& options) {
  // Both names must be of a known image kind before anything is parsed or loaded, so a bad OUT
  // extension fails before any work is done. ReportFailure returns false when its lambda throws.
  if (!ReportFailure(options.Input, [&] { ImageFileKindOf(options.Input); })) return ExitFailure;
  if (!ReportFailure(options.Output, [&] { ImageFileKindOf(options.Output); })) return ExitFailure;

  // Channel 0 (gray) and 1 (red) take --blur and --filter; green and blue
  // take their own when given.
  TChannelSet params{};
  // Each array is indexed by channel and gives the spec text and the option that error messages
  // name. A green channel without --blur-g parses --blur again, and its errors are reported under
  // --blur.
  const std::string* blurs[4] = {&options.Blur, &options.Blur, options.BlurG ? &*options.BlurG : &options.Blur,
                                 options.BlurB ? &*options.BlurB : &options.Blur};
  const std::string* filters[4] = {&options.Filter, &options.Filter,
                                   options.FilterG ? &*options.FilterG : &options.Filter,
                                   options.FilterB ? &*options.FilterB : &options.Filter};
  const char* blurOptions[4] = {"--blur", "--blur", options.BlurG ? "--blur-g" : "--blur",
                                options.BlurB ? "--blur-b" : "--blur"};
  const char* filterOptions[4] = {"--filter", "--filter", options.FilterG ? "--filter-g" : "--filter",
                                  options.FilterB ? "--filter-b" : "--filter"};
  // The blur parameters as typed, for the words of a blur reaching past the image.
  std::string blurTexts[4][2];
  for (size_t c = 0; c < 4; ++c) {
    TChannelParams& p = params[c];
    // A spec that does not parse is a usage error (ExitUsage), not a file failure. Channels are
    // parsed in order, so a bad --blur is reported at channel 0 and the loop stops there.
    if (!ReportFailure(blurOptions[c],
                       [&] { ParseBlurSpecText(*blurs[c], p.BlurType, p.BlurA, p.BlurB, blurTexts[c]); }))
      return ExitUsage;
    if (!ReportFailure(filterOptions[c], [&] {
          ParseFilterSpecText(CompletedFilter(*filters[c], options.Suggest), p.FilterType, p.FilterA, p.FilterB);
        }))
      return ExitUsage;
  }

  TImageFile file;
  if (!ReportFailure(options.Input, [&] { file = LoadImageFile(options.Input); })) return ExitFailure;
  TBigBitmap& source = *file.Bitmap;
  const TPixelFormat format = source.GetPixelFormat();
  // The reach of a blur can only be checked once the image size is known. Example: a 640x480 image
  // gives side 640.
  const int side = std::max(source.GetWidth(), source.GetHeight());
  for (size_t c = 0; c < 4; ++c)
    if (!ReportFailure(blurOptions[c], [&] { CheckBlurReach(params[c], blurTexts[c], 0, side); })) return ExitUsage;
  // Alphas are suggested after every blur has passed its reach check. A false result throws the
  // first collected message, or a generic one when none came, and it is reported under the input
  // name.
  if (options.Suggest) {
    std::vector<std::string> messages;
    const bool suggested = ReportFailure(options.Input, [&] {
      if (!SuggestAlphas(source, params, [&](const std::string& text, const std::string& caption) {
            messages.push_back(OneLine(text, caption));
          }))
        throw Exception(messages.empty() ? "No alpha could be suggested" : messages.front());
    });
    if (!suggested) return ExitFailure;
  }

  std::unique_ptr<TBigBitmap> result;
  std::vector<std::string> messages;
  bool complete = false;
  const bool ran = ReportFailure(options.Input, [&] {
    // The format test sits inside the lambda, so an unsupported pixel format is reported under the
    // input name like any other load failure.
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
  // An incomplete run reports each collected message as its own failure and returns before OUT is
  // written.
  if (!complete) {
    if (messages.empty()) messages.push_back("The restoration stopped before every channel was restored");
    for (const std::string& message : messages)
      ReportFailure(options.Input, [&] { throw Exception(message); });
    return ExitFailure;
  }

  // The restoration comment is printed only after the save succeeds.
  if (!ReportFailure(options.Output, [&] { SaveImageFile(*result, options.Output, TSaveOptions{}); }))
    return ExitFailure;
  std::cout << RestoreComment(format, params) << std::endl;
  return ExitSuccess;
}

}  // namespace

// The options live in a shared_ptr that the callback captures, so the storage CLI11 fills outlives
// this function. status is set by reference and returned by main.
void AddRestoreCommand(CLI::App& app, int& status) {
  auto options = std::make_shared<TRestoreOptions>();
  CLI::App* restore = app.add_subcommand("restore", "Remove a known blur by regularised deconvolution");
  restore->add_option("IN", options->Input, "Image to restore (8-bit, 16-bit gray or 24-bit)")->required();
  restore->add_option("OUT", options->Output, "Restored image; written only after a complete run")->required();
  restore
      ->add_option("--blur", options->Blur,
                   "Blur model of the gray or red channel and of every channel without its own: identical, "
                   "gaussian:S, defocus:R, motion:W, rectangular:WxH, where S = pi*sigma/sqrt(2) (about 2.22 "
                   "sigma), R is the disc's radius and W, H draw W + 1 and H + 1 pixels; or in pixels: "
                   "gaussian-sigma:SIGMA, defocus-diameter:D, motion-length:L, rectangular-size:WxH")
      ->required();
  restore
      ->add_option("--filter", options->Filter,
                   "Restoration filter, likewise: identical, wiener:A, tikhonov:AxB, inverse:A")
      ->required();
  restore->add_flag("--suggest", options->Suggest,
                    "Choose each channel's alpha from the image itself (generalised cross-validation) instead "
                    "of the alpha given with --filter, which may then name the filter alone: --filter wiener");
  restore->add_option("--blur-g", options->BlurG, "Blur model of the green channel");
  restore->add_option("--filter-g", options->FilterG, "Restoration filter of the green channel");
  restore->add_option("--blur-b", options->BlurB, "Blur model of the blue channel");
  restore->add_option("--filter-b", options->FilterB, "Restoration filter of the blue channel");
  restore->callback([options, &status] { status = RunRestore(*options); });
}
