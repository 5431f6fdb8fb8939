// Feeds arbitrary bytes to the JPEG reader; whatever loads must also save.

#include "Jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TJPEGImage image;
  try {
    TByteStream input(data, static_cast<int64_t>(size));
    image.LoadFromStream(input);
  } catch (const Exception&) {
    return 0;
  }
  if (image.GetEmpty() || int64_t{image.GetWidth()} * image.GetHeight() > (1 << 22)) return 0;
  TMemoryStream saved;
  image.CompressionQuality = 75;
  image.SaveToStream(saved);
  return 0;
}
