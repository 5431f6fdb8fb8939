// The exports of the pooling plug-in: its menu place, the caption and comment
// of its result, the image kinds it is enabled for (it reads files, so also
// with no image), and Proceed, which runs its dialog.

#include "ImagePooling.h"

#include "plugins/shared/FilePlugIn.h"

#include <QApplication>

namespace {

TFilePlugInHost Host;

}  // namespace

TESK_PLUGIN_EXPORT const char* Location() { return "\"Geometry=6\",\"Pooling with step...=10\""; }
TESK_PLUGIN_EXPORT uint32_t Spectral() { return 0; }
TESK_PLUGIN_EXPORT uint32_t Support() { return 235; }
TESK_PLUGIN_EXPORT const char* Name() { return "By Pooling"; }
TESK_PLUGIN_EXPORT const char* Comment() { return "By Pooling"; }

TESK_PLUGIN_EXPORT int32_t Init(HWND, HWND mainWindow, const char* tempDir, uint32_t tempName) {
  return Host.Init(mainWindow, tempDir, tempName);
}

TESK_PLUGIN_EXPORT uint32_t Proceed(HBITMAP, HBITMAP) {
  try {
    bool done = false;
    {
      TImagePoolingWithStep dialog(Host.Window(), Host.MainWindow);
      done = dialog.exec() == QDialog::Accepted && dialog.Started;
    }
    // Deletions the dialog queued would otherwise run after the unloading.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return done ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
