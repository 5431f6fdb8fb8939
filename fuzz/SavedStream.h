#pragma once

// The stream a round-trip target saves each input's picture into: one for
// every input, emptied each time. Its memory is kept, so a large picture
// costs no fresh pages to fault in, and it is reserved for the `bytes` the
// save will write, so it never grows by copying.

#include "Streams.h"

#include <cstddef>

inline TMemoryStream& EmptySavedStream(size_t bytes) {
  static TMemoryStream saved;
  saved.Memory().clear();
  saved.SetPosition(0);
  saved.Memory().reserve(bytes);
  return saved;
}
