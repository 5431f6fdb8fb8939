/*
 * Tests the image-file table and the save and load paths it drives. ImageFileKindOf maps a file
 * name's extension, in any case, to a format kind, or throws with the offending extension. Every
 * listed kind must pass OpenableExtension. SaveImageFile and LoadImageFile must round-trip
 * lossless formats and set the window comment. Raw files also need size options to load, and empty
 * files are refused.
 */
#include "Biggraphics/ImageFiles.h"

#include "Biggraphics/GSIImage.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>

namespace {

// The text of what `work` raises, or "" when it raises nothing.
template <typename TWork>
std::string Refusal(TWork work) {
  // Any std::exception is caught, so the tests compare only the message text.
  try {
    work();
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

class ImageFilesTest : public TempDirTest {
 protected:
  // Joins a name to the fixture's temporary Folder.
  std::string PathOf(const std::string& name) const { return (Folder / name).string(); }
};

TEST(ImageFileKinds, ExtensionsPickTheFormatWhateverTheirCase) {
  struct Case {
    const char* FileName;
    TImageFileFormat Format;
    const char* Name;
  };
  // Only the last component's final extension counts: "a.b.raw" is raw, and the dot in "dir.d"
  // plays no part.
  const Case cases[] = {
      {"a.bmp", TImageFileFormat::Bmp, "bmp"},    {"dir.d/A.BMP", TImageFileFormat::Bmp, "bmp"},
      {"a.Gsi", TImageFileFormat::Gsi, "gsi"},    {"a.tif", TImageFileFormat::Tiff, "tiff"},
      {"a.TIFF", TImageFileFormat::Tiff, "tiff"}, {"a.jpg", TImageFileFormat::Jpeg, "jpeg"},
      {"a.jpeg", TImageFileFormat::Jpeg, "jpeg"}, {"a.b.raw", TImageFileFormat::Raw, "raw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FileName);
    const TImageFileKind& kind = ImageFileKindOf(c.FileName);
    EXPECT_EQ(kind.Format, c.Format);
    EXPECT_EQ(kind.Name, c.Name);
  }
}

TEST(ImageFileKinds, OtherNamesAreRefusedWithTheirExtension) {
  struct Case {
    const char* FileName;
    const char* Text;
  };
  // The message quotes the extension as written, and a dot that appears only in a folder name
  // counts as no extension.
  const Case cases[] = {
      {"a.png", "Unsupported file format: .png"},
      {"a.BMPX", "Unsupported file format: .BMPX"},
      {"noextension", "Unsupported file format: no extension"},
      {"folder.bmp/name", "Unsupported file format: no extension"},
  };
  for (const Case& c : cases) EXPECT_EQ(Refusal([&] { ImageFileKindOf(c.FileName); }), c.Text) << c.FileName;
}

TEST(ImageFileKinds, EveryKindIsOpenableAndNothingElse) {
  for (const TImageFileKind& kind : ImageFileKinds()) {
    // The table's extensions are upper-cased first because OpenableExtension accepts only upper
    // case.
    std::string upper = kind.Extension;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(OpenableExtension(upper)) << upper;
  }
  EXPECT_FALSE(OpenableExtension(".PNG"));
  EXPECT_FALSE(OpenableExtension(""));
}

// Every lossless format: written through the table, read back the same, with
// the comment each window gets.
TEST_F(ImageFilesTest, LosslessFormatsReadBackWhatWasSaved) {
  struct Case {
    const char* FileName;
    const char* WindowComment;
  };
  // A BMP file's window comment is expected to be its file name, while TIFF and GSI files are
  // expected to give back the saved comment.
  const Case cases[] = {
      {"gray.bmp", "gray.bmp"},
      {"gray.tif", "a comment"},
      {"gray.gsi", "a comment"},
  };
  TBigBitmap image;
  MakePatterned(image, pf8bit, 13, 7);
  TSaveOptions save;
  save.Comment = "a comment";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FileName);
    SaveImageFile(image, PathOf(c.FileName), save);
    const TImageFile file = LoadImageFile(PathOf(c.FileName));
    EXPECT_EQ(file.Bitmap->GetPixelFormat(), pf8bit);
    EXPECT_EQ(Rows(*file.Bitmap), Rows(image));
    EXPECT_EQ(file.WindowComment, c.WindowComment);
  }
}

TEST_F(ImageFilesTest, RawFilesNeedTheirOptionsAndAreNamedWithoutExtension) {
  TBigBitmap image;
  MakePatterned(image, pf8bit, 6, 4);
  SaveImageFile(image, PathOf("frame.raw"), {});
  // A raw file has no header, so loading it without TLoadOptions::Raw throws ERawNeedsOptions.
  EXPECT_THROW(LoadImageFile(PathOf("frame.raw")), ERawNeedsOptions);

  TLoadOptions load;
  load.Raw = TRawOptions{6, 4, 8, 0, false};
  const TImageFile file = LoadImageFile(PathOf("frame.raw"), load);
  EXPECT_EQ(Rows(*file.Bitmap), Rows(image));
  // A raw file's window comment is its file name without the extension.
  EXPECT_EQ(file.WindowComment, "frame");
}

TEST_F(ImageFilesTest, AFileWithoutPixelsIsRefused) {
  // Creates a zero-byte file. The expected refusal names the file without its folder.
  std::ofstream(PathOf("empty.raw"));
  TLoadOptions load;
  load.Raw = TRawOptions{6, 4, 8, 0, false};
  EXPECT_EQ(Refusal([&] { LoadImageFile(PathOf("empty.raw"), load); }), "empty.raw holds no image");
}

}  // namespace
