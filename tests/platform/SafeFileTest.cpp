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

#include <sys/wait.h>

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

}  // namespace
