#pragma once

// The decoders of TIFF strips and tiles. Each decodes one piece into a buffer
// of exactly the size the piece must give and never writes past it; each says
// whether the piece filled the buffer, so a short or corrupt piece is refused
// instead of leaving stale rows; and each has an upper bound of the bytes its
// input can give, which readers check before they allocate anything.
//
// TLZW: the LZW decoder of TIFF compression 5. It reads the TIFF 6.0 form
// (codes most significant bit first, the code width growing one code early)
// and the older form of the first TIFF writers (codes least significant bit
// first, width growing on time), which a strip announces by starting with the
// bytes 0x00 0x01.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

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

// PackBits (compression 32773): a header byte n, then n + 1 literal bytes
// (n < 128) or one byte repeated 257 − n times (n > 128); 128 is skipped.
class TPackBits {
 public:
  bool Decode(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);
  size_t Written() const { return Position; }
  // Two input bytes give at most 128 output bytes.
  static uint64_t MaxDecodedSize(uint64_t inSize) { return inSize * 64; }

 private:
  size_t Position = 0;
};

// Deflate (compression 8 and 32946): a zlib stream, inflated by zlib with the
// output bounded by the buffer. Bytes after the piece's last row (some writers
// leave them) are not decoded at all.
class TInflate {
 public:
  TInflate();
  ~TInflate();
  TInflate(const TInflate&) = delete;
  TInflate& operator=(const TInflate&) = delete;

  bool Decode(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);
  size_t Written() const { return Position; }
  // Deflate's largest ratio is 1032 : 1 (a run of 258 bytes per 2 bits);
  // the zlib header and a final block add a little.
  static uint64_t MaxDecodedSize(uint64_t inSize) { return (inSize + 1) * 1032; }

 private:
  struct TState;
  std::unique_ptr<TState> State;
  size_t Position = 0;
};
