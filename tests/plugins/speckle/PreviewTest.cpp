// The preview window of the Gamma-MAP dialog: where it stands, what it shows
// and how the image under it is dragged.

#include "Preview.h"

#include "FakeHost.h"
#include "GammaMAPFilter.h"
#include "SpeckleReference.h"

#include "plugins/PluginContract.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <functional>

// Each slot runs with a fresh fake host made in init. The dialog a slot opens is local to it and
// is gone before cleanup releases the image and then the host.
class PreviewTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TFakeHost> Host;
  // The speckled source that the dialog was opened on. ExpectPreviewOf reads its pixels to build
  // the expected result, so it has to outlive the dialog.
  std::unique_ptr<TBigBitmap> Image;

  // Hands the selection to the host as the tile, builds a speckled image and opens the dialog on
  // it with an ini file in the host's folder. It then shows the dialog at (100, 80) and ticks the
  // preview box, so every test starts with an open preview.
  std::unique_ptr<TGammaMAP> Open(TPixelFormat format, int width, int height, TTile selection) {
    Host->Left = selection.Left, Host->Top = selection.Top;
    Host->Right = selection.Right, Host->Bottom = selection.Bottom;
    Image = MakeSpeckled(format, width, height);
    auto dialog = std::make_unique<TGammaMAP>(nullptr, Image->GetHandle(), Host->MainWindow(),
                                              (Host->Folder.path() + "/tesk.ini").toStdString());
    dialog->move(100, 80);
    dialog->show();
    dialog->cbPreview->click();
    return dialog;
  }

  // The event is sent rather than posted, so the widget's handler has already run when this
  // returns. The button is always the left one; `buttons` gives what is still held, which is none
  // on release.
  static void Mouse(QWidget* target, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }

  // Presses 5 pixels inside the widget, makes a single move by `by` and releases there. Because
  // there is one move event, the whole offset has to be taken from that event.
  static void Drag(QWidget* target, QPoint by) {
    const QPoint start = target->mapToGlobal(QPoint(5, 5));
    Mouse(target, QEvent::MouseButtonPress, start, Qt::LeftButton);
    Mouse(target, QEvent::MouseMove, start + by, Qt::LeftButton);
    Mouse(target, QEvent::MouseButtonRelease, start + by, Qt::NoButton);
  }

  // The filter's own result on the part of the source at (left, top), with
  // the tile translated into it.
  void ExpectPreviewOf(const TGammaMAP& dialog, int left, int top, const TTile& tile) {
    TfmPreview& preview = *dialog.Preview();
    // The part's top-left corner in the source shows up as the panel's negated position.
    QCOMPARE(preview.MovePanel1->pos(), QPoint(-left, -top));
    const TTile& got = preview.PartTile();
    QVERIFY2(got == tile,
             qPrintable(QString("tile %1,%2,%3,%4").arg(got.Left).arg(got.Top).arg(got.Right).arg(got.Bottom)));
    // The part is the 128 × 128 window, cut down when the image is smaller.
    const int width = std::min(128, Image->GetWidth()), height = std::min(128, Image->GetHeight());
    TBigBitmap part;
    const int bytes = Image->GetPixelFormat() == pf24bit ? 3 : Image->GetPixelFormat() == pf16bit ? 2 : 1;
    part.Allocate(Image->GetPixelFormat(), width, height, nullptr);
    for (int y = 0; y < height; ++y)
      std::copy_n(Image->GetScanline(top + y) + bytes * left, bytes * width, part.GetScanline(y));
    TBigBitmap expected;
    // The expected image starts as an unfiltered copy, so pixels outside the tile must keep the
    // source values.
    expected.Assign(&part);
    // The query always answers false, so the reference run is never stopped.
    GammaMAPFilter(part, expected, tile, dialog.Params(), [](int) { return false; });
    const TBigBitmap* shown = preview.BigImage2->Bitmap();
    QVERIFY(shown != nullptr);
    QCOMPARE(shown->GetWidth(), width);
    // Every channel of every pixel must match exactly.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int k = 0; k < bytes; ++k) QCOMPARE(At(*shown, x, y, k), At(expected, x, y, k));
  }

 private slots:
  void init() { Host = std::make_unique<TFakeHost>(); }
  // The image is released before the host.
  void cleanup() {
    Image.reset();
    Host.reset();
  }

  void standsAtTheDialogsRightEdgeAndFollowsIt() {
    auto dialog = Open(pf8bit, 300, 200, {});
    TfmPreview* preview = dialog->Preview();
    QVERIFY(preview != nullptr && preview->isVisible());
    QCOMPARE(preview->size(), QSize(128, 128));
    QVERIFY(preview->windowFlags() & Qt::FramelessWindowHint);
    // QRect::right() is the last pixel column, so the preview begins one pixel past the dialog's
    // frame and is level with its top.
    QCOMPARE(preview->pos(), QPoint(dialog->frameGeometry().right() + 1, dialog->frameGeometry().top()));
    dialog->move(40, 30);
    // Checked right after the move, with no wait, so the preview has to follow straight away.
    QCOMPARE(preview->pos(), QPoint(dialog->frameGeometry().right() + 1, dialog->frameGeometry().top()));
    // The original shares the source's pixels instead of copying them.
    const TBigBitmap& shown = *preview->BigImage1->Bitmap();
    QVERIFY(shown.GetScanline(0) == std::as_const(*Image).GetScanline(0));
    // Unticking the box closes the preview.
    dialog->cbPreview->click();
    QVERIFY(dialog->Preview() == nullptr);
  }

  // X, Y and the iterations each recompute the open preview with the new values.
  void followsTheWindowSizesAndIterations() {
    // With a 300 × 200 image, the part starts at column 150, since 150 + 128 ≤ 300, and at row 200
    // − 128 = 72. The tile therefore becomes {0, 28, min(130, 127), 118}.
    auto dialog = Open(pf8bit, 300, 200, {150, 100, 280, 190});
    for (QSpinBox* edit : {dialog->SpinEdit7, dialog->SpinEdit8, dialog->IterEdit}) {
      // Window sides of 3 and 2 iterations.
      edit->setValue(edit == dialog->IterEdit ? 2 : 3);
      // The check comes only after 400 ms, giving the recompute time to run.
      QTest::qWait(400);
      ExpectPreviewOf(*dialog, 150, 72, {0, 28, 127, 118});
    }
  }

  void showsTheFilteredPartWhereTheTileStarts() {
    for (TPixelFormat format : {pf8bit, pf16bit, pf24bit}) {
      // The tile starts 150 columns in; less than 128 rows remain below row
      // 100, so the last 128 rows fill the window.
      auto dialog = Open(format, 300, 200, {150, 100, 280, 190});
      ExpectPreviewOf(*dialog, 150, 72, {0, 28, 127, 118});
      // A tile this large still allows dragging; compare aSmallTileSwitchesDraggingOff.
      QVERIFY(dialog->Preview()->DragEnabled());
    }
  }

  // A 16-bit preview shows the filtered part as the host shows the image:
  // through its value window, or through the bit mask when it has none.
  void sixteenBitPreviewShowsTheHostsView() {
    // Answer is what the fake host reports as its display window, Mask the source's bit mask, and
    // Grey the expected grey for a 16-bit value. In the windowed case, 1000 maps to 1500 × 255 /
    // 3000 = 127.5, which truncates to 127; in the masked case it maps to 1000 >> 8 = 3.
    struct {
      intptr_t Answer;
      uint32_t Mask;
      std::function<int(int value)> Grey;
    } const cases[] = {
        // Window 1000 − 1500 … 1000 + 1500.
        {DisplayWindowAnswer(1000, 3000, false), 255,
         [](int v) { return v < -500 ? 0 : v > 2500 ? 255 : int(double(v + 500) * 255.0 / 3000.0); }},
        {0, 0xFF00, [](int v) { return v >> 8; }},
    };
    for (const auto& c : cases) {
      Host->DisplayWindow = c.Answer;
      auto dialog = Open(pf16bit, 300, 200, {150, 100, 280, 190});
      // The preview was computed when Open ticked the box, so it is computed again here after the
      // mask is set.
      dialog->Source().SetBitMask(c.Mask);
      dialog->Preview()->Compute();
      ExpectPreviewOf(*dialog, 150, 72, {0, 28, 127, 118});
      TBigImage& filtered = *dialog->Preview()->BigImage2;
      const TBigBitmap& part = *filtered.Bitmap();
      const QRect all(0, 0, 128, 128);
      // Renders the whole filtered part at scale 1 through its value view.
      const QImage shown = RenderRegion(part, all, all.size(), all, filtered.ValueView());
      // Samples every 9th row and 7th column.
      for (int y = 0; y < 128; y += 9)
        for (int x = 0; x < 128; x += 7) {
          const int value = reinterpret_cast<const uint16_t*>(part.GetScanline(y))[x];
          QCOMPARE(qGray(shown.pixel(x, y)), c.Grey(value));
        }
      // Both panes show values through the same view.
      QCOMPARE(dialog->Preview()->BigImage1->ValueView(), filtered.ValueView());
    }
  }

  void draggingMovesTheImageWithinTheWindowAndRecomputes() {
    // The part starts at (150, 60), since 60 + 128 ≤ 200.
    auto dialog = Open(pf8bit, 300, 200, {150, 60, 280, 190});
    TfmPreview& preview = *dialog->Preview();
    // Dragging the image by (30, 20) moves the part's corner to (120, 40). The tile becomes {30,
    // 20, min(160, 127), min(150, 127)}.
    Drag(preview.BigImage2, {30, 20});
    ExpectPreviewOf(*dialog, 120, 40, {30, 20, 127, 127});
    // Dragging the other pane works the same way. The offset is clamped: the left edge goes down
    // to 0, and the top goes up to 200 − 128 = 72.
    Drag(preview.BigImage1, {1000, -1000});
    ExpectPreviewOf(*dialog, 0, 72, {-1, -1, -1, -1});  // the tile starts right of the part
    // After the release the cursor is back to the open hand.
    QCOMPARE(preview.BigImage1->cursor().shape(), Qt::OpenHandCursor);
  }

  void aTileOutsideThePartLeavesItAsItIs() {
    // On a 400 × 300 image the part at first starts at (0, 0).
    auto dialog = Open(pf24bit, 400, 300, {0, 0, 130, 20});
    TfmPreview& preview = *dialog->Preview();
    // The part moves to (200, 100), which is within the limits 272 and 172. The tile's right edge,
    // 130 − 200, and its bottom, 20 − 100, then both lie left of and above the part.
    Drag(preview.BigImage1, {-200, -100});
    ExpectPreviewOf(*dialog, 200, 100, {-1, -1, -1, -1});
  }

  void aSmallTileSwitchesDraggingOff() {
    // A 51 × 51 tile: the part starts at its corner (10, 10).
    auto dialog = Open(pf8bit, 300, 200, {10, 10, 60, 60});
    TfmPreview& preview = *dialog->Preview();
    QVERIFY(!preview.DragEnabled());
    Drag(preview.BigImage1, {-50, -50});
    // The drag has no effect.
    QCOMPARE(preview.MovePanel1->pos(), QPoint(-10, -10));
  }

  void cancelDuringAPreviewStopsOnlyThePreview() {
    auto dialog = Open(pf8bit, 300, 200, {});
    // The largest iteration count keeps the drag's recompute busy long enough to cancel it.
    dialog->IterEdit->setValue(65535);
    // The click is queued and runs from the event loop. It can only reach the dialog while the
    // drag's recompute is under way if that work lets events through.
    QTimer::singleShot(0, dialog.get(), [&dialog] { dialog->Button2->click(); });
    Drag(dialog->Preview()->BigImage1, {-10, -10});
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->Preview() != nullptr);
    QVERIFY(!dialog->Processing());
    // Afterwards the dialog is idle again with its button and the preview enabled.
    QVERIFY(dialog->Button1->isEnabled() && dialog->Preview()->isEnabled());
  }
};

// Creates the QApplication that the widgets need and runs every private slot between init and
// cleanup.
QTEST_MAIN(PreviewTest)
#include "PreviewTest.moc"
