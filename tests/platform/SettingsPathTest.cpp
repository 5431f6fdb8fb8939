// Where the settings file lives: for an installed program in the user's
// configuration folder; for a portable one beside the program while its folder
// may be written, else in the user's configuration folder.

#include "platform/SettingsPath.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the test's duration.
class TEnvironment {
 public:
  TEnvironment(const char* name, const char* value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~TEnvironment() {
    if (FOld)
      ::setenv(FName, FOld->c_str(), 1);
    else
      ::unsetenv(FName);
  }

 private:
  const char* FName;
  std::optional<std::string> FOld;
};

class SettingsPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Root / "program");
    fs::create_directories(Root / "home");
  }
  std::string Program() const { return (Root / "program").string(); }
  void ReadOnly(const fs::path& folder) {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  }
  TScratchFolder Scratch{"tesk-settings"};
  fs::path Root = Scratch.Path;
};

TEST_F(SettingsPathTest, BesideAWritableProgram) {
  TEnvironment config("XDG_CONFIG_HOME", (Root / "config").c_str());
  EXPECT_EQ(SettingsFileName(Program()), Program() + "/tesk.ini");
  std::ofstream(Root / "program" / "TESK.INI") << "[S]\n";
  EXPECT_EQ(SettingsFileName(Program() + "/"), Program() + "/TESK.INI");
  EXPECT_FALSE(fs::exists(Root / "config"));
}

TEST_F(SettingsPathTest, InTheUsersFolderBesideAReadOnlyProgram) {
  ReadOnly(Root / "program");
  ASSERT_FALSE(FolderWritable(Program()));
  {
    TEnvironment config("XDG_CONFIG_HOME", (Root / "config").c_str());
    EXPECT_EQ(SettingsFileName(Program()), (Root / "config" / "tesk" / "tesk.ini").string());
    EXPECT_TRUE(fs::is_directory(Root / "config" / "tesk"));
    std::ofstream(Root / "config" / "tesk" / "Tesk.ini") << "[S]\n";
    EXPECT_EQ(SettingsFileName(Program()), (Root / "config" / "tesk" / "Tesk.ini").string());
  }
  // A relative $XDG_CONFIG_HOME counts for nothing: ~/.config then.
  TEnvironment config("XDG_CONFIG_HOME", "relative/config");
  TEnvironment home("HOME", (Root / "home").c_str());
  EXPECT_EQ(SettingsFileName(Program()), (Root / "home" / ".config" / "tesk" / "tesk.ini").string());
}

TEST_F(SettingsPathTest, BesideTheProgramWhenNothingCanBeWritten) {
  ReadOnly(Root / "program");
  // A home that is a file: no configuration folder can be made below it.
  std::ofstream(Root / "not-a-folder") << "x";
  TEnvironment config("XDG_CONFIG_HOME", nullptr);
  TEnvironment home("HOME", (Root / "not-a-folder").c_str());
  EXPECT_EQ(SettingsFileName(Program()), Program() + "/tesk.ini");
}

// Program folders under Root: which are installed trees (<prefix>/lib/tesk
// with <prefix>/bin/tesk beside) and which are portable.
struct TProgramLayout {
  const char* Label;
  const char* Folder;   // the program's folder, made writable
  const char* Program;  // bin/tesk beside it, made as a link; nullptr for none
  bool Installed;
};

const TProgramLayout Layouts[] = {
    {"SystemPrefix", "usr/lib/tesk", "usr/bin/tesk", true},
    {"LocalPrefix", "usr/local/lib/tesk/", "usr/local/bin/tesk", true},
    {"OptPrefix", "opt/tesk-0.1/lib/tesk", "opt/tesk-0.1/bin/tesk", true},
    {"UserPrefix", "home/.local/lib/tesk", "home/.local/bin/tesk", true},
    {"LibTeskWithoutBin", "copy/lib/tesk", nullptr, false},
    {"BuildTree", "build/bin", "build/bin/tesk", false},
    {"CopiedFolder", "tesk", "bin/tesk", false},
    {"OtherProgramBeside", "usr/lib/tesk2", "usr/bin/tesk2", false},
};

class SettingsLayoutTest : public SettingsPathTest, public ::testing::WithParamInterface<TProgramLayout> {
 protected:
  void SetUp() override {
    SettingsPathTest::SetUp();
    fs::create_directories(Root / Folder());
    if (GetParam().Program != nullptr) {
      fs::create_directories((Root / GetParam().Program).parent_path());
      fs::create_symlink(Root / Folder() / "tesk", Root / GetParam().Program);
    }
  }
  std::string Folder() const { return (Root / GetParam().Folder).string(); }
};

TEST_P(SettingsLayoutTest, InstalledTreesKeepTheirSettingsWithTheUser) {
  TEnvironment config("XDG_CONFIG_HOME", (Root / "config").c_str());
  EXPECT_EQ(InstalledProgramFolder(Folder()), GetParam().Installed);
  // The folder may be written (as root may write into /usr/lib/tesk, or a
  // user into ~/.local/lib/tesk): only a portable program keeps the file there.
  ASSERT_TRUE(FolderWritable(Folder()));
  const std::string user = (Root / "config" / "tesk" / "tesk.ini").string();
  const std::string beside = (fs::path(Folder()) / "tesk.ini").lexically_normal().string();
  EXPECT_EQ(fs::path(SettingsFileName(Folder())).lexically_normal().string(), GetParam().Installed ? user : beside);
  // Read-only, as a user finds a system prefix: the user's folder for both.
  ReadOnly(Folder());
  EXPECT_EQ(SettingsFileName(Folder()), user);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SettingsLayoutTest, ::testing::ValuesIn(Layouts),
                         [](const auto& info) { return std::string(info.param.Label); });

}  // namespace
