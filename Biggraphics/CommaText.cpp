/*
 * Splits a comma list in one pass: leading blanks are skipped once, then each turn reads one
 * quoted or bare item and the blanks and single comma after it.
 */
#include "CommaText.h"

namespace {

bool IsBlank(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 1 && u <= ' ';
}

}  // namespace

std::vector<std::string> ParseCommaText(std::string_view text) {
  // With no NUL, find gives npos and substr keeps the whole text.
  text = text.substr(0, text.find('\0'));
  std::vector<std::string> items;
  size_t p = 0;
  const size_t end = text.size();
  while (p < end && IsBlank(text[p])) ++p;
  while (p < end) {
    std::string item;
    if (text[p] == '"') {
      ++p;
      while (p < end) {
        if (text[p] == '"') {
          if (p + 1 < end && text[p + 1] == '"') {
            item += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += text[p++];
      }
    } else {
      const size_t start = p;
      while (p < end && !IsBlank(text[p]) && text[p] != ',') ++p;
      item.assign(text.substr(start, p - start));
    }
    items.push_back(std::move(item));
    while (p < end && IsBlank(text[p])) ++p;
    if (p < end && text[p] == ',') {
      // Only a comma that is the last byte adds the empty item; "a, " ends with blanks and gives
      // just "a".
      if (p + 1 == end) items.emplace_back();
      do {
        ++p;
      } while (p < end && IsBlank(text[p]));
    }
  }
  return items;
}
