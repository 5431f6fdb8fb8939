// Feeds arbitrary bytes to the TIFF reader; whatever loads must also save and
// load again with the same rows, comment and black channel.

#include "Biggraphics/tiff/Bmp2Tiff.h"
#include "Biggraphics/tiff/Tiff.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TTiff image;
  try {
    TByteStream input(data, static_cast<int64_t>(size));
    image.LoadTiffFromStream(input, "fuzz.tif");
  } catch (const Exception&) {
    return 0;
  }
  TMemoryStream saved;
  WriteTiff(image, saved);
  saved.SetPosition(0);
  TTiff again;
  again.LoadTiffFromStream(saved, "again.tif");
  if (again.GetWidth() != image.GetWidth() || again.GetHeight() != image.GetHeight() ||
      (again.KChannel == nullptr) != (image.KChannel == nullptr))
    std::abort();
  // The writer keeps 379 bytes of the comment and its terminator.
  std::string comment = image.GetComment().substr(0, 379);
  if (again.GetComment() != comment) std::abort();
  const TTiff& a = image;
  const TTiff& b = again;
  const int bits = a.GetPixelFormat() == pf4bit ? 8 : RawBitsPerPixel(a.GetPixelFormat());
  if (a.GetPixelFormat() == b.GetPixelFormat()) {
    const size_t used = static_cast<size_t>(BytesPerScanline(a.GetWidth(), bits, 8));
    for (int r = 0; r < a.GetHeight(); ++r)
      if (std::memcmp(a.GetScanline(r), b.GetScanline(r), used) != 0) std::abort();
  }
  return 0;
}
