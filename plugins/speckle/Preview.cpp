/*
 * Shows a Side-square preview window beside the dialog. It holds the whole source image on a panel
 * that can be dragged under a fixed view, and on top of it the filtered part under that view.
 * Compute copies that part from the source rows at the panel's offset, maps the dialog's tile into
 * it and filters it with the dialog's RunFilter. A press brings the original to the front for
 * dragging; releasing it filters the part at the new offset.
 */
#include "Preview.h"

#include "GammaMAPFilter.h"

#include "Biggraphics/RowOps.h"

#include <QMouseEvent>

#include <algorithm>
#include <memory>

// Maps tile edge t into a part that starts at offset and is size pixels long. An edge before the
// part gives 0, one inside gives t − offset, and one beyond gives Side − 1. For example, with
// offset 100 and size 200, t 50 gives 0 and t 180 gives 80.
int TranslateTileEdge(int t, int offset, int size) {
  if (offset >= t) return 0;
  if (t < offset + size) return t - offset;
  return TfmPreview::Side - 1;
}

TfmPreview::TfmPreview(TGammaMAP* dialog)
    : QWidget(dialog, Qt::Tool | Qt::FramelessWindowHint), Dialog(dialog) {
  setObjectName("fmPreview");
  setFixedSize(Side, Side);
  const TBigBitmap& source = dialog->Source();

  MovePanel1 = new TMovePanel(this);
  MovePanel1->setObjectName("MovePanel1");
  // The panel is the size of the whole image, so its negated position is the view's top-left in
  // the image.
  MovePanel1->setFixedSize(source.GetWidth(), source.GetHeight());
  BigImage1 = new TBigImage(MovePanel1);
  BigImage1->setObjectName("BigImage1");
  BigImage1->Stretch = false;
  auto original = std::make_unique<TBigBitmap>();
  original->Assign(&source);
  BigImage1->SetPicture(std::move(original));
  BigImage1->setFixedSize(source.GetWidth(), source.GetHeight());

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedSize(Side, Side);
  BigImage2 = new TBigImage(Panel1);
  BigImage2->setObjectName("BigImage2");
  BigImage2->Stretch = false;
  BigImage2->setFixedSize(Side, Side);
  // A 16-bit original and its filtered part are shown as the host shows the image.
  BigImage1->SetValueView(dialog->ShownView());
  BigImage2->SetValueView(dialog->ShownView());

  SetCursors(Qt::OpenHandCursor);
  // The filter sits on every child, so a press anywhere on the preview starts a drag.
  for (QWidget* widget : {static_cast<QWidget*>(BigImage1), static_cast<QWidget*>(BigImage2),
                          static_cast<QWidget*>(MovePanel1), Panel1})
    widget->installEventFilter(this);
}

void TfmPreview::SetCursors(Qt::CursorShape shape) {
  for (QWidget* widget : {static_cast<QWidget*>(BigImage1), static_cast<QWidget*>(BigImage2),
                          static_cast<QWidget*>(MovePanel1), Panel1})
    widget->setCursor(shape);
}

void TfmPreview::Follow() {
  const QRect frame = Dialog->frameGeometry();
  // The preview's left edge sits one pixel right of the dialog's frame, with the tops aligned.
  move(frame.right() + 1, frame.top());
}

void TfmPreview::Start() {
  const TTile& tile = Dialog->Tile();
  const int width = Dialog->Source().GetWidth();
  const int height = Dialog->Source().GetHeight();
  QPoint position(0, 0);
  // Only a side longer than Side − 1 scrolls. The view starts at the tile's top-left, or at the
  // image's last Side rows or columns when fewer than Side remain from the tile.
  if (height > Side - 1) position.setY(height - tile.Top < Side ? Side - height : -tile.Top);
  if (width > Side - 1) position.setX(width - tile.Left < Side ? Side - width : -tile.Left);
  MovePanel1->move(position);
  // Dragging needs a tile at least Side − 1 pixels wide or high.
  FDragEnabled = tile.Width() >= Side - 1 || tile.Height() >= Side - 1;
  Follow();
  show();
  Compute();
}

void TfmPreview::MoveImage(QPoint position) {
  const int width = MovePanel1->width();
  const int height = MovePanel1->height();
  // A panel smaller than Side stays at 0. A larger one is kept between Side − size and 0, so the
  // view never leaves the image.
  position.setX(width >= Side ? std::clamp(position.x(), Side - width, 0) : 0);
  position.setY(height >= Side ? std::clamp(position.y(), Side - height, 0) : 0);
  MovePanel1->move(position);
}

void TfmPreview::Compute() {
  TBigBitmap& source = Dialog->Source();
  const int left = -MovePanel1->x();
  const int top = -MovePanel1->y();
  const int width = std::min(Side, source.GetWidth());
  const int height = std::min(Side, source.GetHeight());
  const int bits = source.Description().dsBmih.biBitCount;

  // The part takes the source's format, palette and bit mask, so it is filtered and shown as the
  // source would be.
  FPart.Allocate(source.GetPixelFormat(), width, height, CopyPalette(source.GetPalette()));
  FPart.SetBitMask(source.GetBitMask());
  const TBigBitmap& original = source;
  for (int r = 0; r < height; ++r)
    CopyPixels(original.GetScanline(top + r), left, FPart.GetScanline(r), 0, width, bits);

  const TTile& tile = Dialog->Tile();
  FPartTile = {TranslateTileEdge(tile.Left, left, width), TranslateTileEdge(tile.Top, top, height),
               TranslateTileEdge(tile.Right, left, width), TranslateTileEdge(tile.Bottom, top, height)};
  // A tile that collapses in the part becomes all −1. For example, a tile lying wholly left of the
  // view has both horizontal edges mapped to 0.
  if (FPartTile.Left == FPartTile.Right || FPartTile.Top == FPartTile.Bottom) FPartTile = {-1, -1, -1, -1};

  auto display = std::make_unique<TBigBitmap>();
  display->Assign(&FPart);
  // The run's answer is not checked; after a cancelled run, display is shown as it stands.
  Dialog->RunFilter(FPart, *display, FPartTile);
  BigImage2->SetPicture(std::move(display));
  // Raising Panel1 puts the filtered part back over the original.
  Panel1->raise();
}

bool TfmPreview::eventFilter(QObject* watched, QEvent* event) {
  auto* mouse = dynamic_cast<QMouseEvent*>(event);
  // Non-mouse events, and any mouse input while disabled during a run, are passed on unhandled.
  if (mouse == nullptr || !isEnabled()) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (mouse->button() != Qt::LeftButton) break;
      MovePanel1->raise();
      SetCursors(Qt::ClosedHandCursor);
      FDragging = true;
      FPressGlobal = mouse->globalPosition().toPoint();
      FPressPosition = MovePanel1->pos();
      return true;
    case QEvent::MouseMove:
      if (!FDragging) break;
      // Without dragging, the press still raised the original, so holding the button shows the
      // unfiltered part.
      if (FDragEnabled) MoveImage(FPressPosition + mouse->globalPosition().toPoint() - FPressGlobal);
      return true;
    case QEvent::MouseButtonRelease:
      if (!FDragging || mouse->button() != Qt::LeftButton) break;
      FDragging = false;
      SetCursors(Qt::OpenHandCursor);
      // With dragging, a drag ends by filtering the part under the new offset; otherwise the
      // filtered part is simply raised back.
      if (FDragEnabled)
        Compute();
      else
        Panel1->raise();
      return true;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}
