// The 8-bit view of a 16-bit image: a new centre or width turned into the
// picture on screen (the window's table, then the screen converter through
// it on a 1920 × 1080 view at the shown zoom), and window scaling of the
// whole image (what a new window gets) in pixels per second.

#include "ui/BigImage.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int Side = 4096;
constexpr int ViewWidth = 1920;
constexpr int ViewHeight = 1080;

const TBigBitmap& Image16() {
  static const auto image = [] {
    auto made = std::make_unique<TBigBitmap>();
    made->Allocate(pf16bit, Side, Side, nullptr);
    std::vector<uint16_t> row(Side);
    for (int y = 0; y < Side; ++y) {
      for (int x = 0; x < Side; ++x) row[x] = static_cast<uint16_t>(x * 13 + y * 7);
      made->WriteScanlines(y, 1, reinterpret_cast<const uint8_t*>(row.data()), Side * 2);
    }
    return made;
  }();
  return *image;
}

void BM_Scale16To8(benchmark::State& state) {
  const TBigBitmap& image = Image16();
  for (auto _ : state) {
    int kind = 1, centre = 20000, width = 30000;
    auto scaled = Scale16To8(image, kind, centre, width);
    benchmark::DoNotOptimize(scaled->GetHeight());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{Side} * Side);
}
BENCHMARK(BM_Scale16To8)->Unit(benchmark::kMillisecond)->UseRealTime();

// `percent`: the zoom; the view shows 1920 × 1080 ÷ zoom source pixels (at
// most the image) from its middle.
void BM_NewWindowToView(benchmark::State& state) {
  const TBigBitmap& image = Image16();
  const int percent = static_cast<int>(state.range(0));
  const int w = std::min(Side, ViewWidth * 100 / percent);
  const int h = std::min(Side, ViewHeight * 100 / percent);
  const QRect source((Side - w) / 2, (Side - h) / 2, w, h);
  const QSize target(w * percent / 100, h * percent / 100);
  int step = 0;
  for (auto _ : state) {
    int kind = 1, centre = 20000 + (++step % 100), width = 30000;
    const TValueView view = WindowView(image, kind, centre, width);
    QImage shown = RenderRegion(image, source, target, QRect(QPoint(0, 0), target), &view);
    benchmark::DoNotOptimize(shown.constBits());
  }
}
BENCHMARK(BM_NewWindowToView)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
