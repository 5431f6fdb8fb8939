/*
 * Asks for the layout of a raw image file: frame width and height, a grid of frames, bit depth,
 * byte order and header size. SizeCheck compares these with the file's size on every change and
 * shows the outcome in red. Try reads the whole grid as one picture under a cancellable progress
 * bar and opens a preview pane, either the single picture or the cut frames as selectable
 * thumbnails, with bit-plane boxes for 16-bit data. Ok hands out the picture or the selected
 * frames through Picture, Frames and FrameNumbers; UseSettings makes the values persist.
 */
#include "RawDialog.h"

#include "Biggraphics/RAW.h"
#include "ui/DialogParts.h"
#include "ui/Help.h"
#include "ui/NumberEdit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <limits>

namespace {

// Thrown from the reader's progress event when the user cancels, so the read
// unwinds at once.
struct TReadCancelled {};

// Returns a TIntEdit from minimum up to the largest 32-bit int: 0 for sizes and header, 1 for
// frame counts, so the grid is never empty.
QSpinBox* SpinEdit(QWidget* parent, const char* name, const char* accessibleName, int minimum, int step) {
  auto* edit = new TIntEdit(parent);
  edit->setObjectName(name);
  edit->setAccessibleName(accessibleName);
  edit->setRange(minimum, std::numeric_limits<int32_t>::max());
  edit->setSingleStep(step);
  return edit;
}

// Thumbnails are this square; the list's grid adds 8 pixels across and 24 down for the caption,
// and the list's fixed width fits three such cells.
constexpr int ThumbnailSide = 64;

const char* const SSelectAFrame = "Select at least one frame";

}  // namespace

TfmRAWOptions::TfmRAWOptions(QWidget* parent) : QDialog(parent) {
  setObjectName("fmRAWOptions");
  setWindowTitle("RAW Options");

  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setReadOnly(true);
  Edit2 = new QLineEdit(this);
  Edit2->setObjectName("Edit2");
  Edit2->setReadOnly(true);

  auto* dimensions = new QGroupBox("Dimensions", this);
  seWidth = SpinEdit(dimensions, "seWidth", "Width in pixels", 0, 5);
  seHeight = SpinEdit(dimensions, "seHeight", "Height in pixels", 0, 5);
  btSwap = NewButton(dimensions, "btSwap", "Swap");
  btGuess = NewButton(this, "btGuess", "Guess");
  auto* dimensionsLayout = new QGridLayout(dimensions);
  dimensionsLayout->addWidget(NewCaption("Width:", seWidth, dimensions), 0, 0);
  dimensionsLayout->addWidget(seWidth, 0, 1);
  dimensionsLayout->addWidget(new QLabel("pixels", dimensions), 0, 2);
  dimensionsLayout->addWidget(NewCaption("Height:", seHeight, dimensions), 1, 0);
  dimensionsLayout->addWidget(seHeight, 1, 1);
  dimensionsLayout->addWidget(new QLabel("pixels", dimensions), 1, 2);
  dimensionsLayout->addWidget(btSwap, 0, 3, 2, 1);

  auto* frames = new QGroupBox("Frames", this);
  seFrameCol = SpinEdit(frames, "seFrameCol", "Frame columns", 1, 1);
  seFrameRow = SpinEdit(frames, "seFrameRow", "Frame rows", 1, 1);
  auto* framesLayout = new QHBoxLayout(frames);
  framesLayout->addWidget(NewCaption("Col:", seFrameCol, frames));
  framesLayout->addWidget(seFrameCol);
  framesLayout->addWidget(NewCaption("Row:", seFrameRow, frames));
  framesLayout->addWidget(seFrameRow);

  // Item indices, not bit counts, are stored and read; Geometry turns the index into bits through
  // RawDepthBits. Defaults: 8 bits and IBM PC order.
  Depth = new TRadioGroup("Depth:", {"1", "7", "8", "12", "16", "24", "32"}, 4, this);
  Depth->setObjectName("Depth");
  Depth->SetItemIndex(2);
  ByteOrder = new TRadioGroup("Byte Order:", {"Mac", "IBM PC"}, 2, this);
  ByteOrder->setObjectName("ByteOrder");
  ByteOrder->SetItemIndex(1);

  auto* header = new QGroupBox("Header", this);
  seHeaderSize = SpinEdit(header, "seHeaderSize", "Header size in bytes", 0, 5);
  auto* headerLayout = new QHBoxLayout(header);
  headerLayout->addWidget(NewCaption("Size:", seHeaderSize, header));
  headerLayout->addWidget(seHeaderSize);
  headerLayout->addWidget(btGuess);

  lblSizeCheck = new QLabel(this);
  lblSizeCheck->setObjectName("lblSizeCheck");
  lblSizeCheck->setStyleSheet("color: red");
  lblSizeCheck->hide();
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setValue(0);

  btOk = NewButton(this, "btOk", "Ok");
  btOk->setEnabled(false);
  btCancel = NewButton(this, "btCancel", "Cancel");
  btTry = NewButton(this, "btTry", "Try...");

  PreviewPane = new QWidget(this);
  PreviewPane->setObjectName("PreviewPane");
  ScrollBox1 = new QScrollArea(PreviewPane);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox1->setMinimumSize(320, 320);
  BigImage1 = new TBigImage;
  BigImage1->setObjectName("BigImage1");
  BigImage1->Stretch = false;
  ScrollBox1->setWidget(BigImage1);
  ImageListBox1 = new QListWidget(PreviewPane);
  ImageListBox1->setObjectName("ImageListBox1");
  ImageListBox1->setViewMode(QListView::IconMode);
  ImageListBox1->setIconSize(QSize(ThumbnailSide, ThumbnailSide));
  ImageListBox1->setGridSize(QSize(ThumbnailSide + 8, ThumbnailSide + 24));
  ImageListBox1->setMovement(QListView::Static);
  ImageListBox1->setResizeMode(QListView::Adjust);
  // A click toggles an item without clearing the others, so Ok can take several frames.
  ImageListBox1->setSelectionMode(QAbstractItemView::MultiSelection);
  // Three columns of thumbnails and the vertical scroll bar.
  ImageListBox1->setFixedWidth(3 * (ThumbnailSide + 8) + 2 * ImageListBox1->frameWidth() +
                               ImageListBox1->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
  ImageListBox1->setMinimumHeight(320);
  BitPlanes = new QGroupBox(PreviewPane);
  BitPlanes->setObjectName("BitPlanes");
  auto* bitsLayout = new QVBoxLayout(BitPlanes);
  // Boxes run from bit 15 at the top down to bit 0, each kept in BitBoxes under its bit; only the
  // low eight start checked.
  for (int bit = 15; bit >= 0; --bit) {
    auto* box = new QCheckBox(QString::number(bit), BitPlanes);
    box->setChecked(bit < 8);
    bitsLayout->addWidget(box);
    BitBoxes[bit] = box;
  }
  Button1 = NewButton(BitPlanes, "Button1", "Apply");
  bitsLayout->addWidget(Button1);
  auto* paneLayout = new QHBoxLayout(PreviewPane);
  paneLayout->setContentsMargins(0, 0, 0, 0);
  paneLayout->addWidget(ScrollBox1);
  paneLayout->addWidget(ImageListBox1);
  paneLayout->addWidget(BitPlanes);
  PreviewPane->hide();

  auto* settings = new QVBoxLayout;
  auto* file = new QGridLayout;
  file->addWidget(NewCaption("File Name:", Edit2, this), 0, 0);
  file->addWidget(Edit2, 0, 1);
  file->addWidget(NewCaption("FileSize:", Edit1, this), 1, 0);
  file->addWidget(Edit1, 1, 1);
  settings->addLayout(file);
  settings->addWidget(dimensions);
  settings->addWidget(frames);
  settings->addWidget(Depth);
  settings->addWidget(ByteOrder);
  settings->addWidget(header);
  settings->addWidget(lblSizeCheck);
  settings->addWidget(ProgressBar1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btTry);
  buttons->addStretch();
  buttons->addWidget(btOk);
  buttons->addWidget(btCancel);
  buttons->addWidget(NewHelpButton(this, "raw-options"));
  settings->addLayout(buttons);
  settings->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(settings);
  layout->addWidget(PreviewPane);
  // The dialog grows by the pane when it opens and takes its former size when it closes.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Any change to a number or the depth runs SizeCheck again.
  for (QSpinBox* edit : {seWidth, seHeight, seFrameCol, seFrameRow, seHeaderSize})
    connect(edit, &QSpinBox::valueChanged, this, &TfmRAWOptions::SizeCheck);
  connect(Depth, &TRadioGroup::Changed, this, &TfmRAWOptions::SizeCheck);
  connect(btSwap, &QPushButton::clicked, this, &TfmRAWOptions::btSwapClick);
  connect(btGuess, &QPushButton::clicked, this, &TfmRAWOptions::btGuessClick);
  connect(btTry, &QPushButton::clicked, this, &TfmRAWOptions::btTryClick);
  connect(btOk, &QPushButton::clicked, this, &TfmRAWOptions::btOkClick);
  connect(btCancel, &QPushButton::clicked, this, &TfmRAWOptions::reject);
  connect(Button1, &QPushButton::clicked, this, &TfmRAWOptions::Button1Click);
  // The wheel anywhere over the dialog scrolls the pane, over the fields too,
  // so a turn of the wheel never changes a value by accident.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

// Wheel turns over the dialog's own background scroll the pane too and go no further.
void TfmRAWOptions::wheelEvent(QWheelEvent* event) {
  ScrollPane(*event);
  event->accept();
}

// Every wheel event over any child is consumed here, so spin boxes and radio buttons never receive
// one.
bool TfmRAWOptions::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Wheel) return QDialog::eventFilter(watched, event);
  ScrollPane(*static_cast<QWheelEvent*>(event));
  return true;
}

// Scrolls whichever view of the pane is shown, the picture first, by two single steps per notch of
// 120 angle units; a turn forward scrolls up, and deltas under 120 divide to 0 and do nothing.
void TfmRAWOptions::ScrollPane(const QWheelEvent& event) {
  QAbstractScrollArea* pane = !ScrollBox1->isHidden()      ? static_cast<QAbstractScrollArea*>(ScrollBox1)
                              : !ImageListBox1->isHidden() ? static_cast<QAbstractScrollArea*>(ImageListBox1)
                                                           : nullptr;
  if (pane == nullptr || PreviewPane->isHidden()) return;
  const int notches = event.angleDelta().y() / 120;
  QScrollBar* bar = pane->verticalScrollBar();
  bar->setValue(bar->value() - 2 * notches * bar->singleStep());
}

// Writes the values back only when UseSettings attached a storage.
TfmRAWOptions::~TfmRAWOptions() {
  if (FStorage) FStorage->Save();
}

// Properties are registered before Restore reads them; SizeCheck runs afterwards so the label
// matches the restored values even if no change signal fired.
void TfmRAWOptions::UseSettings(const std::string& iniFileName) {
  FStorage = std::make_unique<TFormStorage>(this, iniFileName, "TfmRAWOptions");
  FStorage->StorePlacement = false;
  for (const char* edit : {"seWidth", "seHeight", "seFrameCol", "seFrameRow", "seHeaderSize"})
    FStorage->AddProperty(edit, "value", "Value");
  for (const char* group : {"Depth", "ByteOrder"}) FStorage->AddProperty(group, "ItemIndex", "ItemIndex");
  FStorage->Restore();
  SizeCheck();
}

// A path that is not a regular file gives size -1, shown as such and passed to the size checks.
void TfmRAWOptions::SetRawFile(const QString& fileName) {
  FFileName = fileName;
  const QFileInfo info(fileName);
  FFileSize = info.isFile() ? info.size() : -1;
  Edit2->setText(fileName);
  Edit1->setText(QString::number(FFileSize));
  SizeCheck();
}

TRawGeometry TfmRAWOptions::Geometry() const {
  TRawGeometry geometry;
  geometry.Width = seWidth->value();
  geometry.Height = seHeight->value();
  geometry.Columns = seFrameCol->value();
  geometry.Rows = seFrameRow->value();
  geometry.Bits = RawDepthBits(Depth->ItemIndex());
  geometry.Header = seHeaderSize->value();
  return geometry;
}

void TfmRAWOptions::btSwapClick() {
  const int width = seWidth->value();
  seWidth->setValue(seHeight->value());
  seHeight->setValue(width);
}

// Needs a width and a height first. No guess, or one beyond what the int spin box holds, both
// bring the same message and leave the header unchanged.
void TfmRAWOptions::btGuessClick() {
  const TRawGeometry geometry = Geometry();
  if (geometry.Width == 0 || geometry.Height == 0) return;
  const std::optional<int64_t> header = GuessRawHeader(FFileSize, geometry);
  if (!header || *header > std::numeric_limits<int32_t>::max()) {
    QMessageBox::critical(this, windowTitle(), SGuessLargerThanFile);
    return;
  }
  seHeaderSize->setValue(static_cast<int>(*header));
}

// RawFitText gives null when the geometry fits the file, and the label then hides.
void TfmRAWOptions::SizeCheck() {
  const TRawGeometry geometry = Geometry();
  // Until a width and a height are stated there is nothing to compare with the file.
  const char* text =
      geometry.Width == 0 || geometry.Height == 0 ? nullptr : RawFitText(CheckRawGeometry(FFileSize, geometry));
  lblSizeCheck->setText(text != nullptr ? text : "");
  lblSizeCheck->setVisible(text != nullptr);
}

// Try also closes an open preview. Otherwise bad numbers or a geometry the file cannot hold stop
// it, and a picture smaller than the file needs confirmation. FReading brackets the read so reject
// knows to cancel it; the progress bar returns to 0 whatever the outcome.
void TfmRAWOptions::btTryClick() {
  if (PreviewPane->isVisible()) {
    ClosePreview();
    return;
  }
  if (RefuseBadNumbers(this)) return;
  const TRawGeometry geometry = Geometry();
  if (const char* refusal = RawFitText(CheckRawGeometry(FFileSize, geometry))) {
    QMessageBox::warning(this, windowTitle(), refusal);
    return;
  }
  if (RawSmallerThanFile(FFileSize, geometry) &&
      QMessageBox::question(this, windowTitle(), QString(SImageSmallerThanFile).replace('\r', '\n'),
                            QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
    return;
  btTry->setEnabled(false);
  FReading = true;
  FCancelled = false;
  ReadPreview();
  FReading = false;
  btTry->setEnabled(true);
  ProgressBar1->setValue(0);
}

// The grid is read as one picture: 3 × 2 frames of 640 × 480 make a 1920 × 960 read. Mac (index 0)
// becomes RawByteOrder 1, IBM PC becomes 0. A cancellation returns silently; a thrown error or an
// empty result is reported.
void TfmRAWOptions::ReadPreview() {
  const TRawGeometry g = Geometry();
  // The whole grid is one picture of columns × rows frames.
  TRawImage raw;
  raw.RawWidth = static_cast<int32_t>(g.Width * g.Columns);
  raw.RawHeight = static_cast<int32_t>(g.Height * g.Rows);
  raw.RawBits = static_cast<uint8_t>(g.Bits);
  raw.HeaderSize = static_cast<int32_t>(g.Header);
  raw.RawByteOrder = ByteOrder->ItemIndex() == 0 ? 1 : 0;
  raw.OnProgress = ProgressEvent();
  try {
    raw.LoadFromFile(FFileName.toStdString());
  } catch (const TReadCancelled&) {
    return;
  } catch (const std::exception& error) {
    ShowFailure(QString::fromStdString(error.what()));
    return;
  }
  // With the callback removed, the copying and cutting below run without touching the progress bar
  // through it.
  raw.OnProgress = nullptr;
  if (raw.GetEmpty()) {
    ShowFailure(SErrorReadingImageData);
    return;
  }
  // A 1 × 1 grid shows as one picture; any larger grid is cut into frames.
  if (g.Columns == 1 && g.Rows == 1) {
    auto picture = std::make_unique<TBigBitmap>();
    picture->Assign(&raw);
    ShowSingle(std::move(picture));
  } else {
    ShowFrames(raw, static_cast<int>(g.Columns), static_cast<int>(g.Rows));
  }
}

// The range is reset on each call because ShowFrames sets it to the frame count, and stages other
// than running show 0. Cancel is handled inside processEvents, and the throw then unwinds
// LoadFromFile at once.
TProgressEvent TfmRAWOptions::ProgressEvent() {
  return [this](TGraphic&, TProgressStage stage, uint8_t percent, bool, const TRect&, const std::string&) {
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(stage == psRunning ? percent : 0);
    QApplication::processEvents();
    if (FCancelled) throw TReadCancelled();
  };
}

void TfmRAWOptions::ShowFailure(const QString& text) {
  QMessageBox::warning(this, windowTitle(), QString(SRawReadFailed) + "\n" + text);
}

// The format is read before the picture moves into the image. The image is sized to the picture
// and shown unstretched in the scroll box; bit planes appear only for 16-bit pixels.
void TfmRAWOptions::ShowSingle(std::unique_ptr<TBigBitmap> picture) {
  const int format = picture->GetPixelFormat();
  BigImage1->resize(picture->GetWidth(), picture->GetHeight());
  BigImage1->SetPicture(std::move(picture));
  ScrollBox1->show();
  ImageListBox1->hide();
  BitPlanes->setVisible(format == pf16bit);
  PreviewPane->show();
  btTry->setText("<<");
  btOk->setEnabled(true);
}

// The bar counts frames: after frame n it shows n + 1 of columns × rows. The callback's false
// stops the cutting on cancel, and then nothing is shown and FFrames stays empty. Each list item
// stores its frame's index, which thumbnails and Ok use instead of the row.
void TfmRAWOptions::ShowFrames(const TBigBitmap& grid, int columns, int rows) {
  FFrames.clear();
  ImageListBox1->clear();
  ProgressBar1->setRange(0, columns * rows);
  std::vector<std::unique_ptr<TBigBitmap>> frames = CutRawFrames(grid, columns, rows, [this](int n) {
    ProgressBar1->setValue(n + 1);
    QApplication::processEvents();
    return !FCancelled;
  });
  if (FCancelled) return;
  FFrames = std::move(frames);
  for (size_t n = 0; n < FFrames.size(); ++n) {
    auto* item = new QListWidgetItem(QString::number(n), ImageListBox1);
    item->setData(Qt::UserRole, static_cast<int>(n));
  }
  RefreshThumbnails();
  ScrollBox1->hide();
  ImageListBox1->show();
  BitPlanes->setVisible(grid.GetPixelFormat() == pf16bit);
  PreviewPane->show();
  btTry->setText("<<");
  btOk->setEnabled(true);
}

// Each thumbnail renders the whole frame into the 64-pixel square.
void TfmRAWOptions::RefreshThumbnails() {
  for (int row = 0; row < ImageListBox1->count(); ++row) {
    QListWidgetItem* item = ImageListBox1->item(row);
    const TBigBitmap& frame = *FFrames[item->data(Qt::UserRole).toInt()];
    // Stretched into the square, whatever the frame's aspect.
    const QImage thumbnail = RenderRegion(frame, QRect(0, 0, frame.GetWidth(), frame.GetHeight()),
                                          QSize(ThumbnailSide, ThumbnailSide));
    item->setIcon(QIcon(QPixmap::fromImage(thumbnail)));
  }
}

// Ok goes off first, since it only takes what the pane shows.
void TfmRAWOptions::ClosePreview() {
  btOk->setEnabled(false);
  PreviewPane->hide();
  btTry->setText("Try...");
  BigImage1->SetPicture(nullptr);
  // The next Try reads afresh, so the frames go too.
  ImageListBox1->clear();
  FFrames.clear();
}

// Bit n of the mask is set when box n is checked, so the default boxes give 0xFF. The same mask
// goes to the single picture and every frame, then both views redraw.
void TfmRAWOptions::Button1Click() {
  uint32_t mask = 0;
  for (int bit = 0; bit < 16; ++bit)
    if (BitBoxes[bit]->isChecked()) mask |= 1u << bit;
  if (TBigBitmap* picture = BigImage1->Bitmap()) picture->SetBitMask(mask);
  for (auto& frame : FFrames) frame->SetBitMask(mask);
  BigImage1->update();
  RefreshThumbnails();
}

// The single picture is copied, so the preview keeps its own. Selected frames are moved out in row
// order with their indices in FrameNumbers; moving leaves nulls in FFrames, so it is cleared
// before the dialog closes.
void TfmRAWOptions::btOkClick() {
  if (PreviewPane->isHidden()) return;
  if (!ScrollBox1->isHidden() && BigImage1->Bitmap() != nullptr) {
    Picture = std::make_unique<TBigBitmap>();
    Picture->Assign(BigImage1->Bitmap());
  } else if (!ImageListBox1->isHidden()) {
    if (ImageListBox1->selectedItems().isEmpty()) {
      QMessageBox::information(this, windowTitle(), SSelectAFrame);
      return;
    }
    for (int row = 0; row < ImageListBox1->count(); ++row) {
      QListWidgetItem* item = ImageListBox1->item(row);
      if (!item->isSelected()) continue;
      const int n = item->data(Qt::UserRole).toInt();
      Frames.push_back(std::move(FFrames[n]));
      FrameNumbers.push_back(n);
    }
    FFrames.clear();
  }
  accept();
}

// A Cancel during a read arrives through the processEvents calls in the progress callbacks; the
// flag makes the next callback stop the read, and the dialog closes at once.
void TfmRAWOptions::reject() {
  // A read or cut in progress stops at its next step.
  if (FReading) FCancelled = true;
  QDialog::reject();
}
