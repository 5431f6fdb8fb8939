// Opening and saving every format through the main window, and the image list.

#include "Childwin.h"
#include "GuiTestSupport.h"
#include "Biggraphics/ImageFiles.h"
#include "Main.h"
#include "RawDialog.h"
#include "SprWnd.h"

#include "Biggraphics/GSIImage.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QHeaderView>
#include <QTest>

#include <sys/resource.h>

#include <csignal>

namespace {

// Every byte of the first `width` pixels of each row.
bool SamePixels(const TBigBitmap& a, const TBigBitmap& b) {
  // Sizes and pixel formats are checked first, so the row comparison below can read `used` bytes
  // from each of b's rows.
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetPixelFormat() != b.GetPixelFormat())
    return false;
  // Bytes that hold pixel data in one row: width times biBitCount, rounded up to whole bytes. For
  // example, 24 pixels at 1 bit give (24 + 7) / 8 = 3 bytes, and any row padding after them is
  // ignored.
  const size_t used = (size_t(a.GetWidth()) * a.Description().dsBmih.biBitCount + 7) / 8;
  for (int y = 0; y < a.GetHeight(); ++y)
    if (!std::equal(a.GetScanline(y), a.GetScanline(y) + used, b.GetScanline(y))) return false;
  return true;
}

}  // namespace

// Drives a real main window through its open, save and close commands. Each test starts from a
// fresh window and temporary folder. Dialogs are replaced by the fixture's recording hooks.
class FilesTest : public QObject {
  Q_OBJECT

 private:
  // Recreated by init() before every test. It records error boxes and save-dialog arguments, and
  // answers save dialogs with SaveAnswer.
  TMainWindowFixture F;

  // Writes the image straight to the temporary folder, without the main window. The options carry
  // a comment or a black plane into the file.
  QString Write(const QString& name, TBigBitmap& image, const TSaveOptions& options = {}) {
    const QString path = F.TempPath(name);
    SaveImageFile(image, path.toStdString(), options);
    return path;
  }

  // Adds an 8 by 8 spectrum whose caption is also its comment. `saved` sets its Saved flag, which
  // decides whether closing it asks a question.
  void AddEntry(const std::string& caption, bool saved) { AddSpectrumEntry(*F.Main, caption, MakeSpectrum(8, caption, saved)); }

 private slots:
  void init() { F.NewMain(); }
  // While the main window is destroyed, unsaved list entries are answered No so that no question
  // blocks teardown. The real question is restored afterwards because later tests rely on it.
  void cleanup() {
    TSpectrums::AskSave = [](QWidget*, const QString&, bool) { return saNo; };
    F.Reset();
    TSpectrums::AskSave = &AskSaveQuestion;
  }

  // Rows mix upper and lower case extensions. For BMP and JPEG files the expected comment is the
  // file name itself, because those rows write no comment into the file.
  void opensEachFormatIntoAWindow_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("comment");
    QTest::newRow("gsi 8") << "a.gsi" << int(pf8bit) << "gsi comment";
    QTest::newRow("gsi 16") << "b.GSI" << int(pf16bit) << "gsi comment";
    QTest::newRow("gsi 24") << "c.gsi" << int(pf24bit) << "gsi comment";
    QTest::newRow("gsi 1") << "d.gsi" << int(pf1bit) << "gsi comment";
    QTest::newRow("bmp 24") << "e.bmp" << int(pf24bit) << "e.bmp";
    QTest::newRow("bmp 8") << "f.BMP" << int(pf8bit) << "f.BMP";
    QTest::newRow("tif") << "g.tif" << int(pf8bit) << "tiff description";
    QTest::newRow("TIFF") << "h.TIFF" << int(pf24bit) << "tiff description";
    QTest::newRow("jpg") << "i.jpg" << int(pf24bit) << "i.jpg";
    QTest::newRow("jpeg") << "j.jpeg" << int(pf8bit) << "j.jpeg";
  }

  void opensEachFormatIntoAWindow() {
    QFETCH(QString, name);
    QFETCH(int, format);
    QFETCH(QString, comment);
    auto image = MakeImage(static_cast<TPixelFormat>(format), 24, 16);
    TSaveOptions options;
    // Only GSI and TIFF names get a comment written. ".t" matches both ".tif" and ".TIFF".
    if (name.endsWith("gsi", Qt::CaseInsensitive) || name.contains(".t", Qt::CaseInsensitive))
      options.Comment = comment.toStdString();
    F.Main->OpenFile(Write(name, *image, options));
    QVERIFY2(F.Errors.isEmpty(), qPrintable(F.Errors.join("; ")));
    TMDIChild* child = F.Main->ActiveChild();
    QVERIFY(child != nullptr);
    QCOMPARE(child->BaseCaption, name);
    QCOMPARE(QString::fromStdString(child->GetComment()), comment);
    QCOMPARE(child->GetPixelFormat(), format);
    QVERIFY(child->Saved);
    // JPEG is lossy, so the pixel comparison is skipped for ".jpg" and ".jpeg".
    if (!name.contains(".jp")) QVERIFY(SamePixels(child->Image(), *image));
    // An ordinary picture opens in a window and adds nothing to the list.
    QCOMPARE(F.Main->ListCount(), 0);
  }

  // A TIFF written with a black channel opens with " [CMYK]" added to its caption and with its
  // black plane attached. It has no stored comment, so the file name is shown.
  void opensCmykTiffWithItsBlackPlane() {
    auto colour = MakeImage(pf24bit, 20, 10);
    auto black = MakeImage(pf8bit, 20, 10);
    TSaveOptions options;
    options.BlackChannel = black.get();
    F.Main->OpenFile(Write("print.tif", *colour, options));
    TMDIChild* child = F.Main->ActiveChild();
    QCOMPARE(child->BaseCaption, QString("print.tif [CMYK]"));
    QVERIFY(child->BlackChannel != nullptr);
    QVERIFY(child->Saved);
    QCOMPARE(QString::fromStdString(child->GetComment()), QString("print.tif"));
  }

  // A 32-bit bitmap and a GSI spectrum both go to the list, not to windows. The same BMP is opened
  // twice to show that each opening adds its own entry.
  void spectralImagesGoToTheList() {
    auto spectrum = MakeSpectrum(16, "spectral comment", true);
    const QString gsi = F.TempPath("power.gsi");
    spectrum->SaveToFile(gsi.toStdString());
    auto bitmap = MakeImage(pf32bit, 12, 10);
    const QString bmp = Write("spectrum.bmp", *bitmap);

    F.Main->OpenFile(bmp);
    F.Main->OpenFile(gsi);
    F.Main->OpenFile(bmp);
    QVERIFY(F.Main->ImageWindows().empty());
    TSpectrums& list = *F.Main->Spectrums;
    QCOMPARE(list.Count(), 3);
    // BMP entries get their list position as a caption prefix, "1." and then "3.". The GSI entry
    // keeps its bare file name and carries its number, "2", in column 3.
    QCOMPARE(list.Item(0)->text(0), QString("1. spectrum.bmp"));
    // The 12-wide, 10-high bitmap is described as "10 x 12".
    QCOMPARE(list.Item(0)->text(1), QString("10 x 12 x pf8bit"));
    QCOMPARE(list.Item(0)->text(2), QString("spectrum.bmp"));
    QCOMPARE(list.Item(0)->text(3), QString());
    QCOMPARE(list.Item(1)->text(0), QString("power.gsi"));
    QCOMPARE(list.Item(1)->text(2), QString("spectral comment"));
    QCOMPARE(list.Item(1)->text(3), QString("2"));
    QCOMPARE(list.Item(2)->text(0), QString("3. spectrum.bmp"));
    QVERIFY(list.EntryNumberFirst());
    QCOMPARE(int(list.Item(0)->Image->DataFormat), 3);
    QVERIFY(list.Item(0)->Image->Saved != 0);
  }

  void refusesUnknownExtensions() {
    // The file does not exist; only the extension is checked before the error is shown.
    F.Main->OpenFile(F.TempPath("x.png"));
    QCOMPARE(F.Errors, QStringList{"Unssaportible Format"});
    QVERIFY(F.Main->ImageWindows().empty());
  }

  void openCommandUsesTheChosenFilter() {
    auto image = MakeImage(pf8bit, 8, 8);
    const QString a = Write("one.bmp", *image);
    const QString b = Write("two.gsi", *image);
    // Two files chosen with filter index 1 both open as windows.
    F.Main->AskOpenFileNames = [&](QWidget*, const QString&) { return TMainForm::TOpenChoice{{a, b}, 1}; };
    F.Main->FileOpen->trigger();
    QCOMPARE(F.Main->ImageWindows().size(), size_t(2));
    // Recent files list the last opened file first, so b comes before a.
    QCOMPARE(F.Main->RecentFiles().Items(), (QStringList{b, a}));
    QCOMPARE(F.Main->Label1->text(), F.TempFolder());
    // The RAW filter adds ".raw" and keeps the name out of the recent files.
    F.Main->AskOpenFileNames = [&](QWidget*, const QString&) { return TMainForm::TOpenChoice{{a}, 5}; };
    QString rawName;
    // Reads the file name shown by the RAW options dialog, then rejects whichever modal appears so
    // that trigger() returns.
    WhenModalShows([&](QWidget* modal) {
      if (auto* dialog = qobject_cast<TfmRAWOptions*>(modal)) rawName = dialog->Edit2->text();
      qobject_cast<QDialog*>(modal)->reject();
    });
    F.Main->FileOpen->trigger();
    QCOMPARE(rawName, a);
    // The RAW opening added nothing to the two recent files.
    QCOMPARE(F.Main->RecentFiles().Items().size(), 2);
  }

  // The save dialog's title and first filter depend on the picture. A black plane puts TIFF first,
  // 16-bit pictures get the plain "Save As" title with a TIFF 6.0 filter, and 32-bit spectra get
  // GSI first.
  void saveFiltersAndTitles_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("cmyk");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("firstFilter");
    QTest::newRow("8-bit") << int(pf8bit) << false << "Saving : Picture" << "Bitmaps (*.bmp)";
    QTest::newRow("24-bit") << int(pf24bit) << false << "Saving : Picture" << "Bitmaps (*.bmp)";
    QTest::newRow("cmyk") << int(pf24bit) << true << "Saving : CMYK Picture" << "TIFF (*.tif)";
    QTest::newRow("16-bit") << int(pf16bit) << false << "Save As" << "Bitmaps (*.bmp)";
    QTest::newRow("spectrum") << int(pf32bit) << false << "Saving : Spectrum" << "Gray-Scale Image (*.gsi)";
  }

  void saveFiltersAndTitles() {
    QFETCH(int, format);
    QFETCH(bool, cmyk);
    QFETCH(QString, title);
    QFETCH(QString, firstFilter);
    auto image = MakeImage(static_cast<TPixelFormat>(format), 8, 8);
    auto black = MakeImage(pf8bit, 8, 8);
    F.SaveAnswer.clear();
    // With SaveAnswer empty, the save dialog acts as cancelled and SaveFile returns an empty path.
    // The dialog's arguments are still recorded.
    QVERIFY(F.Main->SaveFile(*image, "a[1].bmp", "", cmyk ? black.get() : nullptr).isEmpty());
    QCOMPARE(F.SaveTitle, title);
    QCOMPARE(F.SaveFilter.split(";;").first(), firstFilter);
    // The proposed name "a[1].bmp" reaches the dialog as "a_1__".
    QCOMPARE(QFileInfo(F.SaveProposed).fileName(), QString("a_1__"));
    if (format == pf16bit) QVERIFY(F.SaveFilter.contains("TIFF 6.0"));
  }

  // `renamed` says whether the window takes the new file name and becomes saved. A RAW export
  // leaves it as "work" and unsaved.
  void saveRoundTrips_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("renamed");
    QTest::newRow("gsi 16") << "out.gsi" << int(pf16bit) << true;
    QTest::newRow("gsi 1") << "out1.gsi" << int(pf1bit) << true;
    QTest::newRow("bmp 24") << "out.bmp" << int(pf24bit) << true;
    QTest::newRow("tif 8") << "out.tif" << int(pf8bit) << true;
    QTest::newRow("tif 16") << "out16.tif" << int(pf16bit) << true;
    QTest::newRow("jpg") << "out.jpg" << int(pf24bit) << true;
    QTest::newRow("raw") << "out.raw" << int(pf8bit) << false;
  }

  void saveRoundTrips() {
    QFETCH(QString, name);
    QFETCH(int, format);
    QFETCH(bool, renamed);
    auto image = MakeImage(static_cast<TPixelFormat>(format), 16, 12);
    // The arguments are the picture, caption "work", not saved, and a comment that GSI and TIFF
    // files should keep.
    TMDIChild* child = F.Main->NewImageWindow(*image, "work", false, "window comment");
    int quality = 0;
    // Records that the quality question was asked, and answers 90.
    F.Main->AskJpegQuality = [&](QWidget*) { return quality = 90; };
    F.SaveAnswer = F.TempPath(name);
    F.Main->FileSaveAsItem->trigger();
    QVERIFY2(F.Errors.isEmpty(), qPrintable(F.Errors.join("; ")));
    QVERIFY(QFileInfo::exists(F.SaveAnswer));
    QCOMPARE(child->Saved, renamed);
    QCOMPARE(child->BaseCaption, renamed ? name : QString("work"));
    // RAW output is only checked for existence, not read back.
    if (name.endsWith(".raw")) return;
    TImageFile back = LoadImageFile(F.SaveAnswer.toStdString());
    // JPEG changes pixels, so only the width and the quality prompt are checked.
    if (name.endsWith(".jpg")) {
      QCOMPARE(quality, 90);
      QCOMPARE(back.Bitmap->GetWidth(), 16);
      return;
    }
    QVERIFY(SamePixels(*back.Bitmap, *image));
    if (name.endsWith(".gsi") || name.endsWith(".tif")) QCOMPARE(back.Comment, std::string("window comment"));
  }

  // Three refusals are tested. A 1-bit picture cannot go to TIFF, an unknown extension is an
  // error, and quality 0 from the JPEG prompt abandons the save. No file is left behind, and the
  // window stays unsaved under its old caption.
  void refusesOneBitTiffAndUnknownNames() {
    auto image = MakeImage(pf1bit, 16, 4);
    TMDIChild* child = F.Main->NewImageWindow(*image, "bits", false, "");
    F.SaveAnswer = F.TempPath("bits.tif");
    F.Main->FileSaveAsItem->trigger();
    QCOMPARE(F.Errors.size(), 1);
    QVERIFY(F.Errors[0].startsWith("Sorry, can\"t write 1bit images\n\nFor now\n"));
    QVERIFY(!QFileInfo::exists(F.SaveAnswer));
    F.SaveAnswer = F.TempPath("bits.xyz");
    F.Main->FileSaveAsItem->trigger();
    // ".xyz" adds a second error instead of writing anything.
    QCOMPARE(F.Errors.size(), 2);
    QVERIFY(!child->Saved);
    QCOMPARE(child->BaseCaption, QString("bits"));
    // A cancelled JPEG quality abandons the file.
    TMDIChild* colour = F.Main->NewImageWindow(*MakeImage(pf24bit, 4, 4), "colour", false, "");
    F.Main->AskJpegQuality = [](QWidget*) { return 0; };
    F.SaveAnswer = F.TempPath("colour.jpg");
    F.Main->FileSaveAsItem->trigger();
    QVERIFY(!QFileInfo::exists(F.SaveAnswer));
    QVERIFY(!colour->Saved);
  }

  // Simulates a full disk during Save As over an existing file. The earlier bytes must survive,
  // and the window must stay unsaved.
  void failedSaveKeepsTheOldFile() {
    const QString target = F.TempPath("old.bmp");
    auto small = MakeImage(pf8bit, 4, 4);
    Write("old.bmp", *small);
    // Contents of the 4 by 4 file before the failing save, for the comparison at the end.
    const QByteArray before = [&] {
      QFile file(target);
      file.open(QIODevice::ReadOnly);
      return file.readAll();
    }();
    // 200 by 200 pixels at 24 bits need about 120,000 bytes, far past the 4 KiB limit.
    TMDIChild* child = F.Main->NewImageWindow(*MakeImage(pf24bit, 200, 200), "big", false, "");
    // Writes beyond 4 KiB fail, as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    limited.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limited);
    F.SaveAnswer = target;
    F.Main->FileSaveAsItem->trigger();
    // The limit is restored before any check, so later writes, including temporary folder cleanup,
    // are not cut short.
    setrlimit(RLIMIT_FSIZE, &old);
    QCOMPARE(F.Errors.size(), 1);
    QVERIFY(!child->Saved);
    QCOMPARE(child->BaseCaption, QString("big"));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
  }

  // Save As works on the focused list entry too. The entry's caption becomes the lower-cased file
  // name, "Kept.GSI" becoming "kept.gsi", and the entry becomes saved.
  void savingAListEntry() {
    AddEntry("first", false);
    TSpectrums& list = *F.Main->Spectrums;
    list.ListView1->setCurrentItem(list.Item(0));
    QVERIFY(F.Main->FileSaveAsItem->isEnabled());
    F.SaveAnswer = F.TempPath("Kept.GSI");
    F.Main->FileSaveAsItem->trigger();
    QCOMPARE(list.Item(0)->text(0), QString("kept.gsi"));
    QVERIFY(list.Item(0)->Image->Saved != 0);
    QCOMPARE(F.SaveTitle, QString("Saving : Spectrum"));
  }

  // Closing the selection asks one question about the unsaved entries only. Entries a, b and c are
  // selected, and only b is unsaved. The unselected d survives.
  void closeAsksAboutUnsavedSelectedEntries() {
    QStringList questions;
    TSaveAnswer answer = saNo;
    TSpectrums::AskSave = [&](QWidget*, const QString& text, bool) {
      questions << text;
      return answer;
    };
    AddEntry("a", true);
    AddEntry("b", false);
    AddEntry("c", true);
    AddEntry("d", false);
    TSpectrums& list = *F.Main->Spectrums;
    for (int i = 0; i < 3; ++i) list.Item(i)->setSelected(true);
    QVERIFY(F.Main->FileCloseItem->isEnabled());
    F.Main->FileCloseItem->trigger();
    QCOMPARE(questions, QStringList{"You have unsaved spectrums. b\nSave them?"});
    QCOMPARE(list.Count(), 1);
    QCOMPARE(list.Item(0)->text(0), QString("d"));

    // Cancel stops; the entry stays.
    answer = saCancel;
    list.Item(0)->setSelected(true);
    list.Close1Click();
    QCOMPARE(questions.last(), QString("You have unsaved spectrum. d\nSave them?"));
    QCOMPARE(list.Count(), 1);
  }

  // A single No-to-all answer covers both unsaved selected entries. The third argument of that one
  // question was true. The unselected c stays and remains unsaved.
  void noToAllClosesOnlyTheSelection() {
    int asked = 0;
    QList<bool> offers;
    TSpectrums::AskSave = [&](QWidget*, const QString&, bool offer) {
      ++asked;
      offers << offer;
      return saNoToAll;
    };
    AddEntry("a", false);
    AddEntry("b", false);
    AddEntry("c", false);
    TSpectrums& list = *F.Main->Spectrums;
    list.Item(0)->setSelected(true);
    list.Item(1)->setSelected(true);
    list.Close1Click();
    QCOMPARE(asked, 1);
    QCOMPARE(offers, QList<bool>{true});
    QCOMPARE(list.Count(), 1);
    QCOMPARE(list.Item(0)->text(0), QString("c"));
    QCOMPARE(int(list.Item(0)->Image->Saved), 0);
  }

  // Closing the program asks about entries from last added to first.
  void closingTheProgramAsksLastToFirst() {
    QStringList asked;
    TSpectrums::AskSave = [&](QWidget*, const QString& text, bool) {
      // The question text is taken apart to get the caption. In "You have unsaved spectrum.
      // second\nSave them?", the fifth space-separated word is "second\nSave", and cutting it at
      // the newline leaves "second".
      asked << text.section(' ', 4, 4).section('\n', 0, 0);
      return saNo;
    };
    AddEntry("first", false);
    AddEntry("second", false);
    QVERIFY(F.Main->close());
    QCOMPARE(asked, (QStringList{"second", "first"}));
  }

  // Yes followed by a cancelled save dialog, because SaveAnswer is empty, makes close() return
  // false. The entry and the window stay.
  void yesThenCancelledSaveStopsClosing() {
    TSpectrums::AskSave = [](QWidget*, const QString&, bool) { return saYes; };
    AddEntry("precious", false);
    F.SaveAnswer.clear();
    QVERIFY(!F.Main->close());
    QCOMPARE(F.Main->Spectrums->Count(), 1);
    QVERIFY(F.Main->isVisible());
  }

  // Leaving the program asks every question before it closes anything: the
  // windows, then the list entries.
  void exitClosesNothingUntilEveryQuestionAgrees() {
    QStringList asked;
    QList<TSaveAnswer> windowAnswers;
    // Records each asked window's caption and answers from the queue. takeFirst() on an empty
    // queue would be reached only by an unexpected extra question.
    TMDIChild::AskClose = [&](QWidget* window, bool) {
      asked << static_cast<TMDIChild*>(window)->BaseCaption;
      return windowAnswers.takeFirst();
    };
    TSaveAnswer entryAnswer = saCancel;
    TSpectrums::AskSave = [&](QWidget*, const QString&, bool) {
      asked << "entry";
      return entryAnswer;
    };
    // Closed subwindows are deleted later, so pending deletions are flushed before counting.
    auto windowCount = [&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return F.Main->ImageWindows().size();
    };
    F.Main->NewImageWindow(*MakeImage(pf8bit, 10, 10), "saved", true, "saved");
    F.Main->NewImageWindow(*MakeImage(pf8bit, 10, 10), "cut 1", false, "cut 1");
    F.Main->NewImageWindow(*MakeImage(pf8bit, 10, 10), "cut 2", false, "cut 2");

    // No, then Cancel: every window stays, the one answered No too.
    windowAnswers = {saNo, saCancel};
    F.Main->FileExitItem->trigger();
    // The saved window is never asked about. The unsaved ones are asked newest first, and Cancel
    // on "cut 1" keeps all three windows, even "cut 2" that was answered No.
    QCOMPARE(asked, (QStringList{"cut 2", "cut 1"}));
    QVERIFY(F.Main->isVisible());
    QCOMPARE(windowCount(), size_t(3));

    // No to both windows, Cancel for an unsaved entry: still nothing closes.
    // Each window asked about came to the front, so "cut 1" is asked first now.
    AddEntry("spectrum", false);
    asked.clear();
    windowAnswers = {saNo, saNo};
    QVERIFY(!F.Main->close());
    QCOMPARE(asked, (QStringList{"cut 1", "cut 2", "entry"}));
    QCOMPARE(windowCount(), size_t(3));
    QCOMPARE(F.Main->Spectrums->Count(), 1);

    // Yes whose save is cancelled stops as well.
    asked.clear();
    // Only one answer is queued because the cancelled save stops before "cut 1" or the entry is
    // asked.
    windowAnswers = {saYes};
    F.SaveAnswer.clear();
    QVERIFY(!F.Main->close());
    QCOMPARE(asked, QStringList{"cut 2"});
    QCOMPARE(windowCount(), size_t(3));

    // Yes that saves, No, No: everything closes, the saved picture is on disk.
    windowAnswers = {saYes, saNo};
    entryAnswer = saNo;
    F.SaveAnswer = F.TempPath("cut2.bmp");
    QVERIFY(F.Main->close());
    QVERIFY(QFileInfo::exists(F.TempPath("cut2.bmp")));
    QCOMPARE(windowCount(), size_t(0));
  }

  // "Yes" in a window's close question saves that window, even while a list
  // entry has the focus.
  void closeQuestionSavesItsOwnWindow() {
    // The list entry is focused while the window is closed, yet the save dialog is titled for a
    // picture. Its proposed name comes from the window caption "cut", and only the window becomes
    // saved.
    AddEntry("spectrum", false);
    TMDIChild* child = F.Main->NewImageWindow(*MakeImage(pf8bit, 10, 10), "cut", false, "cut");
    TSpectrums& list = *F.Main->Spectrums;
    list.ListView1->setCurrentItem(list.Item(0));
    QVERIFY(list.Item(0)->isSelected());
    TMDIChild::AskClose = [](QWidget*, bool) { return saYes; };
    F.SaveAnswer = F.TempPath("cut.bmp");
    QVERIFY(!child->SubWindow->close());
    QCOMPARE(F.SaveTitle, QString("Saving : Picture"));
    QCOMPARE(QFileInfo(F.SaveProposed).fileName(), QString("cut"));
    QVERIFY(child->Saved);
    QCOMPARE(child->BaseCaption, QString("cut.bmp"));
    QCOMPARE(int(list.Item(0)->Image->Saved), 0);
    QCOMPARE(list.Item(0)->text(0), QString("spectrum"));
  }

  // The read-out follows whichever was clicked last, the list or a window.
  void statusFollowsTheLastClick() {
    TMDIChild* child = F.Main->NewImageWindow(*MakeImage(pf8bit, 10, 10), "window", true, "window comment");
    AddEntry("entry comment", false);
    TSpectrums& list = *F.Main->Spectrums;
    const QPoint entryAt = list.ListView1->visualItemRect(list.Item(0)).center();
    QTest::mouseClick(list.ListView1->viewport(), Qt::LeftButton, Qt::NoModifier, entryAt);
    // An unsaved entry shows "Modifed", and a later UpdateMenuItems keeps the list's read-out.
    QCOMPARE(F.Main->StatusPanels[0]->text(), QString("Modifed"));
    QCOMPARE(F.Main->StatusPanels[2]->text(), QString("entry comment"));
    F.Main->UpdateMenuItems();
    QCOMPARE(F.Main->StatusPanels[0]->text(), QString("Modifed"));
    QCOMPARE(F.Main->StatusPanels[2]->text(), QString("entry comment"));

    // A press and release on the picture moves the read-out to the window. It is saved, so panel 0
    // is empty.
    SendMouse(child->Image1, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton, Qt::LeftButton);
    SendMouse(child->Image1, QEvent::MouseButtonRelease, QPoint(2, 2), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(F.Main->StatusPanels[0]->text(), QString());
    QCOMPARE(F.Main->StatusPanels[2]->text(), QString("window comment"));
  }

  // A file that holds no image opens nothing and says so; a TIFF file without
  // a header is refused by its reader.
  void emptyFilesAreRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    for (const char* name : {"empty.bmp", "empty.gsi", "empty.jpg", "empty.JPEG"})
      QTest::newRow(name) << name << QString(name) + " holds no image";
    // The TIFF message has a placeholder that the test fills with the full path.
    QTest::newRow("empty.tif") << "empty.tif" << "<%1> is not a valid TIFF file";
  }

  void emptyFilesAreRefused() {
    QFETCH(QString, name);
    QFETCH(QString, error);
    QFile file(F.TempPath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    F.Main->OpenFile(file.fileName());
    // Exactly one error is shown for each empty file.
    QCOMPARE(F.Errors, QStringList{error.contains("%1") ? error.arg(file.fileName()) : error});
    QVERIFY(F.Main->ImageWindows().empty());
    QCOMPARE(F.Main->Spectrums->Count(), 0);
  }

  void listWindowHidesWithItsCloseButton() {
    // Fails the test if any save question is asked, because hiding the panel must not close
    // entries.
    TSpectrums::AskSave = [](QWidget*, const QString&, bool) -> TSaveAnswer {
      QTest::qFail("asked", __FILE__, __LINE__);
      return saCancel;
    };
    AddEntry("unsaved", false);
    // The Spectrums1 menu check follows the panel's visibility both ways.
    QVERIFY(F.Main->Spectrums1->isChecked());
    F.Main->Panel1->close();
    QVERIFY(F.Main->Panel1->isHidden());
    QVERIFY(!F.Main->Spectrums1->isChecked());
    QCOMPARE(F.Main->Spectrums->Count(), 1);
    F.Main->Spectrums1->trigger();
    QVERIFY(!F.Main->Panel1->isHidden());
  }

  void statusReadOutOfTheFocusedEntry() {
    AddEntry("status", false);
    TSpectrums& list = *F.Main->Spectrums;
    list.ListView1->setCurrentItem(list.Item(0));
    list.UpdateStatus();
    QCOMPARE(F.Main->StatusPanels[0]->text(), QString("Modifed"));
    // The spectrum made by AddEntry is 8 by 8.
    QCOMPARE(F.Main->StatusPanels[1]->text(), QString("X:   8   Y:   8"));
    QCOMPARE(F.Main->StatusPanels[2]->text(), QString("status"));
  }

  // F2 edits the selected entry, not the first one in the list. commitData applies the typed text
  // without a key press.
  void f2EditsTheFirstSelectedCaption() {
    AddEntry("old name", true);
    AddEntry("other", true);
    TSpectrums& list = *F.Main->Spectrums;
    list.Item(1)->setSelected(true);
    QTest::keyClick(list.ListView1, Qt::Key_F2);
    auto* editor = list.ListView1->findChild<QLineEdit*>();
    QVERIFY(editor != nullptr);
    QCOMPARE(editor->text(), QString("other"));
    editor->setText("renamed");
    QMetaObject::invokeMethod(list.ListView1, "commitData", Q_ARG(QWidget*, editor));
    QCOMPARE(list.Item(1)->text(0), QString("renamed"));
    QCOMPARE(list.Item(0)->text(0), QString("old name"));
  }

  // The magnifier takes the panel's smaller side: 159 by 154 gives a 154 by 154 square.
  void magnifierIsTheLargestSquare() {
    TSpectrums& list = *F.Main->Spectrums;
    list.SetZoomPanelVisible(true);
    list.Panel1->resize(159, 154);
    list.Panel1Resize();
    QCOMPARE(list.zoomImage->size(), QSize(154, 154));
  }
};

QTEST_MAIN(FilesTest)
#include "FilesTest.moc"
