// Feeds arbitrary bytes to the CCITT fax decoder: the first five bytes choose
// the coding, its options, the row width and the number of rows; the rest is
// the coded data. The decoder must stay inside its rows, never claim more rows
// than it decoded, and never decode more rows than its bound allows.

#include "Biggraphics/tiff/FaxDecoder.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const auto kind = static_cast<TFaxDecoder::TKind>(data[0] % 3);
  const uint32_t options = data[1];
  const int width = 1 + (data[2] | (data[3] & 0x0F) << 8);
  const size_t rows = 1 + data[4] % 64;
  std::vector<uint8_t> out(rows * static_cast<size_t>((width + 7) / 8));
  TFaxDecoder fax(kind, options, width);
  const bool complete = fax.Decode(data + 5, size - 5, out.data(), rows);
  if (fax.RowsDone() > rows || (complete && fax.RowsDone() != rows)) std::abort();
  if (complete && rows > TFaxDecoder::MaxRows(size - 5)) std::abort();
  return 0;
}
