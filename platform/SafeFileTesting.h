#pragma once

// For the tests and the fuzz targets only; no program includes this header.
// They write thousands of short-lived files that nobody needs after a crash,
// and forcing each to the disk costs more than the code they exercise. With
// the sync skipped, WriteFileSafely still makes the temporary file, writes it,
// keeps the permissions and renames it over the target; only the two fsync
// calls (the file's and its folder's) are left out. Off unless set, so the
// programs always sync.

#include "Export.h"

// Skips (true) or restores (false) the fsync of every later WriteFileSafely
// call in this process.
TESK_PLATFORM_API void SkipSafeFileSync(bool skip);
