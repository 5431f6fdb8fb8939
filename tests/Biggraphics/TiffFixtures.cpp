/*
 * Builds TIFF files byte by byte for reader tests, together with the encoders and file helpers
 * their strip data needs. BuildTiff turns a TTiffFixture (byte order, classic or BigTIFF, tag
 * entries and raw strips) into a header, the strips, any values too long for their entries and
 * finally one directory, then patches the header to point at that directory. SimpleTiff, SetTag
 * and RemoveTag prepare the entries. LzwEncode, PackBitsEncode, DeflateEncode and ApplyPredictor
 * produce the strip contents a fixture puts in Strips.
 */
#include "TiffFixtures.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include <zlib.h>

namespace {

// Writes integers in the fixture's byte order; U32 is built from two U16 halves, so the one flag
// decides the order at both levels.
class TBytes {
 public:
  explicit TBytes(bool big) : Big(big) {}
  void U16(std::vector<uint8_t>& out, uint32_t v) const {
    if (Big) {
      out.push_back(static_cast<uint8_t>(v >> 8));
      out.push_back(static_cast<uint8_t>(v));
    } else {
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
  void U32(std::vector<uint8_t>& out, uint32_t v) const {
    if (Big) {
      U16(out, v >> 16);
      U16(out, v & 0xFFFF);
    } else {
      U16(out, v & 0xFFFF);
      U16(out, v >> 16);
    }
  }
  // Overwrites four bytes that are already in out, starting at at, so at + 4 must not exceed
  // out.size().
  void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) const {
    std::vector<uint8_t> b;
    U32(b, v);
    std::copy(b.begin(), b.end(), out.begin() + static_cast<long>(at));
  }
  bool Big;
};

// Bytes per value for a field type: 3 gives 2, 4 gives 4, 5 and 16 give 8, and every other type is
// treated as one byte.
int TypeSize(uint16_t type) { return type == 3 ? 2 : type == 4 ? 4 : type == 5 || type == 16 ? 8 : 1; }

}  // namespace

std::vector<uint8_t> BuildTiff(const TTiffFixture& fixture) {
  const TBytes b(fixture.BigEndian);
  const bool wide = fixture.BigTiff;
  const size_t fieldSize = wide ? 8 : 4;
  // An offset or count of the file's width.
  auto offset = [&](std::vector<uint8_t>& out, uint64_t v) {
    // For BigTIFF the 64-bit value is split into halves, with the high half first in big-endian
    // files, so 0x100000002 becomes 00 00 00 01 00 00 00 02 there.
    if (!wide) return b.U32(out, static_cast<uint32_t>(v));
    const uint32_t low = static_cast<uint32_t>(v), high = static_cast<uint32_t>(v >> 32);
    b.U32(out, fixture.BigEndian ? high : low);
    b.U32(out, fixture.BigEndian ? low : high);
  };
  std::vector<uint8_t> file = fixture.BigEndian ? std::vector<uint8_t>{'M', 'M'} : std::vector<uint8_t>{'I', 'I'};
  // 43 marks BigTIFF, whose header then carries the offset size 8 and a zero word before the first
  // directory offset.
  b.U16(file, wide ? 43 : 42);
  if (wide) {
    b.U16(file, 8);
    b.U16(file, 0);
  }
  // The first-directory offset starts as a zero placeholder and is overwritten once the
  // directory's position is known.
  const size_t headerOffsetAt = file.size();
  offset(file, 0);
  std::vector<uint32_t> offsets, counts;
  for (const auto& strip : fixture.Strips) {
    // Strips follow the header directly with no alignment, and their offsets are kept as 32-bit
    // values even for BigTIFF.
    offsets.push_back(static_cast<uint32_t>(file.size()));
    counts.push_back(static_cast<uint32_t>(strip.size()));
    file.insert(file.end(), strip.begin(), strip.end());
  }
  std::vector<TFixtureEntry> entries = fixture.Entries;
  if (fixture.AddStripTags) {
    const uint16_t type = wide ? 16 : 4;
    // Offsets and byte counts go into entries 273 and 279, or 324 and 325 when Tiled, with type 4,
    // or type 16 in BigTIFF files.
    entries.push_back({static_cast<uint16_t>(fixture.Tiled ? 324 : 273), type, offsets});
    entries.push_back({static_cast<uint16_t>(fixture.Tiled ? 325 : 279), type, counts});
  }
  // A stable sort orders the directory by tag while keeping duplicate tags in the order they were
  // added.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& c) { return a.Tag < c.Tag; });
  // Values that do not fit into an entry go before the directory.
  std::vector<std::vector<uint8_t>> fields;
  for (const auto& e : entries) {
    std::vector<uint8_t> v;
    for (uint32_t value : e.Values) {
      switch (TypeSize(e.Type)) {
        case 1: v.push_back(static_cast<uint8_t>(value)); break;
        case 2: b.U16(v, value); break;
        case 4: b.U32(v, value); break;
        default:
          // Type 16 values take eight bytes with a zero high half; type 5 values are written as
          // the value followed by 1.
          if (e.Type == 16) {
            std::vector<uint8_t> eight;
            const TBytes& bytes = b;
            if (fixture.BigEndian) {
              bytes.U32(eight, 0);
              bytes.U32(eight, value);
            } else {
              bytes.U32(eight, value);
              bytes.U32(eight, 0);
            }
            v.insert(v.end(), eight.begin(), eight.end());
          } else {
            b.U32(v, value);
            b.U32(v, 1);
          }
      }
    }
    fields.push_back(v);
  }
  std::vector<uint64_t> fieldAt(entries.size(), 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    // Only values longer than the entry's own field (4 bytes, or 8 in BigTIFF) move out; each
    // starts on an even offset, padded with a zero byte when needed, and fieldAt stays 0 for the
    // rest.
    if (fields[i].size() <= fieldSize) continue;
    if (file.size() % 2) file.push_back(0);
    fieldAt[i] = file.size();
    file.insert(file.end(), fields[i].begin(), fields[i].end());
  }
  // The directory also starts on an even offset, and that position is then copied over the header
  // placeholder.
  if (file.size() % 2) file.push_back(0);
  std::vector<uint8_t> directoryAt;
  offset(directoryAt, file.size());
  std::copy(directoryAt.begin(), directoryAt.end(), file.begin() + static_cast<long>(headerOffsetAt));
  if (wide)
    offset(file, entries.size());
  else
    b.U16(file, static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    b.U16(file, e.Tag);
    b.U16(file, e.Type);
    // A nonzero Count overrides the number of values, so a fixture can state a count that
    // disagrees with its data.
    offset(file, e.Count != 0 ? e.Count : e.Values.size());
    if (fields[i].size() <= fieldSize) {
      std::vector<uint8_t> field = fields[i];
      // Short values are left-justified and zero-filled to the field width, so a single type-3
      // value 7 in a little-endian classic file gives 07 00 00 00.
      field.resize(fieldSize, 0);
      file.insert(file.end(), field.begin(), field.end());
    } else {
      offset(file, fieldAt[i]);
    }
  }
  // A zero next-directory offset ends the chain after this single directory.
  offset(file, 0);
  return file;
}

TTiffFixture SimpleTiff(bool bigEndian, int width, int height, int photometric, std::vector<uint32_t> bits,
                        int compression, int rowsPerStrip, std::vector<std::vector<uint8_t>> strips) {
  TTiffFixture f;
  f.BigEndian = bigEndian;
  const auto samples = static_cast<uint32_t>(bits.size());
  // Samples per pixel is the number of bit sizes given, so {8, 8, 8} gives 3; rows per strip is
  // stored as type 4, the other entries as type 3.
  f.Entries = {{256, 3, {static_cast<uint32_t>(width)}},
               {257, 3, {static_cast<uint32_t>(height)}},
               {258, 3, std::move(bits)},
               {259, 3, {static_cast<uint32_t>(compression)}},
               {262, 3, {static_cast<uint32_t>(photometric)}},
               {277, 3, {samples}},
               {278, 4, {static_cast<uint32_t>(rowsPerStrip)}}};
  f.Strips = std::move(strips);
  return f;
}

// Every entry with that tag is removed first, so the fixture ends with exactly one.
void SetTag(TTiffFixture& fixture, TFixtureEntry entry) {
  RemoveTag(fixture, entry.Tag);
  fixture.Entries.push_back(std::move(entry));
}

void RemoveTag(TTiffFixture& fixture, uint16_t tag) {
  std::erase_if(fixture.Entries, [tag](const TFixtureEntry& e) { return e.Tag == tag; });
}

// Codes are packed most significant bit first; 256, the clear code, goes out first and 257 ends
// the data.
std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  uint32_t buffer = 0;
  int held = 0;
  int width = 9;
  // The newest bits sit at the bottom of buffer, and whole bytes are taken from the top of the
  // held bits; bits shifted past 32 are dropped, which is harmless because they were already sent.
  auto emit = [&](int code) {
    buffer = buffer << width | static_cast<uint32_t>(code);
    held += width;
    while (held >= 8) {
      out.push_back(static_cast<uint8_t>(buffer >> (held - 8)));
      held -= 8;
    }
  };
  std::map<std::pair<int, uint8_t>, int> table;
  int next = 258;
  emit(256);
  int prefix = -1;
  // The prefix grows while (prefix, c) is in the table; otherwise the prefix's code goes out, the
  // pair gets the next code, and c starts a new prefix.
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
    // Resetting before code 4094 is handed out keeps every code within 12 bits.
    if (next == 4094) {
      // The table is full: start afresh, as the TIFF 6.0 encoder does.
      emit(256);
      table.clear();
      next = 258;
      width = 9;
    } else {
      table[{prefix, c}] = next++;
      // The width grows one code early, when next reaches 512, 1024 or 2048, matching a decoder
      // that adds an entry after each code it reads.
      if (next == 512 || next == 1024 || next == 2048) ++width;
    }
    prefix = c;
  }
  if (prefix >= 0) {
    emit(prefix);
    // The decoder also counts an entry after the last data code, so the end code uses the width
    // that follows from that extra step.
    ++next;
    if (next == 512 || next == 1024 || next == 2048) ++width;
  }
  emit(257);
  // The leftover bits are left-aligned in a final byte and zero-filled.
  if (held > 0) out.push_back(static_cast<uint8_t>(buffer << (8 - held)));
  return out;
}

std::vector<uint8_t> ApplyPredictor(std::vector<uint8_t> data, size_t rowBytes, int samples, int sampleBytes,
                                    bool bigEndian) {
  // Works on whole rows only; a shorter tail after the last full row is left as is.
  for (size_t start = 0; start + rowBytes <= data.size(); start += rowBytes) {
    uint8_t* row = data.data() + start;
    if (sampleBytes == 1) {
      // Running from the end of the row backwards, each sample loses its original left neighbour
      // rather than one already differenced: with one sample, {10, 12, 15} becomes {10, 2, 3}, and
      // the first `samples` values stay.
      for (size_t k = rowBytes; k-- > static_cast<size_t>(samples);) row[k] = static_cast<uint8_t>(row[k] - row[k - samples]);
    } else {
      // Any sample size other than one byte is handled as 16-bit values in the file's byte order,
      // with differences wrapping modulo 65536.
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
      // A run of n equal bytes is written as 257 - n and the byte, so three copies of 'a' become
      // 254, 'a'; runs are capped at 128, and shorter runs than three go out as literals.
      out.push_back(static_cast<uint8_t>(257 - run));
      out.push_back(data[i]);
      i += run;
      continue;
    }
    // Literals up to the next run of three.
    size_t end = i;
    // A literal stretch ends after 128 bytes, at the end of the data, or where three equal bytes
    // begin; since no run of three starts at i, it always holds at least one byte.
    while (end < data.size() && end - i < 128 &&
           !(end + 2 < data.size() && data[end] == data[end + 1] && data[end] == data[end + 2]))
      ++end;
    // The header is the literal length minus one, so "ab" goes out as 1, 'a', 'b'.
    out.push_back(static_cast<uint8_t>(end - i - 1));
    out.insert(out.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(end));
    i = end;
  }
  return out;
}

std::vector<uint8_t> DeflateEncode(const std::vector<uint8_t>& data) {
  // compressBound gives room for the worst case; compress2 writes a zlib stream at level 6 and
  // reports the real length, which the vector is trimmed to.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(size);
  compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6);
  out.resize(size);
  return out;
}
