#pragma once

// What a running plug-in asks of the host through "Communication": a result
// image to write into, the corners of the active image's selection and how
// the active image is shown.

#include "plugins/PluginContract.h"

#include "Biggraphics/Biggraphics.h"

#include <memory>
#include <string>

// Create requests carry each side in 16 bits.
inline constexpr int MaxResultSide = 65535;

enum class TResultRequest {
  Made,       // the host made the image asked for
  TooLarge,   // a side beyond MaxResultSide: nothing was asked of the host
  NotMade,    // the host answered 0 or a handle that names no image
  OtherKind,  // the host made an image of another size or pixel format
};

struct TRequestedImage {
  TResultRequest Outcome = TResultRequest::NotMade;
  // Attached to the host's pixels, rows written in place; only when Made.
  std::unique_ptr<TBigBitmap> Image;
};

// Asks the host behind `mainWindow` for a result image of `format` and
// `width` × `height` (command 0 with the format byte, which makes 24-bit
// images as the colour command does) and checks what comes back. Never raises.
TRequestedImage RequestResultImage(HWND mainWindow, TPixelFormat format, int width, int height);

// The refusal in the words the plug-in dialogs show: TooLarge, or every other
// outcome but Made.
std::string ResultRequestText(TResultRequest outcome);

// The selection corners as the host answers them, in the active image's
// pixels and not put in order; all 0 without an active image window.
struct TSelectionCorners {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
TSelectionCorners AskSelectionCorners(HWND mainWindow);
// The part of the active image its window shows (Right and Bottom one past
// the last pixel shown); all 0 without an active image window.
TSelectionCorners AskVisibleCorners(HWND mainWindow);

// How the host shows the active 16-bit image: 0 by its bit mask, else the
// value window packed as the cmDisplayWindow answer.
intptr_t AskDisplayWindow(HWND mainWindow);
