#pragma once

// Byte streams in the manner of the Delphi class library: the image readers and
// writers take any stream, so the same code serves files, memory (tests, fuzz
// targets, clipboard data) and the length-prefixed form of component streaming.

#include <cstdint>
#include <string>
#include <vector>

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;

  // Reads up to `count` bytes; returns how many were read (0 at the end).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes up to `count` bytes; returns how many were written.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Moves the position; returns the new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t GetSize() = 0;

  int64_t GetPosition() { return Seek(0, soCurrent); }
  void SetPosition(int64_t position) { Seek(position, soBeginning); }
  // Bytes between the position and the end (never negative).
  int64_t Remaining();

  // Moves up to `count` bytes from the position straight into the file `file`
  // at `offset`, without passing them through this process's memory, and
  // advances the position by as much. Returns how many moved: 0 when the
  // stream cannot do this, so callers read the rest themselves.
  virtual int64_t ReadIntoFile(int file, int64_t offset, int64_t count);
  // The other way: moves up to `count` bytes of the file `file` from `offset`
  // straight to the stream's position and advances it by as much. Returns how
  // many moved: 0 when the stream cannot do this, so callers write the rest
  // themselves.
  virtual int64_t WriteFromFile(int file, int64_t offset, int64_t count);

  // Read exactly `count` bytes or raise EReadError "Stream read error".
  void ReadBuffer(void* buffer, int64_t count);
  // Write exactly `count` bytes or raise EWriteError "Stream write error".
  void WriteBuffer(const void* buffer, int64_t count);

  template <typename T>
  T ReadValue() {
    T value;
    ReadBuffer(&value, sizeof value);
    return value;
  }
  template <typename T>
  void WriteValue(const T& value) {
    WriteBuffer(&value, sizeof value);
  }
};

enum TFileMode { fmOpenRead, fmOpenReadWrite, fmCreate };

// A file opened by name. Opening never creates a file except with fmCreate.
// Writes are buffered; Flush (or destruction) hands them to the system.
class TFileStream : public TStream {
 public:
  // Raises EFOpenError when the file cannot be opened or created.
  TFileStream(const std::string& fileName, TFileMode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override;
  int64_t ReadIntoFile(int file, int64_t offset, int64_t count) override;
  int64_t WriteFromFile(int file, int64_t offset, int64_t count) override;

  // Writes out the buffered bytes; raises EWriteError on failure.
  void Flush();
  // Flushes and forces the bytes to the disk.
  void Sync();
  // From now on, each time `step` more bytes have reached the file past the
  // last such point, asks the system to start writing them to the disk (a
  // hint that never blocks the writer for long and never fails it), so the
  // disk works while the writer goes on and a final fsync finds little left.
  // 0 stops the hints.
  void StartWritebackEvery(int64_t step);
  int Handle() const { return File; }
  // The system's reason (errno) for the last write that failed, 0 when none
  // did: a writer's EWriteError says only that the bytes did not get there.
  int LastError() const { return WriteFailure; }
  const std::string& FileName() const { return Name; }

 private:
  bool FlushBuffer();
  void StartWriteback();

  int File = -1;
  std::string Name;
  int64_t Position = 0;
  std::vector<uint8_t> Pending;  // bytes written but not yet handed over
  int64_t WritebackStep = 0;     // 0: no hints
  int64_t WritebackFrom = 0;     // the bytes below were hinted already
  int WriteFailure = 0;          // errno of the last failed write
};

// A stream over a growable block of memory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : Bytes(std::move(bytes)) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override { return static_cast<int64_t>(Bytes.size()); }

  const std::vector<uint8_t>& Memory() const { return Bytes; }
  std::vector<uint8_t>& Memory() { return Bytes; }

 private:
  std::vector<uint8_t> Bytes;
  int64_t Position = 0;
};

// A read-only stream over bytes owned by someone else (fuzz input, a mapping).
class TByteStream : public TStream {
 public:
  TByteStream(const void* data, int64_t size)
      : Data(static_cast<const uint8_t*>(data)), Size(size) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override { return Size; }

 private:
  const uint8_t* Data;
  int64_t Size;
  int64_t Position = 0;
};
