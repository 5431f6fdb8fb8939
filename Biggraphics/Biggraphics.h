#pragma once

// TBigBitmap: the one image class of the system. Pixels live in a pixel store
// of the platform layer (rows bottom-up, each padded to 4 bytes) over a
// temporary file mapped into memory, so images larger than the free heap open.
// Stores are shared between images by reference count and copied on the first
// change. A 16-bit image holds one unsigned gray value per pixel; its BitMask
// selects which bits are shown and never changes the stored values.

#include "Errors.h"
#include "Graphic.h"
#include "Palette.h"
#include "Streams.h"

#include "platform/Section.h"
#include "platform/TempStore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Pixel format codes; the values cross the plug-in boundary and are fixed.
enum TPixelFormat : uint8_t {
  pfDevice = 0,
  pf1bit = 1,
  pf4bit = 2,
  pf8bit = 3,
  pf15bit = 4,
  pf16bit = 5,
  pf24bit = 6,
  pf32bit = 7,
  pfCustom = 8,
};

// The format's name as written in the code ("pf8bit"), for messages and JSON.
const char* PixelFormatName(TPixelFormat format);

enum TBitmapHandleType { bmDIB = 0, bmDDB = 1 };

enum endian { little_endian = 0, big_endian = 1 };

using Step = std::function<void()>;
using StepWithResponse = std::function<bool()>;

// Globals of the image core (one set per deliverable).
extern std::string TempDir;  // folder of the temporary pixel files; empty: $TMPDIR or /tmp
extern uint32_t TempName;    // counter, incremented before each temporary file
extern bool IsWin9x;         // always false here: 16-bit masks are never limited to 5-6-5
extern std::mutex BigBitmapImageLock;  // held while an image swaps its record

// Largest image the readers accept: 2^31 pixels (a 46340 × 46340 square), with
// rows of at most 2^31 − 1 bytes.
constexpr int64_t MaxImagePixels = int64_t{1} << 31;

// Bytes per stored row: padded to 32 bits.
int64_t BytesPerScanline(int64_t width, int bitsPerPixel, int alignment = 32);

// The shared, reference-counted record behind one or more images.
struct TBigBitmapImage {
  int RefCount = 0;
  HBITMAP BitmapHandle = 0;   // equals SectionHandle: every store here is a DIB
  HBITMAP SectionHandle = 0;  // the pixel store, or 0 when the image is empty
  std::unique_ptr<TPalette> Palette;
  TDIBSection Description{};
  bool IsOS2 = false;
  bool UseHalftone = false;
  TTempStore Temp{-1, nullptr, 0};  // the temporary file and its mapping
  uint32_t BitMask = 255;
  int RowBytes = 0;
  bool OwnsSection = true;  // false for a wrapper of someone else's handle

  TBigBitmapImage();
  ~TBigBitmapImage();
  TBigBitmapImage(const TBigBitmapImage&) = delete;
  TBigBitmapImage& operator=(const TBigBitmapImage&) = delete;
};

// A new pixel store: its handle and the temporary file behind it. Releases
// both when destroyed unless handed over with Release.
struct TPixelStore {
  HBITMAP Handle = 0;
  TTempStore Temp{-1, nullptr, 0};

  TPixelStore() = default;
  TPixelStore(TPixelStore&& other) noexcept;
  TPixelStore& operator=(TPixelStore&& other) noexcept;
  ~TPixelStore();
  void Reset();
};

class TBigBitmap : public TGraphic {
 public:
  // An empty image.
  TBigBitmap();
  // An all-white image of the source's size: pf8bit with a gray palette when
  // `gray`, else the source's format with a copy of its palette.
  TBigBitmap(const TBigBitmap& source, bool gray);
  ~TBigBitmap() override;

  // Shares the source's record (constant time); null makes the image empty.
  virtual void Assign(const TBigBitmap* source);

  // Builds a new store from `handle` (its rows converted to `description`) and
  // installs it with `palette` (copied).
  void CopyImage(HBITMAP handle, const TPalette* palette, const TDIBSection& description);

  bool GetEmpty() const override;
  int GetWidth() const override;
  int GetHeight() const override;
  // Resizing keeps the picture at the top-left; new area is white.
  virtual void SetWidth(int width);
  virtual void SetHeight(int height);

  // Makes the image a new width × height store of `format` (pf1bit …
  // pf32bit) with `palette` (null: the depth's usual colours) and every pixel
  // 0, for callers that then write every row with WriteScanlines. 16- and
  // 32-bit images take BitMask as their masks.
  void Allocate(TPixelFormat format, int width, int height, std::unique_ptr<TPalette> palette);

  // Writes `count` rows, top row first and `rowBytes` (at most RowBytes) each,
  // into rows first … first + count − 1; the rest of each row becomes 0. The
  // rows go to the store's file in one write where it has one, which spares
  // faulting in and zeroing each fresh page of the mapping first.
  void WriteScanlines(int first, int count, const uint8_t* rows, int64_t rowBytes);

  TPixelFormat GetPixelFormat() const;
  // Converts the pixels; pfCustom raises EInvalidGraphic "Invalid pixel format".
  void SetPixelFormat(TPixelFormat format);

  // Address of row `row` counted from the top. Raises EInvalidGraphicOperation
  // "Scan line index out of range" when row is not in 0 … height − 1. The
  // writable form first gives the image a private store when it is shared.
  uint8_t* GetScanline(int row);
  const uint8_t* GetScanline(int row) const;

  uint32_t GetBitMask() const;
  // Changes which bits of 16/32-bit values are shown; values stay as they are.
  void SetBitMask(uint32_t mask);

  // The store's handle for plug-ins; breaks sharing first. 0 when empty.
  HBITMAP GetHandle();
  // Wraps a foreign store without copying pixels: rows are read and written in
  // place, and the store is never deleted by this image. Raises EInvalidGraphic
  // for an unknown handle.
  void SetHandle(HBITMAP handle);

  TBitmapHandleType GetHandleType() const { return HandleType; }
  void SetHandleType(TBitmapHandleType type) { HandleType = type; }
  bool GetMonochrome() const;

  // The palette, made from the colour table when there is none yet (null when
  // the image has no colours to offer).
  const TPalette* GetPalette();
  // Takes ownership of `palette`; for 8 or fewer bits the colour table is
  // rewritten from its entries (the stored indices stay).
  void SetPalette(std::unique_ptr<TPalette> palette);
  std::unique_ptr<TPalette> ReleasePalette();
  void PaletteNeeded();

  // The store's colour table: the entries it was made with (at most 2^bits)
  // up to 8 bits, none above.
  std::vector<TRGBQuad> ColorTable() const;
  const TDIBSection& Description() const;
  int RowBytes() const;
  bool IsOS2() const;
  // True when another image shares this one's record.
  bool IsShared() const;

  // Writes `count` bytes of the store from `address` (inside its rows) to
  // the stream: a large block is moved by the kernel from the store's file
  // where both allow it, anything else goes from memory. The image is only
  // read.
  void WriteStoreBytes(TStream& stream, const uint8_t* address, int64_t count) const;

  // BMP streams.
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  // Reads a BMP of `size` bytes from the stream's position (0: empty image).
  void ReadStream(TStream& stream, int64_t size);
  // Reads the part after the file header: info header, masks, colours, rows.
  void ReadDIB(TStream& stream, int64_t size);
  // Writes the BMP, preceded by its 32-bit byte count when `withSize`.
  void WriteStream(TStream& stream, bool withSize);
  // Component streaming: a 32-bit byte count, then the BMP.
  void ReadData(TStream& stream);
  void WriteData(TStream& stream);

  // Copy-on-write: gives this image a private record when it is shared.
  void Changing();
  void Changed() override;

 protected:
  // Installs a new record around `store` (ownership taken).
  void NewImage(TPixelStore store, std::unique_ptr<TPalette> palette,
                const TDIBSection& description, bool os2);
  TBigBitmapImage& Image() { return *Record; }
  const TBigBitmapImage& Image() const { return *Record; }

 private:
  void ReleaseRecord();
  void SwapRecord(TBigBitmapImage* record);
  void ResizeTo(int width, int height);
  void ReadRows(TStream& stream, const TPixelStore& store, bool topDown, TRowProgress& progress);

  TBigBitmapImage* Record;
  TBitmapHandleType HandleType = bmDIB;
  bool IgnorePalette = false;
};

// Fixed palettes of 256 entries: the gray ramp (i, i, i); the gray ramp with
// entry `marked` pure red; the fire scale from black through blue, red and
// green to a bluish white. Create1BitPalette gives black and white.
std::unique_ptr<TPalette> CreateGrayPalette();
std::unique_ptr<TPalette> CreateColoredPalette(uint8_t marked);
std::unique_ptr<TPalette> CreateFirePalette();
std::unique_ptr<TPalette> Create1BitPalette();
// A copy of `palette`, or null when it is null or has no entries.
std::unique_ptr<TPalette> CopyPalette(const TPalette* palette);
// The fire colour of level v in 0 … max (max > 0).
TPaletteEntry FireColor(int v, int max = 255);

// Window scaling of a 16-bit gray image (pf16bit) to a new 8-bit image whose
// colour table is the fire scale for kind 2 and gray otherwise. With width 0
// the window is the image's full range, and width and centre are set to it;
// otherwise it runs from centre − |width| div 2 to centre + |width| div 2.
// Values below the window become 0, above it 255, inside it
// (v − lo) × 255 ÷ (hi − lo) truncated; a window of one value maps that value
// to 0. Null for a source that is not pf16bit.
std::unique_ptr<TBigBitmap> Scale16To8(const TBigBitmap& source, int& kind, int& centre, int& width);
// The level of every 16-bit value under that window rule (65536 entries),
// with width 0 taking the full range of `source` and setting width and centre
// as Scale16To8 does; the screen shows a 16-bit image through it without
// converting the whole image first.
std::vector<uint8_t> WindowLevels(const TBigBitmap& source, int& centre, int& width);

// A new pf8bit image with the gray palette whose pixels pack the bits of each
// 16-bit value that `mask` selects, lowest first, at most eight. Null for a
// source that is not pf16bit.
std::unique_ptr<TBigBitmap> BitPlanes16to8(const TBigBitmap& source, uint16_t mask);
// The gray of every 16-bit value under `mask` by that rule: 65536 entries, so
// the bit-plane view and the screen map each pixel with one lookup.
std::vector<uint8_t> BitPlaneTable(uint16_t mask);

// Swaps the first and third byte of each of `count` 3-byte pixels.
void ByteSwapChannel(uint8_t* row, int count);
// Swaps red and blue of every pixel of a pf24bit image in place; other
// formats are left alone. Reports progress "Start Swapping", "Swapping...",
// "All Done".
void SwapRBColorChannels(TBigBitmap& bitmap);

// Copies the width × height rectangle at (left, top) of `source` to (toX,
// toY) of `target` (stored values when the depths agree, colours otherwise).
// The caller keeps the rectangles inside both images.
void CopyBitmapRect(const TBigBitmap& source, int left, int top, TBigBitmap& target, int toX, int toY, int width,
                    int height);

// Copies cell `index` of a grid of columns × rows equal cells of `source`
// into `target`, which takes the cell's size (and, when empty, the source's
// pixel format and palette).
void AssignBitmapCell(const TBigBitmap* source, TBigBitmap* target, int columns, int index, int rows);

// Raw rows without a header (the pixel body of GSI and RAW files): the last
// height × row-bytes bytes of the stream hold the rows, top row first, each
// byte-aligned. The caller sets width, height and pixel format first. Reading
// sets the black-and-white (1-bit) or gray (8- and 16-bit) palette; a stream
// shorter than the rows raises EReadError "Stream read error".
void ReadImageData(TBigBitmap& bitmap, TStream& stream);
// The same for a stream whose rows cover only the top-left width × height
// pixels of the image.
void ReadImageData(TBigBitmap& bitmap, TStream& stream, int width, int height);
void WriteImageData(TBigBitmap& bitmap, TStream& stream);
// Bits per pixel of the raw rows of a format.
int RawBitsPerPixel(TPixelFormat format);
