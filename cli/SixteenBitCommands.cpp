// teskcli window16 and bitplanes: the two ways the host turns a 16-bit gray
// image into an 8-bit one, each written as the new window the host would make.

#include "Commands.h"
#include "Biggraphics/ImageFiles.h"
#include "imaging/DisplayWindow.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>
#include <string>

namespace {

constexpr const char* SNotSixteenBit = "The image is not a 16-bit gray image";

struct TWindowOptions {
  std::string Input;
  std::string Output;
  int Centre = 0;
  int Width = 0;
  bool Fire = false;
  bool FirstView = false;  // the window found from the values, as the workbench opens such a file
};

struct TBitPlaneOptions {
  std::string Input;
  std::string Output;
  std::string Mask;
};

// Loads IN, makes the 8-bit image, saves it to OUT with `comment` and prints
// `report`; the output is written only when everything before succeeded.
int Run16To8(const std::string& input, const std::string& output,
             const std::function<std::unique_ptr<TBigBitmap>(const TBigBitmap&)>& make,
             const std::function<nlohmann::ordered_json()>& report, const std::string& comment) {
  if (!ReportFailure(output, [&] { ImageFileKindOf(output); })) return ExitFailure;
  TImageFile file;
  if (!ReportFailure(input, [&] { file = LoadImageFile(input); })) return ExitFailure;
  std::unique_ptr<TBigBitmap> result;
  if (!ReportFailure(input, [&] {
        result = make(*file.Bitmap);
        if (!result) throw Exception(SNotSixteenBit);
      }))
    return ExitFailure;
  TSaveOptions save;
  save.Comment = comment;
  if (!ReportFailure(output, [&] { SaveImageFile(*result, output, save); })) return ExitFailure;
  std::cout << report().dump() << std::endl;
  return ExitSuccess;
}

int RunWindow16(const TWindowOptions& options) {
  int kind = options.Fire ? 2 : 1;
  int centre = options.Centre;
  int width = options.Width;
  // The comment names the values asked for, as the host's dialog does.
  std::string comment = ScaledComment(options.Centre, options.Width);
  const auto scale = [&](const TBigBitmap& image) {
    if (options.FirstView && image.GetPixelFormat() == pf16bit) {
      // Values that all fit 8 bits have no value window: the full range then.
      const std::optional<TDisplayWindow> first = FirstDisplayWindow(image, false);
      centre = first ? first->Centre : 0;
      width = first ? first->Width : 0;
      comment = ScaledComment(centre, width);
    }
    return Scale16To8(image, kind, centre, width);
  };
  return Run16To8(
      options.Input, options.Output, scale,
      [&] {
        nlohmann::ordered_json out;
        out["centre"] = centre;
        out["width"] = width;
        out["comment"] = comment;
        return out;
      },
      comment);
}

int RunBitPlanes(const TBitPlaneOptions& options, uint16_t mask) {
  const std::string comment = "Scaled 16bit to 8bit by bit mask";
  return Run16To8(
      options.Input, options.Output, [&](const TBigBitmap& image) { return BitPlanes16to8(image, mask); },
      [&] {
        nlohmann::ordered_json out;
        out["mask"] = mask;
        out["comment"] = comment;
        return out;
      },
      comment);
}

// A 16-bit mask written in decimal or with a 0x prefix in hexadecimal.
uint16_t ParseMask(const std::string& text) {
  size_t used = 0;
  unsigned long value = 0;
  try {
    value = std::stoul(text, &used, 0);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || used == 0 || value > 0xFFFF)
    throw CLI::ValidationError("--mask", "a 16-bit mask, e.g. 0xFF00 or 65280");
  return static_cast<uint16_t>(value);
}

}  // namespace

void AddSixteenBitCommands(CLI::App& app, int& status) {
  auto window = std::make_shared<TWindowOptions>();
  CLI::App* window16 =
      app.add_subcommand("window16", "Scale a window of 16-bit values onto 8-bit levels into a new image");
  window16->add_option("IN", window->Input, "16-bit image to read")->required();
  window16->add_option("OUT", window->Output, "8-bit image to write")->required();
  CLI::Option* centreOption =
      window16->add_option("--centre", window->Centre, "Window centre")->check(CLI::Range(0, 65535));
  CLI::Option* widthOption =
      window16->add_option("--width", window->Width, "Window width; 0 (the default) takes the full range")
          ->check(CLI::Range(0, 65535));
  window16->add_flag("--fire", window->Fire, "Colour the levels with the fire scale instead of gray");
  window16->add_flag("--first-view", window->FirstView,
                     "Take the window the workbench first shows a 16-bit file in (as info reports it)")
      ->excludes(centreOption)
      ->excludes(widthOption);
  window16->callback([window, &status] { status = RunWindow16(*window); });

  auto planes = std::make_shared<TBitPlaneOptions>();
  CLI::App* bitplanes =
      app.add_subcommand("bitplanes", "Pack the bits a mask selects of each 16-bit value into a new 8-bit image");
  bitplanes->add_option("IN", planes->Input, "16-bit image to read")->required();
  bitplanes->add_option("OUT", planes->Output, "8-bit image to write")->required();
  bitplanes->add_option("--mask", planes->Mask, "Bits to show, lowest first, at most eight counted")->required();
  bitplanes->callback([planes, &status] { status = RunBitPlanes(*planes, ParseMask(planes->Mask)); });
}
