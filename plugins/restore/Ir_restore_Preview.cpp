/*
 * Restores a chosen part of an image by copying it out with a border of the restoration's margin,
 * restoring the copy, and copying the part back out of the result. CentreRegion and ShownRegion
 * choose the part; CopyPart moves the pixel rows.
 */
#include "Ir_restore_Preview.h"

#include "Ir_check.h"
#include "Ir_restore_Params.h"

#include <algorithm>
#include <cstring>

TRegion CentreRegion(int width, int height, int side) {
  TRegion r;
  // In a 3000 × 800 image with side 1024, the part is 1024 × 800, at Left 988 and Top 0.
  r.Width = std::min(width, side);
  r.Height = std::min(height, side);
  r.Left = (width - r.Width) / 2;
  r.Top = (height - r.Height) / 2;
  return r;
}

TRegion ShownRegion(int width, int height, int left, int top, int right, int bottom, int side) {
  left = std::clamp(left, 0, width);
  right = std::clamp(right, 0, width);
  top = std::clamp(top, 0, height);
  bottom = std::clamp(bottom, 0, height);
  // The corners are clamped into the image first. An empty or inverted window then falls back to
  // the whole image's centre.
  if (right <= left || bottom <= top) return CentreRegion(width, height, side);
  // A window showing columns 100 … 599 is 500 wide, so the part starts at column 100.
  TRegion r = CentreRegion(right - left, bottom - top, side);
  r.Left += left;
  r.Top += top;
  return r;
}

namespace {

// Rows top … top + height − 1, columns left … left + width − 1 of `source`.
void CopyPart(const TBigBitmap& source, int left, int top, int width, int height, TBigBitmap& part) {
  const TPixelFormat format = source.GetPixelFormat();
  const int bpp = format == pf24bit ? 3 : format == pf16bit ? 2 : 1;
  part.SetPixelFormat(format);
  part.SetWidth(width);
  part.SetHeight(height);
  // Rows are copied whole with memcpy, so callers must keep the rectangle inside the source.
  for (int y = 0; y < height; ++y)
    std::memcpy(part.GetScanline(y), source.GetScanline(top + y) + static_cast<size_t>(left) * bpp,
                static_cast<size_t>(width) * bpp);
}

}  // namespace

bool RestoreRegion(const TBigBitmap& source, const TRegion& region, const TChannelSet& params, TBigBitmap& result,
                   const TShowMessage& show) {
  const TPixelFormat format = source.GetPixelFormat();
  // The real image around the part, as far as a blur reaches and the
  // restoration's margin goes.
  const int border = RestoreMargin(params, format);
  // With Left 988 and border 10, the copy starts at 978. At the image's edge the border shrinks to
  // what exists.
  const int left = std::max(0, region.Left - border);
  const int top = std::max(0, region.Top - border);
  const int right = std::min(source.GetWidth(), region.Left + region.Width + border);
  const int bottom = std::min(source.GetHeight(), region.Top + region.Height + border);
  TBigBitmap part;
  CopyPart(source, left, top, right - left, bottom - top, part);
  TBigBitmap restored(part, false);
  TRestoreCallbacks callbacks;
  callbacks.ShowMessage = show;
  const TFftGrid grid = SmallestGrid(part.GetWidth(), part.GetHeight(), border);
  if (!RestoreImage(part, &restored, params, callbacks, &grid)) return false;
  // The part is taken back at its offset within the copy, which is the border actually available
  // on each side.
  CopyPart(restored, region.Left - left, region.Top - top, region.Width, region.Height, result);
  return true;
}
