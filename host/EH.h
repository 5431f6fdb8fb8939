#pragma once

// TOpenEH: the host's Open dialog. Qt's own (non-native) file dialog with a
// picture panel on the right that previews the current file, and a panel at
// the bottom that switches the preview on and off and shows the file's
// comment. Only a small rendering of the picture is kept for the panel; the
// loaded image lives until the current file changes, for the enlarged preview.

#include "Biggraphics/Biggraphics.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <memory>

// The picture area of the panel: the picture centred when it fits, else shrunk
// from the top-left corner keeping its aspect ratio; "(None)" without a picture.
class TPicturePaintBox : public QWidget {
  Q_OBJECT

 public:
  explicit TPicturePaintBox(QWidget* parent = nullptr);

  // `image` is the picture rendered at most at `pictureSize`; it is drawn as a
  // picture of `pictureSize`, the size the layout decisions are made for.
  void SetPicture(const QImage& image, QSize pictureSize);
  void Clear();
  bool HasPicture() const { return !FImage.isNull(); }
  // Where the picture is drawn inside the box.
  QRect DrawRect() const;

 signals:
  void DoubleClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QImage FImage;
  QSize FPictureSize;
};

class TOpenEH : public QFileDialog {
  Q_OBJECT

 public:
  explicit TOpenEH(QWidget* parent = nullptr);
  ~TOpenEH() override;

  // The chosen filter, counted from 1 in the order of the filter list (5: RAW data).
  int FilterIndex() const;
  // Selects the filter `index` (from 1) as the user would.
  void SetFilterIndex(int index);

  // Controls, named as on the form.
  QWidget* PicturePanel = nullptr;
  QLabel* PictureLabel = nullptr;
  QToolButton* PreviewButton = nullptr;
  TPicturePaintBox* PaintBox = nullptr;
  QWidget* FPanel = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  // The enlarged preview while it is open.
  QPointer<QDialog> PreviewForm;

  // The panel's size limit for the kept rendering of a picture.
  static constexpr int MaxPreviewSide = 1024;

  // Event handlers.
  void SelectionChange(const QString& path);
  void CheckBox1Click();
  void PreviewButtonClick();
  void OpenPictureDialog1TypeChange();

 private:
  void ClearPreview();

  QString FCurrentPath;
  // The loaded picture, kept only for the enlarged preview.
  std::unique_ptr<TBigBitmap> FPicture;
};

// The host's Save dialog: Qt's own file dialog in save mode, asking before it
// overwrites. A name typed without extension takes the extension of the filter
// chosen when the dialog is accepted, so "cut1" under "Bitmaps (*.bmp)" is
// cut1.bmp.
class TSavePictureDialog : public QFileDialog {
  Q_OBJECT

 public:
  // `proposed` is the full name the dialog starts with.
  TSavePictureDialog(QWidget* parent, const QString& title, const QString& filter, const QString& proposed);

  void accept() override;
};

// Runs the Save dialog; the chosen full name, or empty when cancelled.
QString AskSavePictureName(QWidget* parent, const QString& title, const QString& filter, const QString& proposed);

// The folder a file dialog starts in: the remembered one while it exists,
// else the user's home folder.
QString DialogStartFolder(const QString& remembered);
