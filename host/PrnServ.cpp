/*
 * Runs the print preview and the print job around one QPrinter. TPrintService owns the printer,
 * kept in full-page mode, and a guarded pointer to the preview window. Preview creates that window
 * on first use, and PreviewClosed forgets it when the window closes and deletes itself. The form
 * lays out a white TDrawPanel sheet and its shadow inside a scroll area through SheetLayout. The
 * sheet paints by mapping the printer page onto itself and calling OnDraw with printing false,
 * while PrintPages calls OnDraw with printing true once per page. The dragged picture panel keeps
 * its place in printer pixels, converted to sheet pixels at every layout and back while dragged.
 */
#include "PrnServ.h"

#include "PrintRules.h"

#include "ui/Help.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QStyle>

#include <cstdio>
#include <map>

namespace {

// Captions in the order of the scale indices of PrintRules.h: 0 … 6 are percentages, 7 is
// ScaleToWidth and 8 is ScaleToPage. The form builds nine menu entries from this array, so adding
// or reordering one means changing those constants too.
const char* const ScaleCaptions[] = {"200%", "150%", "100%", "75%", "50%", "25%", "10%", "To Width", "To Page"};

// The printer's page in printer pixels (full-page mode: the whole paper).
QRect PageRect(QPrinter& printer) { return printer.pageLayout().fullRectPixels(printer.resolution()); }

}  // namespace

// Installs the default hooks, backed by real dialogs and the installed printer list, once the
// printer exists; callers and tests replace them after construction.
TPrintService::TPrintService(QWidget* owner) : QObject(owner), FOwner(owner) {
  // Every page size and picture position in this file is in this printer's pixels.
  FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
  // The page is the paper, so the sheet in the preview is undistorted and a
  // position on it is a position on the paper.
  FPrinter->setFullPage(true);
  HasPrinter = [] { return !QPrinterInfo::availablePrinters().isEmpty(); };
  // An empty result means the user cancelled; PrintPages then returns false without an error
  // message.
  AskPdfName = [](QWidget* parent, const QString& proposed) {
    return QFileDialog::getSaveFileName(parent, "Print to PDF", proposed, "PDF (*.pdf)");
  };
  ShowError = [](QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QApplication::applicationName(), text);
  };
}

// The preview window is a child of the owner, not of the service, so it outlives the service
// unless deleted here; the QPointer is already null if Qt deleted the window on close.
TPrintService::~TPrintService() {
  if (FPreview) delete FPreview.data();
}

// At least one page, also for zero or negative counts; an open preview gets the same count and
// clamps its current page to it.
void TPrintService::SetPageCount(int count) {
  FPageCount = std::max(count, 1);
  if (FPreview) FPreview->SetPageCount(FPageCount);
}

void TPrintService::SetPreviewerCaption(const QString& caption) {
  FPreviewerCaption = caption;
  if (FPreview) FPreview->setWindowTitle(caption);
}

// Creates the window once and afterwards only brings it back; in both cases OnPreviewOpen runs
// before the sheet repaints, so the drawing shows what the callback set.
void TPrintService::Preview() {
  const bool opening = FPreview.isNull();
  if (opening) {
    FPreview = new TPreviewForm(*this, FOwner);
    FPreview->SetPageCount(FPageCount);
    FPreview->setWindowTitle(FPreviewerCaption);
  }
  // Called again for an open preview too, so that it shows the picture of
  // the window that is active now.
  if (OnPreviewOpen) OnPreviewOpen();
  // Laid out only after show, so LayoutSheet reads the sizes of the shown scroll area; a minimised
  // window is restored, an ordinary open one is only raised.
  if (opening) {
    FPreview->show();
    FPreview->LayoutSheet();
  } else if (FPreview->isMinimized()) {
    FPreview->showNormal();
  }
  FPreview->raise();
  FPreview->activateWindow();
  FPreview->Sheet->update();
}

// Reached from the form's closeEvent. The pointer is cleared before OnPreviewClose runs, so
// PreviewForm() is null inside the callback and a Preview call from there opens a new window.
void TPrintService::PreviewClosed() {
  FPreview.clear();
  if (OnPreviewClose) OnPreviewClose();
}

// OnPrint runs first on every call, cancelled ones included. The job goes to PDF when the print
// dialog chose a PDF file or no printer is installed, otherwise to the printer as set up. Example:
// for a chosen dir/out.pdf the painter writes dir/.out.pdf.partial, renamed to dir/out.pdf only
// when every page and the end of the job succeeded.
bool TPrintService::PrintPages(int first, int last) {
  if (OnPrint) OnPrint();
  QString pdf;
  QString partial;
  // A file chosen in the print dialog is the one written: the name is asked once.
  const bool chosenInDialog =
      FPrinter->outputFormat() == QPrinter::PdfFormat && !FPrinter->outputFileName().isEmpty();
  if (chosenInDialog || !HasPrinter()) {
    pdf = chosenInDialog ? FPrinter->outputFileName() : AskPdfName(FPreview, ProposedPdfName);
    if (pdf.isEmpty()) return false;
    // Written beside the target and renamed once complete, so a failed job
    // never leaves half a file under the chosen name.
    partial = QFileInfo(pdf).absolutePath() + "/." + QFileInfo(pdf).fileName() + ".partial";
    FPrinter->setOutputFormat(QPrinter::PdfFormat);
    FPrinter->setOutputFileName(partial);
  }
  QPainter painter;
  bool done = painter.begin(FPrinter.get());
  // newPage comes between pages, never before the first, since begin already opened one; a failed
  // begin or newPage ends the loop, and processEvents after each page keeps the windows responsive
  // during long jobs.
  for (int page = first; done && page <= last; ++page) {
    if (page > first) done = FPrinter->newPage();
    if (done && OnDraw) OnDraw(painter, true, page);
    QApplication::processEvents();
  }
  // end runs only when begin succeeded; a failure in end fails the job even if every page drew.
  if (painter.isActive()) done = painter.end() && done;
  if (!partial.isEmpty()) {
    // The printer forgets the partial name, so the next call's chosenInDialog test is false unless
    // the print dialog names a file again.
    FPrinter->setOutputFileName(QString());
    // Renamed only after a successful job; once renamed the partial file is gone, so the remove
    // only clears what a failed job left.
    done = done && std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(pdf).constData()) == 0;
    QFile::remove(partial);
  }
  // The message names the PDF file when there was one, otherwise the printer.
  if (!done)
    ShowError(FPreview, pdf.isEmpty() ? QString("The printer could not print the page")
                                      : QString("The PDF file could not be written: %1").arg(pdf));
  return done;
}

TDrawPanel::TDrawPanel(TPrintService& service, TPreviewForm& form, QWidget* parent)
    : QWidget(parent), FService(service), FForm(form) {
  setObjectName("Sheet");
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::white);
  setPalette(colours);
}

// The frame is drawn in widget pixels before setWindow; after it, logical coordinates are printer
// pixels, so OnDraw uses the same coordinates here as on the printer. The axes scale separately,
// so a sheet whose aspect differs from the page's stretches the drawing.
void TDrawPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.setPen(Qt::black);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  // The printer page onto the sheet, each axis on its own.
  const QSize page = FForm.PageSize();
  painter.setWindow(0, 0, page.width(), page.height());
  if (FService.OnDraw) FService.OnDraw(painter, false, FForm.CurrentPage());
}

// Builds the tool bar, the scale menu and the scroll area whose content holds the shadow, the
// sheet and the sheet's hidden child panels; the sheet's place here lasts only until the first
// LayoutSheet.
TPreviewForm::TPreviewForm(TPrintService& service, QWidget* owner)
    : QMainWindow(owner, Qt::Window), FService(service) {
  setObjectName("PreviewForm");
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumSize(164, 277);
  resize(600, 700);

  tbrMain = addToolBar("tbrMain");
  tbrMain->setObjectName("tbrMain");
  tbrMain->setMovable(false);
  // The QAction the tool bar returns is kept per button, because a tool bar widget is shown and
  // hidden through its action; SetPageCount uses these for the page buttons.
  auto button = [this](const char* name, const QString& caption) {
    auto* tool = new QToolButton(tbrMain);
    tool->setObjectName(name);
    tool->setText(caption);
    tool->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FToolActions[tool] = tbrMain->addWidget(tool);
    return tool;
  };
  tbtPrint = button("tbtPrint", "Print");
  tbtPrintDialog = button("tbtPrintDialog", "Print Dialog");
  tbtPrinterSetupDialog = button("tbtPrinterSetupDialog", "Printer Setup");
  tbtScale = button("tbtScale", "Scale");
  tbtLockScale = button("tbtLockScale", "Lock Scale");
  // Disabled and connected to nothing.
  tbtLockScale->setEnabled(false);
  tbtPrevPage = button("tbtPrevPage", "Prev. Page");
  tbtNextPage = button("tbtNextPage", "Next Page");
  AttachHelp(this, button("tbtHelp", "Help"), "printing");
  pmnScale = new QMenu(this);
  pmnScale->setObjectName("pmnScale");
  auto* scales = new QActionGroup(this);
  // The action group makes the nine entries exclusive; the check starts on FScaleIndex, To Page by
  // default, and SetScaleIndex moves it.
  for (int index = 0; index < 9; ++index) {
    QAction* item = pmnScale->addAction(ScaleCaptions[index], this, [this, index] { SetScaleIndex(index); });
    item->setCheckable(true);
    item->setChecked(index == FScaleIndex);
    scales->addAction(item);
  }
  tbtScale->setMenu(pmnScale);
  tbtScale->setPopupMode(QToolButton::InstantPopup);

  sbxMain = new QScrollArea(this);
  sbxMain->setObjectName("sbxMain");
  sbxMain->setBackgroundRole(QPalette::Mid);
  sbxMain->setWidgetResizable(false);
  auto* content = new QWidget;
  // Created before the sheet, so as the earlier sibling it lies beneath it and shows only where
  // LayoutSheet offsets it by 4 pixels.
  pnlShadow = new QWidget(content);
  pnlShadow->setObjectName("pnlShadow");
  pnlShadow->setAutoFillBackground(true);
  QPalette shadow = pnlShadow->palette();
  shadow.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
  pnlShadow->setPalette(shadow);
  Sheet = new TDrawPanel(FService, *this, content);
  Sheet->move(8, 8);
  // A child of the sheet, so its position is in sheet pixels and it moves with the sheet.
  Panel2 = new QWidget(Sheet);
  Panel2->setObjectName("Panel2");
  Image2 = new TBigImage(Panel2);
  Image2->setObjectName("Image2");
  Image2->Stretch = true;
  Panel2->hide();
  // The two label panels belong to the sheet and keep their places, but the
  // host shows only the picture.
  Panel3 = new QWidget(Sheet);
  Panel3->setObjectName("Panel3");
  Label2 = new QLabel(Panel3);
  Label2->setObjectName("Label2");
  Panel3->hide();
  Panel4 = new QWidget(Sheet);
  Panel4->setObjectName("Panel4");
  Label1 = new QLabel(Panel4);
  Label1->setObjectName("Label1");
  Panel4->hide();
  // eventFilter treats every watched object other than sbxMain as one of these two and drags the
  // panel.
  for (QWidget* movable : {static_cast<QWidget*>(Panel2), static_cast<QWidget*>(Image2)})
    movable->installEventFilter(this);
  sbxMain->setWidget(content);
  setCentralWidget(sbxMain);
  sbxMain->installEventFilter(this);
  stbMain = statusBar();
  stbMain->setObjectName("stbMain");

  // The picture starts at the printable area's top-left.
  QPrinter& printer = FService.Printer();
  // In full-page mode the page starts at 0, 0, so this corner is the printable area's margin in
  // printer pixels; later paper changes move it only through PrinterSetupChanged.
  FPicturePaper = printer.pageLayout().paintRectPixels(printer.resolution()).topLeft();

  connect(tbtPrint, &QToolButton::clicked, this, &TPreviewForm::tbtPrintClick);
  connect(tbtPrintDialog, &QToolButton::clicked, this, &TPreviewForm::tbtPrintDialogClick);
  connect(tbtPrinterSetupDialog, &QToolButton::clicked, this, &TPreviewForm::tbtPrinterSetupDialogClick);
  connect(tbtPrevPage, &QToolButton::clicked, this, [this] { GoToPage(FCurrentPage - 1); });
  connect(tbtNextPage, &QToolButton::clicked, this, [this] { GoToPage(FCurrentPage + 1); });
  SetPageCount(1);
}

TPreviewForm::~TPreviewForm() = default;

QSize TPreviewForm::PageSize() const { return PageRect(FService.Printer()).size(); }

void TPreviewForm::SetScaleIndex(int index) {
  FScaleIndex = std::clamp(index, 0, ScaleToPage);
  pmnScale->actions().at(FScaleIndex)->setChecked(true);
  LayoutSheet();
}

void TPreviewForm::SetPageCount(int count) {
  FPageCount = std::max(count, 1);
  const bool several = FPageCount > 1;
  // A tool bar shows and hides its widgets through their actions.
  FToolActions[tbtPrevPage]->setVisible(several);
  FToolActions[tbtNextPage]->setVisible(several);
  stbMain->setVisible(several);
  // Re-clamps the current page to the new count: on page 5, a count of 3 moves the view to page 3.
  GoToPage(FCurrentPage);
}

void TPreviewForm::GoToPage(int page) {
  FCurrentPage = std::clamp(page, 1, FPageCount);
  tbtPrevPage->setEnabled(FCurrentPage > 1);
  tbtNextPage->setEnabled(FCurrentPage < FPageCount);
  stbMain->showMessage(QString("Page %1 of %2").arg(FCurrentPage).arg(FPageCount));
  sbxMain->horizontalScrollBar()->setValue(0);
  sbxMain->verticalScrollBar()->setValue(0);
  Sheet->update();
}

// Gathers the scale, the page in printer pixels, the paper in whole millimetres (truncated) and
// the scroll area's sizes, lets SheetLayout place the sheet, then sizes the content, the sheet and
// its shadow.
void TPreviewForm::LayoutSheet() {
  QPrinter& printer = FService.Printer();
  const QRectF paper = printer.pageLayout().fullRect(QPageLayout::Millimeter);
  TSheetInput in;
  in.ScaleIndex = FScaleIndex;
  in.PageWidth = PageSize().width();
  in.PageHeight = PageSize().height();
  in.PrinterDpiX = printer.resolution();
  in.FormDpi = logicalDpiX();
  in.PaperWidthMm = static_cast<int64_t>(paper.width());
  in.PaperHeightMm = static_cast<int64_t>(paper.height());
  in.ViewWidth = sbxMain->width();
  in.ClientWidth = sbxMain->viewport()->width();
  in.ClientHeight = sbxMain->viewport()->height();
  in.ScrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const TSheetLayout layout = SheetLayout(in);
  const TPrintRect& s = layout.Sheet;
  const QRect sheet(int(s.Left), int(s.Top), int(s.Width), int(s.Height));
  QWidget* content = sbxMain->widget();
  // A range of 0 means that axis needs no scrolling, and the content then takes the viewport's
  // size on it.
  content->resize(layout.RangeX > 0 ? int(layout.RangeX) : sbxMain->viewport()->width(),
                  layout.RangeY > 0 ? int(layout.RangeY) : sbxMain->viewport()->height());
  Sheet->setGeometry(sheet);
  pnlShadow->setGeometry(sheet.translated(4, 4));
  // The panel's sheet position follows from its paper position and the sheet's size, so it is
  // placed again after every sheet change.
  PlacePicturePanel();
  Sheet->update();
}

void TPreviewForm::SetPicturePaperPosition(const QPoint& paper) {
  FPicturePaper = paper;
  PlacePicturePanel();
}

void TPreviewForm::PlacePicturePanel() {
  const QSize page = PageSize();
  Panel2->move(int(PaperToSheet(FPicturePaper.x(), Sheet->width(), page.width())),
               int(PaperToSheet(FPicturePaper.y(), Sheet->height(), page.height())));
}

void TPreviewForm::tbtPrintClick() { RunJob(1, FPageCount); }

// The dialog offers pages 1 … page count and may change printer or paper, so layout and picture
// placement are redone before the job; any choice but a page range prints every page.
void TPreviewForm::tbtPrintDialogClick() {
  QPrintDialog dialog(&FService.Printer(), this);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange);
  dialog.setMinMax(1, FPageCount);
  dialog.setFromTo(1, FPageCount);
  if (dialog.exec() != QDialog::Accepted) return;
  PrinterSetupChanged();
  const bool range = dialog.printRange() == QAbstractPrintDialog::PageRange;
  RunJob(range ? dialog.fromPage() : 1, range ? dialog.toPage() : FPageCount);
}

void TPreviewForm::tbtPrinterSetupDialogClick() {
  QPageSetupDialog dialog(&FService.Printer(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  PrinterSetupChanged();
}

// Layout comes first so the sheet matches the new page before the picture is placed. The printed
// size uses the printer's resolution for both axes and the form's logical DPI as the screen's; the
// picture is moved even when it cannot fit, and only then is the message shown.
void TPreviewForm::PrinterSetupChanged() {
  LayoutSheet();
  // A smaller or turned page keeps the picture on it, moved back as little as needed.
  if (const TBigBitmap* image = Image2->Bitmap()) {
    const QPrinter& printer = FService.Printer();
    const TPrintSize size = PrintedSize(image->GetWidth(), image->GetHeight(), printer.resolution(),
                                        printer.resolution(), logicalDpiX());
    const QSize page = PageSize();
    const TPagePlace place = KeepOnPage(FPicturePaper.x(), FPicturePaper.y(), size, page.width(), page.height());
    SetPicturePaperPosition(QPoint(int(place.X), int(place.Y)));
    if (!place.Fits) FService.ShowError(this, SPictureRunsOff);
  }
  if (FService.OnPrinterSetupChange) FService.OnPrinterSetupChange();
}

// The print buttons are off during the job because PrintPages processes events between pages,
// where a click could otherwise start a second job.
void TPreviewForm::RunJob(int first, int last) {
  tbtPrint->setEnabled(false);
  tbtPrintDialog->setEnabled(false);
  FService.PrintPages(first, last);
  // Back whatever became of the job, so a failed one can be tried again.
  tbtPrint->setEnabled(true);
  tbtPrintDialog->setEnabled(true);
}

// LayoutSheet reads the viewport's size, so every resize lays the sheet out again.
void TPreviewForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  LayoutSheet();
}

// The service forgets the window before the base class closes it; with WA_DeleteOnClose the form
// is then deleted.
void TPreviewForm::closeEvent(QCloseEvent* event) {
  FService.PreviewClosed();
  QMainWindow::closeEvent(event);
}

void TPreviewForm::keyPressEvent(QKeyEvent* event) {
  if (!ScrollBoxKey(event)) QMainWindow::keyPressEvent(event);
}

// Escape closes the preview. The eight scroll keys go through ScrollForKey with the bars' current
// values, maxima and steps and the Ctrl state, and the result is set on the bars, which clamp it;
// any other key returns false for default handling.
bool TPreviewForm::ScrollBoxKey(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return true;
  }
  static const std::map<int, TScrollKey> keys = {
      {Qt::Key_Up, TScrollKey::Up},         {Qt::Key_Down, TScrollKey::Down}, {Qt::Key_PageUp, TScrollKey::PageUp},
      {Qt::Key_PageDown, TScrollKey::PageDown}, {Qt::Key_Left, TScrollKey::Left}, {Qt::Key_Right, TScrollKey::Right},
      {Qt::Key_Home, TScrollKey::Home},     {Qt::Key_End, TScrollKey::End}};
  const auto key = keys.find(event->key());
  if (key == keys.end()) return false;
  QScrollBar* across = sbxMain->horizontalScrollBar();
  QScrollBar* down = sbxMain->verticalScrollBar();
  const QSize client = sbxMain->viewport()->size();
  const TScrollView view{across->value(),      down->value(),        across->maximum(), down->maximum(),
                         across->singleStep(), down->singleStep(), client.width(),    client.height()};
  const TScrollPosition to = ScrollForKey(view, key->second, (event->modifiers() & Qt::ControlModifier) != 0);
  across->setValue(int(to.X));
  down->setValue(int(to.Y));
  return true;
}

bool TPreviewForm::eventFilter(QObject* watched, QEvent* event) {
  // The form sees the scroll box's keys first, so they follow its own rules.
  if (watched == sbxMain) {
    // A handled key is consumed so the scroll area does not also scroll by its own rules.
    if (event->type() == QEvent::KeyPress && ScrollBoxKey(static_cast<QKeyEvent*>(event))) return true;
    return QMainWindow::eventFilter(watched, event);
  }
  // Dragging the picture or its panel moves the panel across the sheet.
  auto* mouse = static_cast<QMouseEvent*>(event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      // A press records where it fell in sheet coordinates and where the panel stood; presses are
      // consumed whatever the button.
      FDragStart = Sheet->mapFromGlobal(mouse->globalPosition().toPoint());
      FDragOrigin = Panel2->pos();
      return true;
    case QEvent::MouseMove:
      if ((mouse->buttons() & Qt::LeftButton) == 0) break;
      {
        // The panel follows the pointer's offset from the press: origin 100, 50, press at 120, 60
        // and pointer at 150, 80 give 130, 70. The paper position is stored as well, so the place
        // survives later layouts.
        const QPoint at = FDragOrigin + Sheet->mapFromGlobal(mouse->globalPosition().toPoint()) - FDragStart;
        const QSize page = PageSize();
        FPicturePaper = QPoint(int(SheetToPaper(at.x(), Sheet->width(), page.width())),
                               int(SheetToPaper(at.y(), Sheet->height(), page.height())));
        Panel2->move(at);
      }
      return true;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, event);
}
