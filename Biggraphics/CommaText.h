#pragma once

// Comma-separated lists as the Delphi class library reads them (a string
// list's comma text): used for plug-in locations and blur descriptions.

#include <string>
#include <string_view>
#include <vector>

// Splits `text` (which ends at its first NUL): items end at a comma, a blank
// or a control character; an item in double quotes may hold all of these (a
// doubled quote stands for one, an unterminated quote runs to the end); blanks
// around commas are skipped; two commas in a row give an empty item, and so
// does a comma at the very end.
std::vector<std::string> ParseCommaText(std::string_view text);
