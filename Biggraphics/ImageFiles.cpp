/*
 * Maps file extensions to image formats, and loads or saves a file through that format's class.
 * Lookup lower-cases the extension and throws for one not in the table before any file is opened.
 * Loading reads with the format class, copies TIFF, JPEG and RAW pictures into a plain TBigBitmap,
 * and collects comment, quality, black plane and flags into TImageFile. Saving copies the given
 * bitmap into the format class and writes it with SaveToFile.
 */
#include "ImageFiles.h"

#include "Biggraphics/GSIImage.h"
#include "Biggraphics/Jpeg.h"
#include "Biggraphics/RAW.h"
#include "Biggraphics/tiff/Tiff.h"

#include <algorithm>
#include <cctype>

namespace {

[[noreturn]] void Unsupported(const std::string& extension, const char* why = nullptr) {
  // The message names the extension as written, or "no extension", and appends `why` when it is
  // given.
  std::string text = "Unsupported file format: " + (extension.empty() ? "no extension" : extension);
  if (why != nullptr) text += why;
  throw Exception(text);
}

}  // namespace

const std::vector<TImageFileKind>& ImageFileKinds() {
  // Built once on the first call; two extensions can share one format, as .tif and .tiff do.
  static const std::vector<TImageFileKind> kinds = {
      {".bmp", TImageFileFormat::Bmp, "bmp", true},
      {".gsi", TImageFileFormat::Gsi, "gsi", true},
      {".tif", TImageFileFormat::Tiff, "tiff", true},
      {".tiff", TImageFileFormat::Tiff, "tiff", true},
      {".jpg", TImageFileFormat::Jpeg, "jpeg", true},
      {".jpeg", TImageFileFormat::Jpeg, "jpeg", true},
      {".raw", TImageFileFormat::Raw, "raw", true},
  };
  return kinds;
}

// The argument must already be upper case with its dot, as in ".BMP", since only the table side is
// converted.
bool OpenableExtension(const std::string& upperExtension) {
  const auto& kinds = ImageFileKinds();
  return std::any_of(kinds.begin(), kinds.end(),
                     [&](const TImageFileKind& kind) { return UpperCase(kind.Extension) == upperExtension; });
}

const TImageFileKind& ImageFileKindOf(const std::string& fileName) {
  std::string extension = FileExtension(fileName);
  // Lower-cased so that ".JPG" finds ".jpg"; messages still show the extension as written.
  std::string key = LowerCase(extension);
  for (const auto& kind : ImageFileKinds()) {
    if (kind.Extension != key) continue;
    // Refused outright rather than half-handled: a file written by a stand-in
    // would look valid and be wrong.
    if (!kind.Available) Unsupported(extension, " (not available in teskcli yet)");
    return kind;
  }
  // No entry matched; Unsupported never returns, so no return statement is needed.
  Unsupported(extension);
}

TImageFile LoadImageFile(const std::string& fileName, const TLoadOptions& options) {
  TImageFile file;
  file.Kind = &ImageFileKindOf(fileName);
  switch (file.Kind->Format) {
    case TImageFileFormat::Bmp: {
      auto bitmap = std::make_unique<TBigBitmap>();
      // The handler is attached only while reading, then removed.
      bitmap->OnProgress = options.Progress;
      bitmap->LoadFromFile(fileName);
      bitmap->OnProgress = nullptr;
      TPixelFormat format = bitmap->GetPixelFormat();
      // 8- and 16-bit pictures get the palette from CreateGrayPalette, as TIFF pictures do below.
      if (format == pf8bit || format == pf16bit) bitmap->SetPalette(CreateGrayPalette());
      file.Bitmap = std::move(bitmap);
      file.WindowComment = BaseName(fileName);
      break;
    }
    case TImageFileFormat::Gsi: {
      auto image = std::make_unique<TGSIImage>();
      image->OnProgress = options.Progress;
      image->LoadFromFile(fileName);
      image->OnProgress = nullptr;
      image->Saved = 1;
      file.DisplayStored = true;
      file.Comment = file.WindowComment = image->GetComment();
      file.Bitmap = std::move(image);
      break;
    }
    case TImageFileFormat::Tiff: {
      TTiff tiff;
      tiff.OnProgress = options.Progress;
      tiff.LoadFromFile(fileName);
      auto bitmap = std::make_unique<TBigBitmap>();
      // The TIFF object lives only in this case, so its pixels are copied into a plain TBigBitmap
      // and its black plane is moved out.
      bitmap->Assign(&tiff);
      TPixelFormat format = bitmap->GetPixelFormat();
      if (format == pf8bit || format == pf16bit) bitmap->SetPalette(CreateGrayPalette());
      file.Comment = tiff.GetComment();
      // A TIFF without a description is titled by its file name.
      file.WindowComment = file.Comment.empty() ? BaseName(fileName) : file.Comment;
      file.BlackChannel = std::move(tiff.KChannel);
      file.BigTiff = tiff.BigTiff;
      file.DisplayStored = tiff.MaskStored;
      file.Bitmap = std::move(bitmap);
      break;
    }
    case TImageFileFormat::Jpeg: {
      TJPEGImage jpeg;
      jpeg.OnProgress = options.Progress;
      jpeg.LoadFromFile(fileName);
      auto bitmap = std::make_unique<TBigBitmap>();
      bitmap->Assign(&jpeg);
      file.Quality = jpeg.CompressionQuality;
      file.Bitmap = std::move(bitmap);
      file.WindowComment = BaseName(fileName);
      break;
    }
    case TImageFileFormat::Raw: {
      // RAW reading needs size, depth, header and byte order from the caller; without them it
      // throws before opening the file.
      if (!options.Raw) throw ERawNeedsOptions();
      TRawImage raw;
      raw.RawWidth = options.Raw->Width;
      raw.RawHeight = options.Raw->Height;
      // Clamped so the cast cannot wrap: 300 becomes 255 and -1 becomes 0.
      raw.RawBits = static_cast<uint8_t>(std::clamp(options.Raw->Bits, 0, 255));
      raw.HeaderSize = options.Raw->Header;
      raw.RawByteOrder = options.Raw->BigEndian ? 1 : 0;
      raw.OnProgress = options.Progress;
      raw.LoadFromFile(fileName);
      auto bitmap = std::make_unique<TBigBitmap>();
      bitmap->Assign(&raw);
      file.Bitmap = std::move(bitmap);
      // The host names a RAW picture after the file without its extension.
      std::string base = BaseName(fileName);
      // "/d/scan.raw" gives "scan.raw" and then "scan".
      file.WindowComment = base.substr(0, base.size() - FileExtension(base).size());
      break;
    }
  }
  // The readers give an empty image for an empty stream; as a file to open,
  // convert or measure it is refused before anything is written from it.
  if (file.Bitmap->GetWidth() <= 0 || file.Bitmap->GetHeight() <= 0)
    throw Exception(BaseName(fileName) + SHoldsNoImage);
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
      // Progress is attached to the copy, which is the object that writes.
      copy.OnProgress = options.Progress;
      copy.SaveToFile(fileName);
      break;
    }
    case TImageFileFormat::Gsi: {
      TGSIImage image;
      // From a GSI source this also copies the comment and logical size; from any other source it
      // copies only the pixels.
      image.Assign(&bitmap);
      if (dynamic_cast<const TGSIImage*>(&bitmap) == nullptr) {
        // A picture from another format holds its data at its own size.
        image.LogicalWidth = static_cast<uint16_t>(bitmap.GetWidth());
        image.LogicalHeight = static_cast<uint16_t>(bitmap.GetHeight());
      }
      // Without a comment option, a GSI source keeps its own comment and any other source writes
      // an empty one.
      if (options.Comment) image.SetComment(*options.Comment);
      image.OnProgress = options.Progress;
      image.SaveToFile(fileName);
      break;
    }
    case TImageFileFormat::Tiff: {
      // A 1-bit picture becomes a bilevel TIFF file; a CMYK picture keeps its
      // black plane. The comment is the description.
      TTiff tiff;
      tiff.Assign(&bitmap);
      if (options.BlackChannel != nullptr) {
        // A new KChannel is filled by Assign from the caller's plane; the caller keeps its own.
        tiff.KChannel = std::make_unique<TBigBitmap>();
        tiff.KChannel->Assign(options.BlackChannel);
      }
      if (options.Comment) tiff.SetComment(*options.Comment);
      tiff.OnProgress = options.Progress;
      tiff.SaveToFile(fileName);
      break;
    }
    case TImageFileFormat::Jpeg: {
      TJPEGImage jpeg;
      jpeg.Assign(&bitmap);
      // Uses 50 when the caller gave no quality.
      jpeg.CompressionQuality = options.Quality.value_or(50);
      jpeg.OnProgress = options.Progress;
      jpeg.SaveToFile(fileName);
      break;
    }
    case TImageFileFormat::Raw: {
      TRawImage raw;
      if (options.BlackChannel != nullptr) {
        // With a black plane, the picture passes through a TTiff that carries the plane as
        // KChannel, so raw.Assign receives both from one source.
        TTiff cmyk;
        cmyk.Assign(&bitmap);
        cmyk.KChannel = std::make_unique<TBigBitmap>();
        cmyk.KChannel->Assign(options.BlackChannel);
        raw.Assign(&cmyk);
      } else {
        raw.Assign(&bitmap);
      }
      raw.OnProgress = options.Progress;
      raw.SaveToFile(fileName);
      break;
    }
  }
}
