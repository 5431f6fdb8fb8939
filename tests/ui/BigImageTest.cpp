/*
 * Tests TBigImage, the widget that shows a TBigBitmap, and the free functions it draws with. These
 * cover selection normalising, outline scaling, the marching-ants timer and patterns, and the
 * Canvas bitmap. They also cover RenderRegion across pixel formats and scales, the 16-bit value
 * view, and the widget's painting, outline, rubber band, mouse and picture signals. MakeImage
 * stores values given by StoredValue, while ExpectedPixel and ExpectedColor work out each screen
 * colour independently. SamePixels compares the two and saves both images on a mismatch. AntsPhase
 * is a global that several tests set and read.
 */
#include "ui/BigImage.h"

#include "Biggraphics/GSIImage.h"

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <cstring>
#include <functional>

// Registering TRect lets it be a QTest data column. The operator below lets QVERIFY compare two of
// them.
Q_DECLARE_METATYPE(TRect)

static bool operator==(const TRect& a, const TRect& b) {
  return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

namespace {

QString Text(const TRect& r) {
  return QStringLiteral("(%1, %2, %3, %4)").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom);
}

// A graphic that is not a bitmap.
class TOtherGraphic : public TGraphic {
 public:
  // Non-empty 8×8 and neither loads nor saves anything: just a graphic that is not a bitmap, for
  // Canvas to reject.
  bool GetEmpty() const override { return false; }
  int GetWidth() const override { return 8; }
  int GetHeight() const override { return 8; }
  void LoadFromStream(TStream&) override {}
  void SaveToStream(TStream&) override {}
};

// Test images: every pixel's stored value follows from its position, and the
// colour the screen should show is worked out here from the format's rules.
constexpr int ImageWidth = 21;  // odd, so rows end inside a byte and are padded
constexpr int ImageHeight = 5;

uint32_t StoredValue(TPixelFormat format, int x, int y) {
  switch (format) {
    // Row 0 has only pixel 0 set. Other rows set every pixel where (3x + y) is a multiple of 5.
    case pf1bit: return y == 0 ? (x == 0 ? 1 : 0) : ((x * 3 + y) % 5 == 0);  // first byte 0x80
    case pf4bit: return (x + 3 * y) % 16;
    case pf8bit: return (x * 37 + y * 11) % 256;
    // x << 15 puts x's low bit into bit 15 after the 16-bit mask, so odd columns have the top bit
    // set and the 0x8001 mask sees both ends change.
    case pf16bit: return ((x * 2671 + y * 40499) ^ (x << 15)) & 0xFFFF;
    // Copied as three little-endian bytes this stores blue, then green, then red.
    case pf24bit: return uint32_t(x * 7) | uint32_t(y * 50) << 8 | uint32_t(x * 3 + y * 13) << 16;  // B, G, R
    // x fills the low bits, and the larger term starts at bit 12, where the 0xFF000 mask reads.
    case pf32bit: return uint32_t(x * 97 + y * 1013) << 12 | uint32_t(x);
    default: return 0;
  }
}

QRgb PaletteColor(int bits, uint32_t index) {
  // The two 1-bit colours are neither black nor white, so a picture drawn without its palette
  // would show.
  if (bits == 1) return index ? qRgb(0xA0, 0xB0, 0xC0) : qRgb(0x10, 0x20, 0x30);
  // For 4 and 8 bits: red is the index, green is 255 minus it, and blue is index × 7 mod 256.
  return qRgb(int(index), int(255 - index), int(index * 7 % 256));
}

std::unique_ptr<TPalette> TestPalette(int bits) {
  auto palette = std::make_unique<TPalette>();
  for (uint32_t i = 0; i < (1u << bits); ++i) {
    QRgb c = PaletteColor(bits, i);
    palette->Entries.push_back({uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c)), 0});
  }
  return palette;
}

QRgb Gray(int g) { return qRgb(g, g, g); }

QRgb ExpectedColor(TPixelFormat format, uint32_t mask, uint32_t v) {
  switch (format) {
    case pf1bit: return PaletteColor(1, v);
    case pf4bit: return PaletteColor(4, v);
    case pf8bit: return PaletteColor(8, v);
    case pf16bit:
    case pf32bit:
      // The masks used here: a run of eight bits, and the two ends of a 16-bit word.
      if (mask == 0x8001) return Gray(int((v & 1) | ((v >> 15) & 1) << 1));
      if (mask == 0x0FF0) return Gray(int((v >> 4) & 0xFF));
      if (mask == 0xFF000) return Gray(int((v >> 12) & 0xFF));
      return 0;
    case pf24bit: return qRgb(int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF));
    // Any other format, such as pf15bit in the render table, is expected to show white.
    // StoredValue gives it 0 and MakeImage writes no pixel for it.
    default: return qRgb(255, 255, 255);
  }
}

void MakeImage(TBigBitmap& image, TPixelFormat format, uint32_t mask) {
  const int bits = format == pf1bit ? 1 : format == pf4bit ? 4 : 8;
  image.SetBitMask(mask);
  // Only formats up to pf8bit get a palette of 2, 16 or 256 entries. This relies on the format
  // enumeration's order.
  image.Allocate(format, ImageWidth, ImageHeight, format <= pf8bit ? TestPalette(bits) : nullptr);
  // A new 1-bit store starts black and white whatever palette it is given.
  if (format == pf1bit) image.SetPalette(TestPalette(1));
  image.SetBitMask(mask);
  for (int y = 0; y < ImageHeight; ++y) {
    uint8_t* row = image.GetScanline(y);
    // Clearing the row zeroes the padding, and it gives the OR writes for 1- and 4-bit pixels a
    // clean start.
    std::memset(row, 0, size_t(image.RowBytes()));
    for (int x = 0; x < ImageWidth; ++x) {
      const uint32_t v = StoredValue(format, x, y);
      switch (format) {
        // 1-bit pixels fill each byte from the top bit, so pixel 0 is 0x80. 4-bit pixels put even
        // columns in the high nibble.
        case pf1bit: row[x / 8] |= uint8_t(v << (7 - x % 8)); break;
        case pf4bit: row[x / 2] |= uint8_t(x % 2 ? v : v << 4); break;
        case pf8bit: row[x] = uint8_t(v); break;
        case pf16bit: std::memcpy(row + 2 * x, &v, 2); break;
        case pf24bit: std::memcpy(row + 3 * x, &v, 3); break;
        case pf32bit: std::memcpy(row + 4 * x, &v, 4); break;
        default: break;
      }
    }
  }
}

// The colour of target pixel (i, j) when `source` is shown as `target`:
// nearest source pixel, white outside the image.
QRgb ExpectedPixel(TPixelFormat format, uint32_t mask, const QRect& source, const QSize& target, int i, int j) {
  // Nearest sample by truncating division, with the product in 64 bits. Example: a 21-wide source
  // drawn 8 wide maps target column 7 to 7 × 21 / 8 = 18. A source starting at −4 maps column 0 to
  // −4, which is white.
  const int x = source.left() + int(int64_t{i} * source.width() / target.width());
  const int y = source.top() + int(int64_t{j} * source.height() / target.height());
  if (x < 0 || y < 0 || x >= ImageWidth || y >= ImageHeight) return qRgb(255, 255, 255);
  return ExpectedColor(format, mask, StoredValue(format, x, y));
}

// Compares every pixel; on a mismatch both images land in the build folder.
bool SamePixels(const QImage& actual, const std::function<QRgb(int, int)>& expected, const QString& name) {
  // The reference image is filled as the comparison runs and saved only on a mismatch. Only the
  // first difference is logged, and the alpha byte is ignored.
  QImage reference(actual.size(), QImage::Format_RGB32);
  bool same = true;
  for (int j = 0; j < actual.height(); ++j)
    for (int i = 0; i < actual.width(); ++i) {
      reference.setPixel(i, j, expected(i, j));
      if ((actual.pixel(i, j) & 0xFFFFFF) != (expected(i, j) & 0xFFFFFF)) {
        if (same) qWarning("%s: first difference at (%d, %d): %08x, expected %08x", qPrintable(name), i, j,
                           actual.pixel(i, j), expected(i, j));
        same = false;
      }
    }
  if (!same) {
    // Runs of characters other than letters and digits become underscores, so a data tag becomes a
    // file name in the current folder.
    QString file = QString(name).replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
    actual.save(QDir::current().filePath(file + "_actual.png"));
    reference.save(QDir::current().filePath(file + "_expected.png"));
  }
  return same;
}

// Gives the control a width × height 8-bit gray picture of one gray level.
void GiveGrayPicture(TBigImage& image, int width, int height, uint8_t gray = 0) {
  // The control takes ownership of the bitmap. The gray level defaults to black.
  auto bitmap = std::make_unique<TBigBitmap>();
  bitmap->Allocate(pf8bit, width, height, CreateGrayPalette());
  for (int y = 0; y < height; ++y) std::memset(bitmap->GetScanline(y), gray, size_t(width));
  image.SetPicture(std::move(bitmap));
}

// The outline's dash along a line for each phase: pixel k has colour
// dash[k mod 8], 'W' white, 'B' black.
const char* DashOf(uint8_t phase) {
  // The four keys are the phases NextAntsPhase cycles through, as PhaseCycle checks. Any other
  // phase gives an empty dash.
  switch (phase) {
    case 128: return "BWWWWWBB";
    case 32: return "BBBWWWWW";
    case 8: return "WWBBBWWW";
    case 2: return "WWWWBBBW";
    default: return "";
  }
}

}  // namespace

// Slots ending in _data supply the rows for the slot of the same name. Each row runs that test
// once.
class BigImageTest : public QObject {
  Q_OBJECT

 private slots:
  void SetSelectionNormalises_data();
  void SetSelectionNormalises();
  void OutlineRectScalesFromThePicture_data();
  void OutlineRectScalesFromThePicture();
  void SelectionVisibility_data();
  void SelectionVisibility();
  void TurningTheSelectionOffStopsTheTimer();
  void TimerAdvancesThePhase();
  void AntsDash_data();
  void AntsDash();
  void PhaseCycle();
  void CanvasNeedsABitmap();
  void CanvasInstallsABitmapOfTheControlSize();
  void RenderRegionFormats_data();
  void RenderRegionFormats();
  void RenderRegionPartMatchesTheWhole();
  void RenderRegionLeavesTheStoreShared();
  void ValueViewShowsTheScaledImage_data();
  void ValueViewShowsTheScaledImage();
  void WidgetPaintsThroughTheValueView();
  void WidgetShowsThePicture_data();
  void WidgetShowsThePicture();
  void WidgetDrawsTheOutlineOnAnActiveWindow();
  void OutlineOnlyOnTheActiveSubWindow();
  void RubberBandInvertsThePicture();
  void MouseEventsAreForwarded_data();
  void MouseEventsAreForwarded();
  void PictureNotifications();
};

void BigImageTest::SetSelectionNormalises_data() {
  QTest::addColumn<TRect>("before");
  QTest::addColumn<TRect>("set");
  QTest::addColumn<TRect>("stored");
  // The picture is 200 × 300.
  QTest::newRow("corners ordered") << TRect{} << TRect{110, 220, 10, 20} << TRect{10, 20, 110, 220};
  QTest::newRow("right beyond the width") << TRect{} << TRect{10, 10, 250, 50} << TRect{10, 10, 200, 50};
  QTest::newRow("bottom beyond the height") << TRect{} << TRect{10, 10, 50, 400} << TRect{10, 10, 50, 300};
  QTest::newRow("no lower limit") << TRect{} << TRect{-5, -7, 20, 30} << TRect{-5, -7, 20, 30};
  QTest::newRow("same coordinate sum") << TRect{0, 0, 10, 10} << TRect{5, 0, 5, 10} << TRect{5, 0, 5, 10};
  QTest::newRow("left beyond the width stays") << TRect{} << TRect{260, 0, 250, 10} << TRect{250, 0, 200, 10};
}

void BigImageTest::SetSelectionNormalises() {
  QFETCH(TRect, before);
  QFETCH(TRect, set);
  QFETCH(TRect, stored);
  TBigImage image;
  GiveGrayPicture(image, 200, 300);
  image.SetSelection(before);
  QVERIFY2(image.SelectionRect() == before, qPrintable(Text(image.SelectionRect())));
  image.SetSelection(set);
  QVERIFY2(image.SelectionRect() == stored, qPrintable(Text(image.SelectionRect())));
}

void BigImageTest::OutlineRectScalesFromThePicture_data() {
  QTest::addColumn<TRect>("selection");
  QTest::addColumn<QSize>("picture");
  QTest::addColumn<QRect>("destination");
  QTest::addColumn<TRect>("outline");
  QTest::newRow("stretched twice") << TRect{10, 10, 50, 50} << QSize(100, 100) << QRect(0, 0, 200, 200)
                                   << TRect{20, 20, 100, 100};
  // A selection edge on the picture's far edge steps back one pixel before any scaling. Thus 100
  // becomes 99 unscaled, and 99 × 2 = 198 when stretched. Scaling truncates: 1 × 10 / 3 = 3 and 2
  // × 10 / 3 = 6.
  QTest::newRow("unscaled edge steps back") << TRect{10, 10, 100, 80} << QSize(100, 80) << QRect(0, 0, 100, 80)
                                            << TRect{10, 10, 99, 79};
  QTest::newRow("scaled edge steps back first") << TRect{0, 0, 100, 100} << QSize(100, 100)
                                                << QRect(0, 0, 200, 200) << TRect{0, 0, 198, 198};
  QTest::newRow("truncated") << TRect{1, 1, 2, 2} << QSize(3, 3) << QRect(0, 0, 10, 10) << TRect{3, 3, 6, 6};
  // A centred picture scales by its destination's far corner; the offset is not added.
  QTest::newRow("centred, offset left out") << TRect{10, 10, 50, 50} << QSize(100, 100) << QRect(50, 20, 100, 100)
                                            << TRect{15, 12, 75, 60};
  // A picture with no size leaves the selection unchanged, with no division.
  QTest::newRow("empty picture unchanged") << TRect{1, 2, 3, 4} << QSize(0, 0) << QRect(0, 0, 10, 10)
                                           << TRect{1, 2, 3, 4};
}

void BigImageTest::OutlineRectScalesFromThePicture() {
  QFETCH(TRect, selection);
  QFETCH(QSize, picture);
  QFETCH(QRect, destination);
  QFETCH(TRect, outline);
  const TRect r = OutlineRect(selection, picture.width(), picture.height(), destination);
  QVERIFY2(r == outline, qPrintable(Text(r)));
}

void BigImageTest::SelectionVisibility_data() {
  QTest::addColumn<TRect>("selection");
  QTest::addColumn<bool>("visible");
  QTest::newRow("non-empty") << TRect{1, 1, 5, 5} << true;
  QTest::newRow("all zero") << TRect{} << false;
  QTest::newRow("no width") << TRect{3, 1, 3, 5} << false;
  QTest::newRow("no height") << TRect{1, 4, 5, 4} << false;
}

void BigImageTest::SelectionVisibility() {
  QFETCH(TRect, selection);
  QFETCH(bool, visible);
  TBigImage image;
  GiveGrayPicture(image, 10, 10);
  image.SetSelection(selection);
  image.SetSelectionVisible(true);
  QCOMPARE(image.SelectionVisible(), visible);
  // The ants timer runs exactly when the selection is visible. A selection with no area cannot be
  // made visible.
  QCOMPARE(image.TimerActive(), visible);
}

void BigImageTest::TurningTheSelectionOffStopsTheTimer() {
  TBigImage image;
  GiveGrayPicture(image, 10, 10);
  image.SetSelection({1, 1, 5, 5});
  image.SetSelectionVisible(true);
  QVERIFY(image.TimerActive());
  image.SetSelectionVisible(false);
  QVERIFY(!image.SelectionVisible());
  QVERIFY(!image.TimerActive());
}

void BigImageTest::TimerAdvancesThePhase() {
  // Setting 8 first proves the constructor resets the phase to 128. One tick then moves it to 32,
  // per PhaseCycle.
  AntsPhase = 8;
  TBigImage image;
  QCOMPARE(AntsPhase, uint8_t{128});  // every new control starts the ants afresh
  GiveGrayPicture(image, 10, 10);
  image.SetSelection({1, 1, 5, 5});
  image.SetSelectionVisible(true);
  // Polls for up to two seconds for the first tick.
  QTRY_COMPARE_WITH_TIMEOUT(AntsPhase, uint8_t{32}, 2000);
  image.SetSelectionVisible(false);
  // After hiding, 600 ms with no change shows the timer stopped.
  QTest::qWait(600);
  QCOMPARE(AntsPhase, uint8_t{32});
}

void BigImageTest::AntsDash_data() {
  QTest::addColumn<int>("phase");
  for (int phase : {128, 32, 8, 2}) QTest::addRow("phase %d", phase) << phase;
}

void BigImageTest::AntsDash() {
  QFETCH(int, phase);
  const char* dash = DashOf(uint8_t(phase));
  uint8_t pattern = uint8_t(phase);
  QString drawn;
  QString expected;
  // Twenty-four steps run the eight-pixel dash three times, so the pattern must repeat with a
  // period of 8.
  for (int k = 0; k < 24; ++k) {
    pattern = NextAntsPattern(pattern);
    drawn += AntsPixelWhite(pattern) ? 'W' : 'B';
    expected += dash[k % 8];
  }
  QCOMPARE(drawn, expected);
}

void BigImageTest::PhaseCycle() {
  uint8_t phase = 128;
  QList<int> seen;
  // A cycle of four: 128, 32, 8, 2, then 128 again.
  for (int i = 0; i < 5; ++i) seen << (phase = NextAntsPhase(phase));
  QCOMPARE(seen, (QList<int>{32, 8, 2, 128, 32}));
}

void BigImageTest::CanvasNeedsABitmap() {
  TBigImage image;
  image.SetPicture(std::make_unique<TOtherGraphic>());
  try {
    image.Canvas();
    QFAIL("no error raised");
  } catch (const EInvalidGraphicOperation& e) {
    QCOMPARE(QString(e.what()), QString("Can only modify an image if it contains a bitmap"));
  }
  // A subclass of the bitmap is a bitmap.
  auto gsi = std::make_unique<TGSIImage>();
  TGSIImage* held = gsi.get();
  image.SetPicture(std::move(gsi));
  // Canvas must hand back the held TGSIImage object itself.
  QCOMPARE(&image.Canvas(), static_cast<TBigBitmap*>(held));
}

void BigImageTest::CanvasInstallsABitmapOfTheControlSize() {
  TBigImage image;
  image.resize(30, 20);
  QSignalSpy changed(&image, &TBigImage::PictureChanged);
  // With no picture, Canvas installs a bitmap of the control's 30×20 size and emits PictureChanged
  // once. A second call returns the same bitmap without another signal.
  TBigBitmap& canvas = image.Canvas();
  QCOMPARE(image.Bitmap(), &canvas);
  QCOMPARE(canvas.GetWidth(), 30);
  QCOMPARE(canvas.GetHeight(), 20);
  QCOMPARE(changed.count(), 1);
  QCOMPARE(&image.Canvas(), &canvas);  // installed once
}

void BigImageTest::RenderRegionFormats_data() {
  QTest::addColumn<int>("format");
  QTest::addColumn<uint>("mask");
  QTest::addColumn<QRect>("source");
  QTest::addColumn<QSize>("target");
  struct Format {
    const char* Name;
    TPixelFormat Value;
    uint32_t Mask;
  } formats[] = {{"1-bit", pf1bit, 255},          {"4-bit", pf4bit, 255},           {"8-bit", pf8bit, 255},
                 {"16-bit run", pf16bit, 0x0FF0}, {"16-bit ends", pf16bit, 0x8001}, {"24-bit", pf24bit, 255},
                 {"32-bit", pf32bit, 0xFF000},    {"15-bit", pf15bit, 255}};
  struct Geometry {
    const char* Name;
    QRect Source;
    QSize Target;
  } geometries[] = {
      {"1:1", QRect(0, 0, ImageWidth, ImageHeight), QSize(ImageWidth, ImageHeight)},
      {"down", QRect(0, 0, ImageWidth, ImageHeight), QSize(8, 2)},
      {"up", QRect(0, 0, ImageWidth, ImageHeight), QSize(ImageWidth * 3 + 1, ImageHeight * 2)},
      {"sub 1:1", QRect(3, 1, 15, 3), QSize(15, 3)},
      {"sub byte-aligned 1:1", QRect(8, 2, 11, 3), QSize(11, 3)},
      {"sub scaled", QRect(2, 1, 9, 3), QSize(5, 7)},
      {"partly outside", QRect(-4, -1, 30, 8), QSize(30, 8)},
  };
  // Eight formats times seven geometries give 56 rows. "up" is deliberately not a whole multiple
  // across (64 for 21), and "partly outside" expects white beyond the image.
  for (const Format& f : formats)
    for (const Geometry& g : geometries)
      QTest::addRow("%s %s", f.Name, g.Name) << int(f.Value) << uint(f.Mask) << g.Source << g.Target;
}

void BigImageTest::RenderRegionFormats() {
  QFETCH(int, format);
  QFETCH(uint, mask);
  QFETCH(QRect, source);
  QFETCH(QSize, target);
  const auto pf = TPixelFormat(format);
  TBigBitmap image;
  MakeImage(image, pf, mask);
  QCOMPARE(image.GetPixelFormat(), pf);
  // The result is always the target size, whatever part of the source lies inside the image.
  const QImage shown = RenderRegion(image, source, target);
  QCOMPARE(shown.size(), target);
  QVERIFY(SamePixels(
      shown, [&](int i, int j) { return ExpectedPixel(pf, mask, source, target, i, j); },
      QTest::currentDataTag()));
}

void BigImageTest::RenderRegionPartMatchesTheWhole() {
  // A paint event converts only what it exposes; the pieces must sample the
  // same pixels as the whole picture, whatever the scale.
  TBigBitmap image;
  MakeImage(image, pf24bit, 255);
  const QRect source(0, 0, ImageWidth, ImageHeight);
  for (QSize target : {QSize(ImageWidth, ImageHeight), QSize(13, 4), QSize(50, 17)}) {
    const QImage whole = RenderRegion(image, source, target);
    // The last part overhangs the right edge. For a 13×4 target, part (11, 0, 10, 10) clips to
    // (11, 0, 2, 4), and the piece has that size.
    for (QRect part : {QRect(0, 0, 3, 2), QRect(5, 1, 7, 3), QRect(target.width() - 4, target.height() - 1, 4, 1),
                       QRect(target.width() - 2, 0, 10, 10)}) {
      const QImage piece = RenderRegion(image, source, target, part);
      const QRect inside = part & QRect(QPoint(0, 0), target);
      QCOMPARE(piece.size(), inside.size());
      QVERIFY(SamePixels(
          piece, [&](int i, int j) { return whole.pixel(inside.left() + i, inside.top() + j); },
          QStringLiteral("part %1x%2").arg(target.width()).arg(target.height())));
    }
  }
}

void BigImageTest::RenderRegionLeavesTheStoreShared() {
  TBigBitmap image;
  MakeImage(image, pf8bit, 255);
  TBigBitmap copy;
  copy.Assign(&image);
  // After Assign the two bitmaps share one store. Rendering only reads, so the store must stay
  // shared and not be detached.
  QVERIFY(image.IsShared());
  RenderRegion(image, QRect(0, 0, ImageWidth, ImageHeight), QSize(ImageWidth, ImageHeight));
  QVERIFY(image.IsShared());
}

void BigImageTest::ValueViewShowsTheScaledImage_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<int>("centre");
  QTest::addColumn<int>("width");
  QTest::addColumn<QRect>("source");
  QTest::addColumn<QSize>("target");
  const QRect all(0, 0, ImageWidth, ImageHeight);
  QTest::newRow("gray, 1:1") << 1 << 20000 << 30000 << all << all.size();
  QTest::newRow("fire, enlarged part") << 2 << 9000 << 4001 << QRect(3, 2, 9, 5) << QSize(31, 17);
  QTest::newRow("gray, full range, reduced") << 1 << 0 << 0 << all << QSize(7, 3);
  QTest::newRow("fire, window of one value") << 2 << 777 << 1 << all << all.size();
  QTest::newRow("gray, beyond the image") << 1 << 30000 << -20000 << QRect(-4, -3, 30, 20) << QSize(30, 20);
}

void BigImageTest::ValueViewShowsTheScaledImage() {
  // The preview of a 16-bit image draws it through a table instead of
  // converting it; it must show what the converted 8-bit image shows.
  QFETCH(int, kind);
  QFETCH(int, centre);
  QFETCH(int, width);
  QFETCH(QRect, source);
  QFETCH(QSize, target);
  TBigBitmap image;
  MakeImage(image, pf16bit, 0xFFFF);
  int scaledKind = kind, scaledCentre = centre, scaledWidth = width;
  // Both calls take kind, centre and width by reference and may settle them. For example, width 0
  // means the full range. The test requires WindowView to settle them exactly as Scale16To8 does.
  const std::unique_ptr<TBigBitmap> scaled = Scale16To8(image, scaledKind, scaledCentre, scaledWidth);
  const TValueView view = WindowView(image, kind, centre, width);
  QCOMPARE(centre, scaledCentre);
  QCOMPARE(width, scaledWidth);
  const QImage expected = RenderRegion(*scaled, source, target);
  const QImage shown = RenderRegion(image, source, target, QRect(QPoint(0, 0), target), &view);
  QCOMPARE(shown.size(), target);
  QVERIFY(SamePixels(shown, [&](int i, int j) { return expected.pixel(i, j); }, QTest::currentDataTag()));
}

void BigImageTest::WidgetPaintsThroughTheValueView() {
  TBigImage control;
  control.resize(ImageWidth, ImageHeight);
  auto bitmap = std::make_unique<TBigBitmap>();
  MakeImage(*bitmap, pf16bit, 0xFFFF);
  const TBigBitmap& image = *bitmap;
  control.SetPicture(std::move(bitmap));
  const QRect all(0, 0, ImageWidth, ImageHeight);
  // With no view, the 16-bit picture is shown through its 0xFFFF bit mask.
  const QImage byMask = control.grab().toImage();
  QVERIFY(SamePixels(byMask, [&](int i, int j) { return RenderRegion(image, all, all.size()).pixel(i, j); }, "mask"));
  int centre = 30000, width = 1000;
  auto view = std::make_shared<const TValueView>(WindowView(image, 2, centre, width));
  control.SetValueView(view);
  const QImage viewed = RenderRegion(image, all, all.size(), all, view.get());
  QVERIFY(SamePixels(control.grab().toImage(), [&](int i, int j) { return viewed.pixel(i, j); }, "view"));
  // Clearing the view must bring back the mask rendering pixel for pixel.
  control.SetValueView(nullptr);
  QVERIFY(SamePixels(control.grab().toImage(), [&](int i, int j) { return byMask.pixel(i, j); }, "mask again"));
}

void BigImageTest::WidgetShowsThePicture_data() {
  QTest::addColumn<QSize>("control");
  QTest::addColumn<bool>("stretch");
  QTest::addColumn<bool>("center");
  QTest::addColumn<QRect>("destination");
  QTest::newRow("stretched") << QSize(42, 15) << true << false << QRect(0, 0, 42, 15);
  QTest::newRow("natural size") << QSize(30, 10) << false << false << QRect(0, 0, ImageWidth, ImageHeight);
  // Centred in 30×10 the 21×5 picture starts at ((30 − 21)/2, (10 − 5)/2) = (4, 2). Unstretched it
  // sits at the origin. Outside the destination the parent's (1, 2, 3) background shows.
  QTest::newRow("centred") << QSize(30, 10) << false << true << QRect(4, 2, ImageWidth, ImageHeight);
}

void BigImageTest::WidgetShowsThePicture() {
  QFETCH(QSize, control);
  QFETCH(bool, stretch);
  QFETCH(bool, center);
  QFETCH(QRect, destination);
  QWidget window;
  window.setAutoFillBackground(true);
  QPalette background;
  background.setColor(QPalette::Window, QColor(1, 2, 3));
  window.setPalette(background);
  window.resize(control);
  // Parented to the window, which deletes it.
  auto* image = new TBigImage(&window);
  image->resize(control);
  image->Stretch = stretch;
  image->Center = center;
  auto bitmap = std::make_unique<TBigBitmap>();
  MakeImage(*bitmap, pf8bit, 255);
  image->SetPicture(std::move(bitmap));
  QCOMPARE(image->DestRect(), destination);
  const QImage shown = image->grab().toImage();
  const QRect source(0, 0, ImageWidth, ImageHeight);
  QVERIFY(SamePixels(
      shown,
      [&](int i, int j) {
        if (!destination.contains(i, j)) return qRgb(1, 2, 3);
        return ExpectedPixel(pf8bit, 255, source, destination.size(), i - destination.left(),
                             j - destination.top());
      },
      QTest::currentDataTag()));
}

void BigImageTest::WidgetDrawsTheOutlineOnAnActiveWindow() {
  TBigImage image;
  image.resize(20, 12);
  GiveGrayPicture(image, 20, 12, 100);
  image.SetSelection({2, 3, 12, 9});
  image.SetSelectionVisible(true);

  // Not drawn while the form is inactive.
  QVERIFY(!image.OutlineShown());
  // The widget was never shown or activated, so grab() paints the gray picture alone.
  const QImage inactive = image.grab().toImage();
  QVERIFY(SamePixels(inactive, [](int, int) { return Gray(100); }, "inactive outline"));

  image.show();
  image.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&image));
  QVERIFY(image.OutlineShown());
  const char* dash = DashOf(AntsPhase);  // no tick runs before grab() returns
  const QImage shown = image.grab().toImage();
  auto expected = [&](int x, int y) {
    auto ant = [&](int k) { return dash[k % 8] == 'W' ? qRgb(255, 255, 255) : qRgb(0, 0, 0); };
    // Each edge runs from its start up to, not including, its end point.
    if ((x == 2 || x == 12) && y >= 3 && y < 9) return ant(y - 3);
    // The far corner (12, 9) lies on neither edge and keeps the picture's gray. At (2, 3) the
    // vertical rule applies first, and both rules give ant(0) there.
    if ((y == 3 || y == 9) && x >= 2 && x < 12) return ant(x - 2);
    return Gray(100);
  };
  QVERIFY(SamePixels(shown, expected, "active outline"));

  // Off: the picture alone again.
  image.SetSelectionVisible(false);
  QVERIFY(SamePixels(image.grab().toImage(), [](int, int) { return Gray(100); }, "hidden outline"));
}

void BigImageTest::OutlineOnlyOnTheActiveSubWindow() {
  QMdiArea area;
  TBigImage* images[2];
  QMdiSubWindow* windows[2];
  for (int i = 0; i < 2; ++i) {
    images[i] = new TBigImage;
    GiveGrayPicture(*images[i], 10, 10);
    images[i]->SetSelection({1, 1, 5, 5});
    images[i]->SetSelectionVisible(true);
    windows[i] = area.addSubWindow(images[i]);
  }
  area.resize(300, 200);
  area.show();
  area.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&area));
  for (int active = 0; active < 2; ++active) {
    // Only the active subwindow's image may show its outline; switching moves it.
    area.setActiveSubWindow(windows[active]);
    QCOMPARE(images[active]->OutlineShown(), true);
    QCOMPARE(images[1 - active]->OutlineShown(), false);
  }
}

void BigImageTest::RubberBandInvertsThePicture() {
  TBigImage image;
  image.resize(20, 12);
  GiveGrayPicture(image, 20, 12, 100);
  QCOMPARE(image.SelectionPen.color(), QColor(0x00, 0x80, 0x00));
  QCOMPARE(image.SelectionPen.style(), Qt::DashDotDotLine);
  image.SetRubberBand(QRect(2, 2, 12, 6));
  const QImage shown = image.grab().toImage();
  // XOR with green flips the green channel's top bit, on any picture; the
  // dashes leave gaps along the edge and the inside stays untouched.
  const QRgb inverted = qRgb(100, 100 ^ 0x80, 100) & 0xFFFFFF;
  const QRgb picture = Gray(100) & 0xFFFFFF;
  int dashes = 0;
  int gaps = 0;
  // Rectangle (2, 2, 12, 6) spans columns 2 to 13 of its top edge. Every pixel there is either
  // flipped or untouched, and both must occur.
  for (int x = 2; x < 14; ++x) {
    const QRgb c = shown.pixel(x, 2) & 0xFFFFFF;
    QVERIFY(c == inverted || c == picture);
    (c == inverted ? dashes : gaps)++;
  }
  QVERIFY(dashes > 0 && gaps > 0);
  // A pixel inside the band is untouched.
  QCOMPARE(shown.pixel(8, 5) & 0xFFFFFF, picture);
  image.SetRubberBand(std::nullopt);
  QVERIFY(SamePixels(image.grab().toImage(), [](int, int) { return Gray(100); }, "rubber band removed"));
}

void BigImageTest::MouseEventsAreForwarded_data() {
  QTest::addColumn<int>("type");
  QTest::newRow("press") << int(QEvent::MouseButtonPress);
  QTest::newRow("move") << int(QEvent::MouseMove);
  QTest::newRow("release") << int(QEvent::MouseButtonRelease);
}

void BigImageTest::MouseEventsAreForwarded() {
  QFETCH(int, type);
  TBigImage image;
  image.resize(50, 50);
  QList<std::pair<int, QPoint>> received;
  auto record = [&](int kind) {
    return [&received, kind](QMouseEvent* e) { received.append({kind, e->position().toPoint()}); };
  };
  connect(&image, &TBigImage::MouseDown, this, record(QEvent::MouseButtonPress));
  connect(&image, &TBigImage::MouseMove, this, record(QEvent::MouseMove));
  connect(&image, &TBigImage::MouseUp, this, record(QEvent::MouseButtonRelease));
  // The global position differs from the local one, so the check proves the widget-local position
  // is forwarded. A release has no button still held.
  QMouseEvent event(QEvent::Type(type), QPointF(7, 9), QPointF(107, 209), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&image, &event);
  QCOMPARE(received.size(), 1);
  QCOMPARE(received[0].first, type);
  QCOMPARE(received[0].second, QPoint(7, 9));
}

void BigImageTest::PictureNotifications() {
  TBigImage image;
  QSignalSpy changed(&image, &TBigImage::PictureChanged);
  QSignalSpy progress(&image, &TBigImage::PictureProgress);
  int ownerNotified = 0;
  auto bitmap = std::make_unique<TBigBitmap>();
  // The owner's OnChange must still run after SetPicture. Allocate notifies it once and raises
  // PictureChanged a second time, the first having come from SetPicture.
  bitmap->OnChange = [&](TGraphic&) { ++ownerNotified; };
  TBigBitmap* held = bitmap.get();
  image.SetPicture(std::move(bitmap));
  QCOMPARE(changed.count(), 1);
  held->Allocate(pf8bit, 4, 4, nullptr);
  QCOMPARE(changed.count(), 2);
  QCOMPARE(ownerNotified, 1);
  QCOMPARE(changed.last().at(0).value<TBigImage*>(), &image);
  // Progress is forwarded as PictureProgress, with stage, percent and message as arguments 1, 2
  // and 3.
  held->Progress(psRunning, 40, false, TRect{}, "Loading...");
  QCOMPARE(progress.count(), 1);
  QCOMPARE(progress[0].at(1).toInt(), int(psRunning));
  QCOMPARE(progress[0].at(2).toInt(), 40);
  QCOMPARE(progress[0].at(3).toString(), QString("Loading..."));
}

QTEST_MAIN(BigImageTest)
#include "BigImageTest.moc"
