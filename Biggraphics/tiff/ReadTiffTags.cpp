/*
 * Reads a TIFF header and its chain of directories into TGraphicTiff objects, then decodes entry
 * values from them on demand. TFileTiff opens a file or takes a stream, and Parse fixes the byte
 * order (Big, set for "MM") and the offset width (Wide, set for version 43). It then hands each
 * directory offset to ReadDirectory, which fills the entries and the strip and tile tables. Every
 * TGraphicTiff reads through its Owner's ReadAt and Get16/32/64, so the TFileTiff must outlive its
 * graphics.
 */
#include "ReadTiffTags.h"

#include "Errors.h"
#include "ReadGuard.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

// Byte size of one value of a field type. Unknown types give 0, which Inline treats as held in the
// field, so Bytes then returns nothing for them.
int TiffTypeSize(uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;  // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;                  // SHORT, SSHORT
    case 4: case 9: case 11: case 13: return 4;  // LONG, SLONG, FLOAT, IFD
    case 5: case 10: case 12: return 8;        // RATIONAL, SRATIONAL, DOUBLE
    case 16: case 17: case 18: return 8;       // LONG8, SLONG8, IFD8 (BigTIFF)
    default: return 0;
  }
}

// Scans every entry and keeps the last match, so a repeated tag resolves to its later entry;
// nullptr when the tag is absent.
const TTiffEntry* TGraphicTiff::Find(uint16_t tag) const {
  const TTiffEntry* found = nullptr;
  for (const auto& entry : Entries)
    if (entry.Tag == tag) found = &entry;
  return found;
}

// The values sit in the entry's own field when they fit in OffsetSize bytes: with a 4-byte field,
// 2 SHORTs fit (4 / 2 = 2) but 3 do not and are read from the offset instead.
bool TGraphicTiff::Inline(const TTiffEntry& entry) const {
  const int size = TiffTypeSize(entry.Type);
  return size == 0 || entry.Count <= static_cast<uint64_t>(Owner->OffsetSize() / size);
}

uint64_t TGraphicTiff::ValueOffset(const TTiffEntry& entry) const { return Owner->GetOffset(entry.Field.data()); }

std::vector<uint8_t> TGraphicTiff::Bytes(const TTiffEntry& entry) const {
  // A count beyond the file's size can never be read; checked first, so the
  // product below cannot overflow.
  if (entry.Count > static_cast<uint64_t>(Owner->FileSize())) throw EReadError(SReadError);
  const int64_t size = static_cast<int64_t>(entry.Count) * TiffTypeSize(entry.Type);
  std::vector<uint8_t> bytes;
  if (Inline(entry)) {
    // An inline size never exceeds the field, since Inline allowed at most OffsetSize / size
    // values.
    bytes.assign(entry.Field.begin(), entry.Field.begin() + size);
    return bytes;
  }
  const uint64_t offset = ValueOffset(entry);
  // Checked before the allocation, so a huge count never reserves memory.
  if (offset > static_cast<uint64_t>(Owner->FileSize())) throw EReadError(SReadError);
  // The end of the values, offset + size, is checked against the file size before anything is
  // allocated or read.
  CheckReadable(static_cast<int64_t>(offset) + size, Owner->FileSize());
  bytes.resize(static_cast<size_t>(size));
  Owner->ReadAt(static_cast<int64_t>(offset), bytes.data(), size);
  return bytes;
}

// Only unsigned integer types are accepted, so size is never 0 below; each value is widened to 64
// bits in the file's byte order.
std::vector<uint64_t> TGraphicTiff::Values64(const TTiffEntry& entry) const {
  if (entry.Type != ttByte && entry.Type != ttShort && entry.Type != ttLong && entry.Type != ttLong8 &&
      entry.Type != ttIfd8)
    throw EReadError(SReadError);
  const int size = TiffTypeSize(entry.Type);
  std::vector<uint8_t> bytes = Bytes(entry);
  std::vector<uint64_t> values(static_cast<size_t>(entry.Count));
  for (size_t i = 0; i < values.size(); ++i) {
    const uint8_t* at = bytes.data() + i * size;
    values[i] = size == 1 ? *at : size == 2 ? Owner->Get16(at) : size == 4 ? Owner->Get32(at) : Owner->Get64(at);
  }
  return values;
}

// Restricted to types of at most 32 bits, so narrowing the 64-bit values loses nothing.
std::vector<uint32_t> TGraphicTiff::Values(const TTiffEntry& entry) const {
  if (entry.Type != ttByte && entry.Type != ttShort && entry.Type != ttLong) throw EReadError(SReadError);
  const std::vector<uint64_t> wide = Values64(entry);
  return {wide.begin(), wide.end()};
}

// Reads only the first value straight from the field, never from an offset. A missing tag, a count
// of 0, RATIONAL or other types, and LONG8 values above 32 bits all give nullopt.
std::optional<uint32_t> TGraphicTiff::Value(uint16_t tag) const {
  const TTiffEntry* entry = Find(tag);
  if (entry == nullptr || entry->Count == 0) return std::nullopt;
  switch (entry->Type) {
    case ttByte: return entry->Field[0];
    case ttShort: return Owner->Get16(entry->Field.data());
    case ttLong: return Owner->Get32(entry->Field.data());
    case ttLong8: {
      if (!Owner->BigTiff()) return std::nullopt;
      const uint64_t value = Owner->Get64(entry->Field.data());
      if (value > UINT32_MAX) return std::nullopt;
      return static_cast<uint32_t>(value);
    }
    default: return std::nullopt;
  }
}

TFileTiff::TFileTiff() = default;
TFileTiff::~TFileTiff() = default;

// Name is kept here; both setters assign it right after clearing.
void TFileTiff::Clear() {
  Graphics.clear();
  OwnStream.reset();
  Source = nullptr;
  Size = 0;
  Big = false;
  Wide = false;
  IsValid = false;
}

// Any failure to open leaves IsValid false and no graphics, without raising.
void TFileTiff::SetFileName(const std::string& name) {
  Clear();
  Name = name;
  if (name.empty()) return;
  std::error_code error;
  // Only a regular file is opened: a missing name stays missing, and a folder
  // or device is no TIFF file.
  if (!std::filesystem::is_regular_file(name, error)) return;
  try {
    OwnStream = std::make_unique<TFileStream>(name, fmOpenRead);
  } catch (const EFOpenError&) {
    return;
  }
  Source = OwnStream.get();
  Parse();
}

// The stream is not owned and must stay alive while this object reads from it.
void TFileTiff::SetStream(TStream& stream, const std::string& name) {
  Clear();
  Name = name;
  Source = &stream;
  Parse();
}

// The range is checked before seeking, and a negative offset is refused too.
void TFileTiff::ReadAt(int64_t offset, void* buffer, int64_t count) const {
  CheckReadable(offset + count, Size);
  if (offset < 0) throw EReadError(SReadError);
  Source->SetPosition(offset);
  Source->ReadBuffer(buffer, count);
}

uint16_t TFileTiff::Get16(const uint8_t* bytes) const {
  // With Big set the first byte is the high one: bytes 0x12 0x34 give 0x1234, otherwise 0x3412.
  return Big ? static_cast<uint16_t>(bytes[0] << 8 | bytes[1]) : static_cast<uint16_t>(bytes[1] << 8 | bytes[0]);
}

uint32_t TFileTiff::Get32(const uint8_t* bytes) const {
  if (Big) return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
  return uint32_t{bytes[3]} << 24 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[1]} << 8 | bytes[0];
}

uint64_t TFileTiff::Get64(const uint8_t* bytes) const {
  const uint64_t first = Get32(bytes);
  const uint64_t second = Get32(bytes + 4);
  // The two 32-bit halves are joined in the same byte order as their bytes.
  return Big ? first << 32 | second : second << 32 | first;
}

void TFileTiff::Parse() {
  Size = Source->GetSize();
  // A file under 8 bytes, an unknown byte-order mark or an unknown version leaves IsValid false.
  if (Size < 8) return;
  uint8_t header[16];
  ReadAt(0, header, 8);
  if (header[0] == 'I' && header[1] == 'I')
    Big = false;
  else if (header[0] == 'M' && header[1] == 'M')
    Big = true;
  else
    return;
  uint64_t first = 0;
  const uint16_t version = Get16(header + 2);
  if (version == 42) {
    first = Get32(header + 4);
  } else if (version == 43) {
    // BigTIFF: the offset size (8) and a zero, then an 8-byte offset.
    if (Size < 16 || Get16(header + 4) != 8 || Get16(header + 6) != 0) return;
    ReadAt(8, header + 8, 8);
    Wide = true;
    first = Get64(header + 8);
  } else {
    return;
  }
  IsValid = true;
  std::set<uint64_t> seen;
  // Offsets below 8 point into the header, so 0 ends the chain; MaxDirectories and the seen set
  // bound the walk.
  for (uint64_t offset = first; offset > 7 && Graphics.size() < MaxDirectories;) {
    if (!seen.insert(offset).second) break;  // a chain that loops back
    auto graphic = std::make_unique<TGraphicTiff>();
    graphic->Owner = this;
    ReadDirectory(*graphic, offset);
    const bool usable = !graphic->Error;
    offset = graphic->Next;
    if (!usable && Graphics.empty()) {
      // A first directory that cannot be read still counts, so the reader
      // reports it instead of calling the file empty.
      Graphics.push_back(std::move(graphic));
      break;
    }
    // A failed directory after the first ends the chain and is dropped.
    if (!usable) break;
    Graphics.push_back(std::move(graphic));
  }
}

namespace {

// The pieces an offsets and a byte-counts entry describe; `match` tells
// whether both entries are there with equal, non-zero counts.
void ReadPieces(const TGraphicTiff& graphic, uint16_t offsetsTag, uint16_t countsTag, std::vector<TStripInfo>& pieces,
                bool& match) {
  const TTiffEntry* offsets = graphic.Find(offsetsTag);
  const TTiffEntry* counts = graphic.Find(countsTag);
  if (offsets == nullptr || counts == nullptr || offsets->Count != counts->Count || offsets->Count == 0) return;
  std::vector<uint64_t> o = graphic.Values64(*offsets);
  std::vector<uint64_t> c = graphic.Values64(*counts);
  pieces.resize(o.size());
  for (size_t i = 0; i < o.size(); ++i) pieces[i] = {o[i], c[i]};
  match = true;
}

}  // namespace

void TFileTiff::ReadDirectory(TGraphicTiff& graphic, uint64_t offset) {
  try {
    if (offset > static_cast<uint64_t>(Size)) throw EReadError(SReadError);
    // Classic entries are 12 bytes after a 2-byte count; BigTIFF entries are 20 bytes after an
    // 8-byte count.
    const int countSize = Wide ? 8 : 2;
    const int entrySize = Wide ? 20 : 12;
    const int fieldSize = OffsetSize();
    const auto at0 = static_cast<int64_t>(offset);
    uint8_t count[8];
    ReadAt(at0, count, countSize);
    graphic.EntryCount = Wide ? Get64(count) : Get16(count);
    // More entries than file bytes cannot exist; checked first, so the product below cannot
    // overflow.
    if (graphic.EntryCount > static_cast<uint64_t>(Size)) throw EReadError(SReadError);
    const int64_t bytes = static_cast<int64_t>(graphic.EntryCount) * entrySize;
    CheckReadable(at0 + countSize + bytes, Size);
    std::vector<uint8_t> raw(static_cast<size_t>(bytes));
    ReadAt(at0 + countSize, raw.data(), bytes);
    graphic.Entries.resize(static_cast<size_t>(graphic.EntryCount));
    for (size_t i = 0; i < graphic.Entries.size(); ++i) {
      const uint8_t* at = raw.data() + i * entrySize;
      TTiffEntry& entry = graphic.Entries[i];
      entry.Tag = Get16(at);
      entry.Type = Get16(at + 2);
      entry.Count = Wide ? Get64(at + 4) : Get32(at + 4);
      // The value field is the entry's tail: bytes 8 to 11 of a classic entry (12 − 4), bytes 12
      // to 19 of a BigTIFF one (20 − 8).
      std::memcpy(entry.Field.data(), at + entrySize - fieldSize, fieldSize);
    }
    // The next-directory offset follows the last entry.
    graphic.Position = at0 + countSize + bytes;
    uint8_t next[8];
    // A truncated file without the next offset still keeps this directory; the chain simply ends.
    try {
      ReadAt(graphic.Position, next, fieldSize);
      graphic.Next = GetOffset(next);
    } catch (const EReadError&) {
      graphic.Next = 0;
    }
    ReadPieces(graphic, tagStripOffsets, tagStripByteCounts, graphic.Strips, graphic.StripsMatch);
    ReadPieces(graphic, tagTileOffsets, tagTileByteCounts, graphic.Tiles, graphic.TilesMatch);
  } catch (const Exception&) {
    graphic.Error = true;
  }
}
