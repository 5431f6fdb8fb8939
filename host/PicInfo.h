#pragma once

// TfmPictureInfo: the name and the comment of an image window, for the user
// to edit. The dialog only holds the two texts; its caller fills them in and
// applies them when the dialog closes with Ok.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TfmPictureInfo : public QDialog {
  Q_OBJECT

 public:
  explicit TfmPictureInfo(QWidget* parent = nullptr);

  // Controls, named as on the form.
  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;  // the window's name
  QLabel* Label2 = nullptr;
  QLineEdit* Edit2 = nullptr;  // its comment, as long as a GSI comment may be
  QPushButton* btOk = nullptr;
  QPushButton* btCancel = nullptr;
};
