#include "platform/FileRelease.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace {

// The grandchild keeps only `file`: an inherited pipe or socket would keep its
// reader waiting for the end until the grandchild has finished.
[[noreturn]] void CloseAsLastHolder(int file) {
  if (file > 0) ::close_range(0, static_cast<unsigned>(file) - 1, 0);
  ::close_range(static_cast<unsigned>(file) + 1, UINT_MAX, 0);
  ::close(file);
  ::_exit(0);
}

int64_t BytesHeld(int file) {
  struct stat info {};
  if (::fstat(file, &info) != 0) return 0;
  return static_cast<int64_t>(info.st_blocks) * 512;
}

}  // namespace

void CloseInBackground(int file) {
  // Two generations, so that the process doing the work belongs to init (or
  // the session's reaper) and no zombie waits for this caller. _Fork runs no
  // fork handlers: the children make only async-signal-safe calls, whatever
  // threads the caller has.
  const pid_t child = ::_Fork();
  if (child == 0) {
    if (::_Fork() == 0) CloseAsLastHolder(file);
    ::_exit(0);
  }
  ::close(file);
  if (child < 0) return;
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void CloseLargeFileInBackground(int file) {
  if (BytesHeld(file) >= BackgroundCloseMinimum)
    CloseInBackground(file);
  else
    ::close(file);
}
