// The picture files the pooling and deviation plug-ins read: by the whole
// extension in any case, 8, 16 and 24 bits only.

#include "plugins/shared/PictureFiles.h"

#include "Biggraphics/Errors.h"
#include "Biggraphics/GSIImage.h"
#include "Biggraphics/ImageFiles.h"
#include "Biggraphics/tiff/Tiff.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Each test gets its own folder under the temp directory, named with the process id and removed in
// TearDown. TempDir is pointed at it so the readers' temporary files land there too.
class PictureFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Folder = fs::temp_directory_path() / ("tesk-picture-files-" + std::to_string(::getpid()));
    fs::create_directories(Folder);
    TempDir = Folder.string();
  }
  void TearDown() override { fs::remove_all(Folder); }

  // Fills each row byte with 7·y + i (truncated to a byte), so the pixels are not all zero. The
  // file kind is chosen from the name's extension.
  std::string Write(const std::string& name, TPixelFormat format, int width = 6, int height = 4) {
    TBigBitmap image;
    image.Allocate(format, width, height, format == pf8bit ? CreateGrayPalette() : nullptr);
    for (int y = 0; y < height; ++y)
      for (int i = 0; i < image.RowBytes(); ++i) image.GetScanline(y)[i] = static_cast<uint8_t>(7 * y + i);
    const std::string path = (Folder / name).string();
    SaveImageFile(image, path, {});
    return path;
  }

  fs::path Folder;
};

// Upper- and lower-case names of every accepted extension must read back at the depth they were
// written and at 6 × 4.
TEST_F(PictureFilesTest, ReadsEveryKindByItsWholeExtension) {
  const struct {
    const char* Name;
    TPixelFormat Format;
  } cases[] = {
      {"gray.bmp", pf8bit},  {"GRAY.BMP", pf8bit},     {"sixteen.gsi", pf16bit}, {"SIXTEEN.GSI", pf16bit},
      {"colour.tif", pf24bit}, {"COLOUR.TIF", pf24bit}, {"colour.tiff", pf24bit}, {"COLOUR.TIFF", pf24bit},
      {"photo.jpg", pf24bit}, {"PHOTO.JPG", pf24bit},   {"photo.jpeg", pf24bit},  {"PHOTO.JPEG", pf24bit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Write(c.Name, c.Format);
    std::unique_ptr<TBigBitmap> image = LoadPictureFile(path);
    EXPECT_EQ(image->GetPixelFormat(), c.Format);
    EXPECT_EQ(image->GetWidth(), 6);
    EXPECT_EQ(image->GetHeight(), 4);
  }
}

// Depths other than 8, 16 and 24 bits are refused with the same text whatever the file kind.
// Unknown extensions, including "gray.bmpx", get the format text, and blank names get "Choose a
// file".
TEST_F(PictureFilesTest, RefusesOtherDepthsAndNames) {
  const std::string validOnly =
      "This operation is valid only for 8-, 16- 24 (RGB)- bit images.\t\r"
      "You just tried to open the file of a different format.\t\r"
      "Please, choose your files again.";
  // GSI files of 32 and 1 bits, 1- and 4-bit BMP files: whatever the file kind.
  TGSIImage spectrum;
  spectrum.Allocate(pf32bit, 8, 8, nullptr);
  spectrum.SaveToFile((Folder / "spectrum.gsi").string());
  const struct {
    std::string Name;
    std::string Error;
  } cases[] = {
      {(Folder / "spectrum.gsi").string(), validOnly},
      {Write("mono.bmp", pf1bit), validOnly},
      {Write("sixteen.bmp", pf4bit), validOnly},
      {Write("mono.gsi", pf1bit), validOnly},
      {Write("picture.raw", pf8bit), "Unssaportible Format"},
      {(Folder / "notes.txt").string(), "Unssaportible Format"},
      {(Folder / "gray.bmpx").string(), "Unssaportible Format"},
      {"", "Choose a file"},
      {"  ", "Choose a file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A read that does not throw counts as a failure. Each case must throw Exception with its
    // exact text.
    try {
      LoadPictureFile(c.Name);
      ADD_FAILURE() << "read";
    } catch (const Exception& error) {
      EXPECT_EQ(error.what(), c.Error);
    }
  }
}

// A TIFF saved with a K channel must still load as a 24-bit colour picture.
TEST_F(PictureFilesTest, CmykTiffGivesItsColourPicture) {
  TTiff cmyk;
  cmyk.Allocate(pf24bit, 5, 3, nullptr);
  cmyk.KChannel = std::make_unique<TBigBitmap>();
  cmyk.KChannel->Allocate(pf8bit, 5, 3, CreateGrayPalette());
  cmyk.SaveToFile((Folder / "cmyk.tif").string());
  EXPECT_EQ(LoadPictureFile((Folder / "cmyk.tif").string())->GetPixelFormat(), pf24bit);
}

TEST_F(PictureFilesTest, MissingAndEmptyFilesGiveTheirReadersTexts) {
  // An empty file and a missing one must both throw, whatever text their reader gives.
  std::ofstream((Folder / "empty.bmp").string()).close();
  EXPECT_THROW(LoadPictureFile((Folder / "empty.bmp").string()), Exception);
  EXPECT_THROW(LoadPictureFile((Folder / "missing.gsi").string()), Exception);
}

}  // namespace
