/*
 * Provides the host's file dialogs. TOpenEH inserts a picture panel and a comment row into the
 * grid of Qt's non-native QFileDialog. Each change of the current file calls SelectionChange,
 * which clears the preview, loads the file unless preview is off or the file is RAW, hands a
 * reduced rendering to TPicturePaintBox and keeps the loaded bitmap for the enlarged preview
 * opened by the button or a double click. Choosing the RAW filter turns preview off and locks its
 * checkbox. TSavePictureDialog and AskSavePictureName run a save dialog that adds the chosen
 * filter's extension, and DialogStartFolder picks where dialogs start.
 */
#include "EH.h"

#include "Biggraphics/FileNames.h"
#include "Biggraphics/GSIImage.h"
#include "Biggraphics/ImageFiles.h"
#include "Biggraphics/Jpeg.h"
#include "ui/BigImage.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <iterator>

namespace {

// The filters in the host's order, by the names the list shows. Qt takes a
// filter's patterns from its last parentheses, so each entry is the name
// followed by the patterns, and with the details hidden the list shows the
// names alone. "*" rather than "*.*", which would skip files without a dot.
struct TOpenFilter {
  // The list text, and also what FilterIndex matches the selected filter against.
  const char* Name;
  // Space-separated patterns that QtFilter puts in the final parentheses.
  const char* Patterns;
};
// The order sets the 1-based numbers FilterIndex returns; RAW must stay fifth to match
// RawFilterIndex.
constexpr TOpenFilter OpenFilters[] = {
    {"All (*.gsi, *.bmp,*.jpg, *.tif)", "*.gsi *.bmp *.jpg *.tif *.tiff"},
    {"Gray-Scale Image (*.gsi)", "*.gsi"},
    {"Windows Bitmap (*.bmp)", "*.bmp"},
    {"JPEG", "*.jpg *.jpeg"},
    {"RAW Data (*.*)", "*"},
    {"TIFF 6.0", "*.tif *.tiff"},
};

// For example {"JPEG", "*.jpg *.jpeg"} becomes "JPEG (*.jpg *.jpeg)".
QString QtFilter(const TOpenFilter& filter) { return QString("%1 (%2)").arg(filter.Name, filter.Patterns); }

// The 1-based position of "RAW Data" in OpenFilters.
constexpr int RawFilterIndex = 5;
// Pixels around the picture in the enlarged preview: half on each side.
constexpr int PreviewMargin = 10;

const char* const SPicture = "Picture:";
const char* const SNone = "(None)";

}  // namespace

TPicturePaintBox::TPicturePaintBox(QWidget* parent) : QWidget(parent) {
  setObjectName("PaintBox");
  setMinimumSize(150, 150);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TPicturePaintBox::SetPicture(const QImage& image, QSize pictureSize) {
  FImage = image;
  FPictureSize = pictureSize;
  update();
}

void TPicturePaintBox::Clear() {
  FImage = QImage();
  FPictureSize = QSize();
  update();
}

// A picture that fits is centred at its own size: 100x60 in a 150x150 box lands at (25, 45). A
// larger one is scaled into the box from the top-left: 300x150 becomes 150x75 at (0, 0), and at
// least 1x1 for extreme ratios.
QRect TPicturePaintBox::DrawRect() const {
  if (!HasPicture()) return {};
  const QSize box = size();
  if (FPictureSize.width() <= box.width() && FPictureSize.height() <= box.height())
    return QRect(QPoint((box.width() - FPictureSize.width()) / 2, (box.height() - FPictureSize.height()) / 2),
                 FPictureSize);
  return QRect(QPoint(0, 0), FPictureSize.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
}

void TPicturePaintBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (HasPicture()) {
    // The kept image is usually drawn scaled, so smooth scaling is on.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(DrawRect(), FImage);
  } else {
    painter.drawText(rect(), Qt::AlignCenter, SNone);
  }
}

void TPicturePaintBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QWidget::mouseDoubleClickEvent(event);
  // Connected to PreviewButtonClick, so a double click opens the enlarged preview.
  emit DoubleClicked();
}

TOpenEH::TOpenEH(QWidget* parent) : QFileDialog(parent) {
  setObjectName("OpenPictureDialog1");
  // The non-native dialog is needed for the grid layout the panels are added to below; hidden
  // filter details make the list show the names alone.
  setOption(QFileDialog::DontUseNativeDialog);
  setOption(QFileDialog::HideNameFilterDetails);
  setAcceptMode(QFileDialog::AcceptOpen);
  // Several existing files can be chosen at once.
  setFileMode(QFileDialog::ExistingFiles);
  setDefaultSuffix("gsi");
  QStringList filters;
  for (const TOpenFilter& filter : OpenFilters) filters << QtFilter(filter);
  setNameFilters(filters);

  PicturePanel = new QFrame(this);
  PicturePanel->setObjectName("PicturePanel");
  static_cast<QFrame*>(PicturePanel)->setFrameShape(QFrame::StyledPanel);
  PictureLabel = new QLabel(SPicture, PicturePanel);
  PictureLabel->setObjectName("PictureLabel");
  PreviewButton = new QToolButton(PicturePanel);
  PreviewButton->setObjectName("PreviewButton");
  PreviewButton->setToolTip("Preview");
  PreviewButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  PreviewButton->setEnabled(false);
  PaintBox = new TPicturePaintBox(PicturePanel);
  auto* top = new QHBoxLayout;
  top->addWidget(PictureLabel, 1);
  top->addWidget(PreviewButton);
  auto* pictureLayout = new QVBoxLayout(PicturePanel);
  pictureLayout->addLayout(top);
  pictureLayout->addWidget(PaintBox, 1);

  FPanel = new QWidget(this);
  FPanel->setObjectName("FPanel");
  CheckBox1 = new QCheckBox("Preview", FPanel);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setChecked(true);
  Edit1 = new QLineEdit(FPanel);
  Edit1->setObjectName("Edit1");
  Edit1->setReadOnly(true);
  // The comment box holds no more than a GSI comment can.
  Edit1->setMaxLength(GSICommentSize);
  auto* bottom = new QHBoxLayout(FPanel);
  bottom->setContentsMargins(0, 0, 0, 0);
  bottom->addWidget(CheckBox1);
  bottom->addWidget(Edit1, 1);

  // The non-native dialog lays its parts out on a grid: the picture panel
  // becomes a column on the right, the comment panel a row at the bottom.
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    const int rows = grid->rowCount();
    const int columns = grid->columnCount();
    // The picture panel takes a new column to the right, spanning every existing row.
    grid->addWidget(PicturePanel, 0, columns, rows, 1);
    // The comment panel takes a new row below, across all columns including the new one.
    grid->addWidget(FPanel, rows, 0, 1, columns + 1);
  }

  // currentChanged fires for each file the user highlights, so the preview follows the highlight.
  connect(this, &QFileDialog::currentChanged, this, &TOpenEH::SelectionChange);
  connect(this, &QFileDialog::filterSelected, this, &TOpenEH::OpenPictureDialog1TypeChange);
  connect(CheckBox1, &QCheckBox::toggled, this, &TOpenEH::CheckBox1Click);
  connect(PreviewButton, &QToolButton::clicked, this, &TOpenEH::PreviewButtonClick);
  connect(PaintBox, &TPicturePaintBox::DoubleClicked, this, &TOpenEH::PreviewButtonClick);
}

TOpenEH::~TOpenEH() = default;

int TOpenEH::FilterIndex() const {
  // Depending on the Qt version the selected filter comes back whole or as
  // the name the list shows.
  const QString selected = selectedNameFilter();
  // Returns the 1-based position of the match, or 0 when no filter matches.
  for (int i = 0; i < static_cast<int>(std::size(OpenFilters)); ++i)
    if (selected == OpenFilters[i].Name || selected == QtFilter(OpenFilters[i])) return i + 1;
  return 0;
}

void TOpenEH::SetFilterIndex(int index) {
  // Numbers outside 1..6 are ignored.
  if (index < 1 || index > static_cast<int>(std::size(OpenFilters))) return;
  selectNameFilter(QtFilter(OpenFilters[index - 1]));
  // Called directly so that a filter chosen in code gets the same RAW handling as one chosen by
  // the user.
  OpenPictureDialog1TypeChange();
}

void TOpenEH::ClearPreview() {
  // The loaded bitmap goes too, which is why the preview button is disabled.
  FPicture.reset();
  PictureLabel->setText(SPicture);
  PaintBox->Clear();
  Edit1->clear();
  PreviewButton->setEnabled(false);
}

void TOpenEH::SelectionChange(const QString& path) {
  // The path is kept so CheckBox1Click can redo the preview for it.
  FCurrentPath = path;
  ClearPreview();
  // A folder, an empty path or preview switched off leaves the panel empty.
  if (!CheckBox1->isChecked() || !QFileInfo(path).isFile()) return;
  // Whatever the file holds, a failure only leaves the preview empty: the
  // user is still choosing, and opening the file reports the error.
  try {
    const std::string fileName = path.toStdString();
    // RAW data cannot be read without the sizes its import dialog asks for.
    if (ImageFileKindOf(fileName).Format == TImageFileFormat::Raw) return;
    TImageFile file = LoadImageFile(fileName);
    if (!file.Bitmap || file.Bitmap->GetEmpty()) return;
    const QSize size(file.Bitmap->GetWidth(), file.Bitmap->GetHeight());
    QSize rendered = size;
    // Only a large picture is reduced: 4000x2000 is rendered at 1024x512, while the paint box and
    // label still get 4000x2000.
    if (size.width() > MaxPreviewSide || size.height() > MaxPreviewSide)
      rendered = size.scaled(MaxPreviewSide, MaxPreviewSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    PaintBox->SetPicture(RenderRegion(*file.Bitmap, QRect(QPoint(0, 0), size), rendered), size);
    PictureLabel->setText(QString("%1 (%2x%3)").arg(SPicture).arg(size.width()).arg(size.height()));
    // A JPEG quality, when the file has one, is shown instead of the comment.
    Edit1->setText(QString::fromStdString(file.Quality ? JpegQualityText(*file.Quality) : file.Comment));
    Edit1->setCursorPosition(0);  // a long comment shows from its start
    PreviewButton->setEnabled(true);
    // Kept only once every step above succeeded.
    FPicture = std::move(file.Bitmap);
  } catch (...) {
    ClearPreview();
  }
}

// Switching on loads the current file; switching off clears the preview.
void TOpenEH::CheckBox1Click() { SelectionChange(FCurrentPath); }

void TOpenEH::PreviewButtonClick() {
  if (!FPicture) return;
  // A tool window deleted on close; PreviewForm, a QPointer, then becomes null.
  auto* form = new QDialog(this, Qt::Tool);
  form->setObjectName("PreviewForm");
  form->setWindowTitle("Preview");
  form->setAttribute(Qt::WA_DeleteOnClose);
  auto* image = new TBigImage(form);
  image->setObjectName("Image");
  image->Stretch = true;
  // Shares the loaded pixels, so the window outlives a change of the current file.
  auto picture = std::make_unique<TBigBitmap>();
  picture->Assign(FPicture.get());
  const QSize size(picture->GetWidth(), picture->GetHeight());
  image->SetPicture(std::move(picture));
  auto* layout = new QVBoxLayout(form);
  layout->setContentsMargins(PreviewMargin / 2, PreviewMargin / 2, PreviewMargin / 2, PreviewMargin / 2);
  layout->addWidget(image);

  const QRect screenArea = screen()->availableGeometry();
  // The picture plus the margin, bounded by the screen: an 800x600 picture gives an 810x610
  // window.
  form->resize((size + QSize(PreviewMargin, PreviewMargin)).boundedTo(screenArea.size()));
  PreviewForm = form;
  // open() shows it window-modal and returns at once.
  form->open();
  // Centred with its frame, which is known only once the window is shown.
  QRect frame = form->frameGeometry();
  frame.moveCenter(screenArea.center());
  form->move(frame.topLeft());
}

void TOpenEH::OpenPictureDialog1TypeChange() {
  const bool raw = FilterIndex() == RawFilterIndex;
  // Unchecking clears the preview through CheckBox1Click; leaving RAW re-enables the box but does
  // not check it again.
  if (raw) CheckBox1->setChecked(false);
  CheckBox1->setEnabled(!raw);
}

TSavePictureDialog::TSavePictureDialog(QWidget* parent, const QString& title, const QString& filter,
                                       const QString& proposed)
    : QFileDialog(parent, title, QFileInfo(proposed).absolutePath(), filter) {
  setObjectName("SavePictureDialog1");
  setOption(QFileDialog::DontUseNativeDialog);
  setAcceptMode(QFileDialog::AcceptSave);
  selectFile(QFileInfo(proposed).fileName());
}

void TSavePictureDialog::accept() {
  // The suffix follows the filter chosen at the moment of Ok, and QFileDialog adds it only to a
  // name typed without one.
  setDefaultSuffix(QString::fromStdString(FilterExtension(selectedNameFilter().toStdString())));
  QFileDialog::accept();
}

QString AskSavePictureName(QWidget* parent, const QString& title, const QString& filter, const QString& proposed) {
  TSavePictureDialog dialog(parent, title, filter, proposed);
  // Empty on cancel or when no file was chosen.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString DialogStartFolder(const QString& remembered) {
  // The remembered folder is used only when non-empty and still an existing folder.
  return !remembered.isEmpty() && QFileInfo(remembered).isDir() ? remembered : QDir::homePath();
}
