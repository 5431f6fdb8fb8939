#include "SafeSave.h"

#include "Errors.h"

#include "platform/SafeFile.h"

#include <cstring>

namespace {

// How much of a saved file piles up before the disk is asked to start on it:
// large enough for few hints, small enough that the disk keeps up with the
// writer and the closing fsync waits for little.
constexpr int64_t WritebackStep = int64_t{4} << 20;

}  // namespace

void SaveFileSafely(const std::string& fileName, const std::function<void(TStream&)>& write) {
  TSafeFileResult result = WriteFileSafely(fileName, [&write, &fileName](const std::string& tempName) {
    TFileStream stream(tempName, fmOpenReadWrite);
    stream.StartWritebackEvery(WritebackStep);
    try {
      write(stream);
      stream.Flush();
    } catch (const EWriteError&) {
      if (stream.LastError() == 0) throw;
      throw EWriteError(WithReason(SWriteError, stream.LastError(), fileName));
    }
    return true;
  });
  switch (result.FailedStep) {
    case TSafeFileStep::None:
      return;
    case TSafeFileStep::Create:
      throw EFOpenError("Cannot create file \"" + fileName + "\". " + std::strerror(result.Error));
    case TSafeFileStep::Write:
    case TSafeFileStep::Sync:
      throw EWriteError(WithReason(SWriteError, result.Error, fileName));
    case TSafeFileStep::Rename:
      throw EWriteError("Cannot create file \"" + fileName + "\". " + std::strerror(result.Error));
  }
}
