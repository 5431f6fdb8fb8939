// The spectrum median plug-in end to end: found by the real discovery, run
// from the workbench's menu with its dialog driven from inside its modal
// loop, its result compared with `teskcli median` on the same file.

#include "Childwin.h"
#include "DllSup.h"
#include "GuiTestSupport.h"
#include "Main.h"
#include "QtMenuItem.h"

#include "Biggraphics/ImageFiles.h"
#include "plugins/PluginContract.h"
#include "platform/Library.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <cmath>

namespace {

// A picture with two stripe patterns over a slope: row y, byte i.
std::unique_ptr<TBigBitmap> StripedImage(TPixelFormat format, int width, int height) {
  // Each byte of a row is set on its own, so a pf16bit sample gets two unrelated bytes and a
  // pf24bit pixel three. Values mix two cosines with a slow ramp of i / 8 along the row.
  std::unique_ptr<TBigBitmap> image = MakeImage(format, width, height);
  // The row length is in bytes, not pixels. A 61-pixel row has 183 bytes at pf24bit, 122 at
  // pf16bit and 61 otherwise.
  const int bytes = width * (format == pf24bit ? 3 : format == pf16bit ? 2 : 1);
  for (int y = 0; y < height; ++y)
    for (int i = 0; i < bytes; ++i)
      image->GetScanline(y)[i] = static_cast<uint8_t>(100 + 40 * std::cos(i * 0.8) + 30 * std::cos(y * 1.1) + i / 8);
  return image;
}

// Controls are looked up by object name, so these helpers depend on the dialog's widget names and
// not on its layout.
QLineEdit* Field(QWidget* dialog, const char* name) { return dialog->findChild<QLineEdit*>(name); }
QCheckBox* Box(QWidget* dialog, const char* name) { return dialog->findChild<QCheckBox*>(name); }
void Click(QWidget* dialog, const char* button) { dialog->findChild<QPushButton*>(button)->click(); }

// Answers the next file dialog over `current` with `path`.
void AnswerFileDialog(QWidget* current, const QString& path) {
  // The answer is armed before the click that opens the file dialog, because that click only
  // returns once the file dialog's modal loop ends. A failed QVERIFY or QCOMPARE here returns from
  // the callback only, and the dialog is then left unanswered.
  WhenModalShows(
      [path](QWidget* modal) {
        auto* files = qobject_cast<QFileDialog*>(modal);
        QVERIFY(files != nullptr);
        // The filter list must hold exactly the one parameter-file filter.
        QCOMPARE(files->nameFilters(), QStringList{"Saved Parameters (*.par)"});
        // The path is typed into the dialog's own name field and then accepted, the same way a
        // user would confirm a typed name.
        files->findChild<QLineEdit*>("fileNameEdit")->setText(path);
        QMetaObject::invokeMethod(files, "accept");
      },
      current);
}

// Answers the next message box with Ok and keeps its text; the watch ends
// with the box or after ten seconds.
std::shared_ptr<QString> AnswerMessageBox() {
  // The text is shared between the caller and the timer's lambda, so the caller can read it after
  // the box has closed. It stays empty if no box appears.
  auto text = std::make_shared<QString>();
  // The timer has no parent; it deletes itself through deleteLater once the watch ends.
  auto* watch = new QTimer;
  auto rounds = std::make_shared<int>(0);
  QObject::connect(watch, &QTimer::timeout, [watch, text, rounds] {
    // The timer fires inside the box's modal loop too, so the box that the following click opens
    // is found here. Only a QMessageBox counts; the plug-in dialog under it is ignored.
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      *text = box->text();
      box->accept();
    } else if (++*rounds < 1000) {
      return;
    }
    watch->stop();
    watch->deleteLater();
  });
  watch->start(10);
  return text;
}

}  // namespace

// Each slot runs on a fresh main window from init. Slots that open the plug-in dialog drive it
// through RunFromMenu and then check what the main window holds afterwards.
class MedianPluginTest : public QObject {
  Q_OBJECT

 private:
  // Fixture owning the main window (Main), the collected Errors and the temporary paths. init
  // replaces the window before each test.
  TMainWindowFixture F;

  // Searches the discovered plug-ins for the median caption and returns its QAction. It returns
  // nullptr while that plug-in has no menu item.
  QAction* Entry() const {
    for (TPlugInEntry& entry : PlugIns)
      if (entry.PlugIn->EntryCaption() == "Fourier Spectrum Median" && entry.PlugIn->MenuItem != nullptr)
        return dynamic_cast<TQtMenuItem*>(entry.PlugIn->MenuItem)->Action();
    return nullptr;
  }

  // Clicks the entry; `act` drives the dialog from inside its modal loop.
  void RunFromMenu(const std::function<void(QDialog*)>& act) {
    // The watcher is armed first, because trigger() runs the dialog's modal loop and only returns
    // when the dialog closes. The callback checks the dialog's title and that its parent is the
    // main window before handing it to act.
    WhenModalShows([this, act](QWidget* modal) {
      auto* dialog = qobject_cast<QDialog*>(modal);
      QVERIFY(dialog != nullptr);
      QCOMPARE(dialog->windowTitle(), QString("Fourier Spectrum Median"));
      QCOMPARE(dialog->parentWidget(), static_cast<QWidget*>(F.Main.get()));
      act(dialog);
    });
    QAction* entry = Entry();
    QVERIFY(entry != nullptr);
    QVERIFY(entry->isEnabled());
    entry->trigger();
    // Once the dialog has closed, the plug-in's library must no longer be mapped.
    QVERIFY(!LibraryMapped("median_plugin.so"));
  }

  // 16-bit images go to a .gsi file, the others to .bmp. The name is handed back so the same file
  // can be passed to teskcli.
  TMDIChild* OpenSource(TPixelFormat format, int width, int height, QString* fileName) {
    *fileName = F.TempPath(format == pf16bit ? "source.gsi" : "source.bmp");
    SaveImageFile(*StripedImage(format, width, height), fileName->toStdString(), {});
    // The window opened for the file becomes the active child, and that is what is returned.
    F.Main->OpenFile(*fileName);
    return F.Main->ActiveChild();
  }

 private slots:
  void initTestCase() {
    // Discovery scans the module directory given at build time. Every later test depends on the
    // median plug-in being among the results.
    PlugIns = ScanPlugIns(TESK_MODULES, nullptr);
    QVERIFY(std::any_of(PlugIns.begin(), PlugIns.end(), [](const TPlugInEntry& entry) {
      return entry.PlugIn->EntryCaption() == "Fourier Spectrum Median";
    }));
  }
  void cleanupTestCase() {
    F.Reset();
    PlugIns.clear();
  }
  void init() { F.NewMain(); }

  // Loads the library directly, outside discovery, and reads its exports. error starts empty and
  // carries the loader's message into the failure text.
  void exportsAnswerTheContract() {
    char error[256] = "";
    HMODULE library = TeskLoadLibrary(TESK_MODULES "/median_plugin.so", error, sizeof error);
    QVERIFY2(library != nullptr, error);
    // Each export is cast to its procedure type and called with no arguments. The text form wraps
    // the returned string in a QString.
    auto text = [library](const char* name) {
      return QString(reinterpret_cast<TPlugInTextProc>(TeskGetProcAddress(library, name))());
    };
    auto value = [library](const char* name) {
      return reinterpret_cast<TPlugInValueProc>(TeskGetProcAddress(library, name))();
    };
    QCOMPARE(text(TeskExportLocation),
             QString("\"Filtering=0\",\"Periodic Noise=100\",\"Fourier Spectrum Median=100\""));
    QCOMPARE(text(TeskExportName), QString());
    QCOMPARE(text(TeskExportComment), QString());
    QCOMPARE(value(TeskExportSpectral), 0u);
    QCOMPARE(value(TeskExportSupport), 104u);
    QVERIFY(TeskFreeLibrary(library));
    // Freeing the one handle taken here must unmap the library completely.
    QVERIFY(!LibraryMapped("median_plugin.so"));
  }

  // Walks two menu levels and records the caption path wherever a submenu holds the entry. With no
  // image window open, the entry is disabled.
  void entryIsEnabledFor8_16And24BitWindowsOnly() {
    QStringList path;
    for (QAction* top : F.Main->menuBar()->actions())
      if (top->menu() != nullptr)
        for (QAction* sub : top->menu()->actions())
          if (sub->menu() != nullptr && sub->menu()->actions().contains(Entry()))
            path << top->text() << sub->text() << Entry()->text();
    QCOMPARE(path, (QStringList{"Filtering", "Periodic Noise", "Fourier Spectrum Median"}));
    QVERIFY(!Entry()->isEnabled());
    const std::pair<TPixelFormat, bool> kinds[] = {
        {pf1bit, false}, {pf8bit, true}, {pf16bit, true}, {pf24bit, true}};
    // Each new window becomes the active one, so the entry's state follows the format of the
    // newest window: only the 1-bit window disables it.
    for (auto [format, enabled] : kinds) {
      F.Main->NewImageWindow(*MakeImage(format, 16, 16), "image", true, "");
      QCOMPARE(Entry()->isEnabled(), enabled);
    }
  }

  // Default sets the window fields to 5 and the low-frequency and threshold fields to 3, both with
  // and without a channel suffix. On a colour image the channel boxes and the page control stay
  // off until cbRGB is checked.
  void defaultAndTheChannelBoxRule() {
    F.Main->NewImageWindow(*MakeImage(pf24bit, 16, 16), "colour", true, "");
    const size_t windows = F.Main->ImageWindows().size();
    RunFromMenu([](QDialog* dialog) {
      Click(dialog, "btnDefault");
      for (const char* name : {"edtFiltHeight", "edtFiltWidthB", "edtFiltHeightR"})
        QCOMPARE(Field(dialog, name)->text(), QString("5"));
      for (const char* name : {"edtFreqHeightG", "edtFreqWidth", "edtThresholdB"})
        QCOMPARE(Field(dialog, name)->text(), QString("3"));
      auto* pages = dialog->findChild<QTabWidget*>("pcRGB");
      QVERIFY(!Box(dialog, "cbRed")->isEnabled());
      QVERIFY(!pages->isVisible());
      Box(dialog, "cbRGB")->click();
      QVERIFY(Box(dialog, "cbRed")->isEnabled());
      QVERIFY(pages->isVisible());
      Box(dialog, "cbRed")->click();
      Box(dialog, "cbGreen")->click();
      // After red and green are unchecked, tab 0 is hidden. Clicking blue, the last checked box,
      // is then refused.
      QVERIFY(!pages->isTabVisible(0));
      Box(dialog, "cbBlue")->click();  // the last one stays checked
      QVERIFY(Box(dialog, "cbBlue")->isChecked());
      QVERIFY(pages->isTabVisible(2));
      Click(dialog, "btnCancel");
    });
    // Cancel must add no image window.
    QCOMPARE(F.Main->ImageWindows().size(), windows);
  }

  // The foreign file carries another dialog's section name with an edtThreshold key, so loading it
  // must be refused rather than setting the field to 8.
  void parameterFilesRoundTripAndForeignFilesAreRefused() {
    F.Main->NewImageWindow(*MakeImage(pf8bit, 16, 16), "gray", true, "");
    const QString saved = F.TempPath("mine.par");
    const QString foreign = F.TempPath("foreign.par");
    QFile file(foreign);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[TGammaMAP]\nedtThreshold_Text=8\n");
    file.close();
    RunFromMenu([saved, foreign](QDialog* dialog) {
      Field(dialog, "edtThresholdR")->setText("2.5");
      // Each file dialog and message box is armed just before the click that opens it. Save stores
      // 2.5, the field is changed to 9, and Load has to bring 2.5 back.
      AnswerFileDialog(dialog, saved);
      Click(dialog, "btnSave");
      Field(dialog, "edtThresholdR")->setText("9");
      AnswerFileDialog(dialog, saved);
      Click(dialog, "btnLoad");
      QCOMPARE(Field(dialog, "edtThresholdR")->text(), QString("2.5"));
      AnswerFileDialog(dialog, foreign);
      const auto box = AnswerMessageBox();
      Click(dialog, "btnLoad");
      QCOMPARE(*box, QString("Parameters not for this Algorithm"));
      // The refused load left edtThreshold untouched, so it still equals its sibling field.
      QCOMPARE(Field(dialog, "edtThreshold")->text(), Field(dialog, "edtThresholdG")->text());
      Click(dialog, "btnCancel");
    });
    QFile written(saved);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    // The saved file names its section after the median dialog, and stores each field under its
    // name with a _Text suffix.
    QVERIFY(text.startsWith("[TfrmSpMedAllInOne]"));
    QVERIFY(text.contains("edtThresholdR_Text=2.5"));
  }

  // Each invalid field is reported in a message box naming the field and the value. The dialog
  // stays open with Ok enabled, and no window is created.
  void badFieldCreatesNothing() {
    F.Main->NewImageWindow(*MakeImage(pf8bit, 16, 16), "gray", true, "");
    const size_t windows = F.Main->ImageWindows().size();
    RunFromMenu([](QDialog* dialog) {
      Field(dialog, "edtFreqWidth")->setText("0");
      const auto box = AnswerMessageBox();
      Click(dialog, "btnOk");
      QCOMPARE(*box, QString("Low Frequency WIndow Width: '0' is not a whole number of at least 1"));
      QVERIFY(dialog->isVisible());
      Field(dialog, "edtFreqWidth")->setText("1");
      Field(dialog, "edtThreshold")->setText("-3");
      const auto negative = AnswerMessageBox();
      Click(dialog, "btnOk");
      QCOMPARE(*negative, QString("Threshold: '-3' is not a number of at least 0"));
      QVERIFY(dialog->isVisible());
      QCOMPARE(UnnamedFields(*dialog), QString());
      QVERIFY(dialog->findChild<QPushButton*>("btnOk")->isEnabled());
      Click(dialog, "btnCancel");
    });
    QCOMPARE(F.Main->ImageWindows().size(), windows);
  }

  // The format is stored as an int and cast back in the test. With a selection of {3, 4, 20, 25},
  // the tile is 20 − 3 = 17 by 25 − 4 = 21, matching --region 3,4,20,25. In the last row cbRGB is
  // checked first and then green is unchecked, so the comment lists B and R only.
  void runsAsTeskcliDoes_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("selection");
    QTest::addColumn<QStringList>("boxes");  // clicked in this order
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("comment");
    QTest::newRow("8 bits") << int(pf8bit) << false << QStringList{} << QStringList{}
                            << "Fourier Spectrum Median(win:5x5; LF:3x3; thr:3)";
    QTest::newRow("8 bits, selection") << int(pf8bit) << true << QStringList{} << QStringList{"--region", "3,4,20,25"}
                                       << "Fourier Spectrum Median(win:5x5; LF:3x3; thr:3) Tile: start-3,4; size-17x21";
    QTest::newRow("16 bits") << int(pf16bit) << false << QStringList{} << QStringList{}
                             << "Fourier Spectrum Median(win:5x5; LF:3x3; thr:3)";
    QTest::newRow("24 bits, luminosity") << int(pf24bit) << false << QStringList{} << QStringList{}
                                         << "Fourier Spectrum Median(win:5x5; LF:3x3; thr:3)";
    QTest::newRow("24 bits, red and blue")
        << int(pf24bit) << false << QStringList{"cbRGB", "cbGreen"} << QStringList{"--channels", "rb"}
        << "Fourier Spectrum Median( B[win:5x5; LF:3x3; thr:3] R[win:5x5; LF:3x3; thr:3])";
  }

  void runsAsTeskcliDoes() {
    QFETCH(int, format);
    QFETCH(bool, selection);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, options);
    QFETCH(QString, comment);
    QString sourceName;
    // A 61 × 37 striped image is saved to a file and opened; the same file later feeds teskcli.
    TMDIChild* source = OpenSource(static_cast<TPixelFormat>(format), 61, 37, &sourceName);
    QVERIFY(source != nullptr);
    if (selection) {
      source->Image1->SetSelection({3, 4, 20, 25});
      source->Image1->SetSelectionVisible(true);
    }
    RunFromMenu([boxes](QDialog* dialog) {
      Click(dialog, "btnDefault");
      for (const QString& box : boxes) Box(dialog, qPrintable(box))->click();
      Click(dialog, "btnOk");
    });
    // Any error the fixture collected during the run fails the test and is listed in the message.
    QVERIFY2(F.Errors.isEmpty(), qPrintable(F.Errors.join("; ")));
    TMDIChild* result = F.Main->ActiveChild();
    // The result opens as a new window, and its comment must match the row's expected text
    // exactly.
    QVERIFY(result != source);
    QCOMPARE(result->BaseCaption, QString("Fourier Spectrum Median"));
    QCOMPARE(QString::fromStdString(result->GetComment()), comment);

    const QString outName = F.TempPath(format == pf16bit ? "teskcli.gsi" : "teskcli.bmp");
    QProcess teskcli;
    // teskcli gets the same source file and the row's options. It has to exit with 0 within a
    // minute and print the same comment.
    teskcli.start(TESKCLI_PATH, QStringList{"median", sourceName, outName} + options);
    QVERIFY(teskcli.waitForFinished(60000));
    QCOMPARE(teskcli.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(teskcli.readAllStandardOutput()).trimmed(), comment);
    const TImageFile expected = LoadImageFile(outName.toStdString());
    QCOMPARE(expected.Bitmap->GetPixelFormat(), result->Image().GetPixelFormat());
    // The file teskcli wrote must match the workbench's result in pixel format and in every pixel
    // byte.
    QVERIFY(PixelBytes(result->Image()) == PixelBytes(*expected.Bitmap));
  }

  // Cancel during a run keeps the dialog open; Ok runs again (the new request
  // replaces the first result), Cancel again, then Cancel closes: no window.
  void cancelDuringARunDeliversNothing() {
    // A 300 × 300 colour image, with every channel processed once cbRGB is checked.
    F.Main->NewImageWindow(*StripedImage(pf24bit, 300, 300), "colour", true, "");
    const size_t windows = F.Main->ImageWindows().size();
    RunFromMenu([](QDialog* dialog) {
      Click(dialog, "btnDefault");
      Box(dialog, "cbRGB")->click();
      for (int run = 0; run < 2; ++run) {
        // While it runs only Cancel acts: the fields, Default, Load and Save wait.
        QStringList live;
        // The zero-time timer fires from the event processing that goes on during the run started
        // by the Ok click below. It records which controls are enabled and then presses Cancel.
        // live is captured by reference and is still alive, because that click only returns once
        // the run is over.
        QTimer::singleShot(0, dialog, [dialog, &live] {
          for (const char* name : {"btnOk", "btnDefault", "btnLoad", "btnSave", "edtThresholdR", "cbRGB", "btnCancel"}) {
            auto* control = dialog->findChild<QWidget*>(name);
            if (control->isEnabled()) live << name;
          }
          Click(dialog, "btnCancel");
        });
        Click(dialog, "btnOk");
        // If the timer never fired during the run, live stays empty and this comparison fails.
        QCOMPARE(live, QStringList{"btnCancel"});
        QVERIFY(dialog->isVisible());
        // After the cancel, the progress bar is back at 0 and the controls are enabled again,
        // ready for the second run.
        QCOMPARE(dialog->findChild<QProgressBar*>("ProgressBar1")->value(), 0);
        QVERIFY(dialog->findChild<QPushButton*>("btnOk")->isEnabled());
        QVERIFY(Field(dialog, "edtThresholdR")->isEnabled());
      }
      Click(dialog, "btnCancel");
    });
    // The last Cancel closes the dialog, so no modal widget is left and no window was added.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(F.Main->ImageWindows().size(), windows);
  }
};

QTEST_MAIN(MedianPluginTest)
#include "MedianPluginTest.moc"
