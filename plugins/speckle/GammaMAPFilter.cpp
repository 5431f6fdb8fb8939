/*
 * Builds the Gamma-MAP dialog in code, keeps its window edits checked against the source size, and
 * runs the filter for both the confirmation and the preview. The constructor wraps the host's
 * bitmap, builds and connects the controls, hides colour-only parts for gray images and restores
 * saved window sizes. The first show reads the host's selection into FTile and sets the edits'
 * maxima. Ok asks the host for a result image and then runs RunFilter into it. RunFilter disables
 * the controls and steps the bars through callbacks that pump events and read FCancelled, which
 * Cancel, Escape and closing set.
 */
#include "GammaMAPFilter.h"

#include "Preview.h"
#include "SpeckleParameters.h"

#include "plugins/shared/ParFile.h"
#include "plugins/shared/ResultImage.h"
#include "ui/DialogParts.h"
#include "ui/Help.h"
#include "ui/NumberEdit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char* const Caption = "Gamma-MAP Filter";
const char* const ParFilter = "Saved Parameters (*.par)";

// Every window edit starts at 5 and steps by 2, so the arrow keys move an odd value to the next
// odd value.
QSpinBox* NewWindowEdit(QWidget* parent, const char* name, const QString& accessibleName) {
  auto* edit = new TIntEdit(parent);
  edit->setObjectName(name);
  edit->setAccessibleName(accessibleName);
  edit->setRange(MinWindow, MaxWindow);
  edit->setSingleStep(2);
  edit->setValue(5);
  // A whole number is judged when the field is left: an even one is lowered
  // by 1 and one beyond the range becomes the nearest end. Other text marks
  // the field.
  edit->Correct = [edit](double typed) {
    // The typed value is clamped to 0..maximum before the int cast, so text far outside the range
    // cannot overflow the conversion. CheckedWindow then makes the final value.
    return CheckedWindow(static_cast<int>(std::clamp<double>(typed, 0, edit->maximum())), edit->maximum());
  };
  return edit;
}

// Only the numbered markers are replaced; %p is left for the bar to fill with its percent. For
// example, pass 2 of 3 at 40 reads "Pass 2 of 3: 40%".
QString PassText(int pass, int passes) { return QString("Pass %1 of %2: %p%").arg(pass).arg(passes); }

QCheckBox* NewChannelBox(QWidget* parent, const char* name, const char* caption, const QColor& colour) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  QFont font = box->font();
  font.setBold(true);
  box->setFont(font);
  QPalette palette = box->palette();
  palette.setColor(QPalette::WindowText, colour);
  box->setPalette(palette);
  // Channel boxes start disabled; RGBClick enables them only in per-channel mode.
  box->setEnabled(false);
  return box;
}

}  // namespace

TGammaMAP::TShowBox TGammaMAP::ShowBox = [](QWidget* parent, const QString& text, const QString& caption) {
  QMessageBox::information(parent, caption, text);
};

TGammaMAP::TChooseFile TGammaMAP::ChooseFile = [](QWidget* parent, bool save) {
  QFileDialog dialog(parent);
  dialog.setNameFilter(ParFilter);
  dialog.setDefaultSuffix("par");
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // An empty string means the dialog was cancelled or gave no file, and every caller stops on it.
  return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                 : QString();
};

// These are static, so the last confirmed run's name and comment are still there after the dialog
// is destroyed.
std::string TGammaMAP::RunName;
std::string TGammaMAP::RunComment;

TGammaMAP::TGammaMAP(QWidget* parent, HBITMAP source, HWND mainWindow, std::string settingsFile)
    : QDialog(parent),
      SourceImage(std::make_unique<TBigBitmap>()),
      MainWindow(mainWindow),
      SettingsFile(std::move(settingsFile)) {
  // The handle is set before AdaptLayout and the storage choice below, both of which read the
  // pixel format.
  SourceImage->SetHandle(source);
  CreateControls();
  AdaptLayout();
  const TPixelFormat format = SourceImage->GetPixelFormat();
  // Pixel formats other than 8, 16 and 24 bits get no storage, so nothing is restored or saved for
  // them.
  if (format == pf24bit) {
    FormStorage2 = MakeStorage(SettingsFile);
    FormStorage2->Restore();
  } else if (format == pf8bit || format == pf16bit) {
    FormStorage1 = MakeStorage(SettingsFile);
    FormStorage1->Restore();
  }
}

TGammaMAP::~TGammaMAP() {
  FPreview.reset();
  // Saving in the destructor keeps the window sizes however the dialog ends, by Ok or by Cancel.
  if (FormStorage1) FormStorage1->Save();
  if (FormStorage2) FormStorage2->Save();
}

void TGammaMAP::CreateControls() {
  setObjectName("GammaMAP");
  setWindowTitle(Caption);
  setWindowFlag(Qt::Tool);
  auto* layout = new QVBoxLayout(this);

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  auto* boxes = new QHBoxLayout(Panel1);
  RGB = new QCheckBox("RGB", Panel1);
  RGB->setObjectName("RGB");
  r = NewChannelBox(Panel1, "r", "R", Qt::red);
  g = NewChannelBox(Panel1, "g", "G", Qt::darkGreen);
  b = NewChannelBox(Panel1, "b", "B", Qt::blue);
  for (QWidget* box : {static_cast<QWidget*>(RGB), static_cast<QWidget*>(r), static_cast<QWidget*>(g),
                       static_cast<QWidget*>(b)})
    boxes->addWidget(box);
  layout->addWidget(Panel1);

  GroupBox1 = new QGroupBox("Window", this);
  GroupBox1->setObjectName("GroupBox1");
  auto* single = new QFormLayout(GroupBox1);
  SpinEdit7 = NewWindowEdit(GroupBox1, "SpinEdit7", "Window X");
  SpinEdit8 = NewWindowEdit(GroupBox1, "SpinEdit8", "Window Y");
  single->addRow("X:", SpinEdit7);
  single->addRow("Y:", SpinEdit8);
  layout->addWidget(GroupBox1);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  // The tab pages hold SpinEdit1–6 in pairs, X before Y: R gets 1 and 2, G gets 3 and 4, B gets 5
  // and 6. WindowEdit, Params and Button4Click all rely on this order.
  QSpinBox** edits[6] = {&SpinEdit1, &SpinEdit2, &SpinEdit3, &SpinEdit4, &SpinEdit5, &SpinEdit6};
  const char* names[6] = {"SpinEdit1", "SpinEdit2", "SpinEdit3", "SpinEdit4", "SpinEdit5", "SpinEdit6"};
  const char* pages[3] = {"R", "G", "B"};
  for (int channel = 0; channel < 3; ++channel) {
    Pages[channel] = new QWidget(PageControl1);
    auto* form = new QFormLayout(Pages[channel]);
    *edits[2 * channel] = NewWindowEdit(Pages[channel], names[2 * channel], QString("Window X of %1").arg(pages[channel]));
    *edits[2 * channel + 1] =
        NewWindowEdit(Pages[channel], names[2 * channel + 1], QString("Window Y of %1").arg(pages[channel]));
    form->addRow("X:", *edits[2 * channel]);
    form->addRow("Y:", *edits[2 * channel + 1]);
    PageControl1->addTab(Pages[channel], pages[channel]);
  }
  // The tabs stay hidden until RGBClick turns on per-channel mode; otherwise GroupBox1's single
  // pair applies.
  PageControl1->hide();
  layout->addWidget(PageControl1);

  auto* iterations = new QHBoxLayout;
  IterLabel = new QLabel("Iteration:", this);
  IterEdit = new TIntEdit(this);
  IterEdit->setObjectName("IterEdit");
  IterLabel->setBuddy(IterEdit);
  IterEdit->setAccessibleName("Iterations");
  IterEdit->setRange(1, MaxIterations);
  IterEdit->setValue(1);
  cbPreview = new QCheckBox("Preview", this);
  cbPreview->setObjectName("cbPreview");
  iterations->addWidget(IterLabel);
  iterations->addWidget(IterEdit);
  iterations->addWidget(cbPreview);
  layout->addLayout(iterations);

  auto* buttons = new QHBoxLayout;
  Button1 = NewButton(this, "Button1", "Ok");
  // As the default button, Ok is the one that Enter presses.
  Button1->setDefault(true);
  Button2 = NewButton(this, "Button2", "Cancel");
  Button3 = NewButton(this, "Button3", "&Default");
  Button4 = NewButton(this, "Button4", "&Load");
  Button5 = NewButton(this, "Button5", "&Save");
  for (QPushButton* button : {Button1, Button2, Button3, Button4, Button5}) buttons->addWidget(button);
  buttons->addWidget(NewHelpButton(this, "speckle"));
  layout->addLayout(buttons);

  // There is one bar per channel; AdaptLayout hides bars 2 and 3 for gray images.
  QProgressBar** bars[3] = {&ProgressBar1, &ProgressBar2, &ProgressBar3};
  for (int k = 0; k < 3; ++k) {
    *bars[k] = new QProgressBar(this);
    (*bars[k])->setObjectName(QString("ProgressBar%1").arg(k + 1));
    (*bars[k])->setRange(0, 100);
    (*bars[k])->setValue(0);
    layout->addWidget(*bars[k]);
  }

  // Leaving any of the eight window edits snaps its value with CheckEdit against the edit's
  // current maximum.
  for (int k = 1; k <= 8; ++k)
    connect(WindowEdit(k), &QSpinBox::editingFinished, this, [this, k] { CheckEdit(WindowEdit(k)); });
  // The preview follows the window sizes and the iterations; changes that
  // come quickly (arrow keys held) are taken together.
  FPreviewTimer.setSingleShot(true);
  FPreviewTimer.setInterval(150);
  connect(&FPreviewTimer, &QTimer::timeout, this, &TGammaMAP::RefreshPreview);
  // Index 9 stands for IterEdit. Every value change restarts the single-shot timer, so
  // RefreshPreview runs once, 150 ms after the last change.
  for (int k = 1; k <= 9; ++k)
    connect(k <= 8 ? WindowEdit(k) : IterEdit, &QSpinBox::valueChanged, this, [this] { FPreviewTimer.start(); });
  connect(RGB, &QCheckBox::clicked, this, &TGammaMAP::RGBClick);
  QCheckBox* channels[3] = {r, g, b};
  for (int channel = 0; channel < 3; ++channel)
    connect(channels[channel], &QCheckBox::clicked, this, [this, channel] { ChannelClick(channel); });
  connect(cbPreview, &QCheckBox::clicked, this, &TGammaMAP::cbPreviewClick);
  connect(Button1, &QPushButton::clicked, this, &TGammaMAP::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TGammaMAP::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TGammaMAP::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TGammaMAP::Button4Click);
  connect(Button5, &QPushButton::clicked, this, &TGammaMAP::Button5Click);
}

// Gray images need one window and one progress bar; colour images show the
// mode boxes and all three bars. Hidden controls give up their room.
void TGammaMAP::AdaptLayout() {
  const TPixelFormat format = SourceImage->GetPixelFormat();
  if (format == pf8bit || format == pf16bit) {
    Panel1->hide();
    ProgressBar2->hide();
    ProgressBar3->hide();
  }
  adjustSize();
}

std::unique_ptr<TFormStorage> TGammaMAP::MakeStorage(const std::string& fileName) {
  const TPixelFormat format = SourceImage->GetPixelFormat();
  auto storage = std::make_unique<TFormStorage>(this, fileName, SpeckleSection(format));
  storage->StorePlacement = false;
  // A 24-bit image stores all eight window edits; an 8- or 16-bit image stores only SpinEdit7 and
  // SpinEdit8. The section also depends on the format, so each kind keeps its own sizes.
  for (int k = format == pf24bit ? 1 : 7; k <= 8; ++k)
    storage->AddProperty(QString("SpinEdit%1").arg(k), "value", "Value");
  return storage;
}

QSpinBox* TGammaMAP::WindowEdit(int index) const {
  QSpinBox* const edits[8] = {SpinEdit1, SpinEdit2, SpinEdit3, SpinEdit4, SpinEdit5, SpinEdit6, SpinEdit7, SpinEdit8};
  // The index must be 1 to 8: 1–6 are the R, G, B pairs and 7–8 the single window. Odd indices are
  // X edits and even indices are Y edits.
  return edits[index - 1];
}

void TGammaMAP::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first show runs FormShow, so hiding and showing the dialog again keeps the tile and
  // the maxima.
  if (!FShown) {
    FShown = true;
    FormShow();
  }
}

void TGammaMAP::FormShow() {
  const int width = SourceImage->GetWidth();
  const int height = SourceImage->GetHeight();
  const TSelectionCorners c = AskSelectionCorners(MainWindow);
  // The host may answer the corners in any order, so each pair is sorted first.
  FTile = {std::min(c.Left, c.Right), std::min(c.Top, c.Bottom), std::max(c.Left, c.Right), std::max(c.Top, c.Bottom)};
  // A selection with no width or no height means the whole image. This includes the all-zero
  // answer given without an active image window. For example, corners (10,5) and (10,40) share x,
  // so the tile becomes (0,0,w−1,h−1).
  if (FTile.Left == FTile.Right || FTile.Top == FTile.Bottom) FTile = {0, 0, width - 1, height - 1};
  // Only Right and Bottom are clamped into the image; Left and Top are then pulled down to them.
  // For example, Left 900 and Right 950 in an 800-wide image both become 799.
  FTile.Right = std::clamp(FTile.Right, 0, width - 1);
  FTile.Bottom = std::clamp(FTile.Bottom, 0, height - 1);
  FTile.Left = std::min(FTile.Left, FTile.Right);
  FTile.Top = std::min(FTile.Top, FTile.Bottom);
  // Odd indices are X edits and get a maximum from the width; even ones get it from the height.
  for (int k = 1; k <= 8; ++k) WindowEdit(k)->setMaximum(WindowMaximum(k % 2 == 1 ? width : height));
  // Restored or default values are checked again against the new maxima.
  CheckEdits();
  if (SourceImage->GetPixelFormat() == pf16bit) {
    // The preview shows the image as the host's window does.
    const intptr_t shown = AskDisplayWindow(MainWindow);
    // Without a value window FShownView stays null, and the preview shows the image by its bit
    // mask.
    if (IsValueWindow(shown)) {
      int centre = WindowCentreOf(shown);
      int width = WindowWidthOf(shown);
      FShownView = std::make_shared<const TValueView>(WindowView(*SourceImage, WindowKindOf(shown), centre, width));
    }
  }
}

void TGammaMAP::CheckEdit(QSpinBox* edit) { edit->setValue(CheckedWindow(edit->value(), edit->maximum())); }

void TGammaMAP::CheckEdits() {
  for (int k = 1; k <= 8; ++k) {
    // Text still being typed is judged first, as leaving the field does.
    static_cast<TIntEdit*>(WindowEdit(k))->Commit();
    CheckEdit(WindowEdit(k));
  }
}

TSpeckleParams TGammaMAP::Params() const {
  TSpeckleParams params;
  // Both the single window and the three channel pairs are always filled. PerChannel, true only
  // for a 24-bit source with RGB checked, tells which set applies.
  params.Window = {SpinEdit7->value(), SpinEdit8->value()};
  for (int channel = 0; channel < 3; ++channel)
    params.ChannelWindows[channel] = {WindowEdit(2 * channel + 1)->value(), WindowEdit(2 * channel + 2)->value()};
  params.Iterations = IterEdit->value();
  params.PerChannel = SourceImage->GetPixelFormat() == pf24bit && RGB->isChecked();
  params.Channels[scRed] = r->isChecked();
  params.Channels[scGreen] = g->isChecked();
  params.Channels[scBlue] = b->isChecked();
  return params;
}

void TGammaMAP::SetProcessing(bool processing) {
  FProcessing = processing;
  // Only direct children are visited: the boxes and edits inside Panel1, GroupBox1 and the tab
  // pages follow their parents' state. Cancel and the bars stay enabled so the run can be stopped
  // and followed.
  for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (control != Button2 && !qobject_cast<QProgressBar*>(control)) control->setEnabled(!processing);
  // While disabled, the preview's event filter passes the mouse on, so no drag starts during a
  // run.
  if (FPreview) FPreview->setEnabled(!processing);
}

void TGammaMAP::ResetProgress() {
  // Clearing FCancelled here readies the flag for the next run, including one the preview starts.
  FCancelled = false;
  for (QProgressBar* bar : {ProgressBar1, ProgressBar2, ProgressBar3}) {
    bar->setValue(0);
    bar->setFormat("%p%");
  }
}

bool TGammaMAP::RunFilter(const TBigBitmap& source, TBigBitmap& result, const TTile& tile) {
  CheckEdits();
  const TSpeckleParams params = Params();
  // A bar of passes shows the pass under way and how far it got: with many
  // passes a bar over the whole run would hardly move.
  for (QProgressBar* bar : {ProgressBar1, ProgressBar2, ProgressBar3}) bar->setRange(0, 100);
  SetProcessing(true);
  QProgressBar* const bars[3] = {ProgressBar1, ProgressBar2, ProgressBar3};
  const bool complete = GammaMAPFilter(
      source, result, tile, params,
      [&](int bar) {
        // Bar numbers from the filter are clamped to 1..3, so an out-of-range number lands on the
        // first or last bar.
        QProgressBar* progress = bars[std::clamp(bar, 1, 3) - 1];
        progress->setValue(std::min(progress->value() + 1, progress->maximum()));
        // Pumping events lets Cancel, Escape or closing set FCancelled mid-run; returning the flag
        // asks the filter to stop.
        QCoreApplication::processEvents();
        return FCancelled;
      },
      [&](int bar, int pass) {
        QProgressBar* progress = bars[std::clamp(bar, 1, 3) - 1];
        progress->setValue(0);
        progress->setFormat(PassText(pass, params.Iterations));
        QCoreApplication::processEvents();
      });
  // A run that reports it did not complete counts as cancelled even when the flag was never set.
  const bool cancelled = FCancelled || !complete;
  // The bars and the flag are reset before the controls come back, whether the run finished or
  // not.
  ResetProgress();
  SetProcessing(false);
  return !cancelled;
}

std::unique_ptr<TBigBitmap> TGammaMAP::RequestResult() {
  TRequestedImage request = RequestResultImage(MainWindow, SourceImage->GetPixelFormat(), SourceImage->GetWidth(),
                                               SourceImage->GetHeight());
  // Every outcome but Made shows its message, and the pointer returned is then null.
  if (request.Outcome != TResultRequest::Made)
    ShowBox(this, QString::fromStdString(ResultRequestText(request.Outcome)), Caption);
  return std::move(request.Image);
}

void TGammaMAP::Button1Click() {
  // Ok does nothing while a run holds FProcessing, whether the run is its own or the preview's.
  if (FProcessing || RefuseBadNumbers(this)) return;
  CheckEdits();
  // The result image is asked for before the run; if the host refuses, the dialog stays open.
  const std::unique_ptr<TBigBitmap> result = RequestResult();
  if (!result) return;
  const TSpeckleParams params = Params();
  // The name and comment come from the same checked parameters that RunFilter reads next.
  RunName = SpeckleName(params.Iterations);
  RunComment = SpeckleComment(SourceImage->GetPixelFormat(), SourceImage->GetWidth(), SourceImage->GetHeight(),
                              FTile, params);
  // Only a complete run accepts. After a cancelled run the dialog stays open, and the result
  // wrapper is freed when it goes out of scope.
  if (RunFilter(*SourceImage, *result, FTile)) accept();
}

void TGammaMAP::Button2Click() {
  // During a run, Cancel only sets the flag the progress callbacks read. RunFilter then returns
  // and the dialog stays open.
  if (FProcessing)
    FCancelled = true;
  else
    reject();
}

void TGammaMAP::keyPressEvent(QKeyEvent* event) {
  // Escape would otherwise reject the dialog mid-run; here it only asks the run to stop.
  if (event->key() == Qt::Key_Escape && FProcessing) {
    FCancelled = true;
    return;
  }
  QDialog::keyPressEvent(event);
}

// Closing the window while the filter runs asks the run to stop, as Cancel.
void TGammaMAP::closeEvent(QCloseEvent* event) {
  if (FProcessing) {
    FCancelled = true;
    // Ignoring the event keeps the window open until RunFilter has returned.
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TGammaMAP::Button3Click() {
  // Every window returns to 5, and CheckEdits then fits that value to each edit's maximum.
  for (int k = 1; k <= 8; ++k) WindowEdit(k)->setValue(5);
  CheckEdits();
}

void TGammaMAP::Button4Click() {
  const QString file = ChooseFile(this, false);
  if (file.isEmpty()) return;
  TSpeckleParams params = Params();
  // params starts as the current values and is filled by reference. A false answer shows the
  // message and leaves every edit as it was.
  if (!LoadSpeckleParameters(file.toStdString(), SourceImage->GetPixelFormat(), SourceImage->GetWidth(),
                             SourceImage->GetHeight(), params)) {
    ShowBox(this, SParametersNotForThisAlgorithm, Caption);
    return;
  }
  // Only the eight window edits are set, not the iterations or the channel boxes. Each change
  // restarts the preview timer.
  SpinEdit7->setValue(params.Window.X);
  SpinEdit8->setValue(params.Window.Y);
  for (int channel = 0; channel < 3; ++channel) {
    WindowEdit(2 * channel + 1)->setValue(params.ChannelWindows[channel].X);
    WindowEdit(2 * channel + 2)->setValue(params.ChannelWindows[channel].Y);
  }
}

void TGammaMAP::Button5Click() {
  const QString file = ChooseFile(this, true);
  if (file.isEmpty()) return;
  // The edits are checked first, so the file gets the values as mended.
  CheckEdits();
  std::string why;
  // A fresh storage on the chosen file writes the same edits, in the same format section, as the
  // settings storage does.
  if (!MakeStorage(file.toStdString())->Save(&why))
    ShowBox(this, QString("The parameters could not be saved to %1: %2").arg(file, QString::fromStdString(why)),
            Caption);
}

void TGammaMAP::RGBClick() {
  const bool perChannel = RGB->isChecked();
  // Per-channel mode swaps the single window for the R, G, B tabs. Turning it on checks all three
  // channels; turning it off disables the boxes again.
  PageControl1->setVisible(perChannel);
  GroupBox1->setVisible(!perChannel);
  for (QCheckBox* box : {r, g, b}) {
    box->setEnabled(perChannel);
    if (perChannel) box->setChecked(true);
  }
  // Every tab is shown again to match the boxes just checked; outside per-channel mode the whole
  // tab widget is hidden anyway.
  for (int channel = 0; channel < 3; ++channel) PageControl1->setTabVisible(channel, true);
  adjustSize();
}

void TGammaMAP::ChannelClick(int channel) {
  QCheckBox* const boxes[3] = {r, g, b};
  // At least one channel stays checked: unchecking the last one checks it again.
  if (!r->isChecked() && !g->isChecked() && !b->isChecked()) boxes[channel]->setChecked(true);
  // Each tab follows its own box.
  PageControl1->setTabVisible(channel, boxes[channel]->isChecked());
}

void TGammaMAP::cbPreviewClick() {
  // Unchecking destroys the preview window. Checking builds a new one, whose position starts again
  // from the tile.
  if (!cbPreview->isChecked()) {
    FPreview.reset();
    return;
  }
  FPreview = std::make_unique<TfmPreview>(this);
  FPreview->Start();
}

void TGammaMAP::RefreshPreview() {
  if (!FPreview) return;
  // A run in progress, from Ok or from the preview, postpones the refresh by restarting the timer
  // instead of dropping it.
  if (FProcessing) {
    FPreviewTimer.start();
    return;
  }
  // A field still holding a bad text waits for its mending.
  for (int k = 1; k <= 9; ++k)
    if (static_cast<TIntEdit*>(k <= 8 ? WindowEdit(k) : IterEdit)->Invalid()) return;
  FPreview->Compute();
}

void TGammaMAP::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  // The preview sits just right of the dialog and is moved along with it.
  if (FPreview) FPreview->Follow();
}
