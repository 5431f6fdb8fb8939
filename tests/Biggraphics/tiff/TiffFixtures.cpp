/*
 * Builds classic and BigTIFF files byte by byte from a fixture of directory entries and strip or
 * tile pieces, and encodes pieces with LZW, PackBits, Deflate or horizontal differencing.
 * BuildTiff views the fixture's entries plus generated offset and count tables, sorts them by tag,
 * sizes the buffer for the worst case, then writes header, pieces, out-of-line values and one
 * directory, patching the header's directory offset last. SimpleTiff, SetTag and RemoveTag shape a
 * fixture's entries before it is built.
 */
#include "TiffFixtures.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

#include <zlib.h>

namespace {

// SHORT is 2 bytes, LONG 4, RATIONAL and LONG8 8, and any other type (BYTE, ASCII, unknown) counts
// as 1.
int TypeSize(uint16_t type) { return type == 3 ? 2 : type == 4 ? 4 : type == 5 || type == 16 ? 8 : 1; }

// Writes numbers of 1, 2, 4 or 8 bytes in the file's byte order into a block
// sized beforehand, each with one copy.
class TWriter {
 public:
  TWriter(uint8_t* at, bool big) : At(at), Start(at), Big(big) {}
  template <class T>
  void Put(T v) {
    // Swaps only when the file's order differs from the host's. There is no bounds check, so the
    // block must already hold every byte written.
    if (Big != (std::endian::native == std::endian::big)) v = Swapped(v);
    std::memcpy(At, &v, sizeof v);
    At += sizeof v;
  }
  void Bytes(const uint8_t* from, size_t n) {
    // An empty piece may have a null data pointer, which memcpy must not get even for zero bytes.
    if (n != 0) std::memcpy(At, from, n);
    At += n;
  }
  void Zeros(size_t n) {
    std::memset(At, 0, n);
    At += n;
  }
  // Counts from Start, so evenness is that of the file offset, keeping out-of-line values and the
  // directory on word boundaries.
  void PadToEven() {
    if (Size() % 2 != 0) Zeros(1);
  }
  size_t Size() const { return static_cast<size_t>(At - Start); }

 private:
  template <class T>
  static T Swapped(T v) {
    if constexpr (sizeof v == 1) return v;
    if constexpr (sizeof v == 2) return __builtin_bswap16(v);
    if constexpr (sizeof v == 4) return __builtin_bswap32(v);
    if constexpr (sizeof v == 8) return __builtin_bswap64(v);
  }
  uint8_t* At;
  uint8_t* Start;
  bool Big;
};

// An entry as written: the fixture's own, or one of the piece tables, whose
// values come from the pieces.
struct TEntryView {
  uint16_t Tag;
  uint16_t Type;
  uint64_t Count;
  const std::vector<uint32_t>* Values;
  size_t Order;        // place among the entries, so equal tags keep their order
  uint64_t FieldAt;    // where values too large for the entry went
  // Uses the number of values, not Count, so a Count override changes only the number written, not
  // the layout.
  size_t Bytes() const { return Values->size() * static_cast<size_t>(TypeSize(Type)); }
};

// A RATIONAL value is written as that numerator over 1; 72 becomes 72, 1.
void PutValues(TWriter& out, const TEntryView& e) {
  for (uint32_t value : *e.Values) {
    switch (TypeSize(e.Type)) {
      case 1: out.Put(static_cast<uint8_t>(value)); break;
      case 2: out.Put(static_cast<uint16_t>(value)); break;
      case 4: out.Put(value); break;
      default:
        if (e.Type == 16) {
          out.Put(uint64_t{value});
        } else {
          out.Put(value);
          out.Put(uint32_t{1});
        }
    }
  }
}

}  // namespace

void BuildTiff(const TTiffFixture& fixture, std::span<const std::span<const uint8_t>> pieces,
               std::vector<uint8_t>& file) {
  const bool wide = fixture.BigTiff;
  const size_t fieldSize = wide ? 8 : 4;
  const size_t header = wide ? 16 : 8;
  // An offset or count of the file's width.
  auto offset = [wide](TWriter& out, uint64_t v) {
    if (wide)
      out.Put(v);
    else
      out.Put(static_cast<uint32_t>(v));
  };
  std::vector<uint32_t> offsets, counts;
  offsets.reserve(pieces.size());
  counts.reserve(pieces.size());
  // Pieces follow the header directly: with an 8-byte header and pieces of 10 and 6 bytes, offsets
  // are 8, 18 and counts 10, 6.
  size_t piecesEnd = header;
  for (const auto& piece : pieces) {
    offsets.push_back(static_cast<uint32_t>(piecesEnd));
    counts.push_back(static_cast<uint32_t>(piece.size()));
    piecesEnd += piece.size();
  }
  std::vector<TEntryView> entries;
  entries.reserve(fixture.Entries.size() + 2);
  for (const auto& e : fixture.Entries)
    entries.push_back({e.Tag, e.Type, e.Count != 0 ? e.Count : e.Values.size(), &e.Values, entries.size(), 0});
  if (fixture.AddStripTags) {
    const uint16_t type = wide ? 16 : 4;
    const auto table = [&](uint16_t tag, const std::vector<uint32_t>& values) {
      // Points at the local offsets and counts vectors, which live until BuildTiff returns.
      entries.push_back({tag, type, values.size(), &values, entries.size(), 0});
    };
    // 273/279 are StripOffsets/StripByteCounts, 324/325 TileOffsets/TileByteCounts.
    table(fixture.Tiled ? 324 : 273, offsets);
    table(fixture.Tiled ? 325 : 279, counts);
  }
  // Directories list tags in ascending order; std::sort is not stable, so Order keeps duplicate
  // tags in insertion order.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& c) { return a.Tag != c.Tag ? a.Tag < c.Tag : a.Order < c.Order; });

  // At most: the header and pieces, the values that do not fit into their
  // entries with a byte of padding each, a byte of padding and the directory.
  size_t most = piecesEnd + 1 + (wide ? 16 + 20 * entries.size() : 6 + 12 * entries.size());
  for (const auto& e : entries)
    if (e.Bytes() > fieldSize) most += e.Bytes() + 1;
  // Oversized here and trimmed to the bytes written at the end.
  file.resize(most);
  TWriter out(file.data(), fixture.BigEndian);
  // Both marks are palindromic, so Put's swapping leaves them as written.
  out.Put(static_cast<uint16_t>(fixture.BigEndian ? 0x4D4D : 0x4949));
  out.Put(static_cast<uint16_t>(wide ? 43 : 42));
  if (wide) {
    // BigTIFF header: offset size 8, then a reserved zero.
    out.Put(uint16_t{8});
    out.Put(uint16_t{0});
  }
  // The directory's place is unknown until every value is written, so 0 is written now and
  // overwritten below.
  const size_t directoryOffsetAt = out.Size();
  offset(out, 0);
  for (const auto& piece : pieces) out.Bytes(piece.data(), piece.size());
  // Values that do not fit into an entry go before the directory.
  for (auto& e : entries) {
    if (e.Bytes() <= fieldSize) continue;
    out.PadToEven();
    e.FieldAt = out.Size();
    PutValues(out, e);
  }
  out.PadToEven();
  const size_t directoryAt = out.Size();
  // The entry count is 8 bytes in BigTIFF, 2 in classic.
  if (wide)
    offset(out, entries.size());
  else
    out.Put(static_cast<uint16_t>(entries.size()));
  for (const auto& e : entries) {
    out.Put(e.Tag);
    out.Put(e.Type);
    offset(out, e.Count);
    if (e.Bytes() <= fieldSize) {
      PutValues(out, e);
      // Inline values are left-justified and zero-filled; one SHORT in classic takes 2 bytes plus
      // 2 zeros.
      out.Zeros(fieldSize - e.Bytes());
    } else {
      offset(out, e.FieldAt);
    }
  }
  // A next-directory offset of 0 ends the chain.
  offset(out, 0);
  const size_t size = out.Size();
  TWriter directoryOffset(file.data() + directoryOffsetAt, fixture.BigEndian);
  offset(directoryOffset, directoryAt);
  file.resize(size);
}

std::vector<uint8_t> BuildTiff(const TTiffFixture& fixture) {
  // The spans view the fixture's strips, which stay alive for the call.
  const std::vector<std::span<const uint8_t>> pieces(fixture.Strips.begin(), fixture.Strips.end());
  std::vector<uint8_t> file;
  BuildTiff(fixture, pieces, file);
  return file;
}

TTiffFixture SimpleTiff(bool bigEndian, int width, int height, int photometric, std::vector<uint32_t> bits,
                        int compression, int rowsPerStrip, std::vector<std::vector<uint8_t>> strips) {
  TTiffFixture f;
  f.BigEndian = bigEndian;
  const auto samples = static_cast<uint32_t>(bits.size());
  // Added one by one, as a list would copy every entry's values once more, and
  // with room for the tags callers add.
  f.Entries.reserve(16);
  // Values are moved, not copied, into the entry.
  const auto add = [&f](uint16_t tag, uint16_t type, std::vector<uint32_t> values) {
    f.Entries.push_back({tag, type, std::move(values)});
  };
  add(256, 3, {static_cast<uint32_t>(width)});
  add(257, 3, {static_cast<uint32_t>(height)});
  add(258, 3, std::move(bits));
  add(259, 3, {static_cast<uint32_t>(compression)});
  add(262, 3, {static_cast<uint32_t>(photometric)});
  add(277, 3, {samples});
  add(278, 4, {static_cast<uint32_t>(rowsPerStrip)});
  f.Strips = std::move(strips);
  return f;
}

void SetTag(TTiffFixture& fixture, TFixtureEntry entry) {
  // Removes every entry with the tag, so exactly one remains; it goes last, and BuildTiff's sort
  // puts it in place.
  RemoveTag(fixture, entry.Tag);
  fixture.Entries.push_back(std::move(entry));
}

void RemoveTag(TTiffFixture& fixture, uint16_t tag) {
  std::erase_if(fixture.Entries, [tag](const TFixtureEntry& e) { return e.Tag == tag; });
}

std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  uint32_t buffer = 0;
  int held = 0;
  int width = 9;
  // Codes are packed most significant bit first; only the low held bits are pending, and at most
  // 19 bits (12-bit code plus 7 held) are ever needed.
  auto emit = [&](int code) {
    buffer = buffer << width | static_cast<uint32_t>(code);
    held += width;
    while (held >= 8) {
      out.push_back(static_cast<uint8_t>(buffer >> (held - 8)));
      held -= 8;
    }
  };
  // Maps (prefix code, next byte) to a code; 0–255 stand for single bytes, 256 is Clear and 257
  // End of Information.
  std::map<std::pair<int, uint8_t>, int> table;
  int next = 258;
  emit(256);
  int prefix = -1;
  for (uint8_t c : data) {
    if (prefix < 0) {
      prefix = c;
      continue;
    }
    auto it = table.find({prefix, c});
    if (it != table.end()) {
      prefix = it->second;
      continue;
    }
    emit(prefix);
    if (next == 4094) {
      // The table is full: start afresh, as the TIFF 6.0 encoder does.
      emit(256);
      table.clear();
      next = 258;
      width = 9;
    } else {
      table[{prefix, c}] = next++;
      // Width grows one code early: once 511 is assigned, next is 512 and later codes take 10
      // bits.
      if (next == 512 || next == 1024 || next == 2048) ++width;
    }
    prefix = c;
  }
  if (prefix >= 0) {
    emit(prefix);
    // Counts the entry a decoder adds after reading this last code, so End of Information is
    // written at the width the decoder expects.
    ++next;
    if (next == 512 || next == 1024 || next == 2048) ++width;
  }
  emit(257);
  // Remaining bits are left-aligned and zero-filled.
  if (held > 0) out.push_back(static_cast<uint8_t>(buffer << (8 - held)));
  return out;
}

std::vector<uint8_t> ApplyPredictor(std::vector<uint8_t> data, size_t rowBytes, int samples, int sampleBytes,
                                    bool bigEndian) {
  // A trailing partial row is left undifferenced.
  for (size_t start = 0; start + rowBytes <= data.size(); start += rowBytes) {
    uint8_t* row = data.data() + start;
    if (sampleBytes == 1) {
      // Walks backwards so each sample subtracts its neighbour's original value; with 3 samples,
      // row[3] -= row[0] comes after row[6] -= row[3].
      for (size_t k = rowBytes; k-- > static_cast<size_t>(samples);) row[k] = static_cast<uint8_t>(row[k] - row[k - samples]);
    } else {
      auto get = [&](size_t i) {
        return bigEndian ? static_cast<uint16_t>(row[2 * i] << 8 | row[2 * i + 1])
                         : static_cast<uint16_t>(row[2 * i + 1] << 8 | row[2 * i]);
      };
      auto put = [&](size_t i, uint16_t v) {
        row[2 * i + (bigEndian ? 0 : 1)] = static_cast<uint8_t>(v >> 8);
        row[2 * i + (bigEndian ? 1 : 0)] = static_cast<uint8_t>(v);
      };
      const size_t n = rowBytes / 2;
      for (size_t k = n; k-- > static_cast<size_t>(samples);) put(k, static_cast<uint16_t>(get(k) - get(k - samples)));
    }
  }
  return data;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // An unopened file yields an empty vector.
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> PackBitsEncode(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < data.size()) {
    size_t run = 1;
    while (i + run < data.size() && run < 128 && data[i + run] == data[i]) ++run;
    if (run >= 3) {
      // 257 − run is the negative repeat header: a run of 3 gives 254 (−2), a run of 128 gives 129
      // (−127).
      out.push_back(static_cast<uint8_t>(257 - run));
      out.push_back(data[i]);
      i += run;
      continue;
    }
    // Literals up to the next run of three.
    size_t end = i;
    // Literals stop before a run of three equal bytes or at 128 bytes, so the header end − i − 1
    // stays within 0–127.
    while (end < data.size() && end - i < 128 &&
           !(end + 2 < data.size() && data[end] == data[end + 1] && data[end] == data[end + 2]))
      ++end;
    out.push_back(static_cast<uint8_t>(end - i - 1));
    out.insert(out.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(end));
    i = end;
  }
  return out;
}

std::vector<uint8_t> DeflateEncode(const std::vector<uint8_t>& data) {
  // compressBound gives the worst-case size; compress2 at level 6 sets size to the bytes used.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(size);
  compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6);
  out.resize(size);
  return out;
}
