#pragma once

// What the tests of the workbench's windows share: a main window in a
// private program folder with its error boxes and dialogs answered by the
// test, images with a known pattern, and mouse events sent straight to a
// widget.

#include "Main.h"

#include "Biggraphics/Biggraphics.h"
#include "Biggraphics/GSIImage.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

// A width × height image of `format` whose row y, byte i holds 3y + i (8-bit
// images get the gray palette).
std::unique_ptr<TBigBitmap> MakeImage(TPixelFormat format, int width, int height);

// The used bytes of every row, top row first, without the row padding.
std::vector<uint8_t> PixelBytes(const TBigBitmap& image);

// A side × side spectral image (32-bit GSI) with `dataFormat`, its logical
// size its stored size.
std::unique_ptr<TGSIImage> MakeSpectrum(int side, const std::string& comment, bool saved, uint8_t dataFormat = 3);

// Adds a list entry captioned `caption` holding `image`.
void AddSpectrumEntry(TMainForm& main, const std::string& caption, std::unique_ptr<TGSIImage> image);

// Runs `act` on the next modal widget other than `current` as soon as it
// shows (looked for every 10 ms for up to 10 s), from inside its modal loop.
// The watch ends with the returned timer, which deletes itself when done.
QTimer* WhenModalShows(std::function<void(QWidget* modal)> act, QWidget* current = nullptr);

// Watches, while it lives, for a message box over `current`, keeps its text
// and closes it. Made before the action that may show one.
class TMessageBoxAnswer {
 public:
  explicit TMessageBoxAnswer(QWidget* current);
  ~TMessageBoxAnswer();
  std::shared_ptr<QString> Text = std::make_shared<QString>();

 private:
  QPointer<QTimer> FWatch;
};

// The input fields of `dialog` (line edits, spin boxes, combo boxes) without
// an accessible name of their own or sharing it with another, by object name
// and separated by blanks; empty when every field is named apart.
QString UnnamedFields(const QWidget& dialog);

// A library whose file name holds `fileName` is mapped into this process.
bool LibraryMapped(const char* fileName);

void SendMouse(QWidget* target, QEvent::Type type, QPoint position, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

class TMainWindowFixture {
 public:
  TMainWindowFixture();
  ~TMainWindowFixture();

  // A new main window (the previous one goes first), shown and active, whose
  // error boxes land in Errors and whose save dialog answers SaveAnswer.
  TMainForm& NewMain();
  void Reset();

  QString AppDir() const { return FAppDir.path() + "/"; }
  QString TempFolder() const { return FTempDir.path(); }
  QString TempPath(const QString& name) const { return FTempDir.path() + "/" + name; }
  // Writes `image` into the temporary folder under `name`, in the format of its extension.
  QString WriteImage(const QString& name, const TBigBitmap& image) const;

  std::unique_ptr<TMainForm> Main;
  QStringList Errors;
  // What the save dialog answers (empty: cancelled), and what it was shown.
  QString SaveAnswer;
  QString SaveTitle, SaveFilter, SaveProposed;

 private:
  QTemporaryDir FAppDir;
  QTemporaryDir FTempDir;
};
