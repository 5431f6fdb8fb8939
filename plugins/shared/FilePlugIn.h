#pragma once

// What the plug-ins that read their pictures from files keep of the host
// between Init and Proceed: its main window, on which their dialogs are
// parented and to which their requests go, and the image core's temporary
// folder with a temporary-name counter of their own, 100 past the host's.

#include "plugins/PluginContract.h"

#include "Biggraphics/Biggraphics.h"

#include <QWidget>

#include <cstdint>

struct TFilePlugInHost {
  HWND MainWindow = 0;

  // Init's work; answers the plug-in's counter, as Init returns it.
  int32_t Init(HWND mainWindow, const char* tempDir, uint32_t tempName) {
    try {
      MainWindow = mainWindow;
      TempDir = tempDir != nullptr ? tempDir : "";
      TempName = tempName + 100;
    } catch (...) {
    }
    return static_cast<int32_t>(TempName);
  }

  // The host registers its Qt main window with the handle it gives Init.
  QWidget* Window() const { return static_cast<QWidget*>(TeskWindowNative(MainWindow)); }
};
