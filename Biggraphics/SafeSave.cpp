#include "SafeSave.h"

#include "Errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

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

}  // namespace

void SaveFileSafely(const std::string& fileName, const std::function<void(TStream&)>& write) {
  std::string folder = FolderOf(fileName);
  std::string base = fileName.substr(fileName.find_last_of('/') + 1);
  std::string pattern = folder + "/." + base + ".XXXXXX";
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) throw EFOpenError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
  ::close(fd);
  std::string tempName(temp.data());
  try {
    {
      TFileStream stream(tempName, fmOpenReadWrite);
      write(stream);
      stream.Sync();
    }
    ::chmod(tempName.c_str(), ModeFor(fileName));
    if (::rename(tempName.c_str(), fileName.c_str()) != 0)
      throw EWriteError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
  } catch (...) {
    ::unlink(tempName.c_str());
    throw;
  }
}
