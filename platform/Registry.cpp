/*
 * Maps registry key paths onto profile files: PlaceOf turns a path into a file under
 * RegistryFolder and a group in it, and every TRegistry call starts there. A TRegistry holds at
 * most one loaded TIniFile and the current group; writes change only the loaded copy and set
 * Pending. CloseKey writes the file, and it also runs from the destructor and whenever Open loads
 * a different file. Open keeps the loaded file only when it is the same file and has unwritten
 * values, so reopening never drops them.
 */
#include "Registry.h"

#include "IniFile.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// Where a key lives: the profile file's full path and the group (section) inside it.
struct TKeyPlace {
  std::string FileName;
  std::string Group;
};

// Folds only ASCII letters, so "software" matches "SOFTWARE" whatever the locale.
bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// "SOFTWARE\ZELM\VOQ\Blur" → <folder>/ZELM/VOQ.ini, group "Blur". Nothing for
// a path with fewer than two parts after "SOFTWARE" or with a part that could
// leave the folder or name another file.
std::optional<TKeyPlace> PlaceOf(const std::string& key) {
  // Splits on backslashes; because the loop runs while start <= size, "A\B\" yields "A", "B", ""
  // and the trailing empty part is dropped below.
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= key.size()) {
    size_t end = key.find('\\', start);
    if (end == std::string::npos) end = key.size();
    parts.push_back(key.substr(start, end - start));
    start = end + 1;
  }
  if (!parts.empty() && parts.back().empty()) parts.pop_back();
  if (!parts.empty() && SameAscii(parts.front(), "SOFTWARE")) parts.erase(parts.begin());
  // "SOFTWARE\ZELM" leaves one part and names no key; "ZELM\Blur" gives <folder>/ZELM.ini, group
  // "Blur".
  if (parts.size() < 2) return std::nullopt;
  for (const std::string& part : parts)
    if (part.empty() || part == "." || part == ".." || part.find_first_of(std::string_view("/\0[]\r\n", 6)) != std::string::npos)
      return std::nullopt;

  const std::string folder = RegistryFolder();
  if (folder.empty()) return std::nullopt;
  std::filesystem::path file(folder);
  // Every part before the last two is a subfolder: "A\B\C\D" gives <folder>/A/B/C.ini, group "D".
  for (size_t i = 0; i + 2 < parts.size(); ++i) file /= parts[i];
  file /= parts[parts.size() - 2] + ".ini";
  return TKeyPlace{file.string(), parts.back()};
}

}  // namespace

std::string RegistryFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored and HOME is tried instead.
  if (config != nullptr && config[0] == '/') return config;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.config";
  return "";
}

TRegistry::TRegistry() = default;

TRegistry::~TRegistry() { CloseKey(); }

bool TRegistry::KeyExists(const std::string& key) {
  const std::optional<TKeyPlace> place = PlaceOf(key);
  if (!place) return false;
  // The loaded copy answers for its own file, so a group created by unwritten values counts as
  // existing.
  if (File && File->FileName() == place->FileName) return File->SectionExists(place->Group);
  std::error_code error;
  // A missing or non-plain file holds no groups, and is not read at all.
  if (!std::filesystem::is_regular_file(place->FileName, error)) return false;
  return TIniFile(place->FileName).SectionExists(place->Group);
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) { return Open(key, canCreate, false); }

bool TRegistry::OpenKeyReadOnly(const std::string& key) { return Open(key, false, true); }

bool TRegistry::Open(const std::string& key, bool canCreate, bool readOnly) {
  const std::optional<TKeyPlace> place = PlaceOf(key);
  if (!place) return false;
  // The file is read afresh unless it holds values not yet written.
  if (!File || File->FileName() != place->FileName || !Pending) {
    CloseKey();
    File = std::make_unique<TIniFile>(place->FileName);
  }
  // With canCreate a missing group is accepted; the file only changes once a value is written and
  // the key closed.
  if (!canCreate && !File->SectionExists(place->Group)) return false;
  Group = place->Group;
  ReadOnly = readOnly;
  return true;
}

bool TRegistry::CloseKey() {
  bool written = true;
  if (File && Pending) {
    std::error_code error;
    // The folder may not exist before the first write; a failure here surfaces as UpdateFile
    // failing.
    std::filesystem::create_directories(std::filesystem::path(File->FileName()).parent_path(), error);
    written = File->UpdateFile();
  }
  Pending = false;
  // Changes that could not be written are given up (the profile object tries
  // once more as it goes); the next key reads the file afresh.
  if (!written) File.reset();
  Group.clear();
  return written;
}

bool TRegistry::ValueExists(const std::string& name) const {
  return File && !Group.empty() && File->ValueExists(Group, name);
}

std::string TRegistry::ReadString(const std::string& name) const {
  return ValueExists(name) ? File->ReadString(Group, name, "") : "";
}

bool TRegistry::ReadInteger(const std::string& name, int& value) const {
  if (!ValueExists(name)) return false;
  const std::string text = File->ReadString(Group, name, "");
  int parsed = 0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, parsed);
  // The whole text must be decimal: "12abc", "0x10" and out-of-range numbers fail, leaving `value`
  // untouched.
  if (text.empty() || result.ec != std::errc() || result.ptr != end) return false;
  value = parsed;
  return true;
}

bool TRegistry::WriteString(const std::string& name, const std::string& value) {
  if (!File || Group.empty() || ReadOnly || name.empty()) return false;
  // A line break would end the value and start another line of the file.
  if (value.find_first_of("\r\n") != std::string::npos || name.find_first_of("=\r\n[") != std::string::npos)
    return false;
  File->WriteString(Group, name, value);
  Pending = true;
  return true;
}

bool TRegistry::WriteInteger(const std::string& name, int value) { return WriteString(name, std::to_string(value)); }
