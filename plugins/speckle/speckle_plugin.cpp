// The exports of the speckle filter plug-in: its menu place, the pixel
// formats it takes, and Proceed, which shows the Gamma-MAP dialog on the
// host's active image; Name and Comment describe the last confirmed run.

#include "GammaMAPFilter.h"

#include "plugins/shared/PlugInHost.h"

namespace {

TPlugInHost Host;

}  // namespace

TESK_PLUGIN_EXPORT const char* Location() {
  return "\"Filtering=2\",\"Speckle Noise Reduction=100\",\"Gamma-MAP Filter...=6\"";
}
TESK_PLUGIN_EXPORT uint32_t Spectral() { return 0; }
TESK_PLUGIN_EXPORT uint32_t Support() { return Support8Bit | Support16Bit | Support24Bit; }
// Valid until the next run or the unloading.
TESK_PLUGIN_EXPORT const char* Name() { return TGammaMAP::RunName.c_str(); }
TESK_PLUGIN_EXPORT const char* Comment() { return TGammaMAP::RunComment.c_str(); }

TESK_PLUGIN_EXPORT int32_t Init(HWND, HWND mainWindow, const char* tempDir, uint32_t tempName) {
  return Host.InitWithOwnCounter(mainWindow, tempDir, tempName);
}

TESK_PLUGIN_EXPORT uint32_t Proceed(HBITMAP image, HBITMAP) {
  if (image == 0) return 0;
  return RunPlugInDialog([image] {
    TGammaMAP dialog(Host.Window(), image, Host.MainWindow, HostIniFileName());
    return dialog.exec() == QDialog::Accepted;
  });
}
