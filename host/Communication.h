#pragma once

// The host side of the "Communication" message: the main window's handle that
// plug-ins send to, the two result slots that create requests fill, and the
// answers to the selection and image-list queries. Also the main window's two
// other special messages (closing from the system menu, and the system-menu
// commands of a maximised 16-bit image window).

#include "Workspace.h"

#include "Biggraphics/GSIImage.h"
#include "platform/Messages.h"

#include <cstdint>
#include <functional>
#include <memory>

inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_SYSCOMMAND = WM_COMMAND + 1;
inline constexpr uintptr_t SC_CLOSE = 61536;
// The two system-menu items of image windows of 16-bit images.
inline constexpr uintptr_t SystemMenuSetBits = 1025;
inline constexpr uintptr_t SystemMenuSet8bit = 1026;

class TCommunication {
 public:
  // Registers the message and a main-window handle whose procedure is
  // WndProc; `native` is what TeskWindowNative answers for it (the Qt main
  // window, so plug-ins can parent their dialogs on it).
  explicit TCommunication(TWorkspace& workspace, void* native = nullptr);
  ~TCommunication();
  TCommunication(const TCommunication&) = delete;
  TCommunication& operator=(const TCommunication&) = delete;

  HWND MainWindow() const { return Window; }

  // The main window's message procedure. Communication requests are answered
  // here and go no further; every other message goes on to DefaultProc.
  intptr_t WndProc(uint32_t message, uintptr_t wParam, intptr_t lParam);

  // Runs one Communication command (WParam high half) and returns its answer,
  // 0 when there is nothing to answer. A create request that fails is shown
  // through the workspace's error display and answered with 0.
  intptr_t Dispatch(uintptr_t wParam, intptr_t lParam);

  // Frees whatever the result slots hold.
  void FreeSlots();

  uint32_t CommunicationMsg = 0;
  // The result slots: the first image (commands 0, 1, 2, 4) and the second
  // (command 3). Host-owned; emptied after every run.
  std::unique_ptr<TGSIImage> PlugInImage;
  std::unique_ptr<TGSIImage> PlugInSecondImage;
  // Set when closing was asked for from the system menu.
  bool ClosingAll = false;
  // The main window's normal message processing.
  std::function<intptr_t(uint32_t message, uintptr_t wParam, intptr_t lParam)> DefaultProc;

 private:
  intptr_t CreateResult(std::unique_ptr<TGSIImage>& slot, uint16_t command, uint8_t format, intptr_t lParam);
  intptr_t SelectedEntry(int which, uint16_t argument);

  TWorkspace& Workspace;
  HWND Window = 0;
};
