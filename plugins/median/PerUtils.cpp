#include "PerUtils.h"

#include "Spectr.h"
#include "SpectrProgress.h"

#include <algorithm>

namespace {

// x mod m in 0 … m − 1 for any sign of x.
int64_t Wrap(int64_t x, int64_t m) { return ((x % m) + m) % m; }

// out[(j + shift) mod width] = in[j], shift in 0 … width − 1: the row's
// two parts, each as one block.
void ShiftRowCyclic(const float* in, float* out, int64_t width, int64_t shift) {
  std::copy(in, in + width - shift, out + shift);
  std::copy(in + width - shift, in + width, out);
}

}  // namespace

bool Shift32bitImage(const TBigBitmap& source, TBigBitmap& result, int rowShift, TProgressQuery query,
                     void* context, bool cyclic, float fill, int columnShift) {
  if (&source == &result) throw Exception("Shift32bitImage - result=source");
  if (source.GetPixelFormat() != pf32bit) throw Exception("Shift32bitImage - Unsupported format");
  if (result.GetPixelFormat() != pf32bit) throw Exception("Shift32bitImage - Source and Result have different formats");
  const int width = source.GetWidth();
  const int height = source.GetHeight();
  if (result.GetWidth() != width || result.GetHeight() != height) result.Allocate(pf32bit, width, height, nullptr);
  if (width == 0 || height == 0) return true;
  // Row i of the source goes to row i + rowShift, its column j to j + columnShift.
  const int64_t columns = cyclic ? Wrap(columnShift, width) : std::clamp<int64_t>(columnShift, -width, width);
  TQueryTicker ticker(query, context, height);
  for (int target = 0; target < height; ++target) {
    float* out = PlaneRow(result, target);
    const int64_t from = int64_t{target} - rowShift;
    const bool inside = from >= 0 && from < height;
    if (!cyclic && !inside) {
      std::fill(out, out + width, fill);
    } else {
      const float* in = PlaneRow(source, static_cast<int>(cyclic ? Wrap(from, height) : from));
      if (cyclic)
        ShiftRowCyclic(in, out, width, columns);
      else
        for (int j = 0; j < width; ++j) {
          const int64_t k = j - columns;
          out[j] = k >= 0 && k < width ? in[k] : fill;
        }
    }
    if (ticker.Done(1)) return false;
  }
  return true;
}
