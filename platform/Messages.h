#pragma once

// Registered window messages and synchronous sending. Names map to numbers from
// 0xC000 up (the same name, compared without regard to case, always gives the
// same number). A window handle stands for a procedure with its context and an
// opaque native pointer (the host's main window, so a plug-in can parent its
// dialogs on it). Sending is a direct call on the calling thread.

#include "Export.h"

#include <cstdint>

extern "C" {

typedef uint32_t HWND;  // 0 = no window

typedef intptr_t (*TWindowProc)(void* context, HWND window, uint32_t message,
                                uintptr_t wParam, intptr_t lParam);

// 0 for an empty or null name.
TESK_PLATFORM_API uint32_t TeskRegisterWindowMessage(const char* name);

// Registers a window; 0 when the table is full or `proc` is null.
TESK_PLATFORM_API HWND TeskCreateWindow(TWindowProc proc, void* context,
                                        void* native);
TESK_PLATFORM_API bool TeskDestroyWindow(HWND window);
TESK_PLATFORM_API bool TeskIsWindow(HWND window);
TESK_PLATFORM_API void* TeskWindowNative(HWND window);

// Calls the window's procedure and returns its answer; 0 for an unknown window.
TESK_PLATFORM_API intptr_t TeskSendMessage(HWND window, uint32_t message,
                                           uintptr_t wParam, intptr_t lParam);

}  // extern "C"
