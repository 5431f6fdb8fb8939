// Image channel to transform array and back.

#include "Ir_stuff.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

bool UsableFormat(TPixelFormat format) { return format == pf8bit || format == pf16bit || format == pf24bit; }

// Byte offset of a channel inside a 24-bit pixel (blue, green, red).
int ChannelOffset(int channel) {
  switch (channel) {
    case 1: return 2;
    case 2: return 1;
    default: return 0;
  }
}

// Which samples of a row the array takes: the pixel format, and the byte of
// the channel inside a 24-bit pixel.
struct TSampleReader {
  TPixelFormat Format;
  int Offset;
};

// Raised-cosine fall from 1 (k = 0) through 0.5 (k = margin) to 0 (k = 2·margin).
std::vector<float> Taper(int margin) {
  const float step = margin > 0 ? static_cast<float>(1.5707963267948966 / margin) : 0.0f;
  std::vector<float> table(2 * static_cast<size_t>(margin) + 1);
  for (size_t k = 0; k < table.size(); ++k)
    table[k] = static_cast<float>((std::cos(static_cast<double>(k) * step) + 1.0) * 0.5);
  return table;
}

// Where array column j (or row i) takes its values from: inside the image one
// index; in a margin two indices with their weights.
struct TSource {
  int First = 0;
  int Second = 0;
  float FirstWeight = 1;
  float SecondWeight = 0;
  bool Inside = true;
};

// The column choices of the margins. Next to the left edge the margin mirrors
// about column 0 (p = 1, 2, …); next to the right edge it repeats the last
// column (q = W − 1, W − 2, …); outwards the two cross-fade so that both
// margins meet with equal weights. In a margin at least as wide as the image
// a distance that is a multiple of W would name column W, past the image;
// column 0 is used there instead ((W − p) mod W).
std::vector<TSource> ColumnSources(int n, int width, int c, const std::vector<float>& taper) {
  std::vector<TSource> sources(static_cast<size_t>(n));
  const int lastCol = c + width - 1;
  for (int j = 0; j < n; ++j) {
    TSource& s = sources[static_cast<size_t>(j)];
    if (j < c || j > lastCol) {
      const bool left = j < c;
      const int a = left ? c - j : j - lastCol;
      s.Inside = false;
      s.First = a % width;
      s.Second = (width - s.First) % width;
      s.FirstWeight = taper[static_cast<size_t>(left ? a : 2 * c - a)];
      s.SecondWeight = taper[static_cast<size_t>(left ? 2 * c - a : a)];
    } else {
      s.First = j - c;
    }
  }
  return sources;
}

// The row choices: the mirror row t := a mod H and its partner H − 1 − t.
std::vector<TSource> RowSources(int n, int height, int dv, const std::vector<float>& taper) {
  std::vector<TSource> sources(static_cast<size_t>(n));
  const int lastRow = dv + height - 1;
  for (int i = 0; i < n; ++i) {
    TSource& s = sources[static_cast<size_t>(i)];
    if (i < dv || i > lastRow) {
      const bool top = i < dv;
      const int a = top ? dv - i : i - lastRow;
      s.Inside = false;
      s.First = a % height;
      s.Second = height - 1 - s.First;
      s.FirstWeight = taper[static_cast<size_t>(top ? a : 2 * dv - a)];
      s.SecondWeight = taper[static_cast<size_t>(top ? 2 * dv - a : a)];
    } else {
      s.First = i - dv;
    }
  }
  return sources;
}

// One image row stretched to the array's width: the image's samples inside,
// the cross-faded column pairs in the margins (each rounded to a float).
// `sample` reads sample x of a row of one pixel format.
template <typename TRead>
void ExtendRowWith(const uint8_t* row, TRead sample, const std::vector<TSource>& columns, float* out) {
  const size_t n = columns.size();
  for (size_t j = 0; j < n; ++j) {
    const TSource& s = columns[j];
    if (s.Inside) {
      out[j] = sample(row, s.First);
    } else {
      out[j] = static_cast<float>(static_cast<double>(sample(row, s.First)) * s.FirstWeight +
                                  static_cast<double>(sample(row, s.Second)) * s.SecondWeight);
    }
  }
}

// The same with the reader's format chosen once per row.
void ExtendRow(const uint8_t* row, const TSampleReader& sample, const std::vector<TSource>& columns, float* out) {
  switch (sample.Format) {
    case pf8bit:
      return ExtendRowWith(row, [](const uint8_t* p, int x) { return float(p[x]); }, columns, out);
    case pf16bit:
      return ExtendRowWith(row, [](const uint8_t* p, int x) { return float(p[2 * x] | (p[2 * x + 1] << 8)); },
                           columns, out);
    default: {
      const int offset = sample.Offset;
      return ExtendRowWith(row, [offset](const uint8_t* p, int x) { return float(p[3 * x + offset]); }, columns, out);
    }
  }
}

bool DimensionOk(const TBigBitmap& image, const TComplex2D& array, int nx, int ny) {
  const int w = image.GetWidth();
  const int h = image.GetHeight();
  return !(nx < w || ny < h || w < 1 || h < 1) && array.Rows() >= ny && array.FloatsPerRow() / 2 >= nx;
}

}  // namespace

void ShowDimensionError(const TShowMessage& show) {
  if (show) show(SDimensionErrorText, SDimensionErrorCaption);
}

bool ImageToComplex(const TBigBitmap& image, TComplex2D& array, int channel, int nx, int ny,
                    const TShowMessage& show) {
  if (!DimensionOk(image, array, nx, ny)) {
    ShowDimensionError(show);
    return false;
  }
  const TPixelFormat format = image.GetPixelFormat();
  if (!UsableFormat(format)) return false;
  const int w = image.GetWidth();
  const int h = image.GetHeight();
  const TSampleReader sample{format, ChannelOffset(channel)};

  const int c = (nx - w + 1) / 2;
  const int dv = (ny - h + 1) / 2;
  const std::vector<TSource> columns = ColumnSources(nx, w, c, Taper(c));
  const std::vector<TSource> rows = RowSources(ny, h, dv, Taper(dv));
  const int n = nx;

  // Every array row depends on the image alone, so the rows are shared out.
  ForRowSlices(ny, nx, [&](int begin, int end) {
    std::vector<float> first(static_cast<size_t>(n));
    std::vector<float> second(static_cast<size_t>(n));
    for (int i = begin; i < end; ++i) {
      const TSource& s = rows[static_cast<size_t>(i)];
      float* out = array.Row(i);
      ExtendRow(image.GetScanline(s.First), sample, columns, first.data());
      if (s.Inside) {
        for (int j = 0; j < n; ++j) {
          out[2 * j] = first[static_cast<size_t>(j)];
          out[2 * j + 1] = 0.0f;
        }
      } else {
        ExtendRow(image.GetScanline(s.Second), sample, columns, second.data());
        for (int j = 0; j < n; ++j) {
          out[2 * j] = static_cast<float>(static_cast<double>(first[static_cast<size_t>(j)]) * s.FirstWeight +
                                          static_cast<double>(second[static_cast<size_t>(j)]) * s.SecondWeight);
          out[2 * j + 1] = 0.0f;
        }
      }
    }
  });
  return true;
}

namespace {

// v + 0.5 truncated towards zero, clamped to 0 … top; a value that is not
// a number gives 0. (The truncation is the conversion to an integer, taken
// only inside the range.)
template <int Top>
inline int RoundedSample(float v) {
  const double t = static_cast<double>(v) + 0.5;
  if (!(t >= 1.0)) return 0;
  return t >= Top ? Top : static_cast<int>(t);
}

}  // namespace

bool ComplexToImage(const TComplex2D& array, TBigBitmap& image, int channel, int nx, int ny,
                    const TShowMessage& show) {
  if (!DimensionOk(image, array, nx, ny)) {
    ShowDimensionError(show);
    return false;
  }
  const TPixelFormat format = image.GetPixelFormat();
  if (!UsableFormat(format)) return false;
  const int w = image.GetWidth();
  const int h = image.GetHeight();
  const int c = (nx - w + 1) / 2;
  const int dv = (ny - h + 1) / 2;
  const int offset = ChannelOffset(channel);

  // The first writable row makes the image's pixels its own (a shared image
  // is copied then), so the workers below only ever find them unshared.
  image.GetScanline(0);
  ForRowSlices(h, w, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const float* in = array.Row(dv + y) + 2 * c;
      uint8_t* row = image.GetScanline(y);
      if (format == pf16bit) {
        for (int x = 0; x < w; ++x) {
          const int value = RoundedSample<65535>(in[2 * x]);
          row[2 * x] = static_cast<uint8_t>(value);
          row[2 * x + 1] = static_cast<uint8_t>(value >> 8);
        }
      } else if (format == pf8bit) {
        for (int x = 0; x < w; ++x) row[x] = static_cast<uint8_t>(RoundedSample<255>(in[2 * x]));
      } else if (channel == 0) {
        for (int x = 0; x < w; ++x) std::memset(row + 3 * x, RoundedSample<255>(in[2 * x]), 3);
      } else {
        for (int x = 0; x < w; ++x) row[3 * x + offset] = static_cast<uint8_t>(RoundedSample<255>(in[2 * x]));
      }
    }
  });
  return true;
}
