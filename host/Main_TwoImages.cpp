// The drop of one image window's picture on another's: the two-images dialog,
// whose result becomes a new window.

#include "Childwin.h"
#include "DropG.h"
#include "Main.h"

void TMainForm::ImageDropped(TMDIChild* source, TMDIChild* target) {
  // Either window may have closed since the drop was queued.
  if (source == target || !ImageWindowsContain(source) || !ImageWindowsContain(target)) return;
  TGrayDrop dialog(this, source->Image(), target->Image(), target->BlackChannel.get());
  dialog.exec();
  if (const TBigBitmap* result = dialog.Result())
    NewCmykWindow(*result, dialog.ResultBlackChannel(), dialog.ResultCaption(), dialog.ResultComment());
  UpdateMenuItems();
}
