// The main window's commands on 16-bit images: the visible bit planes, the
// window scaling onto 8 bits, and how such images are first shown.

#include "BitMask.h"
#include "Childwin.h"
#include "Main.h"
#include "Setup8bit.h"
#include "SixteenBitRules.h"

#include "imaging/DisplayWindow.h"
#include "platform/IniFile.h"

#include <QActionGroup>
#include <QMenuBar>

namespace {

// Gives the active window only when its image is 16-bit, so the 16-bit commands do nothing on any
// other window.
TMDIChild* SixteenBitChild(const TMainForm& main) {
  TMDIChild* child = main.ActiveChild();
  return child != nullptr && child->GetPixelFormat() == pf16bit ? child : nullptr;
}

}  // namespace

void TMainForm::CreateSixteenBitActions() {
  SetBits = new QAction("Set Visible Bit Planes", this);
  SetBits->setObjectName("SetBits");
  connect(SetBits, &QAction::triggered, this, &TMainForm::SetBitsClick);
  Set8bit = new QAction("Preview as 8 bit image", this);
  Set8bit->setObjectName("Set8bit");
  connect(Set8bit, &QAction::triggered, this, &TMainForm::Set8bitClick);
  // Both actions start hidden, with their text as tooltip.
  for (QAction* action : {SetBits, Set8bit}) {
    action->setToolTip(action->text());
    action->setVisible(false);
    ToolBar1->addAction(action);
  }

  // The setting is read when the menu opens and written when it is chosen,
  // so it is in the file even if the program ends abruptly.
  QMenu* opening = new QMenu(SSixteenBitOpenMenu, this);
  opening->setObjectName("SixteenBitOpen");
  OpenByValueRange = opening->addAction(SOpenByValueRange);
  OpenByValueRange->setObjectName("OpenByValueRange");
  OpenByBitMask = opening->addAction(SOpenByBitMask);
  OpenByBitMask->setObjectName("OpenByBitMask");
  // The group makes the two opening choices exclusive.
  auto* group = new QActionGroup(opening);
  for (QAction* action : {OpenByValueRange, OpenByBitMask}) {
    action->setCheckable(true);
    group->addAction(action);
  }
  // The check mark is set from the ini file each time the menu opens.
  connect(opening, &QMenu::aboutToShow, this, [this] {
    (SixteenBitOpensByValue() ? OpenByValueRange : OpenByBitMask)->setChecked(true);
  });
  connect(OpenByValueRange, &QAction::triggered, this, [this] { SetSixteenBitOpensByValue(true); });
  connect(OpenByBitMask, &QAction::triggered, this, [this] { SetSixteenBitOpensByValue(false); });
  // The submenu is added under each top-level menu whose text is exactly "&View"; if none matches,
  // it is not attached.
  for (QAction* menu : menuBar()->actions())
    if (menu->text() == "&View" && menu->menu() != nullptr) menu->menu()->addMenu(opening);
}

// Reads the ini file on each call, and SixteenBitOpenByValue interprets the stored text, including
// an empty one.
bool TMainForm::SixteenBitOpensByValue() const {
  TIniFile ini(IniFileName());
  return SixteenBitOpenByValue(ini.ReadString(SSettingsSection, SSixteenBitOpenKey, ""));
}

void TMainForm::SetSixteenBitOpensByValue(bool byValue) {
  TIniFile ini(IniFileName());
  ini.WriteString(SSettingsSection, SSixteenBitOpenKey, byValue ? SOpenByValueText : SOpenByMaskText);
  // When the file cannot be written, the reason is shown and the choice may not be kept.
  if (!ini.UpdateFile()) ShowErrorBox(this, QString::fromStdString(ini.UpdateError()));
}

// Only a 16-bit image opened while the by-value choice is set gets a first value window. Without a
// window from FirstDisplayWindow, the window keeps its default view.
void TMainForm::ShowFirstView(TMDIChild& child, bool displayStored) {
  if (child.GetPixelFormat() != pf16bit || !SixteenBitOpensByValue()) return;
  const std::optional<TDisplayWindow> window = FirstDisplayWindow(child.Image(), displayStored);
  if (!window) return;
  int centre = window->Centre;
  int width = window->Width;
  child.ShowValueView(std::make_shared<const TValueView>(WindowView(child.Image(), 1, centre, width)));
}

// Gives the shown view's centre, width and whether its Kind is 2. It is empty when no 16-bit
// window is active or that window shows no value view.
std::optional<TShownWindow> TMainForm::ActiveValueWindow() const {
  const TMDIChild* child = SixteenBitChild(*this);
  const std::shared_ptr<const TValueView> view = child != nullptr ? child->ShownValueView() : nullptr;
  if (view == nullptr) return std::nullopt;
  return TShownWindow{view->Centre, view->Width, view->Kind == 2};
}

void TMainForm::SetBitsClick() {
  TMDIChild* child = SixteenBitChild(*this);
  if (child == nullptr) return;
  // The dialog starts from the image's current mask, cut to 16 bits.
  TfmBitmask dialog(this, static_cast<uint16_t>(child->Image().GetBitMask()), IsWin9x);
  if (dialog.exec() != QDialog::Accepted) return;
  const uint16_t mask = dialog.Mask();
  // With "new window" the chosen planes become a separate 8-bit image and the source stays as it
  // was; otherwise the mask is applied in place.
  if (dialog.cbNewWindow->isChecked()) {
    NewImageWindow(*BitPlanes16to8(child->Image(), mask), SBitMaskCaption, false, SBitMaskCaption);
  } else {
    // A new mask is a new view of the 16-bit values, so an 8-bit preview ends.
    child->SetGrayPalette();
    child->Image().SetBitMask(mask);
    child->Image1->update();
  }
  UpdateMenuItems();
}

void TMainForm::Set8bitClick() {
  TMDIChild* child = SixteenBitChild(*this);
  if (child == nullptr) return;
  // shown stays alive until the function returns, so target.Shown points at a live view while the
  // dialog runs.
  const std::shared_ptr<const TValueView> shown = child->ShownValueView();
  TSetup8Target target;
  target.Image = &child->Image();
  target.PreviewShown = child->PreviewShown();
  target.Shown = shown.get();
  // The callbacks let the dialog show a preview in this window, return it to 16-bit gray, or open
  // a scaled copy as a new window.
  target.ShowPreview = [child](std::shared_ptr<const TValueView> view) { child->ShowValueView(std::move(view)); };
  target.ShowSixteenBit = [child] { child->SetGrayPalette(); };
  target.NewWindow = [this](const TBigBitmap& image, const std::string& comment) {
    NewImageWindow(image, SScaledCaption, false, comment);
  };
  TSetup8 dialog(this, std::move(target));
  dialog.exec();
  UpdateMenuItems();
}
