/*
 * These check a picture file's name and load it through the image core. A blank name, an unknown
 * extension or a depth other than 8, 16 or 24 bits throws Exception with the matching message.
 */
#include "PictureFiles.h"

#include "Biggraphics/Errors.h"
#include "Biggraphics/FileNames.h"
#include "Biggraphics/ImageFiles.h"

#include <algorithm>
#include <array>

bool PictureFileName(const std::string& fileName) {
  // Entries are upper case and the extension is upper-cased before the exact comparison, so '.Jpg'
  // matches but '.jpe' does not.
  static const std::array<const char*, 6> extensions = {".BMP", ".JPG", ".JPEG", ".GSI", ".TIF", ".TIFF"};
  const std::string extension = UpperCase(FileExtension(fileName));
  return std::any_of(extensions.begin(), extensions.end(), [&](const char* known) { return extension == known; });
}

std::unique_ptr<TBigBitmap> LoadPictureFile(const std::string& fileName) {
  if (fileName.find_first_not_of(" \t") == std::string::npos) throw Exception(SChooseAFile);
  if (!PictureFileName(fileName)) throw Exception(SUnsupportedExtension);
  TImageFile file = LoadImageFile(fileName);
  const TPixelFormat format = file.Bitmap->GetPixelFormat();
  if (format != pf8bit && format != pf16bit && format != pf24bit) throw Exception(SValidFormatsOnly);
  return std::move(file.Bitmap);
}
