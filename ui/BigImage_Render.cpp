// The screen's view of an image: a rectangle of a TBigBitmap sampled to the
// shown size and turned into a QImage. Only the requested piece is read, so the
// cost follows the size of the window, never the size of the image.

#include "ui/BigImage.h"

#include "Biggraphics/RowOps.h"

#include <QPainter>

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace {

// Source coordinate of each of `count` target positions from `first` on, when
// `sourceLength` pixels from `origin` are shown as `targetLength`: nearest
// pixel, origin + floor(i × sourceLength ÷ targetLength).
std::vector<int> SampleIndex(int origin, int sourceLength, int targetLength, int first, int count) {
  std::vector<int> index(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    index[static_cast<size_t>(i)] =
        origin + static_cast<int>(int64_t{first + i} * sourceLength / targetLength);
  return index;
}

// The colours of an indexed image: its colour table, gray where it has none.
QList<QRgb> IndexedColors(const TBigBitmap& image, int bits) {
  const int count = 1 << bits;
  QList<QRgb> colors(count);
  for (int i = 0; i < count; ++i) {
    int gray = i * 255 / (count - 1);
    colors[i] = qRgb(gray, gray, gray);
  }
  const std::vector<TRGBQuad> table = image.ColorTable();
  for (size_t i = 0; i < table.size() && i < static_cast<size_t>(count); ++i)
    colors[static_cast<int>(i)] = qRgb(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
  return colors;
}

// The gray table of 16-bit images under one mask. Painting asks for it again
// and again with the same mask, so the last one is kept.
const std::vector<uint8_t>& BitPlaneLookup(uint32_t mask) {
  thread_local uint16_t cachedMask = 0;
  thread_local std::vector<uint8_t> table;
  // Values have 16 bits, so mask bits above them only ever contribute zeros,
  // and they come after every lower bit in the packing order.
  const auto low = static_cast<uint16_t>(mask & 0xFFFF);
  if (table.empty() || low != cachedMask) {
    table = BitPlaneTable(low);
    cachedMask = low;
  }
  return table;
}

// Converts the pixels at columns `xs` of rows `ys`, all inside the image, into
// a QImage of xs.size() × ys.size(). `identity` says the columns are
// consecutive (1:1 horizontally), which lets rows be copied or mapped in a
// straight run.
QImage Convert(const TBigBitmap& image, std::span<const int> xs, std::span<const int> ys, bool identity,
              const TValueView* view) {
  const int width = static_cast<int>(xs.size());
  const int height = static_cast<int>(ys.size());
  const TPixelFormat format = image.GetPixelFormat();
  const bool viewed = format == pf16bit && view != nullptr;

  QImage::Format outFormat;
  switch (format) {
    case pf1bit: outFormat = QImage::Format_Mono; break;
    case pf4bit:
    case pf8bit: outFormat = QImage::Format_Indexed8; break;
    case pf16bit: outFormat = viewed ? QImage::Format_Indexed8 : QImage::Format_Grayscale8; break;
    case pf32bit: outFormat = QImage::Format_Grayscale8; break;
    default: outFormat = QImage::Format_RGB32; break;
  }
  QImage out(width, height, outFormat);
  if (out.isNull()) return out;
  if (format == pf1bit) out.setColorTable(IndexedColors(image, 1));
  if (format == pf4bit) out.setColorTable(IndexedColors(image, 4));
  if (format == pf8bit) out.setColorTable(IndexedColors(image, 8));
  if (viewed) out.setColorTable(view->Colors);
  if (outFormat == QImage::Format_RGB32 && format != pf24bit) {
    out.fill(Qt::white);
    return out;
  }

  const std::vector<uint8_t>* grays =
      viewed ? &view->Levels : format == pf16bit ? &BitPlaneLookup(image.GetBitMask()) : nullptr;
  const uint32_t mask = image.GetBitMask();
  const int x0 = xs.empty() ? 0 : xs.front();
  const auto rowBytes = static_cast<size_t>(out.bytesPerLine());

  for (int j = 0; j < height; ++j) {
    uint8_t* target = out.scanLine(j);
    // Enlarged rows repeat: copy the row just made instead of sampling again.
    if (j > 0 && ys[static_cast<size_t>(j)] == ys[static_cast<size_t>(j) - 1]) {
      std::memcpy(target, out.constScanLine(j - 1), rowBytes);
      continue;
    }
    const uint8_t* row = image.GetScanline(ys[static_cast<size_t>(j)]);
    switch (format) {
      case pf1bit:
        if (identity && x0 % 8 == 0) {
          std::memcpy(target, row + x0 / 8, static_cast<size_t>(width + 7) / 8);
        } else {
          std::memset(target, 0, rowBytes);
          for (int i = 0; i < width; ++i) {
            const int x = xs[static_cast<size_t>(i)];
            if ((row[x >> 3] >> (7 - (x & 7))) & 1) target[i >> 3] |= static_cast<uint8_t>(0x80 >> (i & 7));
          }
        }
        break;
      case pf4bit:
        for (int i = 0; i < width; ++i) {
          const int x = xs[static_cast<size_t>(i)];
          target[i] = (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
        }
        break;
      case pf8bit:
        if (identity) {
          std::memcpy(target, row + x0, static_cast<size_t>(width));
        } else {
          for (int i = 0; i < width; ++i) target[i] = row[xs[static_cast<size_t>(i)]];
        }
        break;
      case pf16bit: {
        const auto* values = reinterpret_cast<const uint16_t*>(row);
        const uint8_t* table = grays->data();
        if (identity) {
          const uint16_t* run = values + x0;
          for (int i = 0; i < width; ++i) target[i] = table[run[i]];
        } else {
          for (int i = 0; i < width; ++i) target[i] = table[values[xs[static_cast<size_t>(i)]]];
        }
        break;
      }
      case pf32bit: {
        const auto* values = reinterpret_cast<const uint32_t*>(row);
        for (int i = 0; i < width; ++i) target[i] = PackMaskedBits(values[xs[static_cast<size_t>(i)]], mask);
        break;
      }
      case pf24bit: {
        auto* pixels = reinterpret_cast<QRgb*>(target);
        if (identity) {
          const uint8_t* p = row + size_t{3} * static_cast<size_t>(x0);
          for (int i = 0; i < width; ++i, p += 3) pixels[i] = 0xFF000000u | p[2] << 16 | p[1] << 8 | p[0];
        } else {
          for (int i = 0; i < width; ++i) {
            const uint8_t* p = row + size_t{3} * static_cast<size_t>(xs[static_cast<size_t>(i)]);
            pixels[i] = 0xFF000000u | p[2] << 16 | p[1] << 8 | p[0];
          }
        }
        break;
      }
      default: break;
    }
  }
  return out;
}

// The run [first, last) of a non-decreasing index whose values lie in 0 … limit − 1.
std::pair<size_t, size_t> InsideRun(const std::vector<int>& index, int limit) {
  auto first = std::lower_bound(index.begin(), index.end(), 0);
  auto last = std::lower_bound(first, index.end(), limit);
  return {static_cast<size_t>(first - index.begin()), static_cast<size_t>(last - index.begin())};
}

}  // namespace

QImage RenderRegion(const TBigBitmap& image, const QRect& source, const QSize& target) {
  return RenderRegion(image, source, target, QRect(QPoint(0, 0), target));
}

QImage RenderRegion(const TBigBitmap& image, const QRect& source, const QSize& target, const QRect& part) {
  return RenderRegion(image, source, target, part, nullptr);
}

TValueView WindowView(const TBigBitmap& image, int kind, int& centre, int& width) {
  TValueView view;
  view.Levels = WindowLevels(image, centre, width);
  view.Centre = centre;
  view.Width = width;
  view.Kind = kind == 2 ? 2 : 1;
  const std::unique_ptr<TPalette> palette = kind == 2 ? CreateFirePalette() : CreateGrayPalette();
  for (const TPaletteEntry& entry : palette->Entries) view.Colors.append(qRgb(entry.peRed, entry.peGreen, entry.peBlue));
  return view;
}

QImage RenderRegion(const TBigBitmap& image, const QRect& source, const QSize& target, const QRect& part,
                    const TValueView* view) {
  const QRect piece = part & QRect(QPoint(0, 0), target);
  if (piece.isEmpty()) return {};
  const bool usable = !source.isEmpty() && !image.GetEmpty();
  std::vector<int> xs;
  std::vector<int> ys;
  std::pair<size_t, size_t> columns{0, 0};
  std::pair<size_t, size_t> rows{0, 0};
  if (usable) {
    xs = SampleIndex(source.left(), source.width(), target.width(), piece.left(), piece.width());
    ys = SampleIndex(source.top(), source.height(), target.height(), piece.top(), piece.height());
    columns = InsideRun(xs, image.GetWidth());
    rows = InsideRun(ys, image.GetHeight());
  }
  const bool identity = source.width() == target.width();
  if (columns.first == 0 && columns.second == xs.size() && rows.first == 0 && rows.second == ys.size() &&
      usable)
    return Convert(image, xs, ys, identity, view);

  // Part of the piece falls outside the image (or there is nothing to show):
  // that part is white.
  QImage out(piece.size(), QImage::Format_RGB32);
  if (out.isNull()) return out;
  out.fill(Qt::white);
  if (columns.second > columns.first && rows.second > rows.first) {
    const std::span<const int> insideX(xs.data() + columns.first, columns.second - columns.first);
    const std::span<const int> insideY(ys.data() + rows.first, rows.second - rows.first);
    QPainter painter(&out);
    painter.drawImage(static_cast<int>(columns.first), static_cast<int>(rows.first),
                      Convert(image, insideX, insideY, identity, view));
  }
  return out;
}
