#pragma once

// TTiff: a TBigBitmap read from or written as a TIFF file. Beside the pixels
// it keeps the file's description as a 380-byte comment and, for CMYK files,
// `KChannel`: an 8-bit gray image of the black ink (255 − K), because the
// colour image itself holds only what cyan, magenta and yellow give.

#include "Biggraphics.h"

#include <array>
#include <memory>
#include <string>

constexpr int TiffCommentSize = 380;

class TTiff : public TBigBitmap {
 public:
  TTiff();
  ~TTiff() override;

  // From a TTiff: the pixels as TBigBitmap::Assign, the comment and a copy of
  // its black channel. From any other image: the pixels only.
  void Assign(const TBigBitmap* source) override;

  // Reads the first image of a TIFF file (ReadTiff.h says which kinds). Raises
  // EInvalidGraphic or EInvalidGraphicOperation with the reader's texts; a file
  // that does not exist is "<name> is not a valid TIFF file". On failure the
  // image keeps its previous content.
  void LoadFromFile(const std::string& fileName) override;
  // The same for a TIFF held in a stream; `name` appears in the messages.
  void LoadTiffFromStream(TStream& stream, const std::string& name);

  // Writes the image as an uncompressed little-endian TIFF (Bmp2Tiff.h). The
  // TIFF starts at the stream's position 0.
  void SaveToStream(TStream& stream) override;

  // The comment up to its first zero byte.
  std::string GetComment() const;
  // Keeps at most 380 bytes; the rest of the buffer is zeroed.
  void SetComment(const std::string& comment);
  const std::array<char, TiffCommentSize>& CommentBuffer() const { return Comment; }
  std::array<char, TiffCommentSize>& CommentBuffer() { return Comment; }

  // The black channel of a CMYK image, or null.
  std::unique_ptr<TBigBitmap> KChannel;
  bool BigTiff = false;  // set by loading: the file has the BigTIFF layout
  bool MaskStored = false;  // set by loading: the file held a 16-bit display mask

 private:
  std::array<char, TiffCommentSize> Comment{};
};

inline const char* const STiffFilter = "TIFF 6.0 Images";
