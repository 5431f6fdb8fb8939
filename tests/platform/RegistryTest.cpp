#include "platform/Registry.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Each test gets a configuration folder of its own.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument 1 replaces any value inherited from the environment.
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
  }
  fs::path Store() const { return folder_ / "ZELM" / "VOQ.ini"; }
  static std::string Content(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TScratchFolder scratch_{"tesk-registry"};
  // Declared after scratch_ so that, as members initialise in declaration order, the scratch
  // folder already exists when its path is copied.
  fs::path folder_ = scratch_.Path;
};

TEST_F(RegistryTest, KeyPathNamesFileAndGroupAndTheFolderIsMadeOnFirstWrite) {
  EXPECT_FALSE(fs::exists(folder_ / "ZELM"));
  {
    TRegistry registry;
    EXPECT_FALSE(registry.KeyExists("SOFTWARE\\ZELM\\VOQ\\Blur"));
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\ZELM\\VOQ\\Blur", true));
    EXPECT_TRUE(registry.WriteString("BlurRParA", "1e-3"));
    EXPECT_TRUE(registry.WriteInteger("BlurRType", 5));
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\ZELM\\VOQ\\Filter", true));
    EXPECT_TRUE(registry.WriteInteger("FilterRType", -2));
    EXPECT_TRUE(registry.CloseKey());
  }
  // Sections are separated by a blank line and values keep the order they were written in.
  EXPECT_EQ(Content(Store()), "[Blur]\nBlurRParA=1e-3\nBlurRType=5\n\n[Filter]\nFilterRType=-2\n");

  TRegistry registry;
  // Key lookup ignores the case of both the root segment and the section name.
  EXPECT_TRUE(registry.KeyExists("software\\ZELM\\VOQ\\blur"));
  ASSERT_TRUE(registry.OpenKeyReadOnly("SOFTWARE\\ZELM\\VOQ\\Filter"));
  int value = 0;
  EXPECT_TRUE(registry.ReadInteger("filterrtype", value));
  EXPECT_EQ(value, -2);
  // A key opened read-only refuses writes.
  EXPECT_FALSE(registry.WriteString("X", "1"));
  ASSERT_TRUE(registry.OpenKeyReadOnly("SOFTWARE\\ZELM\\VOQ\\Blur"));
  EXPECT_EQ(registry.ReadString("BlurRParA"), "1e-3");
  EXPECT_TRUE(registry.ValueExists("BlurRType"));
  EXPECT_FALSE(registry.ValueExists("BlurGType"));
  // A missing value reads as an empty string.
  EXPECT_EQ(registry.ReadString("BlurGType"), "");
}

TEST_F(RegistryTest, MissingKeysAndValuesAndNonIntegers) {
  TRegistry registry;
  EXPECT_FALSE(registry.OpenKeyReadOnly("SOFTWARE\\ZELM\\VOQ\\Blur"));
  // With the create flag false, a missing key is not made, and writes without an open key fail and
  // leave no file.
  EXPECT_FALSE(registry.OpenKey("SOFTWARE\\ZELM\\VOQ\\Blur", false));
  EXPECT_FALSE(registry.WriteString("BlurRType", "1"));
  EXPECT_FALSE(fs::exists(Store()));

  fs::create_directories(Store().parent_path());
  std::ofstream(Store()) << "[Blur]\nA=abc\nB=\nC=12x\nD=99999999999\nE=7\n";
  ASSERT_TRUE(registry.OpenKeyReadOnly("SOFTWARE\\ZELM\\VOQ\\Blur"));
  // These are not a number, empty, a number with trailing text, and a value beyond the range of
  // int; each must fail and leave the output at 42.
  for (const char* name : {"A", "B", "C", "D", "Missing"}) {
    int value = 42;
    EXPECT_FALSE(registry.ReadInteger(name, value)) << name;
    EXPECT_EQ(value, 42) << name;
  }
  int value = 0;
  EXPECT_TRUE(registry.ReadInteger("E", value));
  EXPECT_EQ(value, 7);
}

TEST_F(RegistryTest, PathsThatCouldLeaveTheFolderNameNoKey) {
  // Each path uses "..", has an empty segment, puts a slash inside a segment, has too few
  // segments, is empty, contains brackets that would break a section header, or uses ".".
  const char* keys[] = {
      "SOFTWARE\\..\\VOQ\\Blur", "SOFTWARE\\ZELM\\..\\Blur", "SOFTWARE\\ZELM\\\\Blur", "SOFTWARE\\a/b\\VOQ\\Blur",
      "SOFTWARE\\Blur",          "",                         "SOFTWARE\\ZELM\\VOQ\\[x]", "SOFTWARE\\ZELM\\.\\Blur",
  };
  for (const char* key : keys) {
    TRegistry registry;
    EXPECT_FALSE(registry.OpenKey(key, true)) << key;
    EXPECT_FALSE(registry.KeyExists(key)) << key;
  }
  // None of the refused paths may create a folder or file.
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(RegistryTest, ValuesThatWouldBreakTheFileAreRefused) {
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("SOFTWARE\\ZELM\\VOQ\\Blur", true));
  // A newline would start a new section, an '=' in a name would shift where the value begins, and
  // an empty name is refused.
  EXPECT_FALSE(registry.WriteString("A", "1\n[Filter]"));
  EXPECT_FALSE(registry.WriteString("B=C", "1"));
  EXPECT_FALSE(registry.WriteString("", "1"));
  EXPECT_TRUE(registry.CloseKey());
  EXPECT_FALSE(fs::exists(Store()));
}

TEST_F(RegistryTest, AStoreThatIsNoProfileFileReadsEmpty) {
  fs::create_directories(Store().parent_path());
  std::string garbage(100000, '\0');
  // Fills the file with the bytes 0 to 250 in a fixed order, including NULs and newlines.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 7919) % 251);
  std::ofstream(Store(), std::ios::binary) << garbage;
  TRegistry registry;
  EXPECT_FALSE(registry.OpenKeyReadOnly("SOFTWARE\\ZELM\\VOQ\\Blur"));
  EXPECT_FALSE(registry.KeyExists("SOFTWARE\\ZELM\\VOQ\\Filter"));
}

TEST_F(RegistryTest, AStoreThatIsAPipeIsNotWaitedFor) {
  fs::create_directories(Store().parent_path());
  // Opening a FIFO for reading would block until a writer appears, so the store must be checked
  // before it is read.
  ASSERT_EQ(mkfifo(Store().c_str(), 0600), 0);
  TRegistry registry;
  EXPECT_FALSE(registry.KeyExists("SOFTWARE\\ZELM\\VOQ\\Blur"));
  EXPECT_FALSE(registry.OpenKeyReadOnly("SOFTWARE\\ZELM\\VOQ\\Blur"));
  // Opening with create still succeeds and the write is accepted, since only closing touches the
  // file.
  ASSERT_TRUE(registry.OpenKey("SOFTWARE\\ZELM\\VOQ\\Blur", true));
  EXPECT_TRUE(registry.WriteString("A", "1"));
  EXPECT_FALSE(registry.CloseKey());  // not read whole, so never written over
}

TEST_F(RegistryTest, AStoreThatCannotBeWrittenFailsAndStaysAsItWas) {
  // A directory at the file's path makes writing the file fail.
  fs::create_directories(Store());  // a folder where the file should be
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey("SOFTWARE\\ZELM\\VOQ\\Blur", true));
  EXPECT_TRUE(registry.WriteString("A", "1"));
  EXPECT_FALSE(registry.CloseKey());
  EXPECT_TRUE(fs::is_directory(Store()));
  // Nothing was written, so the key still cannot be found.
  EXPECT_FALSE(registry.OpenKeyReadOnly("SOFTWARE\\ZELM\\VOQ\\Blur"));
}

TEST_F(RegistryTest, FolderFromXdgConfigHomeElseHome) {
  EXPECT_EQ(RegistryFolder(), folder_.string());
  const char* home = std::getenv("HOME");
  const std::string saved = home ? home : "";
  // A relative XDG_CONFIG_HOME is ignored in favour of HOME/.config.
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(RegistryFolder(), "/home/someone/.config");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(RegistryFolder(), "/home/someone/.config");
  unsetenv("HOME");
  // With neither variable set the folder is empty, and creating a key is refused.
  EXPECT_EQ(RegistryFolder(), "");
  TRegistry registry;
  EXPECT_FALSE(registry.OpenKey("SOFTWARE\\ZELM\\VOQ\\Blur", true));
  // HOME is restored only if it had a non-empty value; TearDown clears XDG_CONFIG_HOME.
  if (!saved.empty()) setenv("HOME", saved.c_str(), 1);
}

}  // namespace
