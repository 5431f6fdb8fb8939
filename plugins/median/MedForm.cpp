/*
 * Runs the spectral median dialog, with parameter fields on a common page or, for a 24-bit source
 * with Using RGB checked, on one tab per chosen channel. Ok parses the fields into a TMedianRun
 * and asks the host through MainWindow for a result image. It then filters the selected region
 * into that image with progress on the bar, leaves the name and comment in MedForm's globals and
 * accepts. The filter runs on the GUI thread and TDialogProgress lets events in, so during a run
 * Cancel and Escape only set FCancel. Field texts live in the host's ini file; Save writes them to
 * a chosen file through the same storage, and Load reads them back by FieldKey.
 */
#include "MedForm.h"

#include "plugins/shared/ParFile.h"
#include "plugins/shared/ResultImage.h"

#include "ui/DialogParts.h"
#include "ui/FormStorage.h"
#include "ui/Help.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace MedForm {
// Filled by RunOnResult for the last run: the plug-in's name and the filter's text followed by
// TileComment's.
std::string MedianName;
std::string MedianComment;
}  // namespace MedForm

// Errors go in a critical box titled "Error", other notes in an information box titled with the
// plug-in's name.
TfrmSpMedAllInOne::TShowBox TfrmSpMedAllInOne::ShowBox = [](QWidget* parent, const QString& text, bool error) {
  if (error)
    QMessageBox::critical(parent, "Error", text);
  else
    QMessageBox::information(parent, SMedianName, text);
};

// Answers the chosen path, or an empty string when the dialog is cancelled; a save may name a new
// file and gets ".par" when typed without a suffix.
TfrmSpMedAllInOne::TChooseFile TfrmSpMedAllInOne::ChooseFile = [](QWidget* parent, bool save) {
  QFileDialog dialog(parent, QString(), QString(), "Saved Parameters (*.par)");
  dialog.setDefaultSuffix("par");
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
};

namespace {

// The run's progress on the dialog's bar; queued events (Cancel, Escape) run
// at every step, and the dialog's cancel flag answers.
class TDialogProgress final : public TMedianProgress {
 public:
  // Holds a reference to the dialog's cancel flag, so it sees Cancel live and must not outlive the
  // flag's owner.
  TDialogProgress(QProgressBar* bar, const bool& cancel) : Bar(bar), Cancel(cancel) {}
  // One step per call, held at the bar's maximum, then the same event run and answer as Poll.
  bool Step() override {
    Bar->setValue(std::min(Bar->maximum(), Bar->value() + 1));
    return Poll();
  }
  bool Poll() override {
    QCoreApplication::processEvents();
    return Cancel;
  }
  bool Cancelled() const override { return Cancel; }
  void SetMaximum(int maximum) override { Bar->setMaximum(maximum); }
  void SetPosition(int position) override { Bar->setValue(position); }

 private:
  QProgressBar* Bar;
  const bool& Cancel;
};

// Indexed by TMedianPage: the tab captions and the accessible-name suffixes; the common page has
// none.
const char* const PageSuffixes[MedianPages] = {"", "B", "G", "R"};

}  // namespace

TfrmSpMedAllInOne::TfrmSpMedAllInOne(QWidget* parent, HBITMAP source, HWND mainWindow)
    : QDialog(parent, Qt::Tool), MainWindow(mainWindow) {
  setObjectName(SMedianSection);
  setWindowTitle(SMedianName);
  SourceImage = std::make_unique<TBigBitmap>();
  SourceImage->SetHandle(source);

  pnlRGB = new QWidget(this);
  pnlRGB->setObjectName("pnlRGB");
  auto* rgbRow = new QHBoxLayout(pnlRGB);
  cbRGB = new QCheckBox("Using RGB", pnlRGB);
  cbRed = new QCheckBox("R", pnlRGB);
  cbGreen = new QCheckBox("G", pnlRGB);
  cbBlue = new QCheckBox("B", pnlRGB);
  rgbRow->addWidget(cbRGB);
  // The channel boxes start checked and disabled; every box, cbRGB too, calls FixAppearance with
  // itself as sender.
  for (auto [box, name] : {std::pair{cbRGB, "cbRGB"}, {cbRed, "cbRed"}, {cbGreen, "cbGreen"}, {cbBlue, "cbBlue"}}) {
    box->setObjectName(name);
    if (box != cbRGB) {
      box->setChecked(true);
      box->setEnabled(false);
      rgbRow->addWidget(box);
    }
    connect(box, &QCheckBox::clicked, this, [this, box = box] { FixAppearance(box); });
  }

  // Each CreatePage call fills that page's row of Fields, which FieldTexts, SetFieldTexts and
  // Storage later walk.
  pnlCommon = CreatePage(mpCommon);
  pnlCommon->setObjectName("pnlCommon");
  pcRGB = new QTabWidget(this);
  pcRGB->setObjectName("pcRGB");
  const std::pair<TMedianPage, const char*> pages[] = {{mpRed, "tabRed"}, {mpGreen, "tabGreen"}, {mpBlue, "tabBlue"}};
  for (auto [page, name] : pages) {
    QWidget* tab = CreatePage(page);
    tab->setObjectName(name);
    pcRGB->addTab(tab, PageSuffixes[page]);
  }

  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setRange(0, 100);
  auto* buttons = new QHBoxLayout;
  const std::pair<QPushButton**, const char*> made[] = {
      {&btnOk, "Ok"}, {&btnCancel, "Cancel"}, {&btnDefault, "Default"}, {&btnLoad, "Load"}, {&btnSave, "Save"}};
  const char* const names[] = {"btnOk", "btnCancel", "btnDefault", "btnLoad", "btnSave"};
  // made and names run in parallel, giving the captions and object names of the same five buttons.
  for (size_t i = 0; i < std::size(made); ++i) {
    *made[i].first = new QPushButton(made[i].second, this);
    (*made[i].first)->setObjectName(names[i]);
    (*made[i].first)->setAutoDefault(false);
    buttons->addWidget(*made[i].first);
  }
  // With every button's auto-default off, Enter presses only btnOk.
  btnOk->setDefault(true);
  buttons->addWidget(NewHelpButton(this, "spectrum-median"));
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  connect(btnDefault, &QPushButton::clicked, this, [this] { btnDefaultClick(); });
  connect(btnLoad, &QPushButton::clicked, this, [this] { btnLoadClick(); });
  connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pnlRGB);
  layout->addWidget(pnlCommon);
  layout->addWidget(pcRGB);
  layout->addWidget(ProgressBar1);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Fields get FormFieldValues' texts first; Restore then overwrites those the ini file holds.
  SetFieldTexts(FormFieldValues());
  FormStorage = Storage(HostIniFileName());
  FormStorage->Restore();
}

TfrmSpMedAllInOne::~TfrmSpMedAllInOne() { FormStorage->Save(); }

QWidget* TfrmSpMedAllInOne::CreatePage(TMedianPage page) {
  auto* panel = new QWidget(this);
  auto* grid = new QGridLayout(panel);
  auto field = [&](TMedianField f) {
    auto* edit = new QLineEdit(panel);
    // Object names come from FieldName(page, f), the same names Storage registers, so the stored
    // entries find their fields.
    edit->setObjectName(QString::fromStdString(FieldName(page, f)));
    Fields[size_t(page)][size_t(f)] = edit;
    return edit;
  };
  // Two two-field groups sit side by side in columns 0 and 1; the threshold takes the column after
  // them.
  int column = 0;
  for (auto [caption, height, width] : {std::tuple{"Filter Window", mfFiltHeight, mfFiltWidth},
                                        std::tuple{"Low Frequency WIndow", mfFreqHeight, mfFreqWidth}}) {
    auto* group = new QGroupBox(caption, panel);
    auto* form = new QGridLayout(group);
    // Named with their group and page, so a screen reader tells the fields apart.
    const QString suffix = page == mpCommon ? QString() : QString(" (page %1)").arg(PageSuffixes[page]);
    QLineEdit* heightField = field(height);
    QLineEdit* widthField = field(width);
    heightField->setAccessibleName(QString(caption) + " Height" + suffix);
    widthField->setAccessibleName(QString(caption) + " Width" + suffix);
    form->addWidget(NewCaption("Height", heightField, group), 0, 0);
    form->addWidget(heightField, 0, 1);
    form->addWidget(NewCaption("Width", widthField, group), 1, 0);
    form->addWidget(widthField, 1, 1);
    grid->addWidget(group, 0, column++);
  }
  auto* threshold = new QGroupBox("Threshold", panel);
  auto* box = new QVBoxLayout(threshold);
  QLineEdit* thresholdField = field(mfThreshold);
  thresholdField->setAccessibleName(QString("Threshold") +
                                    (page == mpCommon ? QString() : QString(" (page %1)").arg(PageSuffixes[page])));
  box->addWidget(thresholdField);
  grid->addWidget(threshold, 0, column);
  return panel;
}

TMedianFieldSet TfrmSpMedAllInOne::FieldTexts() const {
  TMedianFieldSet texts;
  for (int page = 0; page < MedianPages; ++page)
    for (int f = 0; f < MedianFields; ++f) texts[size_t(page)][size_t(f)] = Fields[size_t(page)][size_t(f)]->text().toStdString();
  return texts;
}

void TfrmSpMedAllInOne::SetFieldTexts(const TMedianFieldSet& texts) {
  for (int page = 0; page < MedianPages; ++page)
    for (int f = 0; f < MedianFields; ++f)
      Fields[size_t(page)][size_t(f)]->setText(QString::fromStdString(texts[size_t(page)][size_t(f)]));
}

// Builds a storage of every field's text for any file: the host's ini at construction and a chosen
// parameter file in btnSaveClick.
std::unique_ptr<TFormStorage> TfrmSpMedAllInOne::Storage(const std::string& fileName) {
  auto storage = std::make_unique<TFormStorage>(this, fileName, SMedianSection);
  storage->StorePlacement = false;
  for (int page = 0; page < MedianPages; ++page)
    for (int f = 0; f < MedianFields; ++f)
      storage->AddProperty(QString::fromStdString(FieldName(TMedianPage(page), TMedianField(f))), "text", "Text");
  return storage;
}

void TfrmSpMedAllInOne::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // FormActivate runs on the first show only, not each time the dialog is shown again.
  if (!Activated) {
    Activated = true;
    FormActivate();
  }
}

void TfrmSpMedAllInOne::FormActivate() {
  // Without a 24-bit source the RGB controls are hidden, and FixAppearance then shows the common
  // page.
  if (SourceImage->GetPixelFormat() != pf24bit) {
    pcRGB->hide();
    pnlRGB->hide();
  }
  FixAppearance(nullptr);
}

void TfrmSpMedAllInOne::FixAppearance(QCheckBox* sender) {
  const bool rgb = cbRGB->isChecked() && SourceImage->GetPixelFormat() == pf24bit;
  QCheckBox* channels[] = {cbRed, cbGreen, cbBlue};
  for (QCheckBox* box : channels) box->setEnabled(cbRGB->isChecked());
  // Keeps one channel chosen: with Using RGB checked and R and G off, unchecking B checks it
  // again.
  if (sender != nullptr && sender != cbRGB && !cbRed->isChecked() && !cbGreen->isChecked() && !cbBlue->isChecked())
    sender->setChecked(true);
  // Tab i follows channels[i], in the tab order Red, Green, Blue made by the constructor.
  for (int tab = 0; tab < 3; ++tab) pcRGB->setTabVisible(tab, channels[tab]->isChecked());
  pcRGB->setVisible(rgb);
  pnlCommon->setVisible(!rgb);
}

void TfrmSpMedAllInOne::btnOkClick() {
  if (FRunning) return;
  TMedianRun run;
  try {
    // The channel flags go in blue, green, red order.
    run = MakeMedianRun(FieldTexts(), cbRGB->isChecked(),
                        {cbBlue->isChecked(), cbGreen->isChecked(), cbRed->isChecked()});
  } catch (const Exception& e) {
    // A bad field: nothing is asked of the host.
    ShowBox(this, QString::fromStdString(e.what()), true);
    return;
  }
  FCancel = false;
  FRunning = true;
  // The result image matches the source's format, width and height; it is asked for before any
  // filtering.
  TRequestedImage request = RequestResultImage(MainWindow, SourceImage->GetPixelFormat(), SourceImage->GetWidth(),
                                                SourceImage->GetHeight());
  // Any other outcome is reported with ResultRequestText and nothing is run.
  if (request.Outcome == TResultRequest::Made) {
    ResultImage = std::move(request.Image);
    RunOnResult(run);
  } else {
    ShowBox(this, QString::fromStdString(ResultRequestText(request.Outcome)), true);
  }
  FRunning = false;
  // Accepted only when a result image exists and the run was not cancelled.
  if (ResultImage && !FCancel) accept();
}

void TfrmSpMedAllInOne::RunOnResult(const TMedianRun& run) {
  // The filtered region is built from the host's current selection corners and the source size.
  const TSelectionCorners corners = AskSelectionCorners(MainWindow);
  const int width = SourceImage->GetWidth(), height = SourceImage->GetHeight();
  const TRect r = RegionFromCorners(corners.Left, corners.Top, corners.Right, corners.Bottom, width, height);
  SetRunning(true);
  MedForm::MedianName = SMedianName;
  try {
    TDialogProgress progress(ProgressBar1, FCancel);
    // The comment is the filter's own text followed by TileComment's text for the region and image
    // size.
    MedForm::MedianComment = RunFilter(*SourceImage, *ResultImage, r, run, progress) +
                             TileComment(r.Left, r.Top, r.Right, r.Bottom, width, height);
  } catch (const Exception& e) {
    ShowBox(this, QString::fromStdString(e.what()), true);
    ResultImage.reset();
  }
  // A stopped run leaves nothing to show on the bar.
  if (FCancel) ProgressBar1->setValue(0);
  SetRunning(false);
}

void TfrmSpMedAllInOne::SetRunning(bool running) {
  // Only Cancel (and Escape) act while the filter runs.
  for (QWidget* control : {static_cast<QWidget*>(pnlRGB), static_cast<QWidget*>(pnlCommon),
                           static_cast<QWidget*>(pcRGB), static_cast<QWidget*>(btnOk), static_cast<QWidget*>(btnDefault),
                           static_cast<QWidget*>(btnLoad), static_cast<QWidget*>(btnSave)})
    control->setEnabled(!running);
}

void TfrmSpMedAllInOne::reject() {
  // During a run Cancel and Escape only raise the flag that TDialogProgress answers at its next
  // step or poll, and btnOkClick then skips accept, leaving the dialog open.
  if (FRunning) {
    FCancel = true;
    return;
  }
  QDialog::reject();
}

void TfrmSpMedAllInOne::btnCancelClick() { reject(); }

// Only the fields change; the stored settings are written at destruction as usual.
void TfrmSpMedAllInOne::btnDefaultClick() { SetFieldTexts(DefaultFieldValues()); }

void TfrmSpMedAllInOne::btnSaveClick() {
  const QString file = ChooseFile(this, true);
  if (file.isEmpty()) return;
  std::string error;
  // Written through the same storage as the ini, so the file holds SMedianSection with every
  // field's text; Save fills error on failure.
  if (!Storage(file.toStdString())->Save(&error))
    ShowBox(this, "The parameters could not be written to " + file + ": " + QString::fromStdString(error), true);
}

void TfrmSpMedAllInOne::btnLoadClick() {
  const QString file = ChooseFile(this, false);
  if (file.isEmpty()) return;
  std::vector<std::string> keys;
  for (int page = 0; page < MedianPages; ++page)
    for (int f = 0; f < MedianFields; ++f) keys.push_back(FieldKey(TMedianPage(page), TMedianField(f)));
  // An empty answer is reported with SParametersNotForThisAlgorithm as a note, not an error.
  const auto values = ReadParameterFile(file.toStdString(), SMedianSection, keys);
  if (!values) {
    ShowBox(this, SParametersNotForThisAlgorithm, false);
    return;
  }
  for (int page = 0; page < MedianPages; ++page)
    for (int f = 0; f < MedianFields; ++f) {
      const auto found = values->find(FieldKey(TMedianPage(page), TMedianField(f)));
      // Keys missing from the file leave their fields as they are.
      if (found != values->end()) Fields[size_t(page)][size_t(f)]->setText(QString::fromStdString(found->second));
    }
}
