/*
 * Tests the temporary store calls, where TeskCreateTempStore makes an unnamed or at once unlinked
 * file in a chosen folder, gives it the asked length and maps it read-write into a TTempStore, and
 * TeskCloseTempStore releases all of it. The fixture counts the process's open descriptors in
 * SetUp, closes store_ in TearDown and then demands the same count, so every test also checks for
 * a leaked descriptor. Failure cases check that the store is reset to -1, null and 0, that errno
 * still holds the reason, and that nothing is left in the folder. TearDown also restores TMPDIR,
 * because the folder-choice cases change it.
 */
#include "platform/TempStore.h"

#include "platform/FileRelease.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The iterator's own descriptor to /proc/self/fd shows up in the listing on every call alike, so
// counts taken in SetUp and TearDown still compare.
size_t OpenDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       fs::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

// Where the kernel says the descriptor points, e.g. "/tmp/TeskAb12Cd
// (deleted)".
std::string LinkOf(int file) {
  return fs::read_symlink("/proc/self/fd/" + std::to_string(file)).string();
}

bool IsEmptyFolder(const fs::path& folder) { return fs::is_empty(folder); }

// Gives each test a fresh folder and puts TMPDIR back as it was.
class TempStoreTest : public ::testing::Test {
 protected:
  // The baseline is taken after the members, scratch_ included, are built, so the scratch folder's
  // own state is not counted as a leak.
  void SetUp() override {
    if (const char* tmpdir = std::getenv("TMPDIR")) savedTmpdir_ = tmpdir;
    descriptors_ = OpenDescriptors();
  }

  void TearDown() override {
    // Closing before counting keeps a store that a test left open from being reported as leaked;
    // tests that closed it already rely on a second close doing nothing.
    TeskCloseTempStore(&store_);
    EXPECT_EQ(OpenDescriptors(), descriptors_) << "descriptor leaked";
    // The optional tells an unset TMPDIR from an empty one, so an empty value is put back as empty
    // instead of being removed.
    if (savedTmpdir_) {
      setenv("TMPDIR", savedTmpdir_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

  // Filled with rubbish so that a failure that forgets to reset it shows.
  TTempStore store_{1234, reinterpret_cast<void*>(0x1000), 77};
  TScratchFolder scratch_{"tesk-tempstore"};
  // Initialised from scratch_, which is declared just above; the declaration order is what makes
  // this valid.
  fs::path folder_ = scratch_.Path;
  std::optional<std::string> savedTmpdir_;
  size_t descriptors_ = 0;
};

void ExpectEmpty(const TTempStore& store) {
  EXPECT_EQ(store.File, -1);
  EXPECT_EQ(store.Mapping, nullptr);
  EXPECT_EQ(store.Size, 0u);
}

TEST_F(TempStoreTest, CreatesAnUnlinkedFileMappedReadWrite) {
  // Not a whole number of pages: 12288 + 17 = 12305 bytes, so the last byte, at 12304, sits on a
  // partly used fourth page.
  constexpr uint64_t kSize = 3 * 4096 + 17;
  char name[256];
  ASSERT_EQ(
      TeskCreateTempStore(folder_.c_str(), kSize, &store_, name, sizeof name),
      tsOk);
  ASSERT_GE(store_.File, 0);
  ASSERT_NE(store_.Mapping, nullptr);
  EXPECT_EQ(store_.Size, kSize);

  // A file without a name from the start, or one named "Tesk" + six
  // characters and unlinked at once: either way the folder stays empty.
  const std::string prefix = (folder_ / "Tesk").string();
  // rfind with position 0 only matches at the start, so this is a starts-with check.
  EXPECT_EQ(std::string(name).rfind(prefix, 0), 0u) << name;
  // Exactly six characters after the prefix: the six X of the template, replaced.
  EXPECT_EQ(std::strlen(name), prefix.size() + 6) << name;
  const std::string link = LinkOf(store_.File);
  EXPECT_EQ(link.rfind(folder_.string() + "/", 0), 0u) << link;
  // The kernel adds " (deleted)" to the link of a file that has no name in any folder.
  EXPECT_TRUE(link.ends_with(" (deleted)")) << link;
  EXPECT_TRUE(IsEmptyFolder(folder_));

  struct stat info {};
  ASSERT_EQ(fstat(store_.File, &info), 0);
  EXPECT_EQ(static_cast<uint64_t>(info.st_size), kSize);
  // Without FD_CLOEXEC the descriptor would stay open across exec in any child.
  EXPECT_NE(fcntl(store_.File, F_GETFD) & FD_CLOEXEC, 0)
      << "descriptor would leak into child processes";

  // Fresh pages read as zero, and writes reach the file (shared mapping).
  auto* bytes = static_cast<uint8_t*>(store_.Mapping);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[kSize - 1], 0);
  bytes[0] = 0xA5;
  bytes[kSize - 1] = 0x5A;
  uint8_t first = 0;
  uint8_t last = 0;
  // pread goes through the descriptor rather than the mapping, so seeing the written bytes here
  // proves the mapping is shared with the file.
  ASSERT_EQ(pread(store_.File, &first, 1, 0), 1);
  ASSERT_EQ(pread(store_.File, &last, 1, static_cast<off_t>(kSize - 1)), 1);
  EXPECT_EQ(first, 0xA5);
  EXPECT_EQ(last, 0x5A);
}

// A store whose blocks were only promised would fault with SIGBUS when the
// disk fills while rows are written; the blocks must be taken at creation.
TEST_F(TempStoreTest, ClaimsTheBlocksUpFront) {
  // One MiB, which needs at least 2048 blocks of 512 bytes.
  constexpr uint64_t kSize = 1 << 20;
  ASSERT_EQ(TeskCreateTempStore(folder_.c_str(), kSize, &store_, nullptr, 0),
            tsOk);
  struct stat info {};
  ASSERT_EQ(fstat(store_.File, &info), 0);
  // st_blocks counts 512-byte units; the test skips only when no blocks were taken and the
  // filesystem also refuses a one-byte posix_fallocate, so that a filesystem that can reserve but
  // did not still fails.
  if (info.st_blocks == 0 && posix_fallocate(store_.File, 0, 1) != 0)
    GTEST_SKIP() << "filesystem cannot reserve space";
  EXPECT_GE(static_cast<uint64_t>(info.st_blocks) * 512, kSize);
}

// A tmpfs smaller than the request refuses the reservation at once, while a
// sparse file of that length would still be accepted and mapped.
TEST_F(TempStoreTest, SpaceThatCannotBeReservedIsAnError) {
  const char* shm = "/dev/shm";
  struct statfs fsInfo {};
  if (statfs(shm, &fsInfo) != 0 || fsInfo.f_type != 0x01021994 /* tmpfs */ ||
      access(shm, W_OK) != 0)
    GTEST_SKIP() << "no writable tmpfs at " << shm;
  struct statvfs vfs {};
  ASSERT_EQ(statvfs(shm, &vfs), 0);
  // A tmpfs mounted without a size limit reports zero blocks, so no request is too big for it.
  if (vfs.f_blocks == 0) GTEST_SKIP() << "tmpfs without a size limit";
  // f_blocks × f_frsize is the filesystem's whole capacity; twice that can never be reserved.
  const uint64_t tooBig =
      2 * static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;

  char name[256] = "";
  EXPECT_EQ(TeskCreateTempStore(shm, tooBig, &store_, name, sizeof name),
            tsMapFailed);
  // The cleanup after the failure must not overwrite errno.
  EXPECT_EQ(errno, ENOSPC) << "the reason is lost";
  ExpectEmpty(store_);
  // The attempted name is written out on failure too.
  EXPECT_EQ(std::string(name).rfind("/dev/shm/Tesk", 0), 0u) << name;
  EXPECT_FALSE(fs::exists(name)) << "file left behind";
}

class TempStoreMapFailureTest : public TempStoreTest,
                                public ::testing::WithParamInterface<uint64_t> {
};

// Each size must fail at the mapping stage, after the file was opened, so the cleanup of an opened
// file is what is checked.
TEST_P(TempStoreMapFailureTest, LeavesNothingBehind) {
  EXPECT_EQ(
      TeskCreateTempStore(folder_.c_str(), GetParam(), &store_, nullptr, 0),
      tsMapFailed);
  ExpectEmpty(store_);
  EXPECT_TRUE(IsEmptyFolder(folder_));
  // TearDown checks that no descriptor stayed open.
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TempStoreMapFailureTest,
    ::testing::Values(uint64_t{0},        // nothing to map
                      uint64_t{1} << 62,  // beyond any filesystem
                      std::numeric_limits<uint64_t>::max()));  // beyond off_t

TEST_F(TempStoreTest, MissingFolderReportsTheAttemptedName) {
  const std::string missing = (folder_ / "missing").string();
  char name[256];
  // Filled with 'x' so that a name written without its terminator, or only in part, would show.
  std::memset(name, 'x', sizeof name);
  EXPECT_EQ(
      TeskCreateTempStore(missing.c_str(), 4096, &store_, name, sizeof name),
      tsOpenFailed);
  EXPECT_EQ(errno, ENOENT);
  // The template comes back unchanged, six X included, since the open failed before any file
  // existed.
  EXPECT_STREQ(name, (missing + "/TeskXXXXXX").c_str());
  ExpectEmpty(store_);
}

TEST_F(TempStoreTest, OpenFailureWithoutNameBuffer) {
  const std::string missing = (folder_ / "missing").string();
  // A null buffer with a non-zero size: the size must be ignored rather than written through.
  EXPECT_EQ(TeskCreateTempStore(missing.c_str(), 4096, &store_, nullptr, 64),
            tsOpenFailed);
  ExpectEmpty(store_);
}

struct TruncationCase {
  size_t nameSize;
  size_t expectedLength;  // of what lands in the buffer
};

void PrintTo(const TruncationCase& c, std::ostream* out) {
  *out << "buffer" << c.nameSize;
}

class TempStoreNameTest : public TempStoreTest,
                          public ::testing::WithParamInterface<TruncationCase> {
};

TEST_P(TempStoreNameTest, NameIsCutToTheBuffer) {
  const std::string missing = "/nonexistent-tesk-folder";
  const std::string full = missing + "/TeskXXXXXX";
  // The 24-character folder plus the 11 of "/TeskXXXXXX".
  ASSERT_EQ(full.size(), 35u);
  // 64 bytes so that the byte just past every buffer size tried, up to index 50, can be checked.
  std::vector<char> name(64, 'x');
  EXPECT_EQ(TeskCreateTempStore(missing.c_str(), 1, &store_, name.data(),
                                GetParam().nameSize),
            tsOpenFailed);
  // A zero-size buffer gets no terminator either.
  if (GetParam().nameSize == 0) {
    EXPECT_EQ(name[0], 'x') << "wrote into an empty buffer";
    return;
  }
  // A buffer of n bytes keeps at most n−1 characters and a terminator: for 5 that is "/non", for
  // 36 or more the whole 35.
  EXPECT_EQ(std::strlen(name.data()), GetParam().expectedLength);
  EXPECT_EQ(std::string(name.data()),
            full.substr(0, GetParam().expectedLength));
  // The byte right after the given size must be untouched.
  EXPECT_EQ(name[GetParam().nameSize], 'x') << "wrote past the buffer";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TempStoreNameTest,
    ::testing::Values(TruncationCase{0, 0}, TruncationCase{1, 0},
                      TruncationCase{5, 4}, TruncationCase{35, 34},
                      TruncationCase{36, 35}, TruncationCase{50, 35}));

enum class Expected { Given, Tmpdir, Tmp };

struct FolderCase {
  const char* what;
  bool dirGiven;
  const char* dirArgument;  // used when dirGiven is false: null or ""
  const char* tmpdir;       // null: unset; "@": the test's folder
  Expected expected;
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.what; }

class TempStoreFolderTest : public TempStoreTest,
                            public ::testing::WithParamInterface<FolderCase> {};

TEST_P(TempStoreFolderTest, ChoosesTheFolder) {
  const FolderCase& c = GetParam();
  const fs::path given = folder_ / "given";
  const fs::path fromEnv = folder_ / "env";
  fs::create_directory(given);
  fs::create_directory(fromEnv);
  if (c.tmpdir == nullptr) {
    unsetenv("TMPDIR");
  } else {
    // "@" stands for the per-test folder, which only exists at run time.
    setenv("TMPDIR", *c.tmpdir == '@' ? fromEnv.c_str() : c.tmpdir, 1);
  }

  ASSERT_EQ(TeskCreateTempStore(c.dirGiven ? given.c_str() : c.dirArgument, 64,
                                &store_, nullptr, 0),
            tsOk)
      << c.what;
  const fs::path folder = c.expected == Expected::Given    ? given
                          : c.expected == Expected::Tmpdir ? fromEnv
                                                           : fs::path("/tmp");
  // The link must start with the folder plus "/", so the file was made directly in it.
  EXPECT_EQ(LinkOf(store_.File).rfind(folder.string() + "/", 0), 0u)
      << c.what << ": " << LinkOf(store_.File);
}

// The given folder beats TMPDIR; a null or empty folder argument falls back to TMPDIR; an empty or
// unset TMPDIR falls back to /tmp.
INSTANTIATE_TEST_SUITE_P(
    Choices, TempStoreFolderTest,
    ::testing::Values(
        FolderCase{"GivenFolderWins", true, nullptr, "@", Expected::Given},
        FolderCase{"NullFolderUsesTmpdir", false, nullptr, "@",
                   Expected::Tmpdir},
        FolderCase{"EmptyFolderUsesTmpdir", false, "", "@", Expected::Tmpdir},
        FolderCase{"EmptyTmpdirUsesTmp", false, nullptr, "", Expected::Tmp},
        FolderCase{"NoTmpdirUsesTmp", false, "", nullptr, Expected::Tmp}),
    [](const auto& info) { return std::string(info.param.what); });

// A large store is closed last by a child process (FileRelease.h); small or
// large, nothing of it stays open here and no child is left.
TEST_F(TempStoreTest, CloseReleasesEverythingAndCanBeRepeated) {
  // The second size is the threshold from FileRelease.h, so it goes the child-process way while
  // 8192 does not.
  for (uint64_t size : {uint64_t{8192}, uint64_t{BackgroundCloseMinimum}}) {
    SCOPED_TRACE(size);
    ASSERT_EQ(TeskCreateTempStore(folder_.c_str(), size, &store_, nullptr, 0),
              tsOk);
    TeskCloseTempStore(&store_);
    ExpectEmpty(store_);
    EXPECT_EQ(OpenDescriptors(), descriptors_);
    // waitpid(-1, WNOHANG) failing with ECHILD means no child exists at all, neither running nor
    // unreaped.
    EXPECT_TRUE(::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD);
    // Closing a store that is already reset must leave it reset.
    TeskCloseTempStore(&store_);
    ExpectEmpty(store_);
  }

  // A store that was never opened and a null pointer are both accepted.
  TTempStore empty{-1, nullptr, 0};
  TeskCloseTempStore(&empty);
  ExpectEmpty(empty);
  TeskCloseTempStore(nullptr);
}

TEST_F(TempStoreTest, StoresAreSeparateFiles) {
  // Only store_ is closed by TearDown, so other is closed here by hand before the descriptor
  // count.
  TTempStore other{-1, nullptr, 0};
  ASSERT_EQ(TeskCreateTempStore(folder_.c_str(), 4096, &store_, nullptr, 0),
            tsOk);
  ASSERT_EQ(TeskCreateTempStore(folder_.c_str(), 4096, &other, nullptr, 0),
            tsOk);
  static_cast<uint8_t*>(store_.Mapping)[0] = 1;
  static_cast<uint8_t*>(other.Mapping)[0] = 2;
  EXPECT_EQ(static_cast<uint8_t*>(store_.Mapping)[0], 1);
  // Different link targets show two separate files rather than one shared.
  EXPECT_NE(LinkOf(store_.File), LinkOf(other.File));
  TeskCloseTempStore(&other);
}

}  // namespace
