#pragma once

// Replacing a file so that a failure never destroys what was there: the new
// content goes to a temporary file in the target's folder, which is forced to
// the disk and then renamed over the target. On any failure the temporary file
// is removed and the target is left as it was (or absent). The temporary file
// is named ".<target's name>.tesk-<pid>-XXXXXX" and locked (flock) by its
// writer until it is renamed or removed; each save first removes the files of
// that form in its folder whose lock it can take (those of killed saves) and
// never touches anything else. One routine serves
// every writer of the system: the image files of the core and the INI files.
// Only tests and fuzz targets may leave out the sync (SafeFileTesting.h).

#include "Export.h"

#include <cstddef>
#include <functional>
#include <string>

enum class TSafeFileStep {
  None,    // success
  Create,  // the temporary file could not be made (missing folder, no right)
  Write,   // the writer failed
  Sync,    // the bytes could not be forced to the disk
  Rename,  // the temporary file could not take the target's place
};

struct TSafeFileResult {
  TSafeFileStep FailedStep = TSafeFileStep::None;
  int Error = 0;  // errno of the failure
  bool Ok() const { return FailedStep == TSafeFileStep::None; }
};

// Makes an empty temporary file beside `fileName` and calls `write` with its
// name; `write` fills and closes it and returns false (errno set) on failure.
// The replaced file's permissions are kept; a new file gets those the umask
// allows. An exception from `write` removes the temporary file and passes on.
TESK_PLATFORM_API TSafeFileResult WriteFileSafely(
    const std::string& fileName, const std::function<bool(const std::string& tempName)>& write);

// The same with the whole content given as bytes.
TESK_PLATFORM_API TSafeFileResult WriteFileSafely(const std::string& fileName, const void* bytes,
                                                  size_t size);

// The failure in words for a message: which step failed and the system's
// reason ("the new file could not be made: Permission denied"); empty on success.
TESK_PLATFORM_API std::string SafeFileFailureText(const TSafeFileResult& result);
