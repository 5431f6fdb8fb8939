// The screen converter of the image display control: the visible part of a
// large image turned into a QImage at the shown zoom. Items are displayed
// pixels, so the figures read as pixels on screen per second whatever the zoom.

#include "ui/BigImage.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int VisibleWidth = 1600;
constexpr int VisibleHeight = 1000;

// An image whose rows hold a simple ramp, written once.
std::unique_ptr<TBigBitmap> MakeImage(TPixelFormat format, int width, int height) {
  auto image = std::make_unique<TBigBitmap>();
  image->Allocate(format, width, height, format == pf8bit ? CreateGrayPalette() : nullptr);
  if (format == pf16bit) image->SetBitMask(0x0FF0);
  const int rowBytes = image->RowBytes();
  const int block = 64;
  std::vector<uint8_t> rows(static_cast<size_t>(rowBytes) * block);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 7 + i / 4099);
  for (int r = 0; r < height; r += block) image->WriteScanlines(r, std::min(block, height - r), rows.data(), rowBytes);
  return image;
}

const TBigBitmap& Image8() {
  static const auto image = MakeImage(pf8bit, 20000, 20000);
  return *image;
}

// `percent` is the zoom: the visible 1600 × 1000 pixels show a source part of
// 1600 × 1000 ÷ zoom from the middle of the image.
void Render(benchmark::State& state, const TBigBitmap& image, int percent) {
  const QSize target(VisibleWidth, VisibleHeight);
  const int w = VisibleWidth * 100 / percent;
  const int h = VisibleHeight * 100 / percent;
  const QRect source((image.GetWidth() - w) / 2, (image.GetHeight() - h) / 2, w, h);
  for (auto _ : state) {
    QImage shown = RenderRegion(image, source, target);
    benchmark::DoNotOptimize(shown.constBits());
  }
  state.SetItemsProcessed(state.iterations() * VisibleWidth * VisibleHeight);
}

void BM_Render8bit(benchmark::State& state) { Render(state, Image8(), static_cast<int>(state.range(0))); }
BENCHMARK(BM_Render8bit)->Arg(100)->Arg(50)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_Render16bit(benchmark::State& state) {
  static const auto image = MakeImage(pf16bit, 4000, 3000);
  Render(state, *image, 100);
}
BENCHMARK(BM_Render16bit)->Unit(benchmark::kMillisecond);

void BM_Render24bit(benchmark::State& state) {
  static const auto image = MakeImage(pf24bit, 4000, 3000);
  Render(state, *image, 100);
}
BENCHMARK(BM_Render24bit)->Unit(benchmark::kMillisecond);

}  // namespace
