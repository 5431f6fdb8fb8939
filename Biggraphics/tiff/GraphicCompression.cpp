#include "GraphicCompression.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <zlib.h>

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

bool TPackBits::Decode(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
  size_t at = 0;
  size_t next = 0;
  while (at < outSize && next < inSize) {
    const int n = static_cast<int8_t>(in[next++]);
    if (n >= 0) {
      const size_t count = std::min({static_cast<size_t>(n) + 1, inSize - next, outSize - at});
      std::memcpy(out + at, in + next, count);
      next += count;
      at += count;
    } else if (n != -128 && next < inSize) {
      const size_t count = std::min(static_cast<size_t>(1 - n), outSize - at);
      std::memset(out + at, in[next++], count);
      at += count;
    }
  }
  Position = at;
  return at == outSize;
}

struct TInflate::TState {
  z_stream Stream{};
  bool Ready = false;
};

TInflate::TInflate() : State(std::make_unique<TState>()) {}

TInflate::~TInflate() {
  if (State->Ready) inflateEnd(&State->Stream);
}

bool TInflate::Decode(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
  Position = 0;
  z_stream& z = State->Stream;
  // The zlib header (RFC 1950) is checked here and the stream inflated raw: the
  // Adler-32 check at its end would cost a tenth of the time, and a piece is
  // taken only when it gives exactly its bytes anyway.
  if (inSize < 2 || (in[0] & 0x0F) != 8 || (in[0] >> 4) > 7 || (in[0] << 8 | in[1]) % 31 != 0 || (in[1] & 0x20) != 0)
    return false;
  // One stream state serves every piece: a reset is much cheaper than a new one.
  if (!State->Ready) {
    if (inflateInit2(&z, -15) != Z_OK) return false;
    State->Ready = true;
  } else if (inflateReset(&z) != Z_OK) {
    return false;
  }
  z.next_in = const_cast<Bytef*>(in + 2);
  z.next_out = out;
  size_t inLeft = inSize - 2;
  size_t outLeft = outSize;
  // zlib counts in 32-bit units; larger pieces are fed in slices.
  while (outLeft > 0) {
    const auto inSlice = static_cast<uInt>(std::min<size_t>(inLeft, UINT_MAX));
    const auto outSlice = static_cast<uInt>(std::min<size_t>(outLeft, UINT_MAX));
    z.avail_in = inSlice;
    z.avail_out = outSlice;
    const int result = inflate(&z, Z_NO_FLUSH);
    inLeft -= inSlice - z.avail_in;
    outLeft -= outSlice - z.avail_out;
    if (result == Z_STREAM_END) break;
    if (result != Z_OK && !(result == Z_BUF_ERROR && z.avail_out == 0)) break;
    if (inSlice == z.avail_in && outSlice == z.avail_out) break;  // no progress: the input is spent
  }
  Position = outSize - outLeft;
  return outLeft == 0;
}
