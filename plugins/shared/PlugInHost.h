#pragma once

// What every plug-in keeps of the host between Init and Proceed, and how it
// runs its dialog: the host's main window (on which dialogs are parented and
// to which "Communication" requests go) and the image core's temporary
// folder; some plug-ins also keep a temporary-name counter of their own.

#include "plugins/PluginContract.h"

#include "Biggraphics/Biggraphics.h"

#include <QCoreApplication>
#include <QWidget>

#include <cstdint>

struct TPlugInHost {
  HWND MainWindow = 0;

  // Init's work; answers 0.
  int32_t Init(HWND mainWindow, const char* tempDir) {
    try {
      MainWindow = mainWindow;
      TempDir = tempDir != nullptr ? tempDir : "";
    } catch (...) {
    }
    return 0;
  }

  // The same with a temporary-name counter of the plug-in's own, 100 past the
  // host's; answers that counter, as Init returns it.
  int32_t InitWithOwnCounter(HWND mainWindow, const char* tempDir, uint32_t tempName) {
    Init(mainWindow, tempDir);
    TempName = tempName + 100;
    return static_cast<int32_t>(TempName);
  }

  // The host registers its Qt main window with the handle it gives Init.
  QWidget* Window() const { return static_cast<QWidget*>(TeskWindowNative(MainWindow)); }
};

// Proceed's work: `run` makes, shows and reads the dialog and answers whether
// the host is to take the results. Deletions the dialog queued run before the
// library is unloaded, and nothing escapes the export.
template <class TRun>
uint32_t RunPlugInDialog(TRun run) {
  try {
    const bool done = run();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return done ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
