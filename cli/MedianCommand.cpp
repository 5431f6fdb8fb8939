// teskcli median IN OUT: the spectrum median filter of one 8-, 16- or 24-bit
// image, as Ok of its dialog runs it. --window and --low give the dialog's
// Height and Width fields as HxW, so the printed comment is the dialog's.

#include "Commands.h"
#include "Biggraphics/ImageFiles.h"

#include "MedForm_Run.h"
#include "plugins/shared/ParFile.h"

#include <array>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

namespace {

// The options of one page: "HxW" texts and a threshold text.
struct TPageOptions {
  // Each one left empty leaves its fields as the defaults or the parameter file set them.
  std::optional<std::string> Window, Low, Threshold;
};

struct TMedianOptions {
  std::string Input;
  std::string Output;
  // A rectangle L,T,R,B parsed by RegionOf; when absent the whole image is filtered.
  std::optional<std::string> Region;
  // "lum" or letters of rgb, as the validator in AddMedianCommand allows.
  std::string Channels = "lum";
  std::optional<std::string> ParFile;
  // The options with suffixes "", -b, -g and -r fill entries 0 to 3, the order of Suffixes.
  std::array<TPageOptions, MedianPages> Pages;  // by TMedianPage
};

// "HxW" → its two texts; CLI11 checks the shape before the run.
std::pair<std::string, std::string> HeightAndWidth(const std::string& text) {
  // Only the first x or X splits: "5x3" gives "5" and "3". SizePair has already made sure that
  // text stands on both sides.
  const size_t x = text.find_first_of("xX");
  return {text.substr(0, x), text.substr(x + 1)};
}

const CLI::Validator SizePair(
    [](const std::string& text) -> std::string {
      const size_t x = text.find_first_of("xX");
      // Refuses a text with no x, a leading x ("x5") and a trailing x ("5x").
      if (x == std::string::npos || x == 0 || x + 1 == text.size()) return "expected HxW, e.g. 5x5";
      return "";
    },
    "HxW");

void ApplyPage(TMedianTexts& texts, const TPageOptions& options) {
  // --window sets the filter height and width, and --low sets the frequency height and width.
  if (options.Window) std::tie(texts[mfFiltHeight], texts[mfFiltWidth]) = HeightAndWidth(*options.Window);
  if (options.Low) std::tie(texts[mfFreqHeight], texts[mfFreqWidth]) = HeightAndWidth(*options.Low);
  if (options.Threshold) texts[mfThreshold] = *options.Threshold;
}

// The twenty fields: the values of "Default", then those of the parameter
// file, then the common options on every page, then each channel's own.
TMedianFieldSet FieldsOf(const TMedianOptions& options) {
  // Starts from the "Default" values, so fields that no later step touches keep them.
  TMedianFieldSet fields = DefaultFieldValues();
  if (options.ParFile) {
    // One key for every field of every page, all looked up in the parameter file's median section.
    std::vector<std::string> keys;
    for (int page = 0; page < MedianPages; ++page)
      for (int field = 0; field < MedianFields; ++field)
        keys.push_back(FieldKey(TMedianPage(page), TMedianField(field)));
    const auto values = ReadParameterFile(*options.ParFile, SMedianSection, keys);
    // A file without this algorithm's section fails; RunMedian reports it under the parameter
    // file's name.
    if (!values) throw Exception(SParametersNotForThisAlgorithm);
    for (int page = 0; page < MedianPages; ++page)
      for (int field = 0; field < MedianFields; ++field) {
        const auto found = values->find(FieldKey(TMedianPage(page), TMedianField(field)));
        // A key absent from the file keeps its default value.
        if (found != values->end()) fields[size_t(page)][size_t(field)] = found->second;
      }
  }
  // The options without a suffix go onto every page, the common one included.
  for (TMedianTexts& page : fields) ApplyPage(page, options.Pages[mpCommon]);
  // Each channel's own options come after, so they win: --window 7x7 --window-r 3x3 gives red 3x3
  // and the others 7x7.
  for (int page = mpBlue; page <= mpRed; ++page) ApplyPage(fields[size_t(page)], options.Pages[size_t(page)]);
  return fields;
}

// "L,T,R,B" inside a width × height image, right and bottom exclusive.
TRect RegionOf(const std::string& text, int width, int height) {
  TRect r;
  char a, b, c;
  std::string rest;
  std::istringstream in(text);
  // "10,20,110,220" in a 200x300 image passes; "0,0,0,5" fails on Left >= Right, and "1,2,3,4,5"
  // fails because ",5" is still left to read.
  if (!(in >> r.Left >> a >> r.Top >> b >> r.Right >> c >> r.Bottom) || a != ',' || b != ',' || c != ',' ||
      (in >> rest) || r.Left < 0 || r.Top < 0 || r.Right > width || r.Bottom > height || r.Left >= r.Right ||
      r.Top >= r.Bottom)
    throw Exception("The region " + text + " is not a non-empty rectangle L,T,R,B inside the " +
                    std::to_string(width) + "x" + std::to_string(height) + " image");
  return r;
}

int RunMedian(const TMedianOptions& options) {
  // Both extensions are checked before anything is parsed or loaded.
  if (!ReportFailure(options.Input, [&] { ImageFileKindOf(options.Input); })) return ExitFailure;
  if (!ReportFailure(options.Output, [&] { ImageFileKindOf(options.Output); })) return ExitFailure;
  TMedianRun run;
  // Any value other than "lum" filters channels; "lum" itself contains no b, g or r, so all three
  // flags below are then false.
  const bool usingRGB = options.Channels != "lum";
  // Flags in the order blue, green, red, the order of the channel pages.
  const std::array<bool, 3> channels = {options.Channels.find('b') != std::string::npos,
                                        options.Channels.find('g') != std::string::npos,
                                        options.Channels.find('r') != std::string::npos};
  // The run is built before the image is loaded; its failures are reported under the parameter
  // file if one was given, else under the input.
  if (!ReportFailure(options.ParFile.value_or(options.Input),
                     [&] { run = MakeMedianRun(FieldsOf(options), usingRGB, channels); }))
    return ExitFailure;

  TImageFile file;
  if (!ReportFailure(options.Input, [&] { file = LoadImageFile(options.Input); })) return ExitFailure;
  TBigBitmap& source = *file.Bitmap;
  std::unique_ptr<TBigBitmap> result;
  std::string comment;
  const bool ran = ReportFailure(options.Input, [&] {
    const int width = source.GetWidth(), height = source.GetHeight();
    // The default region is the whole image, 0,0 to width,height.
    const TRect region = options.Region ? RegionOf(*options.Region, width, height) : TRect{0, 0, width, height};
    result = std::make_unique<TBigBitmap>(source, false);
    // The result carries the source's bit mask.
    result->SetBitMask(source.GetBitMask());
    TSilentProgress progress;
    // The printed comment is the filter's own text followed by the region's tile text.
    comment = RunFilter(source, *result, region, run, progress) +
              TileComment(region.Left, region.Top, region.Right, region.Bottom, width, height);
  });
  if (!ran) return ExitFailure;
  // Nothing is written unless the filter ran to the end.
  if (!ReportFailure(options.Output, [&] { SaveImageFile(*result, options.Output, TSaveOptions{}); }))
    return ExitFailure;
  // Printed as plain text, not as the JSON line the other imaging commands print.
  std::cout << comment << std::endl;
  return ExitSuccess;
}

}  // namespace

void AddMedianCommand(CLI::App& app, int& status) {
  auto options = std::make_shared<TMedianOptions>();
  CLI::App* median = app.add_subcommand("median", "Remove periodic noise with the spectrum median filter");
  median->add_option("IN", options->Input, "Image to filter (8-bit, 16-bit gray or 24-bit)")->required();
  median->add_option("OUT", options->Output, "Filtered image; written only after a complete run")->required();
  // Entry 0 is the common page, with bare option names; then come the blue, green and red pages.
  static const char* const Suffixes[MedianPages] = {"", "-b", "-g", "-r"};
  static const char* const Names[MedianPages] = {"", " of the blue channel", " of the green channel",
                                                 " of the red channel"};
  for (int page = 0; page < MedianPages; ++page) {
    TPageOptions& p = options->Pages[size_t(page)];
    const std::string suffix = Suffixes[page];
    // Gives one option per page, e.g. --window for all pages and --window-g for green only.
    median->add_option("--window" + suffix, p.Window, std::string("Filter window HxW") + Names[page] + " (default 5x5)")
        ->check(SizePair);
    median->add_option("--low" + suffix, p.Low,
                       std::string("Low-frequency window HxW") + Names[page] + " kept as it is (default 3x3)")
        ->check(SizePair);
    // The threshold has no validator; its text goes into the fields unchanged.
    median->add_option("--threshold" + suffix, p.Threshold,
                       std::string("Threshold factor") + Names[page] + " (default 3)");
  }
  median->add_option("--region", options->Region, "Region L,T,R,B to filter, right and bottom exclusive (default: all)");
  median
      ->add_option("--channels", options->Channels,
                   "Colour images: lum (the luminosity, default) or the channels to filter, letters of rgb")
      ->check(CLI::Validator(
          [](const std::string& text) -> std::string {
            if (text == "lum") return "";
            // Any nonempty mix of r, g and b passes, in any order; letters other than these fail.
            if (text.empty() || text.find_first_not_of("rgb") != std::string::npos) return "expected lum or letters of rgb";
            return "";
          },
          "lum|rgb"));
  // The parameter file is read first and the command-line options are applied over it, so the
  // options given take precedence.
  median->add_option("--par", options->ParFile, "Parameter file (.par) of the dialog; options given win");
  median->callback([options, &status] { status = RunMedian(*options); });
}
