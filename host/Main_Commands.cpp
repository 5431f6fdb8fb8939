// The main window's commands.

#include "About.h"
#include "EH.h"
#include "PicInfo.h"
#include "Childwin.h"
#include "Main.h"
#include "SprWnd.h"

#include "ui/Help.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>

// Builds a modal question box with Yes, No and Cancel, plus a fourth button with the No role only
// when offerNoToAll is set; Yes is the default. The clicked button is mapped back to its answer,
// and anything else, including closing the box by its title bar, gives saCancel.
TSaveAnswer AskSaveQuestion(QWidget* parent, const QString& text, bool offerNoToAll) {
  QMessageBox box(QMessageBox::Question, QApplication::applicationName(), text, QMessageBox::NoButton, parent);
  QPushButton* yes = box.addButton(QMessageBox::Yes);
  QPushButton* no = box.addButton(QMessageBox::No);
  box.addButton(QMessageBox::Cancel);
  QPushButton* noToAll = offerNoToAll ? box.addButton(SNoToAll, QMessageBox::NoRole) : nullptr;
  box.setDefaultButton(yes);
  box.exec();
  if (box.clickedButton() == yes) return saYes;
  if (box.clickedButton() == no) return saNo;
  if (noToAll != nullptr && box.clickedButton() == noToAll) return saNoToAll;
  return saCancel;
}

void TMainForm::FileOpenItemClick() {
  const TOpenChoice choice = AskOpenFileNames(this, DialogStartFolder(Label1->text()));
  // The folder of the first chosen file becomes the next start folder of the Open dialog.
  if (!choice.Files.isEmpty()) Label1->setText(QFileInfo(choice.Files.first()).absolutePath());
  for (const QString& name : choice.Files) {
    // Names chosen under filter index 5 get ".raw" appended and rawFilter set; OpenFile's RAW
    // branch strips those four characters again, so "scan" opens as "scan". These names are not
    // added to the recent files.
    if (choice.FilterIndex == 5) {
      OpenFile(name + ".raw", true);
    } else {
      OpenFile(name);
      FRecentFiles->Add(name);
    }
  }
  // Settings are written only when at least one file was chosen.
  if (!choice.Files.isEmpty()) SaveSettings();
  UpdateMenuItems();
}

void TMainForm::FileCloseItemClick() {
  // Selected entries of the image list take precedence over the active image window.
  if (!Spectrums->SelectedIndices().empty())
    Spectrums->Close1Click();
  else if (TMDIChild* child = ActiveChild())
    child->SubWindow->close();
  UpdateMenuItems();
}

void TMainForm::FileSaveAsItemClick() {
  TSpectrumItem* focused = Spectrums->FocusedItem();
  // A focused list entry is saved only when it is also selected; otherwise Save As falls through
  // to the active image window.
  if (focused != nullptr && focused->isSelected()) {
    // No comment, black plane or folder is passed, so the dialog starts in SaveDialogFolder. An
    // empty result means cancel, refusal or failure, and then the entry keeps its caption and
    // state.
    const QString newTitle = SaveFile(*focused->Image, focused->text(0), std::string());
    if (!newTitle.isEmpty()) {
      focused->setText(0, newTitle);
      focused->Image->Saved = 1;
      FRecentFiles->Add(LastSavedFile);
      SaveSettings();
    }
    UpdateMenuItems();
    return;
  }
  if (TMDIChild* child = ActiveChild()) SaveWindow(*child);
}

// Returns false and leaves the window untouched when SaveFile gives an empty title. On success the
// window's FileFolder becomes the saved file's folder, so its next Save As starts there.
bool TMainForm::SaveWindow(TMDIChild& child) {
  const QString newTitle =
      SaveFile(child.Image(), child.BaseCaption, child.GetComment(), child.BlackChannel.get(), child.FileFolder);
  if (newTitle.isEmpty()) return false;
  child.Saved = true;
  child.FileFolder = QFileInfo(LastSavedFile).absolutePath();
  child.SetCaption(newTitle);
  FRecentFiles->Add(LastSavedFile);
  SaveSettings();
  UpdateMenuItems();
  return true;
}

// Select and View exclude each other: checking one unchecks the other and clears its flag before
// reading its own checked state.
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
  ShowListWindow();
  // The zoom panel toggles on every call, whatever View's checked state is now, and the
  // scale-factor menu is enabled only while the panel shows.
  const bool show = !Spectrums->ZoomPanelVisible();
  Spectrums->SetZoomPanelVisible(show);
  ScaleFactorMenu->setEnabled(show);
  if (show) Panel1->raise();
}

void TMainForm::ShowListWindow() {
  if (Panel1->isHidden()) Spectrums1Click();
}

void TMainForm::Spectrums1Click() {
  // Toggles the list panel. Its width is kept in FPanelTag on hiding and, if positive, restored on
  // showing; a panel hidden at 240 pixels is shown again at 241.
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
  // Windows are minimized from the last of subWindowList to the first.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) (*it)->showMinimized();
}

void TMainForm::HelpContence1Click() {
  const QString page = AppDir + "help/index.html";
  // The help index must exist under AppDir; otherwise only an error is shown. HelpWindow changes
  // only when ShowHelpPage returns a window.
  if (!QFileInfo::exists(page)) {
    ShowErrorBox(this, "Help file not found: " + page);
    return;
  }
  if (QTextBrowser* window = ShowHelpPage(this, page, OpenDocument)) HelpWindow = window;
}

void TMainForm::About1Click() {
  TAboutBox about(this);
  about.exec();
}

void TMainForm::PictureInfoClick() {
  TfmPictureInfo dialog(this);
  TMDIChild* child = ActiveChild();
  // With no active window the dialog opens with empty fields, and nothing is applied afterwards.
  if (child != nullptr) {
    dialog.Edit1->setText(child->BaseCaption);
    dialog.Edit2->setText(QString::fromStdString(child->GetComment()));
  }
  // The child is checked again after the dialog closes, because the window may have closed while
  // the dialog was open.
  if (!AskPictureInfo(dialog) || child == nullptr || !ImageWindowsContain(child)) return;
  child->SetCaption(dialog.Edit1->text());
  const std::string comment = dialog.Edit2->text().toStdString();
  // An edited comment is a change that a save must keep.
  if (comment != child->GetComment()) child->Saved = false;
  child->SetComment(comment);
  UpdateMenuItems();
}

void TMainForm::CopyItemClick() {
  if (TMDIChild* child = ActiveChild()) child->CopyToClipboard();
}

void TMainForm::DirectoryEdit1Choose() {
  // An empty folder means the dialog was cancelled: the edit field and the settings stay as they
  // were.
  const QString folder = QFileDialog::getExistingDirectory(this, "Select/Create Directory for Temp Files",
                                                           DirectoryEdit1->text());
  if (folder.isEmpty()) return;
  DirectoryEdit1->setText(folder);
  SaveSettings();
}
