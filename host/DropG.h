#pragma once

// TGrayDrop: the dialog that opens when one image window's picture is dropped
// on another's. X is the dragged picture, Y the target's. Its pages offer the
// operations that fit the two pixel formats and sizes: arithmetic combination,
// the deviation of the two pictures, pooling (pasting X onto Y at an offset),
// the logical combination of two 1-bit pictures, writing a 1-bit picture into
// a bit plane of an 8-bit one, and setting an 8-bit picture as a channel of a
// colour one. After Ok the caller takes the result with its caption, comment
// and black plane.

#include "DropGRules.h"
#include "RadioGroup.h"

#include "Biggraphics/Biggraphics.h"
#include "ui/FormStorage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <memory>
#include <string>

class TGrayDrop : public QDialog {
  Q_OBJECT

 public:
  // X and Y are held by reference count, so closing their windows while an
  // operation runs is safe; `blackChannel` (may be null) is Y's black plane.
  TGrayDrop(QWidget* parent, const TBigBitmap& x, const TBigBitmap& y, const TBigBitmap* blackChannel);
  ~TGrayDrop() override;

  QTabWidget* PageControl1 = nullptr;
  TRadioGroup* Func = nullptr;
  QDoubleSpinBox *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
  QLabel *Label3 = nullptr, *Label6 = nullptr, *Label12 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QSpinBox *Horizontal = nullptr, *Vertical = nullptr;
  QCheckBox* Fit = nullptr;
  TRadioGroup* RadioGroup1 = nullptr;  // logical operation
  TRadioGroup* RadioGroup2 = nullptr;  // bit plane
  TRadioGroup* RadioGroup3 = nullptr;  // channel
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

  // What a closing Ok hands to a new window: null when there is nothing to
  // show (no Ok, the deviation page, or no result).
  const TBigBitmap* Result() const;
  QString ResultCaption() const;
  const std::string& ResultComment() const { return FComment; }
  // Y's black plane as it goes with the result (placed on a grown canvas).
  const TBigBitmap* ResultBlackChannel() const;

  // Event handlers.
  void PageControl1Change(int index);
  void ComboBox1Click();
  void Button1Click();

  // An operation is running (its progress lets events in).
  bool Running() const { return FRunning; }

  // Cancel and Escape: the flag a running operation reads; closes when idle.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* NewPage(TDropPage page);
  void CreateCombinePage();
  void CreateDeviationPage();
  void CreatePoolingPage();
  void CreateChoicePages();
  void SetUpPages();
  // Runs `operation` with Ok, the pages and their fields disabled (Cancel and
  // Escape stay live); the other buttons too when `lockCancel`.
  void Busy(const std::function<void()>& operation, bool lockCancel = false);
  void ShowDeviation();
  void Combine();
  void Pool();
  void Logical();
  void BitPlane();
  void Channel();
  static void StepProgress(void* dialog);
  static bool QueryProgress(void* dialog);

  std::unique_ptr<TBigBitmap> X, Y, FBlackChannel;
  std::unique_ptr<TBigBitmap> FResult, FResultBlack;
  std::string FComment;
  bool FCancel = false;
  bool FRunning = false;
  bool FSetUp = false;
  std::unique_ptr<TFormStorage> FormStorage;
};
