/*
 * Helpers for file names that split at the last '/' and the last '.'; extensions are matched
 * through UpperCase, so case does not count.
 */
#include "FileNames.h"

#include <cctype>
#include <string_view>

std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string FileExtension(const std::string& fileName) {
  const size_t slash = fileName.find_last_of('/');
  const size_t dot = fileName.find_last_of('.');
  // A last dot before the last slash belongs to a folder, so the name has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return fileName.substr(dot);
}

// With no slash, npos + 1 wraps to 0 and the whole name is returned.
std::string BaseName(const std::string& fileName) { return fileName.substr(fileName.find_last_of('/') + 1); }

std::string ProposedFileName(const std::string& title) {
  std::string name = title;
  const std::string extension = UpperCase(FileExtension(title));
  if (!extension.empty()) {
    std::string result;
    const std::string upper = UpperCase(name);
    size_t at = 0;
    // Each match, dot included, becomes "_": in "a.gsi.GSI" the matches are at 1 and 5, giving
    // "a__".
    for (size_t found; (found = upper.find(extension, at)) != std::string::npos; at = found + extension.size())
      result += name.substr(at, found - at) + "_";
    name = result + name.substr(at);
  }
  for (char& c : name)
    if (std::string_view("\\/:|?;<>[]").find(c) != std::string_view::npos) c = '_';
  return name;
}

std::string FilterExtension(const std::string& filter) {
  const size_t start = filter.find("*.");
  if (start == std::string::npos) return {};
  const size_t end = filter.find_first_of(" ;)", start + 2);
  // The length runs to the first blank, ';' or ')': in "Bitmaps (*.bmp)" start is 9 and end 14, so
  // 3 bytes, "bmp"; with none of them it runs to the end.
  const std::string extension = filter.substr(start + 2, end == std::string::npos ? end : end - start - 2);
  // "*.*" stands for any name, not for an extension "*".
  return extension.find_first_of("*?") == std::string::npos ? extension : std::string();
}
