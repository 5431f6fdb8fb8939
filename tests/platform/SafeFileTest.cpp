#include "platform/FileRelease.h"
#include "platform/SafeFile.h"
#include "platform/SafeFileTesting.h"

#include "SyncCounter.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

size_t OpenDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Each test gets a folder of its own and leaves the sync on, as the programs
// always have it.
class SafeFileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SkipSafeFileSync(false);
    FailSyncWith(0);
  }

  std::string Content() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  size_t FilesInFolder() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
  }
  TSafeFileResult Write(const std::string& content) const {
    return WriteFileSafely(path_, content.data(), content.size());
  }

  TScratchFolder scratch_{"tesk-safefile"};
  fs::path folder_ = scratch_.Path;
  std::string path_ = (folder_ / "target.bin").string();
};

TEST_F(SafeFileTest, SyncsTheFileAndItsFolderUnlessSkipped) {
  struct Case {
    const char* Name;
    bool Skip;
    int Syncs;  // the new file's and its folder's
  };
  for (const Case& c : {Case{"by default", false, 2}, Case{"skipped", true, 0}, Case{"on again", false, 2}}) {
    SCOPED_TRACE(c.Name);
    SkipSafeFileSync(c.Skip);
    const std::string content = std::string("content ") + c.Name;
    const int before = SyncCalls();
    ASSERT_TRUE(Write(content).Ok());
    EXPECT_EQ(SyncCalls() - before, c.Syncs);
    EXPECT_EQ(Content(), content);
    EXPECT_EQ(FilesInFolder(), 1u) << "no temporary file is left";
  }
}

TEST_F(SafeFileTest, AFailedSyncLeavesTheOldFile) {
  ASSERT_TRUE(Write("old").Ok());
  FailSyncWith(EIO);
  const TSafeFileResult result = Write("new");
  FailSyncWith(0);
  EXPECT_EQ(result.FailedStep, TSafeFileStep::Sync);
  EXPECT_EQ(SafeFileFailureText(result), "the new file could not be forced to the disk: Input/output error");
  EXPECT_EQ(Content(), "old");
  EXPECT_EQ(FilesInFolder(), 1u) << "no temporary file is left";

  // With the sync skipped, the same failing disk is never asked.
  SkipSafeFileSync(true);
  FailSyncWith(EIO);
  EXPECT_TRUE(Write("new").Ok());
  EXPECT_EQ(Content(), "new");
}

// The replaced file is held across the rename and let go afterwards, large
// ones by a child process: whatever was there before, and whether or not the
// rename succeeds, no descriptor and no child is left behind.
TEST_F(SafeFileTest, LetsGoOfWhatWasReplaced) {
  struct Case {
    const char* Name;
    std::function<void(const std::string&)> Before;
    TSafeFileStep Failed;
    std::string Text;
  };
  const Case cases[] = {
      {"no file", [](const std::string&) {}, TSafeFileStep::None, ""},
      {"a small file", [](const std::string& path) { std::ofstream(path) << "old"; }, TSafeFileStep::None, ""},
      {"a large file",
       [](const std::string& path) { std::ofstream(path) << std::string(BackgroundCloseMinimum, 'o'); },
       TSafeFileStep::None, ""},
      {"a folder in the way", [](const std::string& path) { fs::create_directories(fs::path(path) / "inside"); },
       TSafeFileStep::Rename, "the new file could not replace the old one: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(path_);
    c.Before(path_);
    const size_t descriptors = OpenDescriptors();
    const TSafeFileResult result = Write("new");
    EXPECT_EQ(result.FailedStep, c.Failed);
    EXPECT_EQ(SafeFileFailureText(result), c.Text);
    if (result.Ok()) {
      EXPECT_EQ(Content(), "new");
    }
    EXPECT_EQ(FilesInFolder(), 1u) << "no temporary file is left";
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_TRUE(::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD) << "a child is left";
  }
}

// While it is written, the temporary file carries the writer's pid and is
// locked, so that no other save takes it for a killed one's.
TEST_F(SafeFileTest, TheTemporaryFileIsNamedForItsWriterAndLocked) {
  std::string seen;
  bool lockHeld = false;
  const TSafeFileResult result = WriteFileSafely(path_, [&](const std::string& tempName) {
    seen = tempName;
    const int other = ::open(tempName.c_str(), O_RDONLY | O_CLOEXEC);
    lockHeld = other >= 0 && ::flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (other >= 0) ::close(other);
    std::ofstream(tempName) << "new";
    return true;
  });
  ASSERT_TRUE(result.Ok());
  const std::string prefix = (folder_ / (".target.bin.tesk-" + std::to_string(::getpid()) + "-")).string();
  EXPECT_EQ(seen.rfind(prefix, 0), 0u) << seen;
  EXPECT_EQ(seen.size(), prefix.size() + 6) << seen;
  EXPECT_TRUE(lockHeld);
  EXPECT_EQ(Content(), "new");
}

// A name at the file system's limit still leaves room for the temporary
// file's marker.
TEST_F(SafeFileTest, ALongNameIsSaved) {
  path_ = (folder_ / (std::string(250, 'n') + ".bmp")).string();
  ASSERT_TRUE(Write("long").Ok());
  EXPECT_EQ(Content(), "long");
  EXPECT_EQ(FilesInFolder(), 1u);
}

// A save removes what killed saves left in its folder, and nothing else:
// not a live writer's file, not files of other programs of a like form, not
// folders or links.
TEST_F(SafeFileTest, RemovesOnlyTheTemporaryFilesOfKilledSaves) {
  struct Case {
    const char* Name;
    std::string Entry;
    std::function<void(const fs::path&)> Make;
    bool Removed;
  };
  const auto file = [](const fs::path& path) { std::ofstream(path) << "left"; };
  const Case cases[] = {
      {"a killed save's file", ".photo.bmp.tesk-4242-Ab12Cd", file, true},
      {"another target's", ".a.b.gsi.tesk-7-zzzzzz", file, true},
      {"an editor's or rsync's", ".photo.bmp.Ab12Cd", file, false},
      {"no leading dot", "photo.bmp.tesk-4242-Ab12Cd", file, false},
      {"five random characters", ".photo.bmp.tesk-4242-Ab12C", file, false},
      {"a pid that is no number", ".photo.bmp.tesk-42x-Ab12Cd", file, false},
      {"no pid", ".photo.bmp.tesk--Ab12Cd", file, false},
      {"a folder", ".photo.bmp.tesk-4242-Ab12Cd", [](const fs::path& path) { fs::create_directory(path); }, false},
      {"a link", ".photo.bmp.tesk-4242-Ab12Cd",
       [this](const fs::path& path) {
         std::ofstream(folder_ / "linked") << "kept";
         fs::create_symlink(folder_ / "linked", path);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path entry = folder_ / c.Entry;
    c.Make(entry);
    ASSERT_TRUE(Write("new").Ok());
    EXPECT_EQ(!fs::exists(fs::symlink_status(entry)), c.Removed);
    EXPECT_EQ(Content(), "new");
    fs::remove_all(folder_);
    fs::create_directory(folder_);
  }

  // A file of the same form that its writer still holds stays.
  const fs::path live = folder_ / ".photo.bmp.tesk-4242-Ab12Cd";
  file(live);
  const int writer = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  ASSERT_TRUE(Write("new").Ok());
  EXPECT_TRUE(fs::exists(live));
  ::close(writer);
  ASSERT_TRUE(Write("newer").Ok());
  EXPECT_FALSE(fs::exists(live));
}

// The replaced file is closed by a child process when one can be made; at the
// process limit it is closed at once and the save completes all the same.
TEST_F(SafeFileTest, ASaveCompletesWhenNoProcessCanBeMade) {
  std::ofstream(path_) << std::string(BackgroundCloseMinimum, 'o');
  // Root is not held to the process limit; the child saves as an ordinary user.
  ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(path_.c_str(), 0666), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_NPROC, &none) != 0) ::_exit(3);
    const pid_t probe = ::fork();
    if (probe == 0) ::_exit(0);
    if (probe > 0) ::_exit(77);  // the limit does not hold here
    const std::string content(BackgroundCloseMinimum, 'n');
    ::_exit(WriteFileSafely(path_, content.data(), content.size()).Ok() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "processes can still be made at a limit of 0";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Content(), std::string(BackgroundCloseMinimum, 'n'));
  EXPECT_EQ(FilesInFolder(), 1u) << "no temporary file is left";
}

}  // namespace
