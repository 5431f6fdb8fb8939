// Feeds arbitrary bytes to the BMP reader; whatever loads must also save and
// load again with the same stored rows.

#include "Biggraphics.h"
#include "SavedStream.h"

#include <cstdlib>
#include <cstring>

namespace {

// Both stores are made bottom-up with the same padding, so their rows lie in
// one block each and compare in one call (a picture of a million one-pixel
// rows would otherwise cost a million row look-ups).
bool SameRows(const TBigBitmap& a, const TBigBitmap& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.RowBytes() != b.RowBytes()) return false;
  if (a.GetEmpty() || b.GetEmpty()) return a.GetEmpty() == b.GetEmpty();
  const int last = a.GetHeight() - 1;
  return std::memcmp(a.GetScanline(last), b.GetScanline(last), static_cast<size_t>(a.RowBytes()) * a.GetHeight()) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBigBitmap image;
  try {
    TByteStream input(data, static_cast<int64_t>(size));
    image.LoadFromStream(input);
  } catch (const Exception&) {
    return 0;
  }
  // Rows, headers and a full colour table.
  TMemoryStream& saved = EmptySavedStream(static_cast<size_t>(image.RowBytes()) * image.GetHeight() + 2048);
  image.SaveToStream(saved);
  saved.SetPosition(0);
  TBigBitmap again;
  again.LoadFromStream(saved);
  if (!SameRows(image, again)) std::abort();
  return 0;
}
