// Faults a desktop meets besides bad files, through the real teskcli: a full
// temporary folder, a full target disk, and saves killed at random moments.

#include "TeskcliHarness.h"

#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A positive whole number from the environment, else `fallback`.
int FromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  const int value = text != nullptr ? std::atoi(text) : 0;
  return value > 0 ? value : fallback;
}

// Puts an environment variable for the runs of one test and back afterwards.
class TEnvironmentGuard {
 public:
  TEnvironmentGuard(const char* name, const std::string& value) : Name(name) {
    if (const char* old = std::getenv(name)) Old = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~TEnvironmentGuard() {
    if (Old)
      ::setenv(Name, Old->c_str(), 1);
    else
      ::unsetenv(Name);
  }
  TEnvironmentGuard(const TEnvironmentGuard&) = delete;
  TEnvironmentGuard& operator=(const TEnvironmentGuard&) = delete;

 private:
  const char* Name;
  std::optional<std::string> Old;
};

TBmpFixture Gray(int side) { return {side, side, 8, BI_RGB, false, false, GrayColors(256)}; }
TBmpFixture Colour(int side) { return {side, side, 24}; }

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// ------------------------------------------------------------ full disk

// Waits, for up to five seconds, until nothing on the file system of `folder`
// is in use: the system may release the pixel stores of the run before only
// after its process has been reaped, and the next case counts on the space.
void WaitUntilEmpty(const fs::path& folder) {
  for (int tries = 0; tries < 100; ++tries) {
    struct statvfs disk {};
    if (::statvfs(folder.c_str(), &disk) == 0 && disk.f_bfree == disk.f_blocks) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// A 16 MiB file system as the temporary folder or as the target's folder.
class FullDiskTest : public TTeskcliTest {
 protected:
  void SetUp() override {
    const std::string why = Disk.Mount(Small, "16m");
    if (!why.empty()) GTEST_SKIP() << why;
  }

  fs::path Small = Folder / "small";
  TSmallDisk Disk;
};

// An image or a result image whose pixel store does not fit the temporary
// folder: status 1, the system's text with the reason and the folder, no
// output, nothing left in the folder.
TEST_F(FullDiskTest, APixelStoreThatDoesNotFitIsAnOrdinaryError) {
  const std::string gray = WriteBmp("gray.bmp", Gray(3000));        // 9 MB: one store fits, two do not
  const std::string colour = WriteBmp("colour.bmp", Colour(3000));  // 27 MB: does not fit at all
  const std::string smallColour = WriteBmp("colour-small.bmp", Colour(1800));  // 9.7 MB
  const std::string output = PathOf("out.bmp");
  struct Case {
    const char* Name;
    std::vector<std::string> Args;
    std::string Named;  // the file the message names
  };
  const Case cases[] = {
      {"opening", {"convert", colour, output}, colour},
      {"the speckle filter's result", {"speckle", gray, output, "--window", "3x3"}, gray},
      {"the spectrum median's result", {"median", gray, output}, gray},
      {"the restoration's result", {"restore", gray, output, "--blur", "gaussian:2", "--filter", "wiener:1e-3"}, gray},
      // The swap's copy is made between the steps that name a file.
      {"a channel operation's result", {"channels", "swap", smallColour, output}, "channels swap"},
  };
  TEnvironmentGuard tmpdir("TMPDIR", Small.string());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WaitUntilEmpty(Small);
    const TRunResult run = RunTeskcli(c.Args);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "teskcli: " + c.Named + ": Failed to map file: no space left on device (" + Small.string() +
                           ")\n");
    EXPECT_FALSE(fs::exists(output));
    EXPECT_TRUE(Entries(Small).empty());
  }
}

// Saving to a full disk: status 1, the reason and the target named, the old
// file as it was, no temporary file left beside it.
TEST_F(FullDiskTest, ASaveToAFullDiskKeepsTheOldFile) {
  const std::string colour = WriteBmp("colour.bmp", Colour(3000));
  const std::vector<uint8_t> old = MakeBmp(Gray(2500));  // 6 MB of the 16
  for (const char* extension : {".bmp", ".gsi", ".tif", ".raw"}) {
    SCOPED_TRACE(extension);
    const std::string target = (Small / (std::string("target") + extension)).string();
    std::ofstream(target, std::ios::binary).write(reinterpret_cast<const char*>(old.data()),
                                                  static_cast<std::streamsize>(old.size()));
    const TRunResult run = RunTeskcli({"convert", colour, target});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err,
              "teskcli: " + target + ": Stream write error: no space left on device (" + target + ")\n");
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(Entries(Small), std::vector<std::string>{fs::path(target).filename().string()});
    fs::remove(target);
  }
}

// ------------------------------------------------------------ killed saves

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<std::string> copies = args;
  std::string program = TESKCLI_PATH;
  std::vector<char*> argv{program.data()};
  for (auto& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return child;
}

int Wait(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

bool IsSaveTemporary(const std::string& name) { return name.find(".tesk-") != std::string::npos; }

// teskcli convert killed with SIGKILL at random moments while it replaces a
// file: the target is always the old file or the complete new one, at most
// the one killed save's temporary file is left (the next save removes the
// earlier ones), no pixel store stays in the temporary folder, and after a
// save that runs to its end nothing is left at all. TESK_FAULT_RUNS (default
// 12) and TESK_FAULT_SIDE (default 2048) set the count and the image's side;
// docs/reliability.md gives the figures of the long run.
class KilledSaveTest : public TTeskcliTest {};

TEST_F(KilledSaveTest, LeavesTheOldFileOrTheNewOne) {
  const int runs = FromEnvironment("TESK_FAULT_RUNS", 12);
  const int side = FromEnvironment("TESK_FAULT_SIDE", 2048);
  const fs::path targets = Folder / "targets";
  const fs::path temporary = Folder / "tmp";
  fs::create_directories(targets);
  fs::create_directories(temporary);
  TEnvironmentGuard tmpdir("TMPDIR", temporary.string());

  const std::string source = WriteBmp("new.bmp", Gray(side));
  const std::string target = (targets / "target.bmp").string();
  const std::vector<uint8_t> old = MakeBmp(Colour(side / 4));
  ASSERT_EQ(RunTeskcli({"convert", source, PathOf("reference.bmp")}).Status, 0);
  const std::vector<uint8_t> complete = ReadFile(PathOf("reference.bmp"));

  // How long one save takes, so the kills fall over all of it.
  WriteFile("targets/target.bmp", old);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunTeskcli({"convert", source, target}).Status, 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int64_t> moment(0, whole.count() * 11 / 10);
  int keptOld = 0;
  int keptNew = 0;
  int leftTemporary = 0;
  for (int run = 0; run < runs; ++run) {
    WriteFile("targets/target.bmp", old);
    const pid_t child = Spawn({"convert", source, target});
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(child, SIGKILL);
    Wait(child);

    const std::vector<uint8_t> now = ReadFile(target);
    ASSERT_TRUE(now == old || now == complete) << "run " << run << ": a mix of " << now.size() << " bytes";
    (now == old ? keptOld : keptNew)++;
    int temporaries = 0;
    for (const std::string& name : Entries(targets)) temporaries += IsSaveTemporary(name);
    EXPECT_LE(temporaries, 1) << "run " << run << ": the leftovers of earlier saves stayed";
    leftTemporary += temporaries;
    EXPECT_TRUE(Entries(temporary).empty()) << "run " << run << ": a pixel store stayed";
  }
  std::cout << "[ figures  ] " << runs << " saves of a " << side << "x" << side << " image killed: " << keptOld
            << " left the old file, " << keptNew << " the new one, " << leftTemporary
            << " a temporary file (each removed by the next save); one save takes " << whole.count() / 1000
            << " ms\n";

  ASSERT_EQ(RunTeskcli({"convert", source, (targets / "other.bmp").string()}).Status, 0);
  EXPECT_EQ(Entries(targets), (std::vector<std::string>{"other.bmp", "target.bmp"}));
  EXPECT_TRUE(Entries(temporary).empty());
}

}  // namespace
