/*
 * Tests the settings-store helpers: reading and writing single integers and strings by store path,
 * section and key, and the TRegistrySettings batch that carries the pixel-format, blur and filter
 * settings of each channel. Every test gets a fresh temporary folder as XDG_CONFIG_HOME, so the
 * store file lands inside it and is removed afterwards. The fixture can seed that file with raw
 * text and read its exact bytes back, which lets tests check both what is written and what is left
 * alone.
 */
#include "Getsetregistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string Path = SRestoreRegistryPath;

class GetsetregistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so after the call the pattern holds the name
    // of the folder it created.
    std::string pattern = fs::temp_directory_path() / "tesk-getset-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // The last argument 1 overwrites any XDG_CONFIG_HOME already set in the environment.
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(folder_);
  }
  // The file the helpers are expected to use under the temporary folder; tests compare its bytes
  // directly.
  fs::path Store() const { return folder_ / "ZELM" / "VOQ.ini"; }
  void Put(const std::string& content) const {
    fs::create_directories(Store().parent_path());
    std::ofstream(Store(), std::ios::binary) << content;
  }
  std::string Content() const {
    std::ifstream in(Store(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder_;
};

TEST_F(GetsetregistryTest, ReadResultsForMissingKeyValueAndBadText) {
  int value = 7;
  // Before the store file exists, a read reports success and leaves the value unchanged.
  EXPECT_TRUE(ReadRegInteger(Path, "Blur", "BlurLType", value));  // no key: untouched
  EXPECT_EQ(value, 7);
  EXPECT_EQ(ReadRegString(Path, "Blur", "BlurLParA"), "");

  Put("[Blur]\nBlurLType=3\nBlurRType=three\nBlurLParA=1e-3\n");
  EXPECT_TRUE(ReadRegInteger(Path, "Blur", "BlurLType", value));
  EXPECT_EQ(value, 3);
  value = 7;
  // Once the file exists, a missing key or a text that is not an integer makes the read fail and
  // resets the value to 0.
  EXPECT_FALSE(ReadRegInteger(Path, "Blur", "BlurGType", value));  // no value
  EXPECT_EQ(value, 0);
  value = 7;
  EXPECT_FALSE(ReadRegInteger(Path, "Blur", "BlurRType", value));  // not an integer
  EXPECT_EQ(value, 0);
  EXPECT_EQ(ReadRegString(Path, "Blur", "BlurLParA"), "1e-3");
  EXPECT_EQ(ReadRegString(Path, "Filter", "FilterLParA"), "");
}

TEST_F(GetsetregistryTest, WritesMakeTheKeyAndReadBack) {
  EXPECT_TRUE(WriteRegString(Path, "Blur", "PixelFormat", "PF_GRAY"));
  EXPECT_TRUE(WriteRegInteger(Path, "Filter", "FilterLType", 2));
  EXPECT_EQ(ReadRegString(Path, "Blur", "PixelFormat"), "PF_GRAY");
  int value = 0;
  EXPECT_TRUE(ReadRegInteger(Path, "Filter", "FilterLType", value));
  EXPECT_EQ(value, 2);
  // Replacing the file with a folder of the same name makes the next write fail.
  fs::remove_all(Store());
  fs::create_directories(Store());  // unwritable: a folder in the file's place
  EXPECT_FALSE(WriteRegString(Path, "Blur", "PixelFormat", "PF_GRAY"));
}

// Writes are held until Flush; only the values each chosen type uses are written, and unrelated
// "old" keys survive. Channels 1, 2 and 3 are written under the R, G and B keys.
TEST_F(GetsetregistryTest, RunWritesOnlyTheValuesTheTypesUse) {
  Put("[Blur]\nBlurRParB=old\n[Filter]\nFilterRParB=old\nFilterGParA=old\n");
  {
    TRegistrySettings settings;
    WritePixelFormatSetting(settings, pf24bit);
    WriteBlurSettings(settings, 1, btGaussian, "2", "unused");
    WriteFilterSettings(settings, 1, ftWiener, "1e-3", "unused");
    WriteBlurSettings(settings, 2, btRectangular, "4", "8");
    WriteFilterSettings(settings, 2, ftIdentical, "unused", "unused");
    WriteFilterSettings(settings, 3, ftTikhonov, "1e-4", "1e-8");
    // Nothing reaches the file before Flush.
    EXPECT_EQ(Content(), "[Blur]\nBlurRParB=old\n[Filter]\nFilterRParB=old\nFilterGParA=old\n");
    EXPECT_TRUE(settings.Flush());
  }
  EXPECT_EQ(Content(),
            "[Blur]\nBlurRParB=old\nPixelFormat=PF_RGB\nBlurRType=2\nBlurRParA=2\nBlurGType=5\nBlurGParA=4\n"
            "BlurGParB=8\n[Filter]\nFilterRParB=old\nFilterGParA=old\nFilterRType=2\nFilterRParA=1e-3\n"
            "FilterGType=1\nFilterBType=3\nFilterBParA=1e-4\nFilterBParB=1e-8\n");

  // A new batch, made after the first has gone out of scope, reads back what the first one
  // flushed.
  TRegistrySettings settings;
  int type = 0;
  float a = 0;
  float b = 0;
  ReadBlurSettings(settings, 2, type, a, b);
  EXPECT_EQ(type, 5);
  EXPECT_EQ(a, 4.0f);
  EXPECT_EQ(b, 8.0f);
  ReadFilterSettings(settings, 3, type, a, b);
  EXPECT_EQ(type, 3);
  EXPECT_FLOAT_EQ(a, 1e-4f);
  EXPECT_FLOAT_EQ(b, 1e-8f);
}

TEST_F(GetsetregistryTest, PixelFormatTexts) {
  const struct {
    TPixelFormat Format;
    const char* Text;
  } cases[] = {{pf8bit, "PF_GRAY"}, {pf16bit, "PF_GRAY"}, {pf24bit, "PF_RGB"}, {pf1bit, "PF_UNKNOWN"},
               {pf32bit, "PF_UNKNOWN"}};
  for (const auto& c : cases) {
    TRegistrySettings settings;
    WritePixelFormatSetting(settings, c.Format);
    ASSERT_TRUE(settings.Flush());
    EXPECT_EQ(ReadRegString(Path, "Blur", "PixelFormat"), c.Text);
  }
}

TEST_F(GetsetregistryTest, CorruptStoreGivesTheDefaults) {
  // The first text is given an explicit length of 13 so its embedded zero bytes are kept; the
  // second is 65536 '[' characters.
  for (const std::string& content : {std::string("\xff\xfe\0\0[Blur\n=\n==5\n", 13), std::string(1 << 16, '[')}) {
    Put(content);
    TRegistrySettings settings;
    int type = 9;
    float a = 9;
    float b = 9;
    // A corrupt store gives type 0 and leaves the float parameters as they were.
    ReadBlurSettings(settings, 0, type, a, b);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(a, 9.0f);
  }
}

}  // namespace
