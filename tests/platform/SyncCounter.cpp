#include "SyncCounter.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<int> Calls{0};
std::atomic<int> Failure{0};

}  // namespace

int SyncCalls() { return Calls; }

void FailSyncWith(int error) { Failure = error; }

// Found before the C library's, since the program comes first in the search
// order of every symbol its shared libraries use; visible and exported for
// that, whatever the tree's defaults.
extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
  ++Calls;
  if (Failure != 0) {
    errno = Failure;
    return -1;
  }
  using TSync = int (*)(int);
  static const auto real = reinterpret_cast<TSync>(::dlsym(RTLD_NEXT, "fsync"));
  return real(fd);
}
