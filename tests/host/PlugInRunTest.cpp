// Plug-ins run from their menu entries: results become windows and list entries.

#include "Childwin.h"
#include "DllSup.h"
#include "GuiTestSupport.h"
#include "Main.h"
#include "QtMenuItem.h"
#include "SprWnd.h"

#include <QTest>

class PlugInRunTest : public QObject {
  Q_OBJECT

 private:
  TMainWindowFixture F;

  // Walks the scanned PlugIns list and returns the menu action of the entry whose caption is
  // "Probe...". It returns null when no entry has that caption, and Run checks for that.
  QAction* ProbeEntry() const {
    for (TPlugInEntry& entry : PlugIns)
      if (entry.PlugIn->EntryCaption() == "Probe...") return dynamic_cast<TQtMenuItem*>(entry.PlugIn->MenuItem)->Action();
    return nullptr;
  }

  void Run(const char* script) {
    // The script reaches the probe through this environment variable, so it has to be set before
    // the trigger. In these tests the first number after "send" picks the kind of result: 0 gives
    // a gray window, 1 a colour window and 2 a list entry. The third number matches the result's
    // width (40 in the gray test).
    qputenv("TESK_PROBE_SCRIPT", script);
    QAction* entry = ProbeEntry();
    QVERIFY(entry != nullptr);
    QVERIFY(entry->isEnabled());
    // The checks after Run read the results straight away, so they rely on trigger finishing the
    // whole plug-in run before it returns.
    entry->trigger();
  }

  // Every used byte of row y, byte i is (y + i) & 255: what the probe writes.
  static bool HasProbePattern(const TBigBitmap& image) {
    // Counts the bytes that carry pixels: width times bits per pixel, rounded up to whole bytes. A
    // 40-pixel 8-bit row gives (320 + 7) / 8 = 40 bytes, and any row padding after them is not
    // checked.
    const int used = (image.GetWidth() * image.Description().dsBmih.biBitCount + 7) / 8;
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int i = 0; i < used; ++i)
        if (image.GetScanline(y)[i] != static_cast<uint8_t>(y + i)) return false;
    return true;
  }

 private slots:
  void initTestCase() {
    // The plug-ins are scanned once for the whole case, and cleanupTestCase empties the list
    // again. Every test assumes at least one plug-in was found.
    PlugIns = ScanPlugIns(TESK_TEST_MODULES, nullptr);
    QVERIFY(!PlugIns.empty());
  }
  void cleanupTestCase() {
    // The main window is torn down before the plug-in list is emptied.
    F.Reset();
    PlugIns.clear();
  }
  void init() { F.NewMain(); }

  void grayResultOpensAWindowWithTheSelection() {
    TMDIChild* source = F.Main->NewImageWindow(*MakeImage(pf8bit, 64, 48), "source", true, "");
    // The result has to keep this selection: the checks below expect Left 5, Bottom 30 and a
    // visible frame on the new window.
    source->Image1->SetSelection({5, 6, 20, 30});
    source->Image1->SetSelectionVisible(true);
    Run("send 0 3 40 30;name Filtered;comment made by probe");
    QVERIFY2(F.Errors.isEmpty(), qPrintable(F.Errors.join("; ")));
    TMDIChild* result = F.Main->ActiveChild();
    QVERIFY(result != source);
    QCOMPARE(result->BaseCaption, QString("Filtered"));
    QCOMPARE(result->GetComment(), std::string("made by probe"));
    QVERIFY(!result->Saved);
    QCOMPARE(result->GetPixelFormat(), int(pf8bit));
    QCOMPARE(result->Image().GetWidth(), 40);
    QVERIFY(HasProbePattern(result->Image()));
    const TRect kept = result->Image1->SelectionRect();
    QCOMPARE(kept.Left, 5);
    QCOMPARE(kept.Bottom, 30);
    QVERIFY(result->Image1->SelectionVisible());
    // Only the source and the one result window exist, so the run added exactly one window.
    QCOMPARE(F.Main->ImageWindows().size(), size_t(2));
  }

  void colourResultOnACmykWindowKeepsTheBlackPlane() {
    auto black = MakeImage(pf8bit, 32, 16);
    F.Main->NewCmykWindow(*MakeImage(pf24bit, 32, 16), black.get(), "print.tif", "");
    Run("send 1 0 32 16;name Coloured;comment colour result");
    TMDIChild* result = F.Main->ActiveChild();
    // Because the source was a CMYK window, the result's caption gains " [CMYK]" and it keeps a
    // black plane.
    QCOMPARE(result->BaseCaption, QString("Coloured [CMYK]"));
    QVERIFY(result->BlackChannel != nullptr);
    QCOMPARE(result->GetPixelFormat(), int(pf24bit));
    QCOMPARE(result->GetComment(), std::string("colour result"));
  }

  void spectralResultBecomesAListEntry() {
    F.Main->NewImageWindow(*MakeImage(pf8bit, 64, 64), "source", true, "");
    Run("send 2 3 64 64;name Spectrum Out;comment spectral comment");
    TSpectrums& list = *F.Main->Spectrums;
    QCOMPARE(list.Count(), 1);
    QCOMPARE(list.Item(0)->text(0), QString("Spectrum Out"));
    QCOMPARE(list.Item(0)->text(2), QString("spectral comment"));
    QCOMPARE(list.Item(0)->Image->GetPixelFormat(), pf32bit);
    // A spectral result goes into the Spectrums list as a 32-bit entry and opens no window, so
    // only the source window remains.
    QCOMPARE(F.Main->ImageWindows().size(), size_t(1));
  }

  void failingPlugInIsReportedAndTheWindowStaysUsable() {
    F.Main->NewImageWindow(*MakeImage(pf8bit, 16, 16), "source", true, "");
    Run("throw");
    // The failure has to produce exactly one report. It must also hide the progress bar and add no
    // window.
    QCOMPARE(F.Errors.size(), 1);
    QVERIFY(F.Errors[0].contains("Probe failed on purpose"));
    QCOMPARE(F.Main->ImageWindows().size(), size_t(1));
    QVERIFY(!F.Main->ProgressBar1->isVisible());
    // A second run on the same entry proves the failure left the plug-in usable.
    Run("send 0 3 8 8;name Again");
    QCOMPARE(F.Main->ActiveChild()->BaseCaption, QString("Again"));
  }

  void entriesFollowTheActiveFormat() {
    // The action is fetched only once. Its enabled state then changes as the active window's pixel
    // format changes.
    QAction* entry = ProbeEntry();
    F.Main->NewImageWindow(*MakeImage(pf4bit, 8, 8), "nibbles", true, "");
    QVERIFY(!entry->isEnabled());  // Support 0xEB has no bit for 4-bit images
    F.Main->NewImageWindow(*MakeImage(pf24bit, 8, 8), "colour", true, "");
    QVERIFY(entry->isEnabled());
  }
};

QTEST_MAIN(PlugInRunTest)
#include "PlugInRunTest.moc"
