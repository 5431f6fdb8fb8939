/*
 * Answers plug-in requests that arrive as a registered window message on the main-window handle.
 * The constructor registers the message and creates the handle with MainWindowProc, which forwards
 * to WndProc; WndProc passes Communication messages to Dispatch. Dispatch splits wParam into a
 * command and an argument, then either fills one of the two result slots through CreateResult and
 * MakeResult or answers a query from the workspace's active window and selected entries. Every
 * answer is the intptr_t return value, with 0 for nothing. A slot keeps its image until FreeSlots
 * or the next create request replaces it.
 */
#include "Communication.h"

#include "plugins/PluginContract.h"

#include <algorithm>
#include <exception>

namespace {

// `context` is the TCommunication given to TeskCreateWindow, so the window has to go before the
// object, as the destructor does.
intptr_t MainWindowProc(void* context, HWND, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return static_cast<TCommunication*>(context)->WndProc(message, wParam, lParam);
}

// The new image of a create request: format, then width before height (the
// GSI sizing rule depends on that order), then the colours.
std::unique_ptr<TGSIImage> MakeResult(uint16_t command, uint8_t format, intptr_t lParam) {
  auto image = std::make_unique<TGSIImage>();
  TPixelFormat pixelFormat = pf8bit;
  switch (command) {
    case cmNewImage:
      // For a plain image the argument counts as a pixel format only for 1, 8, 16 and 24 bits; any
      // other value gives 8 bits.
      pixelFormat = (format == pf1bit || format == pf8bit || format == pf16bit || format == pf24bit)
                        ? static_cast<TPixelFormat>(format)
                        : pf8bit;
      break;
    case cmNewColorImage:
      pixelFormat = pf24bit;
      break;
    case cmNewGSIImage:
    case cmNewSecondGSIImage:
      pixelFormat = pf32bit;
      // GSI pixels are always 32-bit; the argument only picks the stored data format, 1, 3 or 5,
      // with 3 for anything else.
      image->DataFormat = (format == 1 || format == 3 || format == 5) ? format : 3;
      break;
    case cmNewMonoImage:
      pixelFormat = pf1bit;
      break;
    default:
      break;
  }
  image->SetPixelFormat(pixelFormat);
  image->SetWidth(WidthOf(lParam));
  image->SetHeight(HeightOf(lParam));
  // Only plain and mono requests get a palette here: the two-colour one for 1 bit, the gray one
  // for other plain images.
  if (command == cmNewImage) image->SetPalette(pixelFormat == pf1bit ? Create1BitPalette() : CreateGrayPalette());
  if (command == cmNewMonoImage) image->SetPalette(Create1BitPalette());
  return image;
}

}  // namespace

TCommunication::TCommunication(TWorkspace& workspace, void* native) : Workspace(workspace) {
  // When registration answers 0, WndProc treats no message as a Communication request.
  CommunicationMsg = TeskRegisterWindowMessage(CommunicationMessageName);
  Window = TeskCreateWindow(&MainWindowProc, this, native);
}

TCommunication::~TCommunication() {
  // A window of 0 means creation failed, so there is nothing to destroy.
  if (Window != 0) TeskDestroyWindow(Window);
}

void TCommunication::FreeSlots() {
  PlugInImage.reset();
  PlugInSecondImage.reset();
}

intptr_t TCommunication::WndProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == CommunicationMsg && CommunicationMsg != 0) return Dispatch(wParam, lParam);
  // Only noted here; the message still goes on to DefaultProc below.
  if (message == WM_SYSCOMMAND && wParam == SC_CLOSE) ClosingAll = true;
  // The two 16-bit menu commands are passed to the active image window only when there is an
  // active image, and then also reach DefaultProc.
  if (message == WM_COMMAND && (wParam == SystemMenuSetBits || wParam == SystemMenuSet8bit) &&
      Workspace.ActiveImage() != nullptr)
    TeskSendMessage(Workspace.ActiveWindowHandle(), WM_SYSCOMMAND, wParam, lParam);
  return DefaultProc ? DefaultProc(message, wParam, lParam) : 0;
}

namespace {

// The top-left or bottom-right corner of `r` as the corner commands answer it.
intptr_t CornerOf(const TRect& r, bool topLeft) {
  return topLeft ? CornerAnswer(r.Left, r.Top) : CornerAnswer(r.Right, r.Bottom);
}

}  // namespace

intptr_t TCommunication::Dispatch(uintptr_t wParam, intptr_t lParam) {
  const uint16_t command = CommandOf(wParam);
  const uint16_t argument = ArgumentOf(wParam);
  switch (command) {
    case cmNewImage:
    case cmNewColorImage:
    case cmNewGSIImage:
    case cmNewMonoImage:
      return CreateResult(PlugInImage, command, static_cast<uint8_t>(argument), lParam);
    case cmNewSecondGSIImage:
      return CreateResult(PlugInSecondImage, command, static_cast<uint8_t>(argument), lParam);
    case cmSelectionTopLeft:
    case cmSelectionBottomRight:
      if (Workspace.ActiveImage() == nullptr) return 0;
      return CornerOf(Workspace.ActiveSelection(), command == cmSelectionTopLeft);
    case cmVisibleTopLeft:
    case cmVisibleBottomRight:
      if (Workspace.ActiveImage() == nullptr) return 0;
      return CornerOf(Workspace.ActiveVisibleRect(), command == cmVisibleTopLeft);
    case cmDisplayWindow: {
      const std::optional<TShownWindow> window = Workspace.ActiveValueWindow();
      if (!window) return 0;
      // Centre and width are clamped to fit 16 bits each; a width of 70000 is answered as 65535, a
      // negative centre as 0.
      return DisplayWindowAnswer(static_cast<uint16_t>(std::clamp(window->Centre, 0, 65535)),
                                 static_cast<uint16_t>(std::clamp(window->Width, 0, 65535)), window->Fire);
    }
    case cmSelectedEntry1:
    case cmSelectedEntry2:
    case cmSelectedEntry3:
    case cmSelectedEntry4:
      // The four entry commands ask for positions 0 to 3 of the selected entries.
      return SelectedEntry(command - cmSelectedEntry1, argument);
    default:
      return 0;
  }
}

intptr_t TCommunication::CreateResult(std::unique_ptr<TGSIImage>& slot, uint16_t command, uint8_t format,
                                      intptr_t lParam) {
  // The new image is made before the previous one goes, so the previous
  // handle never names the new image; a plug-in that keeps writing through it
  // reaches nothing instead of the wrong picture.
  try {
    std::unique_ptr<TGSIImage> image = MakeResult(command, format, lParam);
    slot = std::move(image);
    // Only the low 16 bits of the handle are answered; a handle of 0x12345 is answered as 0x2345.
    return static_cast<intptr_t>(slot->GetHandle() & 0xFFFF);
  } catch (const std::exception& error) {
    // A failed request empties the slot, so the image of an earlier request is not left there as
    // if it were the answer.
    slot.reset();
    Workspace.ShowError(error.what());
  } catch (...) {
    slot.reset();
    Workspace.ShowError("Unknown error");
  }
  return 0;
}

intptr_t TCommunication::SelectedEntry(int which, uint16_t argument) {
  const std::vector<int> selected = Workspace.SelectedEntries();
  // A position past the selection, such as entry 3 with two entries selected, answers 0.
  if (which < 0 || static_cast<size_t>(which) >= selected.size()) return 0;
  const int index = selected[static_cast<size_t>(which)];
  // Argument 0 asks for the caption, answered as the caption pointer cast to an integer.
  if (argument == 0) return reinterpret_cast<intptr_t>(Workspace.EntryCaption(index));
  // Only GSI images carry a data format; any other entry answers 0.
  const auto* gsi = dynamic_cast<const TGSIImage*>(Workspace.EntryImage(index));
  return gsi != nullptr ? gsi->DataFormat : 0;
}
