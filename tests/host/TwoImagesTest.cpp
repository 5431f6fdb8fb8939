// The two-images dialog opened by a drop, and the colour channel commands,
// driven through the real windows; each result is compared with the rule
// written out here and with what teskcli makes of the same files.

#include "ChanelWindow.h"
#include "Childwin.h"
#include "DropG.h"
#include "GuiTestSupport.h"
#include "Main.h"

#include "Biggraphics/ImageFiles.h"
#include "imaging/RGBChan.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRadioButton>
#include <QTest>

namespace {

// A picture of `format` whose every sample is `level(x, y)` (8-bit samples;
// 16-bit ones are level × 257; colour pixels get level, level + 1, level + 2).
std::unique_ptr<TBigBitmap> Picture(TPixelFormat format, int width, int height,
                                    const std::function<int(int x, int y)>& level) {
  auto image = std::make_unique<TBigBitmap>();
  // Only 8-bit pictures get a gray palette; the other formats pass nullptr.
  image->Allocate(format, width, height, format == pf8bit ? CreateGrayPalette() : nullptr);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image->GetScanline(y);
    for (int x = 0; x < width; ++x) {
      const int v = level(x, y);
      if (format == pf8bit) row[x] = static_cast<uint8_t>(v);
      // ×257 spreads 0 … 255 over 0 … 65535, for example 255 × 257 = 65535.
      if (format == pf16bit) reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(v * 257);
      if (format == pf24bit)
        for (int k = 0; k < 3; ++k) row[3 * x + k] = static_cast<uint8_t>(v + k);
      // Bits are packed most significant first (x = 0 is 0x80 of byte 0) and are only ever set,
      // never cleared.
      if (format == pf1bit && v != 0) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return image;
}

// Reads back one value per pixel in the layout Picture writes: the bit, the 16-bit sample, byte 0
// of a colour pixel, or the byte.
int Sample(const TBigBitmap& image, int x, int y) {
  const uint8_t* row = image.GetScanline(y);
  switch (image.GetPixelFormat()) {
    case pf1bit: return (row[x / 8] >> (7 - x % 8)) & 1;
    case pf16bit: return reinterpret_cast<const uint16_t*>(row)[x];
    case pf24bit: return row[3 * x];
    default: return row[x];
  }
}

}  // namespace

// Each slot starts from a new main window. Pictures built in memory become windows, and results
// are checked both against the formula in the slot and against teskcli run on the same pictures
// saved as files.
class TwoImagesTest : public QObject {
  Q_OBJECT

 private:
  TMainWindowFixture F;

  TMDIChild* Window(std::unique_ptr<TBigBitmap> image, const QString& caption) {
    return F.Main->NewImageWindow(*image, caption, true, "");
  }

  // Drops `source` on `target`; `act` works the dialog from inside its modal loop.
  // A deviation measured as the dialog shows runs first: `act` waits until it is idle.
  void Drop(TMDIChild* source, TMDIChild* target, const std::function<void(TGrayDrop&)>& act) {
    WhenModalShows([act](QWidget* modal) {
      auto* dialog = qobject_cast<TGrayDrop*>(modal);
      QVERIFY(dialog != nullptr);
      // A 5 ms timer, owned by the dialog, polls Running() so that act starts only when no
      // operation is in progress.
      auto* idle = new QTimer(dialog);
      QObject::connect(idle, &QTimer::timeout, dialog, [dialog, act, idle] {
        if (dialog->Running()) return;
        // The timer is stopped before act runs: act may process events while an operation runs,
        // and the timer must not fire act a second time.
        idle->stop();
        idle->deleteLater();
        act(*dialog);
        // Rejecting closes a dialog that act left open, so that ImageDropped can return.
        if (dialog->isVisible()) dialog->reject();
      });
      idle->start(5);
    });
    F.Main->ImageDropped(source, target);
  }

  // The button is clicked, not given an index, so that the group's click handling runs.
  static void Choose(TRadioGroup* group, int index) { group->Buttons->button(index)->click(); }

  // The page captions the dialog offers, in order.
  static QStringList OfferedPages(const TGrayDrop& dialog) {
    QStringList pages;
    for (int i = 0; i < dialog.PageControl1->count(); ++i)
      if (dialog.PageControl1->isTabVisible(i)) pages << dialog.PageControl1->tabText(i);
    return pages;
  }

  QString Write(const QString& name, const TBigBitmap& image) { return F.WriteImage(name, image); }

  // Runs teskcli; its result's pixels and the comment it printed.
  std::pair<std::vector<uint8_t>, QString> Teskcli(const QStringList& arguments, const QString& output) {
    QProcess teskcli;
    teskcli.start(TESKCLI_PATH, arguments);
    // A timeout or a non-zero exit gives an empty pair; the empty pixel vector then fails the
    // comparison with the window's pixels.
    if (!teskcli.waitForFinished(30000) || teskcli.exitCode() != 0) return {};
    // teskcli prints a JSON object; its comment field is returned, and the output file is reloaded
    // for its raw pixel bytes.
    const QJsonObject printed = QJsonDocument::fromJson(teskcli.readAllStandardOutput()).object();
    return {PixelBytes(*LoadImageFile(output.toStdString()).Bitmap), printed["comment"].toString()};
  }

 private slots:
  void init() { F.NewMain(); }
  void cleanup() { F.Reset(); }

  void pagesFollowTheFormatsAndSizes_data() {
    // x and y are the formats of the dropped window and of the target; the target is always 8 × 6,
    // so xSize decides between the same size and another size.
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QSize>("xSize");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QString>("active");
    // Same-size pictures of one format offer combination, deviation and pooling, and other sizes
    // offer only pooling. A 1-bit pair offers only logical combination. 1-bit on 8-bit offers the
    // bit plane. 8-bit on 24-bit adds Set as Channel, which is then the page shown first.
    const QSize same(8, 6), other(5, 4);
    QTest::newRow("8, one size") << int(pf8bit) << int(pf8bit) << same
                                 << QStringList{"Image Combination", "Standard Deviation of Two Images", "Pooling"}
                                 << "Image Combination";
    QTest::newRow("16, other sizes") << int(pf16bit) << int(pf16bit) << other << QStringList{"Pooling"} << "Pooling";
    QTest::newRow("24, one size") << int(pf24bit) << int(pf24bit) << same
                                  << QStringList{"Image Combination", "Standard Deviation of Two Images", "Pooling"}
                                  << "Image Combination";
    QTest::newRow("1, other sizes") << int(pf1bit) << int(pf1bit) << other << QStringList{"Logical Combination"}
                                    << "Logical Combination";
    QTest::newRow("1 on 8") << int(pf1bit) << int(pf8bit) << same << QStringList{"Set Bit Plane"} << "Set Bit Plane";
    QTest::newRow("8 on 24, one size") << int(pf8bit) << int(pf24bit) << same
                                       << QStringList{"Pooling", "Set as Channel"} << "Set as Channel";
    QTest::newRow("8 on 24, other sizes") << int(pf8bit) << int(pf24bit) << other << QStringList{"Pooling"}
                                          << "Pooling";
  }

  void pagesFollowTheFormatsAndSizes() {
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QSize, xSize);
    QFETCH(QStringList, pages);
    QFETCH(QString, active);
    TMDIChild* source = Window(MakeImage(static_cast<TPixelFormat>(x), xSize.width(), xSize.height()), "x");
    TMDIChild* target = Window(MakeImage(static_cast<TPixelFormat>(y), 8, 6), "y");
    QStringList offered;
    QString first;
    Drop(source, target, [&](TGrayDrop& dialog) {
      offered = OfferedPages(dialog);
      first = dialog.PageControl1->tabText(dialog.PageControl1->currentIndex());
    });
    QCOMPARE(offered, pages);
    QCOMPARE(first, active);
    // Only looking at the dialog makes no window.
    QCOMPARE(F.Main->ImageWindows().size(), size_t(2));
  }

  // A - 1, B - -1: X - Y clamped at 0; the comment and pixels agree with teskcli.
  void combinationOfTwoGrayPictures() {
    // X runs 0 … 200 along x and Y runs 50 … 90 down y, so clamping is exercised: (1, 0) gives 25
    // − 50 → 0, and (8, 0) gives 200 − 50 = 150.
    auto x = Picture(pf8bit, 9, 5, [](int px, int) { return px * 25; });
    auto y = Picture(pf8bit, 9, 5, [](int, int py) { return 50 + py * 10; });
    // The pictures are saved before being moved into windows, so that teskcli can read the same
    // data.
    const QString xFile = Write("x.bmp", *x), yFile = Write("y.bmp", *y);
    TMDIChild* source = Window(std::move(x), "x");
    TMDIChild* target = Window(std::move(y), "y");
    Drop(source, target, [](TGrayDrop& dialog) {
      dialog.a->setValue(1);
      dialog.b->setValue(-1);
      dialog.c->setValue(0);
      Choose(dialog.Func, 0);
      dialog.Button1->click();
    });
    TMDIChild* result = F.Main->ActiveChild();
    QCOMPARE(result->BaseCaption, QString("Image Combination"));
    QVERIFY(!result->Saved);
    const QString comment = QString::fromStdString(result->GetComment());
    // The figures are followed by a number, and the pattern accepts any digits there.
    QVERIFY2(comment.contains(QRegularExpression("^Obtained by Image Combination: A - 1.00; B - -1.00; C - 0.00 \\d+$")),
             qPrintable(comment));
    for (int py = 0; py < 5; ++py)
      for (int px = 0; px < 9; ++px)
        QCOMPARE(Sample(result->Image(), px, py), std::max(0, px * 25 - (50 + py * 10)));
    const auto [pixels, printed] = Teskcli({"combine", xFile, yFile, F.TempPath("c.bmp"), "--func", "0", "--a", "1",
                                            "--b", "-1", "--c", "0", "--d", "0"},
                                           F.TempPath("c.bmp"));
    QVERIFY(pixels == PixelBytes(result->Image()));
    // section(' ', 0, -2) drops the last word, that trailing number, on both sides before
    // comparing.
    QCOMPARE(printed.section(' ', 0, -2), comment.section(' ', 0, -2));
  }

  void poolingWithAndWithoutFit_data() {
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<bool>("fit");
    QTest::addColumn<QSize>("size");
    // horizontal is X's left offset from Y. Without fit the result stays Y's 100 × 100. With fit
    // the canvas grows to hold both: 95 + 10 = 105 wide, or Y moves 5 to the right for −5, giving
    // 5 + 100 = 105.
    QTest::newRow("95") << 95 << false << QSize(100, 100);
    QTest::newRow("95, fit") << 95 << true << QSize(105, 100);
    QTest::newRow("-5") << -5 << false << QSize(100, 100);
    QTest::newRow("-5, fit") << -5 << true << QSize(105, 100);
  }

  // X 10 × 10 of 200 onto Y 100 × 100 of 50, a CMYK target whose black plane
  // follows Y onto a grown canvas.
  void poolingWithAndWithoutFit() {
    QFETCH(int, horizontal);
    QFETCH(bool, fit);
    QFETCH(QSize, size);
    auto x = Picture(pf24bit, 10, 10, [](int, int) { return 200; });
    auto y = Picture(pf24bit, 100, 100, [](int, int) { return 50; });
    auto k = Picture(pf8bit, 100, 100, [](int, int) { return 9; });
    const QString xFile = Write("x.bmp", *x), yFile = Write("y.bmp", *y);
    TMDIChild* source = Window(std::move(x), "x");
    // The target is a CMYK window whose black plane k must follow Y onto the canvas.
    TMDIChild* target = F.Main->NewCmykWindow(*y, k.get(), "y", "");
    Drop(source, target, [&](TGrayDrop& dialog) {
      QCOMPARE(dialog.Fit->text(), QString("Stretch Canvas if Image doesn't  Fit"));
      dialog.PageControl1->setCurrentIndex(dpPooling);
      dialog.Horizontal->setValue(horizontal);
      dialog.Vertical->setValue(0);
      dialog.Fit->setChecked(fit);
      dialog.Button1->click();
    });
    TMDIChild* result = F.Main->ActiveChild();
    QCOMPARE(result->BaseCaption, QString("Pooling [CMYK]"));
    QCOMPARE(QString::fromStdString(result->GetComment()),
             QString("Obtained by Image Pooling: Top - 0; Left - %1;").arg(horizontal));
    const TBigBitmap& image = result->Image();
    QCOMPARE(QSize(image.GetWidth(), image.GetHeight()), size);
    // Where X and Y lie on the canvas that holds both, and where the result starts on it.
    const int xLeft = std::max(0, horizontal), yLeft = std::max(0, -horizontal);
    const int origin = fit ? 0 : yLeft;
    // For −5 without fit: xLeft 0, yLeft 5, origin 5, so px 0 … 4 are columns 5 … 9 on X (200) and
    // the rest show Y (50). With fit, px 0 … 9 show X and px 10 … 104 show Y.
    for (int px = 0; px < size.width(); ++px) {
      const int column = px + origin;
      const bool onX = column >= xLeft && column < xLeft + 10;
      const bool onY = column >= yLeft && column < yLeft + 100;
      QCOMPARE(Sample(image, px, 0), onX ? 200 : onY ? 50 : 0);
      // Below X's rows only Y shows, black beside it on a grown canvas.
      QCOMPARE(Sample(image, px, 50), onY ? 50 : 0);
      // The black plane keeps 9 wherever Y lies and is 0 on grown canvas.
      QCOMPARE(int(result->BlackChannel->GetScanline(50)[px]), onY ? 9 : 0);
    }
    QCOMPARE(result->BlackChannel->GetWidth(), size.width());
    QStringList arguments{"paste", xFile, yFile, F.TempPath("p.bmp"), "--h", QString::number(horizontal), "--v", "0"};
    if (fit) arguments << "--fit";
    const auto [pixels, printed] = Teskcli(arguments, F.TempPath("p.bmp"));
    QVERIFY(pixels == PixelBytes(image));
    // This comment has no trailing number, so it is compared whole.
    QCOMPARE(printed, QString::fromStdString(result->GetComment()));
  }

  // AND, OR and XOR of two 1-bit pictures whose width is no multiple of 8;
  // these windows carry no comment of an earlier operation.
  void logicalCombinations() {
    // X sets every third column and Y is a checkerboard, so all four pairs of bits occur.
    auto x = Picture(pf1bit, 13, 3, [](int px, int) { return px % 3 == 0; });
    auto y = Picture(pf1bit, 13, 3, [](int px, int py) { return (px + py) % 2; });
    const QString xFile = Write("x.bmp", *x), yFile = Write("y.bmp", *y);
    TMDIChild* source = Window(std::move(x), "x");
    TMDIChild* target = Window(std::move(y), "y");
    // The same two windows are dropped three times; op 0, 1 and 2 mean and, or and xor, as the
    // expected value and teskcli's --op show.
    for (int op : {0, 1, 2}) {
      Drop(source, target, [op](TGrayDrop& dialog) {
        Choose(dialog.RadioGroup1, op);
        dialog.Button1->click();
      });
      TMDIChild* result = F.Main->ActiveChild();
      QCOMPARE(result->BaseCaption, QString("Logical Combination"));
      QCOMPARE(result->GetComment(), std::string());
      for (int py = 0; py < 3; ++py)
        for (int px = 0; px < 13; ++px) {
          const int a = px % 3 == 0, b = (px + py) % 2;
          QCOMPARE(Sample(result->Image(), px, py), op == 0 ? (a & b) : op == 1 ? (a | b) : (a ^ b));
        }
      const QString out = F.TempPath("l.bmp");
      const auto [pixels, printed] =
          Teskcli({"logical", xFile, yFile, out, "--op", QStringList{"and", "or", "xor"}[op]}, out);
      QVERIFY(pixels == PixelBytes(result->Image()));
      QCOMPARE(printed, QString());
    }
  }

  void bitPlaneAndChannels() {
    auto bits = Picture(pf1bit, 7, 4, [](int px, int) { return px % 2; });
    auto gray = Picture(pf8bit, 7, 4, [](int px, int py) { return px * 10 + py; });
    auto colour = Picture(pf24bit, 7, 4, [](int, int py) { return 100 + py; });
    const QString bitsFile = Write("bits.bmp", *bits), grayFile = Write("gray.bmp", *gray),
                  colourFile = Write("colour.bmp", *colour);
    auto sameAsTeskcli = [&](const QStringList& arguments, const TBigBitmap& image) {
      const auto [pixels, printed] = Teskcli(arguments, arguments[3]);
      return pixels == PixelBytes(image) && printed.isEmpty();
    };
    TMDIChild* one = Window(std::move(bits), "bits");
    TMDIChild* eight = Window(std::move(gray), "gray");
    TMDIChild* rgb = Window(std::move(colour), "colour");
    Drop(one, eight, [](TGrayDrop& dialog) {
      // Plane 7 is the top bit: odd columns gain 128, for example x = 3, y = 2 gives 32 | 128 =
      // 160.
      Choose(dialog.RadioGroup2, 7);
      dialog.Button1->click();
    });
    TMDIChild* plane = F.Main->ActiveChild();
    QCOMPARE(plane->BaseCaption, QString("Set Bit Plane"));
    for (int px = 0; px < 7; ++px) QCOMPARE(Sample(plane->Image(), px, 2), (px * 10 + 2) | (px % 2 ? 128 : 0));
    // teskcli must give the same pixels and print an empty comment.
    QVERIFY(sameAsTeskcli({"bitplane", bitsFile, grayFile, F.TempPath("b.bmp"), "--plane", "7"}, plane->Image()));

    Drop(eight, rgb, [](TGrayDrop& dialog) {
      // Index 3 is preselected; choosing 0 gives red, which lies in byte 2 of each pixel. Row 1
      // holds 101, 102, 103, so blue stays 101.
      QCOMPARE(dialog.RadioGroup3->ItemIndex(), 3);
      Choose(dialog.RadioGroup3, 0);
      dialog.Button1->click();
    });
    TMDIChild* red = F.Main->ActiveChild();
    QCOMPARE(red->BaseCaption, QString("Set as Channel"));
    for (int px = 0; px < 7; ++px) {
      const uint8_t* pixel = red->Image().GetScanline(1) + 3 * px;
      QCOMPARE(int(pixel[2]), px * 10 + 1);  // red from the gray picture
      QCOMPARE(int(pixel[0]), 101);          // blue untouched
    }
    QVERIFY(sameAsTeskcli({"setchannel", grayFile, colourFile, F.TempPath("r.bmp"), "--channel", "r"}, red->Image()));
    // Accepting with the preselected index matches teskcli's luminosity channel.
    Drop(eight, rgb, [](TGrayDrop& dialog) { dialog.Button1->click(); });
    TMDIChild* luminosity = F.Main->ActiveChild();
    uint8_t expected[3];
    // Pixel 3 of row 0 starts at byte offset 9 = 3 × 3, and its gray value is 3 × 10 + 0 = 30.
    ReplaceLuminosity(30, rgb->Image().GetScanline(0) + 9, expected);
    QVERIFY(std::equal(expected, expected + 3, luminosity->Image().GetScanline(0) + 9));
    QVERIFY(sameAsTeskcli({"setchannel", grayFile, colourFile, F.TempPath("y.bmp"), "--channel", "luminosity"},
                          luminosity->Image()));
  }

  // Escape while a bit plane is written stops it: no window, the dialog open,
  // the bar back at 0. A second Ok while the first runs does nothing.
  void escapeStopsTheBitPlane() {
    // The 1500 × 1500 size keeps the bit plane running long enough for the queued callback below
    // to find it still busy.
    TMDIChild* one = Window(Picture(pf1bit, 1500, 1500, [](int px, int) { return px % 2; }), "bits");
    TMDIChild* eight = Window(Picture(pf8bit, 1500, 1500, [](int, int) { return 3; }), "gray");
    bool stayedOpen = false;
    int barAfter = -1;
    Drop(one, eight, [&](TGrayDrop& dialog) {
      // singleShot(0) is queued before the click; it runs from the events processed while the
      // operation started by the click runs.
      QTimer::singleShot(0, &dialog, [&dialog] {
        QVERIFY(dialog.Running());
        QVERIFY(!dialog.Button1->isEnabled());
        // Called directly because the button is disabled; it must be ignored.
        dialog.Button1Click();  // a second Ok while running
        QTest::keyClick(&dialog, Qt::Key_Escape);
      });
      dialog.Button1->click();
      // These are read after click returns, once the stopped operation has ended.
      stayedOpen = dialog.isVisible();
      barAfter = dialog.ProgressBar1->value();
    });
    QVERIFY(stayedOpen);
    QCOMPARE(barAfter, 0);
    QCOMPARE(F.Main->ImageWindows().size(), size_t(2));
  }

  void deviationFigures() {
    auto x = Picture(pf8bit, 6, 5, [](int px, int) { return px; });
    // Y = X + 1 at every pixel.
    auto y = Picture(pf8bit, 6, 5, [](int px, int) { return px + 1; });
    TMDIChild* source = Window(std::move(x), "x");
    TMDIChild* target = Window(std::move(y), "y");
    QStringList figures;
    Drop(source, target, [&](TGrayDrop& dialog) {
      dialog.PageControl1->setCurrentIndex(dpDeviation);
      figures << dialog.Label3->text() << dialog.Label6->text() << dialog.Label12->text();
      // The channel combo is disabled for a gray pair and enabled for a colour pair.
      QVERIFY(!dialog.ComboBox1->isEnabled());
      dialog.Button1->click();
    });
    QCOMPARE(figures, (QStringList{"1", "1", "48.1308"}));
    QCOMPARE(F.Main->ImageWindows().size(), size_t(2));  // the deviation makes no window

    // Two colour pictures: shown at once, then per channel.
    auto c1 = Picture(pf24bit, 6, 5, [](int, int) { return 40; });
    TMDIChild* colour1 = Window(std::move(c1), "c1");
    TMDIChild* colour2 = Window(Picture(pf24bit, 6, 5, [](int, int) { return 40; }), "c2");
    figures.clear();
    Drop(colour1, colour2, [&](TGrayDrop& dialog) {
      QVERIFY(dialog.ComboBox1->isEnabled());
      // Measured once the dialog is on screen, at its full size.
      QTRY_VERIFY(!dialog.Label12->text().isEmpty());
      QVERIFY(dialog.width() >= dialog.minimumSizeHint().width());
      QVERIFY(dialog.height() >= dialog.minimumSizeHint().height());
      figures << dialog.Label12->text();
      dialog.ComboBox1->setCurrentIndex(3);
      // setCurrentIndex emits no activated signal, so it is emitted by hand to run the per-channel
      // update.
      emit dialog.ComboBox1->activated(3);
      figures << dialog.Label3->text();
    });
    // Two identical colour pictures give these figures.
    QCOMPARE(figures, (QStringList{"infinity", "0"}));
  }

  void settingsSurviveARestart() {
    TMDIChild* source = Window(MakeImage(pf8bit, 4, 4), "x");
    TMDIChild* target = Window(MakeImage(pf8bit, 4, 4), "y");
    Drop(source, target, [](TGrayDrop& dialog) {
      dialog.a->setValue(0.25);
      dialog.d->setValue(-3.5);
      Choose(dialog.Func, 1);
      dialog.Horizontal->setValue(-7);
      dialog.Vertical->setValue(12);
      // The values are set and then the dialog is rejected, so even a cancelled dialog must keep
      // them.
      dialog.reject();
    });
    // NewMain stands in for a restart; the values must come back from the stored settings.
    F.NewMain();
    source = Window(MakeImage(pf8bit, 4, 4), "x");
    target = Window(MakeImage(pf8bit, 4, 4), "y");
    QList<double> values;
    Drop(source, target, [&](TGrayDrop& dialog) {
      values << dialog.a->value() << dialog.d->value() << dialog.Func->ItemIndex() << dialog.Horizontal->value()
             << dialog.Vertical->value();
    });
    QCOMPARE(values, (QList<double>{0.25, -3.5, 1, -7, 12}));
  }

  // Split and merge back, RGB and CMYK; swapping twice; exact captions and comments.
  void channelsSplitMergeAndSwap() {
    auto colour = Picture(pf24bit, 5, 3, [](int px, int py) { return px * 20 + py; });
    const std::vector<uint8_t> original = PixelBytes(*colour);
    Window(std::move(colour), "photo.bmp");
    // The split adds three windows: B at index 0 and R at index 2. The caption has a space after
    // the letter, the comment does not.
    F.Main->ToolButton4->click();
    std::vector<TMDIChild*> windows = F.Main->ImageWindows();
    QCOMPARE(windows.size(), size_t(4));
    QCOMPARE(windows[0]->BaseCaption, QString("B photo.bmp"));
    QCOMPARE(windows[0]->GetComment(), std::string("Bphoto.bmp"));
    QCOMPARE(windows[2]->BaseCaption, QString("R photo.bmp"));

    QVERIFY(F.Main->ToolButton5->isEnabled());
    WhenModalShows([](QWidget* modal) {
      auto* dialog = qobject_cast<TChanel*>(modal);
      QVERIFY(dialog != nullptr);
      // Only the three split gray windows are offered, and the black combo stays disabled in RGB
      // mode.
      QCOMPARE(dialog->ComboBox1->count(), 3);
      QVERIFY(!dialog->ComboBox4->isEnabled());
      dialog->ComboBox1->setCurrentText("R photo.bmp");
      dialog->ComboBox2->setCurrentText("G photo.bmp");
      dialog->ComboBox3->setCurrentText("B photo.bmp");
      dialog->Button1->click();
    });
    F.Main->ToolButton5->click();
    TMDIChild* merged = F.Main->ActiveChild();
    QCOMPARE(merged->BaseCaption, QString("Merged RGB"));
    QCOMPARE(merged->GetComment(), std::string());
    // Merging R, G and B back gives the original bytes.
    QVERIFY(PixelBytes(merged->Image()) == original);

    F.Main->SwapChannelsClick();
    TMDIChild* swapped = F.Main->ActiveChild();
    QCOMPARE(swapped->BaseCaption, QString("Swapped R/B Merged RGB"));
    QCOMPARE(swapped->GetComment(), std::string("Swapped Red & Blue Cannels Merged RGB"));
    F.Main->SwapChannelsClick();
    // Swapping red and blue twice restores the original.
    QVERIFY(PixelBytes(F.Main->ActiveChild()->Image()) == original);

    // A CMYK window splits into C, M, Y and then K; merged back with its black plane.
    auto black = Picture(pf8bit, 5, 3, [](int px, int) { return 7 * px; });
    // The merged pixels become the CMY part of a CMYK window with black plane black.
    TMDIChild* cmyk = F.Main->NewCmykWindow(merged->Image(), black.get(), "print", "");
    const QString title = cmyk->BaseCaption;
    // The split acts on the active CMYK window; ImageWindows then lists K first, then Y, with C at
    // index 3.
    F.Main->SplitChannelsClick();
    windows = F.Main->ImageWindows();
    QCOMPARE(windows[0]->BaseCaption, "K " + title);
    QCOMPARE(windows[1]->BaseCaption, "Y " + title);
    QCOMPARE(windows[3]->GetComment(), ("C " + title).toStdString());
    WhenModalShows([&title](QWidget* modal) {
      auto* dialog = qobject_cast<TChanel*>(modal);
      // Button 1 switches to CMYK, which enables the black combo.
      dialog->RadioGroup1->Buttons->button(1)->click();
      QVERIFY(dialog->ComboBox4->isEnabled());
      dialog->ComboBox1->setCurrentText("C " + title);
      dialog->ComboBox2->setCurrentText("M " + title);
      dialog->ComboBox3->setCurrentText("Y " + title);
      dialog->ComboBox4->setCurrentText("K " + title);
      dialog->Button1->click();
    });
    F.Main->MergeChannelsClick();
    TMDIChild* mergedCmyk = F.Main->ActiveChild();
    QCOMPARE(mergedCmyk->BaseCaption, QString("Merged CMYK [CMYK]"));
    QVERIFY(PixelBytes(mergedCmyk->Image()) == original);
    // The black plane comes back byte for byte too.
    QVERIFY(PixelBytes(*mergedCmyk->BlackChannel) == PixelBytes(*black));
  }

  void mergeRefusesUnequalSizes() {
    Window(MakeImage(pf8bit, 5, 3), "a");
    Window(MakeImage(pf8bit, 5, 3), "b");
    // c is 6 × 3, unlike a and b.
    Window(MakeImage(pf8bit, 6, 3), "c");
    QString warning;
    bool stayedOpen = false;
    WhenModalShows([&](QWidget* modal) {
      auto* dialog = qobject_cast<TChanel*>(modal);
      dialog->ComboBox3->setCurrentText("c");
      // answer captures the text of the warning box shown during the click.
      TMessageBoxAnswer answer(dialog);
      dialog->Button1->click();
      warning = *answer.Text;
      stayedOpen = dialog->isVisible();
      // The dialog stayed open after the warning, so it is rejected here to end the command.
      dialog->reject();
    });
    F.Main->MergeChannelsClick();
    QVERIFY(stayedOpen);
    QVERIFY2(warning.contains("\"c\" is 6 x 3"), qPrintable(warning));
    // No window was added.
    QCOMPARE(F.Main->ImageWindows().size(), size_t(3));
  }
};

QTEST_MAIN(TwoImagesTest)
#include "TwoImagesTest.moc"
