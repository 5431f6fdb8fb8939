#pragma once

// TMainForm: the workbench's main window. A multiple-document frame holding
// the image windows, the dock panel of the image list, the menus (extended by
// the plug-in menus at start-up), the tool bar and the status bar with its
// progress bar. It keeps its settings in the INI file beside the program and
// brings its commands up to date through UpdateMenuItems.

#include "MenuRules.h"

#include "Biggraphics/Biggraphics.h"
#include "ui/FormStorage.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QDockWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TMDIChild;
class TQtMenuItem;

inline const char* const SProjectTitle = "Project TESK";
inline const char* const SUnsupportedExtension = "Unssaportible Format";
inline const char* const SModified = "Modifed";

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  // `appDir` is the program's folder with a trailing separator; the settings
  // file and `modules/` are found there.
  explicit TMainForm(const QString& appDir, QWidget* parent = nullptr);
  ~TMainForm() override;

  // Fields shared with the image windows.
  bool ClosingAll = false;
  bool NewWindowSaved = true;
  std::string NewWindowComment;
  QString AppDir;
  QString BaseCaption;
  bool SelectMode = false;
  bool ViewMode = false;
  int ScaleFactor = 2;
  uint32_t CommunicationMsg = 0;

  // Controls, named as on the form.
  QMdiArea* MdiArea = nullptr;
  QStatusBar* StatusBar = nullptr;
  std::array<QLabel*, 3> StatusPanels{};
  QProgressBar* ProgressBar1 = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QDockWidget* Panel1 = nullptr;
  QLineEdit* DirectoryEdit1 = nullptr;
  QLabel* Label1 = nullptr;  // folder of the last opened file (a setting only)
  QLabel* Label2 = nullptr;  // folder of the last saved file (a setting only)
  QMenu* Reopen1 = nullptr;
  QMenu* PopupMenu1 = nullptr;  // the zoom steps, mirroring the active window
  QMenu* ScaleFactorMenu = nullptr;
  QMenu* ColorCustomization = nullptr;
  QAction *FileOpen = nullptr, *FileCloseItem = nullptr, *FileSaveAsItem = nullptr, *Print1 = nullptr,
          *FileExitItem = nullptr, *CopyItem = nullptr, *Select = nullptr, *aCutSelection = nullptr,
          *Deselect = nullptr, *EditColor1 = nullptr, *SetGrayPalette1 = nullptr, *Spectrums1 = nullptr,
          *View = nullptr, *x21 = nullptr, *x41 = nullptr, *ScaleIn1 = nullptr, *ScaleOut1 = nullptr,
          *PictureInfo = nullptr, *Cascade1 = nullptr, *Tile1 = nullptr, *ArrangeIcons1 = nullptr,
          *MinimizeAll1 = nullptr, *HelpContence1 = nullptr, *About1 = nullptr, *DirectoryButton = nullptr;
  QActionGroup* ZoomGroup = nullptr;

  // The image windows, first the active one, then the others in stacking order.
  std::vector<TMDIChild*> ImageWindows() const;
  TMDIChild* ActiveChild() const;

  // A new image window showing a copy of `image` with `caption`; it takes
  // NewWindowSaved and NewWindowComment, which are set from `saved` and
  // `comment` first.
  TMDIChild* AddImageWindow(const TBigBitmap& image, const QString& caption, bool saved, const std::string& comment);

  // Opens a file by its extension into a new image window.
  void OpenFile(const QString& fileName);

  // Brings every command, the plug-in entries, the captions and the status bar
  // up to date.
  void UpdateMenuItems();
  // The input of the enabling rule for the current windows.
  TMainMenuInput MenuInput() const;

  // The progress display of loading and saving, attached to images as their
  // progress event while they load or save.
  void Image1Progress(TProgressStage stage, int percent, const QString& message);
  TProgressEvent ProgressEvent();

  // The settings file beside the program.
  const std::string& IniFileName() const { return FIniFileName; }
  TMRUList& RecentFiles() { return *FRecentFiles; }

  // Closing as the system menu asks for it: image windows may then offer "N&o to All".
  void SystemClose();

  // Saves `image` through the save dialog. Gives back the chosen file's name
  // without folder in lower case, or empty when nothing was saved (cancelled,
  // refused or failed: a failure is reported with its reason).
  QString SaveFile(const TBigBitmap& image, const QString& title, const std::string& comment);

  // The dialogs of opening and saving; tests replace them.
  std::function<QStringList(QWidget* parent, const QString& folder)> AskOpenFileNames;
  std::function<QString(QWidget* parent, const QString& title, const QString& filter, const QString& proposed)>
      AskSaveFileName;
  std::function<void(QWidget* parent, const QString& text)> ShowErrorBox;

  // Commands.
  void FileOpenItemClick();
  void FileSaveAsItemClick();
  void FileCloseItemClick();
  void SelectExecute();
  void ViewExecute();
  void DeselectExecute();
  void CutSelectionExecute();
  void Spectrums1Click();
  void ScaleInClick();
  void ScaleOutClick();
  void MinimizeAllClick();
  void HelpContence1Click();
  void About1Click();
  void CopyItemClick();
  void DirectoryEdit1Choose();
  void ZoomEntryClick(int index);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void CreateStatusBar();
  void CreateDockPanel();
  void BuildPlugInMenus();
  void ApplyMenuState(const TMainMenuState& state);
  void UpdateCaptionAndStatus();
  void PlaceProgressBar();
  void FormShow();
  QString TempFolder() const;

  std::string FIniFileName;
  std::unique_ptr<TFormStorage> FormStorage1;
  std::unique_ptr<TMRUList> FRecentFiles;
  std::unique_ptr<TQtMenuItem> FMenuRoot;
  bool FShown = false;
  int FPanelTag = 0;  // the dock panel's width while the list is hidden
};

// The program's version as major.minor.release.build.
QString VersionText();
