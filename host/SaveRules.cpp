/*
 * Chooses the save dialog's filter and title from a pixel format, and what saving does from the
 * file name's lower-cased extension.
 */
#include "SaveRules.h"

#include "Biggraphics/FileNames.h"

// pf32bit is tested before cmyk, so a 32-bit image gets the GSI/RAW filter even when cmyk is set.
TSaveChoice SaveChoiceFor(TPixelFormat format, bool cmyk) {
  if (format == pf32bit)
    return {"Gray-Scale Image (*.gsi);;RAW (image data without any header) (*.raw)", "Saving : Spectrum"};
  if (cmyk) return {"TIFF (*.tif);;RAW (image data without any header) (*.raw)", "Saving : CMYK Picture"};
  if (format == pf8bit || format == pf24bit)
    return {"Bitmaps (*.bmp);;Gray-Scale Image (*.gsi);;JPEG (*.jpg);;TIFF (*.tif);;"
            "RAW (image data without any header) (*.raw)",
            "Saving : Picture"};
  return {nullptr, "Save As"};
}

TSaveAction SaveActionFor(const std::string& fileName, TPixelFormat format) {
  const std::string extension = LowerCase(FileExtension(fileName));
  // Only a pf1bit image is refused for ".tif"; every other format is written.
  if (extension == ".tif") return format == pf1bit ? TSaveAction::RefuseOneBitTiff : TSaveAction::Write;
  if (extension == ".jpg") return TSaveAction::AskJpegQuality;
  if (extension == ".gsi" || extension == ".bmp" || extension == ".raw") return TSaveAction::Write;
  return TSaveAction::RefuseExtension;
}

bool SaveRenames(const std::string& fileName) { return LowerCase(FileExtension(fileName)) != ".raw"; }
