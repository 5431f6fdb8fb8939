#include "SafeSave.h"

#include "Errors.h"

#include "platform/SafeFile.h"

#include <cstring>

void SaveFileSafely(const std::string& fileName, const std::function<void(TStream&)>& write) {
  TSafeFileResult result = WriteFileSafely(fileName, [&write](const std::string& tempName) {
    TFileStream stream(tempName, fmOpenReadWrite);
    write(stream);
    stream.Flush();
    return true;
  });
  switch (result.FailedStep) {
    case TSafeFileStep::None:
      return;
    case TSafeFileStep::Create:
      throw EFOpenError("Cannot create file \"" + fileName + "\". " + std::strerror(result.Error));
    case TSafeFileStep::Write:
    case TSafeFileStep::Sync:
      throw EWriteError(SWriteError);
    case TSafeFileStep::Rename:
      throw EWriteError("Cannot create file \"" + fileName + "\". " + std::strerror(result.Error));
  }
}
