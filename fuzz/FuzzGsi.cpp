// Feeds arbitrary bytes to the GSI reader; whatever loads must also save and
// load again with the same rows, comment and fields.

#include "GSIImage.h"
#include "SavedStream.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TGSIImage image;
  try {
    TByteStream input(data, static_cast<int64_t>(size));
    image.LoadFromStream(input);
  } catch (const Exception&) {
    return 0;
  }
  // An input that loads as an empty image has nothing to round-trip.
  if (image.GetEmpty()) return 0;
  // Reserves the header plus row bytes times height, so the save's writes do not reallocate the
  // stream.
  TMemoryStream& saved = EmptySavedStream(GSIHeaderSize + static_cast<size_t>(image.RowBytes()) * image.GetHeight());
  image.SaveToStream(saved);
  saved.SetPosition(0);
  TGSIImage again;
  // Unlike the first load, this one is not guarded, so a throw while reloading our own save
  // escapes the target and is reported as a crash.
  again.LoadFromStream(saved);
  if (again.GetWidth() != image.GetWidth() || again.GetHeight() != image.GetHeight() ||
      again.GetComment() != image.GetComment() || again.GetBitMask() != image.GetBitMask() ||
      again.LogicalWidth != image.LogicalWidth || again.LogicalHeight != image.LogicalHeight)
    std::abort();
  const TGSIImage& a = image;
  const TGSIImage& b = again;
  // Only the bytes BytesPerScanline gives for the width and raw depth are compared, so any bytes
  // past them in a row are not checked.
  const size_t used = static_cast<size_t>(BytesPerScanline(a.GetWidth(), RawBitsPerPixel(a.GetPixelFormat()), 8));
  for (int r = 0; r < a.GetHeight(); ++r)
    if (std::memcmp(a.GetScanline(r), b.GetScanline(r), used) != 0) std::abort();
  return 0;
}
