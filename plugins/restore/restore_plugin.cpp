// The exports of the restoration plug-in: its menu place, result name and
// comment, the pixel formats it takes, and Proceed, which shows the
// restoration dialog on the host's active image.

#include "Ir_restore.h"

#include "plugins/shared/PlugInHost.h"

namespace {

TPlugInHost Host;

}  // namespace

TESK_PLUGIN_EXPORT const char* Location() { return "\"Restoration=12\",\"Image Restoration...(By RZQ)=0\""; }
TESK_PLUGIN_EXPORT uint32_t Spectral() { return 0; }
TESK_PLUGIN_EXPORT uint32_t Support() { return Support8Bit | Support16Bit | Support24Bit; }
TESK_PLUGIN_EXPORT const char* Name() { return "Restored Image"; }
// Valid until the next run or the unloading.
TESK_PLUGIN_EXPORT const char* Comment() { return Ir_restore::RestoreComment.c_str(); }

TESK_PLUGIN_EXPORT int32_t Init(HWND, HWND mainWindow, const char* tempDir, uint32_t) {
  return Host.Init(mainWindow, tempDir);
}

TESK_PLUGIN_EXPORT uint32_t Proceed(HBITMAP image, HBITMAP) {
  if (image == 0) return 0;
  return RunPlugInDialog([image] {
    TIRrestore dialog(Host.Window(), image, Host.MainWindow);
    return dialog.exec() == QDialog::Accepted;
  });
}
