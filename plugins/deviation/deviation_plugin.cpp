// The exports of the deviation plug-in: its menu place, the image kinds it is
// enabled for (it reads files, so also with no image), and Proceed, which runs
// its dialog. It measures and shows figures only; the host takes nothing.

#include "StatDev.h"

#include "plugins/PluginContract.h"

#include "Biggraphics/Biggraphics.h"

#include <QApplication>

namespace {

HWND MainWindow = 0;

// The host registers its Qt main window with the window handle it gives Init.
QWidget* HostWindow() { return static_cast<QWidget*>(TeskWindowNative(MainWindow)); }

}  // namespace

TESK_PLUGIN_EXPORT const char* Location() {
  return "\"Global Equalization=5\",\"Statistical Analysis=4\",\"Standard Deviation of Two Images...=1\"";
}
TESK_PLUGIN_EXPORT uint32_t Spectral() { return 0; }
TESK_PLUGIN_EXPORT uint32_t Support() { return 107; }
TESK_PLUGIN_EXPORT const char* Name() { return ""; }
TESK_PLUGIN_EXPORT const char* Comment() { return ""; }

TESK_PLUGIN_EXPORT int32_t Init(HWND, HWND mainWindow, const char* tempDir, uint32_t tempName) {
  try {
    MainWindow = mainWindow;
    TempDir = tempDir != nullptr ? tempDir : "";
    TempName = tempName + 100;
  } catch (...) {
  }
  return static_cast<int32_t>(TempName);
}

TESK_PLUGIN_EXPORT uint32_t Proceed(HBITMAP, HBITMAP) {
  try {
    {
      TStat2 dialog(HostWindow());
      dialog.ComboBox1->setCurrentIndex(0);
      dialog.exec();
    }
    // Deletions the dialog queued would otherwise run after the unloading.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  } catch (...) {
  }
  return 0;
}
