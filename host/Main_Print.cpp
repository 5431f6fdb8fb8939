// The main window's "Print": a preview of the active image window's picture
// on paper, from which it is printed.

#include "DataMod.h"
#include "Main.h"

#include <QMenuBar>

void TMainForm::CreatePrintAction() {
  DataModule1 = new TDataModule1(*this);
  Print1 = new QAction("&Print...", this);
  Print1->setObjectName("Print1");
  Print1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  connect(Print1, &QAction::triggered, this, &TMainForm::Print1Click);
  menuBar()->actions().first()->menu()->insertAction(FileExitItem, Print1);
}

void TMainForm::Print1Click() {
  if (ActiveChild() == nullptr) return;
  DataModule1->PrintService1->Preview();
}
