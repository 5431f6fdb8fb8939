#include "SafeFile.h"
#include "FileRelease.h"
#include "SafeFileTesting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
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
  std::string pattern = folder + "/." + base + ".XXXXXX";
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Failed(TSafeFileStep::Create, errno);
  ::close(fd);
  std::string tempName(temp.data());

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
    throw;
  }
  if (result.Ok())
    SyncFolder(folder);
  else
    ::unlink(tempName.c_str());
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
