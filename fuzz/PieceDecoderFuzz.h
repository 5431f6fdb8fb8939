#pragma once

// The check every TIFF piece decoder gets from its fuzzer: decoding arbitrary
// bytes into a buffer of the expected size must never write past it (the
// sanitizers watch), never claim more than it wrote, and never fill the buffer
// from fewer bytes than the decoder's bound allows. Each input is decoded twice
// with one decoder, so that state left behind by one piece cannot matter.

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

// The output buffer of every input: one block, kept from input to input (a
// fresh block of up to a megabyte per input costs more in page faults and
// zeroing than the decoding), as large as the largest piece so far. A piece
// lies at the block's end, starting on a boundary of the sanitizer's 8-byte
// granules, and every byte of the block around it is poisoned: the sanitizer
// sees a piece's bounds exactly as it would those of a block of its own.
inline uint8_t* PieceBuffer(size_t expected) {
  static std::unique_ptr<uint8_t[]> block;
  static size_t size = 0;
  if (expected > size) {
    block.reset(new uint8_t[expected]);
    size = expected;
  }
  const size_t start = (size - expected) / 8 * 8;
  ASAN_UNPOISON_MEMORY_REGION(block.get(), size);
  ASAN_POISON_MEMORY_REGION(block.get(), start);
  ASAN_POISON_MEMORY_REGION(block.get() + start + expected, size - start - expected);
  return block.get() + start;
}

template <class TDecoder>
void FuzzPieceDecoder(const uint8_t* in, size_t inSize, size_t expected) {
  uint8_t* out = PieceBuffer(expected);
  TDecoder decoder;
  for (int pass = 0; pass < 2; ++pass) {
    const bool complete = decoder.Decode(in, inSize, out, expected);
    if (decoder.Written() > expected || (complete && decoder.Written() != expected)) std::abort();
    if (complete && expected > TDecoder::MaxDecodedSize(inSize)) std::abort();
  }
}
