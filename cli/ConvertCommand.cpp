// teskcli convert IN OUT: open as the host opens, save as the host saves, the
// format of each side given by its extension.

#include "Commands.h"
#include "ImageFiles.h"

#include <memory>
#include <string>

namespace {

struct TConvertOptions {
  std::string Input;
  std::string Output;
  TSaveOptions Save;
};

int RunConvert(const TConvertOptions& options) {
  // Both extensions are checked before any pixel is read, so a mistyped output
  // name fails at once instead of after loading a large image.
  if (!ReportFailure(options.Input, [&] { ImageFileKindOf(options.Input); })) return ExitFailure;
  if (!ReportFailure(options.Output, [&] { ImageFileKindOf(options.Output); })) return ExitFailure;

  TImageFile file;
  if (!ReportFailure(options.Input, [&] { file = LoadImageFile(options.Input); })) return ExitFailure;
  // Without --comment the file gets the comment the host's window would carry.
  TSaveOptions save = options.Save;
  if (!save.Comment) save.Comment = file.WindowComment;
  if (!ReportFailure(options.Output, [&] { SaveImageFile(*file.Bitmap, options.Output, save); }))
    return ExitFailure;
  return ExitSuccess;
}

}  // namespace

void AddConvertCommand(CLI::App& app, int& status) {
  auto options = std::make_shared<TConvertOptions>();
  CLI::App* convert = app.add_subcommand("convert", "Load an image and save it in the format of OUT's extension");
  convert->add_option("IN", options->Input, "Image to read")->required();
  convert->add_option("OUT", options->Output, "Image to write; replaced only when complete")->required();
  convert->add_option("--quality", options->Save.Quality, "JPEG quality")->check(CLI::Range(1, 100));
  convert->add_option("--comment", options->Save.Comment, "Comment of a GSI file, description of a TIFF file");
  convert->callback([options, &status] { status = RunConvert(*options); });
}
