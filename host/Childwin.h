#pragma once

// TMDIChild: the window that shows one image inside the main window, at one
// of seven zoom steps, with the pixel read-out, the selection rubber band and
// its cut-out, the start of two-image drags and the question whether to save
// an unsaved image when the window closes.

#include "ChildwinRules.h"

#include "Biggraphics/Biggraphics.h"
#include "ui/BigImage.h"

#include <QMdiSubWindow>
#include <QPoint>
#include <QScrollArea>
#include <QWidget>

#include <memory>
#include <string>

class TMainForm;
enum TSaveAnswer : int;

inline const char* const SSaveQuestion = "You have unsaved pictures.\rSave them?";
// The close question about the window `caption`, the name in quotes after
// the first sentence, line breaks as the screen shows them.
QString SaveQuestionText(const QString& caption);
inline const char* const SNoToAll = "N&o to All";
inline const char* const SBitFields = "&Bit Fields";
inline const char* const SPreviewAs8bit = "&Prewiev as 8 bit";
// MIME type of a picture dragged from one image window to another.
inline const char* const SImageDragMime = "application/x-tesk-image-window";

class TMDIChild : public QWidget {
  Q_OBJECT

 public:
  // A window showing a private copy of `image`, in a new sub-window of the
  // main window's MDI area, with its saved state and comment.
  TMDIChild(TMainForm& mainForm, const TBigBitmap& image, const QString& caption, bool saved,
            const std::string& comment);
  ~TMDIChild() override;

  TBigImage* Image1 = nullptr;
  TBigImage* BigImage1 = nullptr;
  QScrollArea* ScrollBox = nullptr;
  QMdiSubWindow* SubWindow = nullptr;

  QPoint SelectionStart;
  QPoint SelectionEnd;
  std::string CommentText;
  int ZoomIndex = DefaultZoomIndex;
  bool Saved = true;
  bool Tracking = false;
  QString BaseCaption;
  // The folder of the file the picture was opened from or last saved to
  // ("Save As" starts there); empty for pictures made in the program.
  QString FileFolder;
  std::unique_ptr<TBigBitmap> BlackChannel;
  // Every question of the program's exit has been answered in favour of
  // closing: the window then closes without asking again.
  bool CloseAgreed = false;

  // The shown image (never null).
  TBigBitmap& Image() const;
  // The part of the image the window shows now, in image pixels (Right and
  // Bottom one past the last pixel shown).
  TRect VisibleImageRect() const;
  // The display control on screen: Image1, or BigImage1 while "Edit Color..."
  // shows the image. It carries the selection.
  TBigImage* ShownImage() const;
  int GetPixelFormat() const;
  std::string GetComment() const;
  // The comment of a GSI image is the image's own; any other window keeps it beside the image.
  void SetComment(const std::string& comment);
  // The selection tool is on (the main window's SelectMode).
  bool GetState() const;
  // The zoom view tool is on (the main window's ViewMode).
  bool GetView() const;

  // Shows the image at step `index` (clamped to 0 … 6) and titles the window.
  void SetZoom(int index);
  void SetCaption(const QString& baseCaption);
  // Sizes the sub-window so that its client area shows the image at the
  // current zoom, unless the active window is maximised.
  void FitClientArea();

  // The main window's commands on this window.
  void CutSelection();
  void DeselectImage();
  void EditColor();
  void SetGrayPalette();
  // An 8-bit view laid over the picture ("Edit Color..."); the image stays
  // what every command sees. SetGrayPalette ends it.
  void ShowPreview(std::unique_ptr<TBigBitmap> view);
  // The 16-bit image laid over itself through `view` (the 16-to-8-bit
  // preview): the overlay shares the image's pixels, so a new view only
  // changes how the visible part is drawn. SetGrayPalette ends it.
  void ShowValueView(std::shared_ptr<const TValueView> view);
  bool PreviewShown() const { return !BigImage1->isHidden(); }
  // The value window through which the 16-bit image is on screen now; null
  // while it shows by its bit mask (or another picture is laid over it).
  std::shared_ptr<const TValueView> ShownValueView() const;
  void CopyToClipboard();

  // The close question; true when the window may close.
  bool CloseQuery();

  // Brings the window to the front (restored when minimised) and asks the
  // close question about it.
  TSaveAnswer AskToSave(bool offerNoToAll);
  // Asks the close question; tests replace it.
  static std::function<TSaveAnswer(QWidget* parent, bool offerNoToAll)> AskClose;

 signals:
  // A picture dragged from `source` was dropped on this window's picture.
  void ImageDropped(TMDIChild* source, TMDIChild* target);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Image1MouseDown(QMouseEvent* event);
  void Image1MouseMove(QMouseEvent* event);
  void Image1MouseUp(QMouseEvent* event);
  void StartImageDrag();
  // Draws the image area around `centre` (image pixels) into the list
  // window's magnifier.
  void UpdateView(const QPoint& centre);
  QPoint ClampZoomCentre(QPoint centre) const;
  // The zoom square around SelectionEnd in control pixels.
  QRect ZoomSquare() const;
  // Control position → image pixels at the current zoom.
  QPoint ImagePoint(const QPoint& control) const;
  QRect RubberBandRect() const;
  void ExtractFragment(const QRect& rect);
  void ShowStatus(int panel, const QString& text);
  static void HandOverSelection(TBigImage& from, TBigImage& to);

  TMainForm& FMainForm;
  int FZoomHalf = 0;  // half the side of the zoom view square, image pixels
};
