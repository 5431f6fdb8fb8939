#pragma once

// Loading plug-in libraries by path and looking up their exports by name.

#include "Export.h"

#include <cstddef>

extern "C" {

typedef void* HMODULE;  // null = not loaded

// Loads with every symbol resolved now and kept local to the library. On
// failure returns null and copies the loader's message into `error`.
TESK_PLATFORM_API HMODULE TeskLoadLibrary(const char* path, char* error,
                                          size_t errorSize);
TESK_PLATFORM_API void* TeskGetProcAddress(HMODULE module, const char* name);
TESK_PLATFORM_API bool TeskFreeLibrary(HMODULE module);

}  // extern "C"
