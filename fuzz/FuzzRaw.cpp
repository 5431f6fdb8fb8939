// Feeds arbitrary bytes to the RAW reader with the size, depth, header and
// byte order taken from the first eight bytes.

#include "RAW.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  static const uint8_t Depths[] = {1, 7, 8, 12, 16, 24, 32, 0};
  TRawImage image;
  image.RawWidth = data[0] | (data[1] & 0x0F) << 8;
  image.RawHeight = data[2] | (data[3] & 0x0F) << 8;
  image.RawBits = Depths[data[4] & 7];
  image.RawByteOrder = data[4] >> 7;
  image.HeaderSize = data[5] | data[6] << 8;
  try {
    TByteStream input(data + 8, static_cast<int64_t>(size - 8));
    image.LoadFromStream(input);
  } catch (const Exception&) {
    return 0;
  }
  TMemoryStream saved;
  image.SaveToStream(saved);
  return 0;
}
