/*
 * A dialog that reads a destination and a source picture file and pools the source into a new host
 * image. The constructor builds the widgets and restores their values from the host's ini file;
 * the destructor saves them. Button1Click calls Run and decides from Started whether a failure
 * keeps the dialog open or closes it. Run checks the numbers, files and grid before setting
 * Started and asking the host for the result image, so only failures after that point close the
 * dialog.
 */
#include "ImagePooling.h"

#include "plugins/shared/PictureFiles.h"
#include "plugins/shared/ResultImage.h"

#include "Biggraphics/Errors.h"
#include "imaging/Stat.h"
#include "imaging/geometry.h"
#include "ui/DialogParts.h"
#include "ui/Help.h"
#include "ui/NumberEdit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

#include <climits>

namespace {

const char* const SSection = "TImagePoolingWithStep";

const char* const SUnchangedCopy =
    "No source pixel lands on the destination with these starts and steps: the result would be an unchanged "
    "copy of the destination.";

}  // namespace

std::function<void(QWidget*, const QString&)> TImagePoolingWithStep::ShowError = [](QWidget* parent,
                                                                                    const QString& text) {
  // Each tab-and-carriage-return pair in the text becomes a line break in the box.
  QMessageBox::critical(parent, "Pooling with Step", QString(text).replace("\t\r", "\n"));
};

int FieldInteger(const QString& text) {
  bool ok = false;
  // Blanks are trimmed first: " 12 " gives 12, while "1.5" or a value beyond int leaves ok false
  // and throws.
  const int value = text.trimmed().toInt(&ok);
  if (!ok) throw Exception("'" + text.toStdString() + "' is not a valid integer value");
  return value;
}

TImagePoolingWithStep::TImagePoolingWithStep(QWidget* parent, HWND mainWindow)
    : QDialog(parent, Qt::Tool), FMainWindow(mainWindow) {
  setObjectName("ImagePoolingWithStep");
  setWindowTitle("Pooling with Step");

  auto* images = new QGroupBox("Images", this);
  FilenameEdit1 = new TFilenameEdit(images, PictureFileFilters());
  FilenameEdit1->setObjectName("FilenameEdit1");
  FilenameEdit2 = new TFilenameEdit(images, PictureFileFilters());
  FilenameEdit2->setObjectName("FilenameEdit2");
  auto* files = new QGridLayout(images);
  files->addWidget(NewCaption("Destination:", FilenameEdit1, images), 0, 0);
  files->addWidget(FilenameEdit1, 0, 1);
  files->addWidget(NewCaption("Source:", FilenameEdit2, images), 1, 0);
  files->addWidget(FilenameEdit2, 1, 1);
  files->setColumnStretch(1, 1);

  auto* start = new QGroupBox("Start Pixel Coordinates on the Target Image", this);
  // Start fields take any int, negative included, and default to 0.
  auto spin = [start](const char* name) {
    auto* box = new TIntEdit(start);
    box->setObjectName(name);
    box->setRange(INT_MIN, INT_MAX);
    box->setValue(0);
    return box;
  };
  // Steps are free text, parsed by FieldInteger only when Ok is pressed, so bad text is reported
  // then instead of being blocked while typing.
  auto step = [start](const char* name) {
    auto* field = new QLineEdit("0", start);
    field->setObjectName(name);
    return field;
  };
  edtTop = spin("edtTop");
  edtLeft = spin("edtLeft");
  edtStepHorizontal = step("edtStepHorizontal");
  edtStepVertical = step("edtStepVertical");
  auto* grid = new QGridLayout(start);
  // The step fields have no caption of their own, only the shared "Step" label above their column.
  edtStepHorizontal->setAccessibleName("Column step");
  edtStepVertical->setAccessibleName("Row step");
  grid->addWidget(new QLabel("Step", start), 0, 2);
  grid->addWidget(NewCaption("Top:", edtTop, start), 1, 0);
  grid->addWidget(edtTop, 1, 1);
  grid->addWidget(edtStepHorizontal, 1, 2);
  grid->addWidget(NewCaption("Left:", edtLeft, start), 2, 0);
  grid->addWidget(edtLeft, 2, 1);
  grid->addWidget(edtStepVertical, 2, 2);

  const TOkCancelRow row = NewOkCancelRow(this);
  Button1 = row.Button1;
  Button2 = row.Button2;
  ProgressBar1 = row.ProgressBar1;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(images);
  layout->addWidget(start);
  row.Layout->addWidget(NewHelpButton(this, "pooling-with-step"));
  layout->addLayout(row.Layout);
  resize(460, sizeHint().height());

  connect(Button1, &QPushButton::clicked, this, &TImagePoolingWithStep::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

  // The first argument of each AddProperty is one of the object names set above. StorePlacement is
  // false, so the window's position is not kept.
  FormStorage = std::make_unique<TFormStorage>(this, HostIniFileName(), SSection);
  FormStorage->StorePlacement = false;
  FormStorage->AddProperty("FilenameEdit1", "FileName", "FileName");
  FormStorage->AddProperty("FilenameEdit2", "FileName", "FileName");
  FormStorage->AddProperty("edtTop", "value", "Value");
  FormStorage->AddProperty("edtLeft", "value", "Value");
  FormStorage->AddProperty("edtStepHorizontal", "text", "Text");
  FormStorage->AddProperty("edtStepVertical", "text", "Text");
  FormStorage->Restore();
}

// Saving in the destructor keeps the typed values after Ok, Cancel or an error.
TImagePoolingWithStep::~TImagePoolingWithStep() { FormStorage->Save(); }

void TImagePoolingWithStep::Button1Click() {
  // When RefuseBadNumbers answers true, the click ends here and the dialog stays open.
  if (RefuseBadNumbers(this)) return;
  try {
    Run();
  } catch (const std::exception& error) {
    // Started is read before being cleared, because it decides below whether the dialog closes.
    // Clearing it makes Proceed report no result.
    const bool asked = Started;
    Started = false;
    Button1->setEnabled(true);
    ShowError(this, QString::fromStdString(error.what()));
    ProgressBar1->setValue(0);
    // Nothing was asked of the host yet: the files and numbers may be mended.
    if (!asked) return;
  }
  // Reached after success or after an error that came once the host was asked; both close the
  // dialog.
  ProgressBar1->setValue(0);
  accept();
}

void TImagePoolingWithStep::Run() {
  // The numbers first, so that nothing is asked of the host for a run that
  // cannot go on.
  const int columnStep = FieldInteger(edtStepHorizontal->text());
  const int rowStep = FieldInteger(edtStepVertical->text());
  // Both bitmaps are owned here and freed on any throw below.
  const std::unique_ptr<TBigBitmap> d = LoadPictureFile(FilenameEdit1->FileName().toStdString());
  const std::unique_ptr<TBigBitmap> s = LoadPictureFile(FilenameEdit2->FileName().toStdString());
  if (d->GetPixelFormat() != s->GetPixelFormat()) throw Exception(SDifferentFormat);
  // Tested before the host is asked, so an oversized destination keeps the dialog open. The
  // TooLarge outcome below gives the same text after the host has been asked.
  if (d->GetWidth() > MaxResultSide || d->GetHeight() > MaxResultSide)
    throw Exception("The destination is larger than 65535 pixels a side, more than a result image may be");
  if (!PoolingWithStepPlacesPixels(s->GetWidth(), s->GetHeight(), d->GetWidth(), d->GetHeight(), edtLeft->value(),
                                   edtTop->value(), columnStep, rowStep))
    throw Exception(SUnchangedCopy);

  // From here on, any throw closes the dialog.
  Started = true;
  Button1->setEnabled(false);
  const TRequestedImage request = RequestResultImage(FMainWindow, d->GetPixelFormat(), d->GetWidth(), d->GetHeight());
  switch (request.Outcome) {
    case TResultRequest::Made: break;
    case TResultRequest::TooLarge:
      throw Exception("The destination is larger than 65535 pixels a side, more than a result image may be");
    case TResultRequest::NotMade: throw Exception("The host made no image for the result");
    case TResultRequest::OtherKind: throw Exception("The host made a result image of another kind than asked for");
  }
  // At least 1, so a destination with no rows still gets a valid maximum.
  ProgressBar1->setMaximum(std::max(1, d->GetHeight()));
  PoolingWithStep(*s, *d, *request.Image, edtLeft->value(), edtTop->value(), columnStep, rowStep);
  Button1->setEnabled(true);
}
