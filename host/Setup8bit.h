#pragma once

// TSetup8: window scaling of a 16-bit image onto 8-bit levels. The user states
// the window's centre and width (both 0: the image's full range) and a colour
// scheme, starting from the window on screen; the result is either an 8-bit view laid over the image window, which
// follows every committed change at once, or a new window. The image itself is
// never changed.

#include "Biggraphics/Biggraphics.h"
#include "ui/BigImage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <functional>
#include <memory>
#include <string>

// The image the dialog scales and where its results go.
struct TSetup8Target {
  const TBigBitmap* Image = nullptr;  // pf16bit
  bool PreviewShown = false;          // the window shows an 8-bit view now
  // The value window shown now, where the fields and scheme start; null
  // when the image is shown by its bit mask (the fields then start at the
  // image's full range).
  const TValueView* Shown = nullptr;
  std::function<void(std::shared_ptr<const TValueView> view)> ShowPreview;
  std::function<void()> ShowSixteenBit;
  std::function<void(const TBigBitmap& image, const std::string& comment)> NewWindow;
};

class TSetup8 : public QDialog {
  Q_OBJECT

 public:
  TSetup8(QWidget* parent, TSetup8Target target);

  // The colour scheme: 0 gray ("B&&W"), 1 fire ("Metal").
  int ColorSchemeIndex() const;

  // Controls, named as on the form.
  QGroupBox* GroupBox1 = nullptr;  // "Pricise Contrast"
  QSpinBox* WinCenEdit = nullptr;
  QSpinBox* WinWidEdit = nullptr;
  QPushButton* ApplyPrecise = nullptr;
  QPushButton* SpeedButton2 = nullptr;  // "Full Range"
  QPushButton* SpeedButton1 = nullptr;  // "File Default", no action
  QGroupBox* ColorScheme = nullptr;
  QRadioButton* SchemeGray = nullptr;
  QRadioButton* SchemeMetal = nullptr;
  QCheckBox* chkbNewWnd = nullptr;
  QPushButton* Show16 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;

  void ApplyPreciseClick();
  void SpeedButton2Click();
  void Show16Click();
  void chkbNewWndClick();

 private:
  // A committed change of centre, width or scheme: applied in place at once,
  // or shown as pending "Apply" while a new window is asked for.
  void ValueCommitted();
  // The fields and scheme from the window on screen, or the full range.
  void ShowCurrentWindow();
  // Applies once when control returns to the event loop, however many
  // changes arrived before, so fast steps never queue up redraws.
  void ScheduleApply();

  TSetup8Target FTarget;
  QButtonGroup* FSchemes = nullptr;
  bool FApplyPending = false;
};
