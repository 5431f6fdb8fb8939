#include "DisplayWindow.h"

#include "Workers.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr size_t ValueCount = 65536;
// Rows of at least this many pixels go to a helper; fewer are not worth one.
constexpr int64_t PixelsPerWorker = 1 << 20;

// Counts the values of rows [first, last) into `counts`. Two tables take
// alternate pixels, so a run of equal values does not wait on one counter.
template <typename TCount>
void CountRows(const TBigBitmap& image, int first, int last, TCount* even, TCount* odd) {
  const int width = image.GetWidth();
  for (int r = first; r < last; ++r) {
    const auto* row = reinterpret_cast<const uint16_t*>(image.GetScanline(r));
    int x = 0;
    for (; x + 1 < width; x += 2) {
      ++even[row[x]];
      ++odd[row[x + 1]];
    }
    if (x < width) ++even[row[x]];
  }
}

template <typename TCount>
std::vector<uint64_t> CountValues(const TBigBitmap& image) {
  const int height = image.GetHeight();
  const int64_t pixels = int64_t{image.GetWidth()} * height;
  const int workers = Fourier::WorkersFor(pixels, PixelsPerWorker);
  // Several bands a worker, so a worker held up by other programs leaves
  // its share to the others.
  const int bands = std::min(height, workers * 8);
  std::vector<std::vector<TCount>> tables(static_cast<size_t>(workers), std::vector<TCount>(2 * ValueCount));
  const std::array<int, 1> phases{bands};
  Fourier::ParallelPhases(phases, workers, [&](int, int band, int worker) {
    TCount* table = tables[static_cast<size_t>(worker)].data();
    CountRows(image, static_cast<int>(int64_t{height} * band / bands),
              static_cast<int>(int64_t{height} * (band + 1) / bands), table, table + ValueCount);
  });
  std::vector<uint64_t> counts(ValueCount);
  for (const std::vector<TCount>& table : tables)
    for (size_t v = 0; v < ValueCount; ++v) counts[v] += uint64_t{table[v]} + table[v + ValueCount];
  return counts;
}

// The value of rank `rank` (0 = the lowest) among the counted values.
int ValueOfRank(const std::vector<uint64_t>& counts, uint64_t rank) {
  uint64_t seen = 0;
  for (size_t v = 0; v < counts.size(); ++v) {
    seen += counts[v];
    if (seen > rank) return static_cast<int>(v);
  }
  return static_cast<int>(counts.size()) - 1;
}

TDisplayWindow WindowOver(int lo, int hi, TWindowSpan span) {
  TDisplayWindow window;
  // A flat image gets a window of width 2 around its value, which shows it
  // mid-gray; a window of no width would ask for the automatic range.
  window.Width = hi == lo ? 2 : hi - lo;
  window.Centre = hi == lo ? lo : lo + window.Width / 2;
  window.Span = span;
  return window;
}

}  // namespace

std::vector<uint64_t> ValueHistogram(const TBigBitmap& image) {
  if (image.GetPixelFormat() != pf16bit || image.GetEmpty()) return std::vector<uint64_t>(ValueCount);
  // Each counter sees at most every pixel, so 32 bits do for all but the
  // very largest images.
  const int64_t pixels = int64_t{image.GetWidth()} * image.GetHeight();
  if (pixels <= std::numeric_limits<uint32_t>::max()) return CountValues<uint32_t>(image);
  return CountValues<uint64_t>(image);
}

std::optional<TDisplayWindow> WindowOfHistogram(const std::vector<uint64_t>& counts) {
  uint64_t total = 0;
  for (uint64_t count : counts) total += count;
  if (total == 0) return std::nullopt;
  const int lowest = ValueOfRank(counts, 0);
  const int highest = ValueOfRank(counts, total - 1);
  if (highest <= 255) return std::nullopt;
  const auto clipped = static_cast<uint64_t>(static_cast<double>(total) * ClipFraction);
  const int low = ValueOfRank(counts, clipped);
  const int high = ValueOfRank(counts, total - 1 - clipped);
  if (2 * int64_t{high - low} < int64_t{highest - lowest}) return WindowOver(low, high, TWindowSpan::Clipped);
  return WindowOver(lowest, highest, TWindowSpan::Full);
}

std::optional<TDisplayWindow> FirstDisplayWindow(const TBigBitmap& image, bool displayStored) {
  if (displayStored || image.GetPixelFormat() != pf16bit) return std::nullopt;
  return WindowOfHistogram(ValueHistogram(image));
}

const char* WindowSpanName(TWindowSpan span) { return span == TWindowSpan::Clipped ? "0.1-99.9%" : "min-max"; }

std::string ScaledComment(int centre, int width) {
  return std::string(SScaledCaption) + ": Centre -" + std::to_string(centre) + "; Width - " + std::to_string(width);
}

int WindowWidthToApply(int centre, int width) { return width == 0 && centre != 0 ? 1 : width; }
