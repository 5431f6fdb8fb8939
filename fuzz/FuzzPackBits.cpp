// Feeds arbitrary bytes to the PackBits decoder with an expected size taken
// from the first two bytes.

#include "Biggraphics/tiff/GraphicCompression.h"
#include "PieceDecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  FuzzPieceDecoder<TPackBits>(data + 2, size - 2, static_cast<size_t>(data[0] | data[1] << 8) * 4);
  return 0;
}
