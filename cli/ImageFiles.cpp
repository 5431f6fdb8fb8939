/*
 * Maps a file name's extension to an entry of a fixed table, then loads or saves only the BMP and
 * GSI entries, which are the ones marked available. Every other extension, whether listed or
 * unknown, ends in an Exception whose text names it. Loading and saving both begin with
 * ImageFileKindOf, so a bad name fails before any file is opened. A load fills in the bitmap and
 * the comment a window would carry; for GSI it also fills in the file's own comment.
 */
#include "ImageFiles.h"

#include "Biggraphics/GSIImage.h"

#include <algorithm>
#include <cctype>

namespace {

std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

[[noreturn]] void Unsupported(const std::string& extension, const char* why = nullptr) {
  std::string text = "Unsupported file format: " + (extension.empty() ? "no extension" : extension);
  if (why != nullptr) text += why;
  throw Exception(text);
}

}  // namespace

// With no slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole name is kept:
// "a.bmp" stays "a.bmp", and "dir/a.bmp" gives "a.bmp".
std::string BaseName(const std::string& fileName) { return fileName.substr(fileName.find_last_of('/') + 1); }

const std::vector<TImageFileKind>& ImageFileKinds() {
  static const std::vector<TImageFileKind> kinds = {
      {".bmp", TImageFileFormat::Bmp, "bmp", true},
      {".gsi", TImageFileFormat::Gsi, "gsi", true},
      {".tif", TImageFileFormat::Tiff, "tiff", false},
      {".tiff", TImageFileFormat::Tiff, "tiff", false},
      {".jpg", TImageFileFormat::Jpeg, "jpeg", false},
      {".jpeg", TImageFileFormat::Jpeg, "jpeg", false},
      {".raw", TImageFileFormat::Raw, "raw", false},
  };
  return kinds;
}

std::string FileExtension(const std::string& fileName) {
  auto slash = fileName.find_last_of('/');
  auto dot = fileName.find_last_of('.');
  // A dot before the last slash belongs to a folder name, so "dir.v2/image" has no extension. The
  // result keeps its dot and its case: "x/Photo.BMP" gives ".BMP".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return fileName.substr(dot);
}

const TImageFileKind& ImageFileKindOf(const std::string& fileName) {
  std::string extension = FileExtension(fileName);
  // Only the lookup key is lowered, so ".BMP" matches ".bmp" while the error text keeps the
  // extension as typed.
  std::string key = LowerCase(extension);
  for (const auto& kind : ImageFileKinds()) {
    if (kind.Extension != key) continue;
    // Refused outright rather than half-handled: a file written by a stand-in
    // would look valid and be wrong.
    if (!kind.Available) Unsupported(extension, " (not available in teskcli yet)");
    return kind;
  }
  // Also reached for an empty extension, which Unsupported reports as "no extension".
  Unsupported(extension);
}

TImageFile LoadImageFile(const std::string& fileName) {
  TImageFile file;
  file.Kind = &ImageFileKindOf(fileName);
  switch (file.Kind->Format) {
    case TImageFileFormat::Bmp: {
      auto bitmap = std::make_unique<TBigBitmap>();
      bitmap->LoadFromFile(fileName);
      TPixelFormat format = bitmap->GetPixelFormat();
      // 8- and 16-bit bitmaps are given the gray palette after loading.
      if (format == pf8bit || format == pf16bit) bitmap->SetPalette(CreateGrayPalette());
      file.Bitmap = std::move(bitmap);
      file.WindowComment = BaseName(fileName);
      break;
    }
    case TImageFileFormat::Gsi: {
      auto image = std::make_unique<TGSIImage>();
      image->LoadFromFile(fileName);
      image->Saved = 1;
      // A GSI window shows the file's comment, while a BMP window shows the file's base name.
      file.Comment = file.WindowComment = image->GetComment();
      file.Bitmap = std::move(image);
      break;
    }
    default: Unsupported(FileExtension(fileName));
  }
  return file;
}

void SaveImageFile(TBigBitmap& bitmap, const std::string& fileName, const TSaveOptions& options) {
  const TImageFileKind& kind = ImageFileKindOf(fileName);
  switch (kind.Format) {
    case TImageFileFormat::Bmp: {
      // BMP holds neither a quality nor a comment; the host's Save drops them
      // silently too.
      (void)options;
      // A plain copy, so a GSI image is written as a bitmap, not in its own
      // format.
      TBigBitmap copy;
      copy.Assign(&bitmap);
      copy.SaveToFile(fileName);
      break;
    }
    case TImageFileFormat::Gsi: {
      TGSIImage image;
      image.Assign(&bitmap);
      if (dynamic_cast<const TGSIImage*>(&bitmap) == nullptr) {
        // A picture from another format holds its data at its own size.
        image.LogicalWidth = static_cast<uint16_t>(bitmap.GetWidth());
        image.LogicalHeight = static_cast<uint16_t>(bitmap.GetHeight());
      }
      if (options.Comment) image.SetComment(*options.Comment);
      image.SaveToFile(fileName);
      break;
    }
    default: Unsupported(FileExtension(fileName));
  }
}
