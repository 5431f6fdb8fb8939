#pragma once

// The twenty parameter fields of the spectrum median filter: five per page
// (common, blue, green, red), their names, values of the form and of
// "Default", their check, the ".par" keys and the comment texts built from
// them. Qt-free, shared by the dialog, teskcli and the tests.

#include <array>
#include <optional>
#include <string>

// The pages of fields, in the order their names end: "", "B", "G", "R".
enum TMedianPage { mpCommon = 0, mpBlue = 1, mpGreen = 2, mpRed = 3 };
// The fields of one page, in the order of FieldBaseNames.
enum TMedianField { mfFiltHeight = 0, mfFiltWidth, mfFreqHeight, mfFreqWidth, mfThreshold };
constexpr int MedianPages = 4;
constexpr int MedianFields = 5;

inline constexpr const char* SMedianSection = "TfrmSpMedAllInOne";
inline constexpr const char* SMedianName = "Fourier Spectrum Median";

// The five texts of one page as typed.
using TMedianTexts = std::array<std::string, MedianFields>;
// The texts of all pages, indexed by TMedianPage.
using TMedianFieldSet = std::array<TMedianTexts, MedianPages>;

// The checked values of one page.
struct TMedianParams {
  int FiltHeight = 0;
  int FiltWidth = 0;
  int FreqHeight = 0;
  int FreqWidth = 0;
  float Threshold = 0;
};
using TMedianParamSet = std::array<TMedianParams, MedianPages>;

// "edtFiltHeight", "edtFiltWidthB", … : the control name of a field.
std::string FieldName(TMedianPage page, TMedianField field);
// The key of a field in the settings and ".par" files: FieldName + "_Text".
std::string FieldKey(TMedianPage page, TMedianField field);

// The form's own values on every page: filter 3 × 3, low frequencies 1 × 1,
// threshold 3.
TMedianFieldSet FormFieldValues();
// The values "Default" sets on every page: filter 5 × 5, low frequencies
// 3 × 3, threshold 3.
TMedianFieldSet DefaultFieldValues();

// Checks every field, sizes as whole numbers of at least 1 and thresholds as
// numbers of at least 0. Returns the values, or raises Exception with a message that names
// the first bad field ("Filter Window Height (page R): '0' is not a whole
// number of at least 1").
TMedianParamSet CheckMedianFields(const TMedianFieldSet& fields);

// "Fourier Spectrum Median(win:3x5; LF:1x1; thr:3)": width before height, the
// texts as typed.
std::string GrayComment(const TMedianTexts& texts);
// " R[win:3x5; LF:1x1; thr:3]": one channel's part of a colour comment.
std::string ChannelComment(char channel, const TMedianTexts& texts);
// " Tile: start-10,20; size-100x60" for a region that is not the whole
// width × height image, empty for the whole image.
std::string TileComment(int left, int top, int right, int bottom, int width, int height);
