#pragma once

// What the tests of the workbench's windows share: a main window in a
// private program folder with its error boxes and dialogs answered by the
// test, images with a known pattern, and mouse events sent straight to a
// widget.

#include "Main.h"

#include "Biggraphics/Biggraphics.h"
#include "Biggraphics/GSIImage.h"

#include <QEvent>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A width × height image of `format` whose row y, byte i holds 3y + i (8-bit
// images get the gray palette).
std::unique_ptr<TBigBitmap> MakeImage(TPixelFormat format, int width, int height);

// A side × side spectral image (32-bit GSI) with `dataFormat`, its logical
// size its stored size.
std::unique_ptr<TGSIImage> MakeSpectrum(int side, const std::string& comment, bool saved, uint8_t dataFormat = 3);

// Adds a list entry captioned `caption` holding `image`.
void AddSpectrumEntry(TMainForm& main, const std::string& caption, std::unique_ptr<TGSIImage> image);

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

  std::unique_ptr<TMainForm> Main;
  QStringList Errors;
  // What the save dialog answers (empty: cancelled), and what it was shown.
  QString SaveAnswer;
  QString SaveTitle, SaveFilter, SaveProposed;

 private:
  QTemporaryDir FAppDir;
  QTemporaryDir FTempDir;
};
