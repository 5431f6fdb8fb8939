// TTiff as an object: assignment keeps the comment and a private copy of the
// black channel, and a failed load leaves the image as it was.

#include "Biggraphics/tiff/Tiff.h"
#include "TestImages.h"

#include <gtest/gtest.h>

namespace {

class Tiff : public TempDirTest {};

TEST_F(Tiff, AssignCopiesCommentAndBlackChannel) {
  TTiff source;
  MakePatterned(source, pf24bit, 4, 3);
  source.SetComment("cmyk picture");
  source.KChannel = std::make_unique<TBigBitmap>();
  MakePatterned(*source.KChannel, pf8bit, 4, 3, 9);
  TTiff copy;
  copy.Assign(&source);
  EXPECT_EQ(copy.GetComment(), "cmyk picture");
  EXPECT_EQ(Rows(copy), Rows(source));
  ASSERT_NE(copy.KChannel, nullptr);
  EXPECT_NE(copy.KChannel.get(), source.KChannel.get());
  EXPECT_EQ(Rows(*copy.KChannel), Rows(*source.KChannel));
  // The copy's black channel is its own: changing it leaves the source alone.
  const auto before = Rows(*source.KChannel);
  copy.KChannel->GetScanline(0)[0] ^= 0xFF;
  EXPECT_EQ(Rows(*source.KChannel), before);

  // From a plain bitmap only the pixels come; a TTiff source without black
  // channel clears it.
  TBigBitmap plain;
  MakePatterned(plain, pf8bit, 2, 2);
  copy.Assign(&plain);
  EXPECT_EQ(copy.GetComment(), "cmyk picture");
  TTiff rgb;
  MakePatterned(rgb, pf24bit, 2, 2);
  copy.Assign(&rgb);
  EXPECT_EQ(copy.KChannel, nullptr);
  EXPECT_EQ(copy.GetComment(), "");
}

TEST_F(Tiff, CommentKeepsAtMost380Bytes) {
  TTiff tiff;
  tiff.SetComment(std::string(500, 'x'));
  EXPECT_EQ(tiff.GetComment(), std::string(380, 'x'));
  tiff.SetComment("short");
  EXPECT_EQ(tiff.GetComment(), "short");
}

TEST_F(Tiff, FileRoundTripKeepsEverything) {
  TTiff tiff;
  MakePatterned(tiff, pf16bit, 33, 17);
  tiff.SetBitMask(0x0FF0);
  tiff.SetComment("saved and loaded");
  const std::string name = (Folder / "a.tif").string();
  tiff.SaveToFile(name);
  TTiff back;
  back.LoadFromFile(name);
  EXPECT_EQ(Rows(back), Rows(tiff));
  EXPECT_EQ(back.GetBitMask(), 0x0FF0u);
  EXPECT_EQ(back.GetComment(), "saved and loaded");
}

TEST_F(Tiff, FailedLoadKeepsThePicture) {
  TTiff tiff;
  MakePatterned(tiff, pf8bit, 5, 5);
  tiff.SetComment("kept");
  const auto before = Rows(tiff);
  const std::string name = (Folder / "bad.tif").string();
  {
    TFileStream bad(name, fmCreate);
    bad.WriteBuffer("II*\0\x08\0\0\0\x01\0", 10);
  }
  EXPECT_THROW(tiff.LoadFromFile(name), Exception);
  EXPECT_EQ(Rows(tiff), before);
  EXPECT_EQ(tiff.GetComment(), "kept");
}

}  // namespace
