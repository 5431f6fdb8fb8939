/*
 * The main window holds the multiple-document area of image windows (TMDIChild), the docked
 * spectrum list (TSpectrums), the menus, the tool bar, and a status bar with three panels and a
 * progress bar laid over it. It builds the plug-in menus and provides the workspace calls the
 * plug-in runner uses: active image, new windows, list entries, progress and error display.
 * Dialogs, document opening and the error box go through function members set in the constructor.
 * Window activation and focus changes call UpdateMenuItems, which derives the menu state from
 * MenuInput and the plug-in items' state from the selection. Settings live in one ini file that
 * the plug-ins share, and they are written when the window is destroyed.
 */
#include "Main.h"

#include "About.h"
#include "Comp.h"
#include "EH.h"
#include "Childwin.h"
#include "Invocation.h"
#include "QtMenuItem.h"
#include "SprWnd.h"
#include "Version.h"

#include "Biggraphics/Biggraphics.h"
#include "platform/IniFile.h"
#include "platform/SettingsPath.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

// The order matters: the actions must exist before the menus and the tool bar add them, the tool
// bar's open button uses Reopen1 from CreateMenus, and FormStorage1 can restore only after
// DirectoryEdit1, Label1 and Label2 exist.
TMainForm::TMainForm(const QString& appDir, QWidget* parent) : QMainWindow(parent), AppDir(appDir) {
  setObjectName("MainForm");
  // A cancelled dialog returns a choice with no files.
  AskOpenFileNames = [](QWidget* parent, const QString& folder) {
    TOpenChoice choice;
    TOpenEH dialog(parent);
    dialog.setDirectory(folder);
    if (dialog.exec() == QDialog::Accepted) {
      choice.Files = dialog.selectedFiles();
      choice.FilterIndex = dialog.FilterIndex();
    }
    return choice;
  };
  AskJpegQuality = [](QWidget* parent) {
    TCompress dialog(parent);
    // A quality of 0 means the dialog was cancelled.
    return dialog.exec() == QDialog::Accepted ? dialog.Quality() : 0;
  };
  AskSaveFileName = &AskSavePictureName;
  OpenDocument = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  ShowErrorBox = [](QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QApplication::applicationName(), text);
  };
  setWindowTitle(SProjectTitle);
  MdiArea = new QMdiArea(this);
  MdiArea->setBackground(palette().brush(QPalette::Dark));
  MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(MdiArea);

  // Dropped files open like files chosen in the Open dialog.
  setAcceptDrops(true);
  FCommunication = std::make_unique<TCommunication>(*this, this);
  // Window messages the communication object does not handle itself reach DefaultProc below.
  FCommunication->DefaultProc = [this](uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return DefaultProc(message, wParam, lParam);
  };
  CommunicationMsg = FCommunication->CommunicationMsg;
  ClosingAll = false;

  CreateActions();
  CreateMenus();
  CreateToolBar();
  CreateSixteenBitActions();
  CreatePrintAction();
  CreateStatusBar();
  CreateDockPanel();
  connect(MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
    // Picking an image window makes "Save As..." save it rather than a list entry.
    if (window != nullptr) {
      // Clearing the list's current item is what keeps "Save As..." on the window.
      Spectrums->ListView1->setCurrentItem(nullptr);
      FStatusFromList = false;
      // The read-out of the window left behind no longer applies.
      StatusPanels[1]->clear();
    }
    UpdateMenuItems();
  });
  // Moving focus between the list and a window changes which commands apply.
  connect(qApp, &QApplication::focusChanged, this, [this] { UpdateMenuItems(); });

  // 2 matches x21, which CreateActions checks.
  ScaleFactor = 2;
  FIniFileName = SettingsFileName(AppDir.toStdString());
  SetHostIniFileName(FIniFileName);  // the plug-ins' dialogs keep their settings there too
  // Without a stored placement the window takes most of the screen.
  if (QScreen* screen = QApplication::primaryScreen()) resize(screen->availableSize() * 4 / 5);
  // Keeps the temp folder and the two hidden labels' texts in the ini file.
  FormStorage1 = std::make_unique<TFormStorage>(this, FIniFileName, "TMainForm");
  FormStorage1->AddProperty("DirectoryEdit1", "text", "Text");
  FormStorage1->AddProperty("Label1", "text", "Caption");
  FormStorage1->AddProperty("Label2", "text", "Caption");
  FormStorage1->Restore();
  FRecentFiles = std::make_unique<TMRUList>(FIniFileName, "MRUManager1");
  FRecentFiles->Load();

  // The bar is shown while BuildPlugInMenus steps it.
  ProgressBar1->show();
  BuildPlugInMenus();
  ProgressBar1->hide();

  setWindowTitle(QString(SProjectTitle) + "  " + VersionText());
  // The title with the version is kept so that UpdateCaptionAndStatus can restore it.
  BaseCaption = windowTitle();
  UpdateMenuItems();
}

TMainForm::~TMainForm() {
  // Disconnects first, so a focus change during teardown does not run UpdateMenuItems on members
  // being destroyed.
  disconnect(qApp, nullptr, this, nullptr);
  // Nobody sees the status bar any more: a failure goes to standard error.
  if (const QString error = WriteSettings(); !error.isEmpty()) qWarning("%s", qUtf8Printable(error));
  // The plug-in records keep no pointer into this window's menus after it is gone.
  for (TPlugInEntry& entry : PlugIns) entry.PlugIn->MenuItem = nullptr;
}

QString TMainForm::WriteSettings() {
  std::string why;
  // The && stops at the first failure, so the recent files are not saved when the form storage
  // fails, and `why` holds that first reason.
  if (FormStorage1->Save(&why) && FRecentFiles->Save(&why)) return {};
  return QString("Settings could not be saved to %1: %2")
      .arg(QString::fromStdString(FIniFileName), QString::fromStdString(why));
}

void TMainForm::SaveSettings() {
  const QString error = WriteSettings();
  // The error is shown at most once per run, for 20 seconds.
  if (error.isEmpty() || FSettingsErrorShown) return;
  FSettingsErrorShown = true;
  StatusBar->showMessage(error, 20000);
}

void TMainForm::CreateActions() {
  QStyle* style = QApplication::style();
  // Each action is owned by the window and connects triggered to a member function or a lambda.
  auto make = [this](const char* name, const QString& caption, auto handler) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  FileOpen = make("FileOpen", "Open...", &TMainForm::FileOpenItemClick);
  FileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  FileOpen->setIcon(style->standardIcon(QStyle::SP_DialogOpenButton));
  FileCloseItem = make("FileCloseItem", "&Close", &TMainForm::FileCloseItemClick);
  FileSaveAsItem = make("FileSaveAsItem", "Save &As...", &TMainForm::FileSaveAsItemClick);
  FileSaveAsItem->setIcon(style->standardIcon(QStyle::SP_DialogSaveButton));
  // close() goes through closeEvent and so through ExitQuery.
  FileExitItem = make("FileExitItem", "E&xit", &TMainForm::close);
  CopyItem = make("CopyItem", "&Copy", &TMainForm::CopyItemClick);
  CopyItem->setVisible(false);
  Select = make("Select", "Select", &TMainForm::SelectExecute);
  Select->setCheckable(true);
  aCutSelection = make("aCutSelection", "Cut Selection", &TMainForm::CutSelectionExecute);
  Deselect = make("Deselect", "Deselect", &TMainForm::DeselectExecute);
  Deselect->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  EditColor1 = make("EditColor1", "Edit Color...", [this] {
    if (TMDIChild* child = ActiveChild()) child->EditColor();
  });
  SetGrayPalette1 = make("SetGrayPalette1", "Set Gray Palette", [this] {
    if (TMDIChild* child = ActiveChild()) child->SetGrayPalette();
  });
  Spectrums1 = make("Spectrums1", "Spectrums...", &TMainForm::Spectrums1Click);
  Spectrums1->setCheckable(true);
  Spectrums1->setChecked(true);
  View = make("View", "View", &TMainForm::ViewExecute);
  View->setCheckable(true);
  x21 = make("x21", "x 2", [this] { ScaleFactor = 2; });
  x41 = make("x41", "x4", [this] { ScaleFactor = 4; });
  for (QAction* action : {x21, x41}) action->setCheckable(true);
  // The group makes x21 and x41 exclusive.
  auto* scaleGroup = new QActionGroup(this);
  scaleGroup->addAction(x21);
  scaleGroup->addAction(x41);
  x21->setChecked(true);
  ScaleIn1 = make("ScaleIn1", "Scale &In", &TMainForm::ScaleInClick);
  // These shortcuts are keypad plus and minus with Ctrl.
  ScaleIn1->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)));
  ScaleOut1 = make("ScaleOut1", "Scale &Out", &TMainForm::ScaleOutClick);
  ScaleOut1->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Minus)));
  Cascade1 = make("Cascade1", "&Cascade", [this] { MdiArea->cascadeSubWindows(); });
  Tile1 = make("Tile1", "&Tile", [this] { MdiArea->tileSubWindows(); });
  ArrangeIcons1 = make("ArrangeIcons1", "&Arrange Icons", [this] {
    // Minimised windows line up along the bottom of the work space.
    int x = 0;
    // Minimised windows are placed side by side: two windows 160 wide go to x 0 and x 160.
    for (QMdiSubWindow* window : MdiArea->subWindowList())
      if (window->isMinimized()) {
        window->move(x, MdiArea->viewport()->height() - window->height());
        x += window->width();
      }
  });
  MinimizeAll1 = make("MinimizeAll1", "&Minimize All", &TMainForm::MinimizeAllClick);
  PictureInfo = make("PictureInfo", "Picture Info", &TMainForm::PictureInfoClick);
  HelpContence1 = make("HelpContence1", "Help Contents", &TMainForm::HelpContence1Click);
  About1 = make("About1", "About", &TMainForm::About1Click);
  DirectoryButton = make("DirectoryButton", "Temp Folder...", &TMainForm::DirectoryEdit1Choose);
  DirectoryButton->setToolTip("Select/Create Directory for Temp Files");
  DirectoryButton->setStatusTip(DirectoryButton->toolTip());
  DirectoryButton->setIcon(style->standardIcon(QStyle::SP_DirIcon));
}

void TMainForm::CreateMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file->addAction(FileOpen);
  Reopen1 = file->addMenu("Reopen");
  Reopen1->setObjectName("Reopen1");
  // The menu is rebuilt on each opening from the recent-file list, so it always shows the current
  // list.
  connect(Reopen1, &QMenu::aboutToShow, this, [this] {
    Reopen1->clear();
    for (const QString& name : FRecentFiles->Items())
      Reopen1->addAction(name, this, [this, name] { OpenFile(name); });
  });
  file->addAction(FileCloseItem);
  file->addAction(FileSaveAsItem);
  file->addSeparator();
  file->addAction(FileExitItem);

  QMenu* edit = menuBar()->addMenu("&Edit");
  edit->addAction(CopyItem);
  edit->addAction(Select);
  edit->addAction(aCutSelection);
  edit->addAction(Deselect);
  ColorCustomization = edit->addMenu("Color Customization");
  ColorCustomization->setObjectName("ColorCustomization");
  ColorCustomization->addAction(EditColor1);
  ColorCustomization->addAction(SetGrayPalette1);

  QMenu* view = menuBar()->addMenu("&View");
  view->addAction(Spectrums1);
  view->addAction(View);
  ScaleFactorMenu = view->addMenu("ScaleFactor");
  ScaleFactorMenu->setObjectName("ScaleFactor");
  ScaleFactorMenu->addAction(x21);
  ScaleFactorMenu->addAction(x41);
  view->addSeparator();
  view->addAction(ScaleIn1);
  view->addAction(ScaleOut1);
  PopupMenu1 = view->addMenu("Zoom");
  PopupMenu1->setObjectName("PopupMenu1");
  ZoomGroup = new QActionGroup(this);
  // Each entry carries its zoom step as data. The group keeps only one checked, starting with
  // DefaultZoomIndex.
  for (int index = 0; index < ZoomSteps; ++index) {
    QAction* entry = PopupMenu1->addAction(QString::number(ZoomPercent(index)) + "%");
    entry->setCheckable(true);
    entry->setData(index);
    ZoomGroup->addAction(entry);
    connect(entry, &QAction::triggered, this, [this, index] { ZoomEntryClick(index); });
  }
  ZoomGroup->actions().at(DefaultZoomIndex)->setChecked(true);

  QMenu* window = menuBar()->addMenu("&Window");
  window->setObjectName("Window1");
  // The menu is rebuilt on each opening: the fixed commands, then one numbered entry per subwindow
  // such as "&1 photo", with the active one checked.
  connect(window, &QMenu::aboutToShow, this, [this, window] {
    window->clear();
    for (QAction* action : {Cascade1, Tile1, ArrangeIcons1, MinimizeAll1}) window->addAction(action);
    window->addAction(PictureInfo);
    const QList<QMdiSubWindow*> windows = MdiArea->subWindowList();
    if (!windows.isEmpty()) window->addSeparator();
    for (int i = 0; i < windows.size(); ++i) {
      QMdiSubWindow* sub = windows[i];
      QAction* entry = window->addAction(QString("&%1 %2").arg(i + 1).arg(sub->windowTitle()), this,
                                         [this, sub] {
                                           if (sub->isMinimized()) sub->showNormal();
                                           MdiArea->setActiveSubWindow(sub);
                                         });
      entry->setCheckable(true);
      entry->setChecked(sub == MdiArea->activeSubWindow());
    }
  });
  // Present before the first opening so that the builder finds the menu's entries.
  for (QAction* action : {Cascade1, Tile1, ArrangeIcons1, MinimizeAll1}) window->addAction(action);
  window->addAction(PictureInfo);

  QMenu* help = menuBar()->addMenu("&Help");
  help->addAction(HelpContence1);
  help->addAction(About1);
}

void TMainForm::CreateToolBar() {
  ToolBar1 = addToolBar("ToolBar1");
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setMovable(false);
  ToolBar1->setIconSize(QSize(16, 16));
  auto* openButton = new QToolButton(ToolBar1);
  openButton->setObjectName("OpenBtn");
  openButton->setDefaultAction(FileOpen);
  // A click on the button opens a file, and its arrow shows the Reopen menu.
  openButton->setPopupMode(QToolButton::MenuButtonPopup);
  openButton->setMenu(Reopen1);
  ToolBar1->addWidget(openButton);
  ToolBar1->addAction(FileSaveAsItem);
  ToolBar1->addAction(CopyItem);
  ToolBar1->addSeparator();
  ToolBar1->addAction(Select);
  ToolBar1->addAction(View);
  ToolBar1->addAction(aCutSelection);
  ToolBar1->addSeparator();
  CreateChannelButtons();
  ToolBar1->addSeparator();
  DirectoryEdit1 = new QLineEdit(ToolBar1);
  DirectoryEdit1->setObjectName("DirectoryEdit1");
  // Read-only, so the folder changes only through DirectoryButton.
  DirectoryEdit1->setReadOnly(true);
  DirectoryEdit1->setToolTip("Select/Create Directory for Temp Files");
  DirectoryEdit1->setMaximumWidth(260);
  ToolBar1->addWidget(DirectoryEdit1);
  ToolBar1->addAction(DirectoryButton);
  // Invisible: they only carry the last folders as settings.
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->hide();
  Label2 = new QLabel(this);
  Label2->setObjectName("Label2");
  Label2->hide();
}

void TMainForm::CreateStatusBar() {
  StatusBar = statusBar();
  StatusBar->setObjectName("StatusBar");
  StatusBar->setSizeGripEnabled(true);
  // Panels 0 and 1 have a minimum width. Panel 2 has width 0, which means stretch factor 1 and the
  // rest of the bar.
  const int widths[3] = {50, 150, 0};
  for (int i = 0; i < 3; ++i) {
    auto* panel = new QLabel(StatusBar);
    panel->setObjectName(QString("StatusPanel%1").arg(i));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    // At least as wide as designed, wider when a text needs it in the font in use.
    if (widths[i] > 0) panel->setMinimumWidth(widths[i]);
    StatusBar->addWidget(panel, widths[i] > 0 ? 0 : 1);
    StatusPanels[i] = panel;
  }
  // The bar is a child of the status bar but is not added to its layout. PlaceProgressBar sets its
  // geometry.
  ProgressBar1 = new QProgressBar(StatusBar);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->hide();
}

void TMainForm::CreateDockPanel() {
  Panel1 = new QDockWidget("Spectrums", this);
  Panel1->setObjectName("Panel1");
  // The list may be closed (hidden) but never floats: undocking hides it.
  Panel1->setFeatures(QDockWidget::DockWidgetClosable);
  Spectrums = new TSpectrums(*this);
  Panel1->setWidget(Spectrums);
  addDockWidget(Qt::RightDockWidgetArea, Panel1);
  // Keeps the View menu's check in step with the dock, including when the dock's close button
  // hides it.
  connect(Panel1, &QDockWidget::visibilityChanged, this, [this] {
    Spectrums1->setChecked(!Panel1->isHidden());
  });
}

void TMainForm::BuildPlugInMenus() {
  FMenuRoot = std::make_unique<TQtMenuItem>(menuBar());
  const int count = static_cast<int>(PlugIns.size());
  // The range counts the plug-ins, with a minimum of 1 so the range is never 0..0. The first
  // callback steps the bar, and the others route menu clicks to the two runners.
  ProgressBar1->setRange(0, std::max(count, 1));
  ProgressBar1->setValue(0);
  ::BuildPlugInMenus(
      PlugIns, *FMenuRoot, [this] { ProgressBar1->setValue(ProgressBar1->value() + 1); },
      [this](TMenuItem& sender) { SpectrumProceed(sender); }, [this](TMenuItem& sender) { GrayProceed(sender); });
  // Restores the 0..100 range that Image1Progress uses.
  ProgressBar1->setRange(0, 100);
}

void TMainForm::PlaceProgressBar() {
  if (ProgressBar1 == nullptr) return;
  // Over the status bar, 4 pixels below its top.
  ProgressBar1->setGeometry(0, 4, StatusBar->width(), StatusBar->height() - 6);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  PlaceProgressBar();
}

std::vector<TMDIChild*> TMainForm::ImageWindows() const {
  std::vector<TMDIChild*> windows;
  // StackingOrder lists windows from bottom to top. Inserting each at the front puts the topmost
  // first. Hidden windows and non-image widgets are skipped.
  for (QMdiSubWindow* sub : MdiArea->subWindowList(QMdiArea::StackingOrder)) {
    auto* child = qobject_cast<TMDIChild*>(sub->widget());
    if (child != nullptr && !sub->isHidden())
      windows.insert(windows.begin(), child);
  }
  return windows;
}

bool TMainForm::ImageWindowsContain(const TMDIChild* child) const {
  const std::vector<TMDIChild*> windows = ImageWindows();
  return std::find(windows.begin(), windows.end(), child) != windows.end();
}

QMdiSubWindow* TMainForm::AddSubWindow(QWidget* window) { return MdiArea->addSubWindow(window); }

void TMainForm::ActivateSubWindow(QMdiSubWindow* window) { MdiArea->setActiveSubWindow(window); }

QSize TMainForm::WorkAreaSize() const { return MdiArea->viewport()->size(); }

// The panel index must be 0, 1 or 2.
void TMainForm::ShowStatus(int panel, const QString& text) { StatusPanels[size_t(panel)]->setText(text); }

void TMainForm::SetProgressPosition(int position) { ProgressBar1->setValue(position); }

// The save dialog starts in the folder kept in the hidden Label2.
QString TMainForm::SaveDialogFolder() const { return DialogStartFolder(Label2->text()); }

TMDIChild* TMainForm::ActiveChild() const {
  QMdiSubWindow* sub = MdiArea->activeSubWindow();
  return sub ? qobject_cast<TMDIChild*>(sub->widget()) : nullptr;
}

TMDIChild* TMainForm::NewImageWindow(const TBigBitmap& image, const QString& caption, bool saved,
                                     const std::string& comment) {
  // The new window is activated, so it is ActiveChild when this returns, and callers set its
  // selection through the active window.
  auto* child = new TMDIChild(*this, image, caption, saved, comment);
  // After the drop has finished: the dialog is modal, the drag is not.
  connect(child, &TMDIChild::ImageDropped, this, &TMainForm::ImageDropped, Qt::QueuedConnection);
  // A GSI image carries its comment itself; the window shows and saves that one.
  child->SetComment(comment);
  child->SubWindow->show();
  MdiArea->setActiveSubWindow(child->SubWindow);
  UpdateMenuItems();
  return child;
}

TMDIChild* TMainForm::NewCmykWindow(const TBigBitmap& image, const TBigBitmap* blackPlane, const QString& caption,
                                    const std::string& comment) {
  TMDIChild* child = NewImageWindow(image, caption, false, comment);
  if (blackPlane != nullptr) {
    // The window gets its own copy of the black plane, shown with a gray palette, and its caption
    // is marked " [CMYK]".
    child->BlackChannel = CopyOfImage(*blackPlane);
    child->BlackChannel->SetPalette(CreateGrayPalette());
    child->SetCaption(caption + " [CMYK]");
  }
  return child;
}

TMainMenuInput TMainForm::MenuInput() const {
  TMainMenuInput input;
  input.ImageWindows = static_cast<int>(ImageWindows().size());
  input.SelectedEntries = static_cast<int>(Spectrums->SelectedIndices().size());
  if (TMDIChild* child = ActiveChild()) {
    input.ActiveWindow = true;
    input.ActiveFormat = child->GetPixelFormat();
    input.ActiveZoomIndex = child->ZoomIndex;
    // The active window's values are read only when there is one. Otherwise the input keeps its
    // defaults.
    input.ActiveSelectionShown = child->ShownImage()->SelectionVisible();
  }
  return input;
}

void TMainForm::ApplyMenuState(const TMainMenuState& state) {
  FileCloseItem->setEnabled(state.Close);
  FileSaveAsItem->setEnabled(state.SaveAs);
  for (QAction* action : {CopyItem, Cascade1, Tile1, ArrangeIcons1, MinimizeAll1, ScaleIn1, ScaleOut1, PictureInfo})
    action->setEnabled(state.WindowCommands);
  ColorCustomization->setEnabled(state.ColorCustomization);
  ToolButton4->setEnabled(state.SplitChannels);
  ToolButton5->setEnabled(state.MergeChannels);
  // Clears both the check mark and SelectMode, so select mode ends with it.
  if (state.ForceSelectOff) {
    Select->setChecked(false);
    SelectMode = false;
  }
  Select->setEnabled(state.Select);
  Deselect->setEnabled(state.Deselect);
  View->setEnabled(state.View);
  aCutSelection->setEnabled(state.CutSelection);
  // CheckedZoom must be a valid index of the zoom entries.
  ZoomGroup->actions().at(state.CheckedZoom)->setChecked(true);
  Print1->setEnabled(state.WindowCommands);
  SetBits->setVisible(state.SixteenBitVisible);
  Set8bit->setVisible(state.SixteenBitVisible);
}

void TMainForm::UpdateMenuItems() {
  // Does nothing until the actions and the status bar exist, because signals can arrive while the
  // window is still being built.
  if (FileCloseItem == nullptr || StatusBar == nullptr) return;
  const TMainMenuInput input = MenuInput();
  ApplyMenuState(MainMenuState(input));

  TMenuContext context;
  context.HasImageWindow = ActiveChild() != nullptr;
  context.ActiveFormat = context.HasImageWindow ? input.ActiveFormat : 0;
  // The plug-in items are judged by the images of the selected list entries.
  for (int index : Spectrums->SelectedIndices()) context.Selected.push_back(Spectrums->Item(index)->Image.get());
  UpdatePlugInMenuItems(PlugIns, context);
  UpdateCaptionAndStatus();
}

void TMainForm::UpdateCaptionAndStatus() {
  TMDIChild* child = ActiveChild();
  TSpectrumItem* item = Spectrums->FocusedItem();
  // The base title is restored when the active window is maximised or when there is no window.
  if (child != nullptr && child->SubWindow->isMaximized()) setWindowTitle(BaseCaption);
  if (child == nullptr) setWindowTitle(BaseCaption);
  // The read-out follows whichever of the list and the image windows was
  // clicked last.
  if (child != nullptr && !(FStatusFromList && item != nullptr)) {
    StatusPanels[2]->setText(QString::fromStdString(child->GetComment()));
    StatusPanels[0]->setText(child->Saved ? QString() : QString(SModified));
  } else if (item != nullptr) {
    // Without a window and with the list not chosen as source, panel 2 keeps its text and only
    // panel 0 follows the entry.
    if (FStatusFromList) StatusPanels[2]->setText(QString::fromStdString(item->Image->GetComment()));
    StatusPanels[0]->setText(item->Image->Saved != 0 ? QString() : QString(SModified));
  }
}

void TMainForm::SetStatusSource(bool list) {
  FStatusFromList = list;
  UpdateMenuItems();
}

// Starting shows the bar with a range of 100, running sets the percent, and ending hides it and
// puts it below the panels. Every stage writes its message to panel 2.
void TMainForm::Image1Progress(TProgressStage stage, int percent, const QString& message) {
  switch (stage) {
    case psStarting:
      ShowProgress(100);
      ProgressBar1->setEnabled(true);
      break;
    case psRunning:
      ProgressBar1->setValue(percent);
      break;
    case psEnding:
      ProgressBar1->setValue(100);
      ProgressBar1->setEnabled(false);
      ProgressBar1->hide();
      ProgressBar1->lower();
      StatusBar->update();
      break;
  }
  StatusPanels[2]->setText(message);
  // Repaints during a long operation without letting clicks start another one.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TProgressEvent TMainForm::ProgressEvent() {
  // Adapts the graphics library's progress callback. The graphic, the redraw flag and the
  // rectangle are ignored.
  return [this](TGraphic&, TProgressStage stage, uint8_t percent, bool, const TRect&, const std::string& message) {
    Image1Progress(stage, percent, QString::fromStdString(message));
  };
}

QString TMainForm::TempFolder() const { return DirectoryEdit1->text(); }

void TMainForm::FormShow() {
  const QString folder = DirectoryEdit1->text();
  // The temp folder is the stored one when it still exists as a folder. Otherwise the system's
  // temp folder is used and written into the edit, which is saved with the settings.
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
    TempDir = folder.toStdString();
  } else {
    TempDir = QDir::tempPath().toStdString();
    DirectoryEdit1->setText(QDir::tempPath());
  }
  // Files given on the command line are passed in through the "CommandLineFiles" property and
  // opened one by one.
  const QStringList arguments = property("CommandLineFiles").toStringList();
  for (const QString& name : arguments) OpenFile(name);
  Panel1->show();
  // The list takes a fifth of the window's width, as after docking it.
  resizeDocks({Panel1}, {std::max(60, width() / 5)}, Qt::Horizontal);
  UpdateMenuItems();
}

bool TMainForm::event(QEvent* event) {
  // Hints of menus and tool buttons go to status panel 2, not over the panels.
  if (event->type() == QEvent::StatusTip) {
    StatusPanels[2]->setText(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QMainWindow::event(event);
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  PlaceProgressBar();
  // FormShow runs after the first showing only.
  if (FShown) return;
  FShown = true;
  // After the window is on screen, so that opening shows its progress.
  QTimer::singleShot(0, this, [this] { FormShow(); });
}

void TMainForm::SystemClose() {
  // Marks the close as a close of everything before close() reaches closeEvent and ExitQuery.
  ClosingAll = true;
  close();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // The window manager's close button is the system menu's close command.
  if (event->spontaneous()) ClosingAll = true;
  if (!ExitQuery()) {
    event->ignore();
    return;
  }
  for (TMDIChild* child : ImageWindows()) {
    // CloseAgreed tells each window the question was already asked, so closing it asks no second
    // time.
    child->CloseAgreed = true;
    child->SubWindow->close();
  }
  event->accept();
}

bool TMainForm::ExitQuery() {
  const std::vector<TMDIChild*> windows = ImageWindows();
  // "E&xit" offers "N&o to All" as the title bar's close does.
  const bool offerNoToAll = windows.size() > 1;
  // Windows are asked topmost first, skipping saved ones. Cancel aborts and ends ClosingAll, Yes
  // saves and aborts if saving fails, and "No to All" stops asking. The list then asks about its
  // own entries.
  for (TMDIChild* child : windows) {
    if (child->Saved) continue;
    const TSaveAnswer answer = child->AskToSave(offerNoToAll);
    if (answer == saCancel) {
      ClosingAll = false;
      return false;
    }
    if (answer == saYes && !SaveWindow(*child)) return false;
    if (answer == saNoToAll) break;
  }
  return Spectrums->ExitQuery();
}

void TMainForm::wheelEvent(QWheelEvent* event) {
  // The wheel goes to the active image window, to scroll or zoom it.
  if (TMDIChild* child = ActiveChild())
    QCoreApplication::sendEvent(child, event);
  else
    QMainWindow::wheelEvent(event);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  // Only drags that carry URLs are accepted. The drop then opens only local files.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  event->acceptProposedAction();
  for (const QUrl& url : urls)
    if (url.isLocalFile()) OpenFile(url.toLocalFile());
}

intptr_t TMainForm::DefaultProc(uint32_t message, uintptr_t wParam, intptr_t) {
  // Only the system menu's close command is handled. Every message returns 0.
  if (message == WM_SYSCOMMAND && wParam == SC_CLOSE) {
    // Deferred: the sender's call returns before the windows go.
    QTimer::singleShot(0, this, &TMainForm::SystemClose);
  }
  return 0;
}

void TMainForm::RunPlugIn(const std::function<void()>& run) {
  try {
    // A std::exception from a run hides the progress bar and is shown as an error. The menus are
    // updated whether the run ends normally or with an exception.
    run();
  } catch (const std::exception& error) {
    HideProgress();
    ShowError(error.what());
  }
  UpdateMenuItems();
}

void TMainForm::GrayProceed(TMenuItem& sender) {
  // The menu item's tag selects the plug-in entry to run.
  RunPlugIn([&] { ::GrayProceed(*FCommunication, *this, PlugIns, sender.GetTag()); });
}

void TMainForm::SpectrumProceed(TMenuItem& sender) {
  RunPlugIn([&] { ::SpectrumProceed(*FCommunication, *this, PlugIns, sender.GetTag()); });
}

HWND TMainForm::AppHandle() const { return FCommunication->MainWindow(); }

int TMainForm::ImageWindowCount() const { return static_cast<int>(ImageWindows().size()); }

TBigBitmap* TMainForm::ActiveImage() {
  TMDIChild* child = ActiveChild();
  return child != nullptr ? &child->Image() : nullptr;
}

const TBigBitmap* TMainForm::ActiveBlackChannel() {
  TMDIChild* child = ActiveChild();
  return child != nullptr ? child->BlackChannel.get() : nullptr;
}

TRect TMainForm::ActiveSelection() const {
  TMDIChild* child = ActiveChild();
  // Without an active window the rectangle is empty.
  return child != nullptr ? child->ShownImage()->SelectionRect() : TRect{};
}

TRect TMainForm::ActiveVisibleRect() const {
  TMDIChild* child = ActiveChild();
  return child != nullptr ? child->VisibleImageRect() : TRect{};
}

void TMainForm::InvalidateActiveImage() {
  if (TMDIChild* child = ActiveChild()) child->ShownImage()->update();
}

// Always 0.
HWND TMainForm::ActiveWindowHandle() const { return 0; }

void TMainForm::AddImageWindow(const TBigBitmap& image, const std::string& caption, bool saved,
                               const std::string& comment) {
  NewImageWindow(image, QString::fromStdString(caption), saved, comment);
}

void TMainForm::AddCmykImageWindow(const TBigBitmap& image, const TBigBitmap* blackPlane, const std::string& caption,
                                   const std::string& comment) {
  NewCmykWindow(image, blackPlane, QString::fromStdString(caption), comment);
}

void TMainForm::SetActiveSelection(const TRect& rect) {
  TMDIChild* child = ActiveChild();
  if (child == nullptr) return;
  // Sets the selection on the active window and makes it visible.
  child->ShownImage()->SetSelection(rect);
  child->ShownImage()->SetSelectionVisible(true);
}

int TMainForm::ListCount() const { return Spectrums->Count(); }

std::vector<int> TMainForm::SelectedEntries() const { return Spectrums->SelectedIndices(); }

// The index must belong to an existing entry, because the item is used without a check.
TBigBitmap* TMainForm::EntryImage(int index) { return Spectrums->Item(index)->Image.get(); }

const char* TMainForm::EntryCaption(int index) const {
  // Kept in the entry until its caption changes, for plug-ins that read it.
  TSpectrumItem* item = Spectrums->Item(index);
  const std::string caption = item->text(0).toStdString();
  // Assigns only when the text differs, so a pointer returned earlier stays usable while the
  // caption is unchanged.
  if (item->CaptionText != caption) item->CaptionText = caption;
  return item->CaptionText.c_str();
}

void TMainForm::AddListEntry(TListEntry entry) { Spectrums->AddEntry(std::move(entry)); }

void TMainForm::ShowEntryNumberFirst() { Spectrums->ShowEntryNumberFirst(); }

void TMainForm::ShowProgress(int maximum) {
  ProgressBar1->setRange(0, maximum);
  ProgressBar1->setValue(0);
  // The bar is placed and raised above the status panels before it is shown.
  PlaceProgressBar();
  ProgressBar1->show();
  ProgressBar1->raise();
}

void TMainForm::StepProgress() {
  ProgressBar1->setValue(ProgressBar1->value() + 1);
  // Repaints the bar during long loops such as PrepareSpectralImage's. User input is excluded so
  // that no command starts in the middle.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TMainForm::HideProgress() {
  ProgressBar1->hide();
  // Restores the range of 100 that Image1Progress expects.
  ProgressBar1->setRange(0, 100);
}

// Goes through the replaceable ShowErrorBox member.
void TMainForm::ShowError(const std::string& message) { ShowErrorBox(this, QString::fromStdString(message)); }
