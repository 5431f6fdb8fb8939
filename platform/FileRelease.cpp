#include "platform/FileRelease.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace {

// Closes every descriptor but `a` and `b`: an inherited pipe or socket would
// keep its reader waiting for the end until the holder has finished.
void CloseAllBut(int a, int b) {
  const auto low = static_cast<unsigned>(std::min(a, b));
  const auto high = static_cast<unsigned>(std::max(a, b));
  if (low > 0) ::close_range(0, low - 1, 0);
  if (high > low + 1) ::close_range(low + 1, high - 1, 0);
  ::close_range(high + 1, UINT_MAX, 0);
}

// In the grandchild: waits until every other holder of the gate's writing
// end has let go of it, which each does only after closing its own copy of
// `file`, so that this close is the last one and bears the cost.
[[noreturn]] void CloseAsLastHolder(int file, int gate) {
  char byte;
  while (::read(gate, &byte, 1) < 0 && errno == EINTR) {
  }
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
  int gate[2];
  if (::pipe2(gate, O_CLOEXEC) != 0) {
    ::close(file);
    return;
  }
  // Two generations, so that the process doing the work belongs to init (or
  // the session's reaper) and no zombie waits for this caller. _Fork runs no
  // fork handlers: the children make only async-signal-safe calls, whatever
  // threads the caller has.
  const pid_t child = ::_Fork();
  if (child == 0) {
    if (::_Fork() == 0) {
      CloseAllBut(file, gate[0]);
      CloseAsLastHolder(file, gate[0]);
    }
    // The gate's writing end goes only when this process ends, after this.
    ::close(file);
    ::_exit(0);
  }
  ::close(file);
  ::close(gate[1]);
  ::close(gate[0]);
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
