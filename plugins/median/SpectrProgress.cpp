#include "SpectrProgress.h"

#include "imaging/Workers.h"

#include <algorithm>
#include <atomic>

namespace {

// Elements per pass worth a second worker. Every chunk hands work to the
// workers and waits for them, so smaller passes (sides below 2048) cost more
// in hand-overs than they save, above all on a busy machine.
constexpr int64_t MinWorkerElements = 1 << 20;

}  // namespace

TQueryTicker::TQueryTicker(TProgressQuery query, void* context, int64_t total)
    : Query(query), Context(context), Counter(IntervalReaching(total)) {}

bool TQueryTicker::Done(int64_t done) {
  bool due = false;
  while (done > 0) {
    const int64_t span = Counter.Span(done);
    due = Counter.Count(span) || due;
    done -= span;
  }
  return due && Query != nullptr && Query(Context);
}

bool RunChunks(int count, int64_t perItem, TQueryTicker& ticker, const std::function<void(int, int)>& fn) {
  const int workers = Fourier::WorkersFor(int64_t{count} * perItem, MinWorkerElements);
  // About fifty chunks, each a whole number of sixteen-line groups per worker,
  // so the batches of the transform stay full.
  const int unit = 16 * workers;
  const int chunk = std::max(unit, (count / 50 + unit - 1) / unit * unit);
  for (int begin = 0; begin < count; begin += chunk) {
    const int end = std::min(count, begin + chunk);
    Fourier::ParallelSlices(end - begin, workers, [&](int b, int e) { fn(begin + b, begin + e); });
    if (ticker.Done(int64_t{end - begin} * perItem)) return false;
  }
  return true;
}

namespace {

// Thrown by the calling thread's item to stop a run of phases.
struct TStopped {};

}  // namespace

bool RunPhases(std::span<const int> counts, std::span<const int64_t> work, int parts, TProgressQuery query,
               void* context, const std::function<void(int phase, int item, int worker)>& fn) {
  // The calling thread is the last worker of ParallelPhases, which never
  // uses more workers than items.
  int items = 0;
  int64_t total = 0;
  for (size_t p = 0; p < counts.size(); ++p) {
    items += std::max(0, counts[p]);
    total += counts[p] > 0 ? work[p] / counts[p] * counts[p] : 0;
  }
  parts = std::clamp(parts, 1, std::max(1, items));
  TQueryTicker ticker(query, context, total);
  std::atomic<int64_t> finished{0};
  int64_t counted = 0;  // of `finished`, by the calling thread
  auto countFinished = [&] {
    const int64_t now = finished.load(std::memory_order_relaxed);
    const bool stop = ticker.Done(now - counted);
    counted = now;
    return stop;
  };
  try {
    Fourier::ParallelPhases(counts, parts, [&](int phase, int item, int worker) {
      fn(phase, item, worker);
      finished.fetch_add(work[size_t(phase)] / counts[size_t(phase)], std::memory_order_relaxed);
      if (worker == parts - 1 && countFinished()) throw TStopped{};
    });
  } catch (const TStopped&) {
    return false;
  }
  return !countFinished();
}
