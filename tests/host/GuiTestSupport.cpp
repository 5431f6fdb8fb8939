/*
 * Helpers build bitmaps with a fixed byte pattern, GSI spectra and list entries for the
 * main-window tests. TMainWindowFixture owns one TMainForm at a time and replaces its error box
 * and save dialog with recorders. Errors collects messages, and the save hook stores title, filter
 * and proposed name before returning SaveAnswer. Reset must run before the form is destroyed or
 * recreated, so closing windows answers No instead of prompting. WhenModalShows polls for a modal
 * dialog and acts on it, so a test can drive dialogs opened by synchronous calls. UnnamedFields
 * reports dialog input fields whose accessible names are missing or shared.
 */
#include "GuiTestSupport.h"

#include "Childwin.h"
#include "Invocation.h"

#include "Biggraphics/ImageFiles.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QFile>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

// Every byte of a row, padding included, is 3 * y + i truncated to 8 bits. For example, row 100,
// byte 0 gives 300 - 256 = 44. Only 8-bit pictures get a gray palette.
std::unique_ptr<TBigBitmap> MakeImage(TPixelFormat format, int width, int height) {
  auto image = std::make_unique<TBigBitmap>();
  image->Allocate(format, width, height, format == pf8bit ? CreateGrayPalette() : nullptr);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image->GetScanline(y);
    for (int i = 0; i < image->RowBytes(); ++i) row[i] = static_cast<uint8_t>(3 * y + i);
  }
  return image;
}

// Concatenates only the bytes holding pixels in each row, leaving out padding, so bitmaps with
// different row strides compare equal.
std::vector<uint8_t> PixelBytes(const TBigBitmap& image) {
  const int used = (image.GetWidth() * image.Description().dsBmih.biBitCount + 7) / 8;
  std::vector<uint8_t> bytes;
  for (int y = 0; y < image.GetHeight(); ++y)
    bytes.insert(bytes.end(), image.GetScanline(y), image.GetScanline(y) + used);
  return bytes;
}

// Saves a copy made with Assign, so the const source is never passed to SaveImageFile.
QString TMainWindowFixture::WriteImage(const QString& name, const TBigBitmap& image) const {
  const QString path = TempPath(name);
  TBigBitmap copy;
  copy.Assign(&image);
  SaveImageFile(copy, path.toStdString(), {});
  return path;
}

// Square 32-bit picture whose logical size equals its side. `saved` becomes the 1/0 Saved flag.
std::unique_ptr<TGSIImage> MakeSpectrum(int side, const std::string& comment, bool saved, uint8_t dataFormat) {
  auto image = std::make_unique<TGSIImage>();
  image->Assign(MakeImage(pf32bit, side, side).get());
  image->DataFormat = dataFormat;
  image->LogicalWidth = image->LogicalHeight = static_cast<uint16_t>(side);
  image->SetComment(comment);
  image->Saved = saved ? 1 : 0;
  return image;
}

void AddSpectrumEntry(TMainForm& main, const std::string& caption, std::unique_ptr<TGSIImage> image) {
  TListEntry entry;
  entry.Caption = caption;
  // The last column is the entry's number, one past the current list count.
  entry.SubItems = {SizeText(*image), image->GetComment(), std::to_string(main.ListCount() + 1)};
  entry.Image = std::move(image);
  main.AddListEntry(std::move(entry));
}

// Every 10 ms, checks for a modal other than `current`, which may already be open when the watch
// starts. After 10 seconds it gives up without calling `act`. Either way the timer stops and
// deletes itself.
QTimer* WhenModalShows(std::function<void(QWidget* modal)> act, QWidget* current) {
  auto* timer = new QTimer;
  // Shared so every copy of the lambda sees the same deadline.
  auto deadline = std::make_shared<QDeadlineTimer>(10000);
  QObject::connect(timer, &QTimer::timeout, [timer, act, current, deadline] {
    QWidget* modal = QApplication::activeModalWidget();
    if ((modal == nullptr || modal == current) && !deadline->hasExpired()) return;
    timer->stop();
    timer->deleteLater();
    if (modal != nullptr && modal != current) act(modal);
  });
  timer->start(10);
  return timer;
}

// Copies the shown message box text into the shared Text, then accepts the box. Non-message-box
// modals are ignored.
TMessageBoxAnswer::TMessageBoxAnswer(QWidget* current) {
  FWatch = WhenModalShows(
      [text = Text](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
          *text = box->text();
          box->accept();
        }
      },
      current);
}

TMessageBoxAnswer::~TMessageBoxAnswer() {
  // Stops a watch that has not fired, so it cannot act after this object is gone.
  if (!FWatch) return;
  FWatch->stop();
  FWatch->deleteLater();
}

// Substring search of the process memory map. It returns false where /proc is unreadable.
bool LibraryMapped(const char* fileName) {
  QFile maps("/proc/self/maps");
  if (!maps.open(QIODevice::ReadOnly)) return false;
  return maps.readAll().contains(fileName);
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint position, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  // Delivered synchronously, with the global position derived from the widget position.
  QMouseEvent event(type, position, target->mapToGlobal(position), button, buttons, modifiers);
  QCoreApplication::sendEvent(target, &event);
}

TMainWindowFixture::TMainWindowFixture() { TempDir = FTempDir.path().toStdString(); }

TMainWindowFixture::~TMainWindowFixture() { Reset(); }

void TMainWindowFixture::Reset() {
  // Unsaved pictures are answered No so that destroying the form closes them without prompting.
  TMDIChild::AskClose = [](QWidget*, bool) { return saNo; };
  Main.reset();
}

// Each call discards the old form, clears recorded errors and hooks a new form into the recorders.
// The form is shown and made active so that activation and focus behave as in use.
TMainForm& TMainWindowFixture::NewMain() {
  Reset();
  TempDir = FTempDir.path().toStdString();
  Errors.clear();
  Main = std::make_unique<TMainForm>(AppDir());
  Main->ShowErrorBox = [this](QWidget*, const QString& text) { Errors << text; };
  Main->AskSaveFileName = [this](QWidget*, const QString& title, const QString& filter, const QString& proposed) {
    SaveTitle = title;
    SaveFilter = filter;
    SaveProposed = proposed;
    return SaveAnswer;
  };
  Main->DirectoryEdit1->setText(FTempDir.path());
  Main->resize(1000, 700);
  Main->show();
  QApplication::setActiveWindow(Main.get());
  return *Main;
}

namespace {

// The name assistive technology reads for a widget: its accessible name, or
// the text of the label whose buddy it is.
QString AccessibleText(const QWidget& widget) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(&widget));
  return face != nullptr ? face->text(QAccessible::Name).trimmed() : QString();
}

// A field's name, or that of the compound field it is the focus of.
QString FieldName(const QWidget& field) {
  const QString own = AccessibleText(field);
  if (!own.isEmpty()) return own;
  const QWidget* owner = field.parentWidget();
  // A field with no name of its own borrows it from the parent when the field is that parent's
  // focus proxy.
  return owner != nullptr && owner->focusProxy() == &field ? AccessibleText(*owner) : QString();
}

}  // namespace

// The result holds "objectName(name)" for each field whose name is empty or used by more than one
// field, separated by spaces. It is empty when every field has a distinct name. Names are counted
// in a first pass so duplicates can be found in the second.
QString UnnamedFields(const QWidget& dialog) {
  QStringList bad;
  QMap<QString, int> uses;
  QList<QWidget*> fields;
  for (QWidget* widget : dialog.findChildren<QWidget*>()) {
    const bool field = qobject_cast<QLineEdit*>(widget) != nullptr || qobject_cast<QAbstractSpinBox*>(widget) != nullptr ||
                       qobject_cast<QComboBox*>(widget) != nullptr;
    // The line edit inside a spin box or combo box is named by its owner.
    if (!field || qobject_cast<QAbstractSpinBox*>(widget->parentWidget()) != nullptr ||
        qobject_cast<QComboBox*>(widget->parentWidget()) != nullptr)
      continue;
    fields.append(widget);
    ++uses[FieldName(*widget)];
  }
  for (QWidget* widget : fields)
    if (FieldName(*widget).isEmpty() || uses[FieldName(*widget)] > 1)
      bad.append(widget->objectName() + "(" + FieldName(*widget) + ")");
  return bad.join(' ');
}
