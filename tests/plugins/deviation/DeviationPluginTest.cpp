// The deviation plug-in end to end: found by the real discovery, its dialog
// measuring several pairs in a row from inside its modal loop, the figures
// compared with the expected ones and with `teskcli deviation`.

#include "DllSup.h"
#include "GuiTestSupport.h"
#include "Main.h"
#include "QtMenuItem.h"
#include "SprWnd.h"

#include "Biggraphics/ImageFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// A picture of one level per byte, or `level` + `offset` in the blue byte of colour pictures.
std::unique_ptr<TBigBitmap> Flat(TPixelFormat format, int width, int height, int level, int blueOffset = 0) {
  // Only 8-bit pictures get a gray palette; the other formats are allocated without one.
  auto image = std::make_unique<TBigBitmap>();
  image->Allocate(format, width, height, format == pf8bit ? CreateGrayPalette() : nullptr);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image->GetScanline(y);
    if (format == pf16bit) {
      // 16-bit pixels are set as whole values; the bytewise fill below would put the level into
      // each byte instead.
      for (int x = 0; x < width; ++x) reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(level);
      continue;
    }
    // The bytewise fill runs over RowBytes, padding included; for 24-bit the byte at 3·x of each
    // pixel is then set to level + offset, so level 60 with offset 100 gives 160 there and 60 in
    // the other two.
    for (int i = 0; i < image->RowBytes(); ++i) row[i] = static_cast<uint8_t>(level);
    if (format == pf24bit)
      for (int x = 0; x < width; ++x) row[3 * x] = static_cast<uint8_t>(level + blueOffset);
  }
  return image;
}

}  // namespace

class DeviationPluginTest : public QObject {
  Q_OBJECT

 private:
  TMainWindowFixture F;

  // Searches the global PlugIns by caption and gives back null when no such plug-in has a menu
  // item.
  QAction* Entry() const {
    for (TPlugInEntry& entry : PlugIns)
      if (entry.PlugIn->EntryCaption() == "Standard Deviation of Two Images..." && entry.PlugIn->MenuItem != nullptr)
        return dynamic_cast<TQtMenuItem*>(entry.PlugIn->MenuItem)->Action();
    return nullptr;
  }

  QString Write(const QString& name, std::unique_ptr<TBigBitmap> image) {
    const QString path = F.TempPath(name);
    SaveImageFile(*image, path.toStdString(), {});
    return path;
  }

  // Opens the dialog from the menu and runs `work` inside its modal loop;
  // the dialog is closed with Cancel afterwards unless `work` closed it.
  void WithDialog(const std::function<void(QDialog*)>& work) {
    // Registered before trigger, because trigger blocks in the dialog's modal loop and the handler
    // has to run inside it.
    WhenModalShows([work](QWidget* modal) {
      auto* dialog = qobject_cast<QDialog*>(modal);
      QVERIFY(dialog != nullptr);
      QCOMPARE(dialog->windowTitle(), QString("Standard Deviation of Two Images"));
      work(dialog);
      if (dialog->isVisible()) dialog->findChild<QPushButton*>("Button2")->click();
    });
    QAction* entry = Entry();
    QVERIFY(entry != nullptr);
    QVERIFY(entry->isEnabled());
    entry->trigger();
    // Once the modal loop has returned, the plug-in's library must no longer be mapped.
    QVERIFY(!LibraryMapped("deviation_plugin.so"));
    // The plug-in delivers nothing.
    QVERIFY(F.Main->ImageWindows().empty());
    QCOMPARE(F.Main->Spectrums->Count(), 0);
  }

  // Names the pair, clicks Ok and gives back the two figures, or the error shown.
  static QStringList Measure(QDialog* dialog, const QString& first, const QString& second) {
    // Both names are set through the "FileName" property, as the dialog's file fields expose them.
    dialog->findChild<QWidget*>("FilenameEdit1")->setProperty("FileName", first);
    dialog->findChild<QWidget*>("FilenameEdit2")->setProperty("FileName", second);
    return Ok(dialog);
  }

  static QStringList Ok(QDialog* dialog) {
    // Set up before the click, so it catches a message box raised while Ok runs; its Text stays
    // empty if none appears.
    TMessageBoxAnswer error(dialog);
    dialog->findChild<QPushButton*>("Button1")->click();
    // An error comes back as a one-item list, so callers compare it with a single string.
    if (!error.Text->isEmpty()) return {*error.Text};
    return Figures(dialog);
  }

  static QStringList Figures(QDialog* dialog) {
    // Label3 holds the deviation and Label4 the maximum, the same order as std_text and max_text
    // of teskcli.
    return {dialog->findChild<QLabel*>("Label3")->text(), dialog->findChild<QLabel*>("Label4")->text()};
  }

  static void ChooseChannel(QDialog* dialog, int index) {
    auto* combo = dialog->findChild<QComboBox*>("ComboBox1");
    combo->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand to reach the
    // dialog's handler.
    emit combo->activated(index);
  }

  QStringList TeskcliDeviation(const QString& first, const QString& second, const QString& channel) {
    QProcess teskcli;
    teskcli.start(TESKCLI_PATH, {"deviation", first, second, "--channel", channel});
    // Gives an empty list on a 30-second timeout or a non-zero exit, so the comparison fails
    // instead of hanging.
    if (!teskcli.waitForFinished(30000) || teskcli.exitCode() != 0) return {};
    const QJsonObject out = QJsonDocument::fromJson(teskcli.readAllStandardOutput()).object();
    return {out["std_text"].toString(), out["max_text"].toString()};
  }

 private slots:
  void initTestCase() {
    // The real discovery runs once for the whole test case, over the built modules folder.
    PlugIns = ScanPlugIns(TESK_MODULES, nullptr);
    QVERIFY(std::any_of(PlugIns.begin(), PlugIns.end(), [](const TPlugInEntry& entry) {
      return entry.PlugIn->EntryCaption() == "Standard Deviation of Two Images...";
    }));
  }
  void cleanupTestCase() {
    // The main window goes before PlugIns is cleared.
    F.Reset();
    PlugIns.clear();
  }
  // Each test starts with a fresh main window.
  void init() { F.NewMain(); }

  void entrySitsUnderStatisticalAnalysis() {
    QAction* entry = Entry();
    QVERIFY(entry->isEnabled());
    QStringList path;
    // Walks two menu levels and records the captions wherever the entry's action is found.
    for (QAction* top : F.Main->menuBar()->actions()) {
      if (top->menu() == nullptr) continue;
      for (QAction* second : top->menu()->actions())
        if (second->menu() != nullptr && second->menu()->actions().contains(entry))
          path << top->text() << second->text() << entry->text();
    }
    QCOMPARE(path, (QStringList{"Global Equalization", "Statistical Analysis", "Standard Deviation of Two Images..."}));
  }

  // Several pairs in one open dialog, each read afresh and checked in order.
  void pairsMeasuredOneAfterAnother() {
    const QString gray = Write("gray.bmp", Flat(pf8bit, 20, 10, 50));
    const QString grayCopy = Write("gray-copy.bmp", Flat(pf8bit, 20, 10, 50));
    const QString plusThree = Write("plus3.bmp", Flat(pf8bit, 20, 10, 53));
    const QString colour = Write("colour.bmp", Flat(pf24bit, 20, 10, 60));
    const QString blueier = Write("blue.bmp", Flat(pf24bit, 20, 10, 60, 100));
    const QString small = Write("small.bmp", Flat(pf8bit, 10, 10, 50));
    const QString deep = Write("deep.gsi", Flat(pf16bit, 7, 3, 1000));
    auto noisy = Flat(pf16bit, 7, 3, 1000);
    reinterpret_cast<uint16_t*>(noisy->GetScanline(0))[0] = 1010;
    const QString deepNoisy = Write("deep-noisy.gsi", std::move(noisy));
    QStringList channels;
    QString error;
    WithDialog([&](QDialog* dialog) {
      auto* combo = dialog->findChild<QComboBox*>("ComboBox1");
      QCOMPARE(combo->currentText(), QString("Brightness"));
      // The channel list stays disabled for gray pairs.
      QVERIFY(!combo->isEnabled());
      // Identical pictures give 0 and 0; a level differing by 3 in every pixel gives 3 and 3.
      QCOMPARE(Measure(dialog, gray, grayCopy), (QStringList{"0", "0"}));
      QCOMPARE(Measure(dialog, gray, plusThree), (QStringList{"3", "3"}));
      QVERIFY(!combo->isEnabled());
      // 10 of one pixel among 21: √(100 ÷ 21) in 7 significant digits.
      QCOMPARE(Measure(dialog, deep, deepNoisy), (QStringList{"2.182179", "10"}));

      const QStringList brightness = Measure(dialog, colour, blueier);
      QVERIFY(combo->isEnabled());
      // Only the blue byte differs, by 100, so the brightness figure lies between 11 and 12, and
      // both ends are accepted.
      QVERIFY2(brightness[0].toDouble() >= 11 && brightness[0].toDouble() <= 12, qPrintable(brightness[0]));
      QVERIFY(brightness[1] == "11" || brightness[1] == "12");
      // Only the third choice gives 100 100, matching the blue offset; the other two channels are
      // equal in both pictures.
      for (int index : {1, 2, 3}) {
        ChooseChannel(dialog, index);
        channels << Figures(dialog).join(' ');
      }

      // An 8-bit and a 24-bit picture, then two different widths, 20 against 10.
      QCOMPARE(Measure(dialog, colour, gray), QStringList{"Different data format"});
      QCOMPARE(Measure(dialog, gray, small), QStringList{"Different sizes of the input images"});
      // A file named anew clears the figures and the channel list.
      QCOMPARE(Measure(dialog, gray, plusThree), (QStringList{"3", "3"}));
      // Naming a file anew without pressing Ok clears the figures and disables the list.
      dialog->findChild<QWidget*>("FilenameEdit2")->setProperty("FileName", grayCopy);
      QCOMPARE(Figures(dialog), (QStringList{"", ""}));
      QVERIFY(!combo->isEnabled());
      // A name no reader takes is refused; the file measured before is never measured again.
      error = Measure(dialog, gray, F.TempPath("notes.txt")).join("");
      QCOMPARE(Figures(dialog), (QStringList{"", ""}));
      QCOMPARE(Measure(dialog, gray, ""), QStringList{"Choose a file"});
      QCOMPARE(UnnamedFields(*dialog), QString());
    });
    QCOMPARE(channels, (QStringList{"0 0", "0 0", "100 100"}));
    QCOMPARE(error, QString("Unssaportible Format"));
    // The command line must report the same figures for the same files.
    QCOMPARE(TeskcliDeviation(colour, blueier, "blue"), (QStringList{"100", "100"}));
    QCOMPARE(TeskcliDeviation(deep, deepNoisy, "brightness"), (QStringList{"2.182179", "10"}));
  }

  // Cancel while a large pair is measured stops the measurement; the dialog
  // goes only after it has unwound.
  void cancelStopsAMeasurement() {
    // Big enough that the measurement is still running when the timer below fires.
    const QString first = Write("big1.bmp", Flat(pf8bit, 3000, 2000, 10));
    const QString second = Write("big2.bmp", Flat(pf8bit, 3000, 2000, 12));
    bool stillOpenAtCancel = false;
    WithDialog([&](QDialog* dialog) {
      dialog->findChild<QWidget*>("FilenameEdit1")->setProperty("FileName", first);
      dialog->findChild<QWidget*>("FilenameEdit2")->setProperty("FileName", second);
      auto* bar = dialog->findChild<QProgressBar*>("ProgressBar1");
      // Pressed from inside the measurement's first progress query.
      QTimer::singleShot(0, dialog, [dialog, bar, &stillOpenAtCancel] {
        QVERIFY(bar->value() > 0);
        dialog->findChild<QPushButton*>("Button2")->click();
        // Read right after the click: the dialog must still be showing, since it only goes once
        // the measurement has unwound.
        stillOpenAtCancel = dialog->isVisible();
      });
      dialog->findChild<QPushButton*>("Button1")->click();
      // By the time the Ok click returns, the dialog has closed.
      QVERIFY(!dialog->isVisible());
      QCOMPARE(Figures(dialog), (QStringList{"", ""}));
    });
    QVERIFY(stillOpenAtCancel);
  }

  void fileNamesComeBackNextRun() {
    WithDialog([this](QDialog* dialog) {
      // The files need not exist; only the names are kept, although this first run ends with
      // Cancel.
      dialog->findChild<QWidget*>("FilenameEdit1")->setProperty("FileName", F.TempPath("one.bmp"));
      dialog->findChild<QWidget*>("FilenameEdit2")->setProperty("FileName", F.TempPath("two.gsi"));
    });
    QStringList names;
    WithDialog([&names](QDialog* dialog) {
      names << dialog->findChild<QWidget*>("FilenameEdit1")->property("FileName").toString()
            << dialog->findChild<QWidget*>("FilenameEdit2")->property("FileName").toString();
    });
    QCOMPARE(names, (QStringList{F.TempPath("one.bmp"), F.TempPath("two.gsi")}));
  }
};

QTEST_MAIN(DeviationPluginTest)
#include "DeviationPluginTest.moc"
