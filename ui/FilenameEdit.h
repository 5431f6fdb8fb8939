#pragma once

// The file name field of the plug-in dialogs: a line edit with a button that
// opens a file dialog titled "Open". Its filters are given as captions with
// their patterns; the list shows the captions alone, and patterns match
// names regardless of case, so PHOTO.JPG shows under "*.jpg".

#include "ui/Export.h"

#include <QLineEdit>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <utility>
#include <vector>

class QFileDialog;

// A filter of the dialog: the caption the list shows and the patterns it
// stands for ("*.bmp;*.gsi").
struct TFileFilter {
  QString Caption;
  QString Patterns;
};

class TESK_UI_API TFilenameEdit : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString FileName READ FileName WRITE SetFileName NOTIFY Change)

 public:
  TFilenameEdit(QWidget* parent, std::vector<TFileFilter> filters);

  QString FileName() const;
  void SetFileName(const QString& fileName);

  // Runs the file dialog from the current name's folder; a chosen file
  // becomes the name.
  void ButtonClick();
  // The dialog the button opens, for ButtonClick and tests.
  QFileDialog* NewDialog();

  QLineEdit* Edit = nullptr;
  QToolButton* Button = nullptr;

 signals:
  // The name changed, typed or chosen.
  void Change();

 private:
  std::vector<TFileFilter> FFilters;
};

// The filters of the picture files the file plug-ins read.
TESK_UI_API std::vector<TFileFilter> PictureFileFilters();
