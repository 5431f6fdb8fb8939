// The restoration plug-in end to end: found by the real discovery in
// modules/, run from the workbench's menu with its dialog driven from inside
// its modal loop, and compared with `teskcli restore` on the same file.

#include "Childwin.h"
#include "DllSup.h"
#include "GuiTestSupport.h"
#include "ImageFiles.h"
#include "Main.h"
#include "QtMenuItem.h"

#include "plugins/PluginContract.h"
#include "platform/Library.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <string>

// Qt test of the restoration plug-in. initTestCase scans the modules folder into the global
// PlugIns once, and init gives each test a new main window through the fixture F. Config becomes
// the settings home, so stored dialog parameters are read from and written to a temporary folder.
class RestorePluginTest : public QObject {
  Q_OBJECT

 private:
  TMainWindowFixture F;
  QTemporaryDir Config;

  // Looks up the scanned plug-in by its menu caption and reaches its QAction through the
  // TQtMenuItem it was given. Returns nullptr when the scan did not find it.
  QAction* Entry() const {
    for (TPlugInEntry& entry : PlugIns)
      if (entry.PlugIn->EntryCaption() == "Image Restoration...(By RZQ)")
        return dynamic_cast<TQtMenuItem*>(entry.PlugIn->MenuItem)->Action();
    return nullptr;
  }

  // Clicks the entry; once the dialog runs its modal loop, `button` is pressed.
  void RunFromMenu(const char* button) {
    // The zero-delay timer fires only once an event loop runs. After trigger() that loop is the
    // dialog's modal one, so activeModalWidget is the dialog and the named button can be pressed
    // from inside it.
    QTimer::singleShot(0, this, [this, button] {
      QWidget* dialog = QApplication::activeModalWidget();
      QVERIFY(dialog != nullptr);
      QCOMPARE(dialog->windowTitle(), QString(" Set Restoration Parameters"));
      QCOMPARE(dialog->parentWidget(), static_cast<QWidget*>(F.Main.get()));
      dialog->findChild<QPushButton*>(button)->click();
    });
    QAction* entry = Entry();
    QVERIFY(entry != nullptr);
    QVERIFY(entry->isEnabled());
    // trigger() returns only after the dialog's modal loop ends, that is, after the queued click
    // has closed it.
    entry->trigger();
  }

  // The folder is created first so the open succeeds. restoresAsTeskcliDoes stores each row's
  // settings here before pressing Restore, so the dialog runs with exactly those values.
  void Store(const QByteArray& content) {
    QDir().mkpath(Config.filePath("ZELM"));
    QFile file(Config.filePath("ZELM/VOQ.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
  }

 private slots:
  void initTestCase() {
    // This must be set before anything reads settings, so the plug-in's stored parameters live
    // under the temporary Config folder.
    qputenv("XDG_CONFIG_HOME", Config.path().toUtf8());
    PlugIns = ScanPlugIns(TESK_MODULES, nullptr);
    QVERIFY(!PlugIns.empty());
  }
  void cleanupTestCase() {
    F.Reset();
    PlugIns.clear();
  }
  // Each test starts from a fresh main window, so windows and menu state do not carry over between
  // tests.
  void init() { F.NewMain(); }

  void teskcliListsThePlugIn() {
    QProcess teskcli;
    // The command-line tool scans the same folder. Its JSON line must show the plug-in's menu path
    // and numbers, matching the "Restoration=12" location export checked below.
    teskcli.start(TESKCLI_PATH, {"plugins", "--modules", TESK_MODULES});
    QVERIFY(teskcli.waitForFinished(60000));
    QCOMPARE(teskcli.exitCode(), 0);
    QVERIFY(QString::fromUtf8(teskcli.readAllStandardOutput())
                .contains("{\"file\":\"restore_plugin.so\",\"path\":[\"Restoration\",\"Image Restoration...(By RZQ)\"],"
                          "\"numbers\":[12,0],\"spectral\":false,\"spectral_number\":0,\"support\":104}"));
  }

  void exportsAnswerTheContract() {
    char error[256] = "";
    // The library is loaded directly, bypassing the scan, so each export can be called on its own.
    // Any load error text fills the buffer and is shown if the load fails.
    HMODULE library = TeskLoadLibrary(TESK_MODULES "/restore_plugin.so", error, sizeof error);
    QVERIFY2(library != nullptr, error);
    auto text = [library](const char* name) {
      return QString(reinterpret_cast<TPlugInTextProc>(TeskGetProcAddress(library, name))());
    };
    auto value = [library](const char* name) {
      return reinterpret_cast<TPlugInValueProc>(TeskGetProcAddress(library, name))();
    };
    QCOMPARE(text(TeskExportLocation), QString("\"Restoration=12\",\"Image Restoration...(By RZQ)=0\""));
    QCOMPARE(text(TeskExportName), QString("Restored Image"));
    QCOMPARE(text(TeskExportComment), QString());
    QCOMPARE(value(TeskExportSpectral), 0u);
    QCOMPARE(value(TeskExportSupport), 104u);
    // These optional exports must be missing rather than returning defaults.
    for (const char* absent : {TeskExportSpectralNumber, TeskExportProceed3, TeskExportProceed4, TeskExportName1})
      QVERIFY(TeskGetProcAddress(library, absent) == nullptr);
    // Without an image there is nothing to restore: no dialog, false.
    reinterpret_cast<TPlugInInitProc>(TeskGetProcAddress(library, TeskExportInit))(0, 0, "", 0);
    // Init is given a zero image and empty strings. Proceed must then return 0 and, as the next
    // line checks, leave no dialog among the top-level widgets.
    QCOMPARE(reinterpret_cast<TPlugInProceedProc>(TeskGetProcAddress(library, TeskExportProceed))(0, 0), 0u);
    for (QWidget* widget : QApplication::topLevelWidgets()) QVERIFY(qobject_cast<QDialog*>(widget) == nullptr);
    QVERIFY(TeskFreeLibrary(library));
    // Freeing the last handle must unmap the file. LibraryMapped checks this by the file name.
    QVERIFY(!LibraryMapped("restore_plugin.so"));
  }

  void theMenuHoldsTheEntry() {
    QMenu* restoration = nullptr;
    for (QAction* action : F.Main->menuBar()->actions())
      if (action->text() == "Restoration") restoration = action->menu();
    QVERIFY(restoration != nullptr);
    QStringList entries;
    for (QAction* action : restoration->actions()) entries << action->text();
    QCOMPARE(entries, QStringList{"Image Restoration...(By RZQ)"});
    QVERIFY(!Entry()->isEnabled());  // no image window
    // A 1-bit image keeps the entry disabled and a 16-bit one enables it. UpdateMenuItems is
    // called after each new window because opening a window alone does not recompute the enabled
    // state here.
    F.Main->NewImageWindow(*MakeImage(pf1bit, 16, 16), "mono", true, "");
    F.Main->UpdateMenuItems();
    QVERIFY(!Entry()->isEnabled());
    F.Main->NewImageWindow(*MakeImage(pf16bit, 16, 16), "gray", true, "");
    F.Main->UpdateMenuItems();
    QVERIFY(Entry()->isEnabled());
  }

  // Each row pairs settings stored for the dialog with the same choice as teskcli arguments and
  // the comment both must produce. Examples: BlurLType=2 pairs with gaussian, FilterLType=3 with
  // tikhonov. The 24-bit row uses separate R, G and B keys, where red takes --blur/--filter and
  // green and blue take the -g and -b options.
  void restoresAsTeskcliDoes_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QByteArray>("store");
    QTest::addColumn<QStringList>("specs");
    QTest::addColumn<QString>("comment");
    QTest::newRow("8-bit BMP") << int(pf8bit) << ".bmp"
                               << QByteArray("[Blur]\nBlurLType=2\nBlurLParA=2\n[Filter]\nFilterLType=2\nFilterLParA=1e-3\n")
                               << QStringList{"--blur", "gaussian:2", "--filter", "wiener:1e-3"}
                               << "Blur: Gaussian s=2e0, Filter: Wiener a=1e-3";
    QTest::newRow("16-bit GSI") << int(pf16bit) << ".gsi"
                                << QByteArray("[Blur]\nBlurLType=5\nBlurLParA=4\nBlurLParB=8\n[Filter]\nFilterLType=3\n"
                                              "FilterLParA=0.0001\nFilterLParB=1e-8\n")
                                << QStringList{"--blur", "rectangular:4x8", "--filter", "tikhonov:1e-4x1e-8"}
                                << "Blur: Rectangular w=4e0 h=8e0, Filter: Tikhonov a=1e-4 b=1e-8";
    QTest::newRow("24-bit BMP")
        << int(pf24bit) << ".bmp"
        << QByteArray("[Blur]\nBlurRType=2\nBlurRParA=3\nBlurGType=3\nBlurGParA=2\nBlurBType=4\nBlurBParA=5\n"
                      "[Filter]\nFilterRType=2\nFilterRParA=1e-2\nFilterGType=4\nFilterGParA=1e-3\nFilterBType=1\n")
        << QStringList{"--blur", "gaussian:3", "--filter", "wiener:1e-2", "--blur-g", "defocus:2", "--filter-g",
                       "inverse:1e-3", "--blur-b", "motion:5", "--filter-b", "identical"}
        << "R(Gaussian s=3e0, Filter: Wiener a=1e-2); G(Defocus r=2e0, Filter: Inverse a=1e-3); "
           "B(Motion w=5e0, Filter: Identical)";
  }
  void restoresAsTeskcliDoes() {
    QFETCH(int, format);
    QFETCH(QString, extension);
    QFETCH(QByteArray, store);
    QFETCH(QStringList, specs);
    QFETCH(QString, comment);

    const QString sourceName = F.TempPath("source" + extension);
    // The source is saved to disk and opened from there, so the workbench and teskcli restore the
    // very same file.
    SaveImageFile(*MakeImage(static_cast<TPixelFormat>(format), 61, 37), sourceName.toStdString(), {});
    F.Main->OpenFile(sourceName);
    TMDIChild* source = F.Main->ActiveChild();
    QVERIFY(source != nullptr);
    // This selection must survive onto the result window, as checked below.
    source->Image1->SetSelection({3, 4, 20, 25});
    source->Image1->SetSelectionVisible(true);
    Store(store);

    RunFromMenu("BitBRestore");
    QVERIFY2(F.Errors.isEmpty(), qPrintable(F.Errors.join("; ")));
    // After a run the plug-in library must be unmapped again.
    QVERIFY(!LibraryMapped("restore_plugin.so"));
    TMDIChild* result = F.Main->ActiveChild();
    QVERIFY(result != source);
    // The result window takes its caption from the plug-in's name export, "Restored Image".
    QCOMPARE(result->BaseCaption, QString("Restored Image"));
    QCOMPARE(QString::fromStdString(result->GetComment()), comment);
    QCOMPARE(result->GetPixelFormat(), format);
    const TRect kept = result->Image1->SelectionRect();
    QCOMPARE(kept.Left, 3);
    QCOMPARE(kept.Top, 4);
    QCOMPARE(kept.Right, 20);
    QCOMPARE(kept.Bottom, 25);

    const QString outName = F.TempPath("teskcli" + extension);
    QProcess teskcli;
    // teskcli writes the restored file to outName and prints the comment. Both must match what the
    // workbench produced.
    teskcli.start(TESKCLI_PATH, QStringList{"restore", sourceName, outName} + specs);
    QVERIFY(teskcli.waitForFinished(60000));
    QCOMPARE(teskcli.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(teskcli.readAllStandardOutput()).trimmed(), comment);
    const TImageFile expected = LoadImageFile(outName.toStdString());
    QCOMPARE(expected.Bitmap->GetPixelFormat(), result->Image().GetPixelFormat());
    // The pixels must be byte-for-byte equal, not merely close.
    QVERIFY(PixelBytes(result->Image()) == PixelBytes(*expected.Bitmap));
  }

  void cancelDeliversNothing() {
    F.Main->NewImageWindow(*MakeImage(pf8bit, 32, 32), "source", true, "");
    const size_t windows = F.Main->ImageWindows().size();
    // Cancel must add no image window, report no error and leave the library unmapped.
    RunFromMenu("BitBCancel");
    QVERIFY(F.Errors.isEmpty());
    QCOMPARE(F.Main->ImageWindows().size(), windows);
    QVERIFY(!LibraryMapped("restore_plugin.so"));
  }
};

QTEST_MAIN(RestorePluginTest)
#include "RestorePluginTest.moc"
