#pragma once

// Reading the first image of a TIFF file (classic or BigTIFF) into a TTiff. The
// pixels come in strips or tiles, in one plane or one plane per sample,
// uncompressed or compressed with LZW, Deflate, PackBits (each with the
// horizontal predictor undone), JPEG (gray, RGB or YCbCr) or CCITT fax
// (bilevel). They are decoded one row of pieces at a time and the rows go to
// the reader of the image's kind:
//   bilevel      photometric 0/1, 1 bit           → pf1bit, white/black table
//   gray         photometric 0/1, 4, 8 or 16 bits → pf4bit, pf8bit, pf16bit
//   palette      photometric 3, 1, 4 or 8 bits    → the depth, the file's colour map
//   RGB          photometric 2, 8 or 16 bits      → pf24bit (16-bit samples rounded to 8)
//   CMYK         photometric 5, 8 bits            → pf24bit plus KChannel (pf8bit, 255 − K)
// Extra samples (alpha) after the gray or colour samples are stepped over.
// 16-bit samples are turned into host byte order. Everything else — other
// compressions, float or signed samples — is refused with a message that
// names what the file holds.

#include "ReadTiffTags.h"
#include "Tiff.h"

#include <string>

// Reads the first directory of `file` into `tiff`. Raises EInvalidGraphic or
// EInvalidGraphicOperation with the texts below; `tiff` is then unchanged.
void ReadTiffImage(TTiff& tiff, const TFileTiff& file);

// "<" + name + "> is not a valid TIFF file"
std::string InvalidTiffText(const std::string& name);

inline const char* const STagPhotometric = "Error reading tag Photometric interpretation";
inline const char* const SEvalPhotometric = "Error evaluating Photometric interpretation: ";
inline const char* const STagBitsPerSample = "Error reading tag Bits Per Sample";
inline const char* const STagImageWidth = "Error reading tag Image Width";
inline const char* const STagImageHeight = "Error reading tag Image Height";
inline const char* const STagColorMap = "Error reading tag Color Table Offset";
inline const char* const SCompressionNotSupported = "Compression is not supported";
inline const char* const SStripShortRead = "Count <> PStrpInfo^.StripByteCounts";
inline const char* const SGrayBits = "Error: Bits Per Sample not 4,8 or 16";
inline const char* const SRgbBits = "Error: Bits Per Sample (RGB) not 8";
inline const char* const SCmykBits = "Error: Bits Per Sample (CMYK) not 8";
inline const char* const STableTooSmall = "Number color in Table < 1";
inline const char* const STableTooLarge = "Number color in Table > 256";
inline const char* const SOutOfMemory = "Out Of Memory ";
// Texts of this reader's own checks.
inline const char* const SPaletteBits = "Error: Bits Per Sample (Palette) not 1,4 or 8";
inline const char* const SStripTable = "Strip offsets and byte counts are missing or do not match";
inline const char* const SStripTooShort = "Strip data is shorter than the image";
inline const char* const SLzwCorrupt = "LZW data is corrupt";
inline const char* const SPredictorNotSupported = "Predictor is not supported";
inline const char* const SPackBitsCorrupt = "PackBits data is corrupt";
inline const char* const SDeflateCorrupt = "Deflate data is corrupt";
inline const char* const SFaxCorrupt = "Fax data is corrupt";
inline const char* const SJpegCorrupt = "JPEG data in the TIFF file is corrupt";
inline const char* const SFaxNotBilevel = "Fax compression needs a bilevel image";
inline const char* const SJpegKind = "JPEG compression needs 8-bit gray or RGB samples";
inline const char* const SYCbCrPlanes = "YCbCr in separate planes is not supported";
inline const char* const SSampleFormatNotSupported = "Only unsigned integer samples are supported";
inline const char* const SFloatSamples = "Floating-point samples are not supported";
inline const char* const SSignedSamples = "Signed integer samples are not supported";
inline const char* const STileSize = "Tile size is not valid";
inline const char* const STileTable = "Tile offsets and byte counts are missing or do not match";
inline const char* const SSamplesNotSupported = "Samples Per Pixel do not fit the image kind";
