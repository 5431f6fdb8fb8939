#include "SafeFile.h"
#include "FileRelease.h"
#include "SafeFileTesting.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <system_error>
#include <vector>

namespace {

// Set only through SafeFileTesting.h, which no program includes.
std::atomic<bool> SyncSkipped{false};

std::string FolderOf(const std::string& fileName) {
  auto slash = fileName.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return fileName.substr(0, slash);
}

// Keeps the permissions of a file being replaced; new files get the usual
// permissions that the process's umask allows.
mode_t ModeFor(const std::string& fileName) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) == 0) return info.st_mode & 07777;
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

TSafeFileResult Failed(TSafeFileStep step, int error) {
  TSafeFileResult result;
  result.FailedStep = step;
  result.Error = error;
  return result;
}

// A save's temporary file is ".<target's name>.tesk-<pid>-XXXXXX": the
// writer's pid shows whose it is, the marker keeps other programs' files
// (".name.XXXXXX" of rsync and editors) out of the sweep below.
const std::string TempMarker = ".tesk-";
constexpr size_t TempRandom = 6;  // the X's of mkostemp

// The marker, the pid, a dash and the random part: what a name must end with.
std::string TempSuffix() { return TempMarker + std::to_string(::getpid()) + "-XXXXXX"; }

// The target's name shortened (at a character's first byte) so that the
// temporary name stays within the file system's limit.
std::string TempBase(const std::string& base, size_t suffixLength) {
  const size_t room = NAME_MAX - 1 - suffixLength;
  if (base.size() <= room) return base;
  size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
  return base.substr(0, cut);
}

bool AllOf(const std::string& text, size_t from, size_t to, int (*test)(int)) {
  if (from >= to) return false;
  for (size_t i = from; i < to; ++i)
    if (!test(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

// Whether `name` has the form of a save's temporary file (any process's).
bool IsTempName(const std::string& name) {
  if (name.size() < 2 || name[0] != '.') return false;
  const size_t marker = name.rfind(TempMarker);
  if (marker == std::string::npos || marker < 2) return false;
  const size_t pid = marker + TempMarker.size();
  const size_t dash = name.find('-', pid);
  return dash != std::string::npos && AllOf(name, pid, dash, ::isdigit) &&
         name.size() == dash + 1 + TempRandom && AllOf(name, dash + 1, name.size(), ::isalnum);
}

// Removes `name` in `folder` if it is a regular file that no writer holds:
// every writer keeps its temporary file locked until the file is renamed, so
// a lock that can be taken belongs to a save that was killed.
void RemoveIfStale(int folder, const char* name) {
  const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat held {};
  struct stat named {};
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
      ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
      named.st_ino == held.st_ino)
    ::unlinkat(folder, name, 0);
  ::close(fd);
}

// Sweeps the temporary files of killed saves out of `folder`; a folder that
// cannot be read is left alone.
void RemoveStaleTempFiles(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir))
    if (IsTempName(entry->d_name)) RemoveIfStale(::dirfd(dir), entry->d_name);
  ::closedir(dir);
}

// Makes the temporary file and takes its lock. A sweep of another process
// may take the lock of a file just made and remove it before the maker gets
// the lock; the maker then finds its name gone and tries a new one.
int CreateLockedTempFile(const std::string& folder, const std::string& base, std::string& tempName) {
  const std::string suffix = TempSuffix();
  const std::string pattern = folder + "/." + TempBase(base, suffix.size()) + suffix;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    int locked;
    do {
      locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    struct stat held {};
    struct stat named {};
    if (locked == 0 && ::fstat(fd, &held) == 0 && ::lstat(temp.data(), &named) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      tempName = temp.data();
      return fd;
    }
    const int error = errno;
    ::close(fd);
    if (locked != 0) {
      ::unlink(temp.data());
      errno = error;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

int SyncFile(const std::string& name) {
  if (SyncSkipped) return 0;
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

// After the rename the folder's entry must reach the disk too, or a crash
// could bring back the old file (or none). Some file systems cannot sync a
// folder; the new content is already safe then, so that is no failure.
void SyncFolder(const std::string& folder) {
  if (SyncSkipped) return;
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

TSafeFileResult WriteFileSafely(const std::string& fileName,
                                const std::function<bool(const std::string& tempName)>& write) {
  std::string folder = FolderOf(fileName);
  std::string base = fileName.substr(fileName.find_last_of('/') + 1);
  RemoveStaleTempFiles(folder);
  std::string tempName;
  // Held (with its lock) until the file has its final name or is removed.
  const int lock = CreateLockedTempFile(folder, base, tempName);
  if (lock < 0) return Failed(TSafeFileStep::Create, errno);

  TSafeFileResult result;
  int replaced = -1;
  try {
    errno = 0;
    if (!write(tempName)) {
      result = Failed(TSafeFileStep::Write, errno ? errno : EIO);
    } else if (int error = SyncFile(tempName)) {
      result = Failed(TSafeFileStep::Sync, error);
    } else {
      ::chmod(tempName.c_str(), ModeFor(fileName));
      // Held across the rename, the replaced file is given back after the
      // save rather than inside the rename (FileRelease.h).
      replaced = ::open(fileName.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      if (::rename(tempName.c_str(), fileName.c_str()) != 0) result = Failed(TSafeFileStep::Rename, errno);
    }
  } catch (...) {
    ::unlink(tempName.c_str());
    ::close(lock);
    throw;
  }
  if (result.Ok())
    SyncFolder(folder);
  else
    ::unlink(tempName.c_str());
  ::close(lock);
  if (replaced >= 0) CloseLargeFileInBackground(replaced);
  return result;
}

TSafeFileResult WriteFileSafely(const std::string& fileName, const void* bytes, size_t size) {
  return WriteFileSafely(fileName, [bytes, size](const std::string& tempName) {
    int fd = ::open(tempName.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    const auto* from = static_cast<const char*>(bytes);
    size_t done = 0;
    while (done < size) {
      ssize_t n = ::write(fd, from + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        int error = n < 0 ? errno : EIO;
        ::close(fd);
        errno = error;
        return false;
      }
      done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) return false;
    return true;
  });
}

void SkipSafeFileSync(bool skip) { SyncSkipped = skip; }

std::string SafeFileFailureText(const TSafeFileResult& result) {
  const char* step = "";
  switch (result.FailedStep) {
    case TSafeFileStep::None: return {};
    case TSafeFileStep::Create: step = "the new file could not be made"; break;
    case TSafeFileStep::Write: step = "the new file could not be written"; break;
    case TSafeFileStep::Sync: step = "the new file could not be forced to the disk"; break;
    case TSafeFileStep::Rename: step = "the new file could not replace the old one"; break;
  }
  return std::string(step) + ": " + std::generic_category().message(result.Error);
}
