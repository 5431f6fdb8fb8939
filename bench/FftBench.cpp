// The restoration's 2-D transform, forward then inverse, against
// single-precision FFTW on the same data in the same program, one FFTW thread.
// FFTW's plans are made once per size before any timing: FFTW_MEASURE (which
// takes seconds for 4096) and FFTW_ESTIMATE. Fft2D may use every core inside
// one call; its results do not depend on that. BM_FourierSquare times the
// engine's own 2-D transform with a given number of workers.

#include "Fft.h"
#include "FftwPair.h"
#include "Fourier.h"

#include <benchmark/benchmark.h>

namespace {

void BM_Fft2D(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  PComplex2D array = AllocComplex2D(2 * n, n);
  FillRandom(array->Data(), size_t(2) * n * n);
  for (auto _ : state) {
    if (!Fft2D(*array, n, 1, nullptr) || !Fft2D(*array, n, -1, nullptr)) state.SkipWithError("Fft2D failed");
    benchmark::DoNotOptimize(array->Data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{n} * n);
}

// The engine's 2-D transform alone, forward then inverse, on a fixed number
// of workers: how much a second worker brings at each size, and what one
// costs on its own.
void BM_FourierSquare(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int parts = static_cast<int>(state.range(1));
  const Fourier::TPlan<float> forward(n, 1);
  const Fourier::TPlan<float> inverse(n, -1);
  PComplex2D array = AllocComplex2D(2 * n, n);
  float* data = array->Data();
  FillRandom(data, size_t(2) * n * n);
  const float scale = 1.0f / static_cast<float>(n);
  for (auto _ : state) {
    forward.Square(data, 2 * n, scale, parts);
    inverse.Square(data, 2 * n, scale, parts);
    benchmark::DoNotOptimize(data);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{n} * n);
}

void BM_FftwMeasure(benchmark::State& state) { BM_Fftw(state, FFTW_MEASURE); }
void BM_FftwEstimate(benchmark::State& state) { BM_Fftw(state, FFTW_ESTIMATE); }

}  // namespace

BENCHMARK(BM_Fft2D)
    ->RangeMultiplier(2)
    ->Range(512, 4096)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_FourierSquare)
    ->ArgsProduct({{512, 1024, 2048, 4096}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_FftwMeasure)->RangeMultiplier(2)->Range(512, 4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FftwEstimate)->RangeMultiplier(2)->Range(512, 4096)->Unit(benchmark::kMillisecond)->UseRealTime();
