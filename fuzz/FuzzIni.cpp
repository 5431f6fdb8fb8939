// Fuzzes the profile-file reader with arbitrary bytes, then changes the file
// and writes it back, and checks that the written file reads as it should:
// the changed keys with their new values, everything else as it was.

#include "FuzzFolder.h"

#include "platform/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz_ini: %s\n", what);
  std::abort();
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool HasLineBreak(const std::string& name) { return name.find_first_of("\r\n") != std::string::npos; }

constexpr size_t MaxCheckedKeys = 64;

struct TEntry {
  std::string Section, Key, Value;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FuzzFolder() + "/fuzz.ini";
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                               static_cast<std::streamsize>(size));

  std::vector<std::string> sections;
  std::vector<TEntry> entries;
  // Section names may be empty ("[]"), so absence is std::nullopt.
  std::optional<std::string> first, second, changedKey, deletedKey;
  {
    TIniFile ini(path);
    sections = ini.ReadSections();
    // Each checked key costs four lookups now and one more after the write-back;
    // a file of a thousand short keys would cost as much as many small inputs,
    // and the later keys run the same code as the first.
    for (const std::string& section : sections) {
      if (entries.size() >= MaxCheckedKeys) break;
      Check(ini.SectionExists(section), "a listed section does not exist");
      for (const std::string& key : ini.ReadSection(section)) {
        if (entries.size() >= MaxCheckedKeys) break;
        Check(ini.ValueExists(section, key), "a listed key does not exist");
        entries.push_back({section, key, ini.ReadString(section, key, "")});
        ini.ReadInteger(section, key, 0);
        ini.ReadBool(section, key, false);
      }
    }

    // Change the first section's first key, delete its second, erase the
    // second section and add one of our own.
    if (!sections.empty() && !HasLineBreak(sections[0])) {
      first = sections[0];
      std::vector<std::string> keys = ini.ReadSection(*first);
      if (!keys.empty() && !HasLineBreak(keys[0])) {
        changedKey = keys[0];
        ini.WriteString(*first, *changedKey, " fuzz,value=1 ");
      }
      if (keys.size() > 1) {
        deletedKey = keys[1];
        ini.DeleteKey(*first, *deletedKey);
      }
    }
    if (sections.size() > 1) {
      second = sections[1];
      ini.EraseSection(*second);
    }
    ini.WriteInteger("FuzzNew", "Size", static_cast<int>(size));
    Check(ini.UpdateFile(), "a file in our own folder could not be written");
  }

  TIniFile again(path);
  for (const TEntry& e : entries) {
    if (SameName(e.Section, "FuzzNew")) continue;
    std::string value = again.ReadString(e.Section, e.Key, "<absent>");
    bool inFirst = first && SameName(e.Section, *first);
    if (second && SameName(e.Section, *second)) {
      Check(!again.SectionExists(*second), "an erased section is still there");
    } else if (inFirst && deletedKey && SameName(e.Key, *deletedKey)) {
      Check(!again.ValueExists(*first, *deletedKey), "a deleted key is still there");
    } else if (inFirst && changedKey && SameName(e.Key, *changedKey)) {
      Check(value == "fuzz,value=1", "a written value reads back differently");
    } else {
      Check(value == e.Value, "a key that was not touched changed");
    }
  }
  Check(again.ReadInteger("FuzzNew", "Size", -1) == static_cast<int>(size), "a written number reads back differently");
  return 0;
}
