/*
 * Displays a TGraphic in a widget and draws two overlays on top of it. Bitmaps are painted one
 * exposed rectangle at a time through RenderRegion, scaled into DestRect. A selection outline of
 * moving dots is driven by a timer: each tick advances the global AntsPhase, StepEdge turns the
 * phase into a white/black pattern along each edge, and only the outline's pixels are repainted. A
 * rubber band is XOR-drawn, and its old and new frames are invalidated together. Picture change
 * and progress callbacks are chained so they trigger repaints and signals, and mouse events are
 * only forwarded as signals.
 */
#include "ui/BigImage.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

// Shared by every TBigImage. Each timer tick advances it, and the constructor resets it to 128.
uint8_t AntsPhase = 128;
// Scratch state that StepEdge overwrites for each edge.
uint8_t AntsPattern = 0;

namespace {

const char* const SCanvasNeedsBitmap = "Can only modify an image if it contains a bitmap";
const char* const SNoTimers = "Not enough timers available";
constexpr int AntsInterval = 250;  // ms between two steps of the outline

// One outline edge from (x1, y1) towards (x2, y2), the end point excluded, as
// a line stepper walks it; each pixel goes to the white or the black points.
void StepEdge(int x1, int y1, int x2, int y2, QPolygon& white, QPolygon& black) {
  // dx and dy are signs (-1, 0 or 1), and count is the longer span. For example, (2,5) to (6,5)
  // gives dx=1, dy=0 and count=4, producing x=2..5.
  const int dx = (x2 > x1) - (x2 < x1);
  const int dy = (y2 > y1) - (y2 < y1);
  const int count = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
  // Every edge restarts from the same phase, so the dot pattern is tied to the phase and not to
  // how many pixels were drawn before.
  AntsPattern = AntsPhase;
  for (int k = 0; k < count; ++k) {
    AntsPattern = NextAntsPattern(AntsPattern);
    (AntsPixelWhite(AntsPattern) ? white : black).append(QPoint(x1 + k * dx, y1 + k * dy));
  }
}

// The control pixels along the border of `rect`, `margin` pixels either side,
// so a change of a drawn frame repaints its edges and not what lies inside.
QRegion FrameRegion(const QRect& rect, int margin) {
  // Normalised so reversed rectangles work; the margin extends the frame both outward and inward.
  const QRect outer = rect.normalized().adjusted(-margin, -margin, margin, margin);
  const QRect inner = rect.normalized().adjusted(margin, margin, -margin, -margin);
  // When the rectangle is no wider or taller than twice the margin, the inner part is empty and
  // the whole outer rectangle is returned.
  return inner.isEmpty() ? QRegion(outer) : QRegion(outer).subtracted(QRegion(inner));
}

}  // namespace

// Walks the single-bit cycle 1, 2, 4, …, 64, 128 and back to 1. Any value with no bits 0–6 set,
// including 0 and 128, yields 1.
uint8_t NextAntsPattern(uint8_t c) {
  return (c & 0x7F) == 0 ? 1 : static_cast<uint8_t>(c << 1);
}

// Bits 1 to 5 make a pixel white: 2, 4, 8, 16 and 32 are white, while 1, 64 and 128 are black, so
// five of every eight pixels are white.
bool AntsPixelWhite(uint8_t pattern) { return (pattern & 0x3E) != 0; }

// Cycles 128 → 32 → 8 → 2 → 128. The first pixel's pattern goes 1, 64, 16, 4, so the dots shift
// two pixels along the drawing direction per tick.
uint8_t NextAntsPhase(uint8_t phase) {
  return phase < 4 ? 128 : static_cast<uint8_t>(phase >> 2);
}

// Clamps a selection edge equal to the picture size onto the last pixel. It then maps the
// selection into destination space unless the destination already ends exactly at the picture's
// size. For a 100×50 picture drawn at (0,0,200,100), Left 10 becomes 20 and Right 100 → 99 → 198.
// The 64-bit product avoids overflow, and a zero picture dimension leaves that axis unscaled.
TRect OutlineRect(const TRect& selection, int pictureWidth, int pictureHeight, const QRect& destination) {
  TRect r = selection;
  if (r.Right == pictureWidth) r.Right = pictureWidth - 1;
  if (r.Bottom == pictureHeight) r.Bottom = pictureHeight - 1;
  // QRect's right() is inclusive; the destination's Right here is one past it.
  const int destRight = destination.x() + destination.width();
  const int destBottom = destination.y() + destination.height();
  if (destRight == pictureWidth && destBottom == pictureHeight) return r;
  // Scaled from the picture's extent into the destination; its offset is left out.
  if (pictureWidth != 0) {
    r.Left = static_cast<int>(int64_t{destRight} * r.Left / pictureWidth);
    r.Right = static_cast<int>(int64_t{destRight} * r.Right / pictureWidth);
  }
  if (pictureHeight != 0) {
    r.Top = static_cast<int>(int64_t{destBottom} * r.Top / pictureHeight);
    r.Bottom = static_cast<int>(int64_t{destBottom} * r.Bottom / pictureHeight);
  }
  return r;
}

// The timer is created stopped; it only starts when a non-empty selection is shown.
TBigImage::TBigImage(QWidget* parent)
    : QWidget(parent), SelectionPen(QColor(0x00, 0x80, 0x00), 0, Qt::DashDotDotLine) {
  AntsPhase = 128;
  FTimer = new QTimer(this);
  FTimer->setInterval(AntsInterval);
  connect(FTimer, &QTimer::timeout, this, &TBigImage::TimerTick);
}

// The picture's callbacks capture this widget, so they are cleared before the picture is destroyed
// along with the members.
TBigImage::~TBigImage() {
  FSelectionVisible = false;
  FTimer->stop();
  if (QWidget::mouseGrabber() == this) releaseMouse();
  if (FPicture) {
    FPicture->OnChange = nullptr;
    FPicture->OnProgress = nullptr;
  }
}

// Takes ownership, and the previous picture is released.
void TBigImage::SetPicture(std::unique_ptr<TGraphic> picture) {
  FPicture = std::move(picture);
  if (FPicture) {
    // Whatever the picture's owner hooked before still runs.
    FPicture->OnChange = [this, previous = std::move(FPicture->OnChange)](TGraphic& sender) {
      if (previous) previous(sender);
      update();
      emit PictureChanged(this);
    };
    FPicture->OnProgress = [this, previous = std::move(FPicture->OnProgress)](
                               TGraphic& sender, TProgressStage stage, uint8_t percent, bool redrawNow,
                               const TRect& rect, const std::string& message) {
      if (previous) previous(sender, stage, percent, redrawNow, rect, message);
      emit PictureProgress(this, stage, percent, QString::fromStdString(message));
    };
  }
  update();
  emit PictureChanged(this);
}

// Kept only to be passed to RenderRegion at paint time.
void TBigImage::SetValueView(std::shared_ptr<const TValueView> view) {
  FValueView = std::move(view);
  update();
}

// Null when there is no picture or when the picture is not a TBigBitmap.
TBigBitmap* TBigImage::Bitmap() const { return dynamic_cast<TBigBitmap*>(FPicture.get()); }

// With no picture, creates a bitmap the size of the widget. It throws when the picture exists but
// is not a bitmap.
TBigBitmap& TBigImage::Canvas() {
  if (!FPicture) {
    auto bitmap = std::make_unique<TBigBitmap>();
    bitmap->SetWidth(width());
    bitmap->SetHeight(height());
    SetPicture(std::move(bitmap));
  }
  TBigBitmap* bitmap = Bitmap();
  if (bitmap == nullptr) throw EInvalidGraphicOperation(SCanvasNeedsBitmap);
  return *bitmap;
}

// By default the picture keeps its size at the origin, while Stretch fills the widget. Center
// splits the spare space: a 100×50 picture in a 300×200 widget sits at (100,75). The offset goes
// negative when the picture is larger than the widget.
QRect TBigImage::DestRect() const {
  int w = FPicture ? FPicture->GetWidth() : 0;
  int h = FPicture ? FPicture->GetHeight() : 0;
  if (Stretch) {
    w = width();
    h = height();
  }
  QRect rect(0, 0, w, h);
  if (Center) rect.translate((width() - w) / 2, (height() - h) / 2);
  return rect;
}

void TBigImage::SetSelection(const TRect& rect) {
  // Corners are normalised, and Right and Bottom are capped at the picture size, which is one past
  // the last pixel. Left and Top are not clamped.
  TRect r{std::min(rect.Left, rect.Right), std::min(rect.Top, rect.Bottom), std::max(rect.Left, rect.Right),
          std::max(rect.Top, rect.Bottom)};
  const int pictureWidth = FPicture ? FPicture->GetWidth() : 0;
  const int pictureHeight = FPicture ? FPicture->GetHeight() : 0;
  r.Right = std::min(r.Right, pictureWidth);
  r.Bottom = std::min(r.Bottom, pictureHeight);
  if (r.Left == FSelectionRect.Left && r.Top == FSelectionRect.Top && r.Right == FSelectionRect.Right &&
      r.Bottom == FSelectionRect.Bottom)
    return;
  // Taken before the assignment, so the old outline's pixels get repainted too.
  const QRegion before = OutlineRegion();
  FSelectionRect = r;
  // The old outline stays in the backing store until its pixels are repainted.
  if (FSelectionVisible) update(before.united(OutlineRegion()));
}

void TBigImage::SetSelectionVisible(bool visible) {
  if (visible == FSelectionVisible) return;
  // A selection with zero width or height is never shown, and no error is raised.
  if (visible) {
    const TRect& r = FSelectionRect;
    if (r.Right != r.Left && r.Bottom != r.Top) {
      FSelectionVisible = true;
      FTimer->start();
      // A failed start leaves FSelectionVisible true and schedules a repaint before the exception.
      if (!FTimer->isActive()) {
        update();
        throw EOutOfResources(SNoTimers);
      }
    }
  } else {
    FSelectionVisible = false;
    FTimer->stop();
  }
  update();
}

bool TBigImage::TimerActive() const { return FTimer->isActive(); }

void TBigImage::SetRubberBand(const std::optional<QRect>& rect) {
  if (rect == FRubberBand) return;
  // At least 2 pixels, and wider for a thicker pen.
  const int margin = std::max(2, static_cast<int>(SelectionPen.widthF()) + 2);
  QRegion dirty;
  // The XOR frame must be repainted at both its old and new places so that the old frame is
  // erased.
  if (FRubberBand) dirty += FrameRegion(*FRubberBand, margin);
  FRubberBand = rect;
  if (FRubberBand) dirty += FrameRegion(*FRubberBand, margin);
  update(dirty);
}

// Inside an MDI area, the nearest sub-window ancestor decides: the outline shows only while that
// sub-window is the active one. Outside MDI, an active window is enough.
bool TBigImage::OutlineShown() const {
  if (!FSelectionVisible || !window()->isActiveWindow()) return false;
  for (const QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (const auto* sub = qobject_cast<const QMdiSubWindow*>(w)) {
      const QMdiArea* area = sub->mdiArea();
      return area != nullptr && area->activeSubWindow() == sub;
    }
  }
  return true;
}

void TBigImage::DrawOutline(QPainter& painter) const {
  if (!OutlineShown()) return;
  const int w = FPicture ? FPicture->GetWidth() : 0;
  const int h = FPicture ? FPicture->GetHeight() : 0;
  const TRect r = OutlineRect(FSelectionRect, w, h, DestRect());
  QPolygon white;
  QPolygon black;
  StepEdge(r.Left, r.Top, r.Right, r.Top, white, black);        // top, left to right
  StepEdge(r.Left, r.Top, r.Left, r.Bottom, white, black);      // left, top to bottom
  StepEdge(r.Right, r.Top, r.Right, r.Bottom, white, black);    // right, top to bottom
  StepEdge(r.Left, r.Bottom, r.Right, r.Bottom, white, black);  // bottom, left to right
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  // Source mode writes the dot colours directly, whatever the image underneath.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.setPen(QPen(Qt::white, 0));
  painter.drawPoints(white);
  painter.setPen(QPen(Qt::black, 0));
  painter.drawPoints(black);
  painter.restore();
}

// The repaint area for the outline: its bounding frame with a one-pixel margin.
QRegion TBigImage::OutlineRegion() const {
  const int w = FPicture ? FPicture->GetWidth() : 0;
  const int h = FPicture ? FPicture->GetHeight() : 0;
  const TRect r = OutlineRect(FSelectionRect, w, h, DestRect());
  const QRect frame(QPoint(std::min(r.Left, r.Right), std::min(r.Top, r.Bottom)),
                    QPoint(std::max(r.Left, r.Right), std::max(r.Top, r.Bottom)));
  return FrameRegion(frame, 1);
}

void TBigImage::TimerTick() {
  AntsPhase = NextAntsPhase(AntsPhase);
  // Only the outline is redrawn; a deactivated form gets its outline erased.
  if (OutlineShown() || FOutlineDrawn) update(OutlineRegion());
}

// Only pictures that are non-empty bitmaps are painted here. Each exposed rectangle is clipped to
// the destination and rendered in destination-relative coordinates, then the overlays are drawn on
// top.
void TBigImage::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (const TBigBitmap* bitmap = Bitmap(); bitmap != nullptr && !bitmap->GetEmpty()) {
    const QRect dest = DestRect();
    const QRect source(0, 0, bitmap->GetWidth(), bitmap->GetHeight());
    for (const QRect& rect : event->region()) {
      const QRect exposed = rect & dest;
      if (exposed.isEmpty()) continue;
      painter.drawImage(exposed.topLeft(),
                        RenderRegion(*bitmap, source, dest.size(), exposed.translated(-dest.topLeft()),
                                     FValueView.get()));
    }
  }
  DrawOutline(painter);
  // Remembered so that TimerTick can still repaint and erase an outline that stopped being shown.
  FOutlineDrawn = OutlineShown();
  if (FRubberBand) {
    // XOR drawing lets the same frame be removed by repainting the pixels underneath it.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(SelectionPen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(*FRubberBand);
  }
}

// Mouse handling is left entirely to listeners of these signals.
void TBigImage::mousePressEvent(QMouseEvent* event) { emit MouseDown(event); }

void TBigImage::mouseMoveEvent(QMouseEvent* event) { emit MouseMove(event); }

void TBigImage::mouseReleaseEvent(QMouseEvent* event) { emit MouseUp(event); }

void TBigImage::changeEvent(QEvent* event) {
  // The outline follows the form's activation.
  if (event->type() == QEvent::ActivationChange && FSelectionVisible) update(OutlineRegion());
  QWidget::changeEvent(event);
}
