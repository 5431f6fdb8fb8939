/*
 * Builds the names, keys, preset values and comment texts of the twenty fields, and turns their
 * typed texts into checked numbers. A field's name joins a base name (by TMedianField) with a page
 * suffix (by TMedianPage). CheckMedianFields parses each page's four sizes as int and its
 * threshold as float through Number. BadField raises the Exception that names the first failing
 * field.
 */
#include "MedForm_Fields.h"

#include "Biggraphics/Errors.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

namespace {

// BaseNames and Labels are indexed by TMedianField, PageSuffixes by TMedianPage, so the order of
// each array must match its enum.
const char* const BaseNames[MedianFields] = {"edtFiltHeight", "edtFiltWidth", "edtFreqHeight", "edtFreqWidth",
                                             "edtThreshold"};
const char* const Labels[MedianFields] = {"Filter Window Height", "Filter Window Width",
                                          "Low Frequency WIndow Height", "Low Frequency WIndow Width", "Threshold"};
const char* const PageSuffixes[MedianPages] = {"", "B", "G", "R"};

TMedianFieldSet SameOnEveryPage(const TMedianTexts& texts) {
  TMedianFieldSet set;
  set.fill(texts);
  return set;
}

// Each char is cast to unsigned char because std::isspace has undefined behaviour for negative
// values other than EOF.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// One leading '+' is dropped because std::from_chars does not accept it. The whole trimmed text
// must be consumed: " +7 " gives 7, but "3x" and, for int, "3.5" fail because stop is not at the
// end. Empty text also fails.
template <typename T>
std::optional<T> Number(std::string_view text) {
  text = Trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  T value{};
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || stop != text.data() + text.size()) return std::nullopt;
  return value;
}

[[noreturn]] void BadField(int page, int field, const std::string& text, const char* what) {
  std::string where = Labels[field];
  // Only colour pages get a suffix: "Threshold (page R): …". A common-page field has none.
  if (page != mpCommon) where += std::string(" (page ") + PageSuffixes[page] + ")";
  throw Exception(where + ": '" + text + "' is not " + what);
}

}  // namespace

// For example, mpBlue with mfFiltWidth gives "edtFiltWidthB", and FieldKey makes that
// "edtFiltWidthB_Text".
std::string FieldName(TMedianPage page, TMedianField field) {
  return std::string(BaseNames[field]) + PageSuffixes[page];
}

std::string FieldKey(TMedianPage page, TMedianField field) { return FieldName(page, field) + "_Text"; }

TMedianFieldSet FormFieldValues() { return SameOnEveryPage({"3", "3", "1", "1", "3"}); }

TMedianFieldSet DefaultFieldValues() { return SameOnEveryPage({"5", "5", "3", "3", "3"}); }

TMedianParamSet CheckMedianFields(const TMedianFieldSet& fields) {
  TMedianParamSet set;
  for (int page = 0; page < MedianPages; ++page) {
    int sizes[4] = {};
    // The bound mfThreshold covers fields 0 to 3, the four window sizes, so sizes[] is indexed by
    // TMedianField.
    for (int field = 0; field < mfThreshold; ++field) {
      const std::string& text = fields[size_t(page)][size_t(field)];
      const std::optional<int> size = Number<int>(text);
      if (!size || *size < 1) BadField(page, field, text, "a whole number of at least 1");
      sizes[field] = *size;
    }
    const std::string& text = fields[size_t(page)][mfThreshold];
    const std::optional<float> threshold = Number<float>(text);
    // A negative factor would replace every magnitude by its median, peaks or not.
    if (!threshold || !std::isfinite(*threshold) || *threshold < 0)
      BadField(page, mfThreshold, text, "a number of at least 0");
    // The brace order follows TMedianParams' members: filter height, filter width, low-frequency
    // height, low-frequency width, threshold.
    set[size_t(page)] = {sizes[mfFiltHeight], sizes[mfFiltWidth], sizes[mfFreqHeight], sizes[mfFreqWidth], *threshold};
  }
  return set;
}

namespace {

std::string Parameters(const TMedianTexts& t) {
  // Width comes before height: texts {"5","3","1","1","3"} give "win:3x5; LF:1x1; thr:3".
  return "win:" + t[mfFiltWidth] + "x" + t[mfFiltHeight] + "; LF:" + t[mfFreqWidth] + "x" + t[mfFreqHeight] +
         "; thr:" + t[mfThreshold];
}

}  // namespace

std::string GrayComment(const TMedianTexts& texts) { return std::string(SMedianName) + "(" + Parameters(texts) + ")"; }

std::string ChannelComment(char channel, const TMedianTexts& texts) {
  return std::string(" ") + channel + "[" + Parameters(texts) + "]";
}

std::string TileComment(int left, int top, int right, int bottom, int width, int height) {
  // Left 10, top 20, right 110, bottom 80 give " Tile: start-10,20; size-100x60". The full-image
  // rectangle gives empty text.
  if (left == 0 && top == 0 && right == width && bottom == height) return {};
  return " Tile: start-" + std::to_string(left) + "," + std::to_string(top) + "; size-" + std::to_string(right - left) +
         "x" + std::to_string(bottom - top);
}
