#include "SpectrProgress.h"

#include "imaging/Fourier.h"

#include <algorithm>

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
