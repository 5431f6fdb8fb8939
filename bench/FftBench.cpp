// The restoration's 2-D transform, forward then inverse, against
// single-precision FFTW on the same data in the same program, one FFTW thread.
// FFTW's plans are made once per size before any timing: FFTW_MEASURE (which
// takes seconds for 4096) and FFTW_ESTIMATE. Fft2D may use every core inside
// one call; its results do not depend on that. BM_FourierSquare times the
// engine's own 2-D transform with a given number of workers,
// BM_FourierTransform2D its rectangular one (any 2^a·3^b·5^c sides) and
// BM_FourierLines batches of lines of one size on one thread, each beside
// FFTW_MEASURE on the same shape. The engine's rows carry the name of the
// processor path they ran on (TESK_SIMD=avx2 or baseline times a narrower one
// than the processor's widest) as their label.

#include "Fft.h"
#include "FftwPair.h"
#include "Fourier.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

void LabelWithPath(benchmark::State& state) { state.SetLabel(std::string(Fourier::ActivePath())); }

void BM_Fft2D(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  PComplex2D array = AllocComplex2D(2 * n, n);
  FillRandom(array->Data(), size_t(2) * n * n);
  for (auto _ : state) {
    if (!Fft2D(*array, n, 1, nullptr) || !Fft2D(*array, n, -1, nullptr)) state.SkipWithError("Fft2D failed");
    benchmark::DoNotOptimize(array->Data());
  }
  LabelWithPath(state);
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
  LabelWithPath(state);
  state.SetItemsProcessed(state.iterations() * int64_t{n} * n);
}

// Lines of n in a batch of about 2^18 values (a whole number of groups of
// sixteen), forward then inverse on the calling thread.
int LinesFor(int n) { return ((1 << 18) / n + 15) / 16 * 16; }

void BM_FourierLines(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int lines = LinesFor(n);
  const Fourier::TPlan<float> forward(n, -1);
  const Fourier::TPlan<float> inverse(n, 1);
  // Aligned as the images' arrays are.
  auto data = Fourier::AllocateArray<float>(size_t(2) * n * lines);
  const auto scratch = Fourier::AllocateWorkSpace<float>(std::max(forward.ScratchSize(), inverse.ScratchSize()));
  if (data == nullptr) return state.SkipWithError("no memory");
  FillRandom(data.get(), size_t(2) * n * lines);
  const float scale = 1.0f / static_cast<float>(n);
  for (auto _ : state) {
    forward.Lines(data.get(), lines, 2 * n, 1.0f, scratch.get());
    inverse.Lines(data.get(), lines, 2 * n, scale, scratch.get());
    benchmark::DoNotOptimize(data.get());
  }
  LabelWithPath(state);
  state.SetItemsProcessed(state.iterations() * int64_t{n} * lines);
}

void BM_FftwLines(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  BM_FftwShape(state, {n, 1, LinesFor(n)}, FFTW_MEASURE);
}

// The ny × nx array (nx = range 0, ny = range 1) forward then inverse on
// range(2) workers.
void BM_FourierTransform2D(benchmark::State& state) {
  const int nx = static_cast<int>(state.range(0));
  const int ny = static_cast<int>(state.range(1));
  const int parts = static_cast<int>(state.range(2));
  auto array = Fourier::AllocateArray<float>(size_t(2) * nx * ny);
  if (array == nullptr) return state.SkipWithError("no memory");
  float* data = array.get();
  FillRandom(data, size_t(2) * nx * ny);
  const float scale = 1.0f / (static_cast<float>(nx) * static_cast<float>(ny));
  for (auto _ : state) {
    Fourier::Transform2D(data, nx, ny, 2 * std::ptrdiff_t{nx}, -1, 1.0f, parts);
    Fourier::Transform2D(data, nx, ny, 2 * std::ptrdiff_t{nx}, 1, scale, parts);
    benchmark::DoNotOptimize(data);
  }
  LabelWithPath(state);
  state.SetItemsProcessed(state.iterations() * int64_t{nx} * ny);
}

void BM_FftwMeasure2D(benchmark::State& state) {
  BM_FftwShape(state, {static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 0}, FFTW_MEASURE);
}

// Squares of good sizes, a photograph's 6144 × 4096 with its margin and,
// beside them, the power-of-two 4096 × 2048; the engine on one and on two
// workers.
constexpr std::pair<int, int> Rectangles[] = {{48, 48},     {96, 96},     {360, 360},
                                              {1536, 1536}, {6144, 4096}, {4096, 2048}};

void RectangleArgs(benchmark::internal::Benchmark* bench) {
  for (const auto& [nx, ny] : Rectangles)
    for (int parts : {1, 2}) bench->Args({nx, ny, parts});
}

void FftwRectangleArgs(benchmark::internal::Benchmark* bench) {
  for (const auto& [nx, ny] : Rectangles) bench->Args({nx, ny});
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
BENCHMARK(BM_FourierLines)->Arg(48)->Arg(96)->Arg(360)->Arg(1536)->Arg(6144)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FftwLines)->Arg(48)->Arg(96)->Arg(360)->Arg(1536)->Arg(6144)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FourierTransform2D)->Apply(RectangleArgs)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_FftwMeasure2D)->Apply(FftwRectangleArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FftwMeasure)->RangeMultiplier(2)->Range(512, 4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FftwEstimate)->RangeMultiplier(2)->Range(512, 4096)->Unit(benchmark::kMillisecond)->UseRealTime();
