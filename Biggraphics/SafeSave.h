#pragma once

// Writing a file so that a failure never destroys what was there: the bytes go
// to a temporary file in the target's folder, which is flushed to disk and then
// renamed over the target. On any error the temporary file is removed and the
// error passes on; the target is left as it was (or absent). The file handling
// is the platform's WriteFileSafely; this adds the stream and the core's errors:
// EFOpenError when the temporary file cannot be made, EWriteError when the
// bytes cannot be written (with the system's reason and the target's name:
// "Stream write error: no space left on device (/home/ann/x.bmp)") or the file
// cannot take the target's place.

#include "Streams.h"

#include <functional>
#include <string>

void SaveFileSafely(const std::string& fileName, const std::function<void(TStream&)>& write);
