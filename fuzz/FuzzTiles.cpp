// Builds a well-formed tiled TIFF around arbitrary bytes and reads it: the
// first eight bytes choose the size, tile size, kind, compression, planes,
// predictor, byte order and BigTIFF layout; the rest is shared out among the
// tiles as their data. So the fuzzer spends its time in the tile assembly and
// the decoders rather than in the directory parser, which fuzz_tiff covers.

#include "Biggraphics/tiff/Tiff.h"
#include "TiffFixtures.h"

#include <sanitizer/asan_interface.h>

#include <cstdlib>
#include <iterator>
#include <span>
#include <vector>

namespace {

struct TKind {
  int Photometric;
  std::vector<uint32_t> Bits;
};

const TKind Kinds[] = {{1, {8}}, {1, {16}}, {0, {1}}, {1, {4}}, {1, {8, 8}}, {2, {8, 8, 8}}, {2, {16, 16, 16}},
                       {5, {8, 8, 8, 8}}, {3, {8}}, {6, {8, 8, 8}}};
const int Compressions[] = {1, 5, 8, 32773, 7, 2, 3, 4};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const int width = 1 + (data[0] | (data[1] & 0x01) << 8);
  const int height = 1 + (data[2] | (data[3] & 0x01) << 8);
  const int tile = 16 * (1 + data[4] % 4);
  const TKind& kind = Kinds[data[5] % std::size(Kinds)];
  const int compression = Compressions[data[6] % std::size(Compressions)];
  const bool separate = (data[7] & 1) != 0;
  const int planes = separate ? static_cast<int>(kind.Bits.size()) : 1;
  const size_t across = static_cast<size_t>((width + tile - 1) / tile);
  const size_t tiles = across * static_cast<size_t>((height + tile - 1) / tile) * static_cast<size_t>(planes);

  TTiffFixture f = SimpleTiff((data[7] & 4) != 0, width, height, kind.Photometric, kind.Bits, compression, 0, {});
  f.BigTiff = (data[7] & 8) != 0;
  f.Tiled = true;
  RemoveTag(f, 278);
  SetTag(f, {322, 3, {static_cast<uint32_t>(tile)}});
  SetTag(f, {323, 3, {static_cast<uint32_t>(tile)}});
  if (separate) SetTag(f, {284, 3, {2}});
  if ((data[7] & 2) != 0) SetTag(f, {317, 3, {2}});
  if (kind.Photometric == 3) SetTag(f, {320, 3, std::vector<uint32_t>(768, 0x8000)});
  // The tiles point into the input, and the file is built in one buffer kept
  // from input to input: copies and fresh memory per input cost more than
  // building the file itself. The buffer's room after the file is poisoned,
  // so the sanitizer sees the file's end as that of a block of its own.
  static std::vector<std::span<const uint8_t>> pieces;
  static std::vector<uint8_t> file;
  pieces.clear();
  const size_t share = (size - 8) / tiles;
  for (size_t i = 0; i < tiles; ++i)
    pieces.emplace_back(data + 8 + i * share, i + 1 == tiles ? size - 8 - i * share : share);
  ASAN_UNPOISON_MEMORY_REGION(file.data(), file.capacity());
  BuildTiff(f, pieces, file);
  ASAN_POISON_MEMORY_REGION(file.data() + file.size(), file.capacity() - file.size());

  TTiff image;
  try {
    TByteStream input(file.data(), static_cast<int64_t>(file.size()));
    image.LoadTiffFromStream(input, "fuzz.tif");
  } catch (const Exception&) {
    return 0;
  }
  if (image.GetWidth() != width || image.GetHeight() != height) std::abort();
  return 0;
}
