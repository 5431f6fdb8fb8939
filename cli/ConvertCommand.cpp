// teskcli convert IN OUT: open as the host opens, save as the host saves, the
// format of each side given by its extension.

#include "Commands.h"
#include "Biggraphics/ImageFiles.h"

#include <memory>
#include <string>

namespace {

struct TConvertOptions {
  std::string Input;
  std::string Output;
  TSaveOptions Save;
  TRawOptions Raw;
  bool RawGiven = false;
};

int RunConvert(const TConvertOptions& options) {
  // Both extensions are checked before any pixel is read, so a mistyped output
  // name fails at once instead of after loading a large image.
  if (!ReportFailure(options.Input, [&] { ImageFileKindOf(options.Input); })) return ExitFailure;
  if (!ReportFailure(options.Output, [&] { ImageFileKindOf(options.Output); })) return ExitFailure;

  TImageFile file;
  TLoadOptions load;
  if (options.RawGiven) load.Raw = options.Raw;
  if (!ReportFailure(options.Input, [&] { file = LoadImageFile(options.Input, load); })) return ExitFailure;
  // Without --comment the file gets the comment the host's window would carry.
  TSaveOptions save = options.Save;
  if (!save.Comment) save.Comment = file.WindowComment;
  save.BlackChannel = file.BlackChannel.get();
  if (!ReportFailure(options.Output, [&] { SaveImageFile(*file.Bitmap, options.Output, save); }))
    return ExitFailure;
  return ExitSuccess;
}

}  // namespace

void AddRawOptions(CLI::App& command, TRawOptions& raw) {
  command.add_option("--raw-width", raw.Width, "RAW input: pixels per row")->check(CLI::PositiveNumber);
  command.add_option("--raw-height", raw.Height, "RAW input: rows")->check(CLI::PositiveNumber);
  command.add_option("--raw-bits", raw.Bits, "RAW input: bits per pixel")->check(CLI::IsMember({1, 8, 12, 16, 24, 32}));
  command.add_option("--raw-header", raw.Header, "RAW input: bytes before the rows (default 0)")
      ->check(CLI::NonNegativeNumber);
  command.add_flag("--raw-big-endian", raw.BigEndian,
                   "RAW input: 12- and 16-bit samples most significant byte first (\"Mac\")");
}

bool RawOptionsGiven(const CLI::App& command) {
  for (const char* name : {"--raw-width", "--raw-height", "--raw-bits", "--raw-header", "--raw-big-endian"})
    if (command.count(name) > 0) return true;
  return false;
}

void AddConvertCommand(CLI::App& app, int& status) {
  auto options = std::make_shared<TConvertOptions>();
  CLI::App* convert = app.add_subcommand("convert", "Load an image and save it in the format of OUT's extension");
  convert->add_option("IN", options->Input, "Image to read")->required();
  convert->add_option("OUT", options->Output, "Image to write; replaced only when complete")->required();
  convert->add_option("--quality", options->Save.Quality, "JPEG quality")->check(CLI::Range(1, 100));
  convert->add_option("--comment", options->Save.Comment, "Comment of a GSI file, description of a TIFF file");
  AddRawOptions(*convert, options->Raw);
  convert->callback([options, convert, &status] {
    options->RawGiven = RawOptionsGiven(*convert);
    status = RunConvert(*options);
  });
}
