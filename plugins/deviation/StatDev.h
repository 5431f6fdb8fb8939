#pragma once

// TStat2: the dialog of the deviation plug-in. It measures how far two
// picture files differ, the root-mean-square and the largest absolute
// difference of their pixels (of a chosen channel for colour pictures), and
// stays open so that pairs can be measured one after another.

#include "ui/FilenameEdit.h"
#include "ui/FormStorage.h"

#include "Biggraphics/Biggraphics.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <functional>
#include <memory>

class TStat2 : public QDialog {
  Q_OBJECT

 public:
  explicit TStat2(QWidget* parent);
  ~TStat2() override;

  TFilenameEdit* FilenameEdit1 = nullptr;
  TFilenameEdit* FilenameEdit2 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QLabel* Label3 = nullptr;  // the standard deviation
  QLabel* Label4 = nullptr;  // the maximum deviation
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

  // Ok: reads both files afresh, checks the pair and shows its figures. An
  // error is shown and the dialog stays open.
  void Button1Click();
  // Another channel of a measured colour pair: measured again.
  void ComboBox1Click();
  // A file name changed: the figures no longer hold.
  void FilenameEditChange();

  // A measurement is running (its progress query lets events in).
  bool Measuring() const { return FMeasuring; }

  // Shows an error; tests replace it.
  static std::function<void(QWidget* parent, const QString& text)> ShowError;

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The pair's figures for the chosen channel; false when cancelled.
  bool Measure();
  void ShowFigures(const QString& deviation, const QString& maximum);
  // The progress query of the deviation: steps the bar, lets queued events
  // run and answers whether Cancel came before them.
  static bool ProgressQuery(void* context);

  std::unique_ptr<TBigBitmap> X, Y, X8, Y8;
  bool FCancel = false;
  bool FMeasuring = false;
  bool FCloseAfterMeasuring = false;
  std::unique_ptr<TFormStorage> FormStorage;
};
