#pragma once

// TFaxDecoder: the CCITT bilevel codings of TIFF, written from ITU-T T.4 and
// T.6: Modified Huffman rows (compression 2, each row starting on a byte),
// Group 3 (compression 3: rows after an EOL, one-dimensional or, with
// T4Options bit 0, two-dimensional against the row above) and Group 4
// (compression 4: every row two-dimensional, no EOLs). White pixels give 0
// bits, black ones 1 bits, most significant bit first; the photometric
// interpretation says what they mean.
//
// Every code takes at least one bit, runs never pass the row's end and a row
// may hold only a bounded number of codes, so hostile data ends quickly with
// "corrupt" whatever it holds.

#include <cstddef>
#include <cstdint>
#include <vector>

class TFaxDecoder {
 public:
  enum TKind { fxModifiedHuffman, fxGroup3, fxGroup4 };

  // `options`: T4Options for Group 3 (bit 0: two-dimensional rows; bit 1:
  // uncompressed mode, which is refused when used; bit 2: fill bits before
  // EOLs, which are skipped in any case). `width` > 0 pixels per row.
  TFaxDecoder(TKind kind, uint32_t options, int width);

  // Decodes `rows` rows of (width + 7) / 8 bytes each into `out`. True when
  // all rows were decoded; false for data that ends early or holds a code
  // that cannot be there.
  bool Decode(const uint8_t* in, size_t inSize, uint8_t* out, size_t rows);

  // Rows decoded by the last Decode.
  size_t RowsDone() const { return Done; }

  // The most rows `inSize` bytes can give: every row takes at least one bit.
  static uint64_t MaxRows(uint64_t inSize) { return inSize * 8 + 1; }

 private:
  struct TBits;
  bool DecodeRow1D(TBits& bits);
  bool DecodeRow2D(TBits& bits);
  bool Run(TBits& bits, bool black, int& length) const;
  void PutRow(uint8_t* row) const;

  TKind Kind;
  uint32_t Options;
  int Width;
  size_t Done = 0;
  // Where the colour changes along the row above and the row being decoded:
  // even entries start black runs, odd entries start white ones. A run of no
  // pixels leaves two equal entries.
  std::vector<int> Reference;
  std::vector<int> Current;
};
