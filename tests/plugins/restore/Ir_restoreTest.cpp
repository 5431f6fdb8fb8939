// The restoration dialog driven through its widgets: opening with the stored
// parameters and presets, the parameter fields, "Set all channels as Red",
// and the run with its settings, comment, progress and stop.

#include "Ir_restore.h"
#include "Getsetregistry.h"
#include "RestoreTestImages.h"

#include "plugins/PluginContract.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

// A message box recorded instead of shown, so tests can check its text, caption and icon without
// blocking.
struct TBox {
  QString Text;
  QString Caption;
  QMessageBox::Icon Icon;
};

// The host's side of "Communication": command 0 makes an image of the
// source's format and size and answers its handle; the visible corners are
// those of `Visible` (none shown unless set).
struct TFakeHost {
  // wParam and lParam of every request other than the visible-corner queries, in order.
  std::vector<std::pair<uintptr_t, intptr_t>> Requests;
  TRect Visible{};
  // Keeps each image it makes alive, because only its handle goes back to the dialog.
  std::vector<std::unique_ptr<TBigBitmap>> Results;
  HWND Window = 0;

  // The window's procedure gets this host as its context.
  TFakeHost() { Window = TeskCreateWindow(&Proc, this, nullptr); }
  ~TFakeHost() { TeskDestroyWindow(Window); }

  // Any message other than the registered Communication message is answered with 0. Corner queries
  // are answered from Visible and are not recorded; every other command is recorded and served as
  // a new-image request.
  static intptr_t Proc(void* context, HWND, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto* host = static_cast<TFakeHost*>(context);
    if (message != TeskRegisterWindowMessage(CommunicationMessageName)) return 0;
    if (CommandOf(wParam) == cmVisibleTopLeft || CommandOf(wParam) == cmVisibleBottomRight) {
      const bool first = CommandOf(wParam) == cmVisibleTopLeft;
      const TRect& v = host->Visible;
      return first ? CornerAnswer(v.Left, v.Top) : CornerAnswer(v.Right, v.Bottom);
    }
    host->Requests.emplace_back(wParam, lParam);
    auto image = std::make_unique<TBigBitmap>();
    // The pixel format is taken from the low byte of the command's argument, and the size from
    // lParam.
    const auto format = static_cast<TPixelFormat>(ArgumentOf(wParam) & 0xFF);
    // A 24-bit image gets no palette; any other format gets a gray palette.
    image->Allocate(format, WidthOf(lParam), HeightOf(lParam), format == pf24bit ? nullptr : CreateGrayPalette());
    const intptr_t handle = image->GetHandle();
    host->Results.push_back(std::move(image));
    // Only the low 16 bits of the handle go back as the answer.
    return handle & 0xFFFF;
  }
};

// The base colour the tests expect in a field that has focus or holds a refused text.
const QColor Yellow(255, 255, 0);

QColor BaseOf(const QComboBox* field) { return field->palette().color(QPalette::Base); }
QColor BackOf(const QLabel* label) { return label->palette().color(QPalette::Window); }

}  // namespace

// Config becomes XDG_CONFIG_HOME for the store; Program is the dialog's settings folder, where a
// preset file may be placed.
class Ir_restoreTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir Config;
  QTemporaryDir Program;
  std::vector<TBox> Boxes;
  std::unique_ptr<TFakeHost> Host;
  std::unique_ptr<TBigBitmap> Source;
  std::unique_ptr<TIRrestore> Dialog;

  // A dialog on a new source image, shown and active.
  TIRrestore& Open(TPixelFormat format, int width, int height) {
    // The old dialog is destroyed before its source image is replaced, since the dialog was built
    // on that image's handle.
    Dialog.reset();
    Source = std::make_unique<TBigBitmap>();
    // A deterministic pattern below 200 in every channel, so both runs and expected results repeat
    // exactly.
    MakeImage(*Source, format, width, height, [](int x, int y, int c) { return (x * 5 + y * 3 + c * 40) % 200; });
    Dialog = std::make_unique<TIRrestore>(nullptr, Source->GetHandle(), Host->Window);
    // A trailing slash is added, so the preset file is looked up inside the Program folder.
    Dialog->SettingsFolder = Program.path().toStdString() + "/";
    Dialog->show();
    // Making the dialog active lets the setFocus calls in the tests take effect.
    QApplication::setActiveWindow(Dialog.get());
    return *Dialog;
  }
  QComboBox* Field(const char* name) const { return Dialog->findChild<QComboBox*>(name); }
  QTabWidget* Pages(const char* name) const { return Dialog->findChild<QTabWidget*>(name); }
  // Writes one store value directly, before Open, so the dialog opens on it.
  static void Store(const char* section, const char* name, const char* text) {
    QVERIFY(WriteRegString(SRestoreRegistryPath, section, name, text));
  }
  void Preset(const QByteArray& content) {
    QFile file(Program.filePath("TESK.INI"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
  }
  // Moves the focus out of `field` the way Tab does and lets its exit run.
  void Leave(QComboBox* field, QWidget* next) {
    // Focus goes to the field first, so the move to next is a real exit from it; processEvents
    // lets the exit handler run before the test checks anything.
    field->setFocus(Qt::TabFocusReason);
    next->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
  }
  // Returns an empty string when the store file does not exist.
  QString StoreText() const {
    QFile file(Config.filePath("ZELM/VOQ.ini"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

 private slots:
  void initTestCase() {
    qputenv("XDG_CONFIG_HOME", Config.path().toUtf8());
    // Every box is recorded instead of shown, so no test ever waits on a modal box.
    TIRrestore::ShowBox = [this](QWidget*, const QString& text, const QString& caption, QMessageBox::Icon icon) {
      Boxes.push_back({text, caption, icon});
    };
  }
  // Each test starts with an empty store, no preset, no recorded boxes and a new host.
  void init() {
    QDir(Config.path()).removeRecursively();
    QDir().mkpath(Config.path());
    QFile::remove(Program.filePath("TESK.INI"));
    Boxes.clear();
    Host = std::make_unique<TFakeHost>();
  }
  // The dialog is destroyed before the host whose window it was given.
  void cleanup() {
    Dialog.reset();
    Host.reset();
  }

  // A negative width selects a 24-bit colour image of that width.
  void fftDimensionLabel_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("label");
    // The first-run Gaussian of σ = 1 px needs the least margin, 16 pixels.
    QTest::newRow("640 x 480") << 640 << 480 << "FFT dimension: 1024 x 1024";
    // A 256 power of two leaves no 16-pixel margin on each side, so the grid grows to 288.
    QTest::newRow("256 x 256, no margin in 256") << 256 << 256 << "FFT dimension: 288 x 288";
    QTest::newRow("224 x 100, margins of 16") << 224 << 100 << "FFT dimension: 256 x 256";
    QTest::newRow("6000 x 4000") << 6000 << 4000 << "FFT dimension: 6144 x 4096";
    QTest::newRow("tiny") << 5 << 3 << "FFT dimension: 48 x 48";
    QTest::newRow("colour 64 x 48") << -64 << 48 << "FFT dimension: 96 x 80";
  }
  void fftDimensionLabel() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, label);
    Open(width < 0 ? pf24bit : pf8bit, std::abs(width), height);
    QCOMPARE(Dialog->LabFftDim->text(), label);
    QVERIFY(Boxes.empty());
    QVERIFY(Dialog->BitBRestore->isEnabled());
  }

  void apodizationDoublesTheDimension() {
    Open(pf8bit, 640, 480);
    Dialog->ChkBapodization->setChecked(true);
    QCOMPARE(Dialog->LabFftDim->text(), QString("FFT dimension: 2048 x 2048"));
    // The doubled size is also visible in the global FftSize.
    QCOMPARE(Ir_restore::FftSize, 2048);
    Dialog->ChkBapodization->setChecked(false);
    QCOMPARE(Dialog->LabFftDim->text(), QString("FFT dimension: 1024 x 1024"));
  }

  // The dimension follows the blur fields, whose reach sets the margin.
  void fftDimensionFollowsTheBlur() {
    Open(pf8bit, 200, 200);
    QCOMPARE(Dialog->LabFftDim->text(), QString("FFT dimension: 256 x 256"));
    Field("ComBBRGA")->setEditText("40");  // σ = 18 px reaches 54 pixels
    QCOMPARE(Dialog->LabFftDim->text(), QString("FFT dimension: 320 x 320"));
    // Moving away from the Gaussian page sets the margin from the motion line's reach instead.
    Pages("PageCtrlBR")->setCurrentIndex(3);  // the motion line of 11 pixels
    QCOMPARE(Dialog->LabFftDim->text(), QString("FFT dimension: 256 x 256"));
    Field("ComBBRMA")->setEditText("99");
    QCOMPARE(Dialog->LabFftDim->text(), QString("FFT dimension: 400 x 400"));
  }

  // Beside each blur field, its meaning in pixels as it is typed.
  void blurFieldsShowPixels() {
    // The meaning label of each field is named "Lab" followed by the field's name, and it updates
    // as text is typed.
    Open(pf8bit, 64, 48);
    const auto meaning = [this](const char* field) { return Dialog->findChild<QLabel*>(QString("Lab") + field)->text(); };
    // The first-run value 2.22 shows as σ = 1.00 px, and 4.44 as 2.00 px, twice as much.
    QCOMPARE(meaning("ComBBRGA"), QString("\u03c3 = 1.00 px"));
    Field("ComBBRGA")->setEditText("4.44");
    QCOMPARE(meaning("ComBBRGA"), QString("\u03c3 = 2.00 px"));
    // A text that cannot be read empties the label instead of leaving a stale meaning.
    Field("ComBBRGA")->setEditText("abc");
    QCOMPARE(meaning("ComBBRGA"), QString());
    QCOMPARE(meaning("ComBBRMA"), QString("length 11 px"));
    QCOMPARE(meaning("ComBBRDA"), QString("\u2300 13 px"));
    QCOMPARE(meaning("ComBBRRA"), QString("5 px wide"));
    QCOMPARE(meaning("ComBBRRB"), QString("9 px high"));
  }

  void grayLayoutShowsOneColumnAboutHalfAsTall() {
    Open(pf24bit, 64, 48);
    QVERIFY(Dialog->ChkBall->isVisible());
    QCOMPARE(Dialog->Columns[0].StatB->text(), QString("   Red channel"));
    QCOMPARE(BackOf(Dialog->Columns[0].StatF), QColor(255, 0, 0));
    // The colour dialog's height is kept before Open replaces it, to compare with the gray layout.
    const int colourHeight = Dialog->height();

    Open(pf16bit, 64, 48);
    for (int column = 1; column < 3; ++column) {
      QVERIFY(!Dialog->Columns[column].PanelB->isVisible());
      QVERIFY(!Dialog->Columns[column].PanelF->isVisible());
    }
    QVERIFY(!Dialog->ChkBall->isVisible());
    QVERIFY(!Dialog->ChkBapodization->isVisible());
    QVERIFY(Dialog->BitBHelp->isEnabled());
    QCOMPARE(Dialog->property("helpTopic").toString(), QString("restoration"));
    for (QLabel* stat : {Dialog->Columns[0].StatB, Dialog->Columns[0].StatF}) {
      QCOMPARE(stat->text(), QString("   Gray channel"));
      QCOMPARE(BackOf(stat), QColor(255, 255, 225));
    }
    // The gray dialog must be less than two thirds as tall as the colour one.
    QVERIFY2(Dialog->height() < colourHeight * 2 / 3, qPrintable(QString("%1 of %2").arg(Dialog->height()).arg(colourHeight)));
    QCOMPARE(Dialog->windowTitle(), QString(" Set Restoration Parameters"));
  }

  // A stored type t selects page t − 1: blur type 5 opens page 4, filter type 3 opens page 2, type
  // 1 opens page 0.
  void opensOnTheStoredParameters() {
    Store("Blur", "BlurRType", "5");
    Store("Blur", "BlurRParA", "4");
    Store("Blur", "BlurRParB", "8");
    Store("Filter", "FilterRType", "3");
    Store("Filter", "FilterRParA", "0.0001");
    Store("Filter", "FilterRParB", "1e-8");
    Store("Filter", "FilterLType", "2");
    Store("Filter", "FilterLParA", "0.005");
    // Stored numbers are shown in the dialog's own format, so 0.0001 reads back as 1.00E-04.
    Open(pf24bit, 64, 48);
    QCOMPARE(Pages("PageCtrlBR")->currentIndex(), 4);
    QCOMPARE(Pages("PageCtrlFR")->currentIndex(), 2);
    QCOMPARE(Field("ComBBRRA")->currentText(), QString("4"));
    QCOMPARE(Field("ComBBRRB")->currentText(), QString("8"));
    QCOMPARE(Field("ComBFRTA")->currentText(), QString("1.00E-04"));
    QCOMPARE(Field("ComBFRTB")->currentText(), QString("1.00E-08"));
    // Green and blue have nothing stored: the first-run Gaussian and Tikhonov.
    for (const char* pages : {"PageCtrlBG", "PageCtrlBB"}) QCOMPARE(Pages(pages)->currentIndex(), 1);
    for (const char* pages : {"PageCtrlFG", "PageCtrlFB"}) QCOMPARE(Pages(pages)->currentIndex(), 2);
    QCOMPARE(Field("ComBFBTA")->currentText(), QString("3.00E-02"));

    // A stored Identical stays Identical.
    Store("Blur", "BlurLType", "1");
    // A gray image reads the L keys, so BlurLType and FilterLType decide its pages.
    Open(pf8bit, 64, 48);
    QCOMPARE(Pages("PageCtrlBR")->currentIndex(), 0);
    QCOMPARE(Pages("PageCtrlFR")->currentIndex(), 1);
    QCOMPARE(Field("ComBFRWA")->currentText(), QString("5.00E-03"));
  }

  // A first run restores: a Gaussian of σ = 1 px with Tikhonov α = 0.03,
  // β = 1e-9, the mix that helped the test photographs most on average.
  void nothingStoredOpensOnAGaussianOfOnePixel() {
    // Gaussian on page 1 and Tikhonov on page 2 are the pages chosen when nothing is stored.
    Open(pf8bit, 64, 48);
    QCOMPARE(Pages("PageCtrlBR")->currentIndex(), 1);
    QCOMPARE(Pages("PageCtrlFR")->currentIndex(), 2);
    QCOMPARE(Field("ComBBRGA")->currentText(), QString("2.22"));
    QCOMPARE(Field("ComBFRTA")->currentText(), QString("3.00E-02"));
    QCOMPARE(Field("ComBFRTB")->currentText(), QString("1.00E-09"));
  }

  void aCorruptStoreGivesTheDefaults() {
    QDir().mkpath(Config.filePath("ZELM"));
    QFile file(Config.filePath("ZELM/VOQ.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 60 bytes are written, including the zero bytes, so the garbage reaches the dialog unchanged.
    file.write(QByteArray("[Blur]\nBlurLType=\xff\xfe\nBlurLParA=\0\0\n[Filter\nFilterLType=99999999999\n", 60));
    file.close();
    // A store that cannot be read must fall back to the first-run page with no box.
    Open(pf8bit, 64, 48);
    QCOMPARE(Pages("PageCtrlBR")->currentIndex(), 1);
    QVERIFY(Boxes.empty());
  }

  void presetComesBeforeTheStore() {
    Store("Blur", "BlurGType", "3");
    Store("Blur", "BlurGParA", "6");
    Store("Blur", "BlurRType", "4");
    // Red has a known preset, green an unknown name, and blue's name uses a different case, extra
    // spaces and an upper-case X; the L line is for gray images.
    Preset("[BlurParameters]\nPixelFormat=rgb\nBlurR=GaussianBlur>0.000001\nBlurG=Foo>3\n"
           "BlurB= rectangularblur > 4 X 8\nBlurL=MotionBlur>12\n");
    Open(pf24bit, 64, 48);
    QCOMPARE(Pages("PageCtrlBR")->currentIndex(), 1);
    QCOMPARE(Field("ComBBRGA")->currentText(), QString("1E-6"));
    // An unknown name falls back to the store.
    QCOMPARE(Pages("PageCtrlBG")->currentIndex(), 2);
    QCOMPARE(Field("ComBBGDA")->currentText(), QString("6"));
    QCOMPARE(Pages("PageCtrlBB")->currentIndex(), 4);
    QCOMPARE(Field("ComBBBRA")->currentText(), QString("4"));
    QCOMPARE(Field("ComBBBRB")->currentText(), QString("8"));

    // The colour preset does not apply to gray images.
    Open(pf8bit, 64, 48);
    // The colour preset is ignored here, and the first-run Gaussian value is shown.
    QCOMPARE(Field("ComBBRGA")->currentText(), QString("2.22"));

    Preset("[BlurParameters]\nPixelFormat=Gray\nBlurL=GaussianBlur>0.000001\n");
    Open(pf8bit, 64, 48);
    QCOMPARE(Pages("PageCtrlBR")->currentIndex(), 1);
    QCOMPARE(Field("ComBBRGA")->currentText(), QString("1E-06"));
  }

  // For every field of every colour channel: focus turns it yellow; a bad text raises one critical
  // box, keeps the focus and the yellow, and puts the text at the top of the list; a good text
  // then clears the yellow with no new box.
  void everyFieldTurnsYellowAndReportsABadText() {
    // The words of each field's box, written out independently of the dialog's table.
    const struct {
      const char* Name;
      const char* Begin;
      const char* Caption;
    } fields[] = {
        {"GA", "Sigma", "Error: Filter Definition and Calculation"},
        {"DA", "Radius", "Error: Defocus Blur Definition and Calculation"},
        {"MA", "Width", "Error: Motion Blur Definition and Calculation"},
        {"RA", "Width", "Error: Rectagular Blur Definition and Calculation"},
        {"RB", "Height", "Error: Rectangular Blur Definition and Calculation"},
        {"WA", "Alpha", "Error: Wiener Filter Definition and Calculation"},
        {"TA", "Alpha", "Error: Tikhonov Filter Definition and Calculation"},
        {"TB", "Beta", "Error: Tikhonov Filter Definition and Calculation"},
        {"IA", "Alpha", "Error: Inverse Filter Definition and Calculation"},
    };
    Open(pf24bit, 64, 48);
    for (const char channel : {'R', 'G', 'B'}) {
      for (const auto& f : fields) {
        const bool filter = f.Name[0] == 'W' || f.Name[0] == 'T' || f.Name[0] == 'I';
        // Field names join ComB, F for filters or B for blurs, the channel letter, and the field's
        // code.
        const QString name = QString("ComB") + (filter ? 'F' : 'B') + channel + f.Name;
        QComboBox* field = Dialog->findChild<QComboBox*>(name);
        QVERIFY2(field != nullptr, qPrintable(name));
        // The page holding the field is made current so the field can take focus.
        Pages(qPrintable(QString("PageCtrl") + (filter ? 'F' : 'B') + channel))
            ->setCurrentWidget(field->parentWidget());
        Boxes.clear();
        field->setFocus(Qt::TabFocusReason);
        QCOMPARE(BaseOf(field), Yellow);
        field->setEditText("x1");
        Leave(field, Dialog->ChkBall);
        QCOMPARE(Boxes.size(), size_t(1));
        QCOMPARE(Boxes[0].Text, QString("The Parameter %1:\n\nx1\n\nis not defined properly.").arg(f.Begin));
        // For the blue Wiener alpha field the test expects the general filter caption instead of
        // the Wiener one.
        const bool blueWiener = channel == 'B' && QString(f.Name) == "WA";
        QCOMPARE(Boxes[0].Caption, QString(blueWiener ? "Error: Filter Definition and Calculation" : f.Caption));
        QCOMPARE(Boxes[0].Icon, QMessageBox::Critical);
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(BaseOf(field), Yellow);
        // The refused text is kept at the top of the field's list.
        QCOMPARE(field->itemText(0), QString("x1"));
        field->setEditText("2");
        Leave(field, Dialog->ChkBall);
        QCOMPARE(Boxes.size(), size_t(1));
        QCOMPARE(BaseOf(field), QApplication::palette().color(QPalette::Base));
      }
    }
  }

  // A bad text adds one list item at the top and stays the current text.
  void defocusAndHeightCases() {
    Open(pf8bit, 64, 48);
    Pages("PageCtrlBR")->setCurrentIndex(2);
    QComboBox* radius = Field("ComBBRDA");
    const int items = radius->count();
    radius->setFocus(Qt::TabFocusReason);
    radius->setEditText("abc");
    Leave(radius, Dialog->BitBRestore);
    QCOMPARE(Boxes.size(), size_t(1));
    QCOMPARE(Boxes[0].Text, QString("The Parameter Radius:\n\nabc\n\nis not defined properly."));
    QCOMPARE(QApplication::focusWidget(), radius);
    QCOMPARE(radius->count(), items + 1);
    QCOMPARE(radius->itemText(0), QString("abc"));
    QCOMPARE(radius->currentText(), QString("abc"));
    radius->setEditText("6");

    Pages("PageCtrlBR")->setCurrentIndex(4);
    QComboBox* height = Field("ComBBRRB");
    Boxes.clear();
    height->setFocus(Qt::TabFocusReason);
    // Trailing words after a number make the text invalid.
    height->setEditText("8 px");
    Leave(height, Field("ComBBRRA"));
    QCOMPARE(Boxes.size(), size_t(1));
    QVERIFY(Boxes[0].Text.startsWith("The Parameter Height:\n\n"));
    QCOMPARE(QApplication::focusWidget(), height);
    QCOMPARE(BaseOf(height), Yellow);
    // A good text not in the list goes to its top; one in the list stays put.
    height->setEditText("7.5");
    // A valid text not yet in the list goes to its top, pushing the refused 8 px down.
    Leave(height, Field("ComBBRRA"));
    QCOMPARE(height->itemText(0), QString("7.5"));
    QCOMPARE(height->itemText(1), QString("8 px"));
    // 3 is already in the list, so choosing it adds no item.
    const int count = height->count();
    height->setEditText("3");
    Leave(height, Field("ComBBRRA"));
    QCOMPARE(height->count(), count);
  }

  void setAllChannelsAsRed() {
    Open(pf24bit, 64, 48);
    // Checking the box disables the green and blue panels and greys their labels to the button
    // face colour.
    Dialog->ChkBall->setChecked(true);
    const QColor face = QApplication::palette().color(QPalette::Button);
    for (int column = 1; column < 3; ++column) {
      QVERIFY(!Dialog->Columns[column].PanelB->isEnabled());
      QVERIFY(!Dialog->Columns[column].PanelF->isEnabled());
      QCOMPARE(BackOf(Dialog->Columns[column].StatB), face);
    }
    QCOMPARE(Pages("PageCtrlBG")->currentIndex(), 1);

    // Setting the red text alone does not copy it; changing the red page afterwards copies both
    // the page and the field texts to green and blue.
    Field("ComBBRMA")->setEditText("12");
    Pages("PageCtrlBR")->setCurrentIndex(3);
    QCOMPARE(Pages("PageCtrlBG")->currentIndex(), 3);
    QCOMPARE(Pages("PageCtrlBB")->currentIndex(), 3);
    QCOMPARE(Field("ComBBGMA")->currentText(), QString("12"));
    QCOMPARE(Field("ComBBBMA")->currentText(), QString("12"));

    Field("ComBFRTA")->setEditText("2e-4");
    // Switching the red filter page away and back copies red's alpha over blue's own.
    Pages("PageCtrlFR")->setCurrentIndex(1);
    Pages("PageCtrlFR")->setCurrentIndex(2);
    QCOMPARE(Field("ComBFBTA")->currentText(), QString("2e-4"));  // the red alpha, not blue's own
    // A text change with no page change is copied when the field is left.
    Field("ComBFRTB")->setFocus(Qt::TabFocusReason);
    Field("ComBFRTB")->setEditText("5e-7");
    Leave(Field("ComBFRTB"), Field("ComBFRTA"));
    QCOMPARE(Field("ComBFGTB")->currentText(), QString("5e-7"));
    QCOMPARE(Field("ComBFBTB")->currentText(), QString("5e-7"));

    // Unchecking restores the channel colours and keeps the copied values; from then on red
    // changes stay in red.
    Dialog->ChkBall->setChecked(false);
    QVERIFY(Dialog->Columns[1].PanelB->isEnabled());
    QCOMPARE(BackOf(Dialog->Columns[1].StatF), QColor(0, 255, 0));
    QCOMPARE(BackOf(Dialog->Columns[2].StatB), QColor(0, 255, 255));
    QCOMPARE(Field("ComBBGMA")->currentText(), QString("12"));
    // Unchecked, red changes stay in red.
    Pages("PageCtrlBR")->setCurrentIndex(1);
    QCOMPARE(Pages("PageCtrlBG")->currentIndex(), 3);
  }

  void grayRunWritesTheSettingsAndRestoresIntoTheHostImage() {
    // A stale key, expected to be overwritten by the run's own BlurLParB.
    Store("Blur", "BlurLParB", "keep");
    Open(pf8bit, 40, 30);
    Pages("PageCtrlBR")->setCurrentIndex(4);
    Pages("PageCtrlFR")->setCurrentIndex(2);
    Field("ComBFRTA")->setEditText("0.0001");
    Field("ComBFRTB")->setEditText("1e-8");
    std::vector<int> positions;
    // Records every progress value; a whole gray run reports 10, 20, then steps of 16 up to 84,
    // and ends back at 0.
    connect(Dialog->ProgBar1, &QProgressBar::valueChanged, this, [&](int value) { positions.push_back(value); });
    Dialog->BitBRestore->click();

    QVERIFY(Boxes.empty());
    QCOMPARE(Dialog->result(), int(QDialog::Accepted));
    QCOMPARE(positions, (std::vector<int>{10, 20, 36, 52, 68, 84, 0}));
    // The comment written for the run gives each number as a mantissa and a power of ten.
    QCOMPARE(QString::fromStdString(Ir_restore::RestoreComment),
             QString("Blur: Rectangular w=4e0 h=8e0, Filter: Tikhonov a=1e-4 b=1e-8"));
    const QString store = StoreText();
    for (const char* line : {"PixelFormat=PF_GRAY", "BlurLType=5", "BlurLParA=4", "BlurLParB=8", "FilterLType=3",
                             "FilterLParA=0.0001", "FilterLParB=1e-8"})
      QVERIFY2(store.contains(QString(line) + "\n"), qPrintable(store));
    QVERIFY(!store.contains("keep"));

    // Exactly one new-image request reaches the host, with the source's format and size.
    QCOMPARE(Host->Requests.size(), size_t(1));
    QCOMPARE(Host->Requests[0].first, CommunicationWParam(cmNewImage, pf8bit));
    QCOMPARE(Host->Requests[0].second, CommunicationSize(40, 30));
    TBigBitmap expected(*Source, false);
    TChannelSet params{};
    params[0] = {btRectangular, 4, 8, ftTikhonov, 1e-4f, 1e-8f};
    // The same restoration is run directly, with the gray channel's parameters in entry 0, and the
    // host's image must match it sample for sample.
    QVERIFY(RestoreImage(*Source, &expected, params, {}));
    const TBigBitmap& result = *Host->Results[0];
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) QCOMPARE(Sample(result, x, y, 0), Sample(expected, x, y, 0));
  }

  void colourRunProgressAndComment() {
    Store("Blur", "BlurRType", "1");
    Store("Blur", "BlurGType", "1");
    Store("Filter", "FilterRType", "1");
    Store("Filter", "FilterGType", "1");
    // Red and green come from the store as Identical; blue is set to Defocus and Inverse with
    // their default values.
    Open(pf24bit, 20, 10);
    Pages("PageCtrlBB")->setCurrentIndex(2);
    Pages("PageCtrlFB")->setCurrentIndex(3);
    std::vector<int> positions;
    connect(Dialog->ProgBar1, &QProgressBar::valueChanged, this, [&](int value) { positions.push_back(value); });
    Dialog->BitBRestore->click();
    // A colour run reports 10, then 20 to 68 in steps of 4, and ends at 0.
    std::vector<int> expected = {10};
    for (int p = 20; p <= 68; p += 4) expected.push_back(p);
    expected.push_back(0);
    QCOMPARE(positions, expected);
    QCOMPARE(QString::fromStdString(Ir_restore::RestoreComment),
             QString("R(Identical, Filter: Identical); G(Identical, Filter: Identical); "
                     "B(Defocus r=6e0, Filter: Inverse a=1e-3)"));
    QCOMPARE(Host->Requests[0].first, CommunicationWParam(cmNewImage, pf24bit));
    const QString store = StoreText();
    for (const char* line : {"PixelFormat=PF_RGB", "BlurRType=1", "BlurBType=3", "BlurBParA=6", "FilterBType=4",
                             "FilterBParA=1e-3"})
      QVERIFY2(store.contains(QString(line) + "\n"), qPrintable(store));
  }

  // A number without sense is refused as a bad text is: its box names the
  // field, the field stays yellow, nothing is written or asked of the host.
  void nonsenseIsRefused_data() {
    QTest::addColumn<int>("blurPage");
    QTest::addColumn<int>("filterPage");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("box");
    QTest::newRow("S = 0") << 1 << 2 << "ComBBRGA" << "0" << "The Parameter Sigma:\n\n0\n\nmust be greater than 0.";
    QTest::newRow("R < 0") << 2 << 2 << "ComBBRDA" << "-3" << "The Parameter Radius:\n\n-3\n\nmust be greater than 0.";
    QTest::newRow("width < 0") << 3 << 2 << "ComBBRMA" << "-1" << "The Parameter Width:\n\n-1\n\nmust not be negative.";
    QTest::newRow("alpha < 0") << 1 << 1 << "ComBFRWA" << "-1e-3"
                               << "The Parameter Alpha:\n\n-1e-3\n\nmust not be negative.";
    // 1e6 reaches beyond a 64-pixel side, so it is refused even though it is a valid positive
    // number.
    QTest::newRow("S too large") << 1 << 2 << "ComBBRGA" << "1e6"
                                 << "The Parameter Sigma:\n\n1e6\n\nreaches further than the image, whose longer "
                                    "side is 64 pixels.";
  }
  void nonsenseIsRefused() {
    QFETCH(int, blurPage);
    QFETCH(int, filterPage);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, box);
    Open(pf8bit, 64, 48);
    Pages("PageCtrlBR")->setCurrentIndex(blurPage);
    Pages("PageCtrlFR")->setCurrentIndex(filterPage);
    QComboBox* edit = Field(qPrintable(field));
    edit->setEditText(text);
    // The check happens at Restore, not on leaving the field, so the box comes from the run being
    // refused.
    Dialog->BitBRestore->click();
    QCOMPARE(Boxes.size(), size_t(1));
    QCOMPARE(Boxes[0].Text, box);
    QVERIFY(Dialog->isVisible());
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(BaseOf(edit), Yellow);
    QVERIFY(Host->Requests.empty());
    // No Type key in the store shows that no settings were written.
    QVERIFY(!StoreText().contains("Type="));
  }

  // "Preview" shows the restored centre and renews it after a change.
  void previewFollowsTheParameters() {
    Open(pf8bit, 300, 200);
    QVERIFY(!Dialog->LabPreview->isVisible());
    Dialog->ChkBpreview->setChecked(true);
    QVERIFY(Dialog->LabPreview->isVisible());
    // With no visible corners set, the preview covers the whole 300 × 200 image.
    const QImage first = Dialog->LabPreview->pixmap().toImage();
    QCOMPARE(first.size(), QSize(300, 200));
    Field("ComBBRGA")->setEditText("6");
    // QTRY_VERIFY lets events run until the renewed preview differs from the first.
    QTRY_VERIFY(Dialog->LabPreview->pixmap().toImage() != first);
    // A bad value keeps the last preview and says why.
    const QImage second = Dialog->LabPreview->pixmap().toImage();
    Field("ComBBRGA")->setEditText("0");
    QTRY_VERIFY(Dialog->LabPreview->toolTip().contains("must be greater than 0"));
    QCOMPARE(Dialog->LabPreview->pixmap().toImage(), second);
    // The part the image's window shows is what the preview restores.
    Host->Visible = TRect{50, 40, 150, 120};
    // The next renewal restores only the visible rectangle, 100 × 80 from (50, 40).
    Field("ComBBRGA")->setEditText("5");
    QTRY_COMPARE(Dialog->LabPreview->pixmap().toImage().size(), QSize(100, 80));
    QVERIFY(Dialog->LabPreview->toolTip().contains("from (50, 40)"));
    QVERIFY(Boxes.empty());
    // The preview never asks the host for an image and never raises a box.
    QVERIFY(Host->Requests.empty());
  }

  // "Suggest" puts an alpha chosen from the image into the chosen filter page.
  void suggestFillsTheAlpha() {
    Open(pf24bit, 64, 48);
    Pages("PageCtrlFG")->setCurrentIndex(1);
    Field("ComBFGWA")->setEditText("1e-3");
    // Suggest for green must replace 1e-3 with another positive alpha, with no box and no host
    // request.
    Dialog->findChild<QPushButton*>("BitBSuggestG")->click();
    QVERIFY(Boxes.empty());
    float alpha = 0;
    QVERIFY(TextToFloat(Field("ComBFGWA")->currentText().toStdString(), alpha));
    QVERIFY2(alpha > 0 && alpha != 1e-3f, qPrintable(Field("ComBFGWA")->currentText()));
    QVERIFY(Dialog->isVisible());
    QVERIFY(Host->Requests.empty());
  }

  void badOrEmptyFieldAtRestoreKeepsTheDialogOpen_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("focused");
    QTest::newRow("not a number") << "abc" << false;
    QTest::newRow("empty") << "" << false;
    // In the focused case Return is pressed inside the field instead of clicking Restore.
    QTest::newRow("focused, as Enter in the field") << "1e-3x" << true;
  }
  void badOrEmptyFieldAtRestoreKeepsTheDialogOpen() {
    QFETCH(QString, text);
    QFETCH(bool, focused);
    // A known comment from before must survive a refused run.
    Ir_restore::RestoreComment = "from before";
    Open(pf8bit, 64, 48);
    Pages("PageCtrlFR")->setCurrentIndex(1);
    QComboBox* alpha = Field("ComBFRWA");
    if (focused) alpha->setFocus(Qt::TabFocusReason);
    alpha->setEditText(text);
    Pages("PageCtrlBR")->setCurrentIndex(0);
    Field("ComBBRGA")->setEditText("zz");  // not on a chosen page: never checked
    if (focused)
      QTest::keyClick(alpha, Qt::Key_Return);
    else
      Dialog->BitBRestore->click();
    QCOMPARE(Boxes.size(), size_t(1));
    QCOMPARE(Boxes[0].Text, "The Parameter Alpha:\n\n" + text + "\n\nis not defined properly.");
    QCOMPARE(Boxes[0].Caption, QString("Error: Wiener Filter Definition and Calculation"));
    QVERIFY(Dialog->isVisible());
    QCOMPARE(QApplication::focusWidget(), alpha);
    QCOMPARE(BaseOf(alpha), Yellow);
    QVERIFY(Host->Requests.empty());
    // A refused run writes nothing to the store.
    QVERIFY(StoreText().isEmpty());
    QCOMPARE(QString::fromStdString(Ir_restore::RestoreComment), QString("from before"));
  }

  void cancelBeforeARunSendsNothing() {
    Open(pf8bit, 64, 48);
    Pages("PageCtrlBR")->setCurrentIndex(1);
    QComboBox* sigma = Field("ComBBRGA");
    sigma->setFocus(Qt::TabFocusReason);
    sigma->setEditText("bad");
    // Cancel must not run the focused field's exit check, so the bad sigma raises no box.
    QTest::mouseClick(Dialog->BitBCancel, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(Dialog->result(), int(QDialog::Rejected));
    QVERIFY(!Dialog->isVisible());
    QVERIFY(Boxes.empty());
    QVERIFY(Host->Requests.empty());
  }

  void closingWithABadFieldRaisesNoBox() {
    // Closing by Escape and by the window's close button must both close without checking the bad
    // field.
    for (const bool escape : {true, false}) {
      Open(pf8bit, 64, 48);
      QComboBox* sigma = Field("ComBBRGA");
      Pages("PageCtrlBR")->setCurrentIndex(1);
      sigma->setFocus(Qt::TabFocusReason);
      sigma->setEditText("bad");
      if (escape)
        QTest::keyClick(Dialog.get(), Qt::Key_Escape);
      else
        QVERIFY(Dialog->close());  // the window's close button
      QCoreApplication::processEvents();
      QVERIFY(!Dialog->isVisible());
      QCOMPARE(Dialog->result(), int(QDialog::Rejected));
      QVERIFY(Boxes.empty());
    }
  }

  void cancelDuringARunStopsItAndKeepsTheDialogOpen() {
    Open(pf24bit, 64, 48);
    Pages("PageCtrlBR")->setCurrentIndex(1);
    Pages("PageCtrlFR")->setCurrentIndex(1);
    std::vector<int> positions;
    connect(Dialog->ProgBar1, &QProgressBar::valueChanged, this, [&](int value) {
      positions.push_back(value);
      // At 28 the run is checked as in progress: Restore and the panel disabled, Cancel enabled,
      // and a wait cursor set.
      if (value == 28) {
        QVERIFY(Dialog->Running());
        QVERIFY(!Dialog->BitBRestore->isEnabled());
        QVERIFY(!Dialog->Panel1->isEnabled());
        QVERIFY(Dialog->BitBCancel->isEnabled());
        QVERIFY(QApplication::overrideCursor() != nullptr);
        // The click is queued so it is handled while the run is processing events, not inside this
        // signal.
        QTimer::singleShot(0, Dialog->BitBCancel, &QPushButton::click);
      }
    });
    Dialog->BitBRestore->click();
    QVERIFY(Dialog->isVisible());
    QCOMPARE(Dialog->result(), int(QDialog::Rejected));
    // A stopped run resets the progress bar to 0 and reports fewer than a whole colour run's
    // positions.
    QCOMPARE(positions.back(), 0);
    QVERIFY(positions.size() < 8);
    QVERIFY(!Dialog->Running());
    QVERIFY(Dialog->BitBRestore->isEnabled());
    QVERIFY(Dialog->Panel1->isEnabled());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(Boxes.empty());

    // Esc stops a run the same way; then a whole run closes with OK.
    positions.clear();
    // The first handler is removed so it does not cancel the next runs at 28.
    disconnect(Dialog->ProgBar1, nullptr, this, nullptr);
    connect(Dialog->ProgBar1, &QProgressBar::valueChanged, this, [&](int value) {
      // Escape is queued at 24 the same way, stopping the second run.
      if (value == 24) QTimer::singleShot(0, Dialog.get(), [this] { QTest::keyClick(Dialog.get(), Qt::Key_Escape); });
    });
    Dialog->BitBRestore->click();
    QVERIFY(Dialog->isVisible());
    disconnect(Dialog->ProgBar1, nullptr, this, nullptr);
    // With no handler left, this third run completes and the dialog is accepted.
    Dialog->BitBRestore->click();
    QCOMPARE(Dialog->result(), int(QDialog::Accepted));
    // The host has received three requests in all by the end of the three runs.
    QCOMPARE(Host->Requests.size(), size_t(3));
  }
};

QTEST_MAIN(Ir_restoreTest)
#include "Ir_restoreTest.moc"
