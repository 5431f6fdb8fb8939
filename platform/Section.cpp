#include "platform/Section.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <queue>
#include <vector>

namespace {

// The plug-in protocol carries handles in 16 bits and 0 means "none".
constexpr uint32_t kMaxSections = 65535;

struct Section {
  TDIBSection description;
  std::vector<TRGBQuad> colors;  // empty above 8 bits per pixel
};

bool IsSupportedBitCount(uint16_t bits) {
  switch (bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      return true;
    default:
      return false;
  }
}

bool IsSupportedCompression(uint32_t compression, uint16_t bits) {
  if (compression == BI_RGB) return true;
  // Bit fields only describe whole 16- or 32-bit pixels; the RLE forms cannot
  // be addressed row by row in place, so they are refused.
  return compression == BI_BITFIELDS && (bits == 16 || bits == 32);
}

// Rows are padded to whole 32-bit words. Worked out in 64 bits so that a huge
// width is refused rather than wrapped.
std::optional<int32_t> RowBytes(int32_t width, uint16_t bits) {
  const int64_t bytes =
      ((static_cast<int64_t>(width) * bits + 31) & ~int64_t{31}) / 8;
  if (bytes > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(bytes);
}

// |height| as a positive int32; INT32_MIN has no such value.
std::optional<int32_t> Rows(int32_t height) {
  if (height == 0 || height == std::numeric_limits<int32_t>::min())
    return std::nullopt;
  return height < 0 ? -height : height;
}

// Sections of up to 8 bits own a colour table: as many entries as the caller
// asked for when that fits the depth, otherwise one per possible pixel value.
uint32_t TableSize(uint16_t bits, uint32_t colorCount) {
  if (bits > 8) return 0;
  const uint32_t possible = 1u << bits;
  return colorCount >= 1 && colorCount <= possible ? colorCount : possible;
}

bool IsUsable(const TBitmapInfoHeader* header, const uint32_t* masks,
              const TRGBQuad* colors, uint32_t colorCount, const void* bits) {
  if (header == nullptr || bits == nullptr) return false;
  if (header->biWidth <= 0 || !Rows(header->biHeight)) return false;
  if (!IsSupportedBitCount(header->biBitCount)) return false;
  if (!IsSupportedCompression(header->biCompression, header->biBitCount))
    return false;
  if (header->biCompression == BI_BITFIELDS && masks == nullptr) return false;
  if (colorCount > TeskMaxColors) return false;
  if (colorCount > 0 && colors == nullptr) return false;
  return RowBytes(header->biWidth, header->biBitCount).has_value();
}

// Builds the section for a description that IsUsable() accepted.
Section Describe(const TBitmapInfoHeader& header, const uint32_t* masks,
                 const TRGBQuad* colors, uint32_t colorCount, void* bits) {
  const int32_t rowBytes = *RowBytes(header.biWidth, header.biBitCount);
  const int32_t rows = *Rows(header.biHeight);
  const uint64_t imageBytes = static_cast<uint64_t>(rowBytes) * rows;
  const uint32_t tableSize = TableSize(header.biBitCount, colorCount);

  Section section{};
  TBitmap& bm = section.description.dsBm;
  bm.bmType = 0;
  bm.bmWidth = header.biWidth;
  bm.bmHeight = rows;
  bm.bmWidthBytes = rowBytes;
  bm.bmPlanes = 1;
  bm.bmBitsPixel = header.biBitCount;
  bm.bmBits = bits;

  TBitmapInfoHeader& bmih = section.description.dsBmih;
  bmih = header;  // keeps the sign of the height: negative means top-down
  bmih.biSize = sizeof(TBitmapInfoHeader);
  bmih.biPlanes = 1;
  bmih.biSizeImage = imageBytes <= std::numeric_limits<uint32_t>::max()
                         ? static_cast<uint32_t>(imageBytes)
                         : 0;
  bmih.biClrUsed = tableSize;

  if (header.biCompression == BI_BITFIELDS)
    std::memcpy(section.description.dsBitfields, masks,
                sizeof(section.description.dsBitfields));

  section.colors.assign(tableSize, TRGBQuad{});
  const uint32_t given = std::min(colorCount, tableSize);
  if (given > 0) std::copy_n(colors, given, section.colors.begin());
  return section;
}

// Slot i holds handle i + 1. Freed handles go back on a min-heap so the lowest
// one is reused first and the table never grows past kMaxSections.
class SectionTable {
 public:
  HBITMAP Add(Section section) {
    std::lock_guard lock(mutex_);
    HBITMAP handle = 0;
    if (!freed_.empty()) {
      handle = freed_.top();
      freed_.pop();
    } else if (slots_.size() < kMaxSections) {
      slots_.emplace_back();
      handle = static_cast<HBITMAP>(slots_.size());
    } else {
      return 0;
    }
    section.description.dshSection = handle;
    section.description.dsOffset = 0;
    slots_[handle - 1] = std::move(section);
    ++live_;
    return handle;
  }

  bool Remove(HBITMAP handle) {
    std::lock_guard lock(mutex_);
    std::optional<Section>* slot = Find(handle);
    if (slot == nullptr) return false;
    slot->reset();
    freed_.push(handle);
    --live_;
    return true;
  }

  uint32_t Count() {
    std::lock_guard lock(mutex_);
    return live_;
  }

  // Runs `use` on the live section under the lock; false when unknown.
  template <typename Use>
  bool With(HBITMAP handle, Use&& use) {
    std::lock_guard lock(mutex_);
    std::optional<Section>* slot = Find(handle);
    if (slot == nullptr) return false;
    use(**slot);
    return true;
  }

 private:
  std::optional<Section>* Find(HBITMAP handle) {
    if (handle == 0 || handle > slots_.size()) return nullptr;
    std::optional<Section>& slot = slots_[handle - 1];
    return slot ? &slot : nullptr;
  }

  std::mutex mutex_;
  std::vector<std::optional<Section>> slots_;
  std::priority_queue<HBITMAP, std::vector<HBITMAP>, std::greater<>> freed_;
  uint32_t live_ = 0;
};

// Built on first use so that it exists whatever order the host's and the
// plug-ins' static initialisers run in, and never destroyed so that a plug-in
// releasing its sections while the process exits still finds it.
SectionTable& Table() {
  static SectionTable* const table = new SectionTable;
  return *table;
}

// How many entries from `first` on can be touched when `wanted` are asked for.
uint32_t EntriesFrom(const std::vector<TRGBQuad>& table, uint32_t first,
                     uint32_t wanted) {
  if (first >= table.size()) return 0;
  return std::min<uint32_t>(wanted,
                            static_cast<uint32_t>(table.size()) - first);
}

}  // namespace

extern "C" {

HBITMAP TeskCreateSection(const TBitmapInfoHeader* header,
                          const uint32_t* masks, const TRGBQuad* colors,
                          uint32_t colorCount, void* bits) {
  if (!IsUsable(header, masks, colors, colorCount, bits)) return 0;
  return Table().Add(Describe(*header, masks, colors, colorCount, bits));
}

bool TeskGetSection(HBITMAP handle, TDIBSection* out) {
  if (out == nullptr) return false;
  return Table().With(
      handle, [&](const Section& section) { *out = section.description; });
}

uint32_t TeskGetSectionColors(HBITMAP handle, uint32_t first, uint32_t max,
                              TRGBQuad* out) {
  if (out == nullptr) return 0;
  uint32_t copied = 0;
  Table().With(handle, [&](const Section& section) {
    copied = EntriesFrom(section.colors, first, max);
    if (copied > 0) std::copy_n(section.colors.begin() + first, copied, out);
  });
  return copied;
}

uint32_t TeskSetSectionColors(HBITMAP handle, uint32_t first, uint32_t count,
                              const TRGBQuad* colors) {
  if (colors == nullptr) return 0;
  uint32_t set = 0;
  Table().With(handle, [&](Section& section) {
    set = EntriesFrom(section.colors, first, count);
    if (set > 0) std::copy_n(colors, set, section.colors.begin() + first);
  });
  return set;
}

uint32_t TeskGetSectionColorCount(HBITMAP handle) {
  uint32_t count = 0;
  Table().With(handle, [&](const Section& section) {
    count = static_cast<uint32_t>(section.colors.size());
  });
  return count;
}

bool TeskSetSectionMasks(HBITMAP handle, const uint32_t* masks) {
  if (masks == nullptr) return false;
  bool set = false;
  Table().With(handle, [&](Section& section) {
    TDIBSection& d = section.description;
    if (d.dsBmih.biCompression != BI_BITFIELDS) return;
    std::memcpy(d.dsBitfields, masks, sizeof d.dsBitfields);
    set = true;
  });
  return set;
}

bool TeskDeleteSection(HBITMAP handle) { return Table().Remove(handle); }

uint32_t TeskSectionCount(void) { return Table().Count(); }

}  // extern "C"
