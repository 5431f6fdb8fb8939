// The main window and its image windows, driven through their real widgets.

#include "Childwin.h"
#include "DllSup.h"
#include "GuiTestSupport.h"
#include "Main.h"
#include "PicInfo.h"
#include "QtMenuItem.h"
#include "SprWnd.h"
#include "Version.h"

#include "Biggraphics/GSIImage.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QTextBrowser>
#include <QMenuBar>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTest>

#include <memory>

namespace {

// Drags a selection on `child` from `from` to `to` (control pixels) and
// releases with `modifiers`.
void DragSelection(TMDIChild* child, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // Only the release carries the modifiers, and that is where a Ctrl cut-out is decided. The move
  // keeps the left button held so it counts as a drag.
  SendMouse(child->Image1, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  SendMouse(child->Image1, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  SendMouse(child->Image1, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
}

}  // namespace

// Qt Test calls init before each test function and cleanup after it. Every test therefore starts
// with a fresh main window and no settings file left by an earlier one.
class MainTest : public QObject {
  Q_OBJECT

 private:
  TMainWindowFixture F;
  // These references alias the fixture's members, so resetting or replacing FMain acts on the
  // window the fixture owns and answers for.
  std::unique_ptr<TMainForm>& FMain = F.Main;
  QStringList& FErrors = F.Errors;

  QString AppDir() const { return F.AppDir(); }
  TMainForm& NewMain() { return F.NewMain(); }

  // Each window's comment is "comment of " plus its caption, which the status and picture-info
  // checks below rely on.
  TMDIChild* Add(TPixelFormat format, int width, int height, const QString& caption, bool saved = true) {
    return FMain->NewImageWindow(*MakeImage(format, width, height), caption, saved, "comment of " + caption.toStdString());
  }

 private slots:
  void init() { NewMain(); }

  void cleanup() {
    F.Reset();
    // The settings file is removed so that paths and recent files saved by one test are not read
    // back by the next.
    QFile::remove(AppDir() + "tesk.ini");
  }

  // The title is "Project TESK", two blanks, then the version text, which has four dot-separated
  // parts.
  void captionCarriesTheVersion() {
    QCOMPARE(FMain->windowTitle(), QString("Project TESK  ") + VersionText());
    QCOMPARE(FMain->BaseCaption, FMain->windowTitle());
    QVERIFY(VersionText().count('.') == 3);
  }

  // Menu items follow the open windows. Colour customisation needs an 8-bit window, and Select is
  // not available at zoom step 4 (50%).
  void enablingRuleFollowsTheWindows() {
    QVERIFY(!FMain->FileCloseItem->isEnabled());
    QVERIFY(!FMain->FileSaveAsItem->isEnabled());
    QVERIFY(!FMain->Select->isEnabled());
    QVERIFY(!FMain->Cascade1->isEnabled());

    Add(pf24bit, 30, 20, "colour.bmp");
    QVERIFY(FMain->FileCloseItem->isEnabled());
    QVERIFY(FMain->FileSaveAsItem->isEnabled());
    QVERIFY(FMain->Select->isEnabled());
    QVERIFY(!FMain->ColorCustomization->isEnabled());
    QVERIFY(FMain->View->isEnabled());
    QVERIFY(!FMain->Deselect->isEnabled());

    TMDIChild* gray = Add(pf8bit, 30, 20, "gray.bmp");
    QVERIFY(FMain->ColorCustomization->isEnabled());
    // Zoom step 4 checks the fifth zoom action, showing that the group's actions run in step
    // order.
    gray->SetZoom(4);
    QVERIFY(!FMain->Select->isEnabled());
    QVERIFY(FMain->ZoomGroup->actions().at(4)->isChecked());

    // Closing every window turns the selection tool off.
    FMain->Select->setChecked(true);
    FMain->SelectMode = true;
    for (TMDIChild* child : FMain->ImageWindows()) child->SubWindow->close();
    // Closed subwindows are deleted later. Flushing the deferred deletions removes them before the
    // menus are updated.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FMain->UpdateMenuItems();
    QVERIFY(!FMain->SelectMode);
    QVERIFY(!FMain->Select->isChecked());
    // With no windows left, the zoom group falls back to step 2, the 100% step.
    QVERIFY(FMain->ZoomGroup->actions().at(2)->isChecked());
  }

  // Panel 0 shows the unsaved state in the program's own wording, and panel 2 shows the active
  // window's comment. A saved window clears panel 0.
  void statusShowsModifiedAndComment() {
    Add(pf8bit, 10, 10, "new", false);
    QCOMPARE(FMain->StatusPanels[0]->text(), QString("Modifed"));
    QCOMPARE(FMain->StatusPanels[2]->text(), QString("comment of new"));
    Add(pf8bit, 10, 10, "old", true);
    QCOMPARE(FMain->StatusPanels[0]->text(), QString());
  }

  // Status tips are put into panel 2 instead of becoming the status bar's temporary message.
  void hintsGoToTheThirdPanel() {
    QStatusTipEvent tip("Select/Create Directory for Temp Files");
    QCoreApplication::sendEvent(FMain.get(), &tip);
    QCOMPARE(FMain->StatusPanels[2]->text(), QString("Select/Create Directory for Temp Files"));
    QVERIFY(FMain->StatusBar->currentMessage().isEmpty());
  }

  // Steps 0, 4 and 6 give 200%, 50% and 10% of the 300 × 200 image. Step 11 is past the last step
  // and is clamped to step 6.
  void zoomStepsSizeAndTitle_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("title");
    QTest::newRow("200") << 0 << QSize(600, 400) << "scene.gsi @ 200%";
    QTest::newRow("50") << 4 << QSize(150, 100) << "scene.gsi @ 50%";
    QTest::newRow("10") << 6 << QSize(30, 20) << "scene.gsi @ 10%";
    QTest::newRow("clamped") << 11 << QSize(30, 20) << "scene.gsi @ 10%";
  }

  void zoomStepsSizeAndTitle() {
    QFETCH(int, step);
    QFETCH(QSize, size);
    QFETCH(QString, title);
    TMDIChild* child = Add(pf8bit, 300, 200, "scene.gsi");
    QCOMPARE(child->windowTitle(), QString("scene.gsi @ 100%"));
    child->SetZoom(step);
    QCOMPARE(child->Image1->size(), size);
    QCOMPARE(child->windowTitle(), title);
  }

  // The window starts at step 2. Ctrl+minus moves to step 3, and Ctrl+plus and Ctrl+equal each
  // move one step back toward 200%.
  void zoomKeysAndCommands() {
    TMDIChild* child = Add(pf8bit, 300, 200, "keys");
    QTest::keyClick(child, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(child->ZoomIndex, 3);
    QTest::keyClick(child, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(child, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(child->ZoomIndex, 1);
    // Another modifier besides Ctrl does nothing.
    QTest::keyClick(child, Qt::Key_Minus, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(child->ZoomIndex, 1);
    FMain->ScaleOut1->trigger();
    QCOMPARE(child->ZoomIndex, 2);
    FMain->ZoomGroup->actions().at(5)->trigger();
    QCOMPARE(child->ZoomIndex, 5);
  }

  // The pixel at column 5, row 2 holds 1, 2, 250 in memory order. The readout lists these bytes in
  // reverse as 250, 2, 1.
  void pixelReadoutInTheStatusBar() {
    auto image = std::make_unique<TBigBitmap>();
    image->Allocate(pf24bit, 8, 8, nullptr);
    uint8_t* pixel = image->GetScanline(2) + 3 * 5;
    pixel[0] = 1, pixel[1] = 2, pixel[2] = 250;
    TMDIChild* child = FMain->NewImageWindow(*image, "rgb", true, "");
    SendMouse(child->Image1, QEvent::MouseMove, QPoint(5, 2), Qt::NoButton, Qt::NoButton);
    QCOMPARE(FMain->StatusPanels[1]->text(), QString("X:  5 Y:  2 - 250,  2,  1"));
    // At step 0 (200%), the control point (11, 5) divides down to image pixel (5, 2), so the
    // readout shows the same pixel as before.
    child->SetZoom(0);
    SendMouse(child->Image1, QEvent::MouseMove, QPoint(11, 5), Qt::NoButton, Qt::NoButton);
    QCOMPARE(FMain->StatusPanels[1]->text(), QString("X:  5 Y:  2 - 250,  2,  1"));
  }

  // The drag runs right to left, yet the rectangle comes out ordered: Left 10, Right 50, Top 40,
  // Bottom 100. Releasing with Ctrl opens a 40 × 60 cut-out, unsaved, whose first pixel is the
  // source's pixel (10, 40).
  void selectionDragAndCtrlCutOut() {
    TMDIChild* child = Add(pf8bit, 120, 150, "source");
    FMain->Select->trigger();
    QVERIFY(FMain->SelectMode);
    DragSelection(child, QPoint(50, 40), QPoint(10, 100), Qt::ControlModifier);

    const TRect selection = child->Image1->SelectionRect();
    QCOMPARE(selection.Left, 10);
    QCOMPARE(selection.Top, 40);
    QCOMPARE(selection.Right, 50);
    QCOMPARE(selection.Bottom, 100);
    QVERIFY(child->Image1->SelectionVisible());

    QCOMPARE(FMain->ImageWindows().size(), size_t(2));
    TMDIChild* cut = FMain->ActiveChild();
    QVERIFY(cut != child);
    QCOMPARE(cut->BaseCaption, QString("By Fragmet Extraction"));
    QCOMPARE(cut->Image().GetWidth(), 40);
    QCOMPARE(cut->Image().GetHeight(), 60);
    QCOMPARE(cut->GetComment(), std::string("By Fragmet Extraction: Top - 40; Left - 10; Height - 60; Width - 40;"));
    QVERIFY(!cut->Saved);
    QCOMPARE(cut->Image().GetScanline(0)[0], child->Image().GetScanline(40)[10]);
  }

  // While dragging, panel 1 shows the size from the start point. Past the right edge, x stops at
  // pixel 99, which gives 99 - 5 = 94.
  void selectionSizeWhileDragging() {
    TMDIChild* child = Add(pf8bit, 100, 100, "drag");
    FMain->Select->trigger();
    SendMouse(child->Image1, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    SendMouse(child->Image1, QEvent::MouseMove, QPoint(45, 25), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(FMain->StatusPanels[1]->text(), QString("X:  40   Y:  20"));
    // Beyond the image the end point stops at its last pixel.
    SendMouse(child->Image1, QEvent::MouseMove, QPoint(300, 30), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(FMain->StatusPanels[1]->text(), QString("X:  94   Y:  25"));
    // Without Ctrl the release makes no new window; it only enables Deselect and Cut, and View
    // turns off.
    SendMouse(child->Image1, QEvent::MouseButtonRelease, QPoint(300, 30), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(FMain->ImageWindows().size(), size_t(1));
    QVERIFY(FMain->Deselect->isEnabled());
    QVERIFY(FMain->aCutSelection->isEnabled());
    QVERIFY(!FMain->View->isEnabled());
  }

  // The source has a coloured palette, yet the cut-out gets the gray one. Deselect then empties
  // the selection and turns itself off.
  void cutSelectionAndDeselect() {
    auto image = MakeImage(pf8bit, 64, 64);
    image->SetPalette(CreateColoredPalette(127));
    TMDIChild* child = FMain->NewImageWindow(*image, "marked", true, "");
    FMain->Select->trigger();
    DragSelection(child, QPoint(4, 8), QPoint(20, 40));
    FMain->aCutSelection->trigger();
    TMDIChild* cut = FMain->ActiveChild();
    QCOMPARE(cut->BaseCaption, QString("By Fragmet Extraction"));
    QCOMPARE(cut->Image().GetWidth(), 16);
    QCOMPARE(cut->Image().GetHeight(), 32);
    QCOMPARE(cut->GetComment(), std::string("By Fragmet Extraction: Top - 8; Left - 4; Height - 32; Width - 16;"));
    // The cut-out shows the gray palette.
    QCOMPARE(int(cut->Image().ColorTable()[127].rgbGreen), 127);

    // The cut made the new window active, so the source is brought back to the front before
    // Deselect.
    FMain->MdiArea->setActiveSubWindow(child->SubWindow);
    FMain->Deselect->trigger();
    QVERIFY(!child->Image1->SelectionVisible());
    const TRect empty = child->Image1->SelectionRect();
    QCOMPARE(empty.Right - empty.Left, 0);
    QVERIFY(!FMain->Deselect->isEnabled());
  }

  // AskPictureInfo stands in for running the dialog. It sees the fields as filled in, may edit
  // them, and its return value decides whether they are applied (true) or dropped (false).
  void pictureInfoRenamesAndComments() {
    TMDIChild* child = Add(pf8bit, 10, 10, "before");
    QString shownName, shownComment;
    FMain->AskPictureInfo = [&](QDialog& dialog) {
      auto& info = static_cast<TfmPictureInfo&>(dialog);
      shownName = info.Edit1->text();
      shownComment = info.Edit2->text();
      info.Edit1->setText("after");
      info.Edit2->setText("new comment");
      return true;
    };
    FMain->PictureInfo->trigger();
    QCOMPARE(shownName, QString("before"));
    QCOMPARE(shownComment, QString("comment of before"));
    QCOMPARE(child->BaseCaption, QString("after"));
    QCOMPARE(child->windowTitle(), QString("after @ 100%"));
    QCOMPARE(child->GetComment(), std::string("new comment"));
    QCOMPARE(FMain->StatusPanels[2]->text(), QString("new comment"));
    // Cancel changes nothing.
    FMain->AskPictureInfo = [](QDialog& dialog) {
      static_cast<TfmPictureInfo&>(dialog).Edit1->setText("ignored");
      return false;
    };
    FMain->PictureInfo->trigger();
    QCOMPARE(child->BaseCaption, QString("after"));
  }

  // An edited comment makes the window unsaved, so closing asks; a rename alone does not.
  void pictureInfoCommentIsAChange_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<bool>("saved");
    QTest::newRow("comment edited") << "kept" << "edited" << false;
    QTest::newRow("only renamed") << "renamed" << "comment of kept" << true;
  }

  // Only the comment change marks the window unsaved. A new name alone keeps it saved, and panel 0
  // follows that state.
  void pictureInfoCommentIsAChange() {
    QFETCH(QString, name);
    QFETCH(QString, comment);
    QFETCH(bool, saved);
    TMDIChild* child = Add(pf8bit, 10, 10, "kept", true);
    FMain->AskPictureInfo = [&](QDialog& dialog) {
      static_cast<TfmPictureInfo&>(dialog).Edit1->setText(name);
      static_cast<TfmPictureInfo&>(dialog).Edit2->setText(comment);
      return true;
    };
    FMain->PictureInfo->trigger();
    QCOMPARE(child->Saved, saved);
    QCOMPARE(FMain->StatusPanels[0]->text(), saved ? QString() : QString("Modifed"));
  }

  // In View mode, the magnifier is sized to the smaller side of its panel: 100 × 120 gives 100 ×
  // 100. A drag moves a square over the image, the square goes away on release, and the magnifier
  // keeps the last area shown.
  void zoomViewShowsTheAreaUnderTheSquare() {
    auto image = MakeImage(pf8bit, 200, 200);
    TMDIChild* child = FMain->NewImageWindow(*image, "magnified", true, "");
    FMain->View->trigger();
    QVERIFY(FMain->ViewMode);
    TSpectrums& list = *FMain->Spectrums;
    QVERIFY(list.ZoomPanelVisible());
    list.Panel1->resize(100, 120);
    list.Panel1Resize();
    QCOMPARE(list.zoomImage->size(), QSize(100, 100));
    SendMouse(child->Image1, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton, Qt::LeftButton);
    // ScaleFactor 2 and a 100-pixel magnifier: a square of 2 × 25 image pixels,
    // its centre kept 25 pixels inside the image.
    QCOMPARE(child->Image1->RubberBand().value_or(QRect()), QRect(-23, -23, 50, 50));
    SendMouse(child->Image1, QEvent::MouseMove, QPoint(5, 190), Qt::NoButton, Qt::LeftButton);
    // Near the bottom edge the square is pushed back inside the image, from y = 165 up to 150.
    QCOMPARE(child->Image1->RubberBand().value_or(QRect()), QRect(0, 150, 50, 50));
    SendMouse(child->Image1, QEvent::MouseButtonRelease, QPoint(5, 190), Qt::LeftButton, Qt::NoButton);
    QVERIFY(!child->Image1->RubberBand().has_value());
    const QImage shown = list.zoomImage->pixmap().toImage();
    QCOMPARE(shown.size(), QSize(100, 100));
    // The magnifier's top-left pixel is image pixel (0, 150), value 3 × 150 + 0.
    QCOMPARE(qGray(shown.pixel(0, 0)), (3 * 150) & 255);
  }

  // Turning on one of Select and View turns the other off, together with its checked state. View
  // mode shows Panel1.
  void selectAndViewExcludeEachOther() {
    Add(pf8bit, 10, 10, "tools");
    FMain->Select->trigger();
    QVERIFY(FMain->SelectMode);
    FMain->View->trigger();
    QVERIFY(FMain->ViewMode);
    QVERIFY(!FMain->SelectMode);
    QVERIFY(!FMain->Select->isChecked());
    QVERIFY(!FMain->Panel1->isHidden());
    FMain->Select->trigger();
    QVERIFY(!FMain->ViewMode);
    QVERIFY(!FMain->View->isChecked());
  }

  // Edit Color swaps in BigImage1, whose palette marks level 127 in pure red. The window's own
  // image keeps its gray palette, and Set Gray Palette brings Image1 back.
  void editColorMarksLevel127() {
    TMDIChild* child = Add(pf8bit, 10, 10, "levels");
    FMain->EditColor1->trigger();
    QVERIFY(child->Image1->isHidden());
    QVERIFY(!child->BigImage1->isHidden());
    QCOMPARE(int(child->BigImage1->Bitmap()->ColorTable()[127].rgbRed), 255);
    QCOMPARE(int(child->BigImage1->Bitmap()->ColorTable()[127].rgbGreen), 0);
    // The window's own image keeps its gray palette.
    QCOMPARE(int(child->Image().ColorTable()[127].rgbGreen), 127);
    FMain->SetGrayPalette1->trigger();
    QVERIFY(!child->Image1->isHidden());
    QVERIFY(child->BigImage1->isHidden());
  }

  void dropsFollowTheFormatPairs_data() {
    QTest::addColumn<int>("dragged");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("8 on 24") << int(pf8bit) << int(pf24bit) << true;
    QTest::newRow("24 on 8") << int(pf24bit) << int(pf8bit) << false;
    QTest::newRow("1 on 8") << int(pf1bit) << int(pf8bit) << true;
    QTest::newRow("16 on 16") << int(pf16bit) << int(pf16bit) << true;
    QTest::newRow("8 on 16") << int(pf8bit) << int(pf16bit) << false;
    // Depths no operation handles, even in pairs.
    QTest::newRow("4 on 4") << int(pf4bit) << int(pf4bit) << false;
    QTest::newRow("32 on 32") << int(pf32bit) << int(pf32bit) << false;
  }

  // The drag data carries the source window's address as a number. Whether the enter event is
  // accepted depends on the pair of formats, and only an accepted drop emits ImageDropped.
  void dropsFollowTheFormatPairs() {
    QFETCH(int, dragged);
    QFETCH(int, target);
    QFETCH(bool, accepted);
    TMDIChild* source = Add(static_cast<TPixelFormat>(dragged), 16, 16, "source");
    TMDIChild* destination = Add(static_cast<TPixelFormat>(target), 16, 16, "target");
    QSignalSpy dropped(destination, &TMDIChild::ImageDropped);
    QMimeData mime;
    mime.setData(SImageDragMime, QByteArray::number(reinterpret_cast<quintptr>(source)));
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(destination->Image1, &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(destination->Image1, &drop);
    QCOMPARE(dropped.count(), accepted ? 1 : 0);
    // The two-images dialog opens once the drop is over.
    if (accepted) {
      // The watch is started after the drop, since the dialog only opens once the drop has
      // returned. QTRY_COMPARE runs the event loop until the title arrives.
      QString opened;
      WhenModalShows([&opened](QWidget* dialog) {
        opened = dialog->windowTitle();
        static_cast<QDialog*>(dialog)->reject();
      });
      QTRY_COMPARE(opened, QString("Two Images Processing"));
    }
    // Never onto itself.
    QDragEnterEvent self(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(source->Image1, &self);
    QVERIFY(!self.isAccepted());
  }

  // AskClose stands in for the close question. answer is captured by reference, so each step below
  // sets its own reply.
  void closeQuestionPaths() {
    QList<bool> offers;
    TSaveAnswer answer = saCancel;
    TMDIChild::AskClose = [&](QWidget*, bool offerNoToAll) {
      offers << offerNoToAll;
      return answer;
    };
    TMDIChild* child = Add(pf8bit, 10, 10, "unsaved", false);
    Add(pf8bit, 10, 10, "other", false);

    // Cancel keeps the window and ends a "close all".
    FMain->ClosingAll = true;
    QVERIFY(!child->SubWindow->close());
    QCOMPARE(offers.last(), true);
    QVERIFY(!FMain->ClosingAll);

    // Yes saves and keeps the window open.
    const QString target = F.TempFolder() + "/saved.gsi";
    QString proposedName;
    FMain->AskSaveFileName = [&](QWidget*, const QString&, const QString&, const QString& proposed) {
      proposedName = QFileInfo(proposed).fileName();
      return target;
    };
    // The later single close does not offer "No to All". Yes proposes the caption as the file
    // name, saves, renames the window to the saved file, and the window stays open.
    answer = saYes;
    QVERIFY(!child->SubWindow->close());
    QCOMPARE(offers.last(), false);
    QCOMPARE(proposedName, QString("unsaved"));
    QVERIFY(QFileInfo::exists(target));
    QVERIFY(child->Saved);
    QCOMPARE(child->BaseCaption, QString("saved.gsi"));
    // A saved window closes without asking, so the count of questions stays at 2.
    QVERIFY(child->SubWindow->close());  // saved now: no question
    QCOMPARE(offers.size(), 2);

    // No closes.
    answer = saNo;
    // After child closed, the first window left is "other", which is still unsaved and closes on
    // No.
    TMDIChild* last = FMain->ImageWindows().front();
    QVERIFY(last->SubWindow->close());
  }

  // The first question is answered "No to All", which closes every unsaved window without asking
  // again and then hides the main window.
  void noToAllClosesEveryWindow() {
    QList<bool> offers;
    TMDIChild::AskClose = [&](QWidget*, bool offerNoToAll) {
      offers << offerNoToAll;
      return saNoToAll;
    };
    for (const char* name : {"a", "b", "c"}) Add(pf8bit, 10, 10, name, false);
    FMain->SystemClose();
    QCOMPARE(offers, QList<bool>{true});
    QVERIFY(FMain->ImageWindows().empty());
    QVERIFY(!FMain->isVisible());
  }

  // Exit asks about each unsaved window in turn, brought to the front, and
  // offers "N&o to All" as the title bar's close does.
  void exitAsksAboutEachWindowInFront() {
    QStringList asked;
    QList<bool> offers;
    TMDIChild::AskClose = [&](QWidget* window, bool offerNoToAll) {
      auto* child = qobject_cast<TMDIChild*>(window);
      asked << child->BaseCaption + (FMain->ActiveChild() == child ? " in front" : " behind");
      offers << offerNoToAll;
      // The first question gets No and the second Cancel. "b" is saved and is never asked about.
      // The cancel stops the exit, so the main window stays and all three windows remain.
      return asked.size() < 2 ? saNo : saCancel;
    };
    Add(pf8bit, 10, 10, "a", false);
    Add(pf8bit, 10, 10, "b", true);
    TMDIChild* c = Add(pf8bit, 10, 10, "c", false);
    c->SubWindow->showMinimized();
    FMain->FileExitItem->trigger();
    // Sorted because only the set of questions is checked, not their order.
    asked.sort();
    QCOMPARE(asked, (QStringList{"a in front", "c in front"}));
    QCOMPARE(offers, (QList<bool>{true, true}));
    QVERIFY(!c->SubWindow->isMinimized());
    QVERIFY(FMain->isVisible());
    QCOMPARE(FMain->ImageWindows().size(), size_t(3));
  }

  // The Window menu is rebuilt on aboutToShow. Triggering the entry that ends with the window
  // title restores the minimised window and makes it active.
  void windowMenuShowsAMinimisedWindow() {
    TMDIChild* a = Add(pf8bit, 10, 10, "a");
    Add(pf8bit, 10, 10, "b");
    a->SubWindow->showMinimized();
    auto* menu = FMain->findChild<QMenu*>("Window1");
    emit menu->aboutToShow();
    for (QAction* action : menu->actions())
      if (action->text().endsWith(" a @ 100%")) action->trigger();
    QVERIFY(!a->SubWindow->isMinimized());
    QCOMPARE(FMain->ActiveChild(), a);
  }

  // Changing the active window clears the pixel readout in panel 1.
  void pixelReadOutFollowsTheActiveWindow() {
    TMDIChild* a = Add(pf8bit, 10, 10, "a");
    Add(pf8bit, 10, 10, "b");
    FMain->StatusPanels[1]->setText("X:   1 Y:   2 -   3");
    FMain->MdiArea->setActiveSubWindow(a->SubWindow);
    QCOMPARE(FMain->StatusPanels[1]->text(), QString());
  }

  // "Save As" starts in the folder of the picture's own file, then in the folder it was saved to.
  void saveAsStartsInThePicturesFolder() {
    QDir(F.TempFolder()).mkpath("photos");
    QDir(F.TempFolder()).mkpath("elsewhere");
    const QString file = F.WriteImage("photos/camera.bmp", *MakeImage(pf8bit, 4, 4));
    FMain->Label2->setText(F.TempFolder() + "/elsewhere");
    FMain->OpenFile(file);
    QStringList folders;
    FMain->AskSaveFileName = [&](QWidget*, const QString&, const QString&, const QString& proposed) {
      folders << QFileInfo(proposed).absolutePath();
      return F.TempFolder() + "/elsewhere/copy.bmp";
    };
    FMain->FileSaveAsItem->trigger();
    FMain->FileSaveAsItem->trigger();
    QCOMPARE(folders, (QStringList{F.TempFolder() + "/photos", F.TempFolder() + "/elsewhere"}));
  }

  // The question names the picture in quotes when it has a name, and leaves the name out when it
  // is empty.
  void closeQuestionNamesItsPicture() {
    QCOMPARE(SaveQuestionText("camera.bmp"), QString("You have unsaved pictures. \"camera.bmp\"\nSave them?"));
    QCOMPARE(SaveQuestionText(""), QString("You have unsaved pictures.\nSave them?"));
  }

  // A path in a folder that does not exist makes the save fail. Exactly one error is shown, and
  // the window keeps its caption and stays unsaved.
  void failedSaveIsReportedAndKeepsTheWindow() {
    TMDIChild* child = Add(pf8bit, 10, 10, "keep.gsi", false);
    FMain->AskSaveFileName = [](QWidget*, const QString&, const QString&, const QString&) {
      return QString("/nonexistent-folder/keep.gsi");
    };
    FMain->FileSaveAsItem->trigger();
    QCOMPARE(FErrors.size(), 1);
    QVERIFY(!child->Saved);
    QCOMPARE(child->BaseCaption, QString("keep.gsi"));
  }

  // The extension is matched without regard to case. An unknown extension and a damaged BMP each
  // add one error and open nothing.
  void openFileByExtension() {
    const QString gsiName = F.TempFolder() + "/scene.GSI";
    TGSIImage gsi;
    gsi.Assign(MakeImage(pf16bit, 12, 9).get());
    gsi.SetComment("sixteen bits");
    gsi.SaveToFile(gsiName.toStdString());
    const QString bmpName = F.TempFolder() + "/gray.bmp";
    MakeImage(pf8bit, 7, 5)->SaveToFile(bmpName.toStdString());

    FMain->OpenFile(gsiName);
    FMain->OpenFile(bmpName);
    FMain->OpenFile(F.TempFolder() + "/x.png");
    QCOMPARE(FErrors, QStringList{"Unssaportible Format"});
    const std::vector<TMDIChild*> windows = FMain->ImageWindows();
    QCOMPARE(windows.size(), size_t(2));
    // The window list runs from the top: the BMP opened last comes first. Its comment defaults to
    // the file name, while the GSI keeps its stored comment and format.
    QCOMPARE(windows[0]->BaseCaption, QString("gray.bmp"));  // the last opened is on top
    QCOMPARE(windows[0]->GetComment(), std::string("gray.bmp"));
    QCOMPARE(windows[1]->BaseCaption, QString("scene.GSI"));
    QCOMPARE(windows[1]->GetComment(), std::string("sixteen bits"));
    QCOMPARE(windows[1]->GetPixelFormat(), int(pf16bit));
    QVERIFY(windows[1]->Saved);
    QVERIFY(!windows[1]->SubWindow->systemMenu()->actions().isEmpty());
    // A damaged file is reported and opens nothing.
    QFile damaged(F.TempFolder() + "/bad.bmp");
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("BM-not-really");
    damaged.close();
    FMain->OpenFile(damaged.fileName());
    QCOMPARE(FErrors.size(), 2);
    QCOMPARE(FMain->ImageWindows().size(), size_t(2));
  }

  // The CommandLineFiles property is read when the window is shown, and the files open one after
  // another, so the last one ends up active.
  void commandLineFilesOpenOnShow() {
    const QString a = F.TempFolder() + "/a.bmp";
    const QString b = F.TempFolder() + "/b.bmp";
    MakeImage(pf8bit, 7, 5)->SaveToFile(a.toStdString());
    MakeImage(pf24bit, 7, 5)->SaveToFile(b.toStdString());
    FMain.reset();
    FMain = std::make_unique<TMainForm>(AppDir());
    FMain->setProperty("CommandLineFiles", QStringList{a, b});
    FMain->show();
    QTRY_COMPARE(FMain->ImageWindows().size(), size_t(2));
    QCOMPARE(FMain->ActiveChild()->BaseCaption, QString("b.bmp"));
  }

  // Destroying the main window writes tesk.ini, and a new window reads it back. Recent files come
  // back with the newest first.
  void settingsSurviveARestart() {
    FMain->DirectoryEdit1->setText(F.TempFolder());
    FMain->Label1->setText("/data/opened");
    FMain->Label2->setText("/data/saved");
    FMain->RecentFiles().Add("/data/one.gsi");
    FMain->RecentFiles().Add("/data/two.bmp");
    FMain.reset();
    QVERIFY(QFileInfo::exists(AppDir() + "tesk.ini"));
    FMain = std::make_unique<TMainForm>(AppDir());
    QCOMPARE(FMain->DirectoryEdit1->text(), F.TempFolder());
    QCOMPARE(FMain->Label1->text(), QString("/data/opened"));
    QCOMPARE(FMain->Label2->text(), QString("/data/saved"));
    QCOMPARE(FMain->RecentFiles().Items(), (QStringList{"/data/two.bmp", "/data/one.gsi"}));
  }

  // On show, a temp folder that does not exist is replaced by the system temp path, both in the
  // edit field and in the global TempDir.
  void missingTempFolderFallsBack() {
    FMain.reset();
    FMain = std::make_unique<TMainForm>(AppDir());
    FMain->DirectoryEdit1->setText("/no/such/folder");
    FMain->show();
    QTRY_COMPARE(FMain->DirectoryEdit1->text(), QDir::tempPath());
    QCOMPARE(QString::fromStdString(TempDir), QDir::tempPath());
  }

  // Spectral entries follow the selected list entries: kind 6 one entry,
  // kind 3 a gray window and two entries that match.
  void spectralEntriesFollowTheListSelection() {
    // The plug-ins are scanned before the main window is built. The window is reset and the list
    // cleared at the end, so later tests run without these plug-ins.
    FMain.reset();
    PlugIns = ScanPlugIns(TESK_TEST_MODULES, nullptr);
    NewMain();
    auto action = [](const char* caption) -> QAction* {
      for (TPlugInEntry& entry : PlugIns)
        if (entry.PlugIn->EntryCaption() == caption) return dynamic_cast<TQtMenuItem*>(entry.PlugIn->MenuItem)->Action();
      return nullptr;
    };
    QAction* single = action("Inspect...");
    QAction* pair = action("Combine...");
    QVERIFY(single != nullptr && pair != nullptr);
    Add(pf8bit, 8, 8, "gray");
    AddSpectrumEntry(*FMain, "a", MakeSpectrum(8, "a", true, 3));
    AddSpectrumEntry(*FMain, "b", MakeSpectrum(8, "b", true, 3));
    AddSpectrumEntry(*FMain, "c", MakeSpectrum(8, "c", true, 5));
    TSpectrums& list = *FMain->Spectrums;
    QVERIFY(!single->isEnabled());
    // "Combine..." is enabled with a gray window and no entry selected. It is also enabled with
    // two entries of the same data format, but not with formats 3 and 5. "Inspect..." needs
    // exactly one selected entry.
    QVERIFY(pair->isEnabled());  // a gray window and no pair selected

    list.Item(0)->setSelected(true);
    QVERIFY(single->isEnabled());
    list.Item(1)->setSelected(true);
    QVERIFY(!single->isEnabled());
    QVERIFY(pair->isEnabled());
    list.Item(1)->setSelected(false);
    list.Item(2)->setSelected(true);  // another data format
    QVERIFY(!pair->isEnabled());
    FMain.reset();
    PlugIns.clear();
  }

  // The read-out panels are at least as wide as designed and as wide as their text.
  void statusPanelsFitTheirText() {
    Add(pf24bit, 10, 10, "colour", false);
    FMain->StatusPanels[1]->setText("X:9999 Y:9999 - 255,255,255");
    // Activating the layout sizes the panels for their current text before the widths are read.
    FMain->StatusBar->layout()->activate();
    for (int i : {0, 1}) {
      QLabel* panel = FMain->StatusPanels[i];
      QVERIFY2(panel->contentsRect().width() >= panel->fontMetrics().horizontalAdvance(panel->text()),
               qPrintable(panel->text()));
    }
    QCOMPARE(FMain->StatusPanels[0]->text(), QString("Modifed"));
    QVERIFY(FMain->StatusPanels[0]->width() >= 50);
    QVERIFY(FMain->StatusPanels[1]->width() >= 150);
  }

  // However many windows came before, a large image's window lies wholly
  // inside the work area, its title buttons and scroll bars in view.
  void largeWindowsStayInsideTheWorkArea() {
    // Four windows are opened first, so the big window is placed after them and must still fit
    // wholly inside the viewport.
    for (int i = 0; i < 4; ++i) Add(pf8bit, 60, 40, QString("small %1").arg(i));
    TMDIChild* big = Add(pf8bit, 3000, 2000, "big");
    const QRect area = FMain->MdiArea->viewport()->rect();
    QVERIFY2(area.contains(big->SubWindow->geometry()), qPrintable(QString("%1,%2 %3x%4 in %5x%6")
                                                                       .arg(big->SubWindow->x())
                                                                       .arg(big->SubWindow->y())
                                                                       .arg(big->SubWindow->width())
                                                                       .arg(big->SubWindow->height())
                                                                       .arg(area.width())
                                                                       .arg(area.height())));
  }

  // While "Edit Color..." shows the picture, the selection shows and can be cut.
  void editColorKeepsTheSelection() {
    // A selection made on Image1 carries over to BigImage1 and can still be cut there. Back on the
    // gray palette it returns to Image1 with Right at 40.
    TMDIChild* child = Add(pf8bit, 100, 80, "gray");
    FMain->Select->trigger();
    DragSelection(child, QPoint(10, 10), QPoint(40, 30));
    QVERIFY(FMain->aCutSelection->isEnabled());
    FMain->EditColor1->trigger();
    QCOMPARE(child->ShownImage(), child->BigImage1);
    QVERIFY(child->BigImage1->SelectionVisible());
    QVERIFY(FMain->aCutSelection->isEnabled());
    FMain->aCutSelection->trigger();
    TMDIChild* cut = FMain->ActiveChild();
    QCOMPARE(cut->BaseCaption, QString("By Fragmet Extraction"));
    QCOMPARE(QSize(cut->Image().GetWidth(), cut->Image().GetHeight()), QSize(30, 20));

    // Back to the gray palette, the selection moves along.
    FMain->MdiArea->setActiveSubWindow(child->SubWindow);
    FMain->SetGrayPalette1->trigger();
    QCOMPARE(child->ShownImage(), child->Image1);
    QVERIFY(child->Image1->SelectionVisible());
    QCOMPARE(FMain->ActiveSelection().Right, 40);
  }

  // Plug-ins are told the part of the active image its window shows: all of a
  // small picture, and only the scrolled-to part of a large one.
  void visibleRectFollowsTheWindow() {
    // A 60 × 40 image is shown whole. For the 3000 × 2000 image, the visible part starts at the
    // scroll offsets divided by the zoom factor and ends inside the image.
    TMDIChild* small = Add(pf8bit, 60, 40, "small");
    FMain->MdiArea->setActiveSubWindow(small->SubWindow);
    const TRect whole = FMain->ActiveVisibleRect();
    QCOMPARE(QRect(whole.Left, whole.Top, whole.Right - whole.Left, whole.Bottom - whole.Top), QRect(0, 0, 60, 40));

    TMDIChild* large = Add(pf8bit, 3000, 2000, "large");
    FMain->MdiArea->setActiveSubWindow(large->SubWindow);
    large->SubWindow->resize(300, 200);
    large->ScrollBox->horizontalScrollBar()->setValue(500);
    large->ScrollBox->verticalScrollBar()->setValue(300);
    const TRect part = FMain->ActiveVisibleRect();
    const double factor = ZoomFactor(large->ZoomIndex);
    QCOMPARE(part.Left, static_cast<int>(500 / factor));
    QCOMPARE(part.Top, static_cast<int>(300 / factor));
    QVERIFY(part.Right > part.Left && part.Right < 3000);
    QVERIFY(part.Bottom > part.Top && part.Bottom < 2000);
  }

  // Without a program of the desktop for HTML pages the help opens in a window of our own.
  void helpShowsInItsOwnWindowWhenTheDesktopCannot() {
    QDir(AppDir()).mkpath("help");
    QFile page(AppDir() + "help/index.html");
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><body><h1>Tesk help</h1></body></html>");
    page.close();
    QList<QUrl> opened;
    // OpenDocument stands in for the desktop opening the page. While it returns true, no help
    // window of our own is made.
    FMain->OpenDocument = [&](const QUrl& url) {
      opened << url;
      return true;
    };
    FMain->HelpContence1->trigger();
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(AppDir() + "help/index.html")});
    QVERIFY(FMain->HelpWindow == nullptr);

    FMain->OpenDocument = [](const QUrl&) { return false; };
    FMain->HelpContence1->trigger();
    QVERIFY(FMain->HelpWindow != nullptr);
    QVERIFY(FMain->HelpWindow->isVisible());
    QVERIFY(FMain->HelpWindow->toPlainText().contains("Tesk help"));
    QVERIFY(FErrors.isEmpty());
    // Escape closes it.
    QApplication::setActiveWindow(FMain->HelpWindow);
    QVERIFY(QTest::qWaitForWindowActive(FMain->HelpWindow));
    QTest::keyClick(FMain->HelpWindow, Qt::Key_Escape);
    QTRY_VERIFY(FMain->HelpWindow == nullptr || !FMain->HelpWindow->isVisible());
    QDir(AppDir() + "help").removeRecursively();
  }

  // A settings file that cannot be replaced is reported once, with its name and the reason.
  void unsavableSettingsAreReportedOnce() {
    // A folder named tesk.ini means the settings file cannot be replaced. The first save reports
    // its name and the reason in the status bar, and a second save stays silent.
    FMain.reset();
    QFile::remove(AppDir() + "tesk.ini");
    QVERIFY(QDir(AppDir()).mkdir("tesk.ini"));
    NewMain();
    const QString picture = F.TempFolder() + "/picture.bmp";
    MakeImage(pf8bit, 7, 5)->SaveToFile(picture.toStdString());
    FMain->AskOpenFileNames = [&](QWidget*, const QString&) { return TMainForm::TOpenChoice{{picture}, 1}; };
    FMain->FileOpen->trigger();
    const QString message = FMain->StatusBar->currentMessage();
    QVERIFY2(message.startsWith("Settings could not be saved to " + AppDir() + "tesk.ini: "), qPrintable(message));
    QVERIFY2(message.contains("not a plain file"), qPrintable(message));
    FMain->StatusBar->clearMessage();
    FMain->FileOpen->trigger();
    QCOMPARE(FMain->StatusBar->currentMessage(), QString());
    FMain.reset();
    // The folder must go before cleanup removes tesk.ini as a file.
    QVERIFY(QDir(AppDir() + "tesk.ini").removeRecursively());
  }

  // Beside a program folder that may not be written, the settings live in the
  // user's configuration folder and come back in the next run.
  void settingsOfAReadOnlyProgramFolder() {
    // XDG_CONFIG_HOME is pointed at a temporary folder, and the program folder loses its write
    // permission. The settings then go to config/tesk/tesk.ini, come back in the next run, and
    // leave the program folder empty.
    FMain.reset();
    QTemporaryDir program, config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    const QString folder = program.path() + "/";
    FMain = std::make_unique<TMainForm>(folder);
    QCOMPARE(QString::fromStdString(FMain->IniFileName()), config.path() + "/tesk/tesk.ini");
    FMain->Label1->setText("/data/opened");
    FMain->RecentFiles().Add("/data/one.gsi");
    FMain.reset();
    FMain = std::make_unique<TMainForm>(folder);
    QCOMPARE(FMain->Label1->text(), QString("/data/opened"));
    QCOMPARE(FMain->RecentFiles().Items(), QStringList{"/data/one.gsi"});
    FMain.reset();
    QVERIFY(QDir(program.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    // Write permission is given back and the variable cleared before the temporary folders go
    // away.
    QFile::setPermissions(program.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qunsetenv("XDG_CONFIG_HOME");
  }

  // With no folder remembered, the Open dialog starts in the home folder.
  void openDialogStartsAtHome() {
    // With Label1 empty the dialog starts in the home folder; otherwise it starts in Label1's
    // folder.
    QString folder;
    FMain->AskOpenFileNames = [&](QWidget*, const QString& start) {
      folder = start;
      return TMainForm::TOpenChoice{};
    };
    FMain->Label1->clear();
    FMain->FileOpen->trigger();
    QCOMPARE(folder, QDir::homePath());
    FMain->Label1->setText(F.TempFolder());
    FMain->FileOpen->trigger();
    QCOMPARE(folder, F.TempFolder());
  }

  // The plug-in menus are added before "&Window" and "&Help", which stay the last two top-level
  // menus. The median entry is off for a 1-bit window and on for an 8-bit one.
  void plugInMenusAreBuiltAndEnabledByFormat() {
    FMain.reset();
    PlugIns = ScanPlugIns(TESK_TEST_MODULES, nullptr);
    QVERIFY(!PlugIns.empty());
    NewMain();
    const QList<QAction*> top = FMain->menuBar()->actions();
    QCOMPARE(top.at(top.size() - 2)->text(), QString("&Window"));
    QCOMPARE(top.last()->text(), QString("&Help"));
    // The median filter entry supports 8-, 16- and 24-bit images.
    QAction* median = nullptr;
    for (TPlugInEntry& entry : PlugIns)
      if (entry.PlugIn->EntryCaption() == "Fourier Spectrum Median")
        median = dynamic_cast<TQtMenuItem*>(entry.PlugIn->MenuItem)->Action();
    QVERIFY(median != nullptr);
    Add(pf1bit, 8, 8, "mono");
    QVERIFY(!median->isEnabled());
    Add(pf8bit, 8, 8, "gray");
    QVERIFY(median->isEnabled());
    FMain.reset();
    PlugIns.clear();
  }
};

// Creates the application object and runs every private slot of MainTest as a test, with init and
// cleanup around each one.
QTEST_MAIN(MainTest)
#include "MainTest.moc"
