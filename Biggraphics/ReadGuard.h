#pragma once

// Guards every image reader applies to a header before it allocates or reads
// anything, so that all formats refuse hostile input the same way.

#include <cstdint>

// Raises EInvalidGraphic(error) unless 0 < width, 0 < height, the image has at
// most MaxImagePixels pixels and a stored row fits in 2^31 − 1 bytes.
void CheckImageDimensions(int64_t width, int64_t height, int bitsPerPixel, const char* error);

// Raises EInvalidGraphic(error) unless `needed` bytes (≥ 0) are available.
void CheckAvailable(int64_t needed, int64_t available, const char* error);

// Raises EReadError "Stream read error" unless `needed` bytes (≥ 0) are
// available: for headers and tables that a stream ends inside of.
void CheckReadable(int64_t needed, int64_t available);
