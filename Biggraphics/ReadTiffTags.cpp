/*
 * Reads the TIFF structure from a file or a caller's stream. Parse reads the byte order and magic
 * number, then follows the chain of directories; it stops at a repeated offset, at MaxDirectories
 * or at the first unreadable directory after the first. ReadDirectory decodes each directory's
 * 12-byte entries and its strip table, and turns any failure into the directory's Error flag.
 * TGraphicTiff's lookups read through its Owner, whose Big flag and Size, both set in Parse,
 * govern every value and bounds check afterwards.
 */
#include "ReadTiffTags.h"

#include "Errors.h"
#include "ReadGuard.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

// Unknown types have size 0, so Bytes returns no bytes for them.
int TiffTypeSize(uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;  // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;                  // SHORT, SSHORT
    case 4: case 9: case 11: case 13: return 4;  // LONG, SLONG, FLOAT, IFD
    case 5: case 10: case 12: return 8;        // RATIONAL, SRATIONAL, DOUBLE
    default: return 0;
  }
}

// With duplicate tags, the last matching entry wins.
const TTiffEntry* TGraphicTiff::Find(uint16_t tag) const {
  const TTiffEntry* found = nullptr;
  for (const auto& entry : Entries)
    if (entry.Tag == tag) found = &entry;
  return found;
}

std::vector<uint8_t> TGraphicTiff::Bytes(const TTiffEntry& entry) const {
  const int64_t size = int64_t{entry.Count} * TiffTypeSize(entry.Type);
  std::vector<uint8_t> bytes;
  // Data of at most 4 bytes is stored in the entry's field itself.
  if (size <= 4) {
    bytes.assign(entry.Field.begin(), entry.Field.begin() + size);
    return bytes;
  }
  const int64_t offset = Owner->Get32(entry.Field.data());
  // Checked before the allocation, so a huge count never reserves memory.
  CheckReadable(offset + size, Owner->FileSize());
  bytes.resize(static_cast<size_t>(size));
  Owner->ReadAt(offset, bytes.data(), size);
  return bytes;
}

std::vector<uint32_t> TGraphicTiff::Values(const TTiffEntry& entry) const {
  const int size = TiffTypeSize(entry.Type);
  // Only BYTE, SHORT and LONG are decoded; any other type throws EReadError, which callers turn
  // into their own error.
  if (entry.Type != ttByte && entry.Type != ttShort && entry.Type != ttLong) throw EReadError(SReadError);
  std::vector<uint8_t> bytes = Bytes(entry);
  std::vector<uint32_t> values(entry.Count);
  for (uint32_t i = 0; i < entry.Count; ++i) {
    const uint8_t* at = bytes.data() + size_t{i} * size;
    values[i] = size == 1 ? *at : size == 2 ? Owner->Get16(at) : Owner->Get32(at);
  }
  return values;
}

// Reads only the entry's field and never follows an offset.
std::optional<uint32_t> TGraphicTiff::Value(uint16_t tag) const {
  const TTiffEntry* entry = Find(tag);
  if (entry == nullptr || entry->Count == 0) return std::nullopt;
  switch (entry->Type) {
    case ttByte: return entry->Field[0];
    case ttShort: return Owner->Get16(entry->Field.data());
    case ttLong: return Owner->Get32(entry->Field.data());
    default: return std::nullopt;
  }
}

TFileTiff::TFileTiff() = default;
TFileTiff::~TFileTiff() = default;

// Resets every piece of state, so a failed open leaves an invalid file with no directories.
void TFileTiff::Clear() {
  Graphics.clear();
  OwnStream.reset();
  Source = nullptr;
  Size = 0;
  Big = false;
  IsValid = false;
}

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

// The stream is not owned, so it must outlive this object.
void TFileTiff::SetStream(TStream& stream, const std::string& name) {
  Clear();
  Name = name;
  Source = &stream;
  Parse();
}

void TFileTiff::ReadAt(int64_t offset, void* buffer, int64_t count) const {
  // The bound is Size as read in Parse; a negative offset is refused as well.
  CheckReadable(offset + count, Size);
  if (offset < 0) throw EReadError(SReadError);
  Source->SetPosition(offset);
  Source->ReadBuffer(buffer, count);
}

uint16_t TFileTiff::Get16(const uint8_t* bytes) const {
  return Big ? static_cast<uint16_t>(bytes[0] << 8 | bytes[1]) : static_cast<uint16_t>(bytes[1] << 8 | bytes[0]);
}

uint32_t TFileTiff::Get32(const uint8_t* bytes) const {
  if (Big) return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
  return uint32_t{bytes[3]} << 24 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[1]} << 8 | bytes[0];
}

void TFileTiff::Parse() {
  Size = Source->GetSize();
  // With fewer than 8 bytes, or on a failed test below, IsValid stays false and there are no
  // directories.
  if (Size < 8) return;
  uint8_t header[8];
  ReadAt(0, header, 8);
  if (header[0] == 'I' && header[1] == 'I')
    Big = false;
  else if (header[0] == 'M' && header[1] == 'M')
    Big = true;
  else
    return;
  if (Get16(header + 2) != 42) return;
  IsValid = true;
  std::set<uint32_t> seen;
  // An offset of 0 ends the chain, and offsets below 8 would point into the header.
  for (uint32_t offset = Get32(header + 4); offset > 7 && Graphics.size() < MaxDirectories;) {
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
    // A broken directory after a good one ends the chain, and the ones read so far are kept.
    if (!usable) break;
    Graphics.push_back(std::move(graphic));
  }
}

void TFileTiff::ReadDirectory(TGraphicTiff& graphic, uint32_t offset) {
  try {
    uint8_t count[2];
    ReadAt(offset, count, 2);
    graphic.EntryCount = Get16(count);
    // Each entry is 12 bytes: 10 entries need 120 bytes after the 2-byte count.
    const int64_t bytes = int64_t{graphic.EntryCount} * 12;
    CheckReadable(offset + 2 + bytes, Size);
    std::vector<uint8_t> raw(static_cast<size_t>(bytes));
    ReadAt(offset + 2, raw.data(), bytes);
    graphic.Entries.resize(graphic.EntryCount);
    for (int i = 0; i < graphic.EntryCount; ++i) {
      const uint8_t* at = raw.data() + i * 12;
      TTiffEntry& entry = graphic.Entries[i];
      entry.Tag = Get16(at);
      entry.Type = Get16(at + 2);
      entry.Count = Get32(at + 4);
      std::memcpy(entry.Field.data(), at + 8, 4);
    }
    graphic.Position = offset + 2 + bytes;
    uint8_t next[4];
    // A missing next offset ends the chain instead of failing the directory.
    try {
      ReadAt(graphic.Position, next, 4);
      graphic.Next = Get32(next);
    } catch (const EReadError&) {
      graphic.Next = 0;
    }

    const TTiffEntry* offsets = graphic.Find(tagStripOffsets);
    const TTiffEntry* counts = graphic.Find(tagStripByteCounts);
    // With absent or unequal lists, StripsMatch stays false and the reader refuses the strip
    // table.
    if (offsets != nullptr && counts != nullptr && offsets->Count == counts->Count && offsets->Count > 0) {
      std::vector<uint32_t> o = graphic.Values(*offsets);
      std::vector<uint32_t> c = graphic.Values(*counts);
      graphic.Strips.resize(o.size());
      for (size_t i = 0; i < o.size(); ++i) graphic.Strips[i] = {o[i], c[i]};
      graphic.StripsMatch = true;
    }
  } catch (const Exception&) {
    graphic.Error = true;
  }
}
