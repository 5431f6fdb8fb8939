// teskcli speckle IN OUT: the Gamma-MAP speckle filter of one image, as the
// filter's dialog runs it, with the windows typed as XxY.

#include "Commands.h"
#include "Biggraphics/ImageFiles.h"

#include "SpeckleParameters.h"
#include "SpeckleRun.h"

#include "plugins/shared/ParFile.h"

#include <cctype>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Every typed value except Iterations is optional, so an untyped one leaves the parameter file's
// value in place. Iterations always has a value (default 1), and it always overwrites params.
struct TSpeckleOptions {
  std::string Input;
  std::string Output;
  std::optional<std::string> Window;
  std::optional<std::string> ChannelWindows[3];  // --window-r, -g, -b
  int Iterations = 1;
  std::optional<std::string> Tile;
  std::optional<std::string> Channels;
  std::optional<std::string> Par;
};

// Option names in channel order. They are used both to register the options and to name them in
// errors.
const char* const ChannelWindowOptions[3] = {"--window-r", "--window-g", "--window-b"};

// Numbers separated by `separator`, each a whole decimal number.
std::optional<std::vector<int>> Numbers(const std::string& text, char separator, size_t count) {
  std::vector<int> numbers;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    const std::optional<int> number = ParameterInteger(text.substr(start, end - start));
    if (!number) return std::nullopt;
    numbers.push_back(*number);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (numbers.size() != count) return std::nullopt;
  return numbers;
}

std::optional<TWindowSize> ParseWindow(std::string text) {
  // Lowercasing lets "5X5" parse like "5x5".
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  const auto numbers = Numbers(text, 'x', 2);
  if (!numbers) return std::nullopt;
  return TWindowSize{(*numbers)[0], (*numbers)[1]};
}

bool ValidSide(int side) { return side >= MinWindow && side <= MaxWindow && side % 2 == 1; }

// Runs at parse time and accepts a window when it returns an empty string. Whether the window fits
// the image is checked later, by FittingWindow, once the image is loaded.
const CLI::Validator WindowText(
    [](std::string& text) -> std::string {
      const std::optional<TWindowSize> window = ParseWindow(text);
      if (!window) return "expected XxY, e.g. 5x5: " + text;
      if (!ValidSide(window->X) || !ValidSide(window->Y))
        return "window sides are odd numbers from 3 to 11: " + text;
      return "";
    },
    "XxY");

const CLI::Validator TileText(
    [](std::string& text) -> std::string {
      // Only the form is checked here: four integers. Their ranges depend on the image size and
      // are checked in TileOf.
      return Numbers(text, ',', 4) ? "" : "expected L,T,R,B, e.g. 10,20,109,69: " + text;
    },
    "L,T,R,B");

const CLI::Validator ChannelLetters(
    [](std::string& text) -> std::string {
      // Letters may repeat and mix case: "rR" passes and names red alone.
      if (text.empty()) return "name one or more of the channels r, g, b";
      for (char ch : text)
        if (std::string("rgbRGB").find(ch) == std::string::npos) return "channels are the letters r, g, b: " + text;
      return "";
    },
    "rgb");

// A typed window must fit the image; raised as a usage error.
TWindowSize FittingWindow(const std::string& text, const char* option, int width, int height) {
  // The dereference relies on WindowText having accepted the same text through ParseWindow at
  // parse time. Example: 7x7 on a 5x100 image fails, because 7 > 5.
  const TWindowSize window = *ParseWindow(text);
  if (window.X > width || window.Y > height)
    throw CLI::ValidationError(option, text + " does not fit the " + std::to_string(width) + "x" +
                                           std::to_string(height) + " image");
  return window;
}

TTile TileOf(const TSpeckleOptions& options, int width, int height) {
  // Edges are inclusive. The default tile of a 640x480 image is {0, 0, 639, 479}.
  if (!options.Tile) return {0, 0, width - 1, height - 1};
  const std::vector<int> n = *Numbers(*options.Tile, ',', 4);
  const TTile tile{n[0], n[1], n[2], n[3]};
  // Right == width - 1 is the last column allowed. Left == Right gives a tile one column wide.
  if (tile.Left < 0 || tile.Top < 0 || tile.Left > tile.Right || tile.Top > tile.Bottom || tile.Right >= width ||
      tile.Bottom >= height)
    throw CLI::ValidationError("--tile", *options.Tile + " is not a tile of the " + std::to_string(width) + "x" +
                                             std::to_string(height) + " image (L <= R, T <= B, inclusive)");
  return tile;
}

// The typed options over `params` (the defaults or a parameter file's
// windows); a typed value that does not suit the image is a usage error.
void ApplyTypedOptions(const TSpeckleOptions& options, TPixelFormat format, int width, int height,
                       TSpeckleParams& params) {
  // --window replaces the base window and every channel window, including those loaded from a
  // parameter file. The per-channel options applied after it then override single channels, so
  // this order matters.
  if (options.Window) {
    params.Window = FittingWindow(*options.Window, "--window", width, height);
    for (TWindowSize& window : params.ChannelWindows) window = params.Window;
  }
  for (int channel = scRed; channel <= scBlue; ++channel)
    if (options.ChannelWindows[channel])
      params.ChannelWindows[channel] =
          FittingWindow(*options.ChannelWindows[channel], ChannelWindowOptions[channel], width, height);
  params.Iterations = options.Iterations;
  // Each channel is switched on or off by whether its letter appears in either case. Example: "rB"
  // sets red and blue and clears green.
  if (options.Channels) {
    if (format != pf24bit) throw CLI::ValidationError("--channels", "applies to 24-bit images only");
    params.PerChannel = true;
    for (int channel = scRed; channel <= scBlue; ++channel)
      params.Channels[channel] = options.Channels->find("rgb"[channel]) != std::string::npos ||
                                 options.Channels->find("RGB"[channel]) != std::string::npos;
  }
  CheckParams(params, width, height);
}

int RunSpeckle(const TSpeckleOptions& options) {
  if (!ReportFailure(options.Input, [&] { ImageFileKindOf(options.Input); })) return ExitFailure;
  if (!ReportFailure(options.Output, [&] { ImageFileKindOf(options.Output); })) return ExitFailure;

  TImageFile file;
  if (!ReportFailure(options.Input, [&] { file = LoadImageFile(options.Input); })) return ExitFailure;
  const TBigBitmap& source = *file.Bitmap;
  const TPixelFormat format = source.GetPixelFormat();
  const int width = source.GetWidth();
  const int height = source.GetHeight();
  if (!ReportFailure(options.Input, [&] {
        if (format != pf8bit && format != pf16bit && format != pf24bit) throw EInvalidGraphic(SInvalidPixelFormat);
      }))
    return ExitFailure;

  // TileOf and ApplyTypedOptions throw CLI::ValidationError outside ReportFailure. The callback
  // runs inside app.parse, so main catches this as a parse error and returns ExitUsage.
  const TTile tile = TileOf(options, width, height);
  TSpeckleParams params;
  // The parameter file is loaded before the typed options are applied, which is what lets typed
  // values win. A file that loads as false is reported as not made for this algorithm.
  if (options.Par && !ReportFailure(*options.Par, [&] {
        if (!LoadSpeckleParameters(*options.Par, format, width, height, params))
          throw Exception(SParametersNotForThisAlgorithm);
      }))
    return ExitFailure;
  ApplyTypedOptions(options, format, width, height, params);

  std::unique_ptr<TBigBitmap> result;
  if (!ReportFailure(options.Input, [&] {
        result = std::make_unique<TBigBitmap>(source, false);
        result->SetBitMask(source.GetBitMask());
        GammaMAPFilter(source, *result, tile, params, [](int) { return false; });
      }))
    return ExitFailure;
  if (!ReportFailure(options.Output, [&] { SaveImageFile(*result, options.Output, TSaveOptions{}); }))
    return ExitFailure;
  // Prints two lines: the filter's name for this iteration count, then the comment describing the
  // run.
  std::cout << SpeckleName(params.Iterations) << '\n'
            << SpeckleComment(format, width, height, tile, params) << std::endl;
  return ExitSuccess;
}

}  // namespace

// The options are held in a shared_ptr that the callback captures, so they outlive this function
// while CLI11 fills them.
void AddSpeckleCommand(CLI::App& app, int& status) {
  auto options = std::make_shared<TSpeckleOptions>();
  CLI::App* speckle = app.add_subcommand("speckle", "Reduce speckle noise with the Gamma-MAP filter");
  speckle->add_option("IN", options->Input, "Image to filter (8-bit, 16-bit gray or 24-bit)")->required();
  speckle->add_option("OUT", options->Output, "Filtered image; written only after a complete run")->required();
  speckle->add_option("--window", options->Window, "Window XxY, odd sides 3 to 11 (default 5x5)")->check(WindowText);
  speckle->add_option("--iterations", options->Iterations, "Passes, 1 to 65535 (default 1)")
      ->check(CLI::Range(1, MaxIterations));
  speckle->add_option("--tile", options->Tile, "Pixels to filter, L,T,R,B inclusive (default the whole image)")
      ->check(TileText);
  speckle
      ->add_option("--channels", options->Channels,
                   "24-bit images: filter these channels (letters r, g, b) each with its own window; "
                   "without it a colour image is filtered through its luminosity")
      ->check(ChannelLetters);
  // Registers --window-r, --window-g and --window-b, each with the same validator as --window.
  for (int channel = scRed; channel <= scBlue; ++channel)
    speckle
        ->add_option(ChannelWindowOptions[channel], options->ChannelWindows[channel],
                     "Window of this channel (default --window)")
        ->check(WindowText);
  speckle->add_option("--par", options->Par, "Parameter file (.par) of the filter; typed options win");
  speckle->callback([options, &status] { status = RunSpeckle(*options); });
}
