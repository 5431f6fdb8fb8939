#pragma once

// How far two images differ: the root-mean-square and the largest absolute
// difference of their pixels, and the texts under which the dialogs show
// them together with the peak signal-to-noise ratio.

#include "RGBChan.h"

#include "Biggraphics/Biggraphics.h"

#include <cstdint>
#include <string>

// Texts of the checks on pairs of images, as the two-image dialogs and the
// deviation and pooling plug-ins show them.
inline const char* const SDifferentFormat = "Different data format";
inline const char* const SDifferentSizes = "Different sizes of the input images";
inline const char* const SNoPixelData = "Please input correct data";

// Whether the two images have the same width and height.
bool SameSize(const TBigBitmap& x, const TBigBitmap& y);
// What keeps two images from being compared or combined sample by sample:
// SDifferentFormat when their pixel formats differ, else SDifferentSizes when
// their sizes do; null for a matching pair.
const char* PairMismatch(const TBigBitmap& x, const TBigBitmap& y);
// Raises Exception with PairMismatch's text when the pair does not match.
void CheckImagePair(const TBigBitmap& x, const TBigBitmap& y);

struct TDeviationResult {
  long double StdDeviation = 0;  // √(Σ d² ÷ N), d the absolute difference of a pixel pair
  uint16_t MaxDeviation = 0;     // the largest d
};

// Computes the deviation of two pf8bit or two pf16bit images of the same
// size: d = |X − Y| for each pixel, StdDeviation = √(Σ d²/N) with every term
// d²/N summed in extended precision in row order, MaxDeviation = max d. The
// query (may be null) is asked each time the count of pixels exceeds one
// hundredth of N; a true answer stops the routine. Returns true and fills
// `result` when every pixel was seen; returns false and leaves `result`
// untouched when stopped, for other formats and for unequal images.
bool ImageDeviation(const TBigBitmap& x, const TBigBitmap& y, TDeviationResult& result, TProgressQuery query,
                    void* context);

// The peak value P of the PSNR figure: 65535 for pf16bit images, else 255
// (8-bit images and the channels of 24-bit images).
int PeakValue(TPixelFormat format);

// 20·log10(peak ÷ stdDeviation); +infinity when stdDeviation is 0.
long double PeakSignalToNoise(long double stdDeviation, int peak);

// A number in the general format of the dialogs: 7 significant digits
// (rounded half away from zero from its 18-digit decimal form), trailing zeros
// and a bare decimal point dropped; fixed notation unless the number needs
// more than 7 integer digits or is below 0.00001, then scientific as
// "1.5E-0006" (a sign only when the exponent is negative, at least 4 exponent
// digits). Not-a-number and infinities read "NAN", "INF" and "-INF".
std::string FormatGeneral(long double value);

// The three figures as the dialog shows them.
struct TDeviationText {
  std::string StdDeviation;  // FormatGeneral
  std::string MaxDeviation;  // decimal integer
  std::string PSNR;          // FormatGeneral, or "infinity" when StdDeviation is 0
};

TDeviationText DeviationText(const TDeviationResult& result, int peak);
