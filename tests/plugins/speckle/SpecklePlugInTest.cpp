// The speckle plug-in as the workbench finds and runs it: the real library
// from modules/, its menu entry, its dialog driven through its widgets, and
// a result that matches teskcli speckle.

#include "Childwin.h"
#include "DllSup.h"
#include "GuiTestSupport.h"
#include "Main.h"
#include "QtMenuItem.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <string>

// Qt Test class whose private slots are the tests. Qt Test runs them in declaration order.
// initTestCase fills the global PlugIns list from TESK_MODULES before any test runs.
// cleanupTestCase resets the fixture before it clears that list.
class SpecklePlugInTest : public QObject {
  Q_OBJECT

 private:
  // Shared by every test. Each test starts with NewMain, and F.Errors collects what the workbench
  // reported during a run.
  TMainWindowFixture F;

  // Whether the plug-in library is still mapped into the process.
  static bool SpeckleMapped() {
    // Each line of /proc/self/maps ends with the file a region maps. No line ending in the
    // library's name means no segment of it is still mapped, so the plug-in was unloaded after its
    // run.
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
      if (line.ends_with("/speckle_plugin.so")) return true;
    return false;
  }

  // Points into PlugIns, so the pointer dangles once cleanupTestCase clears the list. Returns null
  // when the scan found no library of that name.
  static TPlugInEntry* SpeckleEntry() {
    for (TPlugInEntry& entry : PlugIns)
      if (entry.Path.ends_with("/speckle_plugin.so")) return &entry;
    return nullptr;
  }

  // Fills in the modal dialog once it shows and confirms it.
  static void ConfirmDialog(int x, int y, int iterations) {
    // A zero-delay timer fires only when an event loop runs: here, the modal dialog's own loop
    // that trigger() starts. It must therefore be queued before the menu action is triggered.
    // QVERIFY inside the lambda returns from the lambda only.
    QTimer::singleShot(0, [=] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      QCOMPARE(dialog->windowTitle(), QString("Gamma-MAP Filter"));
      dialog->findChild<QSpinBox*>("SpinEdit7")->setValue(x);
      dialog->findChild<QSpinBox*>("SpinEdit8")->setValue(y);
      dialog->findChild<QSpinBox*>("IterEdit")->setValue(iterations);
      dialog->findChild<QPushButton*>("Button1")->click();
    });
  }

 private slots:
  void initTestCase() {
    PlugIns = ScanPlugIns(TESK_MODULES, nullptr);
    QVERIFY(SpeckleEntry() != nullptr);
  }
  void cleanupTestCase() {
    F.Reset();
    PlugIns.clear();
  }

  void theEntryStandsUnderFilteringAndFollowsTheFormat() {
    TPlugIn& plugIn = *SpeckleEntry()->PlugIn;
    QCOMPARE(plugIn.Caption(0), std::string("Filtering"));
    QCOMPARE(plugIn.Caption(1), std::string("Speckle Noise Reduction"));
    QCOMPARE(plugIn.EntryCaption(), std::string("Gamma-MAP Filter..."));
    F.NewMain();
    QAction* entry = dynamic_cast<TQtMenuItem*>(plugIn.MenuItem)->Action();
    // The entry follows the active window's format. It is disabled with no window and with a 1-bit
    // window, and enabled on a 16-bit gray one.
    QVERIFY(!entry->isEnabled());
    F.Main->NewImageWindow(*MakeImage(pf1bit, 16, 16), "mono", true, "");
    QVERIFY(!entry->isEnabled());
    F.Main->NewImageWindow(*MakeImage(pf16bit, 16, 16), "gray", true, "");
    QVERIFY(entry->isEnabled());
  }

  void aRunFromTheMenuGivesWhatTeskcliGives() {
    F.NewMain();
    QAction* entry = dynamic_cast<TQtMenuItem*>(SpeckleEntry()->PlugIn->MenuItem)->Action();
    auto image = MakeImage(pf8bit, 60, 45);
    TMDIChild* source = F.Main->NewImageWindow(*image, "source", true, "");
    source->Image1->SetSelection({5, 6, 40, 30});
    // Window 7×5, two iterations and the selection 5,6,40,30 match the --window, --iterations and
    // --tile arguments given to teskcli below.
    ConfirmDialog(7, 5, 2);
    entry->trigger();
    QVERIFY2(F.Errors.isEmpty(), qPrintable(F.Errors.join("; ")));
    QVERIFY(!SpeckleMapped());
    // The filtered image opens as a new window and becomes the active child, distinct from the
    // source.
    TMDIChild* result = F.Main->ActiveChild();
    QVERIFY(result != source);

    const QString in = F.TempPath("in.bmp"), out = F.TempPath("out.bmp");
    image->SaveToFile(in.toStdString());
    QProcess teskcli;
    teskcli.start(TESKCLI_PATH, {"speckle", in, out, "--window", "7x5", "--iterations", "2", "--tile", "5,6,40,30"});
    QVERIFY(teskcli.waitForFinished(30000));
    QCOMPARE(teskcli.exitCode(), 0);
    // teskcli prints the caption on its first output line and the comment on its second.
    // QStringList::value gives an empty string for a missing line, so a short output fails the
    // comparison instead of indexing out of range.
    const QStringList lines = QString::fromUtf8(teskcli.readAllStandardOutput()).split('\n');
    QCOMPARE(result->BaseCaption, lines.value(0));
    QCOMPARE(QString::fromStdString(result->GetComment()), lines.value(1));
    TBigBitmap expected;
    expected.LoadFromFile(out.toStdString());
    const TBigBitmap& shown = result->Image();
    QCOMPARE(shown.GetPixelFormat(), pf8bit);
    // pf8bit stores one byte per pixel, so the first 60 bytes of a row are the image. Any row
    // padding is left out of the comparison.
    for (int y = 0; y < 45; ++y)
      QVERIFY(std::equal(shown.GetScanline(y), shown.GetScanline(y) + 60, std::as_const(expected).GetScanline(y)));
  }

  void cancellingTheDialogMakesNoWindow() {
    F.NewMain();
    QAction* entry = dynamic_cast<TQtMenuItem*>(SpeckleEntry()->PlugIn->MenuItem)->Action();
    F.Main->NewImageWindow(*MakeImage(pf24bit, 20, 20), "colour", true, "");
    // Button2 cancels. Only the source window must remain, and the library must still be unloaded.
    QTimer::singleShot(0, [] {
      QApplication::activeModalWidget()->findChild<QPushButton*>("Button2")->click();
    });
    entry->trigger();
    QCOMPARE(F.Main->ImageWindows().size(), size_t(1));
    QVERIFY(!SpeckleMapped());
  }
};

QTEST_MAIN(SpecklePlugInTest)
#include "SpecklePlugInTest.moc"
