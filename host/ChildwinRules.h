#pragma once

// The rules of an image window that need no window: zoom steps and titles,
// the pixel read-out texts, the cut-out comment, which drops are accepted and
// the size of the zoom view square.

#include "Biggraphics/Biggraphics.h"
#include "Biggraphics/GSIImage.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

constexpr int ZoomSteps = 7;
constexpr int DefaultZoomIndex = 2;

// Factor of zoom step i (0 … 6): 2.0, 1.5, 1.0, 0.75, 0.5, 0.25, 0.1 as
// single-precision values.
float ZoomFactor(int index);
// Steps outside 0 … 6 are taken as the nearest one.
int ClampZoomIndex(int index);
// The factor × 100, truncated: 200, 150, 100, 75, 50, 25, 10.
int ZoomPercent(int index);
// baseCaption + " @ " + percent + "%".
std::string ZoomTitle(const std::string& baseCaption, int index);
// A length of the image shown at step `index`: length × factor, truncated.
int ZoomedLength(int length, int index);

// Status read-out of the pixel under the mouse at control position (x, y)
// shown at `zoomIndex`; empty for formats without a read-out and for
// positions off the image. A 16-bit value is followed by the gray it is
// shown as ("1523 → 87"): its entry of `levels` (the value window on
// screen, 65536 entries), or by the image's bit mask when there is none.
std::optional<std::string> PixelReadout(const TBigBitmap& image, int controlX, int controlY, int zoomIndex,
                                        const std::vector<uint8_t>* levels = nullptr);

// "X: %3d   Y: %3d" of a selection's width and height while it is dragged.
std::string SelectionSizeText(int width, int height);

inline const char* const SFragmentCaption = "By Fragmet Extraction";
// "By Fragmet Extraction: Top - %d; Left - %d; Height - %d; Width - %d;".
std::string FragmentComment(int top, int left, int height, int width);

// Whether a picture of `draggedBits` bits per pixel may be dropped on one of
// `targetBits`: two pictures of the same depth among 1, 8, 16 and 24 bits,
// 1 bit onto 8 and 8 bits onto 24, the pairs an operation handles.
bool DropAccepted(int draggedBits, int targetBits);

// Half the side of the zoom view square in image pixels: side ÷ (scale × 2)
// rounded to the nearest integer, halves to even.
int ZoomViewHalfSize(int side, int scaleFactor);

// A new image of the same kind as `image` (a TGSIImage stays one, with its
// fields) sharing its pixels until either changes.
std::unique_ptr<TBigBitmap> CopyOfImage(const TBigBitmap& image);

// The pixels of `rect` (clipped to the image) as a new image of the same kind
// and pixel format with the image's bit mask. `grayPalette` gives 8-bit and
// deeper results the 256-level gray palette; otherwise (and always for 1- and
// 4-bit images, whose indices a gray ramp would darken) the image's own colours
// are kept. `step` (may be empty) is called with the percentage of rows copied.
// Null when nothing of the rectangle lies on the image.
std::unique_ptr<TBigBitmap> CutFragment(const TBigBitmap& image, const TRect& rect, bool grayPalette,
                                        const std::function<void(int percent)>& step = {});
