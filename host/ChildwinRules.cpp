/*
 * Holds the zoom and picture rules the image window uses: a seven-step zoom table from index 0
 * (largest) to 6 (smallest), control-to-image length conversions, status text, the drop
 * compatibility table, and copying or cutting bitmaps while keeping the GSI subtype. Every zoom
 * index passes through ClampZoomIndex, so out-of-range steps land on the nearest end.
 */
#include "ChildwinRules.h"

#include "Biggraphics/RowOps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

constexpr float Factors[ZoomSteps] = {2.0f, 1.5f, 1.0f, 0.75f, 0.5f, 0.25f, 0.1f};

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

int ClampZoomIndex(int index) { return std::clamp(index, 0, ZoomSteps - 1); }

float ZoomFactor(int index) { return Factors[ClampZoomIndex(index)]; }

// Through long double 0.1f is just above 0.1, so step 6 gives 10 and step 3 gives 75.
int ZoomPercent(int index) { return static_cast<int>(static_cast<long double>(ZoomFactor(index)) * 100); }

std::string ZoomTitle(const std::string& baseCaption, int index) {
  return baseCaption + " @ " + std::to_string(ZoomPercent(index)) + "%";
}

int ZoomedLength(int length, int index) {
  return static_cast<int>(static_cast<long double>(length) * ZoomFactor(index));
}

std::optional<std::string> PixelReadout(const TBigBitmap& image, int controlX, int controlY, int zoomIndex,
                                        const std::vector<uint8_t>* levels) {
  const long double factor = ZoomFactor(zoomIndex);
  const long double fx = controlX / factor;
  const long double fy = controlY / factor;
  // At step 1 (1.5) control x 301 is image x 200.67, shown as column 200; anything outside the
  // picture gives no read-out.
  if (fx < 0 || fy < 0 || fx >= image.GetWidth() || fy >= image.GetHeight()) return std::nullopt;
  const int x = static_cast<int>(fx);
  const int y = static_cast<int>(fy);
  const uint8_t* row = image.GetScanline(y);
  switch (image.GetPixelFormat()) {
    case pf1bit: {
      // Bits run from the high bit down: x 10 tests 0x20 of byte 1.
      const int value = (row[x / 8] & (0x80 >> (x % 8))) != 0 ? 255 : 0;
      return Format("X: %3d   Y: %3d - %d", x, y, value);
    }
    case pf8bit:
      return Format("X: %3d Y: %3d - %3d", x, y, row[x]);
    case pf16bit: {
      uint16_t value;
      // Copied byte-wise, so the two bytes are read in the machine's own order before indexing the
      // level table or packing through the bit mask.
      std::copy_n(row + 2 * size_t(x), 2, reinterpret_cast<uint8_t*>(&value));
      const int shown = levels != nullptr ? (*levels)[value] : PackMaskedBits(value, image.GetBitMask());
      return Format("X: %3d Y: %3d - %3d \u2192 %d", x, y, value, shown);
    }
    case pf24bit: {
      const uint8_t* pixel = row + 3 * size_t(x);
      return Format("X:%3d Y:%3d - %3d,%3d,%3d", x, y, pixel[2], pixel[1], pixel[0]);
    }
    default:
      return std::nullopt;
  }
}

std::string SelectionSizeText(int width, int height) { return Format("X: %3d   Y: %3d", width, height); }

std::string FragmentComment(int top, int left, int height, int width) {
  return Format("By Fragmet Extraction: Top - %d; Left - %d; Height - %d; Width - %d;", top, left, height, width);
}

bool DropAccepted(int draggedBits, int targetBits) {
  const auto handled = [](int bits) { return bits == 1 || bits == 8 || bits == 16 || bits == 24; };
  if (!handled(draggedBits) || !handled(targetBits)) return false;
  // Same depth always passes, plus two widenings only, 1 into 8 and 8 into 24; 8 onto 1 or 16 onto
  // 24 is refused.
  return draggedBits == targetBits || (draggedBits == 1 && targetBits == 8) || (draggedBits == 8 && targetBits == 24);
}

int ZoomViewHalfSize(int side, int scaleFactor) {
  // Side 200 at scale 2 gives 50; nearbyint rounds a half to even under the default mode, so 202
  // also gives 50.
  return static_cast<int>(std::nearbyint(static_cast<double>(side) / (scaleFactor * 2.0)));
}

std::unique_ptr<TBigBitmap> CopyOfImage(const TBigBitmap& image) {
  std::unique_ptr<TBigBitmap> copy;
  // The copy keeps the GSI subtype so the image's own comment stays reachable.
  if (dynamic_cast<const TGSIImage*>(&image) != nullptr)
    copy = std::make_unique<TGSIImage>();
  else
    copy = std::make_unique<TBigBitmap>();
  copy->Assign(&image);
  return copy;
}

std::unique_ptr<TBigBitmap> CutFragment(const TBigBitmap& image, const TRect& rect, bool grayPalette,
                                        const std::function<void(int percent)>& step) {
  // Corners come in any order: Left 30, Right 10 gives columns 10 to 30, 20 wide, each clamped
  // into the picture.
  const int left = std::clamp(std::min(rect.Left, rect.Right), 0, image.GetWidth());
  const int right = std::clamp(std::max(rect.Left, rect.Right), 0, image.GetWidth());
  const int top = std::clamp(std::min(rect.Top, rect.Bottom), 0, image.GetHeight());
  const int bottom = std::clamp(std::max(rect.Top, rect.Bottom), 0, image.GetHeight());
  const int width = right - left;
  const int height = bottom - top;
  if (width <= 0 || height <= 0) return nullptr;

  const TPixelFormat format = image.GetPixelFormat();
  std::unique_ptr<TPalette> palette;
  // 1-bit and 4-bit fragments keep their own colours even when a gray palette is asked for.
  if (grayPalette && format != pf1bit && format != pf4bit) {
    palette = CreateGrayPalette();
  } else {
    const auto colors = image.ColorTable();
    if (!colors.empty()) palette = ColorTableToPalette(colors.data(), static_cast<uint32_t>(colors.size()));
  }
  std::unique_ptr<TBigBitmap> fragment;
  if (dynamic_cast<const TGSIImage*>(&image) != nullptr)
    fragment = std::make_unique<TGSIImage>();
  else
    fragment = std::make_unique<TBigBitmap>();
  fragment->SetBitMask(image.GetBitMask());
  fragment->Allocate(format, width, height, std::move(palette));

  // Strips of rows, so that a long copy can show its progress.
  const int strip = std::max(1, height / 100);
  // A height of 250 copies strips of 2 rows; under 100 rows each strip is one row.
  for (int row = 0; row < height; row += strip) {
    const int rows = std::min(strip, height - row);
    CopyBitmapRect(image, left, top + row, *fragment, 0, row, width, rows);
    // int64_t keeps row times 100 from overflowing on tall images; the last strip always reports
    // 100.
    if (step) step(static_cast<int>(int64_t{row + rows} * 100 / height));
  }
  fragment->Changed();
  return fragment;
}
