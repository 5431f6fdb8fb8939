/*
 * Fills the image outside a clipped region so that values fall by one level per pixel with
 * distance from it, for 8- and 16-bit samples. Apodize picks the sample type from the pixel format
 * and hands off to ApodizeSamples. That routine first extends each region row to the left and
 * right, then chains rows upward from the top row and downward from the bottom row. Because whole
 * rows are copied, the corners come from the already extended edge rows.
 */
#include "apodiz.h"

#include <algorithm>

namespace {

template <typename Sample>
Sample Less(Sample v) {
  // Saturates at 0 so unsigned samples never wrap: 5 becomes 4, 0 stays 0.
  return v == 0 ? Sample(0) : Sample(v - 1);
}

template <typename Sample>
Sample* Row(TBigBitmap& image, int y) {
  return reinterpret_cast<Sample*>(image.GetScanline(y));
}

bool Asked(TProgressQuery query, void* context) { return query != nullptr && query(context); }

template <typename Sample>
bool ApodizeSamples(TBigBitmap& image, const TRect& region, TProgressQuery query, void* context) {
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  const int left = std::clamp(region.Left, 0, width), right = std::clamp(region.Right, left, width);
  const int top = std::clamp(region.Top, 0, height), bottom = std::clamp(region.Bottom, top, height);
  // An empty region after clipping returns true without asking the query or touching a pixel.
  if (left == right || top == bottom) return true;
  bool stopped = false;
  for (int y = top; y < bottom && !stopped; ++y) {
    stopped = Asked(query, context);
    if (stopped) break;
    Sample* row = Row<Sample>(image, y);
    // Each pixel is derived from the one just written to its right, so a border value of 3 gives
    // 2, 1, 0, 0 going left.
    for (int x = left - 1; x >= 0; --x) row[x] = Less(row[x + 1]);
    for (int x = right; x < width; ++x) row[x] = Less(row[x - 1]);
  }
  // Row top is copied into top − 1, then that row into top − 2, and so on. A true query returns
  // false with only the rows nearest the region filled.
  for (int y = top; y >= 1; --y) {
    if (Asked(query, context)) return false;
    const Sample* below = Row<Sample>(image, y);
    Sample* row = Row<Sample>(image, y - 1);
    for (int x = 0; x < width; ++x) row[x] = Less(below[x]);
  }
  // Starts at the last region row and stops at height − 2 so that the written row y + 1 reaches
  // height − 1 at most.
  for (int y = bottom - 1; y <= height - 2; ++y) {
    if (Asked(query, context)) return false;
    const Sample* above = Row<Sample>(image, y);
    Sample* row = Row<Sample>(image, y + 1);
    for (int x = 0; x < width; ++x) row[x] = Less(above[x]);
  }
  return !stopped;
}

}  // namespace

bool Apodize(TBigBitmap& image, const TRect& region, TProgressQuery query, void* context) {
  switch (image.GetPixelFormat()) {
    case pf8bit: return ApodizeSamples<uint8_t>(image, region, query, context);
    case pf16bit: return ApodizeSamples<uint16_t>(image, region, query, context);
    // Only pf8bit and pf16bit are handled; every other format throws.
    default: throw Exception("Apodiation:incorrect data format");
  }
}
