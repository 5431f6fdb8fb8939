// Feeds arbitrary bytes to the BMP reader; whatever loads must also save and
// load again with the same stored rows.

#include "Biggraphics.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBigBitmap image;
  try {
    TByteStream input(data, static_cast<int64_t>(size));
    image.LoadFromStream(input);
  } catch (const Exception&) {
    return 0;
  }
  TMemoryStream saved;
  image.SaveToStream(saved);
  saved.SetPosition(0);
  TBigBitmap again;
  again.LoadFromStream(saved);
  if (again.GetWidth() != image.GetWidth() || again.GetHeight() != image.GetHeight()) std::abort();
  const TBigBitmap& a = image;
  const TBigBitmap& b = again;
  for (int r = 0; r < a.GetHeight(); ++r)
    if (std::memcmp(a.GetScanline(r), b.GetScanline(r), static_cast<size_t>(a.RowBytes())) != 0) std::abort();
  return 0;
}
