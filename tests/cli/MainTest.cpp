/*
 * Checks how teskcli handles command lines that are wrong or that ask for help, without any image
 * work. Both suites share CommandLineTest: its Run writes a fresh valid BMP, replaces the IN and
 * OUT placeholders with real paths and runs the program. Usage errors must exit with 2 and write
 * only to standard error. Help and version requests must exit with 0 and write only to standard
 * output. In neither case may out.bmp appear.
 */
#include "TeskcliHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// "IN" and "OUT" in the arguments stand for a valid BMP and a path beside it.
struct TCommandLineCase {
  const char* Label;
  std::vector<std::string> Args;
};

std::ostream& operator<<(std::ostream& out, const TCommandLineCase& c) { return out << c.Label; }

class CommandLineTest : public TTeskcliTest, public ::testing::WithParamInterface<TCommandLineCase> {
 protected:
  // Every argument equal to IN or OUT is replaced; any other argument, such as third.bmp, is
  // passed on exactly as written.
  TRunResult Run() {
    std::string in = WriteBmp("in.bmp", {.Width = 2, .Height = 2, .Bits = 24});
    std::vector<std::string> args = GetParam().Args;
    for (auto& arg : args) {
      if (arg == "IN") arg = in;
      if (arg == "OUT") arg = PathOf("out.bmp");
    }
    return RunTeskcli(args);
  }
};

// Each case is wrong in one way only, so status 2 comes from that fault: a missing part, an
// unknown word, or a --quality that is 0, 101, not a number, or has no value.
const TCommandLineCase UsageErrors[] = {
    {"NoCommand", {}},
    {"UnknownCommand", {"frob", "IN"}},
    {"InfoWithoutFiles", {"info"}},
    {"InfoUnknownOption", {"info", "--bogus", "IN"}},
    {"ConvertWithoutOutput", {"convert", "IN"}},
    {"ConvertExtraArgument", {"convert", "IN", "OUT", "third.bmp"}},
    {"QualityBelowRange", {"convert", "IN", "OUT", "--quality", "0"}},
    {"QualityAboveRange", {"convert", "IN", "OUT", "--quality", "101"}},
    {"QualityNotANumber", {"convert", "IN", "OUT", "--quality", "high"}},
    {"QualityWithoutValue", {"convert", "IN", "OUT", "--quality"}},
};

using UsageErrorTest = CommandLineTest;

// A usage error is told apart from a failed file by its status, and nothing is
// done: no output file appears even when IN and OUT are fine.
TEST_P(UsageErrorTest, ExitsWithTwoAndDoesNothing) {
  TRunResult run = Run();

  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Out, "");
  EXPECT_NE(run.Err, "");
  EXPECT_FALSE(std::filesystem::exists(PathOf("out.bmp")));
}

INSTANTIATE_TEST_SUITE_P(Teskcli, UsageErrorTest, ::testing::ValuesIn(UsageErrors),
                         [](const auto& info) { return std::string(info.param.Label); });

// ConvertHelp also names IN and OUT, so the absent out.bmp shows that --help takes the place of
// the conversion.
const TCommandLineCase HelpRequests[] = {
    {"Help", {"--help"}},
    {"InfoHelp", {"info", "--help"}},
    {"ConvertHelp", {"convert", "IN", "OUT", "--help"}},
    {"Version", {"--version"}},
};

using HelpTest = CommandLineTest;

TEST_P(HelpTest, PrintsOnStandardOutputAndSucceeds) {
  TRunResult run = Run();

  EXPECT_EQ(run.Status, 0);
  EXPECT_NE(run.Out, "");
  EXPECT_EQ(run.Err, "");
  EXPECT_FALSE(std::filesystem::exists(PathOf("out.bmp")));
}

INSTANTIATE_TEST_SUITE_P(Teskcli, HelpTest, ::testing::ValuesIn(HelpRequests),
                         [](const auto& info) { return std::string(info.param.Label); });

}  // namespace
