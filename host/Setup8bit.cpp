/*
 * Builds a tool dialog that scales a 16-bit image to 8 bits through a centre/width window and a
 * gray or metal scheme. Committed edits of either field or the scheme go through ValueCommitted.
 * With "Put in a New Window" unchecked, ScheduleApply gathers them into one ApplyPreciseClick,
 * which hands a fresh view to ShowPreview. With it checked they only show Apply, and Apply builds
 * a scaled copy for NewWindow. After each apply the fields are rewritten with signals blocked, so
 * showing the window used does not start another apply.
 */
#include "Setup8bit.h"

#include "imaging/DisplayWindow.h"
#include "ui/DialogParts.h"
#include "ui/Help.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Both window fields share the range 0..65535, the span of 16-bit values, and start at 0 until
// ShowCurrentWindow fills them.
QSpinBox* WindowEdit(QWidget* parent, const char* name) {
  auto* edit = new QSpinBox(parent);
  edit->setObjectName(name);
  edit->setRange(0, 65535);
  edit->setValue(0);
  // Typed digits count once the user presses Enter or leaves the field;
  // arrows and the wheel count at once.
  edit->setKeyboardTracking(false);
  return edit;
}

}  // namespace

TSetup8::TSetup8(QWidget* parent, TSetup8Target target) : QDialog(parent, Qt::Tool), FTarget(std::move(target)) {
  setObjectName("Setup8");
  setWindowTitle("16 bit -> 8 bit");

  GroupBox1 = new QGroupBox("Pricise Contrast", this);
  WinCenEdit = WindowEdit(GroupBox1, "WinCenEdit");
  WinWidEdit = WindowEdit(GroupBox1, "WinWidEdit");
  ApplyPrecise = NewButton(GroupBox1, "ApplyPrecise", "Apply");
  ApplyPrecise->hide();
  SpeedButton2 = NewButton(GroupBox1, "SpeedButton2", "Full Range");
  SpeedButton1 = NewButton(GroupBox1, "SpeedButton1", "File Default");
  SpeedButton1->setEnabled(false);
  auto* precise = new QGridLayout(GroupBox1);
  precise->addWidget(NewCaption("Centre", WinCenEdit, GroupBox1), 0, 0);
  precise->addWidget(WinCenEdit, 0, 1);
  precise->addWidget(NewCaption("Width", WinWidEdit, GroupBox1), 1, 0);
  precise->addWidget(WinWidEdit, 1, 1);
  precise->addWidget(ApplyPrecise, 2, 0);
  precise->addWidget(SpeedButton2, 2, 1);
  precise->addWidget(SpeedButton1, 3, 1);

  ColorScheme = new QGroupBox("Color Scheme", this);
  ColorScheme->setObjectName("ColorScheme");
  SchemeGray = new QRadioButton("B&&W", ColorScheme);
  SchemeMetal = new QRadioButton("Metal", ColorScheme);
  FSchemes = new QButtonGroup(this);
  FSchemes->addButton(SchemeGray, 0);
  FSchemes->addButton(SchemeMetal, 1);
  SchemeGray->setChecked(true);
  auto* schemes = new QVBoxLayout(ColorScheme);
  schemes->addWidget(SchemeGray);
  schemes->addWidget(SchemeMetal);

  chkbNewWnd = new QCheckBox("Put in a New Window", this);
  chkbNewWnd->setObjectName("chkbNewWnd");
  Show16 = NewButton(this, "Show16", "16 bit");
  Show16->setEnabled(FTarget.PreviewShown);
  // Must run after the scheme buttons and fields exist, since it sets them; it runs before the
  // signals are connected, so filling the fields applies nothing.
  ShowCurrentWindow();
  Button1 = NewButton(this, "Button1", "Ok");
  Button2 = NewButton(this, "Button2", "Cancel");

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Show16);
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  buttons->addWidget(NewHelpButton(this, "sixteen-bit"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1);
  layout->addWidget(ColorScheme);
  layout->addWidget(chkbNewWnd);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // valueChanged fires only on committed values because keyboard tracking is off, while textEdited
  // on the inner line edit shows Apply as soon as digits are typed.
  for (QSpinBox* edit : {WinCenEdit, WinWidEdit}) {
    connect(edit, &QSpinBox::valueChanged, this, &TSetup8::ValueCommitted);
    if (auto* text = edit->findChild<QLineEdit*>())
      connect(text, &QLineEdit::textEdited, ApplyPrecise, &QWidget::show);
  }
  connect(FSchemes, &QButtonGroup::idClicked, this, &TSetup8::ValueCommitted);
  connect(ApplyPrecise, &QPushButton::clicked, this, &TSetup8::ApplyPreciseClick);
  connect(SpeedButton2, &QPushButton::clicked, this, &TSetup8::SpeedButton2Click);
  connect(Show16, &QPushButton::clicked, this, &TSetup8::Show16Click);
  connect(chkbNewWnd, &QCheckBox::toggled, this, &TSetup8::chkbNewWndClick);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TSetup8::ShowCurrentWindow() {
  int centre = 0;
  int width = 0;
  // A shown view's Kind 2 is the metal scheme, matching kind = index + 1 in ApplyPreciseClick.
  if (FTarget.Shown != nullptr) {
    centre = FTarget.Shown->Centre;
    width = FTarget.Shown->Width;
    (FTarget.Shown->Kind == 2 ? SchemeMetal : SchemeGray)->setChecked(true);
  } else if (FTarget.Image != nullptr && FTarget.Image->GetPixelFormat() == pf16bit) {
    WindowLevels(*FTarget.Image, centre, width);  // only the full range's centre and width
  }
  WinCenEdit->setValue(centre);
  WinWidEdit->setValue(width);
}

int TSetup8::ColorSchemeIndex() const { return SchemeMetal->isChecked() ? 1 : 0; }

void TSetup8::ValueCommitted() {
  if (chkbNewWnd->isChecked())
    ApplyPrecise->show();
  else
    ScheduleApply();
}

void TSetup8::ScheduleApply() {
  ApplyPrecise->show();
  // The flag makes the queued call run at most once: a direct ApplyPreciseClick clears it first,
  // so the timer then finds it false and does nothing.
  if (FApplyPending) return;
  FApplyPending = true;
  QTimer::singleShot(0, this, [this] {
    if (FApplyPending) ApplyPreciseClick();
  });
}

void TSetup8::ApplyPreciseClick() {
  FApplyPending = false;
  // Kinds are 1 for gray and 2 for metal.
  int kind = ColorSchemeIndex() + 1;
  const int statedCentre = WinCenEdit->value();
  const int statedWidth = WinWidEdit->value();
  int centre = statedCentre;
  // The new window's comment keeps the stated values, while the scaling uses the width returned by
  // WindowWidthToApply.
  int width = WindowWidthToApply(statedCentre, statedWidth);
  if (chkbNewWnd->isChecked()) {
    std::unique_ptr<TBigBitmap> scaled = Scale16To8(*FTarget.Image, kind, centre, width);
    // When scaling yields nothing, the fields and checkbox stay as they were.
    if (!scaled) return;
    FTarget.NewWindow(*scaled, ScaledComment(statedCentre, statedWidth));
    // Unchecking re-enables Metal through chkbNewWndClick.
    chkbNewWnd->setChecked(false);
  } else {
    // The view maps only what is on screen, so it follows a change at once
    // whatever the size of the image.
    if (FTarget.Image->GetPixelFormat() != pf16bit) return;
    FTarget.ShowPreview(std::make_shared<const TValueView>(WindowView(*FTarget.Image, kind, centre, width)));
    ApplyPrecise->hide();
    Show16->setEnabled(true);
  }
  // The returned window is shown, not applied again.
  const QSignalBlocker centreBlocker(WinCenEdit);
  const QSignalBlocker widthBlocker(WinWidEdit);
  WinCenEdit->setValue(centre);
  WinWidEdit->setValue(width);
}

void TSetup8::SpeedButton2Click() {
  {
    // Both fields at 0 mean the full range; blocking signals keeps these two setValue calls from
    // scheduling applies, so only the direct call below applies.
    const QSignalBlocker centreBlocker(WinCenEdit);
    const QSignalBlocker widthBlocker(WinWidEdit);
    WinCenEdit->setValue(0);
    WinWidEdit->setValue(0);
  }
  ApplyPreciseClick();
}

void TSetup8::Show16Click() {
  FTarget.ShowSixteenBit();
  // Stays disabled until the next in-place apply enables it again.
  Show16->setEnabled(false);
}

void TSetup8::chkbNewWndClick() {
  // A new window is always gray.
  if (chkbNewWnd->isChecked()) SchemeGray->setChecked(true);
  // Metal stays disabled while the box is checked, so the scheme cannot leave gray until it is
  // unchecked.
  SchemeMetal->setEnabled(!chkbNewWnd->isChecked());
}
