/*
 * Turns the user's RAW geometry into byte counts and decides whether it fits the file, with every
 * product in 64 bits. RawGridBytes is the shared core; the header guess, the fit check and the
 * smaller-than-file question all compare its result with the file size. CutRawFrames then splits
 * the loaded grid into its frames.
 */
#include "RawRules.h"

#include <limits>

namespace {

constexpr int64_t MaxSide = std::numeric_limits<int32_t>::max();

}  // namespace

int RawDepthBits(int index) {
  static constexpr int Bits[] = {1, 7, 8, 12, 16, 24, 32};
  // Any index outside 0 … 6 counts as 8 bits.
  return index >= 0 && index < 7 ? Bits[index] : 8;
}

std::optional<int64_t> RawGridBytes(const TRawGeometry& g) {
  // A non-positive size or count yields 0 bytes, not nullopt.
  if (g.Width <= 0 || g.Height <= 0 || g.Columns <= 0 || g.Rows <= 0) return int64_t{0};
  // Checked by division, so Width × Columns above 2^31 − 1 is refused before the product is
  // formed.
  if (g.Width > MaxSide / g.Columns || g.Height > MaxSide / g.Rows) return std::nullopt;
  const int64_t width = g.Width * g.Columns;
  const int64_t height = g.Height * g.Rows;
  // Both below 2^31, so the product cannot overflow; no image holds more pixels.
  if (width * height > MaxImagePixels) return std::nullopt;
  return RawRowBytes(width, g.Bits) * height;
}

std::optional<int64_t> GuessRawHeader(int64_t fileSize, const TRawGeometry& geometry) {
  const std::optional<int64_t> bytes = RawGridBytes(geometry);
  if (!bytes || *bytes > fileSize) return std::nullopt;
  // If the grid's rows take 3,000,000 bytes, a 3,000,100-byte file gives a header of 100.
  return fileSize - *bytes;
}

TRawFit CheckRawGeometry(int64_t fileSize, const TRawGeometry& g) {
  // Checked by division to avoid overflow: 200 × 100 fails (16384 / 100 = 163), while 128 × 128 =
  // 16384 passes.
  if (g.Columns > 0 && g.Rows > 0 && g.Columns > RawMaxFrames / g.Rows) return TRawFit::TooManyFrames;
  if (g.Width <= 0 || g.Height <= 0 || g.Columns <= 0 || g.Rows <= 0 || g.Header < 0 || fileSize <= 0)
    return TRawFit::BiggerThanFile;
  const std::optional<int64_t> bytes = RawGridBytes(g);
  // Subtracting the header from the file size, rather than adding it to the rows, keeps the
  // comparison from overflowing.
  if (!bytes || g.Header > fileSize || *bytes > fileSize - g.Header) return TRawFit::BiggerThanFile;
  return TRawFit::Fits;
}

const char* RawFitText(TRawFit fit) {
  switch (fit) {
    case TRawFit::Fits: return nullptr;
    case TRawFit::BiggerThanFile: return SImageBiggerThanFile;
    case TRawFit::TooManyFrames: return STooManyFrames;
  }
  return nullptr;
}

bool RawSmallerThanFile(int64_t fileSize, const TRawGeometry& geometry) {
  const std::optional<int64_t> bytes = RawGridBytes(geometry);
  return bytes && geometry.Header >= 0 && geometry.Header + *bytes < fileSize;
}

std::vector<std::unique_ptr<TBigBitmap>> CutRawFrames(const TBigBitmap& grid, int columns, int rows,
                                                      const std::function<bool(int)>& step) {
  std::vector<std::unique_ptr<TBigBitmap>> frames;
  for (int n = 0; n < columns * rows; ++n) {
    // An empty frame takes the grid's pixel format and colours.
    auto frame = std::make_unique<TBigBitmap>();
    AssignBitmapCell(&grid, frame.get(), columns, n, rows);
    frames.push_back(std::move(frame));
    // The frame that was just cut stays in the result even when the cutting stops here.
    if (step && !step(n)) break;
  }
  return frames;
}
