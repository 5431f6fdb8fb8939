/*
 * Checks TIniFile from the outside: reading profile text, changes made in memory, writing them
 * back with UpdateFile or the destructor, and failures that must leave the old file as it was.
 * Each test works on one file path in its own scratch folder. Put and Get write and read that file
 * as raw bytes, so line ends and byte-order marks reach the file and come back unchanged. Many
 * checks run twice on the same data, once on a live object after changes and once on a fresh
 * object made from the file on disk. FindFileNoCase is checked against real files and folders with
 * names that differ only in letter case.
 */
#include "platform/IniFile.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using Strings = std::vector<std::string>;

// Each test gets a folder of its own under the system's temporary folder.
class IniFileTest : public ::testing::Test {
 protected:

  // The file is opened in binary mode, so CR LF and other bytes are written exactly as given.
  void Put(const std::string& content) const { Put(path_, content); }
  static void Put(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  std::string Get() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Counts every entry in the folder. The tests use it to show that writing leaves no temporary
  // file beside the ini file.
  size_t FilesInFolder() const {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_)) ++count;
    return count;
  }

  // These members are initialised in the order they are declared. folder_ needs scratch_, and
  // path_ needs folder_, so their order must not change.
  TScratchFolder scratch_{"tesk-ini"};
  fs::path folder_ = scratch_.Path;
  std::string path_ = (folder_ / "tesk.ini").string();
};

// Puts a CR before every LF, so "a\nb" becomes "a\r\nb". The same content can then be tried with
// both line ends.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The expectations below show the rules this text exercises. Section and key names ignore letter
// case. Blanks around names and values are trimmed, while blanks inside a value are kept. A value
// may contain '='. Lines before the first header, comment lines and lines without '=' give no key.
// When a section appears twice, a key found in its first block wins, but keys found only in the
// later block are still read.
const char* const Sample =
    "; settings of the workbench\n"
    "stray=before any section\n"
    "[TMainForm]\n"
    "DirectoryEdit1_Text=/tmp/work\n"
    "  Label1_Caption =  /home/me/pictures  \n"
    "this line has no equals sign\n"
    "; Label2_Caption=commented out\n"
    "Empty=\n"
    "[ BlurParameters ]\n"
    "Preset1=DefocusBlur,6\n"
    "Equation=a=b+c\n"
    "Inner=some  text\twith  blanks\n"
    "\n"
    "[tmainform]\n"
    "label1_caption=second mention, never read\n"
    "Late=from the second block\n";

TEST_F(IniFileTest, ReadsProfileRulesFromLfAndCrLfFiles) {
  struct Case {
    const char* Section;
    const char* Key;
    std::optional<std::string> Value;  // nullopt: absent, so the default comes back
  };
  const Case cases[] = {
      {"TMainForm", "DirectoryEdit1_Text", "/tmp/work"},
      {"tmainFORM", "directoryedit1_text", "/tmp/work"},
      {"TMainForm", "Label1_Caption", "/home/me/pictures"},
      {"TMainForm", "Empty", ""},
      {"TMainForm", "Late", "from the second block"},
      {"TMainForm", "Label2_Caption", std::nullopt},
      {"TMainForm", "this line has no equals sign", std::nullopt},
      {"BlurParameters", "Preset1", "DefocusBlur,6"},
      {"blurparameters", "EQUATION", "a=b+c"},
      {"BlurParameters", "Inner", "some  text\twith  blanks"},
      {"BlurParameters", "DirectoryEdit1_Text", std::nullopt},
      {"", "stray", std::nullopt},
      {"NoSuchSection", "Preset1", std::nullopt},
  };
  for (const std::string& content : {std::string(Sample), WithCrLf(Sample)}) {
    Put(content);
    TIniFile ini(path_);
    SCOPED_TRACE(content.find('\r') == std::string::npos ? "LF" : "CR LF");
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.Section) + " / " + c.Key);
      EXPECT_EQ(ini.ReadString(c.Section, c.Key, "<default>"), c.Value.value_or("<default>"));
      EXPECT_EQ(ini.ValueExists(c.Section, c.Key), c.Value.has_value());
    }
    // Each section is listed once, under the spelling of its first header. "[ BlurParameters ]" is
    // listed trimmed.
    EXPECT_EQ(ini.ReadSections(), (Strings{"TMainForm", "BlurParameters"}));
    // Keys are listed once each in the order they first appear. Late, from the second [tmainform]
    // block, comes last, and the repeated label1_caption is not listed again.
    EXPECT_EQ(ini.ReadSection("TMAINFORM"),
              (Strings{"DirectoryEdit1_Text", "Label1_Caption", "Empty", "Late"}));
    EXPECT_TRUE(ini.SectionExists("blurPARAMETERS"));
    EXPECT_FALSE(ini.SectionExists("Blur"));
  }
}

// Lookups after each kind of change: keys added before other sections move
// every later line, deletions and erasures take lines away, and a new section
// comes at the end. Each step reads every probe again, on the changed file
// and (after the last step) on the file as written.
TEST_F(IniFileTest, LookupsFollowEveryChange) {
  // This content covers several odd cases: a key before any header, a header with an empty name,
  // and a header missing its closing bracket, which is read as "Open". It also has a later block
  // [a] that repeats section A, and two headers whose names differ only in the case of a non-ASCII
  // letter. These last two stay separate sections.
  Put("top=before any header\n"
      "[A]\nk=a1\n"
      "[B]\nk=b1\n"
      "[]\nk=empty name\n"
      "[Open\nk=header without bracket\n"
      "[a]\nK=second mention\nnew=late in a\n"
      "[\xC3\x84]\nk=upper umlaut\n"
      "[\xC3\xA4]\nk=lower umlaut\n");
  const std::pair<const char*, const char*> probes[] = {
      {"A", "k"}, {"a", "NEW"}, {"A", "added"}, {"B", "k"}, {"", "k"}, {"", "top"},
      {"open", "K"}, {"\xC3\x84", "k"}, {"\xC3\xA4", "k"}, {"New", "k"},
  };
  using Values = std::vector<std::optional<std::string>>;
  const auto none = std::nullopt;
  struct Step {
    const char* Name;
    void (*Change)(TIniFile&);
    Values Expected;  // one per probe
    Strings Sections, KeysOfA;
  };
  const Strings allSections = {"A", "B", "", "Open", "\xC3\x84", "\xC3\xA4"};
  const std::string umlauts[] = {"upper umlaut", "lower umlaut"};
  const Step steps[] = {
      {"as read", [](TIniFile&) {},
       {"a1", "late in a", none, "b1", "empty name", none, "header without bracket", umlauts[0], umlauts[1], none},
       allSections, {"k", "new"}},
      {"key added to the first block", [](TIniFile& ini) { ini.WriteString("A", "added", "x"); },
       {"a1", "late in a", "x", "b1", "empty name", none, "header without bracket", umlauts[0], umlauts[1], none},
       allSections, {"k", "added", "new"}},
      {"key deleted from both blocks", [](TIniFile& ini) { ini.DeleteKey("a", "K"); },
       {none, "late in a", "x", "b1", "empty name", none, "header without bracket", umlauts[0], umlauts[1], none},
       allSections, {"added", "new"}},
      {"section erased", [](TIniFile& ini) { ini.EraseSection("b"); },
       {none, "late in a", "x", none, "empty name", none, "header without bracket", umlauts[0], umlauts[1], none},
       {"A", "", "Open", "\xC3\x84", "\xC3\xA4"}, {"added", "new"}},
      // Megabytes of replaced values, so the text behind the lines is compacted.
      {"value rewritten many times", [](TIniFile& ini) {
         // 3000 writes of 1000 bytes each replace about 3 MB of value text. The final write
         // restores the earlier value, so the expected lookups are the same as in the step before.
         for (int i = 0; i < 3000; ++i) ini.WriteString("A", "New", std::string(1000, static_cast<char>('a' + i % 26)));
         ini.WriteString("A", "New", "late in a");
       },
       {none, "late in a", "x", none, "empty name", none, "header without bracket", umlauts[0], umlauts[1], none},
       {"A", "", "Open", "\xC3\x84", "\xC3\xA4"}, {"added", "new"}},
      {"value rewritten, section added", [](TIniFile& ini) {
         // This rewrites the key of the section with the empty name, then adds section New, which
         // must be listed last.
         ini.WriteString("", "k", "rewritten");
         ini.WriteString("New", "k", "n");
       },
       {none, "late in a", "x", none, "rewritten", none, "header without bracket", umlauts[0], umlauts[1], "n"},
       {"A", "", "Open", "\xC3\x84", "\xC3\xA4", "New"}, {"added", "new"}},
  };
  // Probe 3 is B / k and probe 9 is New / k. That is why SectionExists for B and New is compared
  // with those two entries.
  auto check = [&](const TIniFile& ini, const Step& step) {
    for (size_t i = 0; i < std::size(probes); ++i) {
      const auto& [section, key] = probes[i];
      SCOPED_TRACE(std::string(step.Name) + ": [" + section + "] " + key);
      EXPECT_EQ(ini.ReadString(section, key, "<default>"), step.Expected[i].value_or("<default>"));
      EXPECT_EQ(ini.ValueExists(section, key), step.Expected[i].has_value());
    }
    EXPECT_EQ(ini.ReadSections(), step.Sections) << step.Name;
    EXPECT_EQ(ini.ReadSection("a"), step.KeysOfA) << step.Name;
    // Sections B and New exist exactly while their one key does.
    EXPECT_EQ(ini.SectionExists("b"), step.Expected[3].has_value()) << step.Name;
    EXPECT_EQ(ini.SectionExists("NEW"), step.Expected[9].has_value()) << step.Name;
  };
  // The first lookups on a file just read walk its lines; later ones go
  // through the index. Each probe on a fresh object takes the first way.
  auto checkEachFresh = [&](const Step& step) {
    for (size_t i = 0; i < std::size(probes); ++i) {
      const std::string section = probes[i].first, key = probes[i].second;
      SCOPED_TRACE(std::string(step.Name) + ", fresh: [" + section + "] " + key);
      EXPECT_EQ(TIniFile(path_).ReadString(section, key, "<default>"), step.Expected[i].value_or("<default>"));
      // Only ASCII A–Z are folded, so the two non-ASCII headers stay different names here as well.
      auto lower = [](std::string name) {
        for (char& c : name) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        return name;
      };
      const bool listed = std::any_of(step.Sections.begin(), step.Sections.end(),
                                      [&](const std::string& name) { return lower(name) == lower(section); });
      EXPECT_EQ(TIniFile(path_).SectionExists(section), listed);
    }
  };
  checkEachFresh(steps[0]);
  TIniFile ini(path_);
  for (const Step& step : steps) {
    step.Change(ini);
    check(ini, step);
  }
  // After all the steps, the file is written once. A fresh object read from disk must then give
  // the same lookups as the last step did on the live object.
  ASSERT_TRUE(ini.UpdateFile());
  check(TIniFile(path_), steps[std::size(steps) - 1]);
  checkEachFresh(steps[std::size(steps) - 1]);
}

TEST_F(IniFileTest, WritingKeepsEverythingElseInPlace) {
  Put(WithCrLf(
      "; header comment\n"
      "[First]\n"
      "KeepMe = as it was ; not a comment\n"
      "Change=old\n"
      "\n"
      "; about the second section\n"
      "[Second]\n"
      "junk line\n"
      "[Third]"));
  TIniFile ini(path_);
  // Writes through any spelling of the names reach the existing section and key. Added follows the
  // last key of [First], before the blank line. [Third], which ends the file with no newline, gets
  // Count under it. The new [Fourth] comes at the end, after a blank line. A boolean true is
  // written as 1.
  ini.WriteString("first", "CHANGE", "new,value");
  ini.WriteString("First", "Added", "x=y");
  ini.WriteInteger("Third", "Count", -12);
  ini.WriteBool("Fourth", "Flag", true);
  ASSERT_TRUE(ini.UpdateFile());
  // Rewritten lines and all others end in LF; the key keeps its spelling.
  EXPECT_EQ(Get(),
            "; header comment\n"
            "[First]\n"
            "KeepMe = as it was ; not a comment\n"
            "Change=new,value\n"
            "Added=x=y\n"
            "\n"
            "; about the second section\n"
            "[Second]\n"
            "junk line\n"
            "[Third]\n"
            "Count=-12\n"
            "\n"
            "[Fourth]\n"
            "Flag=1\n");
  EXPECT_EQ(FilesInFolder(), 1u) << "the temporary file is gone";
}

TEST_F(IniFileTest, ValuesSurviveARoundTrip) {
  const std::pair<std::string, std::string> values[] = {
      {"Text", "DefocusBlur,6"},
      {"Equals", "=a==b="},
      {"Inner", "two  blanks\tand a tab"},
      {"Utf8", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC"},
      {"Semicolon", ";not a comment here"},
      {"Brackets", "[not a section]"},
      {"Empty", ""},
  };
  {
    TIniFile ini(path_);
    for (const auto& [key, value] : values) ini.WriteString("Values", key, value);
    // Writing a key again with its current value must not add a second line for it.
    ini.WriteString("Values", "Text", "DefocusBlur,6");  // unchanged, still one key
  }  // written by the destructor
  TIniFile again(path_);
  for (const auto& [key, value] : values) EXPECT_EQ(again.ReadString("values", key, "<none>"), value) << key;
  Strings keys;
  for (const auto& entry : values) keys.push_back(entry.first);
  EXPECT_EQ(again.ReadSection("Values"), keys);
}

TEST_F(IniFileTest, LineBreaksInAValueNeverMakeKeysOfTheirOwn) {
  {
    TIniFile ini(path_);
    ini.WriteString("S", "Key", "one\r\n[Other]\nInjected=1");
  }
  TIniFile again(path_);
  // Every CR and every LF in a value becomes one blank. "\r\n" therefore gives two blanks and "\n"
  // gives one, so no new line, section or key comes from the value.
  EXPECT_EQ(again.ReadString("S", "Key", ""), "one  [Other] Injected=1");
  EXPECT_FALSE(again.SectionExists("Other"));
}

TEST_F(IniFileTest, EraseSectionAndDeleteKeyTakeEveryMention) {
  Put("[A]\nx=1\ny=2\n; about A\n[B]\nx=3\n[a]\nX=4\nz=5\n");
  TIniFile ini(path_);
  // DeleteKey removes x from [A] and X from the later [a] block. The comment line and the other
  // keys stay.
  ini.DeleteKey("a", "x");
  EXPECT_FALSE(ini.ValueExists("A", "x")) << "a second mention must not come back";
  EXPECT_EQ(ini.ReadString("B", "x", ""), "3");
  ini.EraseSection("b");
  // Deleting a key or a section that does not exist changes nothing in the written file.
  ini.DeleteKey("A", "nothing");
  ini.EraseSection("nothing");
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(Get(), "[A]\ny=2\n; about A\n[a]\nz=5\n");
  // Erasing A removes both of its blocks, including the comment in the first one, so the file is
  // written back empty.
  ini.EraseSection("A");
  EXPECT_TRUE(ini.ReadSections().empty());
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(Get(), "");
}

TEST_F(IniFileTest, NumbersAndBooleansFallBackOnBadText) {
  struct Case {
    const char* Text;
    std::optional<int> Number;  // nullopt: not a number, the default comes back
  };
  // Numbers may be decimal or 0x hexadecimal, with a sign and blanks around them. A hexadecimal
  // value wraps to 32 bits, so 0xFFFFFFFF reads as -1, but 0x100000000 is refused. Decimal
  // 2147483648 is refused too.
  const Case cases[] = {
      {"12", 12},
      {"  42  ", 42},
      {"-5", -5},
      {"+3", 3},
      {"0", 0},
      {"007", 7},
      {"0x1F", 31},
      {"0XfF", 255},
      {"-0x10", -16},
      {"0xFFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt},
      {"0x100000000", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"0x", std::nullopt},
      {"12abc", std::nullopt},
      {"1.5", std::nullopt},
      {"1 2", std::nullopt},
      {"yes", std::nullopt},
      {"true", std::nullopt},
  };
  std::string content = "[N]\n";
  for (size_t i = 0; i < std::size(cases); ++i) content += "k" + std::to_string(i) + "=" + cases[i].Text + "\n";
  Put(content);
  TIniFile ini(path_);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    std::string key = "k" + std::to_string(i);
    SCOPED_TRACE(std::string("\"") + c.Text + "\"");
    // For a number, ReadBool is given the default opposite to the expected result. Only a value
    // that was actually read can then produce the result: any non-zero number is true. For text
    // that is not a number, both defaults must come back unchanged.
    EXPECT_EQ(ini.ReadInteger("N", key, -77), c.Number.value_or(-77));
    if (c.Number) {
      EXPECT_EQ(ini.ReadBool("N", key, *c.Number == 0), *c.Number != 0);
    } else {
      EXPECT_TRUE(ini.ReadBool("N", key, true));
      EXPECT_FALSE(ini.ReadBool("N", key, false));
    }
  }
  EXPECT_EQ(ini.ReadInteger("N", "absent", 5), 5);
  EXPECT_TRUE(ini.ReadBool("N", "absent", true));
}

TEST_F(IniFileTest, AMissingFileReadsEmptyAndAppearsOnlyWhenWritten) {
  {
    TIniFile ini(path_);
    EXPECT_EQ(ini.FileName(), path_);
    EXPECT_EQ(ini.ReadString("S", "K", "dflt"), "dflt");
    EXPECT_TRUE(ini.ReadSections().empty());
    // With nothing changed, UpdateFile succeeds without creating the file. Only a write makes the
    // destructor create it.
    EXPECT_TRUE(ini.UpdateFile()) << "nothing to write";
  }
  EXPECT_FALSE(fs::exists(path_));
  {
    TIniFile ini(path_);
    ini.WriteString("S", "K", "v");
  }
  EXPECT_EQ(Get(), "[S]\nK=v\n");
}

TEST_F(IniFileTest, AByteOrderMarkIsSkippedAndKept) {
  Put("\xEF\xBB\xBF[S]\nK=v\n");
  TIniFile ini(path_);
  EXPECT_TRUE(ini.SectionExists("S"));
  ini.WriteString("S", "L", "w");
  ASSERT_TRUE(ini.UpdateFile());
  // The mark stays at the front of the file, and the new key follows the existing one.
  EXPECT_EQ(Get(), "\xEF\xBB\xBF[S]\nK=v\nL=w\n");
}

TEST_F(IniFileTest, AFailedWriteLeavesTheOldFile) {
  const std::string old = "[S]\nK=old\n";
  // The new content is far larger than the old, so a small file-size limit
  // lets the old file be but stops the new one half way.
  const std::string big(4096, 'x');

  struct Case {
    const char* Name;
    bool (*Break)(const fs::path& folder);
    void (*Mend)(const fs::path& folder);
  };
  // A lambda with no capture is needed to turn it into a plain function pointer, so the saved
  // limit is kept in a static variable instead of being captured.
  static rlimit savedLimit;
  const Case cases[] = {
      {"folder without write permission",
       [](const fs::path& folder) {
         fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
         // Root writes anyway; the case then proves nothing.
         return ::access(folder.c_str(), W_OK) != 0;
       },
       [](const fs::path& folder) { fs::permissions(folder, fs::perms::owner_all); }},
      {"disk full half way (file size limit)",
       [](const fs::path&) {
         // A process writing past RLIMIT_FSIZE gets SIGXFSZ. Ignoring that signal turns the write
         // into a failed call instead of ending the test. The limit of 1024 bytes lets the 10-byte
         // old file stand but stops the 4 KB new one.
         std::signal(SIGXFSZ, SIG_IGN);
         getrlimit(RLIMIT_FSIZE, &savedLimit);
         rlimit limit = savedLimit;
         limit.rlim_cur = 1024;
         return setrlimit(RLIMIT_FSIZE, &limit) == 0;
       },
       [](const fs::path&) {
         setrlimit(RLIMIT_FSIZE, &savedLimit);
         std::signal(SIGXFSZ, SIG_DFL);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Put(old);
    TIniFile ini(path_);
    ini.WriteString("S", "K", big);
    // If the break could not be made, the case is skipped after mending, because it would prove
    // nothing.
    if (!c.Break(folder_)) {
      c.Mend(folder_);
      continue;
    }
    bool written = ini.UpdateFile();
    c.Mend(folder_);
    EXPECT_FALSE(written);
    EXPECT_EQ(Get(), old);
    EXPECT_EQ(FilesInFolder(), 1u) << "no temporary file is left";
    // The pending change is still held after a failed write, so a second try writes the large
    // value.
    EXPECT_TRUE(ini.UpdateFile()) << "a later try, with room again, succeeds";
    EXPECT_EQ(TIniFile(path_).ReadString("S", "K", ""), big);
  }
}

TEST_F(IniFileTest, AFileInAMissingFolderCannotBeWritten) {
  TIniFile ini((folder_ / "absent" / "tesk.ini").string());
  ini.WriteString("S", "K", "v");
  EXPECT_FALSE(ini.UpdateFile());
  EXPECT_EQ(ini.UpdateError(), "the new file could not be made: No such file or directory");
  EXPECT_FALSE(fs::exists(folder_ / "absent"));
}

TEST_F(IniFileTest, AFileNotReadWholeIsNeverWrittenBack) {
  // Only the first 16 MiB count: the keys in them read, the rest is absent,
  // and the file is left alone so that nothing beyond is lost.
  std::string content = "[Head]\nK=v\n";
  // Head takes 11 bytes, and the filler with its newline takes 16 MiB - 14 + 1. Tail's header
  // therefore starts at byte 16 MiB - 2, and the 16 MiB limit falls inside "[Tail]".
  content += std::string((16u << 20) - content.size() - 3, ';') + "\n";
  content += "[Tail]\nK=beyond\n";
  Put(content);
  {
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("Head", "K", ""), "v");
    EXPECT_FALSE(ini.SectionExists("Tail"));
    ini.WriteString("Head", "K", "changed");
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_EQ(ini.UpdateError(), "it is larger than 16 MiB");
  }
  EXPECT_EQ(Get().size(), content.size());

  // A folder where the file should be is not a file to replace either.
  fs::create_directory(folder_ / "folder.ini");
  TIniFile ini((folder_ / "folder.ini").string());
  ini.WriteString("S", "K", "v");
  EXPECT_FALSE(ini.UpdateFile());
  EXPECT_EQ(ini.UpdateError(), "it is not a plain file");
  EXPECT_TRUE(fs::is_directory(folder_ / "folder.ini"));
}

TEST_F(IniFileTest, RewritingKeepsThePermissions) {
  Put("[S]\nK=1\n");
  fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write);
  TIniFile ini(path_);
  ini.WriteInteger("S", "K", 2);
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(fs::status(path_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(IniFileTest, FindFileNoCase) {
  Put((folder_ / "TESK.INI").string(), "");
  Put((folder_ / "Other.Ini").string(), "");
  Put((folder_ / "other.ini").string(), "");
  fs::create_directory(folder_ / "Sub.ini");
  const std::string dir = folder_.string();
  struct Case {
    std::string Folder, Name, Expected;
  };
  // Expected results: when the exact name exists it wins. Otherwise the first match in byte order
  // wins, so "Other.Ini" beats "other.ini" because 'O' sorts before 'o'. A matching folder is
  // skipped, and with no matching file the name is joined to the folder as given, even when that
  // folder does not exist. A trailing slash on the folder is not doubled.
  const Case cases[] = {
      {dir, "tesk.ini", dir + "/TESK.INI"},
      {dir + "/", "Tesk.Ini", dir + "/TESK.INI"},
      {dir, "other.ini", dir + "/other.ini"},      // the exact name first
      {dir, "OTHER.INI", dir + "/Other.Ini"},      // else the first in byte order
      {dir, "sub.ini", dir + "/sub.ini"},          // folders are not files
      {dir, "new.ini", dir + "/new.ini"},
      {dir + "/absent", "tesk.ini", dir + "/absent/tesk.ini"},
  };
  for (const Case& c : cases) EXPECT_EQ(FindFileNoCase(c.Folder, c.Name), c.Expected) << c.Folder << " " << c.Name;
}

}  // namespace
