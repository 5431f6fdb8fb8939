/*
 * Replaces copy_file_range and sync_file_range for the test program. Each replacement finds the C
 * library's own function through dlsym with RTLD_NEXT, then passes the call on, fails it or
 * shortens it, as the test has set through SetKernelCopy and FailWritebackWith. Every
 * sync_file_range call is first recorded in Hints under HintsLock, and TakeWritebackHints hands
 * the collected list over and leaves it empty. The copy mode and the failure code are atomics, so
 * they are read on each call without taking the lock.
 */
#include "KernelFileCalls.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace {

std::atomic<TKernelCopy> CopyMode{TKernelCopy::Real};
std::atomic<int> WritebackFailure{0};
std::mutex HintsLock;
std::vector<TWritebackHint> Hints;

template <typename TFunction>
TFunction Real(const char* name) {
  // RTLD_NEXT looks up the next definition after this object in search order, which is the C
  // library's function and not the replacement defined here.
  return reinterpret_cast<TFunction>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

void SetKernelCopy(TKernelCopy mode) {
  CopyMode = mode;
}

std::vector<TWritebackHint> TakeWritebackHints() {
  std::lock_guard<std::mutex> lock(HintsLock);
  std::vector<TWritebackHint> taken;
  // Swapping gives the caller every hint in the order it was pushed and leaves Hints empty for the
  // next test.
  taken.swap(Hints);
  return taken;
}

void FailWritebackWith(int error) { WritebackFailure = error; }

extern "C" ssize_t copy_file_range(int from, loff_t* fromOffset, int to, loff_t* toOffset, size_t count,
                                   unsigned flags) {
  using TCopy = ssize_t (*)(int, loff_t*, int, loff_t*, size_t, unsigned);
  // The static is initialised once, so the symbol is looked up only on the first call.
  static const auto real = Real<TCopy>("copy_file_range");
  switch (CopyMode.load()) {
    case TKernelCopy::Real:
      return real(from, fromOffset, to, toOffset, count, flags);
    case TKernelCopy::Refused:
      errno = EXDEV;
      return -1;
    case TKernelCopy::Short:
      // The last byte of each request is never moved.
      return real(from, fromOffset, to, toOffset, count / 2, flags);
  }
  // Reached only if CopyMode holds a value other than the three enumerators.
  return -1;
}

extern "C" int sync_file_range(int file, off64_t offset, off64_t bytes, unsigned flags) {
  {
    std::lock_guard<std::mutex> lock(HintsLock);
    // The hint is recorded before the failure check, so hints that are made to fail still show up
    // in TakeWritebackHints.
    Hints.push_back({file, offset, bytes, flags});
  }
  if (int error = WritebackFailure.load()) {
    errno = error;
    return -1;
  }
  using TSyncRange = int (*)(int, off64_t, off64_t, unsigned);
  // The failure code is read per call, so after FailWritebackWith(0) later hints reach the real
  // function again.
  static const auto real = Real<TSyncRange>("sync_file_range");
  return real(file, offset, bytes, flags);
}
