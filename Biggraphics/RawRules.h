#pragma once

// The checks of a RAW import, without a window: what one row of the file
// takes, where a header ends, whether a grid of frames fits the file, and the
// cutting of the grid into frames. The import dialog and teskcli share them, so
// both refuse the same geometries with the same texts. All sizes are 64-bit:
// products of user numbers overflow 32 bits long before they reach a file size.

#include "Biggraphics/Biggraphics.h"
#include "Biggraphics/RAW.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

inline const char* const SImageBiggerThanFile = "Specified Image is biger then file";
inline const char* const SGuessLargerThanFile = "Specified image is larger then file";
inline const char* const SImageSmallerThanFile = "Selected Image is Smaller than file!\rOpen?";
inline const char* const SRawReadFailed = "Oupps-ss!";
inline const char* const STooManyFrames = "Too many frames: at most 16384";

// Every frame becomes an image with a handle of its own; the handles of the
// process are fewer than 65536, and the windows keep three quarters of them.
inline constexpr int64_t RawMaxFrames = 16384;

// The depths the dialog offers, by item: "1", "7", "8", "12", "16", "24", "32".
// Any other index counts as 8.
int RawDepthBits(int index);

// The file as the user describes it: a grid of Columns × Rows frames of
// Width × Height pixels, after Header bytes.
struct TRawGeometry {
  int64_t Width = 0;
  int64_t Height = 0;
  int64_t Columns = 1;
  int64_t Rows = 1;
  int Bits = 8;
  int64_t Header = 0;
};

// The bytes of the whole grid's rows, or nullopt when the grid is larger than
// any image may be (a side beyond 2^31 − 1 pixels, more than MaxImagePixels).
std::optional<int64_t> RawGridBytes(const TRawGeometry& geometry);

// The header that puts the grid's rows at the end of a file of `fileSize`
// bytes; nullopt when the rows alone are larger than the file.
std::optional<int64_t> GuessRawHeader(int64_t fileSize, const TRawGeometry& geometry);

enum class TRawFit { Fits, BiggerThanFile, TooManyFrames };
// Whether the grid can be read from a file of `fileSize` bytes (−1: missing):
// sizes and counts positive, at most RawMaxFrames frames, header and rows
// inside the file.
TRawFit CheckRawGeometry(int64_t fileSize, const TRawGeometry& geometry);
// The text that refuses a geometry, or null when it fits.
const char* RawFitText(TRawFit fit);
// Header and rows end before the file does (the question before reading).
bool RawSmallerThanFile(int64_t fileSize, const TRawGeometry& geometry);

// Cuts `grid` into columns × rows frames, numbered row by row from the top
// left, each with the grid's pixel format and colours. `step` is called
// after each frame with its number; returning false stops the cutting, and
// the frames cut so far are returned.
std::vector<std::unique_ptr<TBigBitmap>> CutRawFrames(const TBigBitmap& grid, int columns, int rows,
                                                      const std::function<bool(int)>& step = {});
