// The exports of the spectrum median plug-in: its menu place, the name and
// comment of its result, the pixel formats it takes, and Proceed, which shows
// the dialog on the host's active image.

#include "MedForm.h"

#include "plugins/shared/PlugInHost.h"

namespace {

TPlugInHost Host;

}  // namespace

TESK_PLUGIN_EXPORT const char* Location() {
  return "\"Filtering=0\",\"Periodic Noise=100\",\"Fourier Spectrum Median=100\"";
}
TESK_PLUGIN_EXPORT uint32_t Spectral() { return 0; }
TESK_PLUGIN_EXPORT uint32_t Support() { return Support8Bit | Support16Bit | Support24Bit; }
// Valid until the next run or the unloading.
TESK_PLUGIN_EXPORT const char* Name() { return MedForm::MedianName.c_str(); }
TESK_PLUGIN_EXPORT const char* Comment() { return MedForm::MedianComment.c_str(); }

TESK_PLUGIN_EXPORT int32_t Init(HWND, HWND mainWindow, const char* tempDir, uint32_t) {
  return Host.Init(mainWindow, tempDir);
}

TESK_PLUGIN_EXPORT uint32_t Proceed(HBITMAP image, HBITMAP) {
  if (image == 0) return 0;
  return RunPlugInDialog([image] {
    TfrmSpMedAllInOne dialog(Host.Window(), image, Host.MainWindow);
    return dialog.exec() == QDialog::Accepted;
  });
}
