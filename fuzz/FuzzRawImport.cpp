// The RAW import path as the dialog and teskcli run it: geometry numbers from
// the first 16 bytes, checked against the rest as the file, then read and cut
// into frames. A geometry the checks accept must read without error, so the
// checks and the reader agree on every row size; a refused one is never read.

#include "Biggraphics/RawRules.h"

#include "Biggraphics/RAW.h"
#include "Biggraphics/Streams.h"

#include <cstdlib>

namespace {

int64_t Number(const uint8_t* data) { return data[0] | data[1] << 8 | int64_t{data[2]} << 16; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 16) return 0;
  TRawGeometry geometry;
  geometry.Width = Number(data);
  geometry.Height = Number(data + 3);
  // Up to 3 × 3 frames: a first, a middle and a last frame each way. Every
  // frame is an image of its own with its own pixel store, and more of them
  // run the same code.
  geometry.Columns = data[6] % 4;
  geometry.Rows = data[7] % 4;
  geometry.Header = Number(data + 8);
  geometry.Bits = RawDepthBits(data[11] % 8);
  const uint8_t byteOrder = data[12] & 1;
  const uint8_t* file = data + 16;
  const int64_t fileSize = static_cast<int64_t>(size - 16);
  if (CheckRawGeometry(fileSize, geometry) != TRawFit::Fits) return 0;

  TRawImage grid;
  grid.RawWidth = static_cast<int32_t>(geometry.Width * geometry.Columns);
  grid.RawHeight = static_cast<int32_t>(geometry.Height * geometry.Rows);
  grid.RawBits = static_cast<uint8_t>(geometry.Bits);
  grid.HeaderSize = static_cast<int32_t>(geometry.Header);
  grid.RawByteOrder = byteOrder;
  TByteStream stream(file, fileSize);
  try {
    grid.LoadFromStream(stream);
  } catch (const Exception&) {
    std::abort();  // the checks let through what the reader refuses
  }
  CutRawFrames(grid, static_cast<int>(geometry.Columns), static_cast<int>(geometry.Rows));
  return 0;
}
