/*
 * Prints the active image window's picture. The constructor wires the print service's preview-open
 * and draw callbacks to this module. On preview open the active child's image is copied into the
 * preview together with the child's value view, and a document and PDF name are proposed. Each
 * draw then sizes the preview panel to the picture's physical size and, only when printing, draws
 * the copy in bands through DrawImageBanded. Drawing therefore relies on preview open having
 * placed a picture.
 */
#include "DataMod.h"

#include "Childwin.h"
#include "Main.h"
#include "PrintRules.h"

#include "Biggraphics/FileNames.h"

#include <algorithm>
#include <limits>

namespace {

// Bytes of converted picture drawn at once.
constexpr int64_t BandBytes = 16 << 20;

}  // namespace

void DrawImageBanded(QPainter& canvas, const TBigBitmap& image, const QRect& target, const QRect& page,
                     const TValueView* view) {
  const QRect shown = target.intersected(page);
  // No overlap with the page, or an image without pixels, draws nothing.
  if (shown.isEmpty() || image.GetWidth() == 0 || image.GetHeight() == 0) return;
  const QRect source(0, 0, image.GetWidth(), image.GetHeight());
  // Rows per band are BandBytes over 4 bytes times the shown width, at least 1; a shown width of
  // 4096 gives 16777216 / 16384 = 1024 rows.
  const int bandRows = static_cast<int>(std::max<int64_t>(1, BandBytes / (4 * int64_t{shown.width()})));
  for (int y = shown.top(); y <= shown.bottom(); y += bandRows) {
    // The last band takes what is left; 2500 rows in 1024-row bands draw as 1024, 1024 and 452.
    const int rows = std::min(bandRows, shown.bottom() + 1 - y);
    // The band in the target's own coordinates, sampled as in the whole.
    const QRect part(shown.left() - target.left(), y - target.top(), shown.width(), rows);
    // Each band is rendered from the whole source at the whole target size, so the bands join as
    // one drawing would.
    canvas.drawImage(QPoint(shown.left(), y), RenderRegion(image, source, target.size(), part, view));
  }
}

TDataModule1::TDataModule1(TMainForm& main) : QObject(&main), FMain(main) {
  PrintService1 = new TPrintService(&main);
  PrintService1->setObjectName("PrintService1");
  PrintService1->OnPreviewOpen = [this] { PrintService1PreviewOpen(); };
  PrintService1->OnDraw = [this](QPainter& canvas, bool printing, int page) {
    PrintService1Draw(canvas, printing, page);
  };
}

void TDataModule1::PrintService1PreviewOpen() {
  TPreviewForm* form = PrintService1->PreviewForm();
  TMDIChild* child = FMain.ActiveChild();
  // Without a preview form or an active child the preview is left as it was.
  if (form == nullptr || child == nullptr) return;
  form->Panel2->setEnabled(true);
  form->Panel2->show();
  // The preview holds its own copy, so later edits in the window do not change what is printed.
  form->Image2->SetPicture(CopyOfImage(child->Image()));
  // The paper shows what the window shows: a 16-bit image through its
  // value window when one is on screen, else through its bit mask.
  form->Image2->SetValueView(child->ShownValueView());
  PrintService1->Printer().setDocName("Tesk - " + child->BaseCaption);
  const QString folder = FMain.SaveDialogFolder();
  // The proposed PDF is the save dialog's folder, the name proposed from the caption, and ".pdf".
  PrintService1->ProposedPdfName =
      folder + "/" + QString::fromStdString(ProposedFileName(child->BaseCaption.toStdString())) + ".pdf";
}

void TDataModule1::PrintService1Draw(QPainter& canvas, bool printing, int) {
  TPreviewForm* form = PrintService1->PreviewForm();
  if (form == nullptr || form->Image2->Bitmap() == nullptr) return;
  const TBigBitmap& image = *form->Image2->Bitmap();
  QPrinter& printer = PrintService1->Printer();
  const TPrintSize size =
      PrintedSize(image.GetWidth(), image.GetHeight(), printer.resolution(), printer.resolution(), FMain.logicalDpiX());
  const QSize page = form->PageSize();
  const int64_t panelWidth = PaperToSheet(size.Width, form->Sheet->width(), page.width());
  const int64_t panelHeight = PaperToSheet(size.Height, form->Sheet->height(), page.height());
  constexpr int64_t Largest = std::numeric_limits<int>::max();
  // A size beyond the int range resizes and draws nothing.
  if (size.Width > Largest || size.Height > Largest || panelWidth > Largest || panelHeight > Largest) return;
  form->Panel2->resize(int(panelWidth), int(panelHeight));
  form->Image2->resize(form->Panel2->size());
  // In the preview only the panel is resized; the picture itself is drawn only when printing.
  if (!printing) return;
  const QPoint at = form->PicturePaperPosition();
  // The picture starts where the user placed it and is clipped to the page.
  DrawImageBanded(canvas, image, QRect(at, QSize(int(size.Width), int(size.Height))), QRect(QPoint(0, 0), page),
                  form->Image2->ValueView());
}
