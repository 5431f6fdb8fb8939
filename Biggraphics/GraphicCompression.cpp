#include "GraphicCompression.h"

#include <algorithm>
#include <cstring>

bool TLZW::Decode(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
  Position = 0;
  if (outSize == 0) return true;
  if (inSize >= 2 && in[0] == 0 && (in[1] & 1) != 0) return Run<true>(in, inSize, out, outSize);
  return Run<false>(in, inSize, out, outSize);
}

template <bool OldStyle>
bool TLZW::Run(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
  uint64_t bits = 0;  // bit buffer: new form fills from the top, old form from the bottom
  int held = 0;
  size_t next = 0;
  int width = 9;
  int freeCode = 258;
  // Where the previous code's string was written, and its length; none after a Clear.
  bool havePrevious = false;
  size_t previousAt = 0;
  size_t previousLength = 0;
  size_t at = 0;
  // The width grows one code early in the TIFF 6.0 form, on time in the old one.
  const int early = OldStyle ? 0 : 1;

  for (;;) {
    while (held < width) {
      if (next == inSize) {
        Position = at;
        return false;  // input ended before the strip was complete
      }
      if constexpr (OldStyle)
        bits |= uint64_t{in[next]} << held;
      else
        bits = bits << 8 | in[next];
      ++next;
      held += 8;
    }
    int code;
    if constexpr (OldStyle) {
      code = static_cast<int>(bits & ((1u << width) - 1));
      bits >>= width;
    } else {
      code = static_cast<int>((bits >> (held - width)) & ((1u << width) - 1));
    }
    held -= width;

    if (code == ClearCode) {
      freeCode = 258;
      width = 9;
      havePrevious = false;
      continue;
    }
    if (code == EndOfInformation) break;

    const size_t room = outSize - at;
    size_t length;
    if (code < 256) {
      length = 1;
      out[at] = static_cast<uint8_t>(code);
    } else if (code < freeCode) {
      const TEntry& e = Table[code];
      length = e.Length;
      std::memcpy(out + at, out + e.Position, std::min(length, room));
    } else if (code == freeCode && havePrevious) {
      // The string being defined: the previous one and its own first byte.
      length = previousLength + 1;
      const size_t n = std::min(length, room);
      for (size_t i = 0; i < n; ++i) out[at + i] = out[previousAt + i];
    } else {
      break;  // a code the table cannot hold yet: corrupt data
    }

    if (havePrevious && freeCode < 4096) {
      Table[freeCode] = {previousAt, previousLength + 1};
      ++freeCode;
      if (freeCode + early >= (1 << width) && width < 12) ++width;
    }
    if (length >= room) {
      Position = outSize;
      return true;
    }
    havePrevious = true;
    previousAt = at;
    previousLength = length;
    at += length;
  }
  Position = at;
  return false;
}
