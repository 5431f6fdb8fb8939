/*
 * Copies rectangles between images of one pixel format. CopyImageRectangle clips both ends, then
 * hands the copy to CopyRectangle on the layouts of both image descriptions. TransferFragment and
 * CopyImageExceptRegion first check that the format is 8-, 16- or 24-bit and the same on both
 * sides; the latter then copies the four bands around the rectangle.
 */
#include "RegionCopy.h"

#include "Biggraphics/RowOps.h"

#include <algorithm>

namespace {

bool RegionFormat(TPixelFormat format) { return format == pf8bit || format == pf16bit || format == pf24bit; }

}  // namespace

void CopyImageRectangle(const TBigBitmap& source, const TRect& rect, TBigBitmap& destination, int x, int y) {
  // Clip the rectangle to the source, then its image at (x, y) to the
  // destination, in 64 bits so that no offset can wrap.
  int64_t left = std::max(rect.Left, 0), top = std::max(rect.Top, 0);
  int64_t right = std::min(rect.Right, source.GetWidth()), bottom = std::min(rect.Bottom, source.GetHeight());
  // The destination start moves by however much the source start was clipped: rect.Left −5 with x
  // 10 gives left 0 and toX 15.
  int64_t toX = int64_t{x} + (left - rect.Left), toY = int64_t{y} + (top - rect.Top);
  // A negative destination start moves the source start right by the same amount, dropping the
  // columns that would land off the destination.
  if (toX < 0) left -= toX, toX = 0;
  if (toY < 0) top -= toY, toY = 0;
  // This caps the span to what fits in the destination: with toX 90 in a destination 100 wide, at
  // most 10 columns are copied.
  right = std::min<int64_t>(right, left + destination.GetWidth() - toX);
  bottom = std::min<int64_t>(bottom, top + destination.GetHeight() - toY);
  // An empty rectangle, or one wholly outside either image, leaves the destination untouched.
  if (right <= left || bottom <= top) return;
  destination.GetScanline(0);  // a private store before its rows are written
  const TPixelLayout from = LayoutOf(source.Description(), nullptr, 0);
  const TPixelLayout to = LayoutOf(destination.Description(), nullptr, 0);
  CopyRectangle(from, source.Description(), int(left), int(top), to, destination.Description(), int(toX), int(toY),
                int(right - left), int(bottom - top));
}

void TransferFragment(const TBigBitmap& source, TBigBitmap& destination, const TRect& rect, int x, int y) {
  if (!RegionFormat(source.GetPixelFormat()) || destination.GetPixelFormat() != source.GetPixelFormat())
    throw Exception("TransferFragment: undexpected pixel format");
  CopyImageRectangle(source, rect, destination, x, y);
}

void CopyImageExceptRegion(const TBigBitmap& source, TBigBitmap& destination, const TRect& rect) {
  if (!RegionFormat(source.GetPixelFormat()) || destination.GetPixelFormat() != source.GetPixelFormat())
    throw Exception("CopyImageExceptRegion: undexpected pixel format");
  const int width = source.GetWidth();
  const int height = source.GetHeight();
  // Bottom is clamped to at least top and right to at least left, so the bands never overlap: Top
  // 50 with Bottom 20 gives empty middle bands.
  const int top = std::clamp(rect.Top, 0, height), bottom = std::clamp(rect.Bottom, top, height);
  const int left = std::clamp(rect.Left, 0, width), right = std::clamp(rect.Right, left, width);
  // The bands are full width above and below, then left and right of the rectangle in rows top to
  // bottom, so no pixel inside it is written.
  CopyImageRectangle(source, TRect{0, 0, width, top}, destination, 0, 0);
  CopyImageRectangle(source, TRect{0, bottom, width, height}, destination, 0, bottom);
  CopyImageRectangle(source, TRect{0, top, left, bottom}, destination, 0, top);
  CopyImageRectangle(source, TRect{right, top, width, bottom}, destination, right, top);
}
