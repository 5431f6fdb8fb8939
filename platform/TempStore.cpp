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
  if (error != 0 && error != EOPNOTSUPP && error != EINVAL) return false;
  return ftruncate(file, size) == 0;
}

bool FitsInOffset(uint64_t size) {
  return size <= static_cast<uint64_t>(std::numeric_limits<off_t>::max()) &&
         size <= std::numeric_limits<size_t>::max();
}

// Reserves and maps an open, already unlinked file; null on failure.
void* MapFile(int file, uint64_t size) {
  if (size == 0 || !FitsInOffset(size)) return nullptr;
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
  const std::string attempted = Folder(dir) + "/TeskXXXXXX";
  // Without a store to hand it to, a file would only leak; create none.
  if (store == nullptr) {
    CopyName(attempted, name, nameSize);
    return tsMapFailed;
  }
  Clear(*store);

  std::vector<char> path(attempted.begin(), attempted.end());
  path.push_back('\0');
  const int file = mkostemp(path.data(), O_CLOEXEC);
  if (file < 0) {
    // mkostemp may have scribbled on the buffer; report what was asked for.
    CopyName(attempted, name, nameSize);
    return tsOpenFailed;
  }
  // Unlinked at once so the file cannot outlive the process, crash or not.
  unlink(path.data());
  CopyName(path.data(), name, nameSize);

  void* mapping = MapFile(file, size);
  if (mapping == nullptr) {
    close(file);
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
