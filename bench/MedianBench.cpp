// The spectrum median filter's hot paths: its 8-bit forward and inverse
// transforms against single-precision FFTW in the same program (real-to-
// complex and back with FFTW_MEASURE, and the complex pair), the thresholded
// median of a 2048² magnitude plane per window size, the magnitude and phase
// conversions, and a whole 8-bit run. The rows of the plug-in's own vector
// code carry the processor path (TESK_SIMD) as their label.
// FFTW plans are made once per size before timing, one FFTW thread.

#include "FftwPair.h"
#include "MedForm_Run.h"
#include "Spectr.h"
#include "SpectrumFiltering.h"
#include "imaging/Fourier.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

void FillGray(TBigBitmap& image, int n) {
  image.Allocate(pf8bit, n, n, nullptr);
  std::mt19937 random(42);
  std::uniform_int_distribution<int> value(0, 255);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) image.GetScanline(y)[x] = static_cast<uint8_t>(value(random));
}

void BM_MedianTransforms8bit(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TBigBitmap image, real, imaginary;
  FillGray(image, n);
  real.Allocate(pf32bit, n, n, nullptr);
  imaginary.Allocate(pf32bit, n, n, nullptr);
  for (auto _ : state) {
    DirectFourier8bit(image, real, imaginary, nullptr, nullptr);
    InverseFourier8bit(real, imaginary, image, nullptr, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{n} * n);
}

struct TFftwReal {
  float* Real;
  fftwf_complex* Spectrum;
  fftwf_plan Forward, Backward;
};

// Real-to-complex and back, made on first use and kept.
TFftwReal& FftwReal(int n) {
  static std::map<int, TFftwReal> plans;
  auto found = plans.find(n);
  if (found != plans.end()) return found->second;
  TFftwReal b{};
  b.Real = fftwf_alloc_real(size_t(n) * n);
  b.Spectrum = fftwf_alloc_complex(size_t(n) * (n / 2 + 1));
  b.Forward = fftwf_plan_dft_r2c_2d(n, n, b.Real, b.Spectrum, FFTW_MEASURE);
  b.Backward = fftwf_plan_dft_c2r_2d(n, n, b.Spectrum, b.Real, FFTW_MEASURE);
  FillRandom(b.Real, size_t(n) * n);
  return plans.emplace(n, b).first->second;
}

void BM_FftwRealPair(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TFftwReal& b = FftwReal(n);
  for (auto _ : state) {
    fftwf_execute(b.Forward);
    fftwf_execute(b.Backward);
    benchmark::DoNotOptimize(b.Real);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{n} * n);
}

void BM_FftwComplexPair(benchmark::State& state) { BM_Fftw(state, FFTW_MEASURE); }

// A magnitude plane of a noisy spectrum: mostly small values, a few peaks.
void BM_SpectrumMedian(benchmark::State& state) {
  const int n = 2048;
  const int window = static_cast<int>(state.range(0));
  TBigBitmap plane, filtered;
  plane.Allocate(pf32bit, n, n, nullptr);
  std::mt19937 random(1);
  std::exponential_distribution<float> value(1.0f);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) PlaneRow(plane, y)[x] = value(random) * (random() % 997 == 0 ? 50.0f : 1.0f);
  for (auto _ : state) SpectrumMedian(plane, filtered, window, window, 3, nullptr, nullptr);
  state.SetItemsProcessed(state.iterations() * int64_t{n} * n);
  state.SetLabel(std::string(Fourier::ActivePath()));
}

// Real and imaginary parts of a noisy spectrum to magnitude and phase and
// back, in place as the filter does it, on a 2048² plane.
void BM_SpectrConvert(benchmark::State& state) {
  const int n = 2048;
  TBigBitmap a, b;
  a.Allocate(pf32bit, n, n, nullptr);
  b.Allocate(pf32bit, n, n, nullptr);
  std::mt19937 random(3);
  std::normal_distribution<float> value(0.0f, 1.0f);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) PlaneRow(a, y)[x] = value(random), PlaneRow(b, y)[x] = value(random);
  for (auto _ : state) {
    SpectrConvert(a, b, a, nullptr, nullptr, true, b);
    SpectrConvert(a, b, a, nullptr, nullptr, false, b);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{n} * n);
  state.SetLabel(std::string(Fourier::ActivePath()));
}

// A whole 8-bit run: filter 5 × 5, low frequencies 3 × 3, threshold 3.
void BM_RunFilter8bit(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TBigBitmap source, result;
  FillGray(source, n);
  result.Allocate(pf8bit, n, n, nullptr);
  const TMedianRun run = MakeMedianRun(DefaultFieldValues(), false, {true, true, true});
  for (auto _ : state) {
    TSilentProgress progress;
    RunFilter(source, result, TRect{0, 0, n, n}, run, progress);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{n} * n);
  state.SetLabel(std::string(Fourier::ActivePath()));
}

}  // namespace

BENCHMARK(BM_MedianTransforms8bit)->RangeMultiplier(2)->Range(512, 4096)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FftwRealPair)->RangeMultiplier(2)->Range(512, 4096)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FftwComplexPair)->RangeMultiplier(2)->Range(512, 4096)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectrumMedian)->Arg(3)->Arg(5)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectrConvert)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunFilter8bit)->Arg(2048)->Arg(4096)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);
