/*
 * Implements the fake host for the dialog tests and builds the speckled pictures they filter. The
 * constructor points TempDir at the host's temporary folder and registers the message before
 * creating the window, because Proc compares every message with it. Proc answers selection corners
 * packed from the rectangle fields, the display-window query from DisplayWindow, and new-image
 * requests by allocating Result. MakeResults and WrongSize let a test refuse or skew those
 * results.
 */
#include "FakeHost.h"

#include "SpeckleReference.h"

#include "plugins/PluginContract.h"

TFakeHost::TFakeHost() {
  TempDir = Folder.path().toStdString();
  Message = TeskRegisterWindowMessage(CommunicationMessageName);
  Window = TeskCreateWindow(&TFakeHost::Proc, this, nullptr);
}

TFakeHost::~TFakeHost() { TeskDestroyWindow(Window); }

intptr_t TFakeHost::Proc(void* context, HWND, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  auto& host = *static_cast<TFakeHost*>(context);
  if (message != host.Message) return 0;
  switch (CommandOf(wParam)) {
    // The top or bottom goes in the high 16 bits and the left or right in the low: Top 50, Left
    // 200 gives (50 << 16) | 200.
    case cmSelectionTopLeft: return (host.Top << 16) | host.Left;
    case cmSelectionBottomRight: return (host.Bottom << 16) | host.Right;
    case cmDisplayWindow: return host.DisplayWindow;
    case cmNewImage:
    case cmNewColorImage: {
      // Requests are counted before a refusal, so tests can tell a refused request from one never
      // sent.
      ++host.Requests;
      if (!host.MakeResults) return 0;
      const TPixelFormat format =
          CommandOf(wParam) == cmNewColorImage ? pf24bit : static_cast<TPixelFormat>(ArgumentOf(wParam));
      host.Result = std::make_unique<TBigBitmap>();
      const int width = WidthOf(lParam) + (host.WrongSize ? 1 : 0);
      host.Result->Allocate(format, width, HeightOf(lParam), format == pf8bit ? CreateGrayPalette() : nullptr);
      // The host answers with only the low 16 bits of the handle.
      return host.Result->GetHandle() & 0xFFFF;
    }
    default: return 0;
  }
}

std::unique_ptr<TBigBitmap> MakeSpeckled(TPixelFormat format, int width, int height) {
  auto image = std::make_unique<TBigBitmap>();
  if (format == pf24bit)
    MakeColour(*image, width, height, [](int x, int y, int k) { return (x * 29 + y * 53 + k * 71 + x * y) % 256; });
  else
    MakeGray(*image, format, width, height, [&](int x, int y) {
      // Gray samples wrap at 256 for pf8bit and at 4000 for pf16bit, so 16-bit pictures stay well
      // below 65535.
      return (x * 37 + y * 91 + x * y * 7) % (format == pf8bit ? 256 : 4000);
    });
  return image;
}
