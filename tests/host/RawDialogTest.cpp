// The RAW import options and the opening of RAW files through them, driven
// through the dialog's widgets.

#include "Childwin.h"
#include "GuiTestSupport.h"
#include "Main.h"
#include "RawDialog.h"
#include "SprWnd.h"

#include <QFile>
#include <QFocusEvent>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <functional>

namespace {

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // QVERIFY returns from this helper on failure. The test still goes on, but the record has the
  // failure.
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// width × height 8-bit pixels, pixel (x, y) = x + 16 y, after `header` bytes.
QByteArray Gray8(int width, int height, int header = 0) {
  // The header bytes are all 0x7f. Each pixel is x + 16 y cut to 8 bits, so pixel (9, 2) is 41.
  QByteArray bytes(header, '\x7f');
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bytes.append(static_cast<char>(x + 16 * y));
  return bytes;
}

struct TGeometryFields {
  // The defaults give a single frame, no header and depth index 2. In these tests index 2 reads 8
  // bits, 3 reads 12, 4 reads 16 and 6 reads 32.
  int Width, Height, Columns = 1, Rows = 1, DepthIndex = 2, Header = 0;
};

void Fill(TfmRAWOptions& dialog, const TGeometryFields& f) {
  // Each value goes through the widget's setter, so the dialog's own reactions run, such as the
  // size check under the fields.
  dialog.seWidth->setValue(f.Width);
  dialog.seHeight->setValue(f.Height);
  dialog.seFrameCol->setValue(f.Columns);
  dialog.seFrameRow->setValue(f.Rows);
  dialog.Depth->SetItemIndex(f.DepthIndex);
  dialog.seHeaderSize->setValue(f.Header);
}

}  // namespace

class RawDialogTest : public QObject {
  Q_OBJECT

 private:
  TMainWindowFixture F;

  // Opens `name` as the RAW filter does and runs `act` on the import dialog,
  // which is then cancelled unless `act` closed it.
  void Import(const QString& name, const std::function<void(TfmRAWOptions&)>& act) {
    bool shown = false;
    // The callback runs once the RAW dialog is shown as a modal. It is the only place where the
    // dialog can be acted on while OpenFile is still waiting.
    WhenModalShows([&](QWidget* modal) {
      auto* dialog = qobject_cast<TfmRAWOptions*>(modal);
      QVERIFY(dialog != nullptr);
      shown = true;
      act(*dialog);
      // Rejecting an open dialog lets OpenFile return. Without it the modal loop would never end.
      if (dialog->isVisible()) dialog->reject();
    });
    // The data was written under the bare name and ".raw" is added here. The checks that follow
    // expect the dialog to show and read that bare name.
    F.Main->OpenFile(F.TempPath(name) + ".raw", true);
    QVERIFY(shown);
  }

 private slots:
  void init() { F.NewMain(); }
  void cleanup() {
    F.Reset();
    // Removes the settings file that the dialog writes, so one test's geometry does not carry into
    // the next.
    QFile::remove(F.AppDir() + "tesk.ini");
  }

  void guessPutsTheRowsAtTheEnd_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("depthIndex");
    QTest::addColumn<int>("header");
    // Guess puts the rows at the end of the 1 MiB file. With 512 rows of 512 16-bit pixels,
    // 1048576 − 524288 = 524288 bytes of header are left. At 8 bits 786432 are left, and 1024 ×
    // 512 × 2 bytes fill the file, leaving 0.
    QTest::newRow("16 bit") << 512 << 4 << 524288;
    QTest::newRow("8 bit") << 512 << 2 << 786432;
    QTest::newRow("16 bit, 1024 wide") << 1024 << 4 << 0;
  }

  void guessPutsTheRowsAtTheEnd() {
    QFETCH(int, width);
    QFETCH(int, depthIndex);
    QFETCH(int, header);
    WriteBytes(F.TempPath("big"), QByteArray(1048576, '\0'));
    TfmRAWOptions dialog;
    dialog.SetRawFile(F.TempPath("big"));
    // Edit1 shows the file's size in bytes.
    QCOMPARE(dialog.Edit1->text(), QString("1048576"));
    Fill(dialog, {width, 512, 1, 1, depthIndex, 5});
    dialog.btGuess->click();
    QCOMPARE(dialog.seHeaderSize->value(), header);
    // After a successful guess the rows fit, so the size warning is hidden.
    QVERIFY(dialog.lblSizeCheck->isHidden());
  }

  void guessRefusesRowsLargerThanTheFile() {
    // 12 bits are read as 2 bytes a pixel: 200 bytes of rows in a 100-byte file.
    WriteBytes(F.TempPath("small"), QByteArray(100, '\0'));
    TfmRAWOptions dialog;
    dialog.SetRawFile(F.TempPath("small"));
    Fill(dialog, {10, 10, 1, 1, 3, 7});
    QVERIFY(!dialog.lblSizeCheck->isHidden());
    QCOMPARE(dialog.lblSizeCheck->text(), QString("Specified Image is biger then file"));
    // The box's text is captured. The label says "biger" while the box says "larger", and each
    // text is checked as written.
    TMessageBoxAnswer answer(nullptr);
    dialog.btGuess->click();
    QCOMPARE(*answer.Text, QString("Specified image is larger then file"));
    // A refused guess leaves the header value as it was typed.
    QCOMPARE(dialog.seHeaderSize->value(), 7);
  }

  void singlePictureOpensNamedByTheFile() {
    WriteBytes(F.TempPath("scan"), Gray8(10, 3, 100));
    Import("scan", [](TfmRAWOptions& dialog) {
      QCOMPARE(dialog.Edit2->text().section('/', -1), QString("scan"));
      QVERIFY(!dialog.btOk->isEnabled());
      // The 100 header bytes are skipped, so row 2, column 9 reads 9 + 32.
      Fill(dialog, {10, 3, 1, 1, 2, 100});
      dialog.btTry->click();
      QVERIFY(!dialog.PreviewPane->isHidden());
      QVERIFY(dialog.BitPlanes->isHidden());
      // While the preview is open, Try turns into "<<", the button that closes it.
      QCOMPARE(dialog.btTry->text(), QString("<<"));
      dialog.btOk->click();
    });
    TMDIChild* child = F.Main->ActiveChild();
    QVERIFY(child != nullptr);
    QCOMPARE(child->BaseCaption, QString("scan"));
    QCOMPARE(child->GetComment(), std::string("scan"));
    // A picture read from a file starts as saved.
    QVERIFY(child->Saved);
    QCOMPARE(child->Image().GetWidth(), 10);
    QCOMPARE(int{child->Image().GetScanline(2)[9]}, 9 + 32);
  }

  void wheelScrollsThePaneByTwoIncrements() {
    WriteBytes(F.TempPath("tall"), Gray8(16, 2000));
    Import("tall", [](TfmRAWOptions& dialog) {
      Fill(dialog, {16, 2000});
      dialog.btTry->click();
      QScrollBar* bar = dialog.ScrollBox1->verticalScrollBar();
      // The range must exceed four steps, or a two-step move could be cut short by the maximum.
      QVERIFY(bar->maximum() > 4 * bar->singleStep());
      // A wheel over the width field, over the pane and over the dialog itself must each scroll
      // the pane. The width staying 16 shows the spin box did not take the wheel.
      for (QWidget* over : {static_cast<QWidget*>(dialog.seWidth), dialog.ScrollBox1->viewport(),
                            static_cast<QWidget*>(&dialog)}) {
        bar->setValue(0);
        const QPoint at(2, 2);
        // An angle delta of −120 is one notch down, and it must move the pane by two single steps.
        QWheelEvent down(at, over->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &down);
        QCOMPARE(bar->value(), 2 * bar->singleStep());
      }
      QCOMPARE(dialog.seWidth->value(), 16);
    });
  }

  void bigEndianSixteenBitsReadWithMac() {
    QByteArray bytes;
    // Each value is written high byte first. Byte order 0 must read them back unchanged.
    for (uint16_t v : {0x1234, 0xABCD}) bytes.append(char(v >> 8)).append(char(v & 0xFF));
    WriteBytes(F.TempPath("mac"), bytes);
    Import("mac", [](TfmRAWOptions& dialog) {
      Fill(dialog, {2, 1, 1, 1, 4, 0});
      dialog.ByteOrder->SetItemIndex(0);
      dialog.btTry->click();
      // The bit-plane boxes appear for a 16-bit preview. For 8 bits they stay hidden.
      QVERIFY(!dialog.BitPlanes->isHidden());
      dialog.btOk->click();
    });
    const auto* row = reinterpret_cast<const uint16_t*>(F.Main->ActiveChild()->Image().GetScanline(0));
    QCOMPARE(row[0], uint16_t{0x1234});
    QCOMPARE(row[1], uint16_t{0xABCD});
  }

  void gridListsFramesAndOpensTheSelectedOnes() {
    // 2 × 3 frames of 4 × 4 pixels: a 8 × 12 grid.
    WriteBytes(F.TempPath("grid"), Gray8(8, 12));
    Import("grid", [](TfmRAWOptions& dialog) {
      Fill(dialog, {4, 4, 2, 3, 2, 0});
      dialog.btTry->click();
      QListWidget* list = dialog.ImageListBox1;
      QVERIFY(!list->isHidden());
      QVERIFY(dialog.ScrollBox1->isHidden());
      QCOMPARE(list->count(), 6);
      for (int n = 0; n < 6; ++n) QCOMPARE(list->item(n)->text(), QString::number(n));
      QCOMPARE(list->selectionMode(), QAbstractItemView::MultiSelection);
      // Frames are selected out of order, 2 before 1, and both must open.
      list->item(2)->setSelected(true);
      list->item(1)->setSelected(true);
      dialog.btOk->click();
    });
    const std::vector<TMDIChild*> windows = F.Main->ImageWindows();
    QCOMPARE(windows.size(), size_t{2});
    // Frame 1 is the top-right cell, frame 2 the left cell of the second row.
    TMDIChild* second = F.Main->ActiveChild();
    TMDIChild* first = windows[1];
    QCOMPARE(first->BaseCaption, QString("grid [1]"));
    // Frame 1 starts at pixel (4, 0), which holds 4. Frame 2 starts at (0, 4), which holds 4 × 16.
    QCOMPARE(int{first->Image().GetScanline(0)[0]}, 4);
    QCOMPARE(second->BaseCaption, QString("grid [2]"));
    QCOMPARE(int{second->Image().GetScanline(0)[0]}, 4 * 16);
  }

  void gridReopenedWithoutSelectionAsksForAFrame() {
    WriteBytes(F.TempPath("grid"), Gray8(8, 12));
    Import("grid", [](TfmRAWOptions& dialog) {
      Fill(dialog, {4, 4, 2, 3, 2, 0});
      dialog.btTry->click();
      dialog.btTry->click();  // "<<" closes the preview
      QVERIFY(dialog.PreviewPane->isHidden());
      QVERIFY(!dialog.btOk->isEnabled());
      QCOMPARE(dialog.btTry->text(), QString("Try..."));
      // Closing the preview empties the frame list, and the next Try fills it again with all six
      // frames.
      QCOMPARE(dialog.ImageListBox1->count(), 0);
      dialog.btTry->click();
      QCOMPARE(dialog.ImageListBox1->count(), 6);
      TMessageBoxAnswer answer(&dialog);
      dialog.btOk->click();
      QCOMPARE(*answer.Text, QString("Select at least one frame"));
      // OK with no frame selected only shows the message. The dialog stays open, and the test's
      // reject closes it later.
      QVERIFY(dialog.isVisible());
    });
    QVERIFY(F.Main->ImageWindows().empty());
  }

  void sizeCheckWaitsForAWidthAndAHeight_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("warned");
    // The check waits for both a width and a height. 100 × 100 bytes exceed the 30-byte file,
    // while 10 × 3 fills it exactly.
    QTest::newRow("nothing stated") << 0 << 0 << false;
    QTest::newRow("width only") << 10 << 0 << false;
    QTest::newRow("both, too large") << 100 << 100 << true;
    QTest::newRow("both, fitting") << 10 << 3 << false;
  }

  void sizeCheckWaitsForAWidthAndAHeight() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, warned);
    WriteBytes(F.TempPath("fresh"), Gray8(10, 3));
    Import("fresh", [&](TfmRAWOptions& dialog) {
      Fill(dialog, {width, height});
      QCOMPARE(!dialog.lblSizeCheck->isHidden(), warned);
    });
  }

  void typedLettersMarkTheFieldAndStopTry() {
    WriteBytes(F.TempPath("typed"), Gray8(10, 3));
    Import("typed", [](TfmRAWOptions& dialog) {
      Fill(dialog, {10, 3});
      dialog.show();
      dialog.seWidth->setFocus();
      dialog.seWidth->selectAll();
      // The spin box keeps the letters as typed instead of dropping them.
      QTest::keyClicks(dialog.seWidth, "5x2");
      QCOMPARE(dialog.seWidth->text(), QString("5x2"));
      // Leaving the field, sent to it whatever window the desktop made active.
      QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
      QApplication::sendEvent(dialog.seWidth, &leave);
      QCOMPARE(dialog.seWidth->text(), QString("5x2"));
      // Leaving the field keeps the bad text and sets the "invalid" property, which marks the
      // field.
      QVERIFY(dialog.seWidth->property("invalid").toBool());
      TMessageBoxAnswer answer(&dialog);
      dialog.btTry->click();
      // Try refuses the field by its label and the text typed, and opens no preview.
      QVERIFY(answer.Text->startsWith("Width in pixels: '5x2' is not a whole number"));
      QVERIFY(dialog.PreviewPane->isHidden());
    });
  }

  void everyFieldIsNamedForAssistiveTechnology() {
    WriteBytes(F.TempPath("named"), Gray8(10, 3));
    // UnnamedFields returns an empty string when every field has a name.
    Import("named", [](TfmRAWOptions& dialog) { QCOMPARE(UnnamedFields(dialog), QString()); });
  }

  void thirtyTwoBitsGoToTheList() {
    // 4 × 4 pixels of 32 bits take 64 bytes, and depth index 6 reads them as such.
    WriteBytes(F.TempPath("spectrum"), QByteArray(4 * 4 * 4, '\x01'));
    Import("spectrum", [](TfmRAWOptions& dialog) {
      Fill(dialog, {4, 4, 1, 1, 6, 0});
      dialog.btTry->click();
      dialog.btOk->click();
    });
    QVERIFY(F.Main->ImageWindows().empty());
    QCOMPARE(F.Main->ListCount(), 1);
    // A 32-bit picture becomes the list's first entry, with the numbered caption "1. spectrum",
    // and opens no window.
    QCOMPARE(QString(F.Main->EntryCaption(0)), QString("1. spectrum"));
  }

  void hostileGeometriesAreRefused_data() {
    QTest::addColumn<QByteArray>("file");  // empty: no file
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("header");
    QTest::addColumn<QString>("message");
    const QString bigger = "Specified Image is biger then file";
    // A 31-byte header plus 30 bytes of pixels exceeds the 30-byte file.
    QTest::newRow("header past the end") << Gray8(10, 3) << 10 << 3 << 1 << 31 << bigger;
    // 65536 × 65536 is 2^32, so a 32-bit product would wrap to 0. The size must still be refused.
    QTest::newRow("products over 32 bits") << Gray8(10, 3) << 65536 << 65536 << 1 << 0 << bigger;
    QTest::newRow("huge grid") << Gray8(10, 3) << 1 << 1 << 20000 << 0 << QString(STooManyFrames);
    // An empty file column means no file is written. A missing file gets the same warning as a
    // short one.
    QTest::newRow("missing file") << QByteArray() << 10 << 3 << 1 << 0 << bigger;
  }

  void hostileGeometriesAreRefused() {
    QFETCH(QByteArray, file);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, columns);
    QFETCH(int, header);
    QFETCH(QString, message);
    // Spaces in the data tag become underscores, so each row reads its own file.
    const QString name = QString(QTest::currentDataTag()).replace(' ', '_');
    if (!file.isEmpty()) WriteBytes(F.TempPath(name), file);
    Import(name, [&](TfmRAWOptions& dialog) {
      Fill(dialog, {width, height, columns, 1, 2, header});
      QCOMPARE(dialog.lblSizeCheck->text(), message);
      TMessageBoxAnswer answer(&dialog);
      dialog.btTry->click();
      QCOMPARE(*answer.Text, message);
      QVERIFY(dialog.PreviewPane->isHidden());
      QVERIFY(!dialog.btOk->isEnabled());
    });
    QVERIFY(F.Main->ImageWindows().empty());
    QCOMPARE(F.Main->ListCount(), 0);
  }

  void fileShrunkAfterOpeningFailsTheRead() {
    WriteBytes(F.TempPath("shrinks"), Gray8(10, 3));
    Import("shrinks", [this](TfmRAWOptions& dialog) {
      Fill(dialog, {10, 3, 1, 1, 2, 0});
      // The file is cut to 20 bytes after the geometry was checked, so only the read itself can
      // find the shortfall.
      WriteBytes(F.TempPath("shrinks"), Gray8(10, 2));
      TMessageBoxAnswer answer(&dialog);
      dialog.btTry->click();
      QCOMPARE(*answer.Text, QString("Oupps-ss!\nError reading image data"));
      QVERIFY(dialog.PreviewPane->isHidden());
      QVERIFY(!dialog.btOk->isEnabled());
      // After the failed read Try stays enabled, so the geometry can be corrected and tried again.
      QVERIFY(dialog.btTry->isEnabled());
    });
    QVERIFY(F.Main->ImageWindows().empty());
  }

  void cancelStopsReading() {
    const int columns = 2;
    WriteBytes(F.TempPath("cancelled"), Gray8(16, 16));
    Import("cancelled", [&](TfmRAWOptions& dialog) {
      // Two 8 × 16 frames side by side fill the 16 × 16 file.
      Fill(dialog, {16 / columns, 16, columns, 1, 2, 0});
      // Pressed while Try runs: the first progress step lets it through.
      QTimer::singleShot(0, dialog.btCancel, &QPushButton::click);
      dialog.btTry->click();
      // Cancel closes the whole dialog, and the partly read frames are dropped.
      QVERIFY(!dialog.isVisible());
      QVERIFY(dialog.PreviewPane->isHidden());
      QCOMPARE(dialog.ImageListBox1->count(), 0);
    });
    QVERIFY(F.Main->ImageWindows().empty());
  }

  void smallerThanFileAsksBeforeReading() {
    WriteBytes(F.TempPath("longer"), Gray8(10, 4));
    Import("longer", [](TfmRAWOptions& dialog) {
      // The 40-byte file is longer than the 30 bytes stated, so Try asks before reading.
      Fill(dialog, {10, 3, 1, 1, 2, 0});
      QString asked;
      // The box is a modal over the dialog. Cancelling it must leave the preview closed.
      WhenModalShows([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        asked = box->text();
        box->button(QMessageBox::Cancel)->click();
      }, &dialog);
      dialog.btTry->click();
      QCOMPARE(asked, QString("Selected Image is Smaller than file!\nOpen?"));
      QVERIFY(dialog.PreviewPane->isHidden());
    });
  }

  void sevenSettingsPersist() {
    WriteBytes(F.TempPath("kept"), Gray8(10, 3));
    Import("kept", [](TfmRAWOptions& dialog) {
      // The seven settings are width, height, columns, rows, depth, header size and byte order.
      // Depth index 4 comes back as 16 bits.
      Fill(dialog, {10, 3, 2, 3, 4, 15});
      dialog.ByteOrder->SetItemIndex(0);
    });
    Import("kept", [](TfmRAWOptions& dialog) {
      // The second import opens a fresh dialog, which must load every value the first one stored.
      const TRawGeometry g = dialog.Geometry();
      QCOMPARE(g.Width, int64_t{10});
      QCOMPARE(g.Height, int64_t{3});
      QCOMPARE(g.Columns, int64_t{2});
      QCOMPARE(g.Rows, int64_t{3});
      QCOMPARE(g.Bits, 16);
      QCOMPARE(g.Header, int64_t{15});
      QCOMPARE(dialog.ByteOrder->ItemIndex(), 0);
    });
  }

  void bitPlanesApplyToThePreview() {
    QByteArray bytes;
    // Each value is written low byte first, which byte order 1 reads as written.
    for (uint16_t v : {0x0100, 0x00FF}) bytes.append(char(v & 0xFF)).append(char(v >> 8));
    WriteBytes(F.TempPath("planes"), bytes);
    Import("planes", [](TfmRAWOptions& dialog) {
      Fill(dialog, {2, 1, 1, 1, 4, 0});
      dialog.ByteOrder->SetItemIndex(1);
      dialog.btTry->click();
      for (int bit = 0; bit < 16; ++bit) dialog.BitBoxes[bit]->setChecked(bit >= 8);
      // Button1 applies the checked boxes, bits 8 to 15, to the preview's picture as the mask
      // 0xFF00.
      dialog.Button1->click();
      QCOMPARE(dialog.BigImage1->Bitmap()->GetBitMask(), 0xFF00u);
      dialog.btOk->click();
    });
    // OK carries the preview's mask over to the opened window.
    QCOMPARE(F.Main->ActiveChild()->Image().GetBitMask(), 0xFF00u);
  }
};

QTEST_MAIN(RawDialogTest)
#include "RawDialogTest.moc"
