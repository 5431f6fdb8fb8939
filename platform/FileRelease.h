#pragma once

// Giving back a large file's disk blocks and cached pages takes time when its
// last reference goes: tens of milliseconds for a file of some hundred
// megabytes, more where the file system discards freed blocks at once. The
// replaced target of a safe save and a closed pixel store need none of that
// done before the caller goes on, so the last close runs in a short-lived
// child process instead, even after the caller has exited.

#include "Export.h"

#include <cstdint>

// Files with at least this many bytes on disk or in the page cache are worth
// the child process; smaller ones are closed at once.
inline constexpr int64_t BackgroundCloseMinimum = int64_t{8} << 20;

// Closes `file` (an open descriptor the caller gives up) and hands what its
// last close costs to a child process, which keeps nothing else of the caller
// open. Falls back to an ordinary close when no child can be made. Returns at
// once either way; the descriptor is invalid afterwards.
TESK_PLATFORM_API void CloseInBackground(int file);

// CloseInBackground for files of BackgroundCloseMinimum bytes or more, the
// ordinary close below that.
TESK_PLATFORM_API void CloseLargeFileInBackground(int file);
