/*
 * These read filter parameters from INI files and parse their integer fields. The returned map
 * holds only keys present in the section, so an absent key is missing rather than empty.
 * ParameterInteger drops one leading '+', which from_chars rejects, and then requires from_chars
 * to consume the rest.
 */
#include "plugins/shared/ParFile.h"

#include "platform/IniFile.h"

#include <charconv>

std::optional<std::map<std::string, std::string>> ReadParameterFile(const std::string& fileName,
                                                                    const std::string& section,
                                                                    const std::vector<std::string>& keys) {
  const TIniFile file(fileName);
  if (!file.SectionExists(section)) return std::nullopt;
  std::map<std::string, std::string> values;
  for (const std::string& key : keys)
    if (file.ValueExists(section, key)) values[key] = file.ReadString(section, key, "");
  return values;
}

std::optional<int> ParameterInteger(const std::string& text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  if (begin != end && *begin == '+') ++begin;
  int value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  // Empty text or a lone '+' is refused, as is a value outside the int range.
  if (error != std::errc{} || stop != end || begin == end) return std::nullopt;
  return value;
}
