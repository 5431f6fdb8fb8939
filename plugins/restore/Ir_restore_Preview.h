#pragma once

// The restoration of a part of an image, for the dialog's live preview: the
// part is cut out with a border of real image around it (as wide as the
// restoration's margin, where the image has it), restored with its own
// margin, and the border is dropped again. Away from the part's edges the
// result is that of the whole image's run.

#include "Ir_restore_Run.h"

struct TRegion {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// The part the preview shows: the centre `side` × `side` pixels, or less
// along a shorter side of the image.
TRegion CentreRegion(int width, int height, int side);

// The part of a width × height image the preview restores when its window
// shows columns left … right − 1 and rows top … bottom − 1: the middle of
// that part, at most side × side; the image's centre (CentreRegion) when the
// window shows nothing of it (no window, or corners outside the image).
TRegion ShownRegion(int width, int height, int left, int top, int right, int bottom, int side);

// Restores `region` of `source` with `params` into `result`, an image of the
// region's size and the source's pixel format. False, with the run's boxes,
// when the run fails.
bool RestoreRegion(const TBigBitmap& source, const TRegion& region, const TChannelSet& params, TBigBitmap& result,
                   const TShowMessage& show);
