#pragma once

// How the spectral routines report progress and split their work: the query
// is asked on the calling thread between chunks of lines, each chunk shared
// by the cores; results never depend on the number of workers.

#include "imaging/RGBChan.h"

#include <cstdint>
#include <functional>
#include <span>

// Counts processed elements against a total and asks the caller's query each
// time another hundredth of the total has been done.
class TQueryTicker {
 public:
  TQueryTicker(TProgressQuery query, void* context, int64_t total);
  // Counts `done` elements; true when the query was asked and answered true.
  bool Done(int64_t done);

 private:
  TProgressQuery Query;
  void* Context;
  TProgressCounter Counter;
};

// Runs fn(begin, end) over the items 0 … count − 1 in chunks, each chunk
// split between the workers, and after each chunk counts `perItem` elements
// per item on the ticker. False as soon as the ticker reports a stop.
bool RunChunks(int count, int64_t perItem, TQueryTicker& ticker, const std::function<void(int, int)>& fn);

// Runs the items of consecutive phases (Fourier::ParallelPhases) on up to
// `parts` workers, the calling thread among them: fn(phase, item, worker).
// Phase p has counts[p] items doing work[p] elements in all. After each item
// of its own the calling thread counts what all workers have finished and
// asks the query every hundredth of the whole; a stop leaves the items not
// yet started undone. False when stopped.
bool RunPhases(std::span<const int> counts, std::span<const int64_t> work, int parts, TProgressQuery query,
               void* context, const std::function<void(int phase, int item, int worker)>& fn);
