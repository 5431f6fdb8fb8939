#pragma once

// TMainForm: the workbench's main window. A multiple-document frame holding
// the image windows, the dock panel of the image list, the menus (extended by
// the plug-in menus at start-up), the tool bar and the status bar with its
// progress bar. It keeps its settings in the INI file beside the program and
// brings its commands up to date through UpdateMenuItems.

#include "Communication.h"
#include "MenuRules.h"
#include "Workspace.h"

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
#include <QToolButton>
#include <QDialog>
#include <QDockWidget>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDataModule1;
class TMDIChild;
class TQtMenuItem;
class TSpectrums;
struct TImageFile;

inline const char* const SModified = "Modifed";

// The answers of the questions whether to save before closing.
enum TSaveAnswer : int { saYes, saNo, saCancel, saNoToAll };
// Asks `text` with Yes, No, Cancel and, when offered, "N&o to All".
TSaveAnswer AskSaveQuestion(QWidget* parent, const QString& text, bool offerNoToAll);

class TMainForm : public QMainWindow, public TWorkspace {
  Q_OBJECT

 public:
  // `appDir` is the program's folder with a trailing separator; the settings
  // file and `modules/` are found there.
  explicit TMainForm(const QString& appDir, QWidget* parent = nullptr);
  ~TMainForm() override;

  // Fields shared with the image windows.
  bool ClosingAll = false;
  QString AppDir;
  QString BaseCaption;
  bool SelectMode = false;
  bool ViewMode = false;
  int ScaleFactor = 2;
  uint32_t CommunicationMsg = 0;

  // The image windows, first the active one, then the others in stacking order.
  std::vector<TMDIChild*> ImageWindows() const;
  TMDIChild* ActiveChild() const;
  bool ImageWindowsContain(const TMDIChild* child) const;

  // A new image window showing a copy of `image` with `caption`, its saved
  // state and its comment.
  TMDIChild* NewImageWindow(const TBigBitmap& image, const QString& caption, bool saved, const std::string& comment);

  // As NewImageWindow, not saved; with a black plane the window keeps a gray
  // copy of it and " [CMYK]" is appended to its caption.
  TMDIChild* NewCmykWindow(const TBigBitmap& image, const TBigBitmap* blackPlane, const QString& caption,
                           const std::string& comment);

  // Opens a file by its extension into a new image window or, for 32-bit
  // images, an entry of the image list.
  void OpenFile(const QString& fileName);
  // `rawFilter`: the name came from the Open dialog's RAW filter, which added ".raw".
  void OpenFile(const QString& fileName, bool rawFilter);

  // The input of the enabling rule for the current windows.
  TMainMenuInput MenuInput() const;

  // What the image windows and the image list ask of the main window.
  // A new sub-window of the work area holding `window`, and its activation.
  QMdiSubWindow* AddSubWindow(QWidget* window);
  void ActivateSubWindow(QMdiSubWindow* window);
  // The size of the work area the image windows lie in.
  QSize WorkAreaSize() const;
  // `text` in status panel 0, 1 or 2.
  void ShowStatus(int panel, const QString& text);
  // The progress bar's position while a load, save or cut runs.
  void SetProgressPosition(int position);
  TSpectrums& ListWindow() const { return *Spectrums; }
  // Shows the image list as "Spectrums..." does, when it is hidden.
  void ShowListWindow();
  // Where the save and print dialogs start: the folder of the last saved file.
  QString SaveDialogFolder() const;

  // The progress display of loading and saving, attached to images as their
  // progress event while they load or save.
  void Image1Progress(TProgressStage stage, int percent, const QString& message);
  TProgressEvent ProgressEvent();

  // Writes the settings (placement, folders, recent files) now. A failure is
  // said once per run in the status bar, with the file and the reason.
  void SaveSettings();
  // The settings file beside the program.
  const std::string& IniFileName() const { return FIniFileName; }
  TMRUList& RecentFiles() { return *FRecentFiles; }

  // Closing as the system menu asks for it: image windows may then offer "N&o to All".
  void SystemClose();

  // The plug-in machinery's view of the windows.
  HWND AppHandle() const override;
  int ImageWindowCount() const override;
  TBigBitmap* ActiveImage() override;
  const TBigBitmap* ActiveBlackChannel() override;
  TRect ActiveSelection() const override;
  std::optional<TShownWindow> ActiveValueWindow() const override;
  TRect ActiveVisibleRect() const override;
  void InvalidateActiveImage() override;
  HWND ActiveWindowHandle() const override;
  void AddImageWindow(const TBigBitmap& image, const std::string& caption, bool saved,
                      const std::string& comment) override;
  void AddCmykImageWindow(const TBigBitmap& image, const TBigBitmap* blackPlane, const std::string& caption,
                          const std::string& comment) override;
  void SetActiveSelection(const TRect& rect) override;
  int ListCount() const override;
  std::vector<int> SelectedEntries() const override;
  TBigBitmap* EntryImage(int index) override;
  const char* EntryCaption(int index) const override;
  void AddListEntry(TListEntry entry) override;
  void ShowEntryNumberFirst() override;
  void UpdateMenuItems() override;
  // A click on the list (true) or on an image window (false) makes the status
  // read-out follow it.
  void SetStatusSource(bool list);
  bool StatusFromList() const { return FStatusFromList; }
  void ShowProgress(int maximum) override;
  void StepProgress() override;
  void HideProgress() override;
  void ShowError(const std::string& message) override;

  // The click handlers of the plug-in entries.
  void GrayProceed(TMenuItem& sender);
  void SpectrumProceed(TMenuItem& sender);
  TCommunication& Communication() { return *FCommunication; }

  // Saves `image` through the save dialog, offering the formats that can hold
  // it; `blackPlane` makes it a CMYK picture. Gives back the chosen file's name
  // without folder in lower case, or empty when the window or entry is not to
  // be renamed: cancelled, refused, failed (reported with its reason) or RAW.
  // The dialog starts in `folderOfImage` when given (the image's own file's
  // folder), else in the last save folder.
  QString SaveFile(TBigBitmap& image, const QString& title, const std::string& comment,
                   const TBigBitmap* blackPlane = nullptr, const QString& folderOfImage = {});
  // Saves the image window through SaveFile; on success the window is marked
  // saved, renamed after the file and the file goes to the recent-file list.
  // False when nothing was saved under a new name (cancelled, failed, RAW).
  bool SaveWindow(TMDIChild& child);
  // The full name of the file the last SaveFile wrote (empty when none).
  QString LastSavedFile;

  // The dialogs of opening and saving; tests replace them.
  struct TOpenChoice {
    QStringList Files;
    int FilterIndex = 1;  // 1-based; 5 is the RAW filter
  };
  std::function<TOpenChoice(QWidget* parent, const QString& folder)> AskOpenFileNames;
  std::function<QString(QWidget* parent, const QString& title, const QString& filter, const QString& proposed)>
      AskSaveFileName;
  std::function<void(QWidget* parent, const QString& text)> ShowErrorBox;
  // Runs the picture information dialog; true on Ok.
  std::function<bool(QDialog& dialog)> AskPictureInfo = [](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
  // Opens a document with the desktop's program for it; false when none took it.
  std::function<bool(const QUrl& url)> OpenDocument;
  // The help page in a window of our own, once the desktop could not show it.
  QPointer<QTextBrowser> HelpWindow;
  // The JPEG quality dialog: 1 … 100, or 0 when cancelled.
  std::function<int(QWidget* parent)> AskJpegQuality;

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
  void PictureInfoClick();
  // The colour channel commands on the active window.
  void SplitChannelsClick();
  void LuminosityChannelClick();
  void SwapChannelsClick();
  void MergeChannelsClick();
  // `source`'s picture was dropped on `target`'s: the two-images dialog.
  void ImageDropped(TMDIChild* source, TMDIChild* target);

  // The 16-bit image's two views: visible bit planes and window scaling.
  void SetBitsClick();
  void Set8bitClick();
  // How 16-bit images from files that store no display setting open: in
  // their value window (true) or by their bit mask. Kept in the settings file.
  bool SixteenBitOpensByValue() const;
  void SetSixteenBitOpensByValue(bool byValue);
  QAction *OpenByValueRange = nullptr, *OpenByBitMask = nullptr;
  // Shows a newly opened 16-bit image in its first value window, unless its
  // file stores how it is shown or the setting says by bit mask.
  void ShowFirstView(TMDIChild& child, bool displayStored);

  // Reads a RAW file through the import options: one picture, or the chosen
  // frames, each in a new window (32-bit ones in the image list).
  void OpenRawFile(const QString& fileName);

  // "Print": the preview of the active picture on paper.
  TDataModule1* DataModule1 = nullptr;
  void Print1Click();

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // The GUI tests drive the controls as a user would.
  friend class MainTest;
  friend class FilesTest;
  friend class FaultsTest;
  friend class PlugInRunTest;
  friend class PrintTest;
  friend class SixteenBitTest;
  friend class TwoImagesTest;
  friend class DeviationPluginTest;
  friend class PoolPluginTest;
  friend class TMainWindowFixture;

  // Controls, named as on the form.
  QMdiArea* MdiArea = nullptr;
  QStatusBar* StatusBar = nullptr;
  std::array<QLabel*, 3> StatusPanels{};
  QProgressBar* ProgressBar1 = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QDockWidget* Panel1 = nullptr;
  TSpectrums* Spectrums = nullptr;  // the image list, docked in Panel1
  QLineEdit* DirectoryEdit1 = nullptr;
  QLabel* Label1 = nullptr;  // folder of the last opened file (a setting only)
  QLabel* Label2 = nullptr;  // folder of the last saved file (a setting only)
  QMenu* Reopen1 = nullptr;
  QMenu* PopupMenu1 = nullptr;  // the zoom steps, mirroring the active window
  QMenu* ScaleFactorMenu = nullptr;
  QMenu* ColorCustomization = nullptr;
  QToolButton* ToolButton4 = nullptr;  // "Spleet Channels", with the menu SplitLuminosity
  QToolButton* ToolButton5 = nullptr;  // "Merge Channels"
  QMenu* SplitLuminosity = nullptr;
  QAction *FileOpen = nullptr, *FileCloseItem = nullptr, *FileSaveAsItem = nullptr, *Print1 = nullptr,
          *FileExitItem = nullptr, *CopyItem = nullptr, *Select = nullptr, *aCutSelection = nullptr,
          *Deselect = nullptr, *EditColor1 = nullptr, *SetGrayPalette1 = nullptr, *Spectrums1 = nullptr,
          *View = nullptr, *x21 = nullptr, *x41 = nullptr, *ScaleIn1 = nullptr, *ScaleOut1 = nullptr,
          *PictureInfo = nullptr, *Cascade1 = nullptr, *Tile1 = nullptr, *ArrangeIcons1 = nullptr,
          *MinimizeAll1 = nullptr, *HelpContence1 = nullptr, *About1 = nullptr, *DirectoryButton = nullptr;
  QActionGroup* ZoomGroup = nullptr;
  QAction *SetBits = nullptr, *Set8bit = nullptr;

  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void CreateChannelButtons();
  void CreateStatusBar();
  void CreateDockPanel();
  void CreateSixteenBitActions();
  void AddRawImage(std::unique_ptr<TBigBitmap> image, const QString& caption);
  void CreatePrintAction();
  void BuildPlugInMenus();
  void ApplyMenuState(const TMainMenuState& state);
  void AddSpectrumEntry(TImageFile& file, const QString& title);
  void UpdateCaptionAndStatus();
  // The status read-out shows the list's focused entry (true) or the active
  // image window (false), whichever was clicked last.
  bool FStatusFromList = false;
  void PlaceProgressBar();
  // The questions of the program's exit: every unsaved image window, then the
  // unsaved list entries last to first. Nothing is closed here; false as soon
  // as an answer is Cancel or a save asked for fails.
  bool ExitQuery();
  void FormShow();
  QString TempFolder() const;
  // Writes the settings file; the failure in words, or empty.
  QString WriteSettings();

  // Main-window messages other than "Communication": the system menu's close.
  intptr_t DefaultProc(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // Runs a plug-in entry's handler, showing what it raises.
  void RunPlugIn(const std::function<void()>& run);

  std::unique_ptr<TCommunication> FCommunication;
  std::string FIniFileName;
  std::unique_ptr<TFormStorage> FormStorage1;
  std::unique_ptr<TMRUList> FRecentFiles;
  std::unique_ptr<TQtMenuItem> FMenuRoot;
  bool FShown = false;
  bool FSettingsErrorShown = false;
  int FPanelTag = 0;  // the dock panel's width while the list is hidden
};
