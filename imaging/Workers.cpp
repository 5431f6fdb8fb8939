// The workers of the parallel passes: helper threads made once, on
// the first call that wants them, and parked between calls, so that a call
// costs a wake-up instead of a new thread. The calling thread always works
// too, and items are handed out one at a time, so a helper that wakes late
// (or not at all) only leaves its share to the others.

#include "Workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include <pthread.h>
#include <signal.h>

namespace Fourier {

int WorkersFor(int64_t work, int64_t minimum) {
  const int64_t cores = std::max(1u, std::thread::hardware_concurrency());
  const int64_t useful = minimum > 0 ? work / minimum : cores;
  return static_cast<int>(std::clamp<int64_t>(useful, 1, cores));
}

namespace {

// A hint to the processor that the thread is waiting in a loop.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Waits until `word` no longer holds `seen` and returns what it holds then.
// A wait is usually short (the rest of one item, or the gap between two
// calls), and waking a sleeping thread takes about as long: spin for
// `spinFor` before sleeping.
template <typename TWord>
TWord AwaitChange(const std::atomic<TWord>& word, TWord seen, std::chrono::microseconds spinFor) {
  const auto until = std::chrono::steady_clock::now() + spinFor;
  for (int spin = 1;; ++spin) {
    const TWord now = word.load(std::memory_order_acquire);
    if (now != seen) return now;
    if (spin % 64 == 0 && std::chrono::steady_clock::now() > until) break;
    CpuRelax();
  }
  for (TWord now = word.load(std::memory_order_acquire);; now = word.load(std::memory_order_acquire)) {
    if (now != seen) return now;
    word.wait(seen, std::memory_order_acquire);
  }
}

// The items of one ParallelPhases call, shared by every worker that runs
// them. Items are handed out in order from one counter over all phases; a
// phase counts its finished items, and whoever takes the first item of a
// phase waits until the phases before it are complete. Only items that have
// been taken are waited for, never a worker that has not started yet.
class TPhaseRun {
 public:
  TPhaseRun(std::span<const int> counts, int parts, const std::function<void(int, int, int)>& fn)
      : Counts(counts),
        Fn(fn),
        Finished(new std::atomic<int>[counts.size()]),
        Errors(static_cast<size_t>(parts)) {
    for (size_t p = 0; p < counts.size(); ++p) {
      Finished[p].store(0, std::memory_order_relaxed);
      Total += std::max(0, counts[p]);
    }
  }

  // Takes items until none is left, as `worker`.
  void Run(int worker) {
    int phase = 0;
    int start = 0;  // first ticket of `phase`
    for (;;) {
      const int ticket = Next.fetch_add(1, std::memory_order_relaxed);
      if (ticket >= Total) return;
      while (ticket - start >= Count(phase)) {
        start += Count(phase);
        AwaitPhase(phase++);
      }
      if (!Failed.load(std::memory_order_relaxed)) {
        try {
          Fn(phase, ticket - start, worker);
        } catch (...) {
          if (!Errors[static_cast<size_t>(worker)]) Errors[static_cast<size_t>(worker)] = std::current_exception();
          Failed.store(true, std::memory_order_relaxed);
        }
      }
      // A failed or skipped item still counts as finished, so nobody waits
      // for it forever.
      if (Finished[phase].fetch_add(1, std::memory_order_acq_rel) + 1 == Count(phase)) Finished[phase].notify_all();
    }
  }

  // Raises the first error of the items again, by worker.
  void RaiseErrors() const {
    for (const auto& error : Errors)
      if (error) std::rethrow_exception(error);
  }

 private:
  int Count(int phase) const { return std::max(0, Counts[static_cast<size_t>(phase)]); }

  void AwaitPhase(int p) {
    for (int seen = Finished[p].load(std::memory_order_acquire); seen != Count(p);)
      seen = AwaitChange(Finished[p], seen, std::chrono::microseconds(200));
  }

  std::span<const int> Counts;
  const std::function<void(int, int, int)>& Fn;
  int Total = 0;
  std::atomic<int> Next{0};
  std::unique_ptr<std::atomic<int>[]> Finished;
  std::atomic<bool> Failed{false};
  std::vector<std::exception_ptr> Errors;
};

// The helper threads of a process (of each library that holds the engine:
// unloading it ends them). One run at a time uses them: a call that finds
// them busy (a nested call, or one from another thread) runs its items on
// its own thread. A child made by fork has none of its parent's threads; it
// forgets them and makes its own when it needs them.
class TWorkerPool {
 public:
  static TWorkerPool& Instance() {
    static TWorkerPool pool;
    return pool;
  }

  ~TWorkerPool() {
    if (Started == 0) return;
    Quit.store(true, std::memory_order_release);
    Generation.fetch_add(1, std::memory_order_release);
    Generation.notify_all();
    for (int h = 0; h < Started; ++h) pthread_join(Threads[h], nullptr);
  }

  // Runs `run` on the calling thread as worker parts − 1 and on up to
  // parts − 1 helpers as workers 0, 1, … False, with nothing run, when the
  // helpers are busy or none can be had.
  bool TryRun(TPhaseRun& run, int parts) {
    if (Busy.exchange(true, std::memory_order_acquire)) return false;
    if (!Tried) Start();
    const int helpers = std::min(parts - 1, Started);
    if (helpers == 0) {
      Busy.store(false, std::memory_order_release);
      return false;
    }
    Current = &run;
    Entry.store(Open | static_cast<uint32_t>(helpers) << WantedShift, std::memory_order_release);
    Generation.fetch_add(1, std::memory_order_release);
    Generation.notify_all();
    run.Run(parts - 1);
    // Every item has been taken: no helper joins any more, and those inside
    // are finishing their last items.
    for (uint32_t entry = Entry.fetch_and(~Open, std::memory_order_acq_rel) & ~Open; (entry & InsideMask) != 0;)
      entry = AwaitChange(Entry, entry, std::chrono::microseconds(200));
    Current = nullptr;
    Busy.store(false, std::memory_order_release);
    return true;
  }

 private:
  // Entry: whether a run takes helpers, how many it takes, how many have
  // joined it (their worker numbers) and how many are still inside it.
  static constexpr uint32_t Open = 1u << 31;
  static constexpr int WantedShift = 16;
  static constexpr int JoinedShift = 8;
  static constexpr uint32_t InsideMask = 0xff;
  static constexpr int MaxHelpers = 63;

  TWorkerPool() = default;

  void Start() {
    Tried = true;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int wanted = std::min(MaxHelpers, cores - 1);
    if (wanted == 0) return;
    static const bool forkHandled = pthread_atfork(nullptr, nullptr, [] { Instance().ForgetAfterFork(); }) == 0;
    if (!forkHandled) return;
    // Signals go to the program's own threads, never to a helper.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    BornAt = Generation.load(std::memory_order_relaxed);
    for (; Started < wanted; ++Started)
      if (pthread_create(&Threads[Started], nullptr, &TWorkerPool::Main, this) != 0) break;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }

  static void* Main(void* self) {
    static_cast<TWorkerPool*>(self)->Serve();
    return nullptr;
  }

  void Serve() {
    for (uint32_t seen = BornAt;;) {
      // A helper that has just finished a run spins a little: calls often
      // come in quick succession (the passes of one transform).
      seen = AwaitChange(Generation, seen, std::chrono::microseconds(50));
      if (Quit.load(std::memory_order_acquire)) return;
      Join();
    }
  }

  void Join() {
    uint32_t entry = Entry.load(std::memory_order_acquire);
    do {
      const uint32_t joined = (entry >> JoinedShift) & 0xff;
      if ((entry & Open) == 0 || joined >= ((entry >> WantedShift) & 0xff)) return;
    } while (!Entry.compare_exchange_weak(entry, entry + (1u << JoinedShift) + 1, std::memory_order_acq_rel));
    Current->Run(static_cast<int>((entry >> JoinedShift) & 0xff));
    if ((Entry.fetch_sub(1, std::memory_order_acq_rel) & InsideMask) == 1) Entry.notify_all();
  }

  // In the child of fork: the helpers are the parent's, and a run that was
  // going on there is not going on here.
  void ForgetAfterFork() {
    Started = 0;
    Tried = false;
    Current = nullptr;
    Entry.store(0, std::memory_order_relaxed);
    Busy.store(false, std::memory_order_relaxed);
  }

  std::atomic<bool> Busy{false};
  std::atomic<uint32_t> Generation{0};
  std::atomic<uint32_t> Entry{0};
  std::atomic<bool> Quit{false};
  TPhaseRun* Current = nullptr;
  uint32_t BornAt = 0;
  bool Tried = false;
  int Started = 0;
  pthread_t Threads[MaxHelpers] = {};
};

}  // namespace

void ParallelPhases(std::span<const int> counts, int parts,
                    const std::function<void(int phase, int item, int worker)>& fn) {
  int total = 0;
  for (int count : counts) total += std::max(0, count);
  if (total == 0) return;
  parts = std::clamp(parts, 1, total);
  TPhaseRun run(counts, parts, fn);
  if (parts == 1 || !TWorkerPool::Instance().TryRun(run, parts)) run.Run(parts - 1);
  run.RaiseErrors();
}

void ParallelSlices(int count, int parts, const std::function<void(int, int)>& fn) {
  if (count <= 0) return;
  parts = std::clamp(parts, 1, count);
  const int counts[] = {parts};
  ParallelPhases(counts, parts, [&](int, int slice, int) {
    fn(static_cast<int>(int64_t{count} * slice / parts), static_cast<int>(int64_t{count} * (slice + 1) / parts));
  });
}

}  // namespace Fourier
