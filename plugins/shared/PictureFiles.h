#pragma once

// Image files as the pooling and deviation plug-ins read them: the extension,
// compared in full without regard to case, picks the reader of the image core
// (BMP, JPEG, GSI, TIFF); only 8-, 16- and 24-bit pictures are taken.

#include "Biggraphics/Biggraphics.h"

#include <memory>
#include <string>

// The refusal of a picture of another depth, a tab and a carriage return at each break.
inline const char* const SValidFormatsOnly =
    "This operation is valid only for 8-, 16- 24 (RGB)- bit images.\t\r"
    "You just tried to open the file of a different format.\t\r"
    "Please, choose your files again.";

// The refusal of a file field left empty.
inline const char* const SChooseAFile = "Choose a file";

// Whether the plug-ins read files with this name's extension (".bmp", ".jpg",
// ".jpeg", ".gsi", ".tif", ".tiff" in any case).
bool PictureFileName(const std::string& fileName);

// Loads the picture of `fileName` afresh. Raises Exception SChooseAFile for
// an empty (or blank) name, "Unssaportible Format" for another extension, SValidFormatsOnly for a
// picture that is not 8, 16 or 24 bits deep (a CMYK TIFF file gives its 24-bit
// picture), and what the readers raise for a file they cannot read.
std::unique_ptr<TBigBitmap> LoadPictureFile(const std::string& fileName);
