// The pooling plug-in end to end: found by the real discovery, run from the
// workbench's menu with its dialog filled in from inside its modal loop, its
// result compared with the grid rule and with `teskcli pool`.

#include "Childwin.h"
#include "DllSup.h"
#include "GuiTestSupport.h"
#include "Main.h"
#include "QtMenuItem.h"
#include "SprWnd.h"

#include "Biggraphics/GSIImage.h"
#include "platform/Library.h"
#include "plugins/PluginContract.h"
#include "Biggraphics/ImageFiles.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

// What the dialog is given: the two files and the four numbers as typed.
struct TPoolRun {
  QString Destination, Source;
  int Top = 0, Left = 0;
  QString StepHorizontal = "0", StepVertical = "0";
};

// The grid rule written out: destination pixel (i, j) takes source pixel
// (i div sy, j div sx) on a grid row and column, else keeps its own.
std::vector<uint8_t> ExpectedPixels(const TBigBitmap& d, const TBigBitmap& s, int r0, int c0, int sx, int sy) {
  // Steps below 1 count as 1, as the "steps 0 act as 1" row expects.
  sx = std::max(sx, 1);
  sy = std::max(sy, 1);
  // Bytes per pixel: 1, 2 or 3 for the 8-, 16- and 24-bit formats.
  const int bytes = d.Description().dsBmih.biBitCount / 8;
  std::vector<uint8_t> out;
  int k = 0;
  for (int i = 0; i < d.GetHeight(); ++i) {
    // The source row is i / sy, not (i - r0) / sy. With r0 = 1 and sy = 2, grid rows 1, 3, 5 and 7
    // take source rows 0, 1, 2 and 3.
    bool gridRow = i >= r0 && (i - r0) % sy == 0;
    if (gridRow) k = i / sy;
    // A grid row past the source's last row is not a grid row; the destination row is copied
    // unchanged. k is clamped only so it stays in range.
    if (k >= s.GetHeight()) {
      k = s.GetHeight() - 1;
      gridRow = false;
    }
    for (int j = 0; j < d.GetWidth(); ++j) {
      // Columns follow the same rule. With a 12 × 12 source and step 1, every j / 1 is below 12,
      // so the whole 8 × 8 destination comes from the source.
      const bool take = gridRow && j >= c0 && (j - c0) % sx == 0 && j / sx < s.GetWidth();
      const uint8_t* pixel = take ? s.GetScanline(k) + (j / sx) * bytes : d.GetScanline(i) + j * bytes;
      out.insert(out.end(), pixel, pixel + bytes);
    }
  }
  return out;
}

// A picture whose pixels differ from MakeImage's: row y, byte i holds 200 - 5y + i.
std::unique_ptr<TBigBitmap> SourceImage(TPixelFormat format, int width, int height) {
  // Each byte of row y is overwritten with 200 - 5y + i, wrapping by the uint8_t cast. For
  // example, y = 0, i = 60 gives 260, stored as 4.
  std::unique_ptr<TBigBitmap> image = MakeImage(format, width, height);
  for (int y = 0; y < height; ++y)
    for (int i = 0; i < image->RowBytes(); ++i) image->GetScanline(y)[i] = static_cast<uint8_t>(200 - 5 * y + i);
  return image;
}

}  // namespace

// Qt Test runs initTestCase once, then init before each test slot, so every test starts from a
// fresh main window in F. PlugIns is filled once from the real discovery.
class PoolPluginTest : public QObject {
  Q_OBJECT

 private:
  TMainWindowFixture F;

  // Looks the plug-in up by its caption among entries that have a menu item, and answers that
  // item's QAction. Returns nullptr when none matches.
  QAction* Entry() const {
    for (TPlugInEntry& entry : PlugIns)
      if (entry.PlugIn->EntryCaption() == "Pooling with step..." && entry.PlugIn->MenuItem != nullptr)
        return dynamic_cast<TQtMenuItem*>(entry.PlugIn->MenuItem)->Action();
    return nullptr;
  }

  // The returned path is what the tests type into the dialog's file fields.
  QString Write(const QString& name, const TBigBitmap& image) { return F.WriteImage(name, image); }

  // Runs the plug-in from its menu entry; `fill` sets the dialog up, then
  // `button` is clicked.
  // A dialog left open by the click is cancelled, and `stayedOpen` says so.
  void RunFromMenu(const std::function<void(QDialog*)>& fill, const char* button = "Button1",
                   bool* stayedOpen = nullptr) {
    // The handler must be registered before trigger, because the modal dialog blocks in its own
    // loop. Filling and clicking therefore happen from inside it. fill, button and stayedOpen are
    // captured by value.
    WhenModalShows([fill, button, stayedOpen](QWidget* modal) {
      auto* dialog = qobject_cast<QDialog*>(modal);
      QVERIFY(dialog != nullptr);
      QCOMPARE(dialog->windowTitle(), QString("Pooling with Step"));
      fill(dialog);
      dialog->findChild<QPushButton*>(button)->click();
      // Visibility is read right after the click. A dialog still shown means the plug-in refused
      // the input and kept it for correction.
      if (stayedOpen != nullptr) *stayedOpen = dialog->isVisible();
      // Rejecting the still-open dialog ends its modal loop so trigger returns.
      if (dialog->isVisible()) dialog->reject();
    });
    QAction* entry = Entry();
    QVERIFY(entry != nullptr);
    QVERIFY(entry->isEnabled());
    entry->trigger();
    // After every run, including refusals and cancels, the plug-in's library must no longer be
    // mapped.
    QVERIFY(!LibraryMapped("pool_plugin.so"));
  }

  // The file fields are reached as plain QWidgets through their "FileName" property; the spin
  // boxes and line edits by their object names.
  static void Fill(QDialog* dialog, const TPoolRun& run) {
    dialog->findChild<QWidget*>("FilenameEdit1")->setProperty("FileName", run.Destination);
    dialog->findChild<QWidget*>("FilenameEdit2")->setProperty("FileName", run.Source);
    dialog->findChild<QSpinBox*>("edtTop")->setValue(run.Top);
    dialog->findChild<QSpinBox*>("edtLeft")->setValue(run.Left);
    dialog->findChild<QLineEdit*>("edtStepHorizontal")->setText(run.StepHorizontal);
    dialog->findChild<QLineEdit*>("edtStepVertical")->setText(run.StepVertical);
  }

  // teskcli pool on the same files and numbers: the bytes of its result.
  std::vector<uint8_t> TeskcliPool(const TPoolRun& run) {
    const QString out = F.TempPath("teskcli.bmp");
    QProcess teskcli;
    // Left is passed as the first row and Top as the first column, with the vertical step as the
    // row step. This is the same pairing resultFollowsTheGrid uses for ExpectedPixels.
    teskcli.start(TESKCLI_PATH, {"pool", run.Destination, run.Source, out, "--first-row", QString::number(run.Left),
                                 "--first-col", QString::number(run.Top), "--row-step", run.StepVertical,
                                 "--col-step", run.StepHorizontal});
    // A timeout after 30 seconds or a non-zero exit answers an empty vector. That never equals a
    // non-empty expected result, so the comparison fails.
    if (!teskcli.waitForFinished(30000) || teskcli.exitCode() != 0) return {};
    TImageFile file = LoadImageFile(out.toStdString());
    return PixelBytes(*file.Bitmap);
  }

 private slots:
  void initTestCase() {
    // Discovery scans TESK_MODULES. The check ensures the pooling plug-in is among the entries,
    // since every slot relies on Entry finding it.
    PlugIns = ScanPlugIns(TESK_MODULES, nullptr);
    QVERIFY(std::any_of(PlugIns.begin(), PlugIns.end(),
                        [](const TPlugInEntry& entry) { return entry.PlugIn->EntryCaption() == "Pooling with step..."; }));
  }
  void cleanupTestCase() {
    // The fixture is reset before the plug-in list is cleared.
    F.Reset();
    PlugIns.clear();
  }
  void init() { F.NewMain(); }

  // Init keeps a temporary-name counter of its own, 100 past the host's, and answers it.
  void initAnswersItsOwnCounter() {
    // Each library is loaded directly, without discovery. Given host counter 7, its init must
    // answer 7 + 100 = 107, and the library must unload again.
    for (const char* file : {"pool_plugin.so", "deviation_plugin.so"}) {
      char error[256] = {};
      const std::string path = std::string(TESK_MODULES) + "/" + file;
      HMODULE library = TeskLoadLibrary(path.c_str(), error, sizeof error);
      QVERIFY2(library != 0, error);
      auto init = reinterpret_cast<TPlugInInitProc>(TeskGetProcAddress(library, TeskExportInit));
      QVERIFY(init != nullptr);
      QCOMPARE(init(0, F.Main->AppHandle(), qPrintable(F.TempFolder()), 7), 107);
      QVERIFY(TeskFreeLibrary(library));
    }
  }

  // Walks the menu bar's top-level menus to find the one holding the entry. It expects only
  // Geometry, with the entry enabled on the fresh main window init leaves.
  void entrySitsInGeometryAndNeedsNoWindow() {
    QAction* entry = Entry();
    QVERIFY(entry->isEnabled());
    QStringList path;
    for (QAction* top : F.Main->menuBar()->actions())
      if (top->menu() != nullptr && top->menu()->actions().contains(entry)) path << top->text() << entry->text();
    QCOMPARE(path, (QStringList{"Geometry", "Pooling with step..."}));
  }

  // The grid examples in every depth, the numbers typed into the dialog's
  // fields: the "Top:" line drives the columns, the "Left:" line the rows.
  void resultFollowsTheGrid_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("stepHorizontal");
    QTest::addColumn<QString>("stepVertical");
    QTest::addColumn<QSize>("source");
    const struct {
      const char* Name;
      int Top, Left;
      const char *Sx, *Sy;
      QSize Source;
    } grids[] = {
        {"steps 2 from 0", 0, 0, "2", "2", {4, 4}},
        {"steps 2 from 1", 1, 1, "2", "2", {4, 4}},
        {"first row 4, row step 2", 0, 4, "1", "2", {8, 8}},
        {"steps 0 act as 1", 2, 1, "0", "0", {5, 3}},
        {"axes apart", 1, 0, "3", "1", {3, 5}},
        {"source larger than the grid", 0, 0, "1", "1", {12, 12}},
    };
    // Three depths × six grids give 18 rows, tagged like "16 bits, axes apart".
    for (int format : {int(pf8bit), int(pf16bit), int(pf24bit)})
      for (const auto& g : grids)
        QTest::newRow(qPrintable(QString("%1 bits, %2").arg(format == pf8bit ? 8 : format == pf16bit ? 16 : 24).arg(g.Name)))
            << format << g.Top << g.Left << QString(g.Sx) << QString(g.Sy) << g.Source;
  }

  void resultFollowsTheGrid() {
    QFETCH(int, format);
    QFETCH(int, top);
    QFETCH(int, left);
    QFETCH(QString, stepHorizontal);
    QFETCH(QString, stepVertical);
    QFETCH(QSize, source);
    const auto pixelFormat = static_cast<TPixelFormat>(format);
    // 16-bit pictures are written as .gsi, the others as .bmp.
    const QString extension = pixelFormat == pf16bit ? ".gsi" : ".bmp";
    // The destination is always 8 × 8; only the source size varies per row.
    std::unique_ptr<TBigBitmap> d = MakeImage(pixelFormat, 8, 8);
    std::unique_ptr<TBigBitmap> s = SourceImage(pixelFormat, source.width(), source.height());
    const TPoolRun run{Write("destination" + extension, *d), Write("source" + extension, *s), top, left,
                       stepHorizontal, stepVertical};
    RunFromMenu([run](QDialog* dialog) { Fill(dialog, run); });
    QVERIFY2(F.Errors.isEmpty(), qPrintable(F.Errors.join("; ")));
    TMDIChild* result = F.Main->ActiveChild();
    QVERIFY(result != nullptr);
    QCOMPARE(result->BaseCaption, QString("By Pooling"));
    QCOMPARE(QString::fromStdString(result->GetComment()), QString("By Pooling"));
    QCOMPARE(result->GetPixelFormat(), format);
    // left is the first grid row and top the first grid column, matching the dialog's labelling
    // described above.
    const std::vector<uint8_t> expected =
        ExpectedPixels(*d, *s, left, top, stepHorizontal.toInt(), stepVertical.toInt());
    QVERIFY(PixelBytes(result->Image()) == expected);
    // The command-line tool must produce the very same bytes as the window.
    QVERIFY(TeskcliPool(run) == expected);
  }

  void refusalsOpenNoWindow_data() {
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("error");
    // Each row gives the destination and source names, resolved in the temporary folder, the step
    // text and the exact message expected.
    QTest::newRow("24 with 8 bits") << "colour.bmp" << "gray.bmp" << "1" << "Different data format";
    QTest::newRow("unknown extension") << "gray.bmp" << "notes.txt" << "1" << "Unssaportible Format";
    QTest::newRow("no name") << "gray.bmp" << "" << "1" << "Choose a file";
    QTest::newRow("no destination") << "" << "gray.bmp" << "1" << "Choose a file";
    QTest::newRow("1-bit picture") << "mono.bmp" << "mono.bmp" << "1"
                                   << "This operation is valid only for 8-, 16- 24 (RGB)- bit images.\n"
                                      "You just tried to open the file of a different format.\n"
                                      "Please, choose your files again.";
    QTest::newRow("step not a number") << "gray.bmp" << "gray.bmp" << "two" << "'two' is not a valid integer value";
    QTest::newRow("start past the destination")
        << "gray.bmp" << "gray.bmp" << "1"
        << "No source pixel lands on the destination with these starts and steps: the result would be an "
           "unchanged copy of the destination.";
  }

  void refusalsOpenNoWindow() {
    QFETCH(QString, destination);
    QFETCH(QString, source);
    QFETCH(QString, step);
    QFETCH(QString, error);
    Write("colour.bmp", *MakeImage(pf24bit, 6, 6));
    Write("gray.bmp", *MakeImage(pf8bit, 6, 6));
    Write("mono.bmp", *MakeImage(pf1bit, 6, 6));
    // Top 6 on the 6 × 6 destination puts the first grid column at 6, one past the last column 5.
    const int top = QString(QTest::currentDataTag()).startsWith("start past") ? 6 : 0;
    // An empty name stays empty instead of becoming a path to the temporary folder itself.
    const TPoolRun run{destination.isEmpty() ? "" : F.TempPath(destination),
                       source.isEmpty() ? "" : F.TempPath(source), top, 0, step, "1"};
    std::unique_ptr<TMessageBoxAnswer> shown;
    bool stayedOpen = false;
    RunFromMenu(
        [&](QDialog* dialog) {
          Fill(dialog, run);
          // shown is created inside the modal handler, before the click. The test needs it to be
          // set and its Text to carry the refusal message.
          shown = std::make_unique<TMessageBoxAnswer>(dialog);
        },
        "Button1", &stayedOpen);
    QVERIFY(shown != nullptr);
    QCOMPARE(*shown->Text, error);
    QVERIFY2(stayedOpen, "a refusal before the host is asked keeps the dialog for mending");
    // A refusal must leave no image window and no spectrum behind.
    QVERIFY(F.Main->ImageWindows().empty());
    QCOMPARE(F.Main->Spectrums->Count(), 0);
  }

  void cancelAndEscapeGiveNothing() {
    const TPoolRun run{Write("d.bmp", *MakeImage(pf8bit, 6, 6)), Write("s.bmp", *MakeImage(pf8bit, 3, 3)), 0, 0, "2", "2"};
    // Button2 closes the dialog without a result window.
    RunFromMenu([run](QDialog* dialog) { Fill(dialog, run); }, "Button2");
    QVERIFY(F.Main->ImageWindows().empty());

    // The second run closes the dialog with Escape instead of a button.
    WhenModalShows([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    Entry()->trigger();
    QVERIFY(F.Main->ImageWindows().empty());
    QVERIFY(!LibraryMapped("pool_plugin.so"));
  }

  // The six values come back on the next run, from the host's settings file.
  void valuesComeBackNextRun() {
    // These files are never written: the run is cancelled, and only the typed values matter.
    const TPoolRun run{F.TempPath("d.bmp"), F.TempPath("s.bmp"), 3, 4, "5", "6"};
    // Although this run ends with Button2, the next run must show all six values.
    RunFromMenu([run](QDialog* dialog) { Fill(dialog, run); }, "Button2");
    TPoolRun seen;
    RunFromMenu(
        [&seen](QDialog* dialog) {
          seen.Destination = dialog->findChild<QWidget*>("FilenameEdit1")->property("FileName").toString();
          seen.Source = dialog->findChild<QWidget*>("FilenameEdit2")->property("FileName").toString();
          seen.Top = dialog->findChild<QSpinBox*>("edtTop")->value();
          seen.Left = dialog->findChild<QSpinBox*>("edtLeft")->value();
          seen.StepHorizontal = dialog->findChild<QLineEdit*>("edtStepHorizontal")->text();
          seen.StepVertical = dialog->findChild<QLineEdit*>("edtStepVertical")->text();
        },
        "Button2");
    QCOMPARE(seen.Destination, run.Destination);
    QCOMPARE(seen.Source, run.Source);
    QCOMPARE(seen.Top, 3);
    QCOMPARE(seen.Left, 4);
    QCOMPARE(seen.StepHorizontal, QString("5"));
    QCOMPARE(seen.StepVertical, QString("6"));
    // The settings file in the application folder must hold a section for the dialog.
    QFile ini(F.AppDir() + "tesk.ini");
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY(ini.readAll().contains("[TImagePoolingWithStep]"));
  }
};

QTEST_MAIN(PoolPluginTest)
#include "PoolPluginTest.moc"
