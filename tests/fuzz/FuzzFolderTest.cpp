/*
 * Checks the folders made for fuzzing. MakeFuzzFolder is tried on lists of bases built in a
 * scratch root holding two folders and a plain file: it must make a new, empty, owner-only folder
 * in the first base that takes one, or return "" when none does. FuzzFolder is run in a forked
 * child because it changes process state. The child sends a five-line report through a pipe and
 * exits, and the parent then checks the folder's place, name, $TMPDIR, the sync count and the
 * folder's removal.
 */
#include "fuzz/FuzzFolder.h"

#include "platform/SafeFile.h"

#include "platform/SyncCounter.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class FuzzFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(root_ / "usable");
    fs::create_directory(root_ / "other");
    // Creates an empty plain file, a base that cannot hold a folder.
    std::fclose(std::fopen((root_ / "file").c_str(), "w"));
  }
  std::string At(const char* name) const { return (root_ / name).string(); }

  TScratchFolder scratch_{"tesk-fuzzfolder"};
  fs::path root_ = scratch_.Path;
};

TEST_F(FuzzFolderTest, MakesAPrivateFolderInTheFirstBaseThatTakesOne) {
  struct Case {
    const char* Name;
    std::vector<std::string> Bases;
    std::string Parent;  // empty: no folder
  };
  const Case cases[] = {
      {"the first", {At("usable"), At("other")}, At("usable")},
      {"past a missing folder, a file and an empty name", {At("missing"), At("file"), "", At("other")}, At("other")},
      {"none usable", {At("missing"), At("file")}, ""},
      {"no bases", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string made = MakeFuzzFolder(c.Bases);
    if (c.Parent.empty()) {
      EXPECT_EQ(made, "");
      continue;
    }
    EXPECT_EQ(fs::path(made).parent_path(), fs::path(c.Parent));
    // Only permission bits are compared. The new folder must be exactly 0700.
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(made));
  }
  EXPECT_NE(MakeFuzzFolder({At("usable")}), MakeFuzzFolder({At("usable")})) << "a new folder each time";

  // Leaves `usable` readable and searchable but not writable.
  fs::permissions(At("usable"), fs::perms::owner_read | fs::perms::owner_exec);
  if (::access(At("usable").c_str(), W_OK) == 0) return;  // root writes anyway; the case then proves nothing
  EXPECT_EQ(fs::path(MakeFuzzFolder({At("usable"), At("other")})).parent_path(), fs::path(At("other")))
      << "past a folder without write permission";
}

// FuzzFolder() changes the process for good ($TMPDIR, the sync), so it runs in
// a child, which reports through a pipe and exits as a fuzz target does.
TEST(FuzzFolder, IsMadeOnceInMemoryWithTheSyncSkippedAndRemovedAtExit) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeEnds[0]);
    // The second FuzzFolder call, made inside the report, must return the same path.
    const std::string folder = FuzzFolder();
    const int syncs = SyncCalls();
    const std::string file = folder + "/safe.ini";
    const bool written = WriteFileSafely(file, "x", 1).Ok();
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string report = folder + "\n" + (tmpdir ? tmpdir : "") + "\n" +
                               (FuzzFolder() == folder ? "same" : "changed") + "\n" +
                               std::to_string(SyncCalls() - syncs) + "\n" + (written ? "written" : "failed") + "\n";
    const ssize_t sent = ::write(pipeEnds[1], report.data(), report.size());
    ::close(pipeEnds[1]);
    // std::exit rather than _exit, so exit-time cleanup runs in the child. A short write to the
    // pipe makes the child exit with 1.
    std::exit(sent == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  std::string report;
  char buffer[512];
  // End of file arrives only after the child closes its write end, and the parent closed its own
  // copy above.
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
  ::close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;

  std::vector<std::string> lines;
  // Only lines ending in '\n' are counted, so a cut-off report fails the five-line check.
  for (size_t start = 0, end; (end = report.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(report.substr(start, end - start));
  ASSERT_EQ(lines.size(), 5u) << report;
  const fs::path folder = lines[0];
  // The /dev/shm parent is expected only where that folder exists and is writable.
  if (fs::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0)
    EXPECT_EQ(folder.parent_path(), fs::path("/dev/shm"));
  EXPECT_EQ(folder.filename().string().rfind("tesk-fuzz-", 0), 0u) << folder;
  EXPECT_EQ(lines[1], lines[0]) << "$TMPDIR points there";
  EXPECT_EQ(lines[2], "same") << "chosen once";
  EXPECT_EQ(lines[3], "0") << "no sync";
  EXPECT_EQ(lines[4], "written");
  EXPECT_FALSE(fs::exists(folder)) << "removed at exit";
}

}  // namespace
