#pragma once

// TImagePoolingWithStep: the dialog of the pooling plug-in. It reads a
// destination and a source picture file and writes the source's pixels into a
// copy of the destination on a stepped grid, in a new image the host makes
// for it. Each line of numbers drives one axis, as laid out: the "Top:" line
// gives the first column and the column step, the "Left:" line the first row
// and the row step.

#include "platform/Messages.h"
#include "ui/FilenameEdit.h"
#include "ui/FormStorage.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

#include <functional>
#include <memory>

class TImagePoolingWithStep : public QDialog {
  Q_OBJECT

 public:
  // Result images are asked of the host's main window `mainWindow`.
  TImagePoolingWithStep(QWidget* parent, HWND mainWindow);
  ~TImagePoolingWithStep() override;

  TFilenameEdit* FilenameEdit1 = nullptr;  // destination
  TFilenameEdit* FilenameEdit2 = nullptr;  // source
  QSpinBox* edtTop = nullptr;
  QSpinBox* edtLeft = nullptr;
  QLineEdit* edtStepHorizontal = nullptr;
  QLineEdit* edtStepVertical = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

  // A run has completed into the host's new image.
  bool Started = false;

  // Ok: reads both files, asks the host for the result image and fills it.
  // A refusal before the host is asked (a field or file to mend, a grid that
  // would place nothing) is shown and keeps the dialog open; a later error is
  // shown and closes it without a result.
  void Button1Click();

  // Shows an error; tests replace it.
  static std::function<void(QWidget* parent, const QString& text)> ShowError;

 private:
  void Run();

  HWND FMainWindow;
  std::unique_ptr<TFormStorage> FormStorage;
};

// An integer typed into a text field, blanks around it allowed; raises
// Exception "'TEXT' is not a valid integer value" otherwise.
int FieldInteger(const QString& text);
