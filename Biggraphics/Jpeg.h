#pragma once

// TJPEGImage: JPEG files through libjpeg. Gray files load as pf8bit with the
// gray palette, colour files as pf24bit. Saving takes a quality of 1 … 100;
// loading sets CompressionQuality to an estimate of the quality the file was
// written with, which the open dialog's preview shows.

#include "Biggraphics.h"

#include <cstdint>
#include <string>
#include <vector>

class TJPEGImage : public TBigBitmap {
 public:
  TJPEGImage();

  // Reads a JPEG file from the stream's position to its end; an empty stream
  // gives an empty image. Raises EInvalidGraphic with libjpeg's text for
  // corrupt data, also for data that ends early ("Premature end of JPEG
  // file"), for CMYK files and for sizes the data cannot fill ("JPEG data is
  // too short for its image size"); the image is then unchanged.
  void LoadFromStream(TStream& stream) override;
  // Writes the image with CompressionQuality: gray images (8-bit with a gray
  // palette, 16-bit through the bit mask) as one-component files, all others
  // as colour. Raises EInvalidGraphicOperation for an empty or 32-bit image
  // and for a quality outside 1 … 100.
  void SaveToStream(TStream& stream) override;

  int CompressionQuality = 50;
  bool Grayscale = false;  // set by loading: the file has one component
};

// The estimated quality of JPEG data whose luminance table was made by
// scaling the standard table (what libjpeg and most writers do): the quality
// whose scaled table is nearest. 0 when the data holds no table.
int EstimateJpegQuality(const uint16_t (&luminance)[64]);

// Decodes one JPEG-compressed strip or tile of a TIFF file: an abbreviated
// stream whose tables may come from the file's JPEGTables. Gives `rows` rows of
// `width` pixels of `components` 8-bit samples (1 gray, 3 RGB) at `out`, one
// row after the other. Three-component data is YCbCr (as libjpeg assumes, with
// any subsampling) unless `rgb` says it holds RGB. Raises EInvalidGraphic with
// libjpeg's text, or when the stream's size or components do not fit.
void DecodeJpegPiece(const std::vector<uint8_t>& tables, const uint8_t* data, size_t size, bool rgb, int components,
                     int width, int rows, uint8_t* out);

// The most bytes a JPEG piece of `size` bytes is taken to give with
// `components` samples per pixel; larger pieces are refused before anything
// is allocated.
uint64_t MaxJpegPieceBytes(uint64_t size, int components);

// The text of the open dialog's preview for a JPEG file.
std::string JpegQualityText(int quality);

inline const char* const SJpegSize = "JPEG image size is not valid";
inline const char* const SJpegTooShort = "JPEG data is too short for its image size";
inline const char* const SJpegPieceSize = "JPEG data does not fit its strip or tile";
inline const char* const SJpegCmyk = "CMYK JPEG files are not supported";
inline const char* const SJpegEmpty = "Cannot write an empty image as JPEG";
inline const char* const SJpeg32Bit = "Cannot write 32-bit images as JPEG";
inline const char* const SJpegQuality = "JPEG quality must be 1 to 100";
