#include "platform/TempStore.h"

#include "platform/FileRelease.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

std::string Folder(const char* dir) {
  if (dir != nullptr && *dir != '\0') return dir;
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') return tmpdir;
  return "/tmp";
}

void CopyName(const std::string& text, char* name, size_t nameSize) {
  if (name == nullptr || nameSize == 0) return;
  const size_t length = std::min(text.size(), nameSize - 1);
  std::memcpy(name, text.data(), length);
  name[length] = '\0';
}

void Clear(TTempStore& store) {
  store.File = -1;
  store.Mapping = nullptr;
  store.Size = 0;
}

// Claims every block now, so that running out of disk is reported here and
// not as SIGBUS on the first write to an unbacked page. Filesystems that
// cannot reserve space up front only get the file length set.
bool Reserve(int file, off_t size) {
  int error;
  do {
    error = posix_fallocate(file, 0, size);
  } while (error == EINTR);
  if (error != 0 && error != EOPNOTSUPP && error != EINVAL) {
    errno = error;
    return false;
  }
  return ftruncate(file, size) == 0;
}

// An open file in `folder` that has no name, so that nothing of it can
// outlive this process, however it ends. Where the file system cannot make
// one without a name, a file "TeskXXXXXX" is made and unlinked at once;
// `created` then receives its name. Returns -1 (errno set) on failure.
int CreateUnnamedFile(const std::string& folder, const std::string& pattern, std::string& created) {
  const int file = open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (file >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return file;
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  const int named = mkostemp(path.data(), O_CLOEXEC);
  if (named < 0) return -1;
  unlink(path.data());
  created = path.data();
  return named;
}

bool FitsInOffset(uint64_t size) {
  return size <= static_cast<uint64_t>(std::numeric_limits<off_t>::max()) &&
         size <= std::numeric_limits<size_t>::max();
}

// Reserves and maps an open, already unlinked file; null on failure.
void* MapFile(int file, uint64_t size) {
  if (size == 0 || !FitsInOffset(size)) {
    errno = size == 0 ? EINVAL : EFBIG;
    return nullptr;
  }
  if (!Reserve(file, static_cast<off_t>(size))) return nullptr;
  void* mapping = mmap(nullptr, static_cast<size_t>(size),
                       PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  return mapping == MAP_FAILED ? nullptr : mapping;
}

}  // namespace

extern "C" {

TTempStoreResult TeskCreateTempStore(const char* dir, uint64_t size,
                                     TTempStore* store, char* name,
                                     size_t nameSize) {
  const std::string folder = Folder(dir);
  const std::string attempted = folder + "/TeskXXXXXX";
  CopyName(attempted, name, nameSize);
  // Without a store to hand it to, a file would only leak; create none.
  if (store == nullptr) {
    errno = EINVAL;
    return tsMapFailed;
  }
  Clear(*store);

  std::string created;
  const int file = CreateUnnamedFile(folder, attempted, created);
  if (file < 0) return tsOpenFailed;
  if (!created.empty()) CopyName(created, name, nameSize);

  void* mapping = MapFile(file, size);
  if (mapping == nullptr) {
    const int error = errno;
    close(file);
    errno = error;
    return tsMapFailed;
  }
  store->File = file;
  store->Mapping = mapping;
  store->Size = size;
  return tsOk;
}

void TeskCloseTempStore(TTempStore* store) {
  if (store == nullptr) return;
  if (store->Mapping != nullptr)
    munmap(store->Mapping, static_cast<size_t>(store->Size));
  // A large store's pages and blocks are given back after the caller goes on.
  if (store->File >= 0) CloseLargeFileInBackground(store->File);
  Clear(*store);
}

}  // extern "C"
