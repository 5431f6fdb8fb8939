#pragma once

// The host's side of "Communication" for the dialog tests: a main-window
// handle that answers the selection corners from a rectangle the test sets
// and makes result images on request (or refuses them).

#include "Biggraphics/Biggraphics.h"
#include "platform/Messages.h"

#include <QTemporaryDir>

#include <memory>

class TFakeHost {
 public:
  TFakeHost();
  ~TFakeHost();

  HWND MainWindow() const { return Window; }

  // The selection the corners report (not normalised), as the host keeps it.
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  // False: create requests are answered with 0.
  bool MakeResults = true;
  // True: the result image made is one column wider than asked for.
  bool WrongSize = false;
  // The answer to cmDisplayWindow: 0 (shown by the bit mask) or a
  // DisplayWindowAnswer.
  intptr_t DisplayWindow = 0;
  // The last result image made, and how many were asked for.
  std::unique_ptr<TBigBitmap> Result;
  int Requests = 0;

  // A folder for the temporary pixel files and the settings of a test.
  QTemporaryDir Folder;

 private:
  static intptr_t Proc(void* context, HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam);

  HWND Window = 0;
  uint32_t Message = 0;
};

// A gray (pf8bit, pf16bit) or colour (pf24bit) image with a speckled pattern.
std::unique_ptr<TBigBitmap> MakeSpeckled(TPixelFormat format, int width, int height);
