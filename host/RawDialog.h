#pragma once

// TfmRAWOptions: how to read a headerless RAW file. The user states the
// geometry and sample layout, checks them against the file size, reads the
// file into a preview (one picture, or a grid of frames cut into a list) and
// accepts. The caller takes Picture or the selected Frames after Ok; what
// remains is freed with the dialog.

#include "RadioGroup.h"
#include "Biggraphics/RawRules.h"

#include "Biggraphics/Biggraphics.h"
#include "ui/BigImage.h"
#include "ui/FormStorage.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>

#include <array>
#include <memory>
#include <string>
#include <vector>

class TfmRAWOptions : public QDialog {
  Q_OBJECT

 public:
  explicit TfmRAWOptions(QWidget* parent = nullptr);
  ~TfmRAWOptions() override;

  // Keeps the seven settings in `iniFileName` and restores them now.
  void UseSettings(const std::string& iniFileName);
  // The file to read: its name and its size (−1 when it cannot be found).
  void SetRawFile(const QString& fileName);

  // The geometry the fields state now.
  TRawGeometry Geometry() const;

  // After Ok: the single picture, or the frames selected in the list with
  // the numbers the list showed, in list order.
  std::unique_ptr<TBigBitmap> Picture;
  std::vector<std::unique_ptr<TBigBitmap>> Frames;
  std::vector<int> FrameNumbers;

  // Controls, named as on the form.
  QLineEdit* Edit1 = nullptr;  // file size
  QLineEdit* Edit2 = nullptr;  // file name
  QSpinBox* seWidth = nullptr;
  QSpinBox* seHeight = nullptr;
  QSpinBox* seFrameCol = nullptr;
  QSpinBox* seFrameRow = nullptr;
  TRadioGroup* Depth = nullptr;
  TRadioGroup* ByteOrder = nullptr;
  QSpinBox* seHeaderSize = nullptr;
  QLabel* lblSizeCheck = nullptr;  // the size check's warning, shown inline
  QPushButton* btOk = nullptr;
  QPushButton* btCancel = nullptr;
  QPushButton* btSwap = nullptr;
  QPushButton* btGuess = nullptr;
  QPushButton* btTry = nullptr;
  QWidget* PreviewPane = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  TBigImage* BigImage1 = nullptr;
  QListWidget* ImageListBox1 = nullptr;
  QGroupBox* BitPlanes = nullptr;
  std::array<QCheckBox*, 16> BitBoxes{};  // "0" … "15"
  QPushButton* Button1 = nullptr;         // "Apply"
  QProgressBar* ProgressBar1 = nullptr;

  void btSwapClick();
  void btGuessClick();
  void btTryClick();
  void btOkClick();
  void Button1Click();
  void SizeCheck();

  void reject() override;

 protected:
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Scrolls the shown pane by two increments per notch of `event`.
  void ScrollPane(const QWheelEvent& event);
  void ReadPreview();
  void ShowSingle(std::unique_ptr<TBigBitmap> picture);
  void ShowFrames(const TBigBitmap& grid, int columns, int rows);
  void ClosePreview();
  void ShowFailure(const QString& text);
  void RefreshThumbnails();
  TProgressEvent ProgressEvent();

  std::unique_ptr<TFormStorage> FStorage;
  QString FFileName;
  int64_t FFileSize = -1;
  std::vector<std::unique_ptr<TBigBitmap>> FFrames;
  bool FReading = false;
  bool FCancelled = false;
};
