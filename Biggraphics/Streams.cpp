/*
 * Implements the streams: a base whose exact-count reads and writes raise errors, a file stream
 * that buffers writes and hands them over with positioned writes, a growable memory stream, and a
 * read-only stream over borrowed bytes. TFileStream's Position includes the buffered bytes, so the
 * file offset of the buffer's first byte is Position minus Pending's size. Reads, seeks and
 * file-to-file copies flush the buffer first, so the file holds everything below Position. Failed
 * writes leave errno in WriteFailure for callers to report.
 */
#include "Streams.h"

#include "Errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Buffer size for writes: large enough that row-by-row writers of narrow
// images cost few system calls.
constexpr size_t WriteBufferSize = 1 << 20;

// A seek below the start lands at 0, so Position is never negative.
int64_t ClampedPosition(int64_t position) { return std::max<int64_t>(position, 0); }

}  // namespace

int64_t TStream::Remaining() {
  int64_t rest = GetSize() - GetPosition();
  return rest > 0 ? rest : 0;
}

// The base moves nothing, which tells callers to copy the bytes themselves.
int64_t TStream::ReadIntoFile(int, int64_t, int64_t) { return 0; }

int64_t TStream::WriteFromFile(int, int64_t, int64_t) { return 0; }

void TStream::ReadBuffer(void* buffer, int64_t count) {
  // A negative count raises at once; a zero count succeeds without calling Read.
  if (count < 0 || (count != 0 && Read(buffer, count) != count)) throw EReadError(SReadError);
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count < 0 || (count != 0 && Write(buffer, count) != count)) throw EWriteError(SWriteError);
}

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : Name(fileName) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case fmOpenRead: flags |= O_RDONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    case fmCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  File = ::open(fileName.c_str(), flags, 0666);
  if (File < 0) {
    const char* what = mode == fmCreate ? "Cannot create file \"" : "Cannot open file \"";
    throw EFOpenError(what + fileName + "\". " + std::strerror(errno));
  }
  struct stat info {};
  // A directory is rejected with EISDIR's message; if fstat itself fails, the stream stays open.
  if (::fstat(File, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(File);
    File = -1;
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(EISDIR));
  }
}

TFileStream::~TFileStream() {
  if (File >= 0) {
    // Buffered bytes are written out here, but a failure is only recorded, since a destructor
    // cannot raise.
    FlushBuffer();
    ::close(File);
  }
}

bool TFileStream::FlushBuffer() {
  size_t done = 0;
  while (done < Pending.size()) {
    // Pending ends at Position, so the write starts at Position minus what is still unwritten:
    // with 100 bytes pending at 1100 and 40 done, 60 bytes go to 1040.
    ssize_t n = ::pwrite(File, Pending.data() + done, Pending.size() - done,
                         Position - static_cast<int64_t>(Pending.size() - done));
    if (n < 0 && errno == EINTR) continue;
    // A zero return counts as EIO so the loop cannot spin forever.
    if (n <= 0) {
      WriteFailure = n < 0 ? errno : EIO;
      // The unwritten bytes are dropped and Position moves back to just past the bytes that
      // reached the file.
      Position -= static_cast<int64_t>(Pending.size() - done);
      Pending.clear();
      return false;
    }
    done += static_cast<size_t>(n);
  }
  Pending.clear();
  StartWriteback();
  return true;
}

void TFileStream::StartWritebackEvery(int64_t step) {
  WritebackStep = std::max<int64_t>(step, 0);
  // Counting starts at the first byte not yet in the file, so bytes still buffered count toward
  // the first step.
  WritebackFrom = Position - static_cast<int64_t>(Pending.size());
}

void TFileStream::StartWriteback() {
  // With a 4 MiB step, a hint is issued once Position is 4 MiB past WritebackFrom, covering that
  // whole range.
  if (WritebackStep == 0 || Position - WritebackFrom < WritebackStep) return;
  // Only a hint: a page that cannot be written shows again in the fsync.
  ::sync_file_range(File, WritebackFrom, Position - WritebackFrom, SYNC_FILE_RANGE_WRITE);
  WritebackFrom = Position;
}

void TFileStream::Flush() {
  if (!FlushBuffer()) throw EWriteError(SWriteError);
}

void TFileStream::Sync() {
  Flush();
  if (::fsync(File) != 0) {
    WriteFailure = errno;
    throw EWriteError(SWriteError);
  }
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  // The buffer is written first so the read sees those bytes; Flush raises if it cannot.
  if (!Pending.empty()) Flush();
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(File, out + done, static_cast<size_t>(count - done), Position + done);
    if (n < 0 && errno == EINTR) continue;
    // End of file or an error ends the loop, giving a short count.
    if (n <= 0) break;
    done += n;
  }
  Position += done;
  return done;
}

namespace {

// Copies up to `count` bytes from `from` at `fromOffset` to `to` at
// `toOffset` in the kernel, between the two files' cached pages: no copy
// through user memory, and no faults of touching mapped pages. Returns how
// many were copied; short when the files do not allow it (other file
// systems, special files) or a write fails.
int64_t CopyBetweenFiles(int from, int64_t fromOffset, int to, int64_t toOffset, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    loff_t source = fromOffset + done;
    loff_t target = toOffset + done;
    ssize_t n = ::copy_file_range(from, &source, to, &target, static_cast<size_t>(count - done), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

}  // namespace

int64_t TFileStream::ReadIntoFile(int file, int64_t offset, int64_t count) {
  if (!Pending.empty()) Flush();
  // Position moves by what was copied, so a short copy leaves the rest for the caller.
  const int64_t done = CopyBetweenFiles(File, Position, file, offset, count);
  Position += done;
  return done;
}

int64_t TFileStream::WriteFromFile(int file, int64_t offset, int64_t count) {
  // A failed flush returns 0 instead of raising; the caller's fallback write then meets the error.
  if (!Pending.empty() && !FlushBuffer()) return 0;
  const int64_t done = CopyBetweenFiles(file, offset, File, Position, count);
  Position += done;
  StartWriteback();
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const auto* in = static_cast<const uint8_t*>(buffer);
  // With 300 KiB pending and an 800 KiB write, the 300 KiB are flushed and the 800 KiB buffered; a
  // write of at least the buffer's size skips the buffer.
  if (Pending.size() + static_cast<size_t>(count) > WriteBufferSize) {
    if (!FlushBuffer()) return 0;
    if (static_cast<size_t>(count) >= WriteBufferSize) {
      int64_t done = 0;
      while (done < count) {
        ssize_t n = ::pwrite(File, in + done, static_cast<size_t>(count - done), Position + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
          WriteFailure = n < 0 ? errno : EIO;
          break;
        }
        done += n;
      }
      Position += done;
      StartWriteback();
      return done;
    }
  }
  // Reserving the full size once keeps later inserts from reallocating.
  if (Pending.capacity() < WriteBufferSize) Pending.reserve(WriteBufferSize);
  Pending.insert(Pending.end(), in, in + count);
  Position += count;
  return count;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  // Asking the position returns without flushing, so buffered bytes stay buffered.
  if (origin == soCurrent && offset == 0) return Position;
  if (!Pending.empty()) Flush();
  switch (origin) {
    case soBeginning: Position = ClampedPosition(offset); break;
    case soCurrent: Position = ClampedPosition(Position + offset); break;
    case soEnd: Position = ClampedPosition(GetSize() + offset); break;
  }
  return Position;
}

int64_t TFileStream::GetSize() {
  struct stat info {};
  if (::fstat(File, &info) != 0) return 0;
  // Buffered bytes past the file's end lie below Position, so the size counts them.
  return std::max<int64_t>(info.st_size, Position);
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  // The count is clamped to what lies between Position and the end; a position past the end reads
  // nothing.
  int64_t n = std::clamp<int64_t>(GetSize() - Position, 0, std::max<int64_t>(count, 0));
  if (n > 0) std::memcpy(buffer, Bytes.data() + Position, static_cast<size_t>(n));
  Position += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const auto* in = static_cast<const uint8_t*>(buffer);
  const auto position = static_cast<size_t>(Position);
  // A gap left by seeking past the end reads as zeros.
  if (position > Bytes.size()) Bytes.resize(position);
  // What lies inside is overwritten; the rest is appended without being
  // zeroed first, so a writer filling the stream touches each byte once.
  const size_t inside = std::min(Bytes.size() - position, static_cast<size_t>(count));
  if (inside > 0) std::memcpy(Bytes.data() + position, in, inside);
  // With 10 bytes, position 8 and count 5, 2 bytes overwrite and 3 are appended, giving 13.
  Bytes.insert(Bytes.end(), in + inside, in + count);
  Position += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning: Position = ClampedPosition(offset); break;
    case soCurrent: Position = ClampedPosition(Position + offset); break;
    case soEnd: Position = ClampedPosition(GetSize() + offset); break;
  }
  return Position;
}

int64_t TByteStream::Read(void* buffer, int64_t count) {
  int64_t n = std::clamp<int64_t>(Size - Position, 0, std::max<int64_t>(count, 0));
  if (n > 0) std::memcpy(buffer, Data + Position, static_cast<size_t>(n));
  Position += n;
  return n;
}

// Nothing is written, so WriteBuffer on this stream always raises.
int64_t TByteStream::Write(const void*, int64_t) { return 0; }

int64_t TByteStream::Seek(int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning: Position = ClampedPosition(offset); break;
    case soCurrent: Position = ClampedPosition(Position + offset); break;
    case soEnd: Position = ClampedPosition(Size + offset); break;
  }
  return Position;
}
