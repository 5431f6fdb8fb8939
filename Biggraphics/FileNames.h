#pragma once

// File names as the host's open and save commands see them.

#include <string>

// The name the save dialog proposes for an image titled `title`: every
// occurrence of the title's own extension (without regard to case) becomes
// "_", then each of \ / : | ? ; < > [ ] becomes "_". "photo.gsi" → "photo_".
std::string ProposedFileName(const std::string& title);

// The extension of the file name's last component, with its dot and as written
// ("" when there is none). "a.b/c" has none; ".bmp" is ".bmp".
std::string FileExtension(const std::string& fileName);

// The extension a file-dialog filter stands for, without the dot: that of its
// first "*.ext" pattern ("Bitmaps (*.bmp)" → "bmp"); "" when it has none ("*").
std::string FilterExtension(const std::string& filter);

// The file name without its folder.
std::string BaseName(const std::string& fileName);

// ASCII upper and lower case.
std::string UpperCase(std::string text);
std::string LowerCase(std::string text);
