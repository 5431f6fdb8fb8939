#include "platform/Library.h"

#include <algorithm>
#include <cstring>

#include <dlfcn.h>

namespace {

void CopyMessage(const char* text, char* error, size_t errorSize) {
  if (error == nullptr || errorSize == 0) return;
  if (text == nullptr) text = "unknown error";
  const size_t length = std::min(std::strlen(text), errorSize - 1);
  std::memcpy(error, text, length);
  error[length] = '\0';
}

}  // namespace

extern "C" {

HMODULE TeskLoadLibrary(const char* path, char* error, size_t errorSize) {
  if (path == nullptr) {
    CopyMessage("no library path given", error, errorSize);
    return nullptr;
  }
  // Resolving everything now turns a plug-in built against a missing export
  // into a load error instead of a crash on its first call; keeping its symbols
  // local stops two plug-ins' same-named exports from binding to each other.
  HMODULE module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) CopyMessage(dlerror(), error, errorSize);
  return module;
}

void* TeskGetProcAddress(HMODULE module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  return dlsym(module, name);
}

bool TeskFreeLibrary(HMODULE module) {
  if (module == nullptr) return false;
  return dlclose(module) == 0;
}

}  // extern "C"
