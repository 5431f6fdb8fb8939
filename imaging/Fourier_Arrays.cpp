// The arrays the transforms pass over, and the one array kept between them.
//
// A transform of a large square needs a work array of megabytes, and a fresh
// one costs a page fault and a page of zeros from the kernel for every page
// (a tenth of a 1024² transform pair's time). A run asks for such arrays one
// after another (a forward transform, then an inverse one; a restoration's
// spectra), so the last array given back is kept and handed out again to the
// next request it can hold.

#include "Fourier.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Fourier {

namespace {

// An array kept for the next request: at most this large, so that what is
// held while nothing runs stays small beside the images themselves.
constexpr size_t MaxSpareBytes = size_t{64} << 20;

struct TSpare {
  void* Block = nullptr;
  size_t Bytes = 0;
};

// The kept array goes with the program, or with the plug-in that holds this
// copy of the engine when the host unloads it.
struct TSpareSlot {
  TSpare Kept;
  ~TSpareSlot() { std::free(Kept.Block); }
};

std::mutex SpareLock;

// Work space starts on a cache line.
constexpr std::align_val_t LineAlignment{64};
TSpareSlot Slot;

void* NewArray(size_t bytes) {
  // Large arrays start on a huge-page boundary, which madvise needs.
  const size_t huge = size_t{2} << 20;
  const size_t alignment = bytes >= 2 * huge ? huge : 64;
  const size_t rounded = (std::max<size_t>(bytes, 1) + alignment - 1) / alignment * alignment;
  void* block = std::aligned_alloc(alignment, rounded);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only advice: failure changes nothing.
  if (block != nullptr && alignment == huge) ::madvise(block, rounded, MADV_HUGEPAGE);
#endif
  return block;
}

}  // namespace

void* AllocateLineAligned(size_t bytes) { return ::operator new[](std::max<size_t>(bytes, 1), LineAlignment); }

void TWorkSpaceRelease::operator()(void* block) const { ::operator delete[](block, LineAlignment); }

void* AllocateBlock(size_t bytes, size_t* held) {
  void* unfit = nullptr;
  {
    const std::lock_guard<std::mutex> hold(SpareLock);
    if (Slot.Kept.Block != nullptr && Slot.Kept.Bytes >= bytes) {
      const TSpare taken = std::exchange(Slot.Kept, TSpare{});
      *held = taken.Bytes;
      return taken.Block;
    }
    // A kept array too small for this one is no use to it; it goes first, so
    // that it does not add to what this request needs.
    unfit = std::exchange(Slot.Kept, TSpare{}).Block;
  }
  std::free(unfit);
  void* block = NewArray(bytes);
  *held = block != nullptr ? bytes : 0;
  return block;
}

void TArrayRelease::operator()(void* block) const {
  if (block == nullptr) return;
  if (Bytes > MaxSpareBytes) return std::free(block);
  TSpare given{block, Bytes};
  {
    // The larger of the two is kept: it can serve more requests.
    const std::lock_guard<std::mutex> hold(SpareLock);
    if (given.Bytes >= Slot.Kept.Bytes) std::swap(Slot.Kept, given);
  }
  std::free(given.Block);
}

}  // namespace Fourier
