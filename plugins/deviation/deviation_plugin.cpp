// The exports of the deviation plug-in: its menu place, the image kinds it is
// enabled for (it reads files, so also with no image), and Proceed, which runs
// its dialog. It measures and shows figures only; the host takes nothing.

#include "StatDev.h"

#include "plugins/shared/FilePlugIn.h"

#include <QApplication>

namespace {

TFilePlugInHost Host;

}  // namespace

TESK_PLUGIN_EXPORT const char* Location() {
  return "\"Global Equalization=5\",\"Statistical Analysis=4\",\"Standard Deviation of Two Images...=1\"";
}
TESK_PLUGIN_EXPORT uint32_t Spectral() { return 0; }
TESK_PLUGIN_EXPORT uint32_t Support() { return 107; }
TESK_PLUGIN_EXPORT const char* Name() { return ""; }
TESK_PLUGIN_EXPORT const char* Comment() { return ""; }

TESK_PLUGIN_EXPORT int32_t Init(HWND, HWND mainWindow, const char* tempDir, uint32_t tempName) {
  return Host.Init(mainWindow, tempDir, tempName);
}

TESK_PLUGIN_EXPORT uint32_t Proceed(HBITMAP, HBITMAP) {
  try {
    {
      TStat2 dialog(Host.Window());
      dialog.ComboBox1->setCurrentIndex(0);
      dialog.exec();
    }
    // Deletions the dialog queued would otherwise run after the unloading.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  } catch (...) {
  }
  return 0;
}
