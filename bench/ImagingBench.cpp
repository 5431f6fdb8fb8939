// The streaming image routines on large pictures (8192 × 8192 by default; the
// environment variable TESK_IMAGING_BENCH_SIZE sets another side length):
// CombineImages, LuminosityImage, ImageDeviation and PoolingWithStep, reported
// in pixels per second (pooling also in result bytes per second). Each reads one or two images and writes at most one, so memory
// bandwidth is their natural limit.

#include "ElemWise.h"
#include "RGBChan.h"
#include "Stat.h"
#include "geometry.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>

namespace {

int Side() {
  static const int side = [] {
    const char* text = std::getenv("TESK_IMAGING_BENCH_SIZE");
    const int value = text != nullptr ? std::atoi(text) : 0;
    return value > 0 ? value : 8192;
  }();
  return side;
}

// A side × side image of the format with varied contents, made once per
// format and seed and kept for every benchmark.
const TBigBitmap& Picture(TPixelFormat format, uint32_t seed) {
  static std::map<std::pair<int, uint32_t>, std::unique_ptr<TBigBitmap>> pictures;
  auto& slot = pictures[{format, seed}];
  if (!slot) {
    slot = std::make_unique<TBigBitmap>();
    slot->SetPixelFormat(format);
    slot->SetWidth(Side());
    slot->SetHeight(Side());
    const int bytes = format == pf24bit ? 3 : format == pf16bit ? 2 : 1;
    uint32_t state = seed * 2654435761u + 1;
    for (int r = 0; r < Side(); ++r) {
      uint8_t* row = slot->GetScanline(r);
      for (int64_t i = 0; i < int64_t{Side()} * bytes; ++i) {
        state = state * 1103515245u + 12345;
        row[i] = static_cast<uint8_t>(state >> 16);
      }
    }
  }
  return *slot;
}

void SetPixels(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * Side() * Side());
  state.counters["side"] = Side();
}

void BM_CombineImages(benchmark::State& state) {
  const auto format = static_cast<TPixelFormat>(state.range(0));
  const TBigBitmap& x = Picture(format, 1);
  const TBigBitmap& y = Picture(format, 2);
  // Coefficients as typed in the dialog: binary fractions (exact in double)
  // or decimal ones (checked against extended precision near ties).
  TCombineParams params;
  params.Func = static_cast<uint8_t>(state.range(1));
  if (state.range(2) == 0) {
    params.A = 0.75L;
    params.B = -0.5L;
    params.C = 12.25L;
    params.D = 0;
  } else {
    params.A = 0.3L;
    params.B = 0.65L;
    params.C = params.Func == 0 ? 7.1L : 0.05L;
    params.D = 3.2L;
  }
  if (params.Func == 1) params.A /= format == pf16bit ? 65535 : 255;
  TBigBitmap result;
  CombineImages(x, y, result, nullptr, nullptr, params);  // the result's store exists before timing
  for (auto _ : state) {
    bool done = CombineImages(x, y, result, nullptr, nullptr, params);
    benchmark::DoNotOptimize(done);
  }
  SetPixels(state);
}
BENCHMARK(BM_CombineImages)
    ->ArgNames({"format", "func", "decimal"})
    ->ArgsProduct({{pf8bit, pf16bit, pf24bit}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_LuminosityImage(benchmark::State& state) {
  const TBigBitmap& colour = Picture(pf24bit, 3);
  TBigBitmap gray;
  LuminosityImage(colour, gray, nullptr, nullptr);
  for (auto _ : state) {
    bool done = LuminosityImage(colour, gray, nullptr, nullptr);
    benchmark::DoNotOptimize(done);
  }
  SetPixels(state);
}
BENCHMARK(BM_LuminosityImage)->Unit(benchmark::kMillisecond);

void BM_ImageDeviation(benchmark::State& state) {
  const auto format = static_cast<TPixelFormat>(state.range(0));
  const TBigBitmap& x = Picture(format, 4);
  const TBigBitmap& y = Picture(format, 5);
  for (auto _ : state) {
    TDeviationResult result;
    bool done = ImageDeviation(x, y, result, nullptr, nullptr);
    benchmark::DoNotOptimize(done);
    benchmark::DoNotOptimize(result);
  }
  SetPixels(state);
}
BENCHMARK(BM_ImageDeviation)->ArgName("format")->Arg(pf8bit)->Arg(pf16bit)->Unit(benchmark::kMillisecond);

// A source of half the side pooled into the destination with steps 2 (every
// other pixel of every other row), or one of the same side with steps 1; the
// rows are shared among the cores, so the rate is of the real time.
void BM_PoolingWithStep(benchmark::State& state) {
  const auto format = static_cast<TPixelFormat>(state.range(0));
  const int step = static_cast<int>(state.range(1));
  const TBigBitmap& d = Picture(format, 6);
  TBigBitmap s;
  const TBigBitmap& full = Picture(format, 7);
  s.Assign(&full);
  if (step > 1) s.SetHeight(Side() / step), s.SetWidth(Side() / step);
  TBigBitmap result;
  PoolingWithStep(s, d, result, 0, 0, step, step);
  for (auto _ : state) {
    bool done = PoolingWithStep(s, d, result, 0, 0, step, step);
    benchmark::DoNotOptimize(done);
  }
  SetPixels(state);
  const int bytes = format == pf24bit ? 3 : format == pf16bit ? 2 : 1;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Side() * Side() * bytes);
}
BENCHMARK(BM_PoolingWithStep)
    ->ArgNames({"format", "step"})
    ->ArgsProduct({{pf8bit, pf16bit, pf24bit}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
