/*
 * WriteImageData and ReadImageData move a TBigBitmap's pixel rows to and from a stream as bare
 * bytes, with no header. Writing packs each row only to whole bytes, top row first. Reading needs
 * the target's format, width and height set beforehand, passes over any bytes ahead of the rows,
 * and installs the format's usual palette. Both report through OnProgress: a start message, one
 * message per row, then a closing one.
 */
#include "Biggraphics.h"
#include "TestImages.h"

#include <gtest/gtest.h>

namespace {

class RawRowsTest : public TempDirTest {};

TEST_F(RawRowsTest, RowsAreByteAlignedTopRowFirst) {
  TBigBitmap image;
  // Ten 1-bit pixels fill one byte and two bits of a second, so each row is 2 bytes and three rows
  // make 6, with no padding to four bytes.
  MakePatterned(image, pf1bit, 10, 3);
  TMemoryStream stream;
  WriteImageData(image, stream);
  ASSERT_EQ(stream.Memory().size(), 6u);
  auto rows = Rows(image);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(stream.Memory()[2 * r], rows[r][0]);
    // Only the top two bits of the second byte hold pixels 8 and 9; the rest is padding and is not
    // compared.
    EXPECT_EQ(stream.Memory()[2 * r + 1] & 0xC0, rows[r][1]);
  }
}

TEST_F(RawRowsTest, ReadingSkipsAnyLeadingBytes) {
  struct Case {
    TPixelFormat Format;
    int Width;
    // Packed bytes per row: for example, 5 pixels at 4 bits are 20 bits, rounded up to 3 bytes.
    size_t RowBytes;
  } cases[] = {{pf1bit, 10, 2}, {pf4bit, 5, 3}, {pf8bit, 5, 5}, {pf16bit, 3, 6}, {pf24bit, 3, 9}, {pf32bit, 2, 8}};
  for (const Case& c : cases) {
    TBigBitmap image;
    MakePatterned(image, c.Format, c.Width, 3);
    TMemoryStream stream;
    // Six bytes ahead of the rows; reading from position 0 still returns the original rows.
    stream.Write("header", 6);
    WriteImageData(image, stream);
    ASSERT_EQ(stream.Memory().size(), 6 + 3 * c.RowBytes) << int{c.Format};

    TBigBitmap back;
    // The raw data carries no size or format, so the target is set up before reading.
    back.SetPixelFormat(c.Format);
    back.SetWidth(c.Width);
    back.SetHeight(3);
    stream.SetPosition(0);
    ReadImageData(back, stream);
    EXPECT_EQ(Rows(back), Rows(image)) << int{c.Format};
  }
}

TEST_F(RawRowsTest, ReadingSetsTheUsualPalette) {
  struct Case {
    TPixelFormat Format;
    size_t Entries;
  } cases[] = {{pf1bit, 2}, {pf8bit, 256}, {pf16bit, 256}};
  for (const Case& c : cases) {
    TBigBitmap image;
    MakePatterned(image, c.Format, 4, 2);
    TMemoryStream stream;
    WriteImageData(image, stream);
    stream.SetPosition(0);
    ReadImageData(image, stream);
    const TPalette* palette = image.GetPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->Entries.size(), c.Entries);
    EXPECT_EQ(palette->Entries.back().peGreen, 255);
    EXPECT_EQ(palette->Entries.front().peGreen, 0);
  }
}

TEST_F(RawRowsTest, AShortStreamIsAReadError) {
  TBigBitmap image;
  MakePatterned(image, pf8bit, 4, 4);
  // A 4x4 8-bit image needs 16 bytes; one fewer must throw EReadError.
  TMemoryStream stream(std::vector<uint8_t>(15));
  EXPECT_THROW(ReadImageData(image, stream), EReadError);
}

TEST_F(RawRowsTest, ProgressUsesTheSavingAndLoadingTexts) {
  TBigBitmap image;
  MakePatterned(image, pf8bit, 4, 3);
  std::vector<std::string> messages;
  std::vector<int> bottoms;
  image.OnProgress = [&](TGraphic&, TProgressStage, uint8_t, bool, const TRect& rect, const std::string& message) {
    messages.push_back(message);
    bottoms.push_back(rect.Bottom);
  };
  TMemoryStream stream;
  WriteImageData(image, stream);
  EXPECT_EQ(messages, (std::vector<std::string>{"Start Saving", "Saving...", "Saving...", "Saving...", "All Done"}));
  messages.clear();
  bottoms.clear();
  stream.SetPosition(0);
  ReadImageData(image, stream);
  EXPECT_EQ(messages.front(), "Start Loading");
  EXPECT_EQ(messages[1], "Loading...");
  EXPECT_EQ(messages.back(), "All Done");
  // Each row message's rectangle has Bottom set to the row just handled: message 1 is row 0,
  // message 3 is row 2.
  EXPECT_EQ(bottoms[1], 0);
  EXPECT_EQ(bottoms[3], 2);
}

}  // namespace
