/*
 * Hosts one image in an MDI sub-window. A scroll area holds a surface with two stacked TBigImage
 * controls: Image1 carries the window's own copy of the picture, and BigImage1 is an overlay shown
 * for colour previews and 16-bit value views; ShownImage picks whichever is visible. The mouse
 * handlers switch on the main window's SelectMode and ViewMode to run one of three gestures: the
 * selection rubber band, the magnifier square that feeds the list window, or a drag of the whole
 * picture to another window. Zoom steps, pixel read-outs and fragment cutting come from the
 * ChildwinRules helpers, and CloseQuery ties the close event to the save question.
 */
#include "Childwin.h"

#include "Main.h"
#include "SprWnd.h"

#include "Biggraphics/GSIImage.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMimeData>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// The default asks with the window's own caption when the parent is a TMDIChild, and with the bare
// question otherwise.
std::function<TSaveAnswer(QWidget* parent, bool offerNoToAll)> TMDIChild::AskClose =
    [](QWidget* parent, bool offerNoToAll) {
      auto* child = qobject_cast<TMDIChild*>(parent);
      const QString name = child != nullptr ? child->BaseCaption : QString();
      return AskSaveQuestion(parent, SaveQuestionText(name), offerNoToAll);
    };

QString SaveQuestionText(const QString& caption) {
  // The question names its picture: with many windows open it is the one brought to the front.
  QString text = QString::fromUtf8(SSaveQuestion);
  // With caption "a.bmp" the question gains ' "a.bmp"' after its first sentence and its carriage
  // return becomes a line feed; an empty caption changes only the line break.
  if (!caption.isEmpty()) text.replace("pictures.", "pictures. \"" + caption + "\"");
  return text.replace('\r', '\n');
}

TSaveAnswer TMDIChild::AskToSave(bool offerNoToAll) {
  // Restored and activated first, so the picture the question names is the one in view when it
  // appears.
  if (SubWindow != nullptr) {
    if (SubWindow->isMinimized()) SubWindow->showNormal();
    if (QMdiArea* area = SubWindow->mdiArea()) area->setActiveSubWindow(SubWindow);
  }
  return AskClose(this, offerNoToAll);
}

TMDIChild::TMDIChild(TMainForm& mainForm, const TBigBitmap& image, const QString& caption, bool saved,
                     const std::string& comment)
    : FMainForm(mainForm) {
  Saved = saved;
  CommentText = comment;

  ScrollBox = new QScrollArea(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ScrollBox);
  ScrollBox->setFrameShape(QFrame::NoFrame);
  ScrollBox->setBackgroundRole(QPalette::Dark);
  // Both controls sit at the surface's origin, so the overlay BigImage1 covers Image1 exactly
  // while shown; it starts hidden.
  auto* surface = new QWidget;
  Image1 = new TBigImage(surface);
  BigImage1 = new TBigImage(surface);
  BigImage1->hide();
  ScrollBox->setWidget(surface);

  // The window owns a private copy, so later edits never reach the caller's bitmap; CopyOfImage
  // keeps a GSI image a GSI image so its comment travels with it.
  Image1->SetPicture(CopyOfImage(image));
  for (TBigImage* control : {Image1, BigImage1}) {
    control->SelectionPen = QPen(QColor(0x00, 0x80, 0x00), 1, Qt::DashDotDotLine);
    control->setCursor(Qt::CrossCursor);
    control->setAcceptDrops(true);
    // Filtering both controls lets eventFilter judge drags over whichever one is visible; mouse
    // tracking is needed for the hover read-out with no button held.
    control->installEventFilter(this);
    connect(control, &TBigImage::MouseDown, this, &TMDIChild::Image1MouseDown);
    connect(control, &TBigImage::MouseMove, this, &TMDIChild::Image1MouseMove);
    connect(control, &TBigImage::MouseUp, this, &TMDIChild::Image1MouseUp);
    control->setMouseTracking(true);
  }
  setFocusPolicy(Qt::StrongFocus);

  // Read before the new sub-window is added, so it reflects the window that was active until now;
  // a maximised one makes the new window open maximised too.
  const bool maximised = mainForm.ActiveChild() != nullptr && mainForm.ActiveChild()->SubWindow->isMaximized();
  SubWindow = mainForm.AddSubWindow(this);
  SubWindow->setAttribute(Qt::WA_DeleteOnClose);
  SubWindow->setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_FileIcon));
  if (image.GetPixelFormat() == pf16bit) {
    // Their dialogs open these two views of a 16-bit image.
    QMenu* systemMenu = SubWindow->systemMenu();
    systemMenu->addSeparator();
    // The dialogs work on the active window, so the clicked one is made active first.
    systemMenu->addAction(SBitFields, this, [this] {
      FMainForm.ActivateSubWindow(SubWindow);
      FMainForm.SetBitsClick();
    });
    systemMenu->addAction(SPreviewAs8bit, this, [this] {
      FMainForm.ActivateSubWindow(SubWindow);
      FMainForm.Set8bitClick();
    });
  }
  SetCaption(caption);
  ZoomIndex = DefaultZoomIndex;
  SetZoom(DefaultZoomIndex);
  if (maximised)
    SubWindow->showMaximized();
  else
    FitClientArea();
}

TMDIChild::~TMDIChild() = default;

// Always Image1's bitmap, even while the overlay shows a preview, so commands act on the real
// picture.
TBigBitmap& TMDIChild::Image() const { return *Image1->Bitmap(); }

int TMDIChild::GetPixelFormat() const { return Image().GetPixelFormat(); }

std::string TMDIChild::GetComment() const {
  if (const auto* gsi = dynamic_cast<const TGSIImage*>(&Image())) return gsi->GetComment();
  return CommentText;
}

void TMDIChild::SetComment(const std::string& comment) {
  if (auto* gsi = dynamic_cast<TGSIImage*>(&Image()))
    gsi->SetComment(comment);
  else
    CommentText = comment;
}

bool TMDIChild::GetState() const { return FMainForm.SelectMode; }

bool TMDIChild::GetView() const { return FMainForm.ViewMode; }

void TMDIChild::SetCaption(const QString& baseCaption) {
  BaseCaption = baseCaption;
  setWindowTitle(QString::fromStdString(ZoomTitle(baseCaption.toStdString(), ZoomIndex)));
}

void TMDIChild::SetZoom(int index) {
  ZoomIndex = ClampZoomIndex(index);
  // At index 3 (0.75) a 333 x 200 picture becomes 249 x 150; both controls and the scroll surface
  // take that size so the scroll range matches the drawing.
  const QSize size(ZoomedLength(Image().GetWidth(), ZoomIndex), ZoomedLength(Image().GetHeight(), ZoomIndex));
  for (TBigImage* control : {Image1, BigImage1}) control->resize(size);
  ScrollBox->widget()->resize(size);
  ShownImage()->update();
  setWindowTitle(QString::fromStdString(ZoomTitle(BaseCaption.toStdString(), ZoomIndex)));
  FMainForm.UpdateMenuItems();
}

void TMDIChild::FitClientArea() {
  const QSize picture = ScrollBox->widget()->size();
  // The frame of the sub-window around its client area.
  const QSize frame = SubWindow->size() - SubWindow->contentsRect().size();
  const QSize wanted = picture + frame;
  const QSize area = FMainForm.WorkAreaSize();
  // Example: an 800 x 600 picture with a 10 x 30 frame asks for 810 x 630; the work area caps it
  // and 120 x 80 is the floor.
  SubWindow->resize(wanted.boundedTo(area).expandedTo(QSize(120, 80)));
  // The cascade may have placed the window where its new size runs off the
  // work area; it moves back until its title buttons and scroll bars show.
  const QPoint at(std::clamp(SubWindow->x(), 0, std::max(0, area.width() - SubWindow->width())),
                  std::clamp(SubWindow->y(), 0, std::max(0, area.height() - SubWindow->height())));
  SubWindow->move(at);
}

TRect TMDIChild::VisibleImageRect() const {
  const QRect shown(QPoint(ScrollBox->horizontalScrollBar()->value(), ScrollBox->verticalScrollBar()->value()),
                    ScrollBox->viewport()->size());
  const double factor = ZoomFactor(ZoomIndex);
  const int width = Image().GetWidth();
  const int height = Image().GetHeight();
  // Start edges round down and end edges up, so a partly shown pixel counts: at 1.5 with scroll
  // 301 and a 400-wide viewport the columns are 200 to 468.
  auto image = [factor](int at, int size) { return std::clamp(static_cast<int>(at / factor), 0, size); };
  auto imageEnd = [factor](int at, int size) { return std::clamp(static_cast<int>(std::ceil(at / factor)), 0, size); };
  return {image(shown.left(), width), image(shown.top(), height), imageEnd(shown.left() + shown.width(), width),
          imageEnd(shown.top() + shown.height(), height)};
}

QPoint TMDIChild::ImagePoint(const QPoint& control) const {
  const double factor = ZoomFactor(ZoomIndex);
  return {static_cast<int>(control.x() / factor), static_cast<int>(control.y() / factor)};
}

QRect TMDIChild::RubberBandRect() const {
  const double factor = ZoomFactor(ZoomIndex);
  const QPoint a(static_cast<int>(SelectionStart.x() * factor), static_cast<int>(SelectionStart.y() * factor));
  const QPoint b(static_cast<int>(SelectionEnd.x() * factor), static_cast<int>(SelectionEnd.y() * factor));
  return QRect(a, b).normalized();
}

void TMDIChild::ShowStatus(int panel, const QString& text) { FMainForm.ShowStatus(panel, text); }

void TMDIChild::UpdateView(const QPoint& centre) {
  TSpectrums& list = FMainForm.ListWindow();
  // FZoomHalf is zero until the first view-tool press, which makes the area empty and the call
  // return without drawing.
  const QRect area(centre.x() - FZoomHalf, centre.y() - FZoomHalf, 2 * FZoomHalf, 2 * FZoomHalf);
  if (area.isEmpty() || list.ZoomViewSize().isEmpty()) return;
  list.ShowZoomView(RenderRegion(Image(), area, list.ZoomViewSize()));
}

QPoint TMDIChild::ClampZoomCentre(QPoint centre) const {
  const int s = FZoomHalf;
  // Keeps the square inside the image; when the image is narrower than the square, the upper bound
  // falls below the lower and max pins the centre at the half size (width 80, half 50 gives 50).
  centre.setX(std::clamp(centre.x(), s, std::max(s, Image().GetWidth() - s)));
  centre.setY(std::clamp(centre.y(), s, std::max(s, Image().GetHeight() - s)));
  return centre;
}

QRect TMDIChild::ZoomSquare() const {
  const double factor = ZoomFactor(ZoomIndex);
  const QPoint corner(static_cast<int>((SelectionEnd.x() - FZoomHalf) * factor),
                      static_cast<int>((SelectionEnd.y() - FZoomHalf) * factor));
  const int side = static_cast<int>(2 * FZoomHalf * factor);
  return QRect(corner, QSize(side, side));
}

void TMDIChild::Image1MouseDown(QMouseEvent* event) {
  const bool left = event->button() == Qt::LeftButton;
  // Any press, with any button, first clears the list window's selection.
  FMainForm.ListWindow().ClearSelection();
  FMainForm.SetStatusSource(false);
  // View tool: the press sets the magnifier centre and takes its half size from the list window's
  // view side and the main window's scale factor.
  if (left && GetView() && !GetState()) {
    ShownImage()->SetSelectionVisible(false);
    FZoomHalf = ZoomViewHalfSize(FMainForm.ListWindow().ZoomViewSide(), FMainForm.ScaleFactor);
    SelectionStart = SelectionEnd = ImagePoint(event->position().toPoint());
    UpdateView(SelectionEnd);
    ShownImage()->SetRubberBand(ZoomSquare());
    Tracking = true;
    return;
  }
  if (left && !GetView() && !GetState()) {
    // A drag of the picture starts once the mouse has moved far enough.
    SelectionStart = event->position().toPoint();
    Tracking = true;
    return;
  }
  // Every other press still starts tracking; only the selection tool with the left button also
  // begins a rubber band.
  Tracking = true;
  if (GetState() && left && !GetView()) {
    ShownImage()->SetSelectionVisible(false);
    SelectionStart = SelectionEnd = ImagePoint(event->position().toPoint());
    ShownImage()->SetRubberBand(RubberBandRect());
  }
}

void TMDIChild::Image1MouseMove(QMouseEvent* event) {
  const QPoint position = event->position().toPoint();
  const bool leftHeld = (event->buttons() & Qt::LeftButton) != 0;
  if (leftHeld && Tracking && !GetView() && !GetState()) {
    // Only reaching the drag threshold ends tracking here, so one press starts at most one drag.
    if ((position - SelectionStart).manhattanLength() >= QApplication::startDragDistance()) {
      Tracking = false;
      StartImageDrag();
    }
    return;
  }
  if (GetState() && Tracking && !GetView() && leftHeld) {
    QPoint point = ImagePoint(position);
    const int width = Image().GetWidth();
    const int height = Image().GetHeight();
    point.setX(point.x() < 0 ? 0 : point.x() > width ? width - 1 : point.x());
    point.setY(point.y() < 0 ? 0 : point.y() > height ? height - 1 : point.y());
    SelectionEnd = point;
    ShownImage()->SetRubberBand(RubberBandRect());
    ShowStatus(1, QString::fromStdString(SelectionSizeText(std::abs(SelectionStart.x() - SelectionEnd.x()),
                                                           std::abs(SelectionStart.y() - SelectionEnd.y()))));
    return;
  }
  if (GetView() && Tracking && leftHeld) {
    SelectionEnd = ClampZoomCentre(ImagePoint(position));
    UpdateView(SelectionEnd);
    ShownImage()->SetRubberBand(ZoomSquare());
    return;
  }
  // With no button or modifier held, the read-out uses the control position and the current zoom;
  // outside the picture it returns nothing and the status is left as it was.
  if (event->buttons() == Qt::NoButton && event->modifiers() == Qt::NoModifier) {
    const std::shared_ptr<const TValueView> view = ShownValueView();
    if (auto text = PixelReadout(Image(), position.x(), position.y(), ZoomIndex, view ? &view->Levels : nullptr))
      ShowStatus(1, QString::fromStdString(*text));
  }
}

void TMDIChild::Image1MouseUp(QMouseEvent* event) {
  unsetCursor();
  if (event->button() == Qt::LeftButton && GetState() && Tracking && !GetView()) {
    ShownImage()->SetRubberBand(std::nullopt);
    const bool onlyCtrl = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    // Ctrl alone on release opens the dragged rectangle as a new window; a drag with no width does
    // not.
    if (onlyCtrl && SelectionStart.x() != SelectionEnd.x())
      ExtractFragment(QRect(SelectionStart, SelectionEnd));
    if (SelectionStart != SelectionEnd)
      ShownImage()->SetSelection({SelectionStart.x(), SelectionStart.y(), SelectionEnd.x(), SelectionEnd.y()});
    ShownImage()->SetSelectionVisible(true);
    FMainForm.UpdateMenuItems();
  }
  if (GetView() && Tracking && event->button() == Qt::LeftButton) {
    SelectionEnd = ClampZoomCentre(ImagePoint(event->position().toPoint()));
    ShownImage()->SetRubberBand(std::nullopt);
    UpdateView(SelectionEnd);
    ShownImage()->SetSelectionVisible(true);
  }
  Tracking = false;
}

void TMDIChild::ExtractFragment(const QRect& corners) {
  // The corners as dragged; the fragment spans from the smaller to the larger.
  const TRect rect{corners.left(), corners.top(), corners.right(), corners.bottom()};
  std::unique_ptr<TBigBitmap> fragment = CutFragment(Image(), rect, false);
  if (!fragment) return;
  const int left = std::min(rect.Left, rect.Right);
  const int top = std::min(rect.Top, rect.Bottom);
  const std::string comment = FragmentComment(top, left, fragment->GetHeight(), fragment->GetWidth());
  FMainForm.NewImageWindow(*fragment, SFragmentCaption, false, comment);
}

void TMDIChild::CutSelection() {
  const TRect selection = ShownImage()->SelectionRect();
  FMainForm.Image1Progress(psStarting, 0, QString());
  // The cut gets a gray palette and reports progress to the main window between its psStarting and
  // psEnding calls.
  std::unique_ptr<TBigBitmap> fragment = CutFragment(Image(), selection, true, [this](int percent) {
    FMainForm.SetProgressPosition(percent);
  });
  FMainForm.Image1Progress(psEnding, 100, QString());
  // A selection with no area gives no fragment, but the progress calls above have already run.
  if (!fragment) return;
  const std::string comment =
      FragmentComment(selection.Top, selection.Left, fragment->GetHeight(), fragment->GetWidth());
  FMainForm.NewImageWindow(*fragment, SFragmentCaption, false, comment);
}

void TMDIChild::DeselectImage() {
  ShownImage()->SetSelectionVisible(false);
  ShownImage()->SetSelection({0, 0, 0, 0});
  FMainForm.UpdateMenuItems();
}

void TMDIChild::EditColor() {
  if (GetPixelFormat() != pf8bit) return;
  auto marked = std::make_unique<TBigBitmap>();
  // The preview is a copy given a coloured palette, so the image itself keeps its own.
  marked->Assign(&Image());
  marked->SetPalette(CreateColoredPalette(127));
  ShowPreview(std::move(marked));
}

void TMDIChild::ShowPreview(std::unique_ptr<TBigBitmap> view) {
  const bool entering = BigImage1->isHidden();
  BigImage1->SetValueView(nullptr);
  BigImage1->SetPicture(std::move(view));
  BigImage1->resize(Image1->size());
  // The selection moves to the overlay only on entering; a later preview keeps the overlay's
  // selection instead of taking Image1's hidden one.
  if (entering) HandOverSelection(*Image1, *BigImage1);
  BigImage1->show();
  BigImage1->raise();
  Image1->hide();
}

void TMDIChild::ShowValueView(std::shared_ptr<const TValueView> view) {
  // A new overlay is built only when none is shown or the shown one has no value view (an Edit
  // Color preview); otherwise only the view changes.
  if (BigImage1->isHidden() || BigImage1->ValueView() == nullptr) {
    auto shared = std::make_unique<TBigBitmap>();
    shared->Assign(&Image());
    ShowPreview(std::move(shared));
  }
  BigImage1->SetValueView(std::move(view));
}

void TMDIChild::SetGrayPalette() {
  // The selection goes back to Image1 only if the overlay was up; the overlay's picture and view
  // are then released.
  if (!BigImage1->isHidden()) HandOverSelection(*BigImage1, *Image1);
  Image1->show();
  Image1->raise();
  BigImage1->SetPicture(nullptr);
  BigImage1->SetValueView(nullptr);
  BigImage1->hide();
}

std::shared_ptr<const TValueView> TMDIChild::ShownValueView() const {
  return BigImage1->isHidden() ? nullptr : BigImage1->SharedValueView();
}

TBigImage* TMDIChild::ShownImage() const { return BigImage1->isHidden() ? Image1 : BigImage1; }

void TMDIChild::HandOverSelection(TBigImage& from, TBigImage& to) {
  to.SetSelection(from.SelectionRect());
  to.SetSelectionVisible(from.SelectionVisible());
  from.SetSelectionVisible(false);
}

void TMDIChild::CopyToClipboard() {
  const TBigBitmap& image = Image();
  // The whole picture is rendered, not only the part scrolled into view.
  const QRect all(0, 0, image.GetWidth(), image.GetHeight());
  QApplication::clipboard()->clear();
  // What is on screen: a 16-bit image through its value window or bit mask.
  QApplication::clipboard()->setImage(RenderRegion(image, all, all.size(), all, ShownValueView().get()));
}

bool TMDIChild::CloseQuery() {
  if (Saved) return true;
  // No to All is offered only when other windows remain and the main window is closing them all.
  const bool offerNoToAll = FMainForm.ImageWindows().size() > 1 && FMainForm.ClosingAll;
  switch (AskToSave(offerNoToAll)) {
    case saCancel:
      FMainForm.ClosingAll = false;
      return false;
    case saYes:
      // This window is saved, whatever entry of the list has the focus.
      FMainForm.SaveWindow(*this);
      // Returns false after saving: the window stays open this time.
      return false;
    case saNo:
      return true;
    case saNoToAll:
      // Marking every window saved makes each one's own CloseQuery return true at once.
      for (TMDIChild* child : FMainForm.ImageWindows()) child->Saved = true;
      return true;
  }
  return false;
}

void TMDIChild::closeEvent(QCloseEvent* event) {
  // CloseAgreed skips the question once the exit sequence has already had its answer.
  if (!CloseAgreed && !CloseQuery()) {
    event->ignore();
    return;
  }
  event->accept();
}

void TMDIChild::keyPressEvent(QKeyEvent* event) {
  const bool onlyCtrl = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
  if (onlyCtrl && (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal)) {
    // Lower indices are larger factors (index 0 is 2.0), so Ctrl+Plus zooms in and Ctrl+Minus
    // zooms out.
    SetZoom(ZoomIndex - 1);
    return;
  }
  if (onlyCtrl && (event->key() == Qt::Key_Minus || event->key() == Qt::Key_Underscore)) {
    SetZoom(ZoomIndex + 1);
    return;
  }
  QWidget::keyPressEvent(event);
}

void TMDIChild::wheelEvent(QWheelEvent* event) {
  // angleDelta counts 120 per standard notch; each notch scrolls 10 pixels, up for a forward turn.
  const int notches = event->angleDelta().y() / 120;
  QScrollBar* bar = ScrollBox->verticalScrollBar();
  bar->setValue(bar->value() - 10 * notches);
  event->accept();
}

void TMDIChild::StartImageDrag() {
  auto* mime = new QMimeData;
  // The payload is this window's address as decimal text; the receiver only matches it against its
  // open windows and never dereferences it directly.
  mime->setData(SImageDragMime, QByteArray::number(reinterpret_cast<quintptr>(this)));
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  const QImage thumbnail = ShownImage()->grab().toImage().scaled(64, 64, Qt::KeepAspectRatio);
  drag->setPixmap(QPixmap::fromImage(thumbnail));
  drag->exec(Qt::CopyAction);
}

bool TMDIChild::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
    return QWidget::eventFilter(watched, event);
  auto* drop = static_cast<QDropEvent*>(event);
  TMDIChild* source = nullptr;
  if (drop->mimeData()->hasFormat(SImageDragMime)) {
    const quintptr address = drop->mimeData()->data(SImageDragMime).toULongLong();
    // An address with no open window behind it leaves source null, and the drop is refused.
    for (TMDIChild* child : FMainForm.ImageWindows())
      if (reinterpret_cast<quintptr>(child) == address) source = child;
  }
  const bool accepted = source != nullptr && source != this &&
                        DropAccepted(RawBitsPerPixel(static_cast<TPixelFormat>(source->GetPixelFormat())),
                                     RawBitsPerPixel(static_cast<TPixelFormat>(GetPixelFormat())));
  if (!accepted) {
    drop->ignore();
    return true;
  }
  drop->acceptProposedAction();
  // DragEnter and DragMove only accept; the signal fires once, on the actual Drop.
  if (type == QEvent::Drop) emit ImageDropped(source, this);
  return true;
}
