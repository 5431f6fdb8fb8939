/*
 * Puts a line edit and an open button side by side; the edit holds the file name. The button runs
 * a modal file dialog built from the given filters, and a chosen file is written back into the
 * edit. Every text change, typed or chosen, is re-emitted as Change.
 */
#include "FilenameEdit.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QStyle>

#include <memory>

namespace {

// Qt takes a filter's patterns from its last parentheses; with the details
// hidden the list shows the caption alone.
QString QtFilter(const TFileFilter& filter) {
  // Qt splits patterns at spaces, so "*.bmp;*.gsi" becomes "*.bmp *.gsi". This gives "Bitmap
  // (*.bmp) (*.bmp)", whose last parentheses hold the patterns.
  return QString("%1 (%2)").arg(filter.Caption, QString(filter.Patterns).replace(';', ' '));
}

}  // namespace

TFilenameEdit::TFilenameEdit(QWidget* parent, std::vector<TFileFilter> filters)
    : QWidget(parent), FFilters(std::move(filters)) {
  Edit = new QLineEdit(this);
  Edit->setObjectName("Edit");
  Button = new QToolButton(this);
  Button->setObjectName("Button");
  Button->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  Button->setToolTip("Open");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(Edit, 1);
  layout->addWidget(Button);
  // Focusing this widget focuses the edit.
  setFocusProxy(Edit);
  connect(Edit, &QLineEdit::textChanged, this, &TFilenameEdit::Change);
  connect(Button, &QToolButton::clicked, this, &TFilenameEdit::ButtonClick);
}

QString TFilenameEdit::FileName() const { return Edit->text(); }

void TFilenameEdit::SetFileName(const QString& fileName) { Edit->setText(fileName); }

QFileDialog* TFilenameEdit::NewDialog() {
  QStringList filters;
  for (const TFileFilter& filter : FFilters) filters << QtFilter(filter);
  const QFileInfo current(FileName());
  // An empty name is tested apart from the others, because an empty QFileInfo still has a folder.
  // Any name whose folder is missing falls back to the home folder.
  const QString folder = !FileName().isEmpty() && current.absoluteDir().exists() ? current.absolutePath() : QDir::homePath();
  auto* dialog = new QFileDialog(this, "Open", folder, filters.join(";;"));
  dialog->setObjectName("OpenDialog");
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  dialog->setFileMode(QFileDialog::ExistingFile);
  // Clearing CaseSensitive lets "*.jpg" also match "PHOTO.JPG".
  dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
  if (current.exists()) dialog->selectFile(current.fileName());
  return dialog;
}

void TFilenameEdit::ButtonClick() {
  // The unique_ptr deletes the dialog once exec returns, even though it has a parent.
  std::unique_ptr<QFileDialog> dialog(NewDialog());
  if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
    SetFileName(QDir::toNativeSeparators(dialog->selectedFiles().first()));
}

// The first entry lists every pattern, so it is the one the dialog starts on.
std::vector<TFileFilter> PictureFileFilters() {
  return {
      {"All files (*.bmp,*.gsi,*.jpg,*.tif)", "*.bmp;*.gsi;*.jpg;*.tif"},
      {"Bitmap (*.bmp)", "*.bmp"},
      {"Gray-Scale Image (*.gsi)", "*.gsi"},
      {"JPEG (*.jpg)", "*.jpg"},
      {"TIFF (*.tif)", "*.tif"},
  };
}
