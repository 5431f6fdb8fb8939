/*
 * Decodes and encodes JPEG data through libjpeg, for whole images and for single strips or tiles
 * of TIFF files. Each job holds its libjpeg state in a TDecompress or TCompress whose error
 * manager jumps back to a setjmp in the calling function, which throws the message while the
 * holder's destructor releases libjpeg's state. Loading reads the whole stream into memory, checks
 * the header against the data's length, estimates the quality from quantization table 0 and
 * decodes row by row into a new bitmap that replaces this one only at the end. Saving compresses
 * into a memory buffer and writes it out in one piece.
 */
#include "Jpeg.h"

#include "ReadGuard.h"
#include "RowOps.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// libjpeg reports errors through a callback that must not return; it jumps
// back to the caller, which turns the text into an exception. Data that ends
// early is only a warning to libjpeg (it pads the picture with gray), so that
// warning is made an error here too.
struct TJpegError {
  // Must stay the first member: info->err points at it, and ErrorExit casts that pointer back to
  // the whole TJpegError.
  jpeg_error_mgr Manager;
  jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

[[noreturn]] void ErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<TJpegError*>(info->err);
  (*info->err->format_message)(info, error->Message);
  // Returns from the setjmp of the function that made the libjpeg call, with value 1, so that
  // function throws Message.
  std::longjmp(error->Jump, 1);
}

void EmitMessage(j_common_ptr info, int level) {
  // Only negative levels (warnings) go on to the checks below.
  if (level >= 0) return;  // trace messages
  const int code = info->err->msg_code;
  if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) ErrorExit(info);
  info->err->num_warnings++;
}

// Memory libjpeg may take for one image: enough for a progressive picture of
// about 60 megapixels; more raises an error instead of exhausting the machine.
constexpr long MaxJpegMemory = 1024L * 1024L * 1024L;

// At most this many pixels per byte of file (eight times what the sparsest
// coding gives); pictures up to MinJpegPixels always pass.
constexpr int64_t MaxPixelsPerByte = 4096;
constexpr int64_t MinJpegPixels = int64_t{1} << 22;

constexpr uint16_t StandardLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

struct TDecompress {
  jpeg_decompress_struct Info{};
  TJpegError Error{};
  TDecompress() {
    Info.err = jpeg_std_error(&Error.Manager);
    // Installed after jpeg_std_error fills in the defaults, so every later failure goes through
    // ErrorExit.
    Error.Manager.error_exit = ErrorExit;
    Error.Manager.emit_message = EmitMessage;
    jpeg_create_decompress(&Info);
    Info.mem->max_memory_to_use = MaxJpegMemory;
  }
  ~TDecompress() { jpeg_destroy_decompress(&Info); }
};

struct TCompress {
  jpeg_compress_struct Info{};
  TJpegError Error{};
  // Filled by jpeg_mem_dest, which allocates it with malloc and stores its length in Size; it is
  // freed only after libjpeg is destroyed.
  unsigned char* Buffer = nullptr;
  unsigned long Size = 0;
  TCompress() {
    Info.err = jpeg_std_error(&Error.Manager);
    Error.Manager.error_exit = ErrorExit;
    Error.Manager.emit_message = EmitMessage;
    jpeg_create_compress(&Info);
  }
  ~TCompress() {
    jpeg_destroy_compress(&Info);
    std::free(Buffer);
  }
};

bool IsGray(const std::vector<TRGBQuad>& table) {
  for (const auto& q : table)
    if (q.rgbRed != q.rgbGreen || q.rgbGreen != q.rgbBlue) return false;
  return true;
}

// Pixel x of a packed row: 1-bit rows hold the leftmost pixel in the high bit, 4-bit rows in the
// high nibble, other formats one byte per index. For x = 5 at 1 bit: byte 0, shifted right by 2.
int PaletteIndex(const uint8_t* row, int x, TPixelFormat format) {
  switch (format) {
    case pf1bit: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case pf4bit: return (row[x >> 1] >> ((x & 1) != 0 ? 0 : 4)) & 15;
    default: return row[x];
  }
}

}  // namespace

// Builds the scaled table for each quality and keeps the one with the smallest sum of absolute
// differences; on a tie the lower quality wins, since only a strictly smaller distance replaces
// it. Quality 75 gives scale 50, so an entry 16 becomes (16 × 50 + 50) / 100 = 8; quality 25 gives
// scale 200 and 32.
int EstimateJpegQuality(const uint16_t (&luminance)[64]) {
  int best = 0;
  int64_t bestDistance = INT64_MAX;
  for (int q = 1; q <= 100; ++q) {
    const int scale = q < 50 ? 5000 / q : 200 - 2 * q;
    int64_t distance = 0;
    for (int i = 0; i < 64; ++i) {
      int v = (StandardLuminance[i] * scale + 50) / 100;
      // The 1 … 255 clamp matches tables written with baseline forced, as SaveToStream writes
      // them.
      v = v < 1 ? 1 : v > 255 ? 255 : v;
      distance += std::abs(v - int{luminance[i]});
    }
    if (distance < bestDistance) {
      bestDistance = distance;
      best = q;
    }
  }
  return best;
}

// A 1,000-byte piece allows max(4,194,304, 4,096,000) = 4,194,304 pixels, so 12,582,912 bytes with
// three components.
uint64_t MaxJpegPieceBytes(uint64_t size, int components) {
  const uint64_t pixels = std::max<uint64_t>(MinJpegPixels, size * MaxPixelsPerByte);
  return pixels * static_cast<uint64_t>(components);
}

void DecodeJpegPiece(const std::vector<uint8_t>& tables, const uint8_t* data, size_t size, bool rgb, int components,
                     int width, int rows, uint8_t* out) {
  TDecompress d;
  if (setjmp(d.Error.Jump) != 0) throw EInvalidGraphic(d.Error.Message);
  if (!tables.empty()) {
    // A tables-only stream: libjpeg keeps its tables for the data that follows.
    jpeg_mem_src(&d.Info, tables.data(), static_cast<unsigned long>(tables.size()));
    // FALSE lets the stream end after its tables without an image.
    jpeg_read_header(&d.Info, FALSE);
  }
  jpeg_mem_src(&d.Info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&d.Info, TRUE);
  // The stream may be taller than `rows` (a tile's padding) but not shorter; width and components
  // must match exactly. `out` must hold rows × width × components bytes.
  if (d.Info.num_components != components || static_cast<int>(d.Info.image_width) != width ||
      static_cast<int>(d.Info.image_height) < rows)
    throw EInvalidGraphic(SJpegPieceSize);
  // The caller's setting replaces the colour space libjpeg took from the markers.
  if (components == 3) d.Info.jpeg_color_space = rgb ? JCS_RGB : JCS_YCbCr;
  d.Info.out_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_start_decompress(&d.Info);
  const size_t rowBytes = static_cast<size_t>(width) * components;
  while (static_cast<int>(d.Info.output_scanline) < rows) {
    JSAMPROW row = out + d.Info.output_scanline * rowBytes;
    jpeg_read_scanlines(&d.Info, &row, 1);
  }
  // Rows below the ones needed (a tile's padding) are not decoded.
  jpeg_abort_decompress(&d.Info);
}

std::string JpegQualityText(int quality) { return "CompressionQuality - " + std::to_string(quality); }

TJPEGImage::TJPEGImage() = default;

void TJPEGImage::LoadFromStream(TStream& stream) {
  const int64_t size = stream.Remaining();
  if (size == 0) {
    Assign(nullptr);
    return;
  }
  std::vector<uint8_t> data(static_cast<size_t>(size));
  stream.ReadBuffer(data.data(), size);

  TBigBitmap loaded;
  loaded.OnProgress = OnProgress;
  TDecompress d;
  // Everything with a destructor lives before the jump point, so a jump back
  // from libjpeg skips none.
  std::optional<TRowProgress> progress;
  if (setjmp(d.Error.Jump) != 0) throw EInvalidGraphic(d.Error.Message);
  jpeg_mem_src(&d.Info, data.data(), static_cast<unsigned long>(size));
  jpeg_read_header(&d.Info, TRUE);
  const bool gray = d.Info.jpeg_color_space == JCS_GRAYSCALE;
  if (d.Info.jpeg_color_space == JCS_CMYK || d.Info.jpeg_color_space == JCS_YCCK) throw EInvalidGraphic(SJpegCmyk);
  const int width = static_cast<int>(d.Info.image_width);
  const int height = static_cast<int>(d.Info.image_height);
  // Past this check, a 100000 × 100000 header still needs at least 10^10 / 4096 ≈ 2.44 million
  // bytes of data to pass the test below.
  CheckImageDimensions(width, height, gray ? 8 : 24, SJpegSize);
  // Every 8 × 8 block costs at least a bit or two of coded data, so a small
  // file cannot describe a huge picture; this keeps a forged header from
  // reserving gigabytes before the data turns out to be missing.
  if (int64_t{width} * height > MinJpegPixels && int64_t{width} * height > size * MaxPixelsPerByte)
    throw EInvalidGraphic(SJpegTooShort);
  int quality = 0;
  // Without table 0 the quality stays 0.
  if (d.Info.quant_tbl_ptrs[0] != nullptr) {
    uint16_t table[64];
    for (int i = 0; i < 64; ++i) table[i] = d.Info.quant_tbl_ptrs[0]->quantval[i];
    quality = EstimateJpegQuality(table);
  }
  // pf24bit rows store blue, green, red, so libjpeg is asked for that order directly.
  d.Info.out_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
  loaded.SetPixelFormat(gray ? pf8bit : pf24bit);
  loaded.SetWidth(width);
  loaded.SetHeight(height);
  if (gray) loaded.SetPalette(CreateGrayPalette());

  jpeg_start_decompress(&d.Info);
  progress.emplace(loaded, height, "Loading...");
  progress->Start("Start Loading", TRect{0, 0, width, 0});
  while (d.Info.output_scanline < d.Info.output_height) {
    const int y = static_cast<int>(d.Info.output_scanline);
    JSAMPROW row = loaded.GetScanline(y);
    jpeg_read_scanlines(&d.Info, &row, 1);
    progress->Step(1, TRect{0, 0, width, y});
  }
  // Reads on to the end marker, so data cut off after the last row still raises through
  // EmitMessage.
  jpeg_finish_decompress(&d.Info);
  progress->End(100, "All Done", TRect{0, 0, width, height});

  loaded.OnProgress = nullptr;
  // The image changes only here, after every row has decoded, so a failure above leaves it as it
  // was.
  Assign(&loaded);
  CompressionQuality = quality;
  Grayscale = gray;
  if (GetPalette() != nullptr) PaletteModified = true;
  Changed();
}

void TJPEGImage::SaveToStream(TStream& stream) {
  if (CompressionQuality < 1 || CompressionQuality > 100) throw EInvalidGraphicOperation(SJpegQuality);
  if (GetEmpty() || GetWidth() == 0 || GetHeight() == 0) throw EInvalidGraphicOperation(SJpegEmpty);
  TPixelFormat format = GetPixelFormat();
  if (format == pf32bit) throw EInvalidGraphicOperation(SJpeg32Bit);
  TBigBitmap source;
  // Conversion happens on this copy, so saving never changes this image's own format.
  source.Assign(this);
  if (format != pf1bit && format != pf4bit && format != pf8bit && format != pf16bit && format != pf24bit) {
    source.SetPixelFormat(pf24bit);
    format = pf24bit;
  }
  const TBigBitmap& image = source;
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  const std::vector<TRGBQuad> table = image.ColorTable();
  // 16-bit images are always written gray, 24-bit images never; palette images are gray when every
  // entry has equal red, green and blue.
  const volatile bool gray = format == pf16bit || (format != pf24bit && IsGray(table));
  const uint32_t mask = image.GetBitMask();
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);

  TCompress c;
  TRowProgress progress(*this, height, "Saving");
  if (setjmp(c.Error.Jump) != 0) throw EWriteError(c.Error.Message);
  jpeg_mem_dest(&c.Info, &c.Buffer, &c.Size);
  c.Info.image_width = static_cast<JDIMENSION>(width);
  c.Info.image_height = static_cast<JDIMENSION>(height);
  c.Info.input_components = gray ? 1 : 3;
  c.Info.in_color_space = gray ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(&c.Info);
  jpeg_set_quality(&c.Info, CompressionQuality, TRUE);
  jpeg_start_compress(&c.Info, TRUE);
  progress.Start("Start Saving", TRect{0, 0, width, 0});
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = image.GetScanline(y);
    JSAMPROW line = row.data();
    if (format == pf24bit) {
      // 24-bit scanlines are already blue, green, red and are passed as they are; libjpeg only
      // reads input rows.
      line = const_cast<uint8_t*>(src);
    } else if (format == pf16bit) {
      for (int x = 0; x < width; ++x) {
        uint16_t v;
        std::memcpy(&v, src + 2 * x, 2);
        // Each 16-bit sample becomes one gray byte through the image's bit mask.
        row[x] = PackMaskedBits(v, mask);
      }
    } else {
      for (int x = 0; x < width; ++x) {
        const size_t i = static_cast<size_t>(PaletteIndex(src, x, format));
        // An index beyond the table gives black.
        const TRGBQuad q = i < table.size() ? table[i] : TRGBQuad{};
        if (gray) {
          // In a gray table red equals green and blue, so red alone is the level.
          row[x] = q.rgbRed;
        } else {
          row[3 * x] = q.rgbBlue;
          row[3 * x + 1] = q.rgbGreen;
          row[3 * x + 2] = q.rgbRed;
        }
      }
    }
    jpeg_write_scanlines(&c.Info, &line, 1);
    progress.Step(1, TRect{0, 0, width, y});
  }
  jpeg_finish_compress(&c.Info);
  // The stream receives the file only after compression has finished.
  stream.WriteBuffer(c.Buffer, static_cast<int64_t>(c.Size));
  progress.End(100, "All Done", TRect{0, 0, width, height});
}
