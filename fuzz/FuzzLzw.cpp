// Feeds arbitrary bytes to the LZW decoder with an expected size taken from the
// first two bytes; it must never write past that size nor claim more than it wrote.

#include "GraphicCompression.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t expected = static_cast<size_t>(data[0] | data[1] << 8) * 4;
  std::vector<uint8_t> out(expected);
  TLZW lzw;
  const bool complete = lzw.Decode(data + 2, size - 2, out.data(), out.size());
  if (lzw.Written() > expected || (complete && lzw.Written() != expected)) std::abort();
  return 0;
}
