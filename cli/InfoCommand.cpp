// teskcli info FILE…: what the host would know about each image after opening
// it, one JSON object per line so that scripts can read the output line by line.

#include "Commands.h"
#include "Biggraphics/ImageFiles.h"

#include "Biggraphics/GSIImage.h"
#include "imaging/DisplayWindow.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

nlohmann::ordered_json Describe(const std::string& fileName, const TImageFile& file) {
  const TBigBitmap& bitmap = *file.Bitmap;
  TPixelFormat format = bitmap.GetPixelFormat();
  nlohmann::ordered_json info;
  info["file"] = fileName;
  info["format"] = file.Kind->Name;
  info["width"] = bitmap.GetWidth();
  info["height"] = bitmap.GetHeight();
  info["pixel_format"] = PixelFormatName(format);
  info["pixel_format_code"] = static_cast<int>(format);
  info["bit_mask"] = bitmap.GetBitMask();
  info["comment"] = file.Comment;
  if (file.Kind->Format == TImageFileFormat::Bmp) info["os2"] = bitmap.IsOS2();
  if (file.Kind->Format == TImageFileFormat::Tiff) {
    info["cmyk"] = file.BlackChannel != nullptr;
    info["bigtiff"] = file.BigTiff;
  }
  if (file.Quality) info["quality"] = *file.Quality;
  if (format == pf16bit) {
    // How the workbench first shows it, with its opening setting as it comes.
    const std::optional<TDisplayWindow> window = FirstDisplayWindow(bitmap, file.DisplayStored);
    info["first_view"] = window ? "value_window" : "bit_mask";
    if (window) {
      info["window_centre"] = window->Centre;
      info["window_width"] = window->Width;
      info["window_span"] = WindowSpanName(window->Span);
    }
  }
  if (const auto* gsi = dynamic_cast<const TGSIImage*>(&bitmap)) {
    info["logical_width"] = gsi->LogicalWidth;
    info["logical_height"] = gsi->LogicalHeight;
    info["data_format"] = gsi->DataFormat;
  }
  return info;
}

int RunInfo(const std::vector<std::string>& files, const TLoadOptions& options) {
  int status = ExitSuccess;
  for (const auto& fileName : files) {
    bool done = ReportFailure(fileName, [&] {
      TImageFile file = LoadImageFile(fileName, options);
      // File names need not be UTF-8 on Linux; a stray byte becomes U+FFFD
      // instead of aborting the whole listing.
      std::cout << Describe(fileName, file).dump(-1, ' ', false,
                                                  nlohmann::ordered_json::error_handler_t::replace)
                << std::endl;
    });
    if (!done) status = ExitFailure;
  }
  return status;
}

}  // namespace

void AddInfoCommand(CLI::App& app, int& status) {
  auto files = std::make_shared<std::vector<std::string>>();
  CLI::App* info = app.add_subcommand("info", "Print what each image holds, one JSON object per line");
  info->add_option("FILE", *files, "Image files")->required();
  auto raw = std::make_shared<TRawOptions>();
  AddRawOptions(*info, *raw);
  info->callback([files, raw, info, &status] {
    TLoadOptions options;
    if (RawOptionsGiven(*info)) options.Raw = *raw;
    status = RunInfo(*files, options);
  });
}
