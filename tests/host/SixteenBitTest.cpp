// The two views of a 16-bit image: visible bit planes and window scaling onto
// 8 bits, driven through the main window's commands and the dialogs' widgets.

#include "BitMask.h"
#include "Childwin.h"
#include "GuiTestSupport.h"
#include "Main.h"
#include "Setup8bit.h"
#include "SixteenBitRules.h"

#include "Biggraphics/ImageFiles.h"
#include "imaging/DisplayWindow.h"
#include "plugins/PluginContract.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// A 16-bit image whose pixel (x, y) holds value(x, y).
std::unique_ptr<TBigBitmap> MakeSixteen(int width, int height, const std::function<uint16_t(int, int)>& value) {
  auto image = std::make_unique<TBigBitmap>();
  // No palette is passed; each scanline is then treated as width consecutive uint16_t samples
  // written directly.
  image->Allocate(pf16bit, width, height, nullptr);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint16_t*>(image->GetScanline(y));
    for (int x = 0; x < width; ++x) row[x] = value(x, y);
  }
  return image;
}

// Values 1000 … 3000 in steps of 100 along each row; row y adds 0x0100 × y
// so that the high byte differs from row to row.
uint16_t Ramp(int x, int y) { return static_cast<uint16_t>(1000 + 100 * x + 0x100 * y); }

// Reads the stored sample, not what any mask or value view makes of it.
uint16_t Value16(const TBigBitmap& image, int x, int y) {
  return reinterpret_cast<const uint16_t*>(image.GetScanline(y))[x];
}

// What a display control shows at image pixel (x, y).
QRgb Shown(TBigImage& control, int x, int y) {
  const TBigBitmap& image = *control.Bitmap();
  const QSize size(image.GetWidth(), image.GetHeight());
  // The whole image is rendered through the control's current value view and only pixel (x, y) is
  // kept, so each call redraws everything.
  return RenderRegion(image, QRect(QPoint(0, 0), size), size, QRect(QPoint(0, 0), size), control.ValueView()).pixel(x, y);
}

// qRgb gives an opaque colour, so the result compares equal to rendered pixels only when all three
// channels match.
QRgb Rgb(const TPaletteEntry& entry) { return qRgb(entry.peRed, entry.peGreen, entry.peBlue); }

}  // namespace

// Each slot starts from a new main window holding one 21 × 8 window of the 16-bit ramp (FChild);
// cleanup calls F.Reset().
class SixteenBitTest : public QObject {
  Q_OBJECT

 private:
  TMainWindowFixture F;
  // Some slots close this window and replace it, so it is reassigned rather than fixed.
  TMDIChild* FChild = nullptr;

  // Runs `act` on the dialog of type T that `command` opens; the dialog is
  // then closed with `result` unless `act` closed it.
  template <class T>
  void WithDialog(QAction* command, const std::function<void(T&)>& act, int result = QDialog::Accepted) {
    // Stays false unless a dialog of type T appeared; the QVERIFY after trigger fails the slot
    // when the command opened nothing or another dialog.
    bool shown = false;
    // The handler is registered before the trigger because it has to run while the command sits in
    // the dialog's modal loop.
    WhenModalShows([&](QWidget* modal) {
      auto* dialog = qobject_cast<T*>(modal);
      // An unexpected modal is rejected so that the command can return instead of waiting; shown
      // stays false and the slot fails.
      if (dialog == nullptr) {
        qobject_cast<QDialog*>(modal)->reject();
        return;
      }
      shown = true;
      act(*dialog);
      // done() is only called when act has not already closed the dialog, for example through Ok
      // or Apply.
      if (dialog->isVisible()) dialog->done(result);
    });
    command->trigger();
    QVERIFY(shown);
  }

 private slots:
  void init() {
    F.NewMain();
    // 21 × 8 ramp: the smallest value is 1000 at (0, 0) and the largest is 3000 + 7 × 0x100 = 4792
    // at (20, 7). That full range, centre 1000 + 3792 / 2 = 2896 and width 3792, is what several
    // slots expect.
    FChild = F.Main->NewImageWindow(*MakeSixteen(21, 8, Ramp), "sixteen.gsi", true, std::string());
  }

  void cleanup() { F.Reset(); }

  void commandsShowOnlyForSixteenBitWindows() {
    // Both commands are visible while the 16-bit window is active and hide once an 8-bit window
    // becomes the active one.
    QVERIFY(F.Main->SetBits->isVisible() && F.Main->Set8bit->isVisible());
    F.Main->NewImageWindow(*MakeImage(pf8bit, 4, 4), "gray.bmp", true, std::string());
    QVERIFY(!F.Main->SetBits->isVisible() && !F.Main->Set8bit->isVisible());
  }

  void bitMaskDialogStartsFromTheImageMask() {
    // 0x0FF0 sets bits 4 … 11, so exactly those boxes must start checked.
    FChild->Image().SetBitMask(0x0FF0);
    WithDialog<TfmBitmask>(F.Main->SetBits, [](TfmBitmask& dialog) {
      for (int bit = 0; bit < 16; ++bit)
        QCOMPARE(dialog.BitBox(bit)->isChecked(), bit >= 4 && bit <= 11);
      // Bit 0's box is named CheckBox17 while its caption gives the bit number; BitBox takes the
      // bit index, not the box name.
      QCOMPARE(dialog.BitBox(0)->objectName(), QString("CheckBox17"));
      QCOMPARE(dialog.BitBox(15)->text(), QString("15"));
      QVERIFY(dialog.cbNewWindow->isVisibleTo(&dialog));
    }, QDialog::Rejected);
    // The dialog was rejected, so the mask must be unchanged.
    QCOMPARE(FChild->Image().GetBitMask(), 0x0FF0u);
  }

  void highByteInPlaceKeepsTheSixteenBitValues() {
    WithDialog<TfmBitmask>(F.Main->SetBits, [](TfmBitmask& dialog) {
      // Bits 8 … 15 select the high byte; accepting without a new window changes only what is
      // shown.
      for (int bit = 0; bit < 16; ++bit) dialog.BitBox(bit)->setChecked(bit >= 8);
    });
    QCOMPARE(F.Main->ImageWindows().size(), size_t{1});
    for (int y : {0, 7})
      for (int x : {0, 20}) QCOMPARE(qGray(Shown(*FChild->ShownImage(), x, y)), Ramp(x, y) >> 8);

    // SaveAnswer answers the save dialog. A .gsi file stays 16-bit, and every saved sample must
    // still equal the ramp, so the mask rewrote no data.
    F.SaveAnswer = F.TempPath("kept.gsi");
    QVERIFY(F.Main->SaveWindow(*FChild));
    const TImageFile saved = LoadImageFile(F.SaveAnswer.toStdString());
    QCOMPARE(saved.Bitmap->GetPixelFormat(), pf16bit);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 21; ++x) QCOMPARE(Value16(*saved.Bitmap, x, y), Ramp(x, y));
  }

  void highByteInANewWindow() {
    WithDialog<TfmBitmask>(F.Main->SetBits, [](TfmBitmask& dialog) {
      for (int bit = 0; bit < 16; ++bit) dialog.BitBox(bit)->setChecked(bit >= 8);
      dialog.cbNewWindow->setChecked(true);
    });
    // The new window becomes the active child and holds 8-bit bytes equal to the high byte. The
    // source window's mask reads 255 afterwards.
    TMDIChild* scaled = F.Main->ActiveChild();
    QVERIFY(scaled != FChild);
    QCOMPARE(scaled->BaseCaption, QString(SBitMaskCaption));
    QCOMPARE(scaled->GetComment(), std::string(SBitMaskCaption));
    QVERIFY(!scaled->Saved);
    QCOMPARE(scaled->GetPixelFormat(), int{pf8bit});
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 21; ++x) QCOMPARE(int{scaled->Image().GetScanline(y)[x]}, Ramp(x, y) >> 8);
    QCOMPARE(FChild->Image().GetBitMask(), 255u);
  }

  void fullRangeShowsTheWholeRangeInPlace() {
    // Two rows of 1000 … 3000 make the full range exactly centre 2000 and width 2000.
    FChild->SubWindow->close();
    FChild = F.Main->NewImageWindow(*MakeSixteen(21, 2, [](int x, int) { return uint16_t(1000 + 100 * x); }),
                                    "range.gsi", true, std::string());
    WithDialog<TSetup8>(F.Main->Set8bit, [this](TSetup8& dialog) {
      // Show16 stays disabled until a preview exists.
      QVERIFY(!dialog.Show16->isEnabled());
      // The full-range button fills both fields and previews at once, so nothing is pending and
      // ApplyPrecise stays hidden.
      dialog.SpeedButton2->click();
      QCOMPARE(dialog.WinCenEdit->value(), 2000);
      QCOMPARE(dialog.WinWidEdit->value(), 2000);
      QVERIFY(dialog.ApplyPrecise->isHidden());
      QVERIFY(dialog.Show16->isEnabled());
      QVERIFY(FChild->PreviewShown());
      // x = 10 holds 2000, the centre: (2000 − 1000) / 2000 × 255 gives 127; the ends map to 0 and
      // 255.
      QCOMPARE(qGray(Shown(*FChild->BigImage1, 0, 0)), 0);
      QCOMPARE(qGray(Shown(*FChild->BigImage1, 10, 1)), 127);
      QCOMPARE(qGray(Shown(*FChild->BigImage1, 20, 0)), 255);
    });
    // The view is a view: the window's image and what commands see stay 16-bit.
    QCOMPARE(FChild->GetPixelFormat(), int{pf16bit});
    // ActiveImage still points at the stored 16-bit image, so other commands act on the samples
    // and not on the preview.
    QCOMPARE(F.Main->ActiveImage(), &FChild->Image());
  }

  void metalShowsTheFireScale() {
    WithDialog<TSetup8>(F.Main->Set8bit, [this](TSetup8& dialog) {
      dialog.WinCenEdit->setValue(2000);
      dialog.WinWidEdit->setValue(2000);
      // The redraw after the scheme change may be queued, hence the QTRY wait.
      dialog.SchemeMetal->click();
      QTRY_VERIFY(FChild->PreviewShown());
      // 1000 + 100·5 = 1500 lies at 500 / 2000 of the window: level 63.
      QCOMPARE(Shown(*FChild->BigImage1, 5, 0), Rgb(FireColor(63)));
    });
  }

  void arrowStepRedrawsAtOnceTypedDigitsWaitForEnter() {
    WithDialog<TSetup8>(F.Main->Set8bit, [this](TSetup8& dialog) {
      {
        // The blockers let both fields be set without starting a redraw, so the only redraw comes
        // from the arrow key below.
        const QSignalBlocker centreBlocker(dialog.WinCenEdit);
        const QSignalBlocker widthBlocker(dialog.WinWidEdit);
        dialog.WinCenEdit->setValue(0);
        dialog.WinWidEdit->setValue(2);
      }
      dialog.WinCenEdit->setFocus();
      // One arrow step moves the centre from 0 to 1 and redraws immediately.
      QTest::keyClick(dialog.WinCenEdit, Qt::Key_Up);
      QTRY_VERIFY(FChild->PreviewShown());
      QVERIFY(dialog.ApplyPrecise->isHidden());
      // Centre 1 width 2: the window 0 … 2, so 1000 and above are white.
      QCOMPARE(qGray(Shown(*FChild->BigImage1, 0, 0)), 255);

      dialog.WinCenEdit->selectAll();
      // Typed digits only show ApplyPrecise as a pending marker; nothing is redrawn yet.
      QTest::keyClicks(dialog.WinCenEdit, "1200");
      QVERIFY(dialog.ApplyPrecise->isVisible());
      // Runs any queued redraw, so the white pixel at x = 2 (1200) proves that none was queued by
      // typing.
      QApplication::processEvents();
      QCOMPARE(qGray(Shown(*FChild->BigImage1, 2, 0)), 255);
      // Return applies the typed centre with the width of 2 still in the field, and it must not
      // close the dialog.
      QTest::keyClick(dialog.WinCenEdit, Qt::Key_Return);
      QVERIFY(dialog.isVisible());
      // Window 1199 … 1201: 1200 at x = 2 is mid-gray, 1100 black.
      QTRY_COMPARE(qGray(Shown(*FChild->BigImage1, 2, 0)), 127);
      QCOMPARE(qGray(Shown(*FChild->BigImage1, 1, 0)), 0);
      // Once applied, the pending marker hides again.
      QVERIFY(dialog.ApplyPrecise->isHidden());
    });
  }

  void previewOutlivesTheDialogUntilSixteenBit() {
    // The dialog is accepted with a full-range preview, and the preview stays after the dialog
    // closes.
    WithDialog<TSetup8>(F.Main->Set8bit, [](TSetup8& dialog) { dialog.SpeedButton2->click(); });
    QVERIFY(FChild->PreviewShown());
    WithDialog<TSetup8>(F.Main->Set8bit, [this](TSetup8& dialog) {
      QVERIFY(dialog.Show16->isEnabled());
      // Show16 goes back to the 16-bit display: the preview goes, Image1 is visible again and the
      // button disables itself.
      dialog.Show16->click();
      QVERIFY(!dialog.Show16->isEnabled());
      QVERIFY(!FChild->PreviewShown());
      QVERIFY(FChild->Image1->isVisible());
    }, QDialog::Rejected);
  }

  void scaledNewWindowIsGrayWithTheStatedValues() {
    WithDialog<TSetup8>(F.Main->Set8bit, [](TSetup8& dialog) {
      // Checking chkbNewWnd re-checks Gray and disables Metal, even though Metal was just chosen.
      dialog.SchemeMetal->setChecked(true);
      dialog.chkbNewWnd->setChecked(true);
      QVERIFY(dialog.SchemeGray->isChecked());
      QVERIFY(!dialog.SchemeMetal->isEnabled());
      // Both fields 0: the full range, 1000 … 4792.
      dialog.WinCenEdit->setValue(0);
      dialog.WinWidEdit->setValue(0);
      QVERIFY(dialog.ApplyPrecise->isVisible());
      // With both fields changed, ApplyPrecise is the control that applies them and makes the new
      // window.
      dialog.ApplyPrecise->click();
      // After the window is made, the dialog clears chkbNewWnd, re-enables Metal and shows the
      // range it resolved 0 / 0 to.
      QVERIFY(!dialog.chkbNewWnd->isChecked());
      QVERIFY(dialog.SchemeMetal->isEnabled());
      QCOMPARE(dialog.WinCenEdit->value(), 1000 + 3792 / 2);
      QCOMPARE(dialog.WinWidEdit->value(), 3792);
    });
    TMDIChild* scaled = F.Main->ActiveChild();
    QVERIFY(scaled != FChild);
    QVERIFY(!FChild->PreviewShown());
    QCOMPARE(scaled->BaseCaption, QString(SScaledCaption));
    // The comment records the typed values 0 and 0, not the resolved range.
    QCOMPARE(scaled->GetComment(), std::string("Scaled 16bit to 8bit: Centre -0; Width - 0"));
    int kind = 1, centre = 0, width = 0;
    // Scale16To8 with the same inputs is the reference; the new window's bytes must equal its
    // result byte for byte.
    const std::unique_ptr<TBigBitmap> expected = Scale16To8(FChild->Image(), kind, centre, width);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 21; ++x)
        QCOMPARE(scaled->Image().GetScanline(y)[x], expected->GetScanline(y)[x]);
    // (20, 7) holds the maximum, 4792, the top of the full range, so it shows white.
    QCOMPARE(qGray(Shown(*scaled->Image1, 20, 7)), 255);
  }

  void bitMaskInPlaceEndsThePreview() {
    WithDialog<TSetup8>(F.Main->Set8bit, [](TSetup8& dialog) { dialog.SpeedButton2->click(); });
    QVERIFY(FChild->PreviewShown());
    // Accepting the bit mask dialog, even unchanged, ends a value preview.
    WithDialog<TfmBitmask>(F.Main->SetBits, [](TfmBitmask&) {});
    QVERIFY(!FChild->PreviewShown());
  }

  // The dialog starts from what is shown: the value window on screen with
  // its scheme, or the image's full range (1000 … 4792) when it shows by
  // its bit mask; opening it changes nothing on screen.
  void windowDialogStartsFromTheShownWindow() {
    WithDialog<TSetup8>(F.Main->Set8bit, [this](TSetup8& dialog) {
      QCOMPARE(dialog.WinCenEdit->value(), 1000 + 3792 / 2);
      QCOMPARE(dialog.WinWidEdit->value(), 3792);
      QVERIFY(dialog.SchemeGray->isChecked());
      QVERIFY(!FChild->PreviewShown());
    }, QDialog::Rejected);
    int centre = 1500, width = 600;
    // Kind 2 with centre 1500 and width 600 is put on screen directly, without the dialog; the
    // dialog must then show Metal and these values.
    FChild->ShowValueView(std::make_shared<const TValueView>(WindowView(FChild->Image(), 2, centre, width)));
    WithDialog<TSetup8>(F.Main->Set8bit, [](TSetup8& dialog) {
      QCOMPARE(dialog.WinCenEdit->value(), 1500);
      QCOMPARE(dialog.WinWidEdit->value(), 600);
      QVERIFY(dialog.SchemeMetal->isChecked());
      QVERIFY(dialog.Show16->isEnabled());
    }, QDialog::Rejected);
  }

  // A typed centre is applied with the width in the field when the focus
  // leaves; a width typed as 0 beside it is the window of that one value.
  void typedCentreIsKeptWhenTheFocusLeaves() {
    WithDialog<TSetup8>(F.Main->Set8bit, [this](TSetup8& dialog) {
      dialog.WinCenEdit->setFocus();
      dialog.WinCenEdit->selectAll();
      QTest::keyClicks(dialog.WinCenEdit, "1000");
      // Tab moves the focus out, and that applies the typed centre.
      QTest::keyClick(dialog.WinCenEdit, Qt::Key_Tab);
      QTRY_VERIFY(FChild->PreviewShown());
      QCOMPARE(dialog.WinCenEdit->value(), 1000);
      QCOMPARE(dialog.WinWidEdit->value(), 3792);
      QCOMPARE(FChild->ShownValueView()->Centre, 1000);
      QCOMPARE(FChild->ShownValueView()->Width, 3792);
      // Window 1000 − 1896 … 1000 + 1896: 1000 lies in the middle.
      QCOMPARE(qGray(Shown(*FChild->BigImage1, 0, 0)), 127);

      dialog.WinWidEdit->setFocus();
      dialog.WinWidEdit->selectAll();
      QTest::keyClicks(dialog.WinWidEdit, "0");
      QTest::keyClick(dialog.WinWidEdit, Qt::Key_Tab);
      // QTRY waits for the field to be rewritten from 0 to 1. With centre 1000 and width 1, 1000
      // renders black and 1100 white.
      QTRY_COMPARE(dialog.WinWidEdit->value(), 1);
      QCOMPARE(dialog.WinCenEdit->value(), 1000);
      QCOMPARE(qGray(Shown(*FChild->BigImage1, 0, 0)), 0);
      QCOMPARE(qGray(Shown(*FChild->BigImage1, 1, 0)), 255);

      // The full-range button still replaces both typed values.
      dialog.SpeedButton2->click();
      QCOMPARE(dialog.WinCenEdit->value(), 1000 + 3792 / 2);
      QCOMPARE(dialog.WinWidEdit->value(), 3792);
    });
  }

  // "Copy" puts on the clipboard what the window shows.
  void copyTakesTheShownView() {
    int centre = 2000, width = 1000;
    // Kind 1 with centre 2000 and width 1000 covers 1500 … 2500, so the copy differs from both the
    // mask display and the raw samples.
    FChild->ShowValueView(std::make_shared<const TValueView>(WindowView(FChild->Image(), 1, centre, width)));
    F.Main->CopyItem->trigger();
    const QImage copied = QApplication::clipboard()->image();
    // The copy is the image's own size, 21 × 8, not the size of the window on screen.
    QCOMPARE(copied.size(), QSize(21, 8));
    for (int y : {0, 3, 7})
      for (int x : {0, 10, 20}) QCOMPARE(copied.pixel(x, y), Shown(*FChild->BigImage1, x, y));
    // 1000 + 100 · 10 = 2000 is the window's centre.
    QCOMPARE(qGray(copied.pixel(10, 0)), 127);
  }

  // Plug-ins ask how the active 16-bit image is shown.
  void pluginsLearnTheShownWindow() {
    // Answer 0 means no value window is shown, because the new window shows by its mask.
    const uintptr_t ask = CommunicationWParam(cmDisplayWindow);
    QCOMPARE(F.Main->Communication().Dispatch(ask, 0), intptr_t{0});
    int centre = 1500, width = 600;
    FChild->ShowValueView(std::make_shared<const TValueView>(WindowView(FChild->Image(), 2, centre, width)));
    // DisplayWindowAnswer builds the expected answer from the centre, the width and the flag.
    QCOMPARE(F.Main->Communication().Dispatch(ask, 0), DisplayWindowAnswer(1500, 600, true));
    // Setting the gray palette drops the value view, and the answer goes back to 0.
    FChild->SetGrayPalette();
    QCOMPARE(F.Main->Communication().Dispatch(ask, 0), intptr_t{0});
  }

  void openingSettingIsKeptInTheSettingsFile() {
    QVERIFY(F.Main->SixteenBitOpensByValue());
    F.Main->SetSixteenBitOpensByValue(false);
    QVERIFY(!F.Main->SixteenBitOpensByValue());
    QFile ini(QString::fromStdString(F.Main->IniFileName()));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // The change is in the INI file at once, as SixteenBitOpen=BitMask.
    QVERIFY(ini.readAll().contains("SixteenBitOpen=BitMask"));
    // Restored so that the stored setting is back to opening by value.
    F.Main->SetSixteenBitOpensByValue(true);
    QVERIFY(F.Main->SixteenBitOpensByValue());
  }

  // A 16-bit BMP stores no display setting: it opens in its value window
  // unless the setting says by bit mask; a GSI file keeps its mask.
  void openedFilesShowTheirFirstView() {
    const std::unique_ptr<TBigBitmap> image = MakeSixteen(21, 8, Ramp);
    image->SetBitMask(0x0FF0);
    const QString bmp = F.TempPath("camera.bmp");
    const QString gsi = F.TempPath("stored.gsi");
    // The same masked image is written once as BMP and once as GSI, each chosen by extension.
    SaveImageFile(*image, bmp.toStdString(), {});
    SaveImageFile(*image, gsi.toStdString(), {});
    F.Main->OpenFile(bmp);
    TMDIChild* opened = F.Main->ActiveChild();
    QVERIFY(opened->ShownValueView() != nullptr);
    // The BMP has no display setting, so it shows the ramp's full range, 1000 … 4792: the smallest
    // value is black, the largest white.
    QCOMPARE(opened->ShownValueView()->Centre, 1000 + 3792 / 2);
    QCOMPARE(opened->ShownValueView()->Width, 3792);
    QCOMPARE(qGray(Shown(*opened->BigImage1, 0, 0)), 0);
    QCOMPARE(qGray(Shown(*opened->BigImage1, 20, 7)), 255);

    F.Main->OpenFile(gsi);
    // The GSI file opens by its stored mask, with no value view.
    QVERIFY(F.Main->ActiveChild()->ShownValueView() == nullptr);
    QCOMPARE(F.Main->ActiveChild()->Image().GetBitMask(), 0x0FF0u);

    F.Main->SetSixteenBitOpensByValue(false);
    F.Main->OpenFile(bmp);
    // Opening the same BMP again makes a new window instead of reusing the earlier one.
    QVERIFY(F.Main->ActiveChild() != opened);
    QVERIFY(F.Main->ActiveChild()->ShownValueView() == nullptr);
  }

  void systemMenuOpensTheDialogsMaximisedToo() {
    // A maximised subwindow is used here; its menu items are found by their captions.
    FChild->SubWindow->showMaximized();
    const QList<QAction*> items = FChild->SubWindow->systemMenu()->actions();
    QAction* bitFields = nullptr;
    QAction* preview = nullptr;
    for (QAction* item : items) {
      if (item->text() == SBitFields) bitFields = item;
      if (item->text() == SPreviewAs8bit) preview = item;
    }
    QVERIFY(bitFields != nullptr && bitFields->isEnabled());
    QVERIFY(preview != nullptr && preview->isEnabled());
    // Each item must open its own dialog; WithDialog fails if nothing or another dialog appears.
    WithDialog<TfmBitmask>(bitFields, [](TfmBitmask&) {}, QDialog::Rejected);
    WithDialog<TSetup8>(preview, [](TSetup8&) {}, QDialog::Rejected);
  }
};

QTEST_MAIN(SixteenBitTest)
#include "SixteenBitTest.moc"
