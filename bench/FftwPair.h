#pragma once

// Single-precision FFTW's in-place complex transforms (2-D arrays, or
// batches of lines), forward then backward, as the reference of the
// transform benchmarks: one FFTW thread, plans made once per shape and
// planner flag before any timing.

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstddef>
#include <map>
#include <new>
#include <random>
#include <tuple>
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

// What one plan transforms: Lines lines of Nx values one after another, or
// (Lines 0) one Ny × Nx array.
struct TFftwShape {
  int Nx = 0;
  int Ny = 0;
  int Lines = 0;
  size_t Values() const { return size_t(Nx) * (Lines > 0 ? size_t(Lines) : size_t(Ny)); }
  auto Key() const { return std::tuple(Nx, Ny, Lines); }
};

// The plans for one shape and flag, made on first use and kept for the rest
// of the program, with the array filled afresh.
inline TFftwPair& FftwPlans(TFftwShape shape, unsigned flags) {
  static std::map<std::pair<std::tuple<int, int, int>, unsigned>, TFftwPair> plans;
  TFftwPair& pair = plans[{shape.Key(), flags}];
  if (pair.Data == nullptr) {
    pair.Data = fftwf_alloc_complex(shape.Values());
    if (pair.Data == nullptr) throw std::bad_alloc();
    for (int sign : {FFTW_FORWARD, FFTW_BACKWARD}) {
      fftwf_plan plan = shape.Lines > 0 ? fftwf_plan_many_dft(1, &shape.Nx, shape.Lines, pair.Data, nullptr, 1,
                                                              shape.Nx, pair.Data, nullptr, 1, shape.Nx, sign, flags)
                                        : fftwf_plan_dft_2d(shape.Ny, shape.Nx, pair.Data, pair.Data, sign, flags);
      (sign == FFTW_FORWARD ? pair.Forward : pair.Backward) = plan;
    }
  }
  // Planning with MEASURE overwrites the array: fill it afterwards.
  FillRandom(reinterpret_cast<float*>(pair.Data), 2 * shape.Values());
  return pair;
}

// Forward then backward on `shape`.
inline void BM_FftwShape(benchmark::State& state, TFftwShape shape, unsigned flags) {
  TFftwPair& plans = FftwPlans(shape, flags);
  for (auto _ : state) {
    fftwf_execute(plans.Forward);
    fftwf_execute(plans.Backward);
    benchmark::DoNotOptimize(plans.Data);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(shape.Values()));
}

// Forward then backward on an n × n array, n = state.range(0).
inline void BM_Fftw(benchmark::State& state, unsigned flags) {
  const int n = static_cast<int>(state.range(0));
  BM_FftwShape(state, {n, n, 0}, flags);
}

}  // namespace
