// The exports of the deviation plug-in: its menu place, the image kinds it is
// enabled for (it reads files, so also with no image), and Proceed, which runs
// its dialog. It measures and shows figures only; the host takes nothing.

#include "StatDev.h"

#include "plugins/shared/PlugInHost.h"

namespace {

TPlugInHost Host;

}  // namespace

TESK_PLUGIN_EXPORT const char* Location() {
  return "\"Global Equalization=5\",\"Statistical Analysis=4\",\"Standard Deviation of Two Images...=1\"";
}
TESK_PLUGIN_EXPORT uint32_t Spectral() { return 0; }
// It reads its images from files, so it is offered with no image window
// active as well as over 1-, 8-, 16- and 24-bit windows (not over spectra).
TESK_PLUGIN_EXPORT uint32_t Support() {
  return SupportNoImage | Support1Bit | Support8Bit | Support16Bit | Support24Bit;
}
TESK_PLUGIN_EXPORT const char* Name() { return ""; }
TESK_PLUGIN_EXPORT const char* Comment() { return ""; }

TESK_PLUGIN_EXPORT int32_t Init(HWND, HWND mainWindow, const char* tempDir, uint32_t tempName) {
  return Host.InitWithOwnCounter(mainWindow, tempDir, tempName);
}

// The deviation is shown, never delivered: the host takes nothing.
TESK_PLUGIN_EXPORT uint32_t Proceed(HBITMAP, HBITMAP) {
  RunPlugInDialog([] {
    TStat2 dialog(Host.Window());
    dialog.ComboBox1->setCurrentIndex(0);
    dialog.exec();
    return false;
  });
  return 0;
}
