// The Gamma-MAP filter on a 2048 × 2048 picture of speckled values: one pass
// over 8-bit data with a 5 × 5 and an 11 × 11 window, one over 16-bit data,
// and one run over a colour image by luminosity and by channel. Reported in
// pixels per second; one core.

#include "SpeckleMath.h"
#include "SpeckleRun.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>

namespace {

constexpr int Side = 2048;

// Speckle: a smooth picture times exponentially distributed noise, made
// once per format and kept.
const TBigBitmap& Picture(TPixelFormat format) {
  static std::map<int, std::unique_ptr<TBigBitmap>> pictures;
  auto& slot = pictures[format];
  if (!slot) {
    slot = std::make_unique<TBigBitmap>();
    slot->Allocate(format, Side, Side, format == pf8bit ? CreateGrayPalette() : nullptr);
    std::mt19937 random(5);
    std::exponential_distribution<double> noise(1.0);
    const int top = format == pf16bit ? 4095 : 255;
    for (int y = 0; y < Side; ++y) {
      uint8_t* row = slot->GetScanline(y);
      for (int x = 0; x < Side; ++x) {
        const double scene = 0.25 + 0.2 * (((x / 64) + (y / 64)) % 3);
        for (int k = 0; k < (format == pf24bit ? 3 : 1); ++k) {
          const int value = std::min(top, static_cast<int>(top * scene * noise(random)));
          if (format == pf16bit)
            reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(value);
          else
            row[(format == pf24bit ? 3 : 1) * x + k] = static_cast<uint8_t>(value);
        }
      }
    }
  }
  return *slot;
}

void Pass(benchmark::State& state, TPixelFormat format, int window) {
  const TBigBitmap& source = Picture(format);
  TBigBitmap destination;
  destination.Assign(&source);
  destination.GetScanline(0);  // a private store before timing
  for (auto _ : state)
    benchmark::DoNotOptimize(
        GammaMAPPass(source, destination, {0, 0, Side - 1, Side - 1}, nullptr, nullptr, window, window));
  state.SetItemsProcessed(state.iterations() * int64_t{Side} * Side);
}

void Colour(benchmark::State& state, bool perChannel) {
  const TBigBitmap& source = Picture(pf24bit);
  TBigBitmap result(source, false);
  TSpeckleParams params;
  params.PerChannel = perChannel;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        GammaMAPFilter(source, result, {0, 0, Side - 1, Side - 1}, params, [](int) { return false; }));
  state.SetItemsProcessed(state.iterations() * int64_t{Side} * Side);
}

void BM_Pass8Bit5x5(benchmark::State& state) { Pass(state, pf8bit, 5); }
void BM_Pass8Bit11x11(benchmark::State& state) { Pass(state, pf8bit, 11); }
void BM_Pass16Bit5x5(benchmark::State& state) { Pass(state, pf16bit, 5); }
void BM_Colour24BitLuminosity5x5(benchmark::State& state) { Colour(state, false); }
void BM_Colour24BitChannels5x5(benchmark::State& state) { Colour(state, true); }

BENCHMARK(BM_Pass8Bit5x5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass8Bit11x11)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass16Bit5x5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Colour24BitLuminosity5x5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Colour24BitChannels5x5)->Unit(benchmark::kMillisecond);

}  // namespace
