// Turning data into something visible: 16-bit window scaling and bit planes,
// the red/blue swap of colour images and the cut-out of one grid cell.

#include "Biggraphics.h"
#include "RowOps.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

// A new pf8bit image of the given size whose colour table is `palette`.
std::unique_ptr<TBigBitmap> NewEightBitImage(int width, int height, std::unique_ptr<TPalette> palette) {
  auto image = std::make_unique<TBigBitmap>();
  image->Allocate(pf8bit, width, height, std::move(palette));
  return image;
}

// Writes table[value] for every 16-bit value of the source into the target,
// a block of rows at a time.
void MapRows(const TBigBitmap& source, TBigBitmap& target, const std::vector<uint8_t>& table) {
  // Rows are converted into one buffer and written to the target a block at a time.
  const int width = source.GetWidth();
  const int height = source.GetHeight();
  // The block holds roughly 256 KiB of 8-bit rows, between 1 and 512 rows. For example, width 1000
  // gives 262 rows.
  const int block = std::clamp((1 << 18) / std::max(width, 1), 1, 512);
  std::vector<uint8_t> rows(static_cast<size_t>(block) * width);
  for (int r = 0; r < height; r += block) {
    int count = std::min(block, height - r);
    for (int i = 0; i < count; ++i) {
      // Each source pixel is read as one 16-bit value and used as an index into the 65536-entry
      // table.
      const auto* in = reinterpret_cast<const uint16_t*>(source.GetScanline(r + i));
      uint8_t* out = rows.data() + static_cast<size_t>(i) * width;
      for (int x = 0; x < width; ++x) out[x] = table[in[x]];
    }
    // The buffer's rows are packed with no padding, so the stride passed is just the width.
    target.WriteScanlines(r, count, rows.data(), width);
  }
}

// The lowest and highest value of a 16-bit image; 0 and 0 for an empty one.
std::array<uint16_t, 2> ValueRange(const TBigBitmap& source) {
  if (source.GetEmpty()) return {0, 0};
  // The minimum starts at the highest value and the maximum at zero, so the first pixel sets both.
  uint16_t lo = std::numeric_limits<uint16_t>::max();
  uint16_t hi = 0;
  const int width = source.GetWidth();
  for (int r = 0; r < source.GetHeight(); ++r) {
    const auto* row = reinterpret_cast<const uint16_t*>(source.GetScanline(r));
    for (int x = 0; x < width; ++x) {
      lo = std::min(lo, row[x]);
      hi = std::max(hi, row[x]);
    }
  }
  return {lo, hi};
}

}  // namespace

// `centre` and `width` are both in and out. A nonzero width gives the range centre ± |width|/2;
// for example, centre 1000 and width 401 give 800..1200. A zero width takes the range from the
// data and writes it back: data 100..900 gives width 800 and centre 500.
std::vector<uint8_t> WindowLevels(const TBigBitmap& source, int& centre, int& width) {
  int64_t lo;
  int64_t hi;
  if (width != 0) {
    int64_t half = std::abs(int64_t{width}) / 2;
    lo = centre - half;
    hi = centre + half;
  } else {
    auto [low, high] = ValueRange(source);
    lo = low;
    hi = high;
    width = static_cast<int>(hi - lo);
    centre = static_cast<int>(lo + width / 2);
  }
  std::vector<uint8_t> table(65536);
  for (int64_t v = 0; v < 65536; ++v) {
    // Values below the range give 0 and values above it give 255. An empty range (hi == lo, as
    // with width 1) sends its one value to 0, which avoids dividing by zero.
    if (v < lo || (v == lo && hi == lo)) {
      table[v] = 0;
    } else if (v > hi) {
      table[v] = 255;
    } else {
      // The mapping is linear and truncated. For example, range 800..1200 and value 1000 give 200
      // × 255 / 400 = 127.5, stored as 127.
      table[v] = static_cast<uint8_t>(static_cast<double>(v - lo) * 255.0 / static_cast<double>(hi - lo));
    }
  }
  return table;
}

std::unique_ptr<TBigBitmap> Scale16To8(const TBigBitmap& source, int& kind, int& centre, int& width) {
  if (source.GetPixelFormat() != pf16bit) return nullptr;
  auto target = NewEightBitImage(source.GetWidth(), source.GetHeight(),
                                 kind == 2 ? CreateFirePalette() : CreateGrayPalette());
  // An empty source returns an empty target and leaves `centre` and `width` untouched.
  if (source.GetEmpty()) return target;
  // Every 16-bit value maps through one table, so each pixel costs a lookup.
  MapRows(source, *target, WindowLevels(source, centre, width));
  return target;
}

std::unique_ptr<TBigBitmap> BitPlanes16to8(const TBigBitmap& source, uint16_t mask) {
  if (source.GetPixelFormat() != pf16bit) return nullptr;
  auto target = NewEightBitImage(source.GetWidth(), source.GetHeight(), CreateGrayPalette());
  if (!source.GetEmpty()) MapRows(source, *target, BitPlaneTable(mask));
  return target;
}

// One byte for each 16-bit value, so MapRows turns a whole image through a lookup per pixel.
std::vector<uint8_t> BitPlaneTable(uint16_t mask) {
  std::vector<uint8_t> table(65536);
  for (uint32_t v = 0; v < 65536; ++v) table[v] = PackMaskedBits(v, mask);
  return table;
}

// Swaps the first and third byte of each of `count` 3-byte pixels in place.
void ByteSwapChannel(uint8_t* row, int count) {
  for (int i = 0; i < count; ++i, row += 3) std::swap(row[0], row[2]);
}

void SwapRBColorChannels(TBigBitmap& bitmap) {
  // Only non-empty 24-bit images are changed; every other format returns at once.
  if (bitmap.GetPixelFormat() != pf24bit || bitmap.GetEmpty()) return;
  const int width = bitmap.GetWidth();
  const int height = bitmap.GetHeight();
  TRowProgress progress(bitmap, height, "Swapping...");
  progress.Start("Start Swapping", TRect{0, 0, width, 0});
  for (int r = 0; r < height; ++r) {
    ByteSwapChannel(bitmap.GetScanline(r), width);
    progress.Step(1, TRect{0, 0, width, r});
  }
  progress.End(0, "All Done", TRect{0, 0, width, height});
}

void CopyBitmapRect(const TBigBitmap& source, int left, int top, TBigBitmap& target, int toX, int toY, int width,
                    int height) {
  target.GetHandle();  // a private store to write into
  auto fromColors = source.ColorTable();
  auto toColors = target.ColorTable();
  // Each side's layout is built with its own colour table, so source and target may differ in
  // depth and colours.
  CopyRectangle(LayoutOf(source.Description(), fromColors.data(), static_cast<uint32_t>(fromColors.size())),
                source.Description(), left, top,
                LayoutOf(target.Description(), toColors.data(), static_cast<uint32_t>(toColors.size())),
                target.Description(), toX, toY, width, height);
}

// The source is split into a grid of `columns` × `rows` cells numbered row by row. Non-positive
// counts become 1 and a negative index becomes 0. For example, a 100×60 source with 3 columns and
// 2 rows has 33×30 cells, and index 4 starts at (33, 30).
void AssignBitmapCell(const TBigBitmap* source, TBigBitmap* target, int columns, int index, int rows) {
  if (source == nullptr || target == nullptr) return;
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  index = std::max(index, 0);
  const int cellWidth = source->GetWidth() / columns;
  const int cellHeight = source->GetHeight() / rows;
  // An empty target first takes the source's pixel format and colour table, so the cell keeps its
  // depth and colours.
  if (target->GetEmpty() && !source->GetEmpty()) {
    target->SetPixelFormat(source->GetPixelFormat());
    auto colors = source->ColorTable();
    if (!colors.empty()) target->SetPalette(ColorTableToPalette(colors.data(), static_cast<uint32_t>(colors.size())));
  }
  if (target->GetWidth() != cellWidth) target->SetWidth(cellWidth);
  if (target->GetHeight() != cellHeight) target->SetHeight(cellHeight);
  // After resizing, an empty source or a zero-sized cell leaves nothing to copy.
  if (source->GetEmpty() || target->GetEmpty()) return;

  const int left = cellWidth * (index % columns);
  const int top = cellHeight * (index / columns);
  // A cell past the source's last row or column copies what overlaps.
  const int width = std::min(cellWidth, source->GetWidth() - left);
  const int height = std::min(cellHeight, source->GetHeight() - top);
  CopyBitmapRect(*source, left, top, *target, 0, 0, width, height);
  // Called once after the copy, so a single change is reported for the whole cell.
  target->Changed();
}
