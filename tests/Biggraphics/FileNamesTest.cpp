/*
 * Checks the file-name helpers: ProposedFileName turns a window title into a name stem,
 * FileExtension returns the extension of a path's last component, OpenableExtension accepts the
 * listed upper-case image extensions, and FilterExtension takes the extension out of a dialog
 * filter string.
 */
#include "Biggraphics/FileNames.h"
#include "Biggraphics/ImageFiles.h"

#include <gtest/gtest.h>

TEST(FileNamesTest, ProposedNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"photo.gsi", "photo_"},
      {"a[1].bmp", "a_1__"},
      {"Scan.BMP", "Scan_"},
      {"x.bmp.BMP", "x__"},
      {"By Fragmet Extraction", "By Fragmet Extraction"},
      {"a:b|c?d;e<f>g\\h", "a_b_c_d_e_f_g_h"},
  };
  for (const auto& [title, proposed] : cases) EXPECT_EQ(ProposedFileName(title), proposed) << title;
}

TEST(FileNamesTest, Extensions) {
  EXPECT_EQ(FileExtension("/a.b/c"), "");
  EXPECT_EQ(FileExtension("/a/c.TIFF"), ".TIFF");
  for (const char* extension : {".BMP", ".GSI", ".TIF", ".TIFF", ".JPG", ".JPEG", ".RAW"})
    EXPECT_TRUE(OpenableExtension(extension)) << extension;
  // The match is case sensitive, so ".bmp" is refused, and a prefix such as ".GS" is not enough.
  for (const char* extension : {".PNG", "", ".bmp", ".GS"}) EXPECT_FALSE(OpenableExtension(extension)) << extension;
}

TEST(FileNamesTest, FilterExtensions) {
  // The expected extension is the name after the first "*." in the pattern, so the parenthesised
  // description in the RAW case is skipped, while "(*)" and "(*.*)" name no extension and give "".
  const std::pair<const char*, const char*> cases[] = {
      {"Bitmaps (*.bmp)", "bmp"},
      {"JPEG (*.jpg *.jpeg)", "jpg"},
      {"RAW (image data without any header) (*.raw)", "raw"},
      {"RAW Data (*)", ""},
      {"Everything (*.*)", ""},
      {"", ""},
  };
  for (const auto& [filter, extension] : cases) EXPECT_EQ(FilterExtension(filter), extension) << filter;
}
