// A whole gray restoration (Gaussian blur model, Wiener filter) as the dialog
// runs it: channel into the array, forward transform, transfer function,
// power spectrum and filter, product, inverse transform, channel back. The
// peak_MiB counter is the process's peak resident size after the run; run the
// 4096 case alone (--benchmark_filter=.../4096) for the figure of that size,
// and BM_RestorePhoto alone for a 6000 × 4000 image.
// BM_FftwMeasure is the reference of the same run: single-precision FFTW's
// forward and inverse 2-D transform (FFTW_MEASURE, one thread) of the size.

#include "FftwPair.h"
#include "Ir_restore_Preview.h"
#include "Ir_restore_Run.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>

namespace {

void MakeGray(TBigBitmap& image, int width, int height) {
  image.SetPixelFormat(pf8bit);
  image.SetWidth(width);
  image.SetHeight(height);
  image.SetPalette(CreateGrayPalette());
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.GetScanline(y);
    for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>((x * 7 + y * 3 + (x ^ y)) & 0xFF);
  }
}

void BM_RestoreGray(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  TBigBitmap source;
  MakeGray(source, side, side);
  TBigBitmap result(source, false);
  TChannelSet params{};
  params[0] = {btGaussian, 2.0f, 0.0f, ftWiener, 1e-3f, 0.0f};
  for (auto _ : state) {
    if (!RestoreImage(source, &result, params, {})) state.SkipWithError("restoration stopped");
  }
  state.SetItemsProcessed(state.iterations() * int64_t{side} * side);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A 6000 × 4000 photograph's size: the first-run Gaussian with Tikhonov in
// a 6144 × 4096 array (two arrays, the filter applied as it is made).
void BM_RestorePhoto(benchmark::State& state) {
  TBigBitmap source;
  MakeGray(source, 6000, 4000);
  TBigBitmap result(source, false);
  TChannelSet params{};
  params[0] = {btGaussian, 2.22f, 0.0f, ftTikhonov, 0.03f, 1e-9f};
  for (auto _ : state) {
    if (!RestoreImage(source, &result, params, {})) state.SkipWithError("restoration stopped");
  }
  state.SetItemsProcessed(state.iterations() * int64_t{6000} * 4000);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The dialog's preview: the centre 1024 × 1024 pixels of a 4096 × 4096
// image restored with their border, as each change of a parameter does.
void BM_PreviewRegion(benchmark::State& state) {
  TBigBitmap source;
  MakeGray(source, 4096, 4096);
  TChannelSet params{};
  params[0] = {btGaussian, 2.22f, 0.0f, ftTikhonov, 0.03f, 1e-9f};
  const TRegion region = CentreRegion(4096, 4096, 1024);
  TBigBitmap part;
  for (auto _ : state) {
    if (!RestoreRegion(source, region, params, part, nullptr)) state.SkipWithError("restoration stopped");
  }
  state.SetItemsProcessed(state.iterations() * int64_t{1024} * 1024);
}

void BM_FftwMeasure(benchmark::State& state) { BM_Fftw(state, FFTW_MEASURE); }

}  // namespace

BENCHMARK(BM_RestoreGray)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RestorePhoto)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewRegion)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FftwMeasure)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
