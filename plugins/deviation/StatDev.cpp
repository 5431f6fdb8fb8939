/*
 * Runs the deviation dialog: Ok loads both picture files, checks them as a pair and shows their
 * standard and maximum deviation. For a 24-bit pair the chosen channel is first copied into X8 and
 * Y8, and picking another channel measures again. Measuring runs on the GUI thread and
 * ProgressQuery lets queued events in, so reject and closeEvent during a run only raise FCancel
 * and FCloseAfterMeasuring. The handler that started Measure then closes the dialog once it
 * returns.
 */
#include "StatDev.h"

#include "plugins/shared/PictureFiles.h"

#include "Biggraphics/Errors.h"
#include "imaging/RGBChan.h"
#include "imaging/Stat.h"
#include "ui/DialogParts.h"
#include "ui/Help.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

namespace {

const char* const SSection = "TStat2";

}  // namespace

// Each "\t\r" pair in the message becomes a line break before the box is shown.
std::function<void(QWidget*, const QString&)> TStat2::ShowError = [](QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, "Standard Deviation of Two Images", QString(text).replace("\t\r", "\n"));
};

TStat2::TStat2(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowCloseButtonHint) {
  setObjectName("Stat2");
  setWindowTitle("Standard Deviation of Two Images");

  FilenameEdit1 = new TFilenameEdit(this, PictureFileFilters());
  FilenameEdit1->setObjectName("FilenameEdit1");
  FilenameEdit2 = new TFilenameEdit(this, PictureFileFilters());
  FilenameEdit2->setObjectName("FilenameEdit2");
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->addItems({"Brightness", "Red", "Green", "Blue"});
  // Enabled only once Button1Click has read a 24-bit pair; other formats have no channels to
  // choose.
  ComboBox1->setEnabled(false);
  Label3 = new QLabel(this);
  Label3->setObjectName("Label3");
  Label4 = new QLabel(this);
  Label4->setObjectName("Label4");
  for (QLabel* value : {Label3, Label4}) {
    value->setFrameShape(QFrame::StyledPanel);
    value->setMinimumWidth(110);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  }

  auto* grid = new QGridLayout;
  grid->addWidget(NewCaption("First file", FilenameEdit1, this), 0, 0);
  grid->addWidget(FilenameEdit1, 0, 1, 1, 3);
  grid->addWidget(NewCaption("Second file", FilenameEdit2, this), 1, 0);
  grid->addWidget(FilenameEdit2, 1, 1, 1, 3);
  grid->addWidget(NewCaption("Channel:", ComboBox1, this), 2, 0);
  grid->addWidget(ComboBox1, 2, 1);
  grid->addWidget(new QLabel("Standard Deviation", this), 3, 0);
  grid->addWidget(Label3, 3, 1);
  grid->addWidget(new QLabel("Maximum Deviation", this), 4, 0);
  grid->addWidget(Label4, 4, 1);
  grid->setColumnStretch(3, 1);

  const TOkCancelRow row = NewOkCancelRow(this);
  Button1 = row.Button1;
  Button2 = row.Button2;
  ProgressBar1 = row.ProgressBar1;
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  row.Layout->addWidget(NewHelpButton(this, "deviation"));
  layout->addLayout(row.Layout);
  resize(460, sizeHint().height());

  connect(Button1, &QPushButton::clicked, this, &TStat2::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TStat2::reject);
  connect(ComboBox1, &QComboBox::activated, this, &TStat2::ComboBox1Click);
  connect(FilenameEdit1, &TFilenameEdit::Change, this, &TStat2::FilenameEditChange);
  connect(FilenameEdit2, &TFilenameEdit::Change, this, &TStat2::FilenameEditChange);

  // Only the two file names are kept between runs, not the window's placement.
  FormStorage = std::make_unique<TFormStorage>(this, HostIniFileName(), SSection);
  FormStorage->StorePlacement = false;
  FormStorage->AddProperty("FilenameEdit1", "FileName", "FileName");
  FormStorage->AddProperty("FilenameEdit2", "FileName", "FileName");
  FormStorage->Restore();
  // Puts the dialog into its unmeasured state after the restored names: channel list off, figures
  // empty, no images.
  FilenameEditChange();
}

TStat2::~TStat2() { FormStorage->Save(); }

void TStat2::Button1Click() {
  // An Ok reached again through ProgressQuery's event loop while a pair is measured is ignored.
  if (FMeasuring) return;
  FCancel = false;
  try {
    // Read afresh at every Ok: the figures are always those of the files named now.
    X.reset();
    Y.reset();
    // Any exception from loading or CheckImagePair ends in the catch, which drops both images so
    // ComboBox1Click finds nothing to measure.
    X = LoadPictureFile(FilenameEdit1->FileName().toStdString());
    Y = LoadPictureFile(FilenameEdit2->FileName().toStdString());
    CheckImagePair(*X, *Y);
    if (X->GetPixelFormat() == pf24bit) ComboBox1->setEnabled(true);
    Measure();
  } catch (const std::exception& error) {
    X.reset();
    Y.reset();
    ShowError(this, QString::fromStdString(error.what()));
  }
  ProgressBar1->setValue(0);
  // A close asked for during the run is carried out here, after Measure has returned; the base
  // reject closes at once.
  if (FCloseAfterMeasuring) QDialog::reject();
}

void TStat2::ComboBox1Click() {
  // Re-measures only a pair already read by Ok; a channel chosen before that applies at the next
  // Ok.
  if (FMeasuring || !X || !Y || X->GetPixelFormat() != pf24bit) return;
  FCancel = false;
  Measure();
  ProgressBar1->setValue(0);
  if (FCloseAfterMeasuring) QDialog::reject();
}

void TStat2::FilenameEditChange() {
  ComboBox1->setEnabled(false);
  ShowFigures(QString(), QString());
  X.reset();
  Y.reset();
}

bool TStat2::Measure() {
  const TBigBitmap* x = X.get();
  const TBigBitmap* y = Y.get();
  const TPixelFormat format = X->GetPixelFormat();
  FMeasuring = true;
  Button1->setEnabled(false);
  ComboBox1->setEnabled(false);
  if (format == pf24bit) {
    // The index is cast straight to TMeasuredChannel, so the list's order Brightness, Red, Green,
    // Blue must match that type; -1 (no current item) becomes 0.
    const auto channel = static_cast<TMeasuredChannel>(std::max(0, ComboBox1->currentIndex()));
    // Kept from one measurement to the next: a pair of the same size reuses their stores.
    if (!X8) X8 = std::make_unique<TBigBitmap>();
    if (!Y8) Y8 = std::make_unique<TBigBitmap>();
    MeasuredChannelImage(*X, *X8, channel);
    MeasuredChannelImage(*Y, *Y8, channel);
    x = X8.get();
    y = Y8.get();
  }
  TDeviationResult result;
  // ProgressQuery gets this dialog as its context and is polled during the run; done is false when
  // it answered cancel.
  const bool done = ImageDeviation(*x, *y, result, &TStat2::ProgressQuery, this);
  FMeasuring = false;
  Button1->setEnabled(true);
  // A file named anew while measuring leaves the figures cleared.
  const bool current = X != nullptr;
  ComboBox1->setEnabled(current && format == pf24bit);
  if (!done || !current) return false;
  // Formatted with the peak value of the source format, even when channel images were measured.
  const TDeviationText text = DeviationText(result, PeakValue(format));
  ShowFigures(QString::fromStdString(text.StdDeviation), QString::fromStdString(text.MaxDeviation));
  return true;
}

void TStat2::ShowFigures(const QString& deviation, const QString& maximum) {
  Label3->setText(deviation);
  Label4->setText(maximum);
}

bool TStat2::ProgressQuery(void* context) {
  auto* self = static_cast<TStat2*>(context);
  // Read before events run: a Cancel handled during this call is answered at the next query.
  const bool cancel = self->FCancel;
  // Clamped so the bar stays full on runs with more steps than its maximum.
  self->ProgressBar1->setValue(std::min(self->ProgressBar1->value() + 1, self->ProgressBar1->maximum()));
  QCoreApplication::processEvents();
  return cancel;
}

void TStat2::reject() {
  FCancel = true;
  // The dialog goes once the measurement has unwound.
  if (FMeasuring) {
    FCloseAfterMeasuring = true;
    return;
  }
  QDialog::reject();
}

// Closing the window during a run is refused and turned into the same deferred cancel and close.
void TStat2::closeEvent(QCloseEvent* event) {
  if (FMeasuring) {
    FCancel = true;
    FCloseAfterMeasuring = true;
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}
