#pragma once

// TBigImage: the control that shows a TBigBitmap stretched into its own size
// (or at its natural size, optionally centred) and draws the user's selection
// over it as an animated dashed outline. Only the part of the picture that a
// paint event exposes is converted for the screen, so a window on a huge image
// opens and scrolls at once.

#include "ui/Export.h"

#include "Biggraphics/Biggraphics.h"

#include <QImage>
#include <QMouseEvent>
#include <QPen>
#include <QRect>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

// Unit-wide animation state, shared by every control: the phase of the
// marching ants (128, 32, 8 or 2) and the running pattern while a line is drawn.
TESK_UI_API extern uint8_t AntsPhase;
TESK_UI_API extern uint8_t AntsPattern;

// The next pattern value of the outline stepper: c shifted left by one bit
// (kept to 8 bits), or 1 when c has none of its low seven bits set.
TESK_UI_API uint8_t NextAntsPattern(uint8_t c);
// Whether a pixel whose new pattern is `pattern` is drawn white (else black).
TESK_UI_API bool AntsPixelWhite(uint8_t pattern);
// The phase after a timer tick: 128 → 32 → 8 → 2 → 128.
TESK_UI_API uint8_t NextAntsPhase(uint8_t phase);

// The outline rectangle of `selection` on a picture of `pictureWidth` ×
// `pictureHeight` drawn into `destination`: Right/Bottom equal to the picture
// size step back by one, then scaled by RelativeRect when the destination's
// right and bottom differ from the picture size. The destination's left and
// top offsets are not added.
TESK_UI_API TRect OutlineRect(const TRect& selection, int pictureWidth, int pictureHeight,
                              const QRect& destination);

// Converts the part `source` (image pixels) of `image` into a QImage of size
// `target`, sampling nearest pixels: target column i shows source column
// source.left + floor(i × source.width ÷ target.width), rows alike. 8-bit
// (and 4-bit) come out indexed through the image's colour table (gray where it
// has none), 16- and 32-bit as gray through BitMask by the bit-plane rule,
// 24-bit (B, G, R) as RGB32, 1-bit as mono through its two colours. Other
// formats, an empty image or source, and samples outside the image are white.
// The image is only read, so a shared store stays shared.
TESK_UI_API QImage RenderRegion(const TBigBitmap& image, const QRect& source, const QSize& target);
// Only the piece `part` (in target pixels) of that conversion, sampled exactly
// as in the whole, so a paint event converts just what it exposes.
TESK_UI_API QImage RenderRegion(const TBigBitmap& image, const QRect& source, const QSize& target,
                                const QRect& part);

// How a 16-bit picture is shown in place of its bit planes: every value
// through `Levels` (65536 entries) to an index of `Colors`. A new window or
// level then costs a new table and the visible pixels, never the whole image.
// The window it stands for goes with it, so dialogs start from what is shown.
struct TValueView {
  std::vector<uint8_t> Levels;
  QList<QRgb> Colors;
  int Centre = 0;
  int Width = 0;
  int Kind = 1;  // Scale16To8's kind: 2 fire colours, else gray
};
// The view of Scale16To8's window: its levels (width 0 takes the image's full
// range and sets centre and width) in the fire colours for kind 2, else gray.
// Shows the same colours as the converted image would.
TESK_UI_API TValueView WindowView(const TBigBitmap& image, int kind, int& centre, int& width);
// RenderRegion of a 16-bit image through `view` (indexed by its colours);
// other formats, and a null view, are rendered as without one.
TESK_UI_API QImage RenderRegion(const TBigBitmap& image, const QRect& source, const QSize& target,
                                const QRect& part, const TValueView* view);

class TESK_UI_API TBigImage : public QWidget {
  Q_OBJECT

 public:
  explicit TBigImage(QWidget* parent = nullptr);
  ~TBigImage() override;

  // The picture; null until one is set. Setting it takes ownership, repaints
  // and fires PictureChanged; the picture's own change and progress events
  // then fire PictureChanged and PictureProgress too.
  TGraphic* Picture() const { return FPicture.get(); }
  void SetPicture(std::unique_ptr<TGraphic> picture);
  // The picture as a TBigBitmap, or null when there is none or it is another kind.
  TBigBitmap* Bitmap() const;
  // How a 16-bit picture is shown: through `view` when there is one, by its
  // bit mask otherwise. Repaints.
  void SetValueView(std::shared_ptr<const TValueView> view);
  const TValueView* ValueView() const { return FValueView.get(); }
  const std::shared_ptr<const TValueView>& SharedValueView() const { return FValueView; }

  // The picture to draw on: with no picture an empty TBigBitmap of the
  // control's size is installed first. Raises EInvalidGraphicOperation "Can
  // only modify an image if it contains a bitmap" when the picture is another
  // graphic class.
  TBigBitmap& Canvas();

  // Stretch: the picture fills the control. Otherwise it is drawn at its own
  // size at the top-left, or centred when Center is set.
  bool Stretch = true;
  bool Center = false;
  // Where the picture is drawn inside the control.
  QRect DestRect() const;

  // The selection in image pixels: corners ordered, Right and Bottom limited to
  // the picture size (no lower limit; with no picture the size is 0). Stored
  // only when it differs.
  const TRect& SelectionRect() const { return FSelectionRect; }
  void SetSelection(const TRect& rect);
  bool SelectionVisible() const { return FSelectionVisible; }
  // Turning it on needs a non-empty rectangle (Right ≠ Left and Bottom ≠ Top)
  // and starts the 250 ms timer; turning it off stops it. Repaints either way
  // when the value changes. Raises EOutOfResources "Not enough timers
  // available" when the timer cannot run; the selection then stays visible
  // without animation.
  void SetSelectionVisible(bool visible);
  bool TimerActive() const;

  // A rubber band or zoom square in control pixels, drawn over the picture with
  // the selection pen while the user drags; none when not set.
  void SetRubberBand(const std::optional<QRect>& rect);
  const std::optional<QRect>& RubberBand() const { return FRubberBand; }
  // Dash-dot-dot green, drawn inverting the pixels under it so it shows on any
  // picture (and drawing it twice would restore them).
  QPen SelectionPen;

  // Draws the outline under the painting conditions into `painter` (the
  // control's own paint and each timer tick use it).
  void DrawOutline(QPainter& painter) const;
  // Whether the outline is shown now: SelectionVisible and the control's form
  // (its MDI sub-window, else its top-level window) is active.
  bool OutlineShown() const;

 signals:
  void MouseDown(QMouseEvent* event);
  void MouseMove(QMouseEvent* event);
  void MouseUp(QMouseEvent* event);
  // The two notification events: the picture was replaced or changed, and the
  // picture reported progress while loading or saving.
  void PictureChanged(TBigImage* sender);
  void PictureProgress(TBigImage* sender, int stage, int percent, const QString& message);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void TimerTick();
  // The control pixels the outline covers (its four edges).
  QRegion OutlineRegion() const;

  std::unique_ptr<TGraphic> FPicture;
  std::shared_ptr<const TValueView> FValueView;
  TRect FSelectionRect;
  bool FSelectionVisible = false;
  QTimer* FTimer = nullptr;
  std::optional<QRect> FRubberBand;
  bool FOutlineDrawn = false;  // the last paint left an outline on screen
};
