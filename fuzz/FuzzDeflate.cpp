// Feeds arbitrary bytes to the Deflate decoder with an expected size (up to
// 1 MiB) taken from the first three bytes. Inputs that go on with a valid zlib
// header reach the inflater itself.

#include "Biggraphics/tiff/GraphicCompression.h"
#include "PieceDecoderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  FuzzPieceDecoder<TInflate>(data + 3, size - 3, static_cast<size_t>(data[0] | data[1] << 8 | (data[2] & 0x0F) << 16));
  return 0;
}
