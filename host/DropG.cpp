/*
 * Builds and runs the two-images dialog. The constructor takes X, Y and Y's optional black plane
 * through CopyOfImage, creates the six tabs in TDropPage order, wires the handlers and restores
 * the coefficient, formula and offset fields from the host's settings. The first showEvent then
 * asks DropPages which tabs fit the pair. Ok runs the current tab's operation inside Busy, which
 * stores a result, comment and black plane for Result and its siblings to hand out after
 * acceptance. Progress callbacks let events in, so FRunning and FCancel coordinate Ok, Cancel and
 * Escape with the running work.
 */
#include "DropG.h"

#include "ChildwinRules.h"

#include "imaging/ElemWise.h"
#include "imaging/RGBChan.h"
#include "ui/Help.h"
#include "ui/NumberEdit.h"
#include "imaging/Stat.h"
#include "imaging/geometry.h"
#include "ui/DialogParts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cfloat>
#include <climits>

namespace {

// A combine coefficient with four decimals, arrow steps of 0.05 and the whole double range, so
// neither sign nor size is refused.
QDoubleSpinBox* Coefficient(const char* name, double value, QWidget* parent) {
  auto* box = new TFloatEdit(parent);
  box->setObjectName(name);
  box->setDecimals(4);
  box->setSingleStep(0.05);
  box->setRange(-DBL_MAX, DBL_MAX);
  box->setValue(value);
  return box;
}

// A start offset over the whole int range, so negative values are possible; it starts at 0.
QSpinBox* Offset(const char* name, QWidget* parent) {
  auto* box = new TIntEdit(parent);
  box->setObjectName(name);
  box->setRange(INT_MIN, INT_MAX);
  box->setValue(0);
  return box;
}

// A result label whose text the user can select with the mouse; ShowDeviation fills it.
QLabel* Value(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

// The object names set on the fields below are the same names later passed to
// FormStorage->AddProperty.
TGrayDrop::TGrayDrop(QWidget* parent, const TBigBitmap& x, const TBigBitmap& y, const TBigBitmap* blackChannel)
    : QDialog(parent), X(CopyOfImage(x)), Y(CopyOfImage(y)) {
  // Without a black plane FBlackChannel stays null, so Pool makes no black result and
  // ResultBlackChannel can return null.
  if (blackChannel != nullptr) FBlackChannel = CopyOfImage(*blackChannel);
  setObjectName("GrayDrop");
  setWindowTitle("Two Images Processing");
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  // Every page's caption shows whole; the dialog is as wide as they need.
  PageControl1->setUsesScrollButtons(false);
  // Each page is appended as a tab, so creating them in enum order makes every tab index equal its
  // TDropPage value, which SetUpPages, Button1Click and Result rely on.
  CreateCombinePage();
  CreateDeviationPage();
  CreatePoolingPage();
  CreateChoicePages();

  const TOkCancelRow row = NewOkCancelRow(this);
  Button1 = row.Button1;
  Button2 = row.Button2;
  ProgressBar1 = row.ProgressBar1;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1);
  row.Layout->addWidget(NewHelpButton(this, "two-images"));
  layout->addLayout(row.Layout);

  // ComboBox1 exists only after CreateDeviationPage, so the connections come after the pages.
  connect(PageControl1, &QTabWidget::currentChanged, this, &TGrayDrop::PageControl1Change);
  connect(ComboBox1, &QComboBox::activated, this, &TGrayDrop::ComboBox1Click);
  connect(Button1, &QPushButton::clicked, this, &TGrayDrop::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TGrayDrop::reject);

  FormStorage = std::make_unique<TFormStorage>(this, HostIniFileName(), "TGrayDrop");
  FormStorage->StorePlacement = false;
  for (const char* name : {"a", "b", "c", "d"}) FormStorage->AddProperty(name, "value", "Value");
  FormStorage->AddProperty("Func", "ItemIndex", "ItemIndex");
  FormStorage->AddProperty("Horizontal", "value", "Value");
  FormStorage->AddProperty("Vertical", "value", "Value");
  // Restore runs after every field exists, so stored values replace the defaults set while the
  // pages were built.
  FormStorage->Restore();
}

// Saving on destruction keeps the fields whether the dialog was accepted or cancelled.
TGrayDrop::~TGrayDrop() { FormStorage->Save(); }

QWidget* TGrayDrop::NewPage(TDropPage page) {
  // Indexed by TDropPage, so the order must follow the enum.
  static const char* const names[DropPageCount] = {"Combine", "Deviation", "Pooling", "Logical", "Bitplane", "Chanel"};
  auto* widget = new QWidget(PageControl1);
  widget->setObjectName(names[page]);
  PageControl1->addTab(widget, SDropPageCaptions[page]);
  return widget;
}

void TGrayDrop::CreateCombinePage() {
  QWidget* page = NewPage(dpCombine);
  Func = new TRadioGroup("Func", {"A*X[i]+B*Y[i]+C", "A*X[i]*Y[i]+B*X[i]+C*Y[i]+D"}, 1, page);
  Func->setObjectName("Func");
  Func->SetItemIndex(0);
  a = Coefficient("a", 1, page);
  b = Coefficient("b", 1, page);
  c = Coefficient("c", 0, page);
  d = Coefficient("d", 0, page);
  auto* values = new QFormLayout;
  values->addRow("A:", a);
  values->addRow("B:", b);
  values->addRow("C:", c);
  values->addRow("D:", d);
  auto* layout = new QHBoxLayout(page);
  layout->addWidget(Func);
  layout->addLayout(values);
}

void TGrayDrop::CreateDeviationPage() {
  QWidget* page = NewPage(dpDeviation);
  Label3 = Value("Label3", page);
  Label6 = Value("Label6", page);
  Label12 = Value("Label12", page);
  ComboBox1 = new QComboBox(page);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->addItems({"Luminosity", "Red", "Green", "Blue"});
  ComboBox1->setEnabled(false);
  auto* layout = new QFormLayout(page);
  layout->addRow("Standard Deviation:", Label3);
  layout->addRow("Maximum Deviation:", Label6);
  layout->addRow("PSNR (dB):", Label12);
  layout->addRow("Channel:", ComboBox1);
}

void TGrayDrop::CreatePoolingPage() {
  QWidget* page = NewPage(dpPooling);
  auto* start = new QGroupBox("Start Pixel Coordinates on the Target Image", page);
  Horizontal = Offset("Horizontal", start);
  Vertical = Offset("Vertical", start);
  auto* offsets = new QFormLayout(start);
  offsets->addRow("Horizontal:", Horizontal);
  offsets->addRow("Vertical:", Vertical);
  Fit = new QCheckBox("Stretch Canvas if Image doesn't  Fit", page);
  Fit->setObjectName("Fit");
  Fit->setChecked(true);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(start);
  layout->addWidget(Fit);
}

void TGrayDrop::CreateChoicePages() {
  // The groups below are made without a parent; this puts each on its new tab, names it, picks its
  // default item and gives the tab a layout.
  auto place = [this](TDropPage page, TRadioGroup* group, const char* name, int index) {
    QWidget* widget = NewPage(page);
    group->setParent(widget);
    group->setObjectName(name);
    group->SetItemIndex(index);
    (new QVBoxLayout(widget))->addWidget(group);
  };
  // Defaults: AND, bit plane 0, and the luminosity choice (index 3) for the channel.
  RadioGroup1 = new TRadioGroup("Operation", {"AND", "OR", "XOR"}, 3);
  place(dpLogical, RadioGroup1, "RadioGroup1", 0);
  RadioGroup2 = new TRadioGroup("", {"0", "1", "2", "3", "4", "5", "6", "7"}, 4);
  place(dpBitplane, RadioGroup2, "RadioGroup2", 0);
  RadioGroup3 = new TRadioGroup("", {"R", "G", "B", "As Luminosity Channel"}, 2);
  place(dpChanel, RadioGroup3, "RadioGroup3", 3);
}

void TGrayDrop::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // FSetUp lets the pages be set up on the first show only, and keeps PageControl1Change from
  // measuring before that.
  if (FSetUp) return;
  FSetUp = true;
  SetUpPages();
}

void TGrayDrop::SetUpPages() {
  const TDropPages pages = DropPages(X->GetPixelFormat(), Y->GetPixelFormat(), SameSize(*X, *Y));
  // Signals are blocked so that hiding tabs and choosing the active one call no
  // PageControl1Change, which would measure before the dialog is shown. For two 24-bit pictures of
  // one size Combine stays active while the deviation is still asked for at once.
  const QSignalBlocker quiet(PageControl1);
  for (int page = 0; page < DropPageCount; ++page) PageControl1->setTabVisible(page, pages.Visible[page]);
  PageControl1->setCurrentIndex(pages.Active);
  ComboBox1->setCurrentIndex(0);
  // The dialog fits itself to the tabs left visible.
  adjustSize();
  if (pages.DeviationAtOnce) {
    // The channel choice is enabled only here, that is only for two 24-bit pictures of one size.
    ComboBox1->setEnabled(true);
    // Measured once the dialog is on screen at its full size: letting events
    // run from inside its showing mapped it at a size it had not taken yet.
    QTimer::singleShot(0, this, &TGrayDrop::ShowDeviation);
  }
}

void TGrayDrop::PageControl1Change(int index) {
  // The deviation is measured anew each time its tab is opened after set-up.
  if (FSetUp && index == dpDeviation) ShowDeviation();
}

void TGrayDrop::ComboBox1Click() {
  // Only colour pairs have a channel to choose; the combo is enabled only for them, and this check
  // keeps any other pair from being measured on an activation.
  if (X->GetPixelFormat() == pf24bit && Y->GetPixelFormat() == pf24bit) ShowDeviation();
}

void TGrayDrop::Busy(const std::function<void()>& operation, bool lockCancel) {
  // While FRunning is set, reject only raises FCancel and Button1Click ignores clicks, since
  // progress callbacks process events during the operation.
  FRunning = true;
  Button1->setEnabled(false);
  PageControl1->setEnabled(false);
  if (lockCancel) Button2->setEnabled(false);
  // Only std::exception is caught and shown; each operation replaces its stored result last, so a
  // throw leaves the previous one.
  try {
    operation();
  } catch (const std::exception& error) {
    QMessageBox::critical(this, windowTitle(), QString::fromStdString(error.what()));
  }
  FRunning = false;
  // Cancel is re-enabled in every case; when not locked it was never disabled.
  Button1->setEnabled(true);
  Button2->setEnabled(true);
  PageControl1->setEnabled(true);
  // The bar goes back to 100 steps at 0; operations that need another maximum set it themselves.
  ProgressBar1->setMaximum(100);
  ProgressBar1->setValue(0);
}

void TGrayDrop::ShowDeviation() {
  // When PairMismatch returns non-null nothing is measured and the labels keep their old text.
  if (PairMismatch(*X, *Y) != nullptr) return;
  const TPixelFormat format = X->GetPixelFormat();
  // Cancel is locked as well, since QueryProgress never asks the measurement to stop.
  Busy(
      [this, format] {
        TDeviationResult result;
        if (format == pf24bit) {
          TBigBitmap x8, y8;
          // The combo index is cast straight to TMeasuredChannel, so its item order must follow
          // that enum; no selection (-1) counts as 0.
          const auto channel = static_cast<TMeasuredChannel>(std::max(0, ComboBox1->currentIndex()));
          if (channel == TMeasuredChannel::Brightness) {
            // Three passes report progress here, so the bar gets three times the usual room;
            // StepProgress clamps at the maximum anyway.
            ProgressBar1->setMaximum(300);
            LuminosityImage(*X, x8, &TGrayDrop::QueryProgress, this);
            LuminosityImage(*Y, y8, &TGrayDrop::QueryProgress, this);
          } else {
            MeasuredChannelImage(*X, x8, channel);
            MeasuredChannelImage(*Y, y8, channel);
          }
          ImageDeviation(x8, y8, result, &TGrayDrop::QueryProgress, this);
        } else {
          ImageDeviation(*X, *Y, result, &TGrayDrop::QueryProgress, this);
        }
        // The PSNR text uses the peak value of the pair's own format, also when colour pictures
        // were reduced to one 8-bit channel.
        const TDeviationText text = DeviationText(result, PeakValue(format));
        Label3->setText(QString::fromStdString(text.StdDeviation));
        Label6->setText(QString::fromStdString(text.MaxDeviation));
        Label12->setText(QString::fromStdString(text.PSNR));
      },
      true);
}

// FCancel is cleared first so a flag left from earlier cannot stop this run. On the deviation tab
// nothing runs and the dialog is accepted, but Result then returns null.
void TGrayDrop::Button1Click() {
  // A number field holding a bad text is named, and nothing runs.
  if (FRunning || RefuseBadNumbers(this)) return;
  FCancel = false;
  Busy([this] {
    switch (PageControl1->currentIndex()) {
      case dpCombine: Combine(); break;
      case dpPooling: Pool(); break;
      case dpLogical: Logical(); break;
      case dpBitplane: BitPlane(); break;
      case dpChanel: Channel(); break;
      default: break;  // the deviation is shown, not made
    }
  });
  // FCancel is set when Cancel or Escape came during the run; except in BitPlane the operation
  // still finished and stored its result, but the dialog is not accepted.
  if (FCancel) {
    // Stopped (or asked to stop) while running: the dialog stays open.
    FCancel = false;
    return;
  }
  accept();
}

void TGrayDrop::Combine() {
  TCombineParams params;
  params.A = a->value();
  params.B = b->value();
  params.C = c->value();
  params.D = d->value();
  // An unselected group (-1) counts as the first formula.
  params.Func = static_cast<uint8_t>(std::max(0, Func->ItemIndex()));
  std::string comment = CombinationComment(params);
  const bool colour = X->GetPixelFormat() == pf24bit;
  // Colour pictures are combined channel by channel, so they get three times the room on the bar.
  ProgressBar1->setMaximum(colour ? 300 : 100);
  auto result = std::make_unique<TBigBitmap>();
  QElapsedTimer clock;
  // elapsed() counts milliseconds, so an 8-bit run of 42 ms ends the comment in " 42".
  clock.start();
  CombineImages(*X, *Y, *result, &TGrayDrop::StepProgress, this, params);
  // The time is that of 8- and 16-bit pictures; colour runs channel by channel.
  if (!colour) comment += " " + std::to_string(clock.elapsed());
  FComment = comment;
  // Clearing FResultBlack makes ResultBlackChannel fall back to Y's own plane.
  FResultBlack.reset();
  FResult = std::move(result);
}

void TGrayDrop::Pool() {
  const int horizontal = Horizontal->value();
  const int vertical = Vertical->value();
  const bool fit = Fit->isChecked();
  // The maximum is Y's height, at least 1 so that an empty Y still gives a usable bar.
  ProgressBar1->setMaximum(std::max(1, Y->GetHeight()));
  auto result = std::make_unique<TBigBitmap>();
  PoolImages(*X, *Y, *result, horizontal, vertical, fit, 0, 0, 0, this, &TGrayDrop::QueryProgress);
  FResultBlack.reset();
  // Only with a black plane and Fit on; otherwise FResultBlack stays null and ResultBlackChannel
  // hands back Y's plane unchanged.
  if (FBlackChannel && fit) {
    // The black plane goes where Y went on the grown canvas, black (0) around it.
    TBigBitmap canvas;
    canvas.Allocate(pf8bit, result->GetWidth(), result->GetHeight(), CreateGrayPalette());
    FResultBlack = std::make_unique<TBigBitmap>();
    // Negative offsets move Y inwards on the grown canvas: with Horizontal -20 and Vertical 5 the
    // plane is pasted at (20, 0). This paste reports no progress.
    PoolImages(*FBlackChannel, canvas, *FResultBlack, std::max(0, -horizontal), std::max(0, -vertical), false, 0, 0,
               0, nullptr, nullptr);
  }
  FComment = PoolingComment(horizontal, vertical);
  FResult = std::move(result);
}

void TGrayDrop::Logical() {
  auto result = std::make_unique<TBigBitmap>();
  CopyPixels(*Y, *result);
  // The result starts from Y's pixels and X is combined into it; an unselected group counts as
  // AND.
  CombineBitImages(*X, *result, static_cast<TLogicalOperation>(std::max(0, RadioGroup1->ItemIndex())));
  FComment.clear();
  FResultBlack.reset();
  FResult = std::move(result);
}

void TGrayDrop::BitPlane() {
  auto result = std::make_unique<TBigBitmap>();
  CopyPixels(*Y, *result);
  // The index is clamped to 0..7; index 3 gives the mask 1 << 3, that is 0x08.
  const auto mask = static_cast<uint8_t>(1u << std::clamp(RadioGroup2->ItemIndex(), 0, 7));
  // Only this operation stops early when asked to.
  if (!SetBitPlane(*X, *result, &TGrayDrop::StepProgress, this, mask,
                   [](void* dialog) {
                     // The stop callback lets events in, so a Cancel can reach reject, then
                     // answers with FCancel.
                     QCoreApplication::processEvents();
                     return static_cast<TGrayDrop*>(dialog)->FCancel;
                   },
                   this))
    return;
  FComment.clear();
  FResultBlack.reset();
  FResult = std::move(result);
}

void TGrayDrop::Channel() {
  auto result = std::make_unique<TBigBitmap>();
  CopyPixels(*Y, *result);
  // Byte positions in the 24-bit pixel in the group's order: R writes byte 2, G byte 1, B byte 0.
  static const int bytes[] = {2, 1, 0};
  const int choice = RadioGroup3->ItemIndex();
  // Index 3, and no selection (-1), set the luminosity channel instead.
  if (choice >= 0 && choice < 3)
    InsertChannel(*result, *X, bytes[choice]);
  else
    SetLuminosityChannel(*X, *Y, *result, &TGrayDrop::StepProgress, this);
  FComment.clear();
  FResultBlack.reset();
  FResult = std::move(result);
}

void TGrayDrop::StepProgress(void* dialog) {
  // The dialog arrives as the untyped context the imaging callbacks pass back.
  auto* self = static_cast<TGrayDrop*>(dialog);
  // One step, never past the maximum; processing events then repaints the bar and lets Cancel
  // reach reject.
  self->ProgressBar1->setValue(std::min(self->ProgressBar1->value() + 1, self->ProgressBar1->maximum()));
  QCoreApplication::processEvents();
}

bool TGrayDrop::QueryProgress(void* dialog) {
  StepProgress(dialog);
  // Answers false every time, so operations given this callback run to their end.
  return false;
}

void TGrayDrop::reject() {
  // The flag is raised even when idle; Button1Click clears it before the next run.
  FCancel = true;
  // A running operation sees the flag; the dialog closes only when idle.
  if (FRunning) return;
  QDialog::reject();
}

const TBigBitmap* TGrayDrop::Result() const {
  // Null without Ok, on the deviation tab, or when no operation stored a result.
  if (result() != QDialog::Accepted || PageControl1->currentIndex() == dpDeviation) return nullptr;
  return FResult.get();
}

// The caption of the tab whose operation Ok ran.
QString TGrayDrop::ResultCaption() const { return PageControl1->tabText(PageControl1->currentIndex()); }

const TBigBitmap* TGrayDrop::ResultBlackChannel() const {
  // The pooled plane when Pool made one, else Y's own plane, which may be null.
  return FResultBlack ? FResultBlack.get() : FBlackChannel.get();
}
