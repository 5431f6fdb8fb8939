// A library with its own copy of the engine, loaded and unloaded by
// FourierTest as the host loads and unloads a plug-in for every run.

#include "Workers.h"

#include <atomic>

// Runs two phases of items on two workers; returns how many items ran.
extern "C" __attribute__((visibility("default"))) int RunItems() {
  std::atomic<int> ran{0};
  const int counts[] = {64, 64};
  Fourier::ParallelPhases(counts, 2, [&](int, int, int) { ++ran; });
  return ran.load();
}
