// teskcli convert IN OUT: open as the host opens, save as the host saves, the
// format of each side given by its extension.

#include "Commands.h"

#include "Biggraphics/Errors.h"
#include "Biggraphics/FileNames.h"
#include "Biggraphics/ImageFiles.h"
#include "Biggraphics/RawRules.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

struct TConvertOptions {
  std::string Input;
  std::string Output;
  TSaveOptions Save;
  TRawOptions Raw;
  bool RawGiven = false;
  // --raw-frames: the RAW file holds a grid of Columns × Rows frames.
  int Columns = 0;
  int Rows = 0;
};

// The file's size in bytes, or −1 when it cannot be found.
int64_t FileSizeOf(const std::string& fileName) {
  std::error_code error;
  const auto size = std::filesystem::file_size(fileName, error);
  return error ? -1 : static_cast<int64_t>(size);
}

// OUT's name with "_" + n before its extension: frames/out.tif → frames/out_3.tif.
std::string FrameFileName(const std::string& output, int n) {
  const std::string extension = FileExtension(output);
  return output.substr(0, output.size() - extension.size()) + "_" + std::to_string(n) + extension;
}

// Reads the grid of frames the import dialog would read, after the same
// checks, and writes frame n to FrameFileName(OUT, n).
int RunConvertFrames(const TConvertOptions& options) {
  TRawGeometry geometry;
  geometry.Width = options.Raw.Width;
  geometry.Height = options.Raw.Height;
  geometry.Columns = options.Columns;
  geometry.Rows = options.Rows;
  geometry.Bits = options.Raw.Bits;
  geometry.Header = options.Raw.Header;
  if (const char* refusal = RawFitText(CheckRawGeometry(FileSizeOf(options.Input), geometry))) {
    ReportFailure(options.Input, [&] { throw Exception(refusal); });
    return ExitFailure;
  }
  TLoadOptions load;
  load.Raw = options.Raw;
  load.Raw->Width = options.Raw.Width * options.Columns;
  load.Raw->Height = options.Raw.Height * options.Rows;
  TImageFile file;
  if (!ReportFailure(options.Input, [&] { file = LoadImageFile(options.Input, load); })) return ExitFailure;
  const auto frames = CutRawFrames(*file.Bitmap, options.Columns, options.Rows);
  TSaveOptions save = options.Save;
  if (!save.Comment) save.Comment = file.WindowComment;
  for (size_t n = 0; n < frames.size(); ++n) {
    const std::string output = FrameFileName(options.Output, static_cast<int>(n));
    if (!ReportFailure(output, [&] { SaveImageFile(*frames[n], output, save); })) return ExitFailure;
  }
  return ExitSuccess;
}

int RunConvert(const TConvertOptions& options) {
  // Both extensions are checked before any pixel is read, so a mistyped output
  // name fails at once instead of after loading a large image.
  if (!ReportFailure(options.Input, [&] { ImageFileKindOf(options.Input); })) return ExitFailure;
  if (!ReportFailure(options.Output, [&] { ImageFileKindOf(options.Output); })) return ExitFailure;

  if (options.Columns > 0) return RunConvertFrames(options);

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
                   "RAW input: 12-, 16- and 32-bit samples most significant byte first (\"Mac\")");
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
  convert
      ->add_option_function<std::string>(
          "--raw-frames",
          [options](const std::string& grid) {
            char x = 0;
            char rest = 0;
            if (std::sscanf(grid.c_str(), "%d%c%d%c", &options->Columns, &x, &options->Rows, &rest) != 3 ||
                (x != 'x' && x != 'X') || options->Columns < 1 || options->Rows < 1)
              throw CLI::ValidationError("--raw-frames", "wants CxR, two integers >= 1, e.g. 2x3");
          },
          "RAW input: a grid of C x R frames; frame n is written to OUT's name + \"_n\"")
      ->type_name("CxR");
  convert->callback([options, convert, &status] {
    options->RawGiven = RawOptionsGiven(*convert);
    if (options->Columns > 0 && !options->RawGiven) {
      ReportFailure(options->Input, [] { throw Exception(SRawNeedsOptions); });
      status = ExitFailure;
      return;
    }
    status = RunConvert(*options);
  });
}
