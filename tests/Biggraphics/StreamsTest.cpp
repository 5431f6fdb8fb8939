#include "Errors.h"
#include "KernelFileCalls.h"
#include "SafeSave.h"
#include "Streams.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

std::filesystem::path Scratch(const std::string& name) {
  auto folder = std::filesystem::path(::testing::TempDir()) / "tesk-streams";
  std::filesystem::create_directories(folder);
  return folder / name;
}

TEST(StreamsTest, ReadBufferRefusesAShortRead) {
  TMemoryStream stream(std::vector<uint8_t>{1, 2, 3});
  uint8_t buffer[4];
  EXPECT_THROW(stream.ReadBuffer(buffer, 4), EReadError);
  TByteStream bytes("ab", 2);
  EXPECT_THROW(bytes.ReadBuffer(buffer, 3), EReadError);
  EXPECT_THROW(bytes.WriteBuffer(buffer, 1), EWriteError);
}

// A write over the middle replaces bytes, one across the end replaces and
// appends, and one after a seek past the end leaves zeros in the gap.
TEST(StreamsTest, MemoryStreamWritesOverwriteAppendAndFillGaps) {
  struct TCase {
    const char* name;
    int64_t position;
    const char* written;
    std::vector<uint8_t> expected;
  };
  const TCase cases[] = {
      {"inside", 1, "xy", {'a', 'x', 'y', 'd'}},
      {"across the end", 3, "xyz", {'a', 'b', 'c', 'x', 'y', 'z'}},
      {"at the end", 4, "x", {'a', 'b', 'c', 'd', 'x'}},
      {"past the end", 6, "x", {'a', 'b', 'c', 'd', 0, 0, 'x'}},
  };
  for (const TCase& c : cases) {
    TMemoryStream stream(std::vector<uint8_t>{'a', 'b', 'c', 'd'});
    stream.SetPosition(c.position);
    const auto length = static_cast<int64_t>(std::strlen(c.written));
    EXPECT_EQ(stream.Write(c.written, length), length) << c.name;
    EXPECT_EQ(stream.GetPosition(), c.position + length) << c.name;
    EXPECT_EQ(stream.Memory(), c.expected) << c.name;
  }
}

TEST(StreamsTest, FileStreamBuffersWritesAndReadsThemBack) {
  auto path = Scratch("buffered.bin");
  {
    TFileStream out(path.string(), fmCreate);
    for (int i = 0; i < 100000; ++i) out.WriteValue<uint32_t>(static_cast<uint32_t>(i));
    out.Seek(4, soBeginning);
    out.WriteValue<uint32_t>(777);
    EXPECT_EQ(out.GetSize(), 400000);
  }
  TFileStream in(path.string(), fmOpenRead);
  EXPECT_EQ(in.GetSize(), 400000);
  EXPECT_EQ(in.ReadValue<uint32_t>(), 0u);
  EXPECT_EQ(in.ReadValue<uint32_t>(), 777u);
  in.Seek(-4, soEnd);
  EXPECT_EQ(in.ReadValue<uint32_t>(), 99999u);
  EXPECT_EQ(in.Remaining(), 0);
}

// Bytes moved from another file land at the stream's position, after what
// was still buffered, and the position moves past them.
TEST(StreamsTest, WriteFromFileKeepsTheOrderOfBufferedWrites) {
  auto source = Scratch("source.bin");
  {
    std::ofstream out(source, std::ios::binary);
    out << "0123456789";
  }
  const int file = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  auto path = Scratch("moved.bin");
  {
    TFileStream out(path.string(), fmCreate);
    out.WriteBuffer("ab", 2);
    EXPECT_EQ(out.WriteFromFile(file, 3, 4), 4);
    EXPECT_EQ(out.GetPosition(), 6);
    out.WriteBuffer("yz", 2);
  }
  ::close(file);
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "ab3456yz");
  TMemoryStream memory;
  EXPECT_EQ(memory.WriteFromFile(0, 0, 4), 0) << "a stream without a file moves nothing";
}

// The hints as (offset, bytes) pairs, after checking that each asks the disk
// to start on the file in `handle` without waiting for it.
std::vector<std::pair<int64_t, int64_t>> HintedRanges(int handle) {
  std::vector<std::pair<int64_t, int64_t>> ranges;
  for (const TWritebackHint& hint : TakeWritebackHints()) {
    EXPECT_EQ(hint.File, handle);
    EXPECT_EQ(hint.Flags, static_cast<unsigned>(SYNC_FILE_RANGE_WRITE));
    ranges.emplace_back(hint.Offset, hint.Bytes);
  }
  return ranges;
}

// Once a step's worth of bytes has reached the file, whether through the
// buffer, past it or copied from another file, the disk is asked to start on
// them: in order, without gaps or overlaps, and never for bytes still
// buffered. A failing hint fails no write.
TEST(StreamsTest, WritebackHintsFollowTheBytesThatReachTheFile) {
  constexpr int64_t Step = 64 << 10;
  constexpr int64_t Mi = 1 << 20;
  const auto source = Scratch("hint-source.bin");
  std::ofstream(source, std::ios::binary) << std::string(300000, 's');
  const int sourceFile = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(sourceFile, 0);
  const std::string kilobyte(1000, 'k');
  const std::string large(2 * Mi, 'L');
  struct Case {
    const char* Name;
    int64_t Step;
    int FailWith;
    std::function<void(TFileStream&)> Write;
    std::vector<std::pair<int64_t, int64_t>> Hinted;
  };
  const Case cases[] = {
      {"off unless asked", 0, 0, [&](TFileStream& s) { s.WriteBuffer(large.data(), 2 * Mi); }, {}},
      {"below one step", Step, 0, [&](TFileStream& s) { s.WriteBuffer(kilobyte.data(), 1000); }, {}},
      // The buffer hands over 1 048 000 bytes when the next piece would not
      // fit, the rest when the stream closes.
      {"through the buffer", Step, 0,
       [&](TFileStream& s) {
         for (int i = 0; i < 1500; ++i) s.WriteBuffer(kilobyte.data(), 1000);
       },
       {{0, 1048000}, {1048000, 452000}}},
      {"past the buffer", Step, 0,
       [&](TFileStream& s) {
         s.WriteBuffer(large.data(), 2 * Mi);
         s.WriteBuffer(large.data(), 2 * Mi);
       },
       {{0, 2 * Mi}, {2 * Mi, 2 * Mi}}},
      // The buffered 1000 bytes are too few alone and go with the first copy.
      {"copied from another file", Step, 0,
       [&](TFileStream& s) {
         s.WriteBuffer(kilobyte.data(), 1000);
         ASSERT_EQ(s.WriteFromFile(sourceFile, 0, 100000), 100000);
         ASSERT_EQ(s.WriteFromFile(sourceFile, 0, 30000), 30000);
         ASSERT_EQ(s.WriteFromFile(sourceFile, 0, 40000), 40000);
       },
       {{0, 101000}, {101000, 70000}}},
      {"hints that fail", Step, EIO,
       [&](TFileStream& s) {
         s.WriteBuffer(large.data(), 2 * Mi);
         s.WriteBuffer(kilobyte.data(), 1000);
       },
       {{0, 2 * Mi}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto path = Scratch("hinted.bin");
    TakeWritebackHints();
    FailWritebackWith(c.FailWith);
    int handle = -1;
    int64_t written = 0;
    {
      TFileStream out(path.string(), fmCreate);
      handle = out.Handle();
      out.StartWritebackEvery(c.Step);
      c.Write(out);
      written = out.GetPosition();
    }
    FailWritebackWith(0);
    EXPECT_EQ(HintedRanges(handle), c.Hinted);
    EXPECT_EQ(static_cast<int64_t>(std::filesystem::file_size(path)), written);
  }
  ::close(sourceFile);
}

TEST(StreamsTest, OpeningForReadNeverCreates) {
  auto path = Scratch("absent.bin");
  std::filesystem::remove(path);
  EXPECT_THROW(TFileStream(path.string(), fmOpenRead), EFOpenError);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_THROW(TFileStream(Scratch("").string(), fmOpenRead), EFOpenError) << "a folder is not a file";
}

TEST(SafeSaveTest, ReplacesOnlyOnSuccess) {
  auto path = Scratch("safe") / "safe.txt";
  std::filesystem::remove_all(path.parent_path());
  std::filesystem::create_directories(path.parent_path());
  SaveFileSafely(path.string(), [](TStream& s) { s.WriteBuffer("first", 5); });
  EXPECT_THROW(SaveFileSafely(path.string(),
                              [](TStream& s) {
                                s.WriteBuffer("second", 6);
                                throw Exception("disk on fire");
                              }),
               Exception);
  std::ifstream in(path);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "first");
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(path.parent_path())) ++files;
  EXPECT_EQ(files, 1u);
}

// A safe save asks for the writeback every 4 MiB, so the closing fsync has
// little left; the hints may fail, the fsync decides.
TEST(SafeSaveTest, StartsTheWritebackBeforeTheSync) {
  constexpr int64_t Mi = 1 << 20;
  const auto path = Scratch("hinted-save.bin");
  const std::string piece(Mi, 'p');
  for (int failWith : {0, EIO}) {
    SCOPED_TRACE(failWith);
    TakeWritebackHints();
    FailWritebackWith(failWith);
    int handle = -1;
    SaveFileSafely(path.string(), [&](TStream& s) {
      handle = dynamic_cast<TFileStream&>(s).Handle();
      for (int i = 0; i < 9; ++i) s.WriteBuffer(piece.data(), Mi);
    });
    FailWritebackWith(0);
    using TRanges = std::vector<std::pair<int64_t, int64_t>>;
    EXPECT_EQ(HintedRanges(handle), (TRanges{{0, 4 * Mi}, {4 * Mi, 4 * Mi}}));
    EXPECT_EQ(std::filesystem::file_size(path), 9u * Mi);
  }
}

TEST(SafeSaveTest, AMissingFolderIsAnError) {
  EXPECT_THROW(SaveFileSafely(Scratch("no/such/folder.bmp").string(), [](TStream&) {}), EFOpenError);
}

}  // namespace
