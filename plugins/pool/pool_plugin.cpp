// The exports of the pooling plug-in: its menu place, the caption and comment
// of its result, the image kinds it is enabled for (it reads files, so also
// with no image), and Proceed, which runs its dialog.

#include "ImagePooling.h"

#include "plugins/shared/PlugInHost.h"

namespace {

TPlugInHost Host;

}  // namespace

TESK_PLUGIN_EXPORT const char* Location() { return "\"Geometry=6\",\"Pooling with step...=10\""; }
TESK_PLUGIN_EXPORT uint32_t Spectral() { return 0; }
// It reads its images from files, so it is offered with no image window
// active as well as over 1-, 8-, 16- and 24-bit windows and spectra.
TESK_PLUGIN_EXPORT uint32_t Support() {
  return SupportNoImage | Support1Bit | Support8Bit | Support16Bit | Support24Bit | SupportGSI;
}
TESK_PLUGIN_EXPORT const char* Name() { return "By Pooling"; }
TESK_PLUGIN_EXPORT const char* Comment() { return "By Pooling"; }

TESK_PLUGIN_EXPORT int32_t Init(HWND, HWND mainWindow, const char* tempDir, uint32_t tempName) {
  return Host.InitWithOwnCounter(mainWindow, tempDir, tempName);
}

TESK_PLUGIN_EXPORT uint32_t Proceed(HBITMAP, HBITMAP) {
  return RunPlugInDialog([] {
    TImagePoolingWithStep dialog(Host.Window(), Host.MainWindow);
    return dialog.exec() == QDialog::Accepted && dialog.Started;
  });
}
