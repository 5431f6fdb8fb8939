/*
 * Implements TBigBitmap over pixel stores that CreatePixelStore builds as a platform section laid
 * over a mapped temporary file. MakePixelStore is the one path to a new store: it derives a header
 * and colour table from a description, may pre-fill the rows with 0xFF, and copies the old
 * picture's top-left overlap in. NewImage then wraps the store in a fresh TBigBitmapImage record,
 * and SwapRecord installs it. Records are shared by reference count under BigBitmapImageLock.
 * Methods that change a store's pixels, masks or colours either work in place on an unshared,
 * owned record or build a new record, so other sharers keep the old one. WriteScanlines and
 * WriteStoreBytes move rows through the temporary file with system calls when the store has one.
 */
#include "Biggraphics.h"

#include "Biggraphics_Internal.h"
#include "RowOps.h"

#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

std::string TempDir;
uint32_t TempName = 0;
bool IsWin9x = false;
std::mutex BigBitmapImageLock;

const char* PixelFormatName(TPixelFormat format) {
  switch (format) {
    case pfDevice: return "pfDevice";
    case pf1bit: return "pf1bit";
    case pf4bit: return "pf4bit";
    case pf8bit: return "pf8bit";
    case pf15bit: return "pf15bit";
    case pf16bit: return "pf16bit";
    case pf24bit: return "pf24bit";
    case pf32bit: return "pf32bit";
    // Any value not listed above maps to "pfCustom", including pfCustom itself.
    default: return "pfCustom";
  }
}

// Rounds the row's bit count up to a multiple of `alignment`, which must be a power of two for the
// mask to work, then converts to bytes: a 3-pixel 24-bit row is 72 bits, rounded to 96, so 12
// bytes.
int64_t BytesPerScanline(int64_t width, int bitsPerPixel, int alignment) {
  int64_t bits = width * bitsPerPixel;
  return ((bits + alignment - 1) & ~int64_t{alignment - 1}) / 8;
}

// ---------------------------------------------------------------- stores

TBigBitmapImage::TBigBitmapImage() = default;

// The section is deleted only when this record made it; a record wrapping a handle from SetHandle
// leaves that handle to its owner. The temporary store is closed either way.
TBigBitmapImage::~TBigBitmapImage() {
  if (OwnsSection && SectionHandle != 0) TeskDeleteSection(SectionHandle);
  TeskCloseTempStore(&Temp);
}

// The moved-from store is left with handle 0 and file -1, so its destructor does not release what
// the new owner now holds.
TPixelStore::TPixelStore(TPixelStore&& other) noexcept
    : Handle(std::exchange(other.Handle, 0)),
      Temp(std::exchange(other.Temp, TTempStore{-1, nullptr, 0})) {}

TPixelStore& TPixelStore::operator=(TPixelStore&& other) noexcept {
  if (this != &other) {
    // Releases this store's own section and file before taking over the other's.
    Reset();
    Handle = std::exchange(other.Handle, 0);
    Temp = std::exchange(other.Temp, TTempStore{-1, nullptr, 0});
  }
  return *this;
}

TPixelStore::~TPixelStore() { Reset(); }

// The section is deleted before its temporary store is closed, because CreatePixelStore builds the
// section over that store's mapping. The handle is zeroed so that a second call does not delete it
// again.
void TPixelStore::Reset() {
  if (Handle != 0) TeskDeleteSection(Handle);
  Handle = 0;
  TeskCloseTempStore(&Temp);
}

TDIBSection ReadDescription(HBITMAP handle) {
  TDIBSection description{};
  // An unknown handle raises EInvalidGraphic, so callers never receive a partly filled
  // description.
  if (!TeskGetSection(handle, &description)) throw EInvalidGraphic(SInvalidBitmap);
  return description;
}

// A 16-bit header gets 0xFF in all three masks, which matches the record's default BitMask of 255
// for gray values. Every other depth gets the 8-8-8 red, green and blue masks.
void DefaultMasks(const TBitmapInfoHeader& h, uint32_t masks[3]) {
  if (h.biBitCount == 16) {
    masks[0] = masks[1] = masks[2] = 0xFF;
  } else {
    masks[0] = 0x00FF0000;
    masks[1] = 0x0000FF00;
    masks[2] = 0x000000FF;
  }
}

namespace {

// The folder part of a store's file name: where the space or the right was lacking.
std::string FolderOf(const std::string& fileName) { return fileName.substr(0, fileName.find_last_of('/')); }

}  // namespace

// Forces a 40-byte, single-plane header with a positive height, so the store's rows are bottom-up.
// The file is sized from 32-bit-aligned rows: 100 × 50 at 8 bits is 100 bytes per row, 5000 bytes.
// The temp store call fills `name`, so failure messages can name the file and its folder. If
// creating the section fails, `store` is destroyed during the throw, which releases the file
// already made.
TPixelStore CreatePixelStore(const TBitmapInfoHeader& header, const uint32_t* masks,
                             const TRGBQuad* colors, uint32_t colorCount) {
  TBitmapInfoHeader wanted = header;
  wanted.biSize = 40;
  wanted.biPlanes = 1;
  wanted.biHeight = std::abs(header.biHeight);
  int64_t size = BytesPerScanline(wanted.biWidth, wanted.biBitCount) * wanted.biHeight;

  TPixelStore store;
  ++TempName;
  char name[4096] = "";
  switch (TeskCreateTempStore(TempDir.c_str(), static_cast<uint64_t>(size), &store.Temp, name,
                              sizeof name)) {
    case tsOk: break;
    case tsOpenFailed: throw Exception(WithReason(SFailedToOpen + std::string(name), errno, FolderOf(name)));
    case tsMapFailed: throw Exception(WithReason(SFailedToMapFile, errno, FolderOf(name)));
  }
  store.Handle = TeskCreateSection(&wanted, masks, colors, colorCount, store.Temp.Mapping);
  if (store.Handle == 0) throw EOutOfResources(SOutOfResources);
  return store;
}

namespace {

// Writes the parts one after another from `offset` on, in as few calls as the
// system allows; false when the system refuses.
bool WriteAllAt(int file, std::vector<iovec>& parts, int64_t offset) {
  // At most IOV_MAX parts go out per call. An interrupted call is retried; a failed or zero-byte
  // write returns false and leaves the file partly written. Example: with parts of 10 and 5 bytes
  // and 12 bytes written, the first part is dropped, done becomes 2, and the second part shrinks
  // to its last 3 bytes at the new offset.
  size_t next = 0;
  while (next < parts.size()) {
    int n = static_cast<int>(std::min<size_t>(parts.size() - next, IOV_MAX));
    ssize_t written = ::pwritev(file, parts.data() + next, n, offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    offset += written;
    // Skip what was written, trimming a part written only in part.
    auto done = static_cast<size_t>(written);
    while (next < parts.size() && done >= parts[next].iov_len) done -= parts[next++].iov_len;
    if (next < parts.size()) {
      parts[next].iov_base = static_cast<uint8_t*>(parts[next].iov_base) + done;
      parts[next].iov_len -= done;
    }
  }
  return true;
}

// A store without a colour table yields an empty vector, and no read is made.
std::vector<TRGBQuad> SectionColors(HBITMAP handle) {
  std::vector<TRGBQuad> table(TeskGetSectionColorCount(handle));
  if (!table.empty()) TeskGetSectionColors(handle, 0, static_cast<uint32_t>(table.size()), table.data());
  return table;
}

std::vector<TRGBQuad> BlackAndWhite() { return {TRGBQuad{0, 0, 0, 0}, TRGBQuad{255, 255, 255, 0}}; }

std::vector<TRGBQuad> GrayTable() {
  std::vector<TRGBQuad> table(256);
  for (int i = 0; i < 256; ++i) {
    auto v = static_cast<uint8_t>(i);
    table[i] = TRGBQuad{v, v, v, 0};
  }
  return table;
}

// The colour table of a new store of 8 or fewer bits: the new palette's
// entries, else the old store's table, else the usual default of the depth. A
// 1-bit store made from a deeper picture is black and white.
std::vector<TRGBQuad> ColorsForNewStore(int bits, const TPalette* newPalette, HBITMAP oldHandle,
                                        int oldBits) {
  // The 1-bit rule comes before the palette and also applies when there is no old store. Example:
  // an 8-bit store given a 300-entry palette keeps the first 256 entries.
  if (bits == 1 && (oldHandle == 0 || oldBits > 1)) return BlackAndWhite();
  if (newPalette != nullptr && !newPalette->Entries.empty()) {
    auto table = PaletteToColorTable(*newPalette);
    table.resize(std::min<size_t>(table.size(), size_t{1} << bits));
    return table;
  }
  // The old table is reused only when the depths match. So, without a palette, an 8-bit store made
  // from a 4-bit one gets the gray ramp rather than the old 16 entries.
  if (oldHandle != 0 && oldBits == bits) {
    auto table = SectionColors(oldHandle);
    if (!table.empty()) return table;
  }
  // Depths other than 1 and 4 fall through to the 256-entry gray ramp.
  switch (bits) {
    case 1: return BlackAndWhite();
    case 4: return SystemColors16();
    default: return GrayTable();
  }
}

// Keeps the given info header but clears biSizeImage, biClrUsed and biClrImportant so the store
// derives them, and makes the height positive. Only 16- and 32-bit headers keep BI_BITFIELDS;
// everything else becomes BI_RGB. So a 24-bit header marked BI_BITFIELDS is stored as plain RGB.
TBitmapInfoHeader HeaderForNewStore(const TDIBSection& description) {
  const TBitmapInfoHeader& h = description.dsBmih;
  TBitmapInfoHeader header{};
  if (h.biSize != 0) {
    header = h;
  } else {
    // A device-dependent request: the device here is a 24-bit display.
    header.biWidth = description.dsBm.bmWidth;
    header.biHeight = description.dsBm.bmHeight;
    header.biBitCount = 24;
  }
  header.biSize = 40;
  header.biPlanes = 1;
  header.biHeight = std::abs(header.biHeight);
  header.biSizeImage = 0;
  header.biClrUsed = 0;
  header.biClrImportant = 0;
  bool bitFields = (header.biBitCount == 16 || header.biBitCount == 32) &&
                   header.biCompression == BI_BITFIELDS;
  header.biCompression = bitFields ? BI_BITFIELDS : BI_RGB;
  return header;
}

// Copies the overlap of the two pictures, both anchored at the top-left, through each store's
// layout and colour table; any conversion between depths is left to CopyRectangle. Shrinking crops
// the right and bottom edges. Growing leaves the new area as MakePixelStore filled it.
void CopyOldPicture(const TDIBSection& from, const TDIBSection& to) {
  int width = std::min(from.dsBm.bmWidth, to.dsBm.bmWidth);
  int height = std::min(from.dsBm.bmHeight, to.dsBm.bmHeight);
  auto fromColors = SectionColors(from.dshSection);
  auto toColors = SectionColors(to.dshSection);
  CopyRectangle(LayoutOf(from, fromColors.data(), static_cast<uint32_t>(fromColors.size())), from, 0, 0,
                LayoutOf(to, toColors.data(), static_cast<uint32_t>(toColors.size())), to, 0, 0, width,
                height);
}

}  // namespace

// `description` is read and rewritten: on return it holds the made store's own description. A
// width of zero or less, or a zero height, gives an empty store and only writes the size back. The
// 0xFF fill runs only when the size changes or an indexed depth differs, because otherwise the
// copy covers every pixel. Example: growing 100 × 100 to 120 × 100 fills everything, then copies
// 100 columns, so 20 columns stay 0xFF.
TPixelStore MakePixelStore(HBITMAP oldHandle, const TPalette* newPalette, TDIBSection& description,
                           bool fill) {
  TBitmapInfoHeader header = HeaderForNewStore(description);
  if (header.biWidth <= 0 || header.biHeight == 0) {
    description.dsBm.bmWidth = header.biWidth;
    description.dsBm.bmHeight = header.biHeight;
    return {};
  }
  TDIBSection old{};
  if (oldHandle != 0) old = ReadDescription(oldHandle);
  int bits = header.biBitCount;
  std::vector<TRGBQuad> colors;
  if (bits <= 8) colors = ColorsForNewStore(bits, newPalette, oldHandle, old.dsBm.bmBitsPixel);

  TPixelStore store = CreatePixelStore(header, description.dsBitfields, colors.data(),
                                       static_cast<uint32_t>(colors.size()));
  TDIBSection made = ReadDescription(store.Handle);
  auto* rows = static_cast<uint8_t*>(made.dsBm.bmBits);
  uint64_t size = static_cast<uint64_t>(made.dsBm.bmWidthBytes) * made.dsBm.bmHeight;
  bool sameSize = oldHandle != 0 && old.dsBm.bmWidth == made.dsBm.bmWidth &&
                  old.dsBm.bmHeight == made.dsBm.bmHeight;
  // All bits are set in every pixel. That is index 1, 15 or 255 in indexed stores and the highest
  // value of each channel otherwise. With fill false and no old handle, as Allocate calls it, the
  // rows are not touched here.
  if ((fill || oldHandle != 0) && (!sameSize || (bits <= 8 && old.dsBm.bmBitsPixel != bits)))
    FillBytes(rows, size, 0xFF);
  if (oldHandle != 0) CopyOldPicture(old, made);
  // Callers get the store's actual description, including its row address and row bytes.
  description = made;
  return store;
}

// ---------------------------------------------------------------- TBigBitmap

TBigBitmap::TBigBitmap() : Record(new TBigBitmapImage) { Record->RefCount = 1; }

// A device description (biSize 0) first gets an info header built from the bitmap's size, so the
// gray request can set 8 bits on it. bmBits is cleared because the new store supplies its own
// rows. No old handle is passed, so no pixels are copied.
TBigBitmap::TBigBitmap(const TBigBitmap& source, bool gray) : TBigBitmap() {
  TDIBSection description = source.Description();
  description.dsBm.bmBits = nullptr;
  std::unique_ptr<TPalette> palette;
  if (gray) {
    if (description.dsBmih.biSize == 0) {
      description.dsBmih.biSize = 40;
      description.dsBmih.biWidth = description.dsBm.bmWidth;
      description.dsBmih.biHeight = description.dsBm.bmHeight;
    }
    description.dsBmih.biBitCount = 8;
    description.dsBmih.biCompression = BI_RGB;
    palette = CreateGrayPalette();
  } else {
    palette = CopyPalette(source.Record->Palette.get());
  }
  TPixelStore store = MakePixelStore(0, palette.get(), description);
  NewImage(std::move(store), std::move(palette), description, false);
  Changed();
}

TBigBitmap::~TBigBitmap() { ReleaseRecord(); }

// The count drops under the global lock. The record is deleted only after the lock is released, so
// closing its section and file does not hold up other images.
void TBigBitmap::ReleaseRecord() {
  TBigBitmapImage* dead = nullptr;
  {
    std::lock_guard lock(BigBitmapImageLock);
    if (--Record->RefCount == 0) dead = Record;
    Record = nullptr;
  }
  delete dead;
}

// `record` must already carry a count for this image. The old record's count drops in the same
// locked step that installs the new record.
void TBigBitmap::SwapRecord(TBigBitmapImage* record) {
  TBigBitmapImage* old;
  TBigBitmapImage* dead = nullptr;
  {
    std::lock_guard lock(BigBitmapImageLock);
    old = Record;
    Record = record;
    if (--old->RefCount == 0) dead = old;
  }
  delete dead;
}

// The store's handle and file move into the record and are zeroed in `store`, so its destructor
// releases nothing. An empty store keeps the passed description, which MakePixelStore set to the
// requested size. RowBytes follows from the width and bit count with 32-bit padding. BitMask stays
// 255 unless the store uses BI_BITFIELDS with a nonzero first mask.
void TBigBitmap::NewImage(TPixelStore store, std::unique_ptr<TPalette> palette,
                          const TDIBSection& description, bool os2) {
  auto* record = new TBigBitmapImage;
  record->RefCount = 1;
  record->Description = store.Handle != 0 ? ReadDescription(store.Handle) : description;
  record->SectionHandle = record->BitmapHandle = store.Handle;
  record->Temp = std::exchange(store.Temp, TTempStore{-1, nullptr, 0});
  store.Handle = 0;
  record->Palette = std::move(palette);
  record->IsOS2 = os2;
  const TDIBSection& d = record->Description;
  record->RowBytes = static_cast<int>(BytesPerScanline(d.dsBm.bmWidth, d.dsBmih.biBitCount));
  if (d.dsBmih.biCompression == BI_BITFIELDS && d.dsBitfields[0] != 0)
    record->BitMask = d.dsBitfields[0];
  SwapRecord(record);
}

// The source's record gains a count before this image's old record loses one. Example: A and B
// share record R with count 2; A.Assign(&B) raises R to 3, then SwapRecord brings it back to 2, so
// R is never freed in between.
void TBigBitmap::Assign(const TBigBitmap* source) {
  if (source == this) return;
  if (source == nullptr) {
    auto* empty = new TBigBitmapImage;
    empty->RefCount = 1;
    SwapRecord(empty);
  } else {
    TBigBitmapImage* shared;
    {
      std::lock_guard lock(BigBitmapImageLock);
      shared = source->Record;
      ++shared->RefCount;
    }
    SwapRecord(shared);
    HandleType = source->HandleType;
  }
  // Marks the palette as modified whenever the installed record carries one.
  if (Record->Palette) PaletteModified = true;
  Changed();
}

// The palette is copied, so the caller keeps its own. IsOS2 carries over from the current record.
void TBigBitmap::CopyImage(HBITMAP handle, const TPalette* palette, const TDIBSection& description) {
  TDIBSection wanted = description;
  TPixelStore store = MakePixelStore(handle, palette, wanted);
  NewImage(std::move(store), CopyPalette(palette), wanted, Record->IsOS2);
}

bool TBigBitmap::IsShared() const {
  std::lock_guard lock(BigBitmapImageLock);
  return Record->RefCount > 1;
}

void TBigBitmap::Changing() {
  if (!IsShared()) return;
  // The copy goes through MakePixelStore, so a new temporary file is made and every pixel is
  // copied. An unshared record is left alone, even one that wraps a foreign handle.
  CopyImage(Record->SectionHandle, Record->Palette.get(), Record->Description);
}

void TBigBitmap::Changed() { TGraphic::Changed(); }

bool TBigBitmap::GetEmpty() const { return Record->SectionHandle == 0; }

int TBigBitmap::GetWidth() const { return Record->Description.dsBm.bmWidth; }

// The height is reported as positive, whatever its sign in the description.
int TBigBitmap::GetHeight() const { return std::abs(Record->Description.dsBm.bmHeight); }

// The bitmap size, and the info header when there is one, both take the new size before the store
// is rebuilt from the current one.
void TBigBitmap::ResizeTo(int width, int height) {
  TDIBSection description = Record->Description;
  description.dsBm.bmWidth = width;
  description.dsBm.bmHeight = height;
  if (description.dsBmih.biSize != 0) {
    description.dsBmih.biWidth = width;
    description.dsBmih.biHeight = height;
  }
  TPixelStore store = MakePixelStore(Record->SectionHandle, Record->Palette.get(), description);
  NewImage(std::move(store), CopyPalette(Record->Palette.get()), description, Record->IsOS2);
  Changed();
}

void TBigBitmap::SetWidth(int width) {
  // A negative width is clamped to 0, which leaves an empty image. An unchanged width does
  // nothing.
  if (width != GetWidth()) ResizeTo(std::max(width, 0), GetHeight());
}

void TBigBitmap::SetHeight(int height) {
  if (height != GetHeight()) ResizeTo(GetWidth(), std::max(height, 0));
}

TPixelFormat TBigBitmap::GetPixelFormat() const {
  const TBitmapInfoHeader& h = Record->Description.dsBmih;
  // A DDB handle type or a device description is pfDevice, whatever its depth.
  if (HandleType == bmDDB || h.biSize == 0) return pfDevice;
  switch (h.biBitCount) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 16:
      // Example: 16-bit BI_RGB is pf15bit, 16-bit BI_BITFIELDS is pf16bit, and any other 16-bit
      // compression is pfCustom.
      if (h.biCompression == BI_RGB) return pf15bit;
      return h.biCompression == BI_BITFIELDS ? pf16bit : pfCustom;
    case 24: return pf24bit;
    case 32: return pf32bit;
    default: return pfCustom;
  }
}

namespace {

// A description of `format` at the given size; 16- and 32-bit formats take
// `mask` for all three bit fields.
TDIBSection DescriptionOf(TPixelFormat format, int width, int height, uint32_t mask) {
  // The table is indexed by the enum values pfDevice … pf32bit, with both 16-bit formats at 16
  // bits. pfCustom has no entry; SetPixelFormat and Allocate reject it before calling.
  static constexpr uint16_t bitsOf[] = {0, 1, 4, 8, 16, 16, 24, 32};
  TDIBSection description{};
  description.dsBm.bmWidth = width;
  description.dsBm.bmHeight = height;
  TBitmapInfoHeader& h = description.dsBmih;
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = bitsOf[format];
  h.biCompression = BI_RGB;
  if (format == pf16bit || format == pf32bit) {
    h.biCompression = BI_BITFIELDS;
    std::fill(std::begin(description.dsBitfields), std::end(description.dsBitfields), mask);
  }
  return description;
}

}  // namespace

void TBigBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == GetPixelFormat()) return;
  // pfDevice only changes the handle type; the pixels stay as they are.
  if (format == pfDevice) {
    HandleType = bmDDB;
    Changed();
    return;
  }
  if (format == pfCustom) throw EInvalidGraphic(SInvalidPixelFormat);
  HandleType = bmDIB;
  TDIBSection description = DescriptionOf(format, GetWidth(), GetHeight(), Record->BitMask);
  std::unique_ptr<TPalette> palette;
  // 4-bit gets the 16 system colours and 8-bit the halftone palette. Other formats keep a copy of
  // the current palette.
  if (format == pf4bit) {
    palette = ColorTableToPalette(SystemColors16().data(), 16);
  } else if (format == pf8bit) {
    palette = CreateHalftonePalette();
  } else {
    palette = CopyPalette(Record->Palette.get());
  }
  CopyImage(Record->SectionHandle, palette.get(), description);
  // Set after CopyImage, because that call installs a new record.
  Record->UseHalftone = format == pf8bit;
  if (Record->Palette) PaletteModified = true;
  Changed();
}

void TBigBitmap::Allocate(TPixelFormat format, int width, int height, std::unique_ptr<TPalette> palette) {
  if (format == pfDevice || format == pfCustom) throw EInvalidGraphic(SInvalidPixelFormat);
  // Negative sizes are clamped to 0, which gives an empty store. Passing fill false leaves the new
  // rows as the store made them.
  TDIBSection description = DescriptionOf(format, std::max(width, 0), std::max(height, 0), Record->BitMask);
  TPixelStore store = MakePixelStore(0, palette.get(), description, false);
  HandleType = bmDIB;
  NewImage(std::move(store), std::move(palette), description, false);
  if (Record->Palette) PaletteModified = true;
  Changed();
}

void TBigBitmap::WriteStoreBytes(TStream& stream, const uint8_t* address, int64_t count) const {
  if (count <= 0) return;
  // A kernel copy costs a system call each time: worth it for large blocks,
  // while single rows go faster through the stream's buffer.
  constexpr int64_t KernelCopyMinimum = int64_t{1} << 18;
  int64_t moved = 0;
  const TTempStore& temp = Record->Temp;
  const auto* mapping = static_cast<const uint8_t*>(temp.Mapping);
  // Example: a 1 MiB block inside the mapping is offered to WriteFromFile at its file offset.
  // Whatever that call does not move goes through WriteBuffer, as does any block under 256 KiB or
  // outside the mapping.
  if (count >= KernelCopyMinimum && temp.File >= 0 && address >= mapping && address + count <= mapping + temp.Size)
    moved = stream.WriteFromFile(temp.File, address - mapping, count);
  stream.WriteBuffer(address + moved, count - moved);
}

// The file path needs a bottom-up store and a gap of at most 4096 bytes, the size of the shared
// zero block. Otherwise, or when the write fails, the loop copies every row through the mapping.
// Example: for count 3 the parts are row 2, gap, row 1, gap, row 0, gap, written from row first +
// 2's offset.
void TBigBitmap::WriteScanlines(int first, int count, const uint8_t* rows, int64_t rowBytes) {
  if (count <= 0) return;
  GetScanline(first);
  uint8_t* lowest = GetScanline(first + count - 1);  // both ends in range, in a private store
  const int64_t stride = Record->RowBytes;
  // rowBytes is clamped to 0 … RowBytes, and the gap up to the stride is written as zeros.
  rowBytes = std::clamp<int64_t>(rowBytes, 0, stride);
  static const std::vector<uint8_t> zeros(4096);
  const bool bottomUp = Record->Description.dsBmih.biHeight > 0;
  if (Record->Temp.File >= 0 && bottomUp && stride - rowBytes <= static_cast<int64_t>(zeros.size())) {
    // Bottom-up in the file: the block goes out in one write, last row first.
    std::vector<iovec> parts;
    parts.reserve(static_cast<size_t>(count) * 2);
    for (int i = count - 1; i >= 0; --i) {
      parts.push_back({const_cast<uint8_t*>(rows + i * rowBytes), static_cast<size_t>(rowBytes)});
      if (stride > rowBytes)
        parts.push_back({const_cast<uint8_t*>(zeros.data()), static_cast<size_t>(stride - rowBytes)});
    }
    if (WriteAllAt(Record->Temp.File, parts, lowest - static_cast<uint8_t*>(Record->Temp.Mapping))) return;
  }
  for (int i = 0; i < count; ++i) {
    uint8_t* row = GetScanline(first + i);
    std::memcpy(row, rows + i * rowBytes, static_cast<size_t>(rowBytes));
    std::memset(row + rowBytes, 0, static_cast<size_t>(stride - rowBytes));
  }
}

// Changing runs even when the caller only reads, because the returned pointer is writable.
uint8_t* TBigBitmap::GetScanline(int row) {
  Changing();
  return const_cast<uint8_t*>(std::as_const(*this).GetScanline(row));
}

const uint8_t* TBigBitmap::GetScanline(int row) const {
  // The unsigned casts make a negative row fail the same test, since row -1 becomes larger than
  // any height. An empty store also raises.
  if (static_cast<unsigned>(row) >= static_cast<unsigned>(GetHeight()) || Record->SectionHandle == 0)
    throw EInvalidGraphicOperation(SScanLine);
  return RowAddress(Record->Description, row);
}

uint32_t TBigBitmap::GetBitMask() const { return Record->BitMask; }

// Without BI_BITFIELDS only the record's mask changes; DescriptionOf uses it for the next 16- or
// 32-bit store. On bitfield stores a zero mask is ignored, yet Changed still runs. An unshared
// store that this image made gets its masks in place. A shared or foreign store is copied with the
// new masks instead.
void TBigBitmap::SetBitMask(uint32_t mask) {
  const TBitmapInfoHeader& h = Record->Description.dsBmih;
  if (h.biCompression != BI_BITFIELDS) {
    Record->BitMask = mask;
    return;
  }
  if (h.biBitCount != 16 && h.biBitCount != 32) return;
  if (mask != 0 && !IsWin9x) {
    const uint32_t masks[3] = {mask, mask, mask};
    if (!IsShared() && Record->OwnsSection && Record->SectionHandle != 0) {
      // Only the masks change, so the store keeps its rows and its handle.
      TeskSetSectionMasks(Record->SectionHandle, masks);
      std::copy(masks, masks + 3, Record->Description.dsBitfields);
    } else {
      TDIBSection description = Record->Description;
      std::copy(masks, masks + 3, description.dsBitfields);
      CopyImage(Record->SectionHandle, Record->Palette.get(), description);
    }
    Record->BitMask = mask;
  }
  Changed();
}

HBITMAP TBigBitmap::GetHandle() {
  // Breaking sharing first means a plug-in writing through the handle cannot alter images that
  // shared the record.
  Changing();
  return Record->SectionHandle;
}

// The palette moves over when this image alone holds the record, and is copied when the record is
// shared, so sharers keep theirs. Handle 0 gives an empty record without a palette. RowBytes is
// taken from the foreign store's own bmWidthBytes rather than computed.
void TBigBitmap::SetHandle(HBITMAP handle) {
  if (handle == Record->SectionHandle) return;
  std::unique_ptr<TPalette> palette =
      IsShared() ? CopyPalette(Record->Palette.get()) : std::move(Record->Palette);
  auto* record = new TBigBitmapImage;
  record->RefCount = 1;
  if (handle != 0) {
    try {
      record->Description = ReadDescription(handle);
    } catch (...) {
      delete record;
      throw;
    }
    record->SectionHandle = record->BitmapHandle = handle;
    record->OwnsSection = false;
    const TDIBSection& d = record->Description;
    record->RowBytes = d.dsBm.bmWidthBytes;
    if (d.dsBmih.biCompression == BI_BITFIELDS && d.dsBitfields[0] != 0) record->BitMask = d.dsBitfields[0];
    record->Palette = std::move(palette);
  }
  SwapRecord(record);
  HandleType = bmDIB;
  Changed();
}

bool TBigBitmap::GetMonochrome() const {
  const TDIBSection& d = Record->Description;
  return d.dsBm.bmPlanes == 1 && d.dsBm.bmBitsPixel == 1;
}

void TBigBitmap::PaletteNeeded() {
  // IgnorePalette is latched when the colour table yields no palette, so later calls do not retry;
  // SetPalette clears it.
  if (Record->Palette || IgnorePalette) return;
  auto table = ColorTable();
  Record->Palette = ColorTableToPalette(table.data(), static_cast<uint32_t>(table.size()));
  if (!Record->Palette) IgnorePalette = true;
}

const TPalette* TBigBitmap::GetPalette() {
  PaletteNeeded();
  return Record->Palette.get();
}

void TBigBitmap::SetPalette(std::unique_ptr<TPalette> palette) {
  IgnorePalette = false;
  // Indexed stores can take new colours in place only when the table keeps its
  // size; otherwise a store with the palette's full table is made.
  bool sameTable = !palette || Record->Description.dsBmih.biBitCount > 8 ||
                   std::min<size_t>(palette->Entries.size(), size_t{1} << Record->Description.dsBmih.biBitCount) ==
                       TeskGetSectionColorCount(Record->SectionHandle);
  // Example: an 8-bit store with a 256-entry table keeps its store for a 300-entry palette, which
  // is capped to 256, but is rebuilt for a 16-entry one. In place, a null palette only drops the
  // record's palette. Otherwise MakePixelStore rebuilds the store, and its colours come from the
  // palette or from the old table.
  bool inPlace = !IsShared() && Record->OwnsSection && sameTable;
  if (!palette && inPlace) {
    Record->Palette.reset();
  } else if (inPlace) {
    if (Record->SectionHandle != 0 && Record->Description.dsBmih.biBitCount <= 8) {
      auto table = PaletteToColorTable(*palette);
      TeskSetSectionColors(Record->SectionHandle, 0, static_cast<uint32_t>(table.size()), table.data());
    }
    Record->Palette = std::move(palette);
    Record->UseHalftone = false;
  } else {
    TDIBSection description = Record->Description;
    TPixelStore store = MakePixelStore(Record->SectionHandle, palette.get(), description);
    NewImage(std::move(store), std::move(palette), description, Record->IsOS2);
  }
  PaletteModified = true;
  Changed();
}

std::unique_ptr<TPalette> TBigBitmap::ReleasePalette() {
  // Breaking sharing first means the palette taken out belongs to a private record, and sharers
  // keep theirs.
  Changing();
  return std::move(Record->Palette);
}

std::vector<TRGBQuad> TBigBitmap::ColorTable() const {
  // An empty image returns no entries without asking the platform.
  if (Record->SectionHandle == 0) return {};
  return SectionColors(Record->SectionHandle);
}

const TDIBSection& TBigBitmap::Description() const { return Record->Description; }

int TBigBitmap::RowBytes() const { return Record->RowBytes; }

bool TBigBitmap::IsOS2() const { return Record->IsOS2; }
