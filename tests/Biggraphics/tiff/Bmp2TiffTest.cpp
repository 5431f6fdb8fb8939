// The TIFF writer: the layout of each kind byte by byte (the offsets every
// reader of our files relies on), round trips through the reader, and what
// libtiff's own tools make of the files.

#include "Biggraphics/tiff/Bmp2Tiff.h"
#include "Biggraphics/tiff/ReadTiffTags.h"
#include "Biggraphics/tiff/Tiff.h"
#include "TestImages.h"
#include "TiffFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Little-endian readers, since the writer's files begin with "II"; at() throws on a read past the
// end of the file.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8); }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return U16(b, at) | uint32_t{U16(b, at + 2)} << 16; }

// The directory as tag → (type, count, value field).
struct TField {
  uint16_t Type;
  uint32_t Count;
  uint32_t Value;
};
// Reads only the first directory of a classic little-endian file: its offset at 4, a 16-bit entry
// count, then 12-byte entries of tag, type, count and value field. A single type-3 value is read
// from the field's first two bytes; every other field is read as 32 bits, which is an offset
// whenever the values live elsewhere.
std::map<uint16_t, TField> Directory(const std::vector<uint8_t>& file, std::vector<uint16_t>* order = nullptr) {
  std::map<uint16_t, TField> fields;
  const uint32_t at = U32(file, 4);
  const int n = U16(file, at);
  for (int i = 0; i < n; ++i) {
    const size_t e = at + 2 + size_t(i) * 12;
    const uint16_t type = U16(file, e + 2);
    const uint32_t count = U32(file, e + 4);
    fields[U16(file, e)] = {type, count, type == 3 && count == 1 ? U16(file, e + 8) : U32(file, e + 8)};
    if (order != nullptr) order->push_back(U16(file, e));
  }
  // Together these pin down the writer's layout: exactly one directory, and it closes the file.
  EXPECT_EQ(U32(file, at + 2 + size_t(n) * 12), 0u) << "next directory offset";
  EXPECT_EQ(at + 2 + size_t(n) * 12 + 4, file.size()) << "the directory ends the file";
  return fields;
}

class Bmp2Tiff : public TempDirTest {
 protected:
  // Writes into a memory stream, so the tests inspect the bytes without touching the disk.
  std::vector<uint8_t> Write(TTiff& tiff) {
    TMemoryStream stream;
    WriteTiff(tiff, stream);
    return stream.Memory();
  }
  std::unique_ptr<TTiff> Read(const std::vector<uint8_t>& file) {
    auto tiff = std::make_unique<TTiff>();
    // The byte stream reads straight from the vector, which outlives the load because it belongs
    // to the caller.
    TByteStream stream(file.data(), static_cast<int64_t>(file.size()));
    tiff->LoadTiffFromStream(stream, "t.tif");
    return tiff;
  }
  void Gray(TTiff& tiff, int width, int height) {
    MakePatterned(tiff, pf8bit, width, height);
    tiff.SetPalette(CreateGrayPalette());
  }
};

TEST_F(Bmp2Tiff, SmallGrayIsOneStripAfterTheFixedParts) {
  TTiff tiff;
  // 100 × 50 gray bytes make 5000 bytes, few enough for a single strip of all 50 rows.
  Gray(tiff, 100, 50);
  tiff.SetComment("hello");
  std::vector<uint8_t> file = Write(tiff);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 2), "II");
  EXPECT_EQ(U16(file, 2), 42);
  std::vector<uint16_t> order;
  auto d = Directory(file, &order);
  EXPECT_EQ(order, (std::vector<uint16_t>{256, 257, 258, 259, 262, 270, 273, 277, 278, 279, 282, 283, 296, 305}));
  EXPECT_EQ(d[273].Value, 414u);  // 8 header + 8 + 8 resolutions + 10 software + 380 description
  EXPECT_EQ(d[279].Value, 5000u);
  EXPECT_EQ(d[278].Value, 50u);
  EXPECT_EQ(d[262].Value, 1u);
  EXPECT_EQ(d[282].Value, 8u);
  // Entry 282's rational sits right after the header as numerator 877 and denominator 10, and
  // entry 283's follows 8 bytes later at 16.
  EXPECT_EQ(U32(file, 8), 877u);
  EXPECT_EQ(U32(file, 12), 10u);
  EXPECT_EQ(d[283].Value, 16u);
  // The software text fills 24 to 34, after both rationals, and the 380-byte description area
  // starts at 34.
  EXPECT_EQ(std::string(file.begin() + 24, file.begin() + 34), "TESK  WUZ!");
  // The Software tag names a terminated copy, just ahead of the directory.
  EXPECT_EQ(d[305].Count, 11u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + d[305].Value)), "TESK  WUZ!");
  EXPECT_EQ(d[270].Value, 34u);
  EXPECT_EQ(d[270].Count, 6u);  // "hello" and its terminator; the 380 bytes stay
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 34)), "hello");
  EXPECT_EQ(d[296].Value, 2u);
  // Rows are stored top first, so the strip's first 100 bytes are the image's first row.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 414, file.begin() + 514), Rows(tiff)[0]);
}

TEST_F(Bmp2Tiff, LargerGrayIsCutIntoStripsOfAbout8K) {
  TTiff tiff;
  // Each row is 1000 bytes, so 8 rows make an 8000-byte strip; 100 rows give 12 full strips and a
  // 13th of 4 rows, 4000 bytes.
  Gray(tiff, 1000, 100);
  std::vector<uint8_t> file = Write(tiff);
  auto d = Directory(file);
  EXPECT_EQ(d[278].Value, 8u);
  ASSERT_EQ(d[273].Count, 13u);
  ASSERT_EQ(d[279].Count, 13u);
  for (uint32_t i = 0; i < 13; ++i) {
    EXPECT_EQ(U32(file, d[273].Value + 4 * i), 414 + i * 8000);
    EXPECT_EQ(U32(file, d[279].Value + 4 * i), i < 12 ? 8000u : 4000u);
  }
  // The arrays follow the strips.
  EXPECT_EQ(d[273].Value, 414u + 100000u);
  // The counts array follows 13 × 4 = 52 bytes after the offsets array.
  EXPECT_EQ(d[279].Value, 414u + 100000u + 52u);
}

TEST_F(Bmp2Tiff, ColouredPaletteWritesTheColourMap) {
  TTiff tiff;
  MakePatterned(tiff, pf8bit, 30, 20);
  auto palette = CreateGrayPalette();
  // A single non-gray entry is enough to make the writer store a colour map instead of a gray
  // ramp.
  palette->Entries[7] = {255, 0, 0, 0};
  tiff.SetPalette(std::move(palette));
  std::vector<uint8_t> file = Write(tiff);
  std::vector<uint16_t> order;
  auto d = Directory(file, &order);
  // Two entries more than the gray file: the colour map (320) and 254.
  EXPECT_EQ(order.size(), 16u);
  EXPECT_EQ(d[262].Value, 3u);
  EXPECT_EQ(d[320].Value, 8u);
  EXPECT_EQ(d[320].Count, 768u);
  // The map at offset 8 holds 256 reds, then 256 greens, then 256 blues, each scaled by 256: red
  // 255 becomes 65280, gray 9 becomes 2304, and the greens start at 8 + 512.
  EXPECT_EQ(U16(file, 8 + 2 * 7), 65280);        // red 7
  EXPECT_EQ(U16(file, 8 + 512 + 2 * 7), 0);      // green 7
  EXPECT_EQ(U16(file, 8 + 2 * 9), 9 * 256);      // red 9, a gray entry
  // The 1536-byte map pushes back the rationals, the software text and the description area by
  // that much.
  EXPECT_EQ(d[273].Value, 8u + 1536 + 8 + 8 + 10 + 380);
  EXPECT_EQ(d[279].Value, 600u);
  EXPECT_EQ(d[278].Value, 20u);
  EXPECT_EQ(d[254].Value, 0u);
}

TEST_F(Bmp2Tiff, SixteenBitPutsTheMaskAheadOfTheComment) {
  TTiff tiff;
  MakePatterned(tiff, pf16bit, 10, 4);
  tiff.SetBitMask(0x0FF0);
  tiff.SetComment("sixteen");
  std::vector<uint8_t> file = Write(tiff);
  std::vector<uint16_t> order;
  auto d = Directory(file, &order);
  EXPECT_EQ(order.size(), 15u);
  // The mask is stored little-endian, so 0x0FF0 becomes F0 0F 00 00.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 8, file.begin() + 12), (std::vector<uint8_t>{0xF0, 0x0F, 0, 0}));
  // The description starts at the mask and ends at the comment's terminator.
  EXPECT_EQ(d[270].Value, 8u);
  // 4 mask bytes, then "sixteen" and its terminator.
  EXPECT_EQ(d[270].Count, 4u + 8u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 12)), "sixteen");
  EXPECT_EQ(d[258].Value, 16u);
  // The first rational follows 8 + 4 mask bytes + 380 description bytes = 392.
  EXPECT_EQ(d[282].Value, 392u);
  EXPECT_EQ(std::string(file.begin() + 414, file.begin() + 424), "TESK  WUZ!");  // after the six unused bytes
  EXPECT_EQ(d[273].Value, 424u);

  // The reader splits the description back into mask and comment.
  auto back = Read(file);
  EXPECT_EQ(back->GetBitMask(), 0x0FF0u);
  EXPECT_EQ(back->GetComment(), "sixteen");
  EXPECT_EQ(Rows(*back), Rows(tiff));
}

// Files of the earlier layout (description at 12 holding the comment alone,
// the mask at 8 outside it) and long comments of the current one read back whole.
TEST_F(Bmp2Tiff, SixteenBitDescriptionLayoutsReadBack) {
  TTiff tiff;
  MakePatterned(tiff, pf16bit, 6, 3);
  tiff.SetBitMask(0x03FF);
  // The longest comment and its terminator fill the whole comment area.
  const std::string longest(TiffCommentSize - 1, 'c');
  tiff.SetComment(longest);
  std::vector<uint8_t> file = Write(tiff);
  auto back = Read(file);
  EXPECT_EQ(back->GetBitMask(), 0x03FFu);
  EXPECT_EQ(back->GetComment(), longest);

  tiff.SetComment("earlier layout");
  file = Write(tiff);
  const size_t directory = U32(file, 4);
  // Rewrites entry 270 in place to the earlier layout: offset 12, just past the mask, and count 15
  // for "earlier layout" with its terminator, with both 32-bit fields written low byte first.
  for (size_t i = 0, e = directory + 2; i < U16(file, directory); ++i, e += 12) {
    if (U16(file, e) != 270) continue;
    const uint32_t count = 15, at = 12;
    for (int i = 0; i < 4; ++i) {
      file[e + 4 + i] = static_cast<uint8_t>(count >> (8 * i));
      file[e + 8 + i] = static_cast<uint8_t>(at >> (8 * i));
    }
  }
  back = Read(file);
  EXPECT_EQ(back->GetBitMask(), 0x03FFu);
  EXPECT_EQ(back->GetComment(), "earlier layout");
}

TEST_F(Bmp2Tiff, RgbAndCmykLayouts) {
  TTiff rgb;
  MakePatterned(rgb, pf24bit, 5, 3);
  rgb.SetComment("rgb picture");
  std::vector<uint8_t> file = Write(rgb);
  auto d = Directory(file);
  EXPECT_EQ(d.size(), 16u);
  // Without a mask the description starts right at 8, so the first rational lands at 8 + 380 =
  // 388.
  EXPECT_EQ(d[270].Value, 8u);
  EXPECT_EQ(d[282].Value, 388u);
  // A text of up to 4 bytes sits in the entry itself.
  TTiff shortText;
  MakePatterned(shortText, pf24bit, 5, 3);
  shortText.SetComment("abc");
  auto s = Directory(Write(shortText));
  EXPECT_EQ(s[270].Count, 4u);
  // Read little-endian, the bytes 'a', 'b', 'c', 0 give 0x00636261.
  EXPECT_EQ(s[270].Value, 0x00636261u);
  EXPECT_EQ(Read(Write(shortText))->GetComment(), "abc");
  EXPECT_EQ(d[258].Count, 3u);
  // Three 16-bit sample sizes need 6 bytes, too many for the entry, so they sit at 388 + 16 = 404,
  // which moves the software text to 410 and the strip to 420.
  EXPECT_EQ(d[258].Value, 404u);
  EXPECT_EQ(U16(file, 404), 8);
  EXPECT_EQ(std::string(file.begin() + 410, file.begin() + 420), "TESK  WUZ!");
  EXPECT_EQ(d[273].Value, 420u);
  EXPECT_EQ(d[284].Value, 1u);
  // Pixels go out as red, green, blue.
  const uint8_t* px = static_cast<const TTiff&>(rgb).GetScanline(0);
  // The image stores each pixel's bytes in the reverse of that order, so the first byte written is
  // the stored third one.
  EXPECT_EQ(file[420], px[2]);
  EXPECT_EQ(file[422], px[0]);

  TTiff cmyk;
  MakePatterned(cmyk, pf24bit, 5, 3);
  cmyk.KChannel = std::make_unique<TBigBitmap>();
  MakePatterned(*cmyk.KChannel, pf8bit, 5, 3, 7);
  file = Write(cmyk);
  d = Directory(file);
  // The black channel turns entry 262 to 5 and the sample count to 4; the four sample sizes take 8
  // bytes, moving the software text to 412 and the strip to 422.
  EXPECT_EQ(d.size(), 16u);
  EXPECT_EQ(d[262].Value, 5u);
  EXPECT_EQ(d[277].Value, 4u);
  EXPECT_EQ(d[258].Count, 4u);
  EXPECT_EQ(std::string(file.begin() + 412, file.begin() + 422), "TESK  WUZ!");
  EXPECT_EQ(d[273].Value, 422u);
  const uint8_t* c = static_cast<const TTiff&>(cmyk).GetScanline(0);
  const uint8_t* k = static_cast<const TBigBitmap&>(*cmyk.KChannel).GetScanline(0);
  // Every sample goes out as 255 minus its value: the three colour bytes in reversed order, then
  // the black channel's byte.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 422, file.begin() + 426),
            (std::vector<uint8_t>{static_cast<uint8_t>(255 - c[2]), static_cast<uint8_t>(255 - c[1]),
                                  static_cast<uint8_t>(255 - c[0]), static_cast<uint8_t>(255 - k[0])}));
}

TEST(Bmp2TiffStrips, CountsFollowTheEstimate) {
  struct {
    int Height;
    int64_t N;
    int Rows, Count;
  } cases[] = {{50, 0, 50, 1}, {100, 12, 8, 13}, {7, 100, 1, 7}, {10, 3, 3, 4}};
  for (const auto& c : cases) {
    TTiffStrips s = TiffStrips(c.Height, c.N);
    EXPECT_EQ(s.RowsPerStrip, c.Rows) << c.Height << " " << c.N;
    EXPECT_EQ(s.Count, c.Count) << c.Height << " " << c.N;
  }
}

// Every kind the writer makes reads back to the same pixels, palette and extras.
struct TRoundTripCase {
  const char* Label;
  TPixelFormat Format;
  bool Black;
  bool Coloured;
};

class Bmp2TiffRoundTrip : public Bmp2Tiff, public ::testing::WithParamInterface<TRoundTripCase> {};

TEST_P(Bmp2TiffRoundTrip, ReadsBackTheSame) {
  const auto& c = GetParam();
  TTiff tiff;
  // The odd width of 37 leaves spare bits at the end of each 1-bit row, which Rows masks off.
  MakePatterned(tiff, c.Format, 37, 300);
  if (c.Format == pf8bit) {
    auto palette = CreateGrayPalette();
    if (c.Coloured) palette->Entries[3] = {1, 2, 3, 0};
    tiff.SetPalette(std::move(palette));
  }
  if (c.Format == pf1bit) tiff.SetPalette(Create1BitPalette());
  if (c.Black) {
    tiff.KChannel = std::make_unique<TBigBitmap>();
    MakePatterned(*tiff.KChannel, pf8bit, 37, 300, 5);
  }
  // The last of the 380 bytes becomes the text's terminator.
  tiff.SetComment(std::string(380, 'c'));
  tiff.SetBitMask(0x3FF);
  auto back = Read(Write(tiff));
  EXPECT_EQ(back->GetPixelFormat(), c.Format);
  EXPECT_EQ(Rows(*back), Rows(tiff));
  EXPECT_EQ(back->GetComment(), std::string(379, 'c'));
  if (c.Format == pf16bit) {
    EXPECT_EQ(back->GetBitMask(), 0x3FFu);
  }
  if (c.Format != pf24bit) {
    std::vector<uint32_t> a, b;
    // Colours are compared as packed red, green and blue, leaving the fourth byte out.
    for (auto q : tiff.ColorTable()) a.push_back(q.rgbRed << 16 | q.rgbGreen << 8 | q.rgbBlue);
    for (auto q : back->ColorTable()) b.push_back(q.rgbRed << 16 | q.rgbGreen << 8 | q.rgbBlue);
    EXPECT_EQ(a, b);
  }
  // A black channel comes back only when one was written.
  ASSERT_EQ(back->KChannel != nullptr, c.Black);
  if (c.Black) {
    EXPECT_EQ(Rows(*back->KChannel), Rows(*tiff.KChannel));
  }
}

const TRoundTripCase RoundTrips[] = {{"Bilevel", pf1bit, false, false}, {"Gray8", pf8bit, false, false},
                                     {"Palette8", pf8bit, false, true},  {"Gray16", pf16bit, false, false},
                                     {"Rgb", pf24bit, false, false},     {"Cmyk", pf24bit, true, false}};

INSTANTIATE_TEST_SUITE_P(Kinds, Bmp2TiffRoundTrip, ::testing::ValuesIn(RoundTrips),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST_F(Bmp2Tiff, BilevelFollowsWhichColourIsBlack) {
  TTiff tiff;
  MakePatterned(tiff, pf1bit, 9, 2);
  auto palette = Create1BitPalette();
  // Index 0 is now white, so the writer has to change entry 262 from 1 to 0 while keeping the
  // pixel bits, and the reader has to give back a white first entry.
  std::swap(palette->Entries[0], palette->Entries[1]);  // 0 = white
  tiff.SetPalette(std::move(palette));
  std::vector<uint8_t> file = Write(tiff);
  auto d = Directory(file);
  EXPECT_EQ(d[262].Value, 0u);
  EXPECT_EQ(d[258].Value, 1u);
  auto back = Read(file);
  EXPECT_EQ(back->ColorTable()[0].rgbRed, 255);
  EXPECT_EQ(Rows(*back), Rows(tiff));
}

TEST_F(Bmp2Tiff, RefusesWhatItCannotHold) {
  TTiff empty;
  TMemoryStream stream;
  // An image without pixels and a 32-bit image are both refused, and the stream's size of 0 shows
  // that neither wrote anything before refusing.
  EXPECT_THROW(WriteTiff(empty, stream), EInvalidGraphicOperation);
  TTiff spectral;
  MakePatterned(spectral, pf32bit, 4, 4);
  EXPECT_THROW(WriteTiff(spectral, stream), EInvalidGraphicOperation);
  EXPECT_EQ(stream.GetSize(), 0);
}

// libtiff's tools read what we write without a word on standard error.
TEST_F(Bmp2Tiff, LibtiffToolsReadOurFiles) {
  // The test is skipped where either tool cannot be found.
  if (std::system("command -v tiffinfo >/dev/null 2>&1 && command -v tiffcp >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "libtiff-tools not installed";
  for (const auto& c : RoundTrips) {
    SCOPED_TRACE(c.Label);
    TTiff tiff;
    MakePatterned(tiff, c.Format, 300, 90);
    if (c.Format == pf8bit) {
      auto palette = CreateGrayPalette();
      if (c.Coloured) palette->Entries[3] = {1, 2, 3, 0};
      tiff.SetPalette(std::move(palette));
    }
    if (c.Black) {
      tiff.KChannel = std::make_unique<TBigBitmap>();
      MakePatterned(*tiff.KChannel, pf8bit, 300, 90, 5);
    }
    tiff.SetComment("written by the test");
    const std::string name = (Folder / "ours.tif").string();
    const std::string copy = (Folder / "copy.tif").string();
    // Each tool's standard error goes to err.txt, so an empty file means libtiff had nothing to
    // report.
    const std::string err = (Folder / "err.txt").string();
    tiff.SaveToFile(name);
    auto errors = [&] {
      std::vector<uint8_t> bytes = ReadFileBytes(err);
      return std::string(bytes.begin(), bytes.end());
    };
    // A 16-bit description starts with the binary mask, which libtiff
    // reports as a warning about the tag and reads on.
    auto expectClean = [&] {
      if (c.Format == pf16bit)
        EXPECT_EQ(errors().find("Error"), std::string::npos) << errors();
      else
        EXPECT_EQ(errors(), "");
    };
    ASSERT_EQ(std::system(("tiffinfo -D " + name + " >/dev/null 2>" + err).c_str()), 0);
    expectClean();
    // tiffcp re-encodes the pixels with LZW, so reading the copy back checks our LZW decoding
    // against libtiff's encoder as well.
    ASSERT_EQ(std::system(("tiffcp -c lzw " + name + " " + copy + " 2>" + err).c_str()), 0);
    expectClean();
    // libtiff's LZW copy reads back to our pixels.
    TTiff back;
    back.LoadFromFile(copy);
    EXPECT_EQ(Rows(back), Rows(tiff));
  }
}

}  // namespace
