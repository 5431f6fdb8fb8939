#pragma once

// Fills the array the transforms are handed next with NaNs, so that a
// result that reads work memory before writing it shows.

#include "Fourier.h"

#include <cstdint>
#include <cstring>

inline void LeaveStaleArray(size_t bytes) {
  const Fourier::TArray<uint8_t> array = Fourier::AllocateArray<uint8_t>(bytes);
  if (array) std::memset(array.get(), 0xFF, bytes);
}
