// The main window's commands.

#include "About.h"
#include "Childwin.h"
#include "Main.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

void TMainForm::FileOpenItemClick() {
  const QStringList names = AskOpenFileNames(this, Label1->text());
  for (const QString& name : names) {
    OpenFile(name);
    FRecentFiles->Add(name);
  }
  if (!names.isEmpty()) Label1->setText(QFileInfo(names.first()).absolutePath());
  UpdateMenuItems();
}

void TMainForm::FileCloseItemClick() {
  if (TMDIChild* child = ActiveChild()) child->SubWindow->close();
  UpdateMenuItems();
}

void TMainForm::FileSaveAsItemClick() {
  TMDIChild* child = ActiveChild();
  if (child == nullptr) return;
  const QString newTitle = SaveFile(child->Image(), child->BaseCaption, child->GetComment());
  if (newTitle.isEmpty()) return;
  child->Saved = true;
  child->SetCaption(newTitle);
  UpdateMenuItems();
}

void TMainForm::SelectExecute() {
  if (ViewMode) {
    View->setChecked(false);
    ViewMode = false;
  }
  SelectMode = Select->isChecked();
}

void TMainForm::ViewExecute() {
  if (SelectMode) {
    Select->setChecked(false);
    SelectMode = false;
  }
  ViewMode = View->isChecked();
  if (Panel1->isHidden()) Spectrums1Click();
  ScaleFactorMenu->setEnabled(ViewMode);
}

void TMainForm::Spectrums1Click() {
  const bool visible = Panel1->isHidden();
  Spectrums1->setChecked(visible);
  if (visible) {
    Panel1->show();
    if (FPanelTag > 0) resizeDocks({Panel1}, {FPanelTag + 1}, Qt::Horizontal);
  } else {
    FPanelTag = Panel1->width();
    Panel1->hide();
  }
}

void TMainForm::DeselectExecute() {
  if (TMDIChild* child = ActiveChild()) child->DeselectImage();
}

void TMainForm::CutSelectionExecute() {
  if (TMDIChild* child = ActiveChild()) child->CutSelection();
  UpdateMenuItems();
}

void TMainForm::ScaleInClick() {
  if (TMDIChild* child = ActiveChild()) child->SetZoom(child->ZoomIndex - 1);
}

void TMainForm::ScaleOutClick() {
  if (TMDIChild* child = ActiveChild()) child->SetZoom(child->ZoomIndex + 1);
}

void TMainForm::ZoomEntryClick(int index) {
  if (TMDIChild* child = ActiveChild()) child->SetZoom(index);
}

void TMainForm::MinimizeAllClick() {
  const QList<QMdiSubWindow*> windows = MdiArea->subWindowList();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) (*it)->showMinimized();
}

void TMainForm::HelpContence1Click() {
  const QString page = AppDir + "help/index.html";
  if (!QFileInfo::exists(page)) {
    ShowErrorBox(this, "Help file not found: " + page);
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(page));
}

void TMainForm::About1Click() {
  TAboutBox about(this);
  about.exec();
}

void TMainForm::CopyItemClick() {
  if (TMDIChild* child = ActiveChild()) child->CopyToClipboard();
}

void TMainForm::DirectoryEdit1Choose() {
  const QString folder = QFileDialog::getExistingDirectory(this, "Select/Create Directory for Temp Files",
                                                           DirectoryEdit1->text());
  if (folder.isEmpty()) return;
  DirectoryEdit1->setText(folder);
}
