// The main window's commands on 16-bit images: the visible bit planes and the
// window scaling onto 8 bits.

#include "BitMask.h"
#include "Childwin.h"
#include "Main.h"
#include "Setup8bit.h"
#include "SixteenBitRules.h"

namespace {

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
  for (QAction* action : {SetBits, Set8bit}) {
    action->setToolTip(action->text());
    action->setVisible(false);
    ToolBar1->addAction(action);
  }
}

void TMainForm::SetBitsClick() {
  TMDIChild* child = SixteenBitChild(*this);
  if (child == nullptr) return;
  TfmBitmask dialog(this, static_cast<uint16_t>(child->Image().GetBitMask()), IsWin9x);
  if (dialog.exec() != QDialog::Accepted) return;
  const uint16_t mask = dialog.Mask();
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
  TSetup8Target target;
  target.Image = &child->Image();
  target.PreviewShown = child->PreviewShown();
  target.ShowPreview = [child](std::shared_ptr<const TValueView> view) { child->ShowValueView(std::move(view)); };
  target.ShowSixteenBit = [child] { child->SetGrayPalette(); };
  target.NewWindow = [this](const TBigBitmap& image, const std::string& comment) {
    NewImageWindow(image, SScaledCaption, false, comment);
  };
  TSetup8 dialog(this, std::move(target));
  dialog.exec();
  UpdateMenuItems();
}
