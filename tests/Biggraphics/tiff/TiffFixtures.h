#pragma once

// Small TIFF files built byte by byte in the tests, in either byte order, so
// the reader is checked against the TIFF 6.0 layout rather than against our
// own writer; and a plain LZW encoder to make compressed strips.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct TFixtureEntry {
  uint16_t Tag;
  uint16_t Type;                // 1 BYTE, 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL, 16 LONG8
  std::vector<uint32_t> Values;  // numbers (SHORT/LONG/BYTE), or bytes of ASCII
  uint64_t Count = 0;           // written instead of the number of values when not 0
};

struct TTiffFixture {
  bool BigEndian = false;
  bool BigTiff = false;  // version 43: 8-byte offsets and counts, LONG8 piece tables
  std::vector<TFixtureEntry> Entries;  // the piece tables are added from Strips
  std::vector<std::vector<uint8_t>> Strips;  // strips, or tiles when Tiled
  bool AddStripTags = true;
  bool Tiled = false;  // the pieces are tiles: TileOffsets/TileByteCounts
};

// The file: header, strips, out-of-line values, one directory at the end.
std::vector<uint8_t> BuildTiff(const TTiffFixture& fixture);
// The same with `pieces` as the strips or tiles (the fixture's own are not
// used), written into `file`, whose memory is kept: for callers that build
// many files, such as the tile fuzzer.
void BuildTiff(const TTiffFixture& fixture, std::span<const std::span<const uint8_t>> pieces,
               std::vector<uint8_t>& file);

// A fixture with the tags of a simple image; the caller appends or replaces tags.
TTiffFixture SimpleTiff(bool bigEndian, int width, int height, int photometric, std::vector<uint32_t> bits,
                        int compression, int rowsPerStrip, std::vector<std::vector<uint8_t>> strips);

// Replaces (or adds) the entry with the tag.
void SetTag(TTiffFixture& fixture, TFixtureEntry entry);
void RemoveTag(TTiffFixture& fixture, uint16_t tag);

// TIFF LZW (codes most significant bit first, Clear first, End of Information last).
std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& data);
// PackBits: runs of three or more equal bytes as repeats, the rest as literals.
std::vector<uint8_t> PackBitsEncode(const std::vector<uint8_t>& data);
// A zlib stream, as TIFF's Deflate compression holds it.
std::vector<uint8_t> DeflateEncode(const std::vector<uint8_t>& data);

// Horizontal differencing of rows of `rowBytes`, per sample of `sampleBytes`
// bytes with `samples` samples per pixel; 16-bit samples are taken and stored
// in the given byte order.
std::vector<uint8_t> ApplyPredictor(std::vector<uint8_t> data, size_t rowBytes, int samples, int sampleBytes,
                                    bool bigEndian);

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
