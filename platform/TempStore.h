#pragma once

// Pixel memory backed by a temporary file: created in a chosen folder without
// a name (or, where the file system cannot do that, with the prefix "Tesk" and
// unlinked at once), so it vanishes when closed, even after a crash; given its full size on disk up front (so a full disk is an error here
// and never a fault while writing rows), and mapped read/write.

#include "Export.h"

#include <cstddef>
#include <cstdint>

extern "C" {

struct TTempStore {
  int File;       // descriptor of the unlinked file, -1 when none
  void* Mapping;  // start of the mapped bytes, null when none
  uint64_t Size;  // mapped bytes
};

enum TTempStoreResult {
  tsOk = 0,
  tsOpenFailed = 1,  // `name` holds the path that could not be created
  tsMapFailed = 2,
};

// Creates a store of `size` bytes (size > 0) in folder `dir` (empty or null:
// $TMPDIR, else /tmp). `name` (if not null) receives the file's name, cut to
// `nameSize` − 1 characters: "<folder>/TeskXXXXXX" for a file that never had
// one. On failure nothing is left behind and errno holds the system's reason
// (ENOSPC for a full disk).
TESK_PLATFORM_API TTempStoreResult TeskCreateTempStore(const char* dir,
                                                       uint64_t size,
                                                       TTempStore* store,
                                                       char* name,
                                                       size_t nameSize);

// Unmaps and closes; safe on an empty or already closed store.
TESK_PLATFORM_API void TeskCloseTempStore(TTempStore* store);

}  // extern "C"
