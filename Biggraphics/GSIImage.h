#pragma once

// TGSIImage: the system's own gray-scale image and file format. A GSI file is a
// 512-byte header (no signature: the extension names the format) followed by
// byte-aligned rows, top row first, which end the file. Beside the pixels the
// image keeps a comment of up to 379 characters and, for 32-bit spectral
// images, a logical size and the depth the data stands for, while the stored
// size is padded to powers of two.

#include "Biggraphics.h"

#include <array>
#include <string>

constexpr int GSIHeaderSize = 512;
constexpr int GSICommentSize = 380;  // buffer bytes, terminator included

class TGSIImage : public TBigBitmap {
 public:
  TGSIImage();

  // From another TGSIImage: the pixels are shared as TBigBitmap::Assign does,
  // and the logical size, data format, saved flag and comment are copied.
  // From any other image only the pixels; the extra fields stay.
  void Assign(const TBigBitmap* source) override;

  // For pf32bit images with PadToPowerOfTwo the value becomes the logical
  // size, and the stored size the smallest power of two (at least 2) that
  // covers both it and the other side's stored size.
  void SetWidth(int width) override;
  void SetHeight(int height) override;

  // Reads a GSI file; an empty stream gives an empty image. Raises
  // EInvalidGraphic "GSI image is not valid" for a file shorter than its header
  // and rows, or larger than an image may be; the image is then unchanged.
  void LoadFromStream(TStream& stream) override;
  // Raises EInvalidGraphicOperation "Unssaportible Format" for depths GSI has
  // no form for (4 and 15 bits, empty images), and for images the 16-bit size
  // fields cannot hold.
  void SaveToStream(TStream& stream) override;

  std::string GetComment() const;
  // Keeps at most 379 characters.
  void SetComment(const std::string& comment);

  bool PadToPowerOfTwo = true;
  uint16_t LogicalHeight = 0;
  uint16_t LogicalWidth = 0;
  uint8_t DataFormat = pf8bit;
  uint8_t Saved = 0;

 private:
  std::array<char, GSICommentSize> CommentText{};
};

inline const char* const SInvalidGSI = "GSI image is not valid";
inline const char* const SUnsupportedFormat = "Unssaportible Format";

// True when the image is square and its side a power of two.
bool IsSquarePowerOfTwo(const TBigBitmap& image);
