// The Gamma-MAP dialog driven through its widgets, against a fake host.

#include "GammaMAPFilter.h"

#include "FakeHost.h"
#include "SpeckleParameters.h"
#include "SpeckleReference.h"

#include "platform/IniFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSet>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <fstream>

// Qt test of the Gamma-MAP dialog. init gives each test a new fake host and redirects the dialog's
// static ShowBox and ChooseFile hooks: shown texts collect in Boxes, and file choices return
// Chosen without a file dialog.
class GammaMAPFilterTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TFakeHost> Host;
  std::unique_ptr<TBigBitmap> Image;
  QStringList Boxes;
  QString Chosen;

  // The dialog keeps its window sizes in this file inside the host's folder. It persists across
  // dialogs within one test, which windowSizesComeBackOnTheNextRun relies on.
  std::string Settings() const { return (Host->Folder.path() + "/tesk.ini").toStdString(); }

  // The picture is kept in Image so its handle stays valid while the dialog uses it. Each call
  // replaces the previous picture.
  std::unique_ptr<TGammaMAP> Open(TPixelFormat format, int width, int height) {
    Image = MakeSpeckled(format, width, height);
    auto dialog = std::make_unique<TGammaMAP>(nullptr, Image->GetHandle(), Host->MainWindow(), Settings());
    dialog->show();
    return dialog;
  }

  // Types into the edit and leaves it with Tab, as a user would.
  static void Type(QSpinBox* edit, const QString& text) {
    // The window must be active for the key events and the Tab focus change to reach the field.
    QApplication::setActiveWindow(edit->window());
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
    // Focus leaving the field shows the Tab happened, which is when the typed text is judged.
    QVERIFY(!edit->hasFocus());
  }

  QString WritePar(const char* text) {
    const QString name = Host->Folder.path() + "/given.par";
    // Binary mode writes the text exactly as given.
    std::ofstream(name.toStdString(), std::ios::binary) << text;
    return name;
  }

 private slots:
  void init() {
    Host = std::make_unique<TFakeHost>();
    Boxes.clear();
    TGammaMAP::ShowBox = [this](QWidget*, const QString& text, const QString&) { Boxes << text; };
    TGammaMAP::ChooseFile = [this](QWidget*, bool) { return Chosen; };
  }
  void cleanup() {
    Image.reset();
    Host.reset();
  }

  void layoutsFollowTheFormat() {
    auto gray = Open(pf16bit, 40, 30);
    // A gray picture hides the colour panel and the second and third progress bars, and shows the
    // single set of fields.
    QVERIFY(gray->Panel1->isHidden());
    QVERIFY(gray->ProgressBar2->isHidden() && gray->ProgressBar3->isHidden());
    QVERIFY(gray->GroupBox1->isVisible());
    QVERIFY(gray->PageControl1->isHidden());
    QCOMPARE(gray->windowTitle(), QString("Gamma-MAP Filter"));
    const int grayHeight = gray->height();
    gray.reset();
    auto colour = Open(pf24bit, 40, 30);
    QVERIFY(colour->Panel1->isVisible());
    QVERIFY(colour->ProgressBar3->isVisible());
    QVERIFY(!colour->r->isEnabled());
    // The colour layout is taller than the gray one.
    QVERIFY(colour->height() > grayHeight);
    for (QSpinBox* edit : {colour->SpinEdit1, colour->SpinEdit6, colour->SpinEdit8}) {
      QCOMPARE(edit->value(), 5);
      QCOMPARE(edit->singleStep(), 2);
      QCOMPARE(edit->minimum(), 3);
    }
    QCOMPARE(colour->IterEdit->maximum(), 65535);
  }

  // Fields 1, 3, 5 and 7 follow the width and 2, 4, 6 and 8 the height. Each maximum is the
  // largest odd number not above the side, but at least 3 and at most 11: width 8 gives 7, height
  // 6 gives 5, side 2 still gives 3, and height 12 gives 11.
  void windowMaximaFollowTheImageSize() {
    auto small = Open(pf24bit, 8, 6);
    for (QSpinBox* edit : {small->SpinEdit1, small->SpinEdit3, small->SpinEdit5, small->SpinEdit7})
      QCOMPARE(edit->maximum(), 7);
    for (QSpinBox* edit : {small->SpinEdit2, small->SpinEdit4, small->SpinEdit6, small->SpinEdit8})
      QCOMPARE(edit->maximum(), 5);
    auto tiny = Open(pf8bit, 2, 2);
    QCOMPARE(tiny->SpinEdit7->maximum(), 3);
    auto large = Open(pf8bit, 40, 12);
    QCOMPARE(large->SpinEdit8->maximum(), 11);
  }

  // Typing is judged when the field is left, never per keystroke: whole
  // numbers are corrected as the window rule says, other text marks the field.
  void typedValuesAreJudgedOnLeaving_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");  // the text after leaving
    QTest::addColumn<bool>("marked");
    // Window sizes must be odd and within range: 8 drops to 7, 2 rises to the minimum 3, and 12
    // becomes 11. Iterations above 65535, or text that is not all digits, mark the field instead
    // of correcting it.
    QTest::newRow("even X lowered") << "SpinEdit7" << "8" << "7" << false;
    QTest::newRow("small X raised") << "SpinEdit7" << "2" << "3" << false;
    QTest::newRow("12 in Y is the largest") << "SpinEdit8" << "12" << "11" << false;
    QTest::newRow("letters in Y") << "SpinEdit8" << "abc" << "abc" << true;
    QTest::newRow("iterations typed whole") << "IterEdit" << "12345" << "12345" << false;
    QTest::newRow("70000 iterations") << "IterEdit" << "70000" << "70000" << true;
    QTest::newRow("letters among digits") << "IterEdit" << "12ab99999" << "12ab99999" << true;
  }

  void typedValuesAreJudgedOnLeaving() {
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, marked);
    auto dialog = Open(pf8bit, 40, 40);
    auto* field = dialog->findChild<QSpinBox*>(edit);
    const int before = field->value();
    Type(field, typed);
    QCOMPARE(field->text(), shown);
    QCOMPARE(field->property("invalid").toBool(), marked);
    // A corrected value is taken as the field's value. A marked field keeps the value it had
    // before typing.
    if (!marked) {
      QCOMPARE(field->value(), shown.toInt());
      return;
    }
    QCOMPARE(field->value(), before);
    // Ok names the field and runs nothing.
    QString box;
    // The box is shown modally during the click, so it is read and accepted from the queued
    // callback inside that loop.
    QTimer::singleShot(0, this, [&box] {
      if (auto* modal = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        box = modal->text();
        modal->accept();
      }
    });
    dialog->Button1->click();
    QVERIFY2(box.contains("'" + typed + "' is not a whole number"), qPrintable(box));
    QVERIFY(dialog->isVisible());
    // No result image was requested, so nothing ran.
    QCOMPARE(Host->Requests, 0);
  }

  // A bar of passes says which pass runs and shows that pass's progress.
  void progressShowsThePasses() {
    auto dialog = Open(pf8bit, 64, 64);
    dialog->IterEdit->setValue(3);
    QSet<QString> formats;
    QTimer sampler;
    // A zero-interval timer samples the bar's format. It can fire during the run only because
    // processing lets events through, so every pass's label is caught.
    connect(&sampler, &QTimer::timeout, this, [&] { formats.insert(dialog->ProgressBar1->format()); });
    sampler.start(0);
    dialog->Button1->click();
    sampler.stop();
    for (int pass = 1; pass <= 3; ++pass)
      QVERIFY2(formats.contains(QString("Pass %1 of 3: %p%").arg(pass)), qPrintable(QStringList(formats.values()).join('|')));
    // When the run ends, the bar returns to a plain percentage out of 100.
    QCOMPARE(dialog->ProgressBar1->format(), QString("%p%"));
    QCOMPARE(dialog->ProgressBar1->maximum(), 100);
  }

  void colourModeBoxes() {
    auto dialog = Open(pf24bit, 40, 40);
    // Per-channel mode shows one tab per channel and enables the three boxes, all checked.
    dialog->RGB->click();
    QVERIFY(dialog->PageControl1->isVisible());
    QVERIFY(dialog->GroupBox1->isHidden());
    for (QCheckBox* box : {dialog->r, dialog->g, dialog->b}) QVERIFY(box->isEnabled() && box->isChecked());
    dialog->r->click();
    QVERIFY(!dialog->PageControl1->isTabVisible(0));
    dialog->g->click();
    // The dialog refuses to uncheck the last checked channel, so its tab stays visible.
    dialog->b->click();  // the last channel stays checked
    QVERIFY(dialog->b->isChecked());
    QVERIFY(dialog->PageControl1->isTabVisible(2));
    QVERIFY(dialog->Params().PerChannel);
    dialog->RGB->click();
    QVERIFY(dialog->GroupBox1->isVisible());
    QVERIFY(dialog->PageControl1->isHidden());
    QVERIFY(!dialog->r->isEnabled());
    QVERIFY(!dialog->Params().PerChannel);
  }

  void theTileComesFromTheSelection() {
    // Corners given right to left are put in order for the tile. An all-zero selection means the
    // whole picture, and parts past the picture are cut to its last column and row.
    Host->Left = 200, Host->Top = 50, Host->Right = 20, Host->Bottom = 10;
    auto dialog = Open(pf8bit, 300, 100);
    QCOMPARE(dialog->Tile(), (TTile{20, 10, 200, 50}));
    Host->Left = Host->Top = Host->Right = Host->Bottom = 0;
    dialog = Open(pf8bit, 300, 100);
    QCOMPARE(dialog->Tile(), (TTile{0, 0, 299, 99}));
    // A selection reaching past the picture is held inside it.
    Host->Left = 5, Host->Top = 6, Host->Right = 300, Host->Bottom = 100;
    dialog = Open(pf8bit, 300, 100);
    QCOMPARE(dialog->Tile(), (TTile{5, 6, 299, 99}));
  }

  void okDeliversTheFilteredImageNameAndComment() {
    // Columns 10 … 109 and rows 20 … 69 give the "Start=10,20; Size=100x50" in the comment.
    Host->Left = 10, Host->Top = 20, Host->Right = 109, Host->Bottom = 69;
    auto dialog = Open(pf8bit, 150, 90);
    dialog->SpinEdit7->setValue(7);
    dialog->SpinEdit8->setValue(5);
    dialog->IterEdit->setValue(3);
    dialog->Button1->click();
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(TGammaMAP::RunName, std::string("Gamma-MAP Filter. Iter. 3"));
    QCOMPARE(TGammaMAP::RunComment,
             std::string("Gamma-MAP Filter. Iter. 3: Win. 7x5; Tile: Start=10,20; Size=100x50;"));
    TBigBitmap expected;
    TSpeckleParams params;
    params.Window = {7, 5};
    params.Iterations = 3;
    // The expected image starts as a copy of the source and goes through the filter with a
    // callback that never cancels. The whole result is then compared, including pixels outside the
    // tile.
    expected.Assign(Image.get());
    GammaMAPFilter(*Image, expected, {10, 20, 109, 69}, params, [](int) { return false; });
    QVERIFY(Host->Result != nullptr);
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 150; ++x) QCOMPARE(At(*Host->Result, x, y), At(expected, x, y));
  }

  void aRefusedOrUnfittingResultRunsNothing() {
    // The first pass has MakeResults false, so the request is refused. The second makes a result
    // one column too wide. Both must show the same box, keep the dialog open and leave Ok usable.
    for (bool wrongSize : {false, true}) {
      Host->MakeResults = wrongSize;
      Host->WrongSize = wrongSize;
      Boxes.clear();
      auto dialog = Open(pf8bit, 20, 20);
      dialog->Button1->click();
      QCOMPARE(Boxes, QStringList{"The host did not make the result image."});
      QVERIFY(dialog->isVisible());
      QVERIFY(dialog->Button1->isEnabled());
      // The 21-column result must stay all zero along row 5, so nothing was written into it.
      if (wrongSize)  // nothing was written into it
        for (int x = 0; x < 21; ++x) QCOMPARE(At(*Host->Result, x, 5), 0);
    }
    // Each pass sent exactly one request.
    QCOMPARE(Host->Requests, 2);
  }

  void imagesBeyondTheRequestsSizesAreRefused() {
    // A side of 65536 cannot be requested, so the host sees no request at all.
    auto dialog = Open(pf8bit, 65536, 2);
    dialog->Button1->click();
    QCOMPARE(Host->Requests, 0);
    QCOMPARE(Boxes, QStringList{"The result image can not be made: its sides are limited to 65535 pixels."});
    QVERIFY(dialog->isVisible());
  }

  void cancelWhileProcessingStopsAndKeepsTheDialogOpen() {
    // The three ways to stop are Cancel, Escape and closing the window. 65535 iterations keep the
    // run busy long enough that the queued callback fires while it is still processing.
    for (int way = 0; way < 3; ++way) {
      auto dialog = Open(pf24bit, 64, 64);
      dialog->IterEdit->setValue(65535);
      // QPointer becomes null if the dialog were deleted, which the closing way checks against.
      QPointer<TGammaMAP> alive(dialog.get());
      QTimer::singleShot(0, dialog.get(), [&dialog, way] {
        QVERIFY(dialog->Processing());
        QVERIFY(!dialog->Button1->isEnabled() && !dialog->SpinEdit7->isEnabled());
        QVERIFY(dialog->Button2->isEnabled());
        if (way == 0) dialog->Button2->click();
        if (way == 1) QTest::keyClick(dialog.get(), Qt::Key_Escape);
        if (way == 2) dialog->close();
      });
      QElapsedTimer clock;
      clock.start();
      dialog->Button1->click();
      // Finishing in under five seconds shows the run stopped early rather than completing all
      // iterations.
      QVERIFY(clock.elapsed() < 5000);
      QVERIFY(alive);
      QVERIFY(dialog->isVisible());
      QVERIFY(dialog->result() != QDialog::Accepted);
      QVERIFY(!dialog->Processing());
      QCOMPARE(dialog->ProgressBar1->value(), 0);
      QCOMPARE(dialog->ProgressBar2->value(), 0);
      QVERIFY(dialog->Button1->isEnabled());
      // Outside processing Cancel closes the dialog.
      dialog->Button2->click();
      QVERIFY(!dialog->isVisible());
      QCOMPARE(dialog->result(), int(QDialog::Rejected));
    }
  }

  void parameterFilesRoundTrip() {
    auto dialog = Open(pf24bit, 40, 40);
    const int values[8] = {3, 5, 7, 9, 11, 3, 9, 7};
    QSpinBox* edits[8] = {dialog->SpinEdit1, dialog->SpinEdit2, dialog->SpinEdit3, dialog->SpinEdit4,
                          dialog->SpinEdit5, dialog->SpinEdit6, dialog->SpinEdit7, dialog->SpinEdit8};
    for (int k = 0; k < 8; ++k) edits[k]->setValue(values[k]);
    // The colour dialog saves under the GammaMAPFilter24 section, one key per field, with the
    // value as text.
    Chosen = Host->Folder.path() + "/saved.par";
    dialog->Button5->click();
    QVERIFY(Boxes.isEmpty());
    TIniFile file(Chosen.toStdString());
    QCOMPARE(file.ReadString("GammaMAPFilter24", "SpinEdit3_Value", ""), std::string("7"));
    // Button3 resets every field to the default 5, and Button4 loads the saved file back.
    dialog->Button3->click();
    for (QSpinBox* edit : edits) QCOMPARE(edit->value(), 5);
    dialog->Button4->click();
    for (int k = 0; k < 8; ++k) QCOMPARE(edits[k]->value(), values[k]);
    // Loaded values are checked as typed ones: 8 becomes 7, 13 the maximum.
    Chosen = WritePar("[GammaMAPFilter24]\nSpinEdit1_Value=8\nSpinEdit2_Value=13\nSpinEdit3_Value=x\n");
    dialog->Button4->click();
    QCOMPARE(dialog->SpinEdit1->value(), 7);
    QCOMPARE(dialog->SpinEdit2->value(), 11);
    // The text x cannot be read, so field 3 keeps the 7 it had.
    QCOMPARE(dialog->SpinEdit3->value(), 7);
  }

  void aFileOfAnotherKindIsRefused() {
    auto dialog = Open(pf8bit, 40, 40);
    dialog->SpinEdit7->setValue(9);
    Chosen = WritePar("[GammaMAPFilter24]\nSpinEdit7_Value=3\n");
    // The 24-bit section does not match the 8-bit dialog's algorithm, so the file is refused and
    // the field keeps its 9.
    dialog->Button4->click();
    QCOMPARE(Boxes, QStringList{"Parameters not for this Algorithm"});
    QCOMPARE(dialog->SpinEdit7->value(), 9);
  }

  void aFailedSaveIsReported() {
    auto dialog = Open(pf8bit, 40, 40);
    // A folder that does not exist makes the save fail, and exactly one box must report it.
    Chosen = Host->Folder.path() + "/no such folder/p.par";
    dialog->Button5->click();
    QCOMPARE(Boxes.size(), 1);
    QVERIFY(Boxes[0].startsWith("The parameters could not be saved to " + Chosen));
  }

  // The scoped dialogs are destroyed at the end of their blocks, and their window sizes are stored
  // then. Each format has its own section, so the 8-bit dialog still shows 5 while the next 16-bit
  // one gets 9 and 3 back.
  void windowSizesComeBackOnTheNextRun() {
    {
      auto dialog = Open(pf16bit, 40, 40);
      dialog->SpinEdit7->setValue(9);
      dialog->SpinEdit8->setValue(3);
    }
    {
      auto other = Open(pf8bit, 40, 40);  // another section
      QCOMPARE(other->SpinEdit7->value(), 5);
    }
    auto dialog = Open(pf16bit, 40, 40);
    QCOMPARE(dialog->SpinEdit7->value(), 9);
    QCOMPARE(dialog->SpinEdit8->value(), 3);
    TIniFile file(Settings());
    QCOMPARE(file.ReadString("GammaMAPFilter16", "SpinEdit7_Value", ""), std::string("9"));
  }
};

QTEST_MAIN(GammaMAPFilterTest)
#include "GammaMAPFilterTest.moc"
