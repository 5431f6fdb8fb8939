#pragma once

// The test program's own copy_file_range and sync_file_range, which the core
// library linked into the program calls instead of the C library's: they
// record the writeback hints and, when told, refuse or shorten kernel copies
// and fail hints, so the fallbacks of the streams can be watched.

#include <cstdint>
#include <vector>

enum class TKernelCopy {
  Real,     // passed to the C library
  Refused,  // fails with EXDEV, as between two file systems
  Short,    // moves half of what is asked, so the last byte is always left
};

void SetKernelCopy(TKernelCopy mode);

struct TWritebackHint {
  int File;
  int64_t Offset;
  int64_t Bytes;
  unsigned Flags;
};

// The hints since the last call, oldest first.
std::vector<TWritebackHint> TakeWritebackHints();

// Makes every later hint fail with `error` (after recording it); 0 lets them
// through again.
void FailWritebackWith(int error);
