#pragma once

// The check every TIFF piece decoder gets from its fuzzer: decoding arbitrary
// bytes into a buffer of the expected size must never write past it (the
// sanitizers watch), never claim more than it wrote, and never fill the buffer
// from fewer bytes than the decoder's bound allows. Each input is decoded twice
// with one decoder, so that state left behind by one piece cannot matter.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

template <class TDecoder>
void FuzzPieceDecoder(const uint8_t* in, size_t inSize, size_t expected) {
  std::vector<uint8_t> out(expected);
  TDecoder decoder;
  for (int pass = 0; pass < 2; ++pass) {
    const bool complete = decoder.Decode(in, inSize, out.data(), out.size());
    if (decoder.Written() > expected || (complete && decoder.Written() != expected)) std::abort();
    if (complete && expected > TDecoder::MaxDecodedSize(inSize)) std::abort();
  }
}
