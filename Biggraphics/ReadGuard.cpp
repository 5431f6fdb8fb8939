/*
 * Throws on the first failed test and otherwise returns nothing. EInvalidGraphic carries the
 * caller's message and EReadError the fixed read error. A negative `needed` fails just like a
 * shortfall.
 */
#include "ReadGuard.h"

#include "Biggraphics.h"

#include <climits>

void CheckImageDimensions(int64_t width, int64_t height, int bitsPerPixel, const char* error) {
  if (width <= 0 || height <= 0 || width > MaxImagePixels || height > MaxImagePixels ||
      width * height > MaxImagePixels || BytesPerScanline(width, bitsPerPixel) > INT32_MAX)
    throw EInvalidGraphic(error);
}

void CheckAvailable(int64_t needed, int64_t available, const char* error) {
  if (needed < 0 || needed > available) throw EInvalidGraphic(error);
}

void CheckReadable(int64_t needed, int64_t available) {
  if (needed < 0 || needed > available) throw EReadError(SReadError);
}
