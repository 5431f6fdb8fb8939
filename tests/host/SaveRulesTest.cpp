/*
 * Table-driven checks of three save rules: the title and file filter the save dialog gets for a
 * pixel format and CMYK flag, what a chosen file name leads to (writing, a refusal or a JPEG
 * quality question), and whether saving moves the window to the new name. Each row of a case table
 * goes through the rule function, and a failure prints the row's inputs.
 */
#include "SaveRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The 8-bit and 24-bit rows are compared with this one string, so it must match character for
// character, including the order of its five entries.
const std::string PictureFilter =
    "Bitmaps (*.bmp);;Gray-Scale Image (*.gsi);;JPEG (*.jpg);;TIFF (*.tif);;RAW (image data without any header) (*.raw)";

TEST(SaveRulesTest, DialogOffersWhatCanHoldTheImage) {
  struct TCase {
    TPixelFormat Format;
    bool Cmyk;
    const char* Filter;  // null: the dialog's own
    std::string Title;
  };
  const TCase cases[] = {
      {pf32bit, false, "Gray-Scale Image (*.gsi);;RAW (image data without any header) (*.raw)", "Saving : Spectrum"},
      {pf24bit, true, "TIFF (*.tif);;RAW (image data without any header) (*.raw)", "Saving : CMYK Picture"},
      {pf8bit, false, PictureFilter.c_str(), "Saving : Picture"},
      {pf24bit, false, PictureFilter.c_str(), "Saving : Picture"},
      {pf1bit, false, nullptr, "Save As"},
      {pf16bit, false, nullptr, "Save As"},
      // A spectrum stays a spectrum whatever the caller says of a black plane.
      {pf32bit, true, "Gray-Scale Image (*.gsi);;RAW (image data without any header) (*.raw)", "Saving : Spectrum"},
  };
  for (const TCase& c : cases) {
    const TSaveChoice choice = SaveChoiceFor(c.Format, c.Cmyk);
    EXPECT_EQ(choice.Title, c.Title) << c.Format << " " << c.Cmyk;
    // A null expected filter means the dialog keeps its own list, so the returned pointer itself
    // must be null rather than some empty string.
    if (c.Filter == nullptr)
      EXPECT_EQ(choice.Filter, nullptr) << c.Format;
    else
      EXPECT_STREQ(choice.Filter, c.Filter) << c.Format << " " << c.Cmyk;
  }
}

// Extensions match regardless of case (.BMP, .Tif and .JPG are accepted) but must be exact, so
// .tiff and .jpeg are refused. The last row shows that only the final path component counts: a
// directory named x.bmp does not give the file a an extension.
TEST(SaveRulesTest, ChosenNameDecidesWhatIsWritten) {
  struct TCase {
    const char* Name;
    TPixelFormat Format;
    TSaveAction Action;
  };
  const TCase cases[] = {
      {"/tmp/a.gsi", pf8bit, TSaveAction::Write},
      {"/tmp/a.BMP", pf24bit, TSaveAction::Write},
      {"/tmp/a.raw", pf16bit, TSaveAction::Write},
      {"/tmp/a.tif", pf8bit, TSaveAction::Write},
      {"/tmp/a.Tif", pf1bit, TSaveAction::RefuseOneBitTiff},
      {"/tmp/a.jpg", pf8bit, TSaveAction::AskJpegQuality},
      {"/tmp/a.JPG", pf24bit, TSaveAction::AskJpegQuality},
      // Only the five extensions of the save dialog are written.
      {"/tmp/a.tiff", pf8bit, TSaveAction::RefuseExtension},
      {"/tmp/a.jpeg", pf8bit, TSaveAction::RefuseExtension},
      {"/tmp/a.png", pf8bit, TSaveAction::RefuseExtension},
      {"/tmp/a", pf8bit, TSaveAction::RefuseExtension},
      {"/tmp/x.bmp/a", pf8bit, TSaveAction::RefuseExtension},
  };
  for (const TCase& c : cases) EXPECT_EQ(SaveActionFor(c.Name, c.Format), c.Action) << c.Name;
}

// /tmp/raw.bmp checks that the extension decides, not the word raw appearing in the name.
TEST(SaveRulesTest, OnlyRawFilesKeepTheOldName) {
  EXPECT_FALSE(SaveRenames("/tmp/a.raw"));
  EXPECT_FALSE(SaveRenames("/tmp/a.RAW"));
  for (const char* name : {"/tmp/a.gsi", "/tmp/a.bmp", "/tmp/a.tif", "/tmp/a.jpg", "/tmp/raw.bmp"})
    EXPECT_TRUE(SaveRenames(name)) << name;
}

}  // namespace
