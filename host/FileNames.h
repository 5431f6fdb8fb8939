#pragma once

// File names as the host's open and save commands see them.

#include <string>

// The file extensions the host opens, upper case with the dot.
bool OpenableExtension(const std::string& upperExtension);

// The name the save dialog proposes for an image titled `title`: every
// occurrence of the title's own extension (without regard to case) becomes
// "_", then each of \ / : | ? ; < > [ ] becomes "_". "photo.gsi" → "photo_".
std::string ProposedFileName(const std::string& title);

// The extension of `fileName` with its dot ("" when it has none).
std::string FileExtension(const std::string& fileName);

// ASCII upper and lower case.
std::string UpperCase(std::string text);
std::string LowerCase(std::string text);
