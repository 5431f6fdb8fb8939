#pragma once

// Parameter files (".par") of the filter plug-ins: INI files holding one
// section named after the filter and the image kind, one "key=value" line per
// stored control. Read through the platform's INI reader, so any file (empty,
// binary, huge) gives either the values or the refusal below.

#include <map>
#include <optional>
#include <string>
#include <vector>

// Shown when a parameter file lacks the section of the running filter.
inline constexpr const char* SParametersNotForThisAlgorithm = "Parameters not for this Algorithm";

// The values of those `keys` that section `section` of file `fileName`
// holds, by key as given; nullopt when the file has no such section.
std::optional<std::map<std::string, std::string>> ReadParameterFile(const std::string& fileName,
                                                                    const std::string& section,
                                                                    const std::vector<std::string>& keys);

// A whole decimal number as an edit field takes it (an optional sign, digits,
// nothing else, within the int range); nullopt otherwise.
std::optional<int> ParameterInteger(const std::string& text);
