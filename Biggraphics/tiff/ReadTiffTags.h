#pragma once

// The file header and image directories (IFDs) of a TIFF file, classic (4-byte
// offsets) or BigTIFF (8-byte offsets, counts and LONG8 values). Nothing here
// trusts the file: every offset and count is checked against the file's size
// before it is followed, directory chains that loop end at the first offset
// seen again, and only a bounded number of directories is read.

#include "Streams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Tag numbers of the TIFF 6.0 standard used by the reader and the writer.
enum TTiffTag : uint16_t {
  tagNewSubfileType = 254,
  tagImageWidth = 256,
  tagImageLength = 257,
  tagBitsPerSample = 258,
  tagCompression = 259,
  tagPhotometricInterpretation = 262,
  tagFillOrder = 266,
  tagImageDescription = 270,
  tagStripOffsets = 273,
  tagSamplesPerPixel = 277,
  tagRowsPerStrip = 278,
  tagStripByteCounts = 279,
  tagXResolution = 282,
  tagYResolution = 283,
  tagPlanarConfiguration = 284,
  tagResolutionUnit = 296,
  tagSoftware = 305,
  tagPredictor = 317,
  tagColorMap = 320,
  tagT4Options = 292,
  tagT6Options = 293,
  tagTileWidth = 322,
  tagTileLength = 323,
  tagTileOffsets = 324,
  tagTileByteCounts = 325,
  tagExtraSamples = 338,
  tagSampleFormat = 339,
  tagJpegTables = 347,
};

// Field types.
enum TTiffType : uint16_t {
  ttByte = 1,
  ttAscii = 2,
  ttShort = 3,
  ttLong = 4,
  ttRational = 5,
  ttLong8 = 16,  // BigTIFF only
  ttIfd8 = 18,   // BigTIFF only
};

// Bytes of one value of a field type (0 for an unknown type).
int TiffTypeSize(uint16_t type);

// One directory entry (12 bytes in a classic file, 20 in a BigTIFF). Tag, type
// and count are in host order; the value field is kept as its 4 or 8 file
// bytes, since it holds either the values themselves (when they fit) or the
// offset of the values.
struct TTiffEntry {
  uint16_t Tag = 0;
  uint16_t Type = 0;
  uint64_t Count = 0;
  std::array<uint8_t, 8> Field{};
};

// Where one strip or tile lies in the file.
struct TStripInfo {
  uint64_t StripOffsets = 0;
  uint64_t StripByteCounts = 0;
};

class TFileTiff;

// One image directory.
class TGraphicTiff {
 public:
  uint64_t EntryCount = 0;
  bool Error = false;  // reading the directory failed
  TFileTiff* Owner = nullptr;
  int64_t Position = 0;  // file offset just after the entries
  std::vector<TTiffEntry> Entries;
  uint64_t Next = 0;  // offset of the next directory, 0 when none
  std::vector<TStripInfo> Strips;
  bool StripsMatch = false;  // StripOffsets and StripByteCounts have equal counts
  std::vector<TStripInfo> Tiles;
  bool TilesMatch = false;  // TileOffsets and TileByteCounts have equal counts

  // The entry with `tag`; the last one counts when a tag occurs twice.
  const TTiffEntry* Find(uint16_t tag) const;
  // The first value of a SHORT, LONG or BYTE entry (or a LONG8 one that fits
  // 32 bits).
  std::optional<uint32_t> Value(uint16_t tag) const;
  // All values of a BYTE, SHORT or LONG entry, read from the file when they do
  // not fit into the entry. Raises EReadError when the values lie outside the file.
  std::vector<uint32_t> Values(const TTiffEntry& entry) const;
  // The same, also for LONG8 and IFD8 entries: offsets and byte counts.
  std::vector<uint64_t> Values64(const TTiffEntry& entry) const;
  // The entry's raw bytes (count × type size), from the entry or the file.
  std::vector<uint8_t> Bytes(const TTiffEntry& entry) const;
  // Whether the entry's values are held in the entry itself; otherwise its
  // field is the offset of the values, which ValueOffset gives.
  bool Inline(const TTiffEntry& entry) const;
  uint64_t ValueOffset(const TTiffEntry& entry) const;
  int StripCount() const { return static_cast<int>(Strips.size()); }
};

// One TIFF file: its header and the chain of image directories.
class TFileTiff {
 public:
  TFileTiff();
  ~TFileTiff();
  TFileTiff(const TFileTiff&) = delete;
  TFileTiff& operator=(const TFileTiff&) = delete;

  // Opens and parses the named file; an empty name clears everything. A name
  // that is no readable file leaves the file invalid (nothing is created).
  void SetFileName(const std::string& name);
  // Parses a TIFF held by a stream that stays alive while this object reads it.
  void SetStream(TStream& stream, const std::string& name);

  const std::string& FileName() const { return Name; }
  int64_t FileSize() const { return Size; }
  bool BigEndian() const { return Big; }
  bool BigTiff() const { return Wide; }
  // Bytes of an offset and of an entry's value field: 4, or 8 in a BigTIFF.
  int OffsetSize() const { return Wide ? 8 : 4; }
  bool Valid() const { return IsValid; }
  const std::vector<std::unique_ptr<TGraphicTiff>>& Directories() const { return Graphics; }
  TStream* Stream() const { return Source; }

  // Reads exactly `count` bytes at `offset`, or raises EReadError "Stream read
  // error" when they are not all inside the file.
  void ReadAt(int64_t offset, void* buffer, int64_t count) const;
  uint16_t Get16(const uint8_t* bytes) const;
  uint32_t Get32(const uint8_t* bytes) const;
  uint64_t Get64(const uint8_t* bytes) const;
  // An offset or count of the file's width (OffsetSize bytes).
  uint64_t GetOffset(const uint8_t* bytes) const { return Wide ? Get64(bytes) : Get32(bytes); }

  // Directories read from one file at most: a longer chain is cut there. Only
  // the first image is ever used; the limit keeps hostile chains cheap.
  static constexpr int MaxDirectories = 64;

 private:
  void Clear();
  void Parse();
  void ReadDirectory(TGraphicTiff& graphic, uint64_t offset);

  std::string Name;
  int64_t Size = 0;
  bool Big = false;
  bool Wide = false;  // a BigTIFF
  bool IsValid = false;
  std::vector<std::unique_ptr<TGraphicTiff>> Graphics;
  std::unique_ptr<TStream> OwnStream;
  TStream* Source = nullptr;
};
