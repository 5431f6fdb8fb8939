#include "geometry.h"

#include "Biggraphics/Palette.h"
#include "Workers.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Pooling gives a second worker at least this much to copy: below it the
// start of the worker costs more than it saves.
constexpr int64_t MinPoolingBytesPerWorker = int64_t{4} << 20;

int PixelBytes(TPixelFormat format) {
  switch (format) {
    case pf8bit: return 1;
    case pf16bit: return 2;
    case pf24bit: return 3;
    default: return 0;
  }
}

// Refuses sizes that no image can have before any store is made for them.
void CheckImageSize(int64_t width, int64_t height) {
  if (width > INT_MAX || height > INT_MAX || width * height > MaxImagePixels)
    throw EInvalidGraphicOperation("Image too large: " + std::to_string(width) + " x " + std::to_string(height));
}

// Gives `image` a fresh store of `like`'s format with its bit mask and colour
// table, of the given size.
void MakeImageLike(TBigBitmap& image, const TBigBitmap& like, int width, int height) {
  image.Assign(nullptr);
  image.SetPixelFormat(like.GetPixelFormat());
  if (like.GetPixelFormat() == pf16bit) image.SetBitMask(like.GetBitMask());
  auto table = like.ColorTable();
  if (!table.empty()) image.SetPalette(ColorTableToPalette(table.data(), static_cast<uint32_t>(table.size())));
  image.SetWidth(width);
  image.SetHeight(height);
}

std::array<uint8_t, 3> FillPixel(uint8_t fill0, uint8_t fill1, uint8_t fill2) { return {fill0, fill1, fill2}; }

void FillRow(uint8_t* row, int64_t pixels, int bytes, const std::array<uint8_t, 3>& fill) {
  if (bytes == 1 || (fill[0] == fill[1] && (bytes == 2 || fill[1] == fill[2]))) {
    std::memset(row, fill[0], static_cast<size_t>(pixels * bytes));
    return;
  }
  for (int64_t i = 0; i < pixels; ++i) std::memcpy(row + i * bytes, fill.data(), static_cast<size_t>(bytes));
}

// Copies `image` into `canvas` with its top-left pixel at (left, top) of the
// canvas, clipped to the canvas; asks the query before each row when given.
bool Paste(const TBigBitmap& image, TBigBitmap& canvas, int64_t left, int64_t top, int bytes, void* context,
           TProgressQuery query) {
  const int64_t firstColumn = std::max<int64_t>(0, -left);
  const int64_t lastColumn = std::min<int64_t>(image.GetWidth(), canvas.GetWidth() - left);
  const int64_t firstRow = std::max<int64_t>(0, -top);
  const int64_t lastRow = std::min<int64_t>(image.GetHeight(), canvas.GetHeight() - top);
  for (int64_t r = firstRow; r < lastRow; ++r) {
    if (query != nullptr && query(context)) return false;
    if (firstColumn >= lastColumn) continue;
    std::memcpy(canvas.GetScanline(static_cast<int>(r + top)) + (left + firstColumn) * bytes,
                image.GetScanline(static_cast<int>(r)) + firstColumn * bytes,
                static_cast<size_t>((lastColumn - firstColumn) * bytes));
  }
  return true;
}

}  // namespace

bool PoolImages(const TBigBitmap& x, const TBigBitmap& y, TBigBitmap& result, int horizontal, int vertical,
                bool fit, uint8_t fill0, uint8_t fill1, uint8_t fill2, void* context, TProgressQuery query) {
  const TPixelFormat format = y.GetPixelFormat();
  const int bytes = PixelBytes(format);
  if (bytes == 0) return false;
  const TBigBitmap* pasted = &x;
  TBigBitmap colour;
  if (x.GetPixelFormat() == pf8bit && format == pf24bit) {
    // Each pixel becomes its palette colour (gray for gray images).
    CopyPixels(x, colour);
    colour.SetPixelFormat(pf24bit);
    pasted = &colour;
  } else if (x.GetPixelFormat() != format) {
    return false;
  }

  const int64_t h = horizontal;
  const int64_t v = vertical;
  const int64_t yWidth = y.GetWidth();
  const int64_t yHeight = y.GetHeight();
  const int64_t xWidth = pasted->GetWidth();
  const int64_t xHeight = pasted->GetHeight();
  // Where Y and X lie on the canvas that holds both.
  const int64_t yLeft = std::max<int64_t>(0, -h);
  const int64_t yTop = std::max<int64_t>(0, -v);
  const int64_t xLeft = std::max<int64_t>(0, h);
  const int64_t xTop = std::max<int64_t>(0, v);
  int64_t width = yWidth;
  int64_t height = yHeight;
  int64_t originLeft = yLeft;
  int64_t originTop = yTop;
  if (fit) {
    width = std::max(yLeft + yWidth, xLeft + xWidth);
    height = std::max(yTop + yHeight, xTop + xHeight);
    originLeft = 0;
    originTop = 0;
  }
  CheckImageSize(width, height);

  MakeImageLike(result, y, static_cast<int>(width), static_cast<int>(height));
  const auto fill = FillPixel(fill0, fill1, fill2);
  if (fit && (width != yWidth || height != yHeight))
    for (int r = 0; r < height; ++r) FillRow(result.GetScanline(r), width, bytes, fill);
  if (!Paste(y, result, yLeft - originLeft, yTop - originTop, bytes, context, query)) return false;
  Paste(*pasted, result, xLeft - originLeft, xTop - originTop, bytes, nullptr, nullptr);
  return true;
}

std::string PoolingComment(int horizontal, int vertical) {
  return "Obtained by Image Pooling: Top - " + std::to_string(vertical) + "; Left - " + std::to_string(horizontal) +
         ";";
}

bool ExtractRegion(const TBigBitmap& source, TBigBitmap& destination, int firstRow, int firstColumn, int rows,
                   int columns, int rowStep, int columnStep, uint8_t fill0, uint8_t fill1, uint8_t fill2,
                   void* context, TProgressQuery query) {
  const int bytes = PixelBytes(source.GetPixelFormat());
  if (bytes == 0 || rows < 1 || columns < 1) return false;
  CheckImageSize(columns, rows);
  MakeImageLike(destination, source, columns, rows);
  const auto fill = FillPixel(fill0, fill1, fill2);
  const int64_t sourceRows = source.GetHeight();
  const int64_t sourceColumns = source.GetWidth();
  TProgressCounter counter(IntervalExceeding(int64_t{rows} * columns));
  for (int i = 0; i < rows; ++i) {
    uint8_t* out = destination.GetScanline(i);
    const int64_t sourceRow = firstRow + int64_t{i} * rowStep;
    const bool rowInside = sourceRow >= 0 && sourceRow < sourceRows;
    const uint8_t* in = rowInside ? source.GetScanline(static_cast<int>(sourceRow)) : nullptr;
    for (int64_t j = 0; j < columns;) {
      const int64_t end = j + counter.Span(columns - j);
      const int64_t span = end - j;
      for (; j < end; ++j) {
        const int64_t sourceColumn = firstColumn + j * columnStep;
        if (rowInside && sourceColumn >= 0 && sourceColumn < sourceColumns)
          std::memcpy(out + j * bytes, in + sourceColumn * bytes, static_cast<size_t>(bytes));
        else
          std::memcpy(out + j * bytes, fill.data(), static_cast<size_t>(bytes));
      }
      if (counter.Count(span) && query != nullptr && query(context)) return false;
    }
  }
  return true;
}

namespace {

// A grid row with column step 2: every other pixel from S (from `first` on,
// below `end`), the ones between from D, each byte written once where SSE2
// allows. 8- and 16-bit pixels go 16 bytes at a time: S's pixels widened
// into the low half of each pixel pair, D's odd pixels kept in the high half.
// 24-bit ones go four pixels (12 bytes) at a time: S's two pixels shifted to
// bytes 0–2 and 6–8 and D's bytes between and after them, stored as 16
// bytes whose last four the next block (or the rest of the row) rewrites.
template <int Bytes>
void PoolEveryOther(uint8_t* out, const uint8_t* dRow, const uint8_t* in, int64_t width, int64_t first, int64_t end) {
  std::memcpy(out, dRow, static_cast<size_t>(first * Bytes));
  int64_t j = first;
#if defined(__SSE2__)
  if constexpr (Bytes == 3) {
    const __m128i low = _mm_setr_epi8(-1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i high = _mm_slli_si128(low, 6);
    const __m128i between = _mm_andnot_si128(_mm_or_si128(low, high), _mm_set1_epi8(-1));
    // Six pixels ahead inside both rows: the 8 bytes read from S and the 16
    // written from column j on.
    for (; j + 6 <= end; j += 4, in += 2 * Bytes) {
      const __m128i source = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
      const __m128i placed = _mm_or_si128(_mm_and_si128(source, low), _mm_and_si128(_mm_slli_si128(source, 3), high));
      const __m128i kept = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dRow + j * Bytes)), between);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j * Bytes), _mm_or_si128(placed, kept));
    }
  } else {
    constexpr int64_t Pixels = 16 / Bytes;  // per block; half of them from S
    const __m128i zero = _mm_setzero_si128();
    const __m128i oddPixels =
        Bytes == 1 ? _mm_set1_epi16(static_cast<short>(0xFF00)) : _mm_set1_epi32(static_cast<int>(0xFFFF0000u));
    for (; j + Pixels - 2 < end && j + Pixels <= width; j += Pixels, in += Pixels / 2 * Bytes) {
      const __m128i source = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
      const __m128i widened = Bytes == 1 ? _mm_unpacklo_epi8(source, zero) : _mm_unpacklo_epi16(source, zero);
      const __m128i kept =
          _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dRow + j * Bytes)), oddPixels);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j * Bytes), _mm_or_si128(widened, kept));
    }
  }
#endif
  std::memcpy(out + j * Bytes, dRow + j * Bytes, static_cast<size_t>((width - j) * Bytes));
  for (; j < end; j += 2, in += Bytes) std::memcpy(out + j * Bytes, in, Bytes);
}

// One grid row of the pooling: `out` becomes D's row `dRow` with S's row `sRow`
// written on the grid columns first, first + sx, … below `end` (column j
// takes S's column j div sx). Pixels of a constant size, so each is a plain
// move; with step 1 the grid part is one block and D's row is copied only
// around it.
template <int Bytes>
void PoolGridRow(uint8_t* out, const uint8_t* dRow, const uint8_t* sRow, int64_t width, int64_t first, int64_t end,
                 int64_t sx) {
  if (first >= end) {
    std::memcpy(out, dRow, static_cast<size_t>(width * Bytes));
    return;
  }
  if (sx == 1) {
    std::memcpy(out, dRow, static_cast<size_t>(first * Bytes));
    std::memcpy(out + first * Bytes, sRow + first * Bytes, static_cast<size_t>((end - first) * Bytes));
    std::memcpy(out + end * Bytes, dRow + end * Bytes, static_cast<size_t>((width - end) * Bytes));
    return;
  }
  const uint8_t* in = sRow + (first / sx) * Bytes;
  if (sx == 2) {
    PoolEveryOther<Bytes>(out, dRow, in, width, first, end);
    return;
  }
  std::memcpy(out, dRow, static_cast<size_t>(width * Bytes));
  for (int64_t j = first; j < end; j += sx, in += Bytes) std::memcpy(out + j * Bytes, in, Bytes);
}

// The first index at or after both 0 and `start` that lies on the grid start,
// start + step, ….
int64_t FirstGridIndex(int64_t start, int64_t step) {
  int64_t first = std::max<int64_t>(start, 0);
  if (const int64_t off = (first - start) % step; off != 0) first += step - off;
  return first;
}

}  // namespace

bool PoolingWithStep(const TBigBitmap& s, const TBigBitmap& d, TBigBitmap& r, int firstRow, int firstColumn,
                     int columnStep, int rowStep) {
  const TPixelFormat format = s.GetPixelFormat();
  if (d.GetPixelFormat() != format) throw Exception("PoolingWithStep:different pixelformats");
  const int bytes = PixelBytes(format);
  if (bytes == 0) return false;
  const int64_t sx = std::max(columnStep, 1);
  const int64_t sy = std::max(rowStep, 1);
  const int64_t r0 = firstRow;
  const int64_t c0 = firstColumn;
  const int width = d.GetWidth();
  const int height = d.GetHeight();
  const int64_t sourceRows = s.GetHeight();
  const int64_t sourceColumns = s.GetWidth();
  if (r.GetPixelFormat() != format || r.GetWidth() != width || r.GetHeight() != height || r.GetEmpty())
    MakeImageLike(r, d, width, height);

  // The first grid column, and the grid columns past it, as far as S reaches
  // (column j takes S's column j div sx, which exists while j < S's width · sx).
  const int64_t firstGridColumn = FirstGridIndex(c0, sx);
  const int64_t gridEnd = std::min<int64_t>(width, sourceColumns * sx);
  auto gridRowCopy = bytes == 1 ? &PoolGridRow<1> : bytes == 2 ? &PoolGridRow<2> : &PoolGridRow<3>;

  // Row i takes S's row i div sy where it lies on the grid and S reaches it,
  // and is D's row otherwise. The rows are independent, so both halves of
  // the image are copied at once: one core alone cannot move memory as fast
  // as the machine can. The row addresses are taken first, on this thread,
  // since asking for a writable row may give the result its own store.
  struct TRows {
    uint8_t* Out;
    const uint8_t* D;
    const uint8_t* S;
  };
  std::vector<TRows> rows(static_cast<size_t>(height));
  for (int i = 0; i < height; ++i) {
    const bool gridRow = i >= r0 && (i - r0) % sy == 0 && i / sy < sourceRows;
    rows[static_cast<size_t>(i)] = {r.GetScanline(i), d.GetScanline(i),
                                    gridRow ? s.GetScanline(static_cast<int>(i / sy)) : nullptr};
  }
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytes);
  const int workers = Fourier::WorkersFor(int64_t{height} * static_cast<int64_t>(rowBytes), MinPoolingBytesPerWorker);
  Fourier::ParallelSlices(height, workers, [&](int begin, int end) {
    for (int i = begin; i < end; ++i) {
      const TRows& row = rows[static_cast<size_t>(i)];
      if (row.S != nullptr)
        gridRowCopy(row.Out, row.D, row.S, width, firstGridColumn, gridEnd, sx);
      else
        std::memcpy(row.Out, row.D, rowBytes);
    }
  });
  return true;
}

bool PoolingWithStepPlacesPixels(int sourceWidth, int sourceHeight, int width, int height, int firstRow,
                                 int firstColumn, int columnStep, int rowStep) {
  const int64_t sx = std::max(columnStep, 1);
  const int64_t sy = std::max(rowStep, 1);
  // Source rows and columns grow along the grid, so the first grid row and
  // column decide whether any source pixel is taken.
  const int64_t row = FirstGridIndex(firstRow, sy);
  const int64_t column = FirstGridIndex(firstColumn, sx);
  return row < height && row / sy < sourceHeight && column < std::min<int64_t>(width, int64_t{sourceWidth} * sx);
}
