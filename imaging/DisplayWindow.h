#pragma once

// The first view of a 16-bit image: the centre and width of the value window
// that shows its values readably, found from the values themselves. An image
// whose values all fit 8 bits, or whose file stores a display setting of its
// own, keeps its bit mask instead. The host's open path and `teskcli info`
// share this, so both say the same of a file.

#include "Biggraphics/Biggraphics.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Which values the window spans: the lowest to the highest, or the range
// from the 0.1 % to the 99.9 % point when a few outliers would otherwise
// stretch the window over more than twice the range of all the others.
enum class TWindowSpan { Full, Clipped };

// A value window (Scale16To8's centre and width) and how it was found.
struct TDisplayWindow {
  int Centre = 0;
  int Width = 0;
  TWindowSpan Span = TWindowSpan::Full;
};

// Fraction of the pixels that may lie outside a clipped window at each end.
inline constexpr double ClipFraction = 0.001;

// The number of pixels of each value 0 … 65535 of a pf16bit image (all zero
// for an empty image or another format). Row bands are counted on all cores
// and summed, so the result never depends on the number of cores.
std::vector<uint64_t> ValueHistogram(const TBigBitmap& image);

// The window of an image with these value counts; none when no value needs
// more than 8 bits (or there are no values). Width is the span, centre its
// lowest value plus half the width, truncated; a flat image gets width 2
// around its value (shown mid-gray) instead of a window of no width.
std::optional<TDisplayWindow> WindowOfHistogram(const std::vector<uint64_t>& counts);

// The first view of a loaded image: its window when it is pf16bit, its file
// stores no display setting (`displayStored` false) and some value needs
// more than 8 bits; none when it shows by its bit mask.
std::optional<TDisplayWindow> FirstDisplayWindow(const TBigBitmap& image, bool displayStored);

// What `teskcli info` and the documentation call a span: "min-max" or "0.1-99.9%".
const char* WindowSpanName(TWindowSpan span);

// What scaling a value window makes: the caption of its window and its
// comment, the centre and width as the user stated them (width 0 for the full
// range), in decimal.
inline const char* const SScaledCaption = "Scaled 16bit to 8bit";
std::string ScaledComment(int centre, int width);

// The width Scale16To8 is given for the dialog's two fields: 0 (the full
// range) only when centre and width are both 0; a width of 0 at any other
// centre is the window of that one value, width 1, so a typed centre is kept.
int WindowWidthToApply(int centre, int width);
