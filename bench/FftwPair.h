#pragma once

// Single-precision FFTW's in-place 2-D complex transform, forward then
// backward, as the reference of the transform benchmarks: one FFTW thread,
// plans made once per size and planner flag before any timing.

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstddef>
#include <map>
#include <new>
#include <random>
#include <utility>

namespace {

inline void FillRandom(float* data, size_t count) {
  std::mt19937 random(42);
  std::uniform_real_distribution<float> value(0, 255);
  for (size_t i = 0; i < count; ++i) data[i] = value(random);
}

struct TFftwPair {
  fftwf_complex* Data = nullptr;
  fftwf_plan Forward = nullptr;
  fftwf_plan Backward = nullptr;
};

// The plans for one size and flag, made on first use and kept for the rest
// of the program, with the array filled afresh.
inline TFftwPair& FftwPlans(int n, unsigned flags) {
  static std::map<std::pair<int, unsigned>, TFftwPair> plans;
  TFftwPair& pair = plans[{n, flags}];
  if (pair.Data == nullptr) {
    pair.Data = fftwf_alloc_complex(size_t(n) * n);
    if (pair.Data == nullptr) throw std::bad_alloc();
    pair.Forward = fftwf_plan_dft_2d(n, n, pair.Data, pair.Data, FFTW_FORWARD, flags);
    pair.Backward = fftwf_plan_dft_2d(n, n, pair.Data, pair.Data, FFTW_BACKWARD, flags);
  }
  // Planning with MEASURE overwrites the array: fill it afterwards.
  FillRandom(reinterpret_cast<float*>(pair.Data), size_t(2) * n * n);
  return pair;
}

// Forward then backward on an n × n array, n = state.range(0).
inline void BM_Fftw(benchmark::State& state, unsigned flags) {
  const int n = static_cast<int>(state.range(0));
  TFftwPair& plans = FftwPlans(n, flags);
  for (auto _ : state) {
    fftwf_execute(plans.Forward);
    fftwf_execute(plans.Backward);
    benchmark::DoNotOptimize(plans.Data);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{n} * n);
}

}  // namespace
