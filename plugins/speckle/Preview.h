#pragma once

// The live preview of the speckle filter: a frameless 128 × 128 window at the
// right edge of the dialog showing the filter's effect on the part of the
// image under it. Dragging moves the whole image (MovePanel1 with BigImage1)
// under the window; on release the part under it is filtered again.

#include "SpeckleMath.h"

#include "Biggraphics/Biggraphics.h"
#include "ui/BigImage.h"

#include <QPoint>
#include <QWidget>

class TGammaMAP;

// The panel that carries the whole original picture under the window.
class TMovePanel : public QWidget {
 public:
  using QWidget::QWidget;
};

class TfmPreview : public QWidget {
 public:
  static constexpr int Side = 128;

  explicit TfmPreview(TGammaMAP* dialog);

  QWidget* Panel1;
  TBigImage* BigImage2;  // the filtered part
  TMovePanel* MovePanel1;
  TBigImage* BigImage1;  // the whole original, sharing the source's pixels

  // Places the window, puts the image under it where the tile starts,
  // computes the preview and shows the window.
  void Start();
  // Keeps the window at the dialog's right edge.
  void Follow();
  // Filters the part under the window into BigImage2.
  void Compute();
  bool DragEnabled() const { return FDragEnabled; }
  // The part of the source under the window as last computed, and the tile
  // translated into it (all −1 when nothing of it is to be filtered).
  const TBigBitmap& PartSource() const { return FPart; }
  const TTile& PartTile() const { return FPartTile; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // MovePanel1 at `position`, held so that it covers the window.
  void MoveImage(QPoint position);
  void SetCursors(Qt::CursorShape shape);

  TGammaMAP* Dialog;
  TBigBitmap FPart;
  TTile FPartTile;
  bool FDragEnabled = true;
  bool FDragging = false;
  QPoint FPressGlobal;
  QPoint FPressPosition;
};

// A tile edge coordinate `t` in a visible part that starts at `offset` and
// is `size` pixels long: 0 at or before the start, t − offset inside, 127
// beyond.
int TranslateTileEdge(int t, int offset, int size);
