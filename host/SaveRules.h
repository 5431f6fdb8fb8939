#pragma once

// The rules of "Save As..." that need no window: what the save dialog offers
// for an image, and what the name the user chose leads to.

#include "Biggraphics/Biggraphics.h"

#include <string>

// The save dialog's filter (as Qt writes filters) and title for an image of
// `format`; `cmyk` for a picture saved with its black plane. A null filter
// leaves the dialog its own filter, SOwnSaveFilter.
struct TSaveChoice {
  const char* Filter;
  const char* Title;
};
TSaveChoice SaveChoiceFor(TPixelFormat format, bool cmyk);

inline const char* const SOwnSaveFilter =
    "Bitmaps (*.bmp);;GrayScale Image (*.gsi);;TIFF 6.0 (*.tif);;JPEG (*.jpg);;"
    "RAW (image data without any header) (*.raw)";

// The four lines of the refusal to write a 1-bit TIFF file.
inline const char* const SNoOneBitTiff = "Sorry, can\"t write 1bit images\r\rFor now\rThank You For Understand";

// What saving an image of `format` under `fileName` does, by the name's
// extension (without regard to case): ".gsi", ".tif", ".bmp", ".raw" and
// ".jpg" are written, ".jpg" after the quality is asked; a 1-bit ".tif" is
// refused with SNoOneBitTiff; any other name with SUnsupportedExtension.
// Nothing is written when refused.
enum class TSaveAction { Write, AskJpegQuality, RefuseOneBitTiff, RefuseExtension };
TSaveAction SaveActionFor(const std::string& fileName, TPixelFormat format);

// Whether the window or list entry takes the name of the file it was saved
// to: not for RAW files, which forget what the picture was.
bool SaveRenames(const std::string& fileName);
