/*
 * Runs the plugins command of teskcli on a folder of test plug-in libraries and checks its JSON
 * lines, one for each accepted plug-in. Install copies chosen libraries from the TESK_TEST_PLUGINS
 * folder into a modules folder under the test folder. The tests then cover a mix of accepted and
 * refused plug-ins, an empty folder, a missing folder and wrong arguments.
 */
#include "TeskcliHarness.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

class PluginsCommandTest : public TTeskcliTest {
 protected:
  // Names are given without the test_ prefix and the .so suffix, which are added to both the
  // source and the copy.
  void Install(const std::vector<std::string>& names) {
    std::filesystem::create_directories(Folder / "modules");
    for (const std::string& name : names)
      std::filesystem::copy_file(std::string(TESK_TEST_PLUGINS) + "/test_" + name + ".so",
                                 Folder / "modules" / ("test_" + name + ".so"));
  }
};

}  // namespace

TEST_F(PluginsCommandTest, ListsAcceptedPlugInsInMenuOrder) {
  // Six libraries are installed but four are listed: no_support and location_no_equals give no
  // line and, as the empty standard error shows, no message.
  Install({"restoration", "pooling", "spectral_kind3", "no_support", "location_no_equals", "median_filter"});
  const TRunResult run = RunTeskcli({"plugins", "--modules", PathOf("modules")});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  const std::vector<std::string> lines = run.OutLines();
  ASSERT_EQ(lines.size(), 4u) << run.Out;
  // Parsed JSON compares without regard to key order, so the raw prefix check further down makes
  // sure file is the first key.
  EXPECT_EQ(json::parse(lines[0]),
            json::parse(R"({"file":"test_median_filter.so","path":["Filtering","Periodic Noise","Fourier Spectrum Median"],)"
                        R"("numbers":[0,100,100],"spectral":false,"spectral_number":0,"support":104})"));
  EXPECT_EQ(json::parse(lines[1])["file"], "test_pooling.so");
  EXPECT_EQ(json::parse(lines[1])["path"], json::parse(R"(["Geometry","Pooling with step..."])"));
  EXPECT_EQ(json::parse(lines[1])["support"], 235);
  EXPECT_EQ(json::parse(lines[2])["file"], "test_restoration.so");
  EXPECT_EQ(json::parse(lines[3]),
            json::parse(R"({"file":"test_spectral_kind3.so","path":["Spectrum","Combine..."],)"
                        R"("numbers":[20,1],"spectral":true,"spectral_number":3,"support":0})"));
  // Key order is part of the output.
  EXPECT_EQ(lines[0].rfind(R"({"file":)", 0), 0u);
}

TEST_F(PluginsCommandTest, EmptyFolderListsNothing) {
  std::filesystem::create_directories(Folder / "modules");
  // An existing but empty folder succeeds with no output at all.
  const TRunResult run = RunTeskcli({"plugins", "--modules", PathOf("modules")});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "");
}

TEST_F(PluginsCommandTest, MissingFolderIsAnError) {
  const TRunResult run = RunTeskcli({"plugins", "--modules", PathOf("absent")});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(run.Err, "teskcli: " + PathOf("absent") + ": No such folder\n");
}

TEST_F(PluginsCommandTest, ExtraArgumentsAreUsageErrors) {
  // A positional argument and a --modules with no folder after it are both usage errors.
  EXPECT_EQ(RunTeskcli({"plugins", "extra"}).Status, 2);
  EXPECT_EQ(RunTeskcli({"plugins", "--modules"}).Status, 2);
}
