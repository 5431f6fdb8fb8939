#include "platform/FileRelease.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

flock WholeFile() {
  flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return lock;
}

// True once every copy of the open file that holds the lock on `path` is
// closed, in whatever process (within a generous time for a slow machine).
bool LockFreed(const std::string& path) {
  const int other = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (other < 0) return false;
  flock lock = WholeFile();
  bool freed = false;
  for (int i = 0; i < 10000 && !freed; ++i) {
    freed = ::fcntl(other, F_OFD_SETLK, &lock) == 0;
    if (!freed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::close(other);
  return freed;
}

// True once every writer of the pipe read through `reader` has closed it.
bool WritersGone(int reader) {
  pollfd wait{reader, POLLIN, 0};
  if (::poll(&wait, 1, 10000) != 1) return false;
  char byte;
  return ::read(reader, &byte, 1) == 0;
}

bool IsOpen(int file) { return ::fcntl(file, F_GETFD) != -1 || errno != EBADF; }

// No child of the caller is left running or unreaped.
bool NoChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// The file is closed in the caller at once and, in time, in the child that
// may close it last; no child keeps another descriptor of the caller open
// once done (an inherited pipe would keep its reader waiting), and no zombie
// is left.
TEST(FileReleaseTest, ClosesTheFileEverywhereAndKeepsNothingElse) {
  struct Case {
    const char* Name;
    std::function<void(int)> Close;
    int64_t Bytes;
  };
  const Case cases[] = {{"any file, in the background", CloseInBackground, 4096},
                        {"a small file, at once", CloseLargeFileInBackground, 4096},
                        {"a large file, in the background", CloseLargeFileInBackground, BackgroundCloseMinimum}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string path = fs::temp_directory_path() / "tesk-release-XXXXXX";
    const int file = ::mkostemp(path.data(), O_CLOEXEC);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::ftruncate(file, c.Bytes), 0);
    // Blocks on the disk, where the file system can claim them up front.
    ::posix_fallocate(file, 0, c.Bytes);
    flock lock = WholeFile();
    ASSERT_EQ(::fcntl(file, F_OFD_SETLK, &lock), 0);
    int kept[2];
    ASSERT_EQ(::pipe2(kept, O_CLOEXEC), 0);

    c.Close(file);
    EXPECT_FALSE(IsOpen(file));
    EXPECT_TRUE(LockFreed(path));
    ::close(kept[1]);
    EXPECT_TRUE(WritersGone(kept[0])) << "the child held another descriptor";
    EXPECT_TRUE(NoChildLeft());
    ::close(kept[0]);
    ::unlink(path.c_str());
  }
}

}  // namespace
