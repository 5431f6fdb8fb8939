#pragma once

// Running a plug-in when its menu entry is clicked: load the library, Init,
// the entry point with the images it is to work on, the texts that describe
// the result, unload, and turn the result slots into a new image window or
// entries of the image list.

#include "Communication.h"
#include "DllSup.h"
#include "Workspace.h"

#include "Biggraphics/Errors.h"
#include "Biggraphics/GSIImage.h"

#include <memory>
#include <string>

// A plug-in library that cannot be run.
class EPluginLoadError : public Exception {
 public:
  using Exception::Exception;
};

// Runs the ordinary plug-in at `tag` of `list` on the active image window.
// Raises EPluginLoadError "Missing 'Init' function declaration in " + path +
// " plug-in" when the library does not load or has no Init; the library is
// unloaded in every case. Anything a plug-in export raises is shown through
// the workspace's error display and counts as failure; errors of the host's
// own steps (making the new window) propagate after the slots are freed.
void GrayProceed(TCommunication& host, TWorkspace& workspace, TPlugInList& list, int tag);

// Runs the spectral plug-in at `tag` on entries of the image list (and, for
// kinds 1 and 3, on a prepared copy of the active image). A library that no
// longer loads does nothing; a missing Init raises as for GrayProceed.
void SpectrumProceed(TCommunication& host, TWorkspace& workspace, TPlugInList& list, int tag);

// A copy of `image` made square with a power-of-two side N (at least 2): the
// picture stays at the top-left, the rows are mirrored at the right edge and
// the picture at the bottom edge, and the rest is the truncated mean of the
// original pixels (16-bit values for pf16bit, bytes otherwise). Steps the
// workspace's progress bar (may be null). Null for images of fewer than 8 bits
// per pixel and for empty images, which have no bytes to mirror.
std::unique_ptr<TBigBitmap> PrepareSpectralImage(const TBigBitmap& image, TWorkspace* progress);

// The list's size text of an image: "%d x %d" of logical height and width and
// " x pf1bit" (data format 1, when `withOneBit`), " x pf16bit" (5) or " x pf8bit".
std::string SizeText(const TGSIImage& image, bool withOneBit = true);

// "Missing 'Init' function declaration in " + path + " plug-in".
std::string MissingInitText(const std::string& path);
