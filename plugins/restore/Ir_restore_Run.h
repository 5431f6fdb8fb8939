#pragma once

// The restoration run behind the dialog's "Restore" button, free of any
// window: per channel, the channel into the transform array, the forward
// transform, the blur transfer function and the restoration filter, their
// product with the spectrum, the inverse transform and the channel back into
// the result image. The dialog fills the parameters and gives the callbacks;
// teskcli and the tests call it directly.

#include "Ir_check.h"
#include "Ir_stuff.h"

#include <array>
#include <functional>
#include <string>

// The parameters of one channel (index 0 gray, 1 … 3 red, green, blue).
struct TChannelParams {
  uint8_t BlurType = btIdentical;
  float BlurA = 0;  // S, R or the width
  float BlurB = 0;  // the box height
  uint8_t FilterType = ftIdentical;
  float FilterA = 0;  // alpha
  float FilterB = 0;  // beta (Tikhonov)
};

using TChannelSet = std::array<TChannelParams, 4>;

struct TRestoreCallbacks {
  // The progress bar's new position, 0 … 100.
  std::function<void(int position)> Progress;
  // Error boxes: exact text and caption.
  TShowMessage ShowMessage;
  // Asked after each progress step; true stops the run there (nothing shown).
  std::function<bool()> Stop;
};

// Texts of the run's boxes.
inline const char* const SAllocErrorText = "Can not allocate enough memory for the data.\n\n";
inline const char* const SAllocBlur = "Memory Allocation for the blurring function";
inline const char* const SAllocFilter = "Memory Allocation for the restoration filter";
inline const char* const SImageSizeCaption = "Error: Image Size & FFT Dimension";

// "Error: The image size:\n\nW x H\n\nis not acceptable for the FFT transforms."
std::string ImageSizeErrorText(int width, int height);

// The box of a failed allocation: SAllocErrorText, caption "Error: " + subject.
void ShowAllocError(const TShowMessage& show, const std::string& subject);

// NUM(x): x in the pattern "#.##e-0" (at most two decimals, no trailing
// zeros, exponent without "+"), with every "." and "," turned into "_":
// 1 → "1e0", 16 → "1_6e1", 0.001 → "1e-3".
std::string NumText(double x);

// The comment of a run: "Blur: Gaussian s=2e0, Filter: Wiener a=1e-3" for a
// gray image (channel 0), "R(…); G(…); B(…)" for a 24-bit one (channels 1 … 3);
// empty for any other pixel format.
std::string RestoreComment(TPixelFormat format, const TChannelSet& params);

// Fills `blur` (N × N) with the transfer function of the channel's blur
// model (H = 1 for Identical; nothing for a code outside the table). When a
// transfer function fails, shows its box and returns false.
bool MakeBlurTransfer(TComplex2D& blur, const TChannelParams& p, int nx, int ny, const TShowMessage& message);

// Bytes of `arrays` complex arrays on the grid, and whether they fit in
// four fifths of the computer's memory.
double ArrayBytes(const TFftGrid& grid, int arrays);
bool FitsMemory(const TFftGrid& grid, int arrays);
// "Error: The image size:\n\nW x H\n\nneeds M MiB for its FFT arrays of
// NX x NY, more than the memory of this computer allows."
std::string MemoryErrorText(int width, int height, const TFftGrid& grid, int arrays);

// Restores `source` (pf8bit, pf16bit or pf24bit) into `result`, an image of
// the same size and pixel format, in the array of RestoreGrid with the margin
// of RestoreMargin. Progress: 10, 20, then one step of 16 (gray)
// or 4 (colour) after each of: channel into array, forward transform, product,
// inverse transform; 0 at the end.
//
// Returns true after every channel was written. Returns false, with the
// channels finished so far left in `result`, when the run stops:
// - no result image (stops before any array is allocated; nothing is shown),
//   or one that does not match the source's size and format;
// - a pixel format other than the three (nothing is shown);
// - an array whose sides exceed the transform's largest size (the image-size
//   box), or whose arrays exceed the memory (MemoryErrorText in that box);
// - an array that cannot be allocated (the allocation box), a transform that
//   fails (its box), a blur transfer function that fails (its box), a filter
//   that refuses (no box);
// - the Stop callback asked for it (no box).
// The work arrays are released before it returns, in every case.
//
// `grid`, when given, replaces RestoreGrid's array (it must hold the image
// and RestoreMargin on each side): the preview restores its part in the
// smallest array.
bool RestoreImage(const TBigBitmap& source, TBigBitmap* result, const TChannelSet& params,
                  const TRestoreCallbacks& callbacks, const TFftGrid* grid = nullptr);
