#pragma once

// The print service: a preview window showing a sheet of paper with the page
// drawn on it, from which the page is printed directly, through the print
// dialog or after the printer setup. The application draws each page through
// OnDraw, on the sheet and on the printer alike. Without a printer, "Print"
// writes a PDF file the user names.

#include "ui/BigImage.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <functional>
#include <map>
#include <memory>

// Said when a new page is too small for the picture at its size.
inline const char* const SPictureRunsOff = "The picture is larger than the page and runs off the sheet.";

class TPreviewForm;

class TPrintService : public QObject {
  Q_OBJECT

 public:
  explicit TPrintService(QWidget* owner);
  ~TPrintService() override;

  int PageCount() const { return FPageCount; }
  void SetPageCount(int count);
  QString PreviewerCaption() const { return FPreviewerCaption; }
  void SetPreviewerCaption(const QString& caption);

  // Draws page `page` (1-based); `printing` is true for the printer.
  std::function<void(QPainter& canvas, bool printing, int page)> OnDraw;
  std::function<void()> OnPrint;
  std::function<void()> OnPreviewOpen;
  std::function<void()> OnPreviewClose;
  std::function<void()> OnPrinterSetupChange;

  // Without a printer: the PDF file to write (empty: cancelled), proposed from
  // the job's title. Tests replace it, and HasPrinter.
  std::function<QString(QWidget* parent, const QString& proposed)> AskPdfName;
  std::function<bool()> HasPrinter;
  // A failed job in words; tests replace it.
  std::function<void(QWidget* parent, const QString& text)> ShowError;
  // The PDF file offered when there is no printer.
  QString ProposedPdfName;

  QPrinter& Printer() { return *FPrinter; }
  TPreviewForm* PreviewForm() const { return FPreview; }

  // Opens the preview, or brings the open one to the front.
  void Preview();
  // Prints pages first … last; false when the job failed (reported) or was cancelled.
  bool PrintPages(int first, int last);

 private:
  friend class TPreviewForm;
  void PreviewClosed();

  QWidget* FOwner;
  std::unique_ptr<QPrinter> FPrinter;
  QPointer<TPreviewForm> FPreview;
  int FPageCount = 1;
  QString FPreviewerCaption = "Print Preview";
};

// The sheet: the printer page mapped onto the widget's size.
class TDrawPanel : public QWidget {
  Q_OBJECT

 public:
  TDrawPanel(TPrintService& service, TPreviewForm& form, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TPrintService& FService;
  TPreviewForm& FForm;
};

class TPreviewForm : public QMainWindow {
  Q_OBJECT

 public:
  TPreviewForm(TPrintService& service, QWidget* owner);
  ~TPreviewForm() override;

  QToolBar* tbrMain = nullptr;
  QToolButton *tbtPrint = nullptr, *tbtPrintDialog = nullptr, *tbtPrinterSetupDialog = nullptr,
              *tbtScale = nullptr, *tbtLockScale = nullptr, *tbtPrevPage = nullptr, *tbtNextPage = nullptr;
  QMenu* pmnScale = nullptr;
  QScrollArea* sbxMain = nullptr;
  QStatusBar* stbMain = nullptr;
  TDrawPanel* Sheet = nullptr;
  QWidget* pnlShadow = nullptr;
  QWidget* Panel2 = nullptr;  // holds the picture; the user drags it on the sheet
  TBigImage* Image2 = nullptr;
  QWidget* Panel3 = nullptr;
  QLabel* Label2 = nullptr;
  QWidget* Panel4 = nullptr;
  QLabel* Label1 = nullptr;

  int ScaleIndex() const { return FScaleIndex; }
  void SetScaleIndex(int index);
  int CurrentPage() const { return FCurrentPage; }
  void SetPageCount(int count);
  void GoToPage(int page);
  // Lays the sheet out for the scale, the printer and the window's size.
  void LayoutSheet();

  // Where Panel2 sits on the paper, in printer pixels; it keeps this place
  // across scales and layouts.
  QPoint PicturePaperPosition() const { return FPicturePaper; }
  void SetPicturePaperPosition(const QPoint& paper);
  // Printer page in printer pixels.
  QSize PageSize() const;

  void tbtPrintClick();
  void tbtPrintDialogClick();
  void tbtPrinterSetupDialogClick();
  // After the print or printer setup dialog: lays the sheet out anew, keeps
  // the picture on the page (or says that it runs off) and tells the service.
  void PrinterSetupChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Escape and the scroll keys of the scroll box; false for other keys.
  bool ScrollBoxKey(QKeyEvent* event);
  void RunJob(int first, int last);
  void PlacePicturePanel();

  TPrintService& FService;
  int FScaleIndex = 8;
  int FPageCount = 1;
  int FCurrentPage = 1;
  QPoint FPicturePaper;
  QPoint FDragStart;  // the press position in the sheet while dragging
  QPoint FDragOrigin;
  std::map<QToolButton*, QAction*> FToolActions;
};
