/*
 * Reads and writes the GSI format through a fixed 512-byte header whose fields are copied in and
 * out at byte offsets with memcpy. Loading checks every size against the stream before allocating,
 * and builds a temporary TGSIImage that is assigned only at the end. A 32-bit image is stored
 * padded to powers of two by PaddedSide, both on loading and in SetWidth and SetHeight, while
 * LogicalWidth and LogicalHeight keep the data's own size.
 */
#include "GSIImage.h"

#include "ReadGuard.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Offsets inside the header.
constexpr int CommentOffset = 120;
constexpr int LogicalHeightOffset = 376;
constexpr int LogicalWidthOffset = 378;
constexpr int DataFormatOffset = 380;
// The mask takes four bytes, 381 to 384, so it is unaligned and is read through memcpy.
constexpr int BitMaskOffset = 381;
// Header fields of 16- and 32-bit files share the comment area from here on.
constexpr size_t CommentLimitWithFields = 256;

int GsiBits(TPixelFormat format) {
  switch (format) {
    case pf1bit: return 1;
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit: return 32;
    default: return 8;
  }
}

// A bit count GSI does not name, such as 4, is read as 8-bit.
TPixelFormat FormatOfBits(int bits) {
  switch (bits) {
    case 1: return pf1bit;
    case 16: return pf16bit;
    case 24: return pf24bit;
    case 32: return pf32bit;
    default: return pf8bit;
  }
}

// Takes the larger of both sides and 2, rounded up to a power of two: (300, 0) gives 512 and (100,
// 512) gives 512, so the second side padded is never smaller than the first.
int PaddedSide(int value, int otherSide) {
  uint32_t wanted = static_cast<uint32_t>(std::max({value, otherSide, 2}));
  return static_cast<int>(std::bit_ceil(wanted));
}

template <typename T>
T Get(const uint8_t* header, int at) {
  T value;
  std::memcpy(&value, header + at, sizeof value);
  return value;
}

template <typename T>
void Put(uint8_t* header, int at, T value) {
  std::memcpy(header + at, &value, sizeof value);
}

// A spectral file is padded to powers of two on loading; a thin strip would pad
// to a huge square, so the padding may at most multiply the pixels the file
// holds by MaxPaddingGrowth (small pictures always pass).
constexpr int64_t MaxPaddingGrowth = 16;
constexpr int64_t FreePaddedPixels = int64_t{1} << 24;

// Width 5000 and height 1 pad to 8192 × 8192 = 67,108,864 pixels, which is above 2^24 and above 16
// × 5000, so the file is refused before anything is allocated.
void CheckPadding(int width, int height) {
  int64_t paddedWidth = PaddedSide(width, 0);
  int64_t paddedHeight = PaddedSide(height, static_cast<int>(paddedWidth));
  int64_t padded = paddedWidth * paddedHeight;
  if (padded > FreePaddedPixels && padded > MaxPaddingGrowth * width * height) throw EInvalidGraphic(SInvalidGSI);
  CheckImageDimensions(paddedWidth, paddedHeight, 32, SInvalidGSI);
}

}  // namespace

TGSIImage::TGSIImage() = default;

void TGSIImage::Assign(const TBigBitmap* source) {
  const auto* gsi = dynamic_cast<const TGSIImage*>(source);
  if (gsi != nullptr && gsi != this) {
    LogicalHeight = gsi->LogicalHeight;
    LogicalWidth = gsi->LogicalWidth;
    DataFormat = gsi->DataFormat;
    Saved = gsi->Saved;
    CommentText = gsi->CommentText;
    // Keeps the terminator in the last byte, as SetComment and LoadFromStream do.
    CommentText.back() = '\0';
  }
  TBigBitmap::Assign(source);
}

void TGSIImage::SetWidth(int width) {
  if (GetPixelFormat() != pf32bit || !PadToPowerOfTwo) {
    TBigBitmap::SetWidth(width);
    return;
  }
  // Setting the same logical width again does not recompute the stored width.
  if (width == LogicalWidth) return;
  LogicalWidth = static_cast<uint16_t>(width);
  // The stored height is the other side: width 300 with a stored height of 256 stores 512.
  TBigBitmap::SetWidth(PaddedSide(width, GetHeight()));
}

void TGSIImage::SetHeight(int height) {
  if (GetPixelFormat() != pf32bit || !PadToPowerOfTwo) {
    TBigBitmap::SetHeight(height);
    return;
  }
  if (height == LogicalHeight) return;
  LogicalHeight = static_cast<uint16_t>(height);
  TBigBitmap::SetHeight(PaddedSide(height, GetWidth()));
}

std::string TGSIImage::GetComment() const {
  // strnlen stops at the buffer's end even when no NUL is found.
  return std::string(CommentText.data(), strnlen(CommentText.data(), CommentText.size()));
}

void TGSIImage::SetComment(const std::string& comment) {
  CommentText.fill('\0');
  // At most 379 bytes are copied over the zeros, so the last byte stays NUL.
  std::memcpy(CommentText.data(), comment.data(), std::min(comment.size(), CommentText.size() - 1));
}

void TGSIImage::LoadFromStream(TStream& stream) {
  if (stream.Remaining() == 0) {
    Assign(nullptr);
    return;
  }
  const int64_t size = stream.GetSize();
  uint8_t header[GSIHeaderSize];
  CheckAvailable(GSIHeaderSize, size, SInvalidGSI);
  // The header is read from position 0, whatever the stream's position was.
  stream.SetPosition(0);
  stream.ReadBuffer(header, GSIHeaderSize);

  // Bytes 2, 6 and 14 are the second, fourth and eighth header words that SaveToStream writes.
  const int height = Get<uint16_t>(header, 2);
  const int width = Get<uint16_t>(header, 6);
  const TPixelFormat format = FormatOfBits(Get<uint16_t>(header, 14));
  const int bits = GsiBits(format);
  const int64_t rowBytes = BytesPerScanline(width, bits, 8);
  // A zero side skips the dimension check; the size check after it still requires the header.
  if (width != 0 && height != 0) CheckImageDimensions(width, height, bits, SInvalidGSI);
  // The rows end the file; a shorter file cannot hold them.
  CheckAvailable(GSIHeaderSize + rowBytes * height, size, SInvalidGSI);
  if (format == pf32bit && width != 0 && height != 0) CheckPadding(width, height);

  // Loaded into a temporary, so any throw below leaves this image unchanged.
  TGSIImage loaded;
  loaded.OnProgress = OnProgress;
  std::memcpy(loaded.CommentText.data(), header + CommentOffset, GSICommentSize);
  // The file bytes may hold no NUL, so the last byte is forced to one.
  loaded.CommentText.back() = '\0';
  uint32_t mask = 255;
  uint16_t logicalHeight = static_cast<uint16_t>(height);
  uint16_t logicalWidth = static_cast<uint16_t>(width);
  uint8_t dataFormat = pf8bit;
  if (format == pf16bit || format == pf32bit) {
    // The fields begin at 120 + 256 = 376, so the comment of a 16- or 32-bit file is cut there.
    loaded.CommentText[CommentLimitWithFields] = '\0';
    mask = Get<uint32_t>(header, BitMaskOffset);
    if (mask == 0) mask = 255;
  }
  if (format == pf32bit) {
    // A zero logical side falls back to the file's own side.
    if (uint16_t h = Get<uint16_t>(header, LogicalHeightOffset); h != 0) logicalHeight = h;
    if (uint16_t w = Get<uint16_t>(header, LogicalWidthOffset); w != 0) logicalWidth = w;
    uint8_t f = header[DataFormatOffset];
    dataFormat = f == pf8bit || f == pf16bit ? f : uint8_t{pf8bit};
  }

  // The stored size: a spectral image is padded to powers of two, the width
  // first, as setting width and then height would.
  int storedWidth = width;
  int storedHeight = height;
  if (format == pf32bit && width != 0 && height != 0) {
    // A 300 × 100 file is stored as 512 × 512: the width pads to 512, then the height pads to at
    // least that.
    storedWidth = PaddedSide(width, 0);
    storedHeight = PaddedSide(height, storedWidth);
  }
  loaded.SetBitMask(mask);
  loaded.Allocate(format, storedWidth, storedHeight, nullptr);
  loaded.LogicalHeight = logicalHeight;
  loaded.LogicalWidth = logicalWidth;
  loaded.DataFormat = dataFormat;
  // A spectral file whose size is no power of two fills the top-left of the
  // padded store; the rest stays 0.
  ReadImageData(loaded, stream, width, height);
  loaded.OnProgress = nullptr;

  Assign(&loaded);
  if (GetPalette() != nullptr) PaletteModified = true;
  Changed();
}

void TGSIImage::SaveToStream(TStream& stream) {
  const TPixelFormat format = GetPixelFormat();
  // Only these depths have a GSI form.
  if (format != pf1bit && format != pf8bit && format != pf16bit && format != pf24bit && format != pf32bit)
    throw EInvalidGraphicOperation(SUnsupportedFormat);
  // The header stores each side in 16 bits, so 65,536 or more would wrap.
  if (GetWidth() > UINT16_MAX || GetHeight() > UINT16_MAX)
    throw EInvalidGraphicOperation("Image is too large for a GSI file");
  uint8_t header[GSIHeaderSize] = {};
  const auto width = static_cast<uint16_t>(GetWidth());
  const auto height = static_cast<uint16_t>(GetHeight());
  // The height lands at byte 2, the width at bytes 6 and 16, and the bits at 14; the loader reads
  // only 2, 6 and 14.
  const uint16_t words[10] = {1, height, 0, width, 1, 0, 1, static_cast<uint16_t>(GsiBits(format)), width, 0};
  std::memcpy(header, words, sizeof words);
  // The whole 380-byte buffer is copied first; the 32-bit and mask fields written after it
  // overwrite bytes 376 onward, so this order must stay.
  std::memcpy(header + CommentOffset, CommentText.data(), GSICommentSize);
  if (format == pf32bit) {
    Put<uint16_t>(header, LogicalHeightOffset, LogicalHeight);
    Put<uint16_t>(header, LogicalWidthOffset, LogicalWidth);
    header[DataFormatOffset] = DataFormat;
  }
  if (format == pf16bit || format == pf32bit) Put<uint32_t>(header, BitMaskOffset, GetBitMask());
  stream.WriteBuffer(header, sizeof header);
  WriteImageData(*this, stream);
}

bool IsSquarePowerOfTwo(const TBigBitmap& image) {
  // The width > 0 test also rules out negative widths, whose cast to uint32_t could have a single
  // bit set.
  return image.GetWidth() == image.GetHeight() && image.GetWidth() > 0 &&
         std::has_single_bit(static_cast<uint32_t>(image.GetWidth()));
}
