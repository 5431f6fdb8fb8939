#pragma once

// TLZW: the LZW decoder of TIFF compression 5. It reads the TIFF 6.0 form
// (codes most significant bit first, the code width growing one code early)
// and the older form of the first TIFF writers (codes least significant bit
// first, width growing on time), which a strip announces by starting with the
// bytes 0x00 0x01.

#include <array>
#include <cstddef>
#include <cstdint>

class TLZW {
 public:
  // Decodes one strip of `inSize` bytes into `out`, which holds exactly the
  // `outSize` bytes the strip is expected to give. Returns true when the
  // strip filled `out` completely; false when it ended early (End of
  // Information, end of input) or held a code the table cannot have, which
  // makes the strip corrupt. Bytes after the last decoded one are left as they were.
  bool Decode(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);

  // Bytes the last Decode wrote.
  size_t Written() const { return Position; }

  // Upper bound of the bytes `inSize` input bytes can decode to: each code of
  // at least 9 bits gives at most one string of the 4096-entry table. Readers
  // refuse strips that claim more, before allocating anything.
  static uint64_t MaxDecodedSize(uint64_t inSize) { return (inSize * 8 / 9 + 1) * MaxString; }

  static constexpr int ClearCode = 256;
  static constexpr int EndOfInformation = 257;
  static constexpr int MaxString = 4096;

 private:
  // A string of the table is always one already written to the output: the
  // previous string followed by the first byte of the next. So an entry is
  // just where that string starts in the output and how long it is, and
  // decoding a code is one copy from earlier output.
  struct TEntry {
    size_t Position;
    size_t Length;
  };
  template <bool OldStyle>
  bool Run(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);

  size_t Position = 0;
  std::array<TEntry, 4096> Table{};
};
