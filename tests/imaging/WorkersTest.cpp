#include "Workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(Workers, SlicesCoverEveryIndexOnce) {
  for (int parts : {1, 2, 3, 7}) {
    std::vector<std::atomic<int>> seen(10);
    Fourier::ParallelSlices(10, parts, [&](int begin, int end) {
      for (int i = begin; i < end; ++i) ++seen[static_cast<size_t>(i)];
    });
    for (auto& s : seen) EXPECT_EQ(s.load(), 1) << "parts " << parts;
  }
}

// Runs the phases `counts` on `parts` workers and counts what went wrong:
// an item that did not run exactly once, a worker out of range or running
// two items at once, an item that started before every item of the phases
// before it had finished.
int PhaseFaults(const std::vector<int>& counts, int parts) {
  std::vector<std::vector<std::atomic<int>>> runs;
  for (int count : counts) runs.emplace_back(static_cast<size_t>(count));
  std::vector<std::atomic<int>> busy(static_cast<size_t>(parts));
  std::atomic<int> faults{0};
  Fourier::ParallelPhases(counts, parts, [&](int phase, int item, int worker) {
    if (worker < 0 || worker >= parts || busy[static_cast<size_t>(worker)]++ != 0) ++faults;
    for (int before = 0; before < phase; ++before)
      for (auto& done : runs[static_cast<size_t>(before)])
        if (done.load() != 1) ++faults;
    ++runs[static_cast<size_t>(phase)][static_cast<size_t>(item)];
    --busy[static_cast<size_t>(worker)];
  });
  for (auto& phase : runs)
    for (auto& done : phase)
      if (done.load() != 1) ++faults;
  return faults.load();
}

// Empty phases in between hold nothing up.
TEST(Workers, PhasesRunEveryItemOnceAfterThePhasesBefore) {
  for (int parts : {1, 2, 3, 8}) EXPECT_EQ(PhaseFaults({5, 0, 7, 1, 3}, parts), 0) << "parts " << parts;
}

// A call from inside an item, and calls from several threads at once, find
// the helpers busy and still get every item run.
TEST(Workers, NestedAndConcurrentCallsRunEveryItem) {
  std::atomic<int> nestedFaults{0};
  const std::vector<int> outer = {4, 4};
  Fourier::ParallelPhases(outer, 2, [&](int, int, int) { nestedFaults += PhaseFaults({3, 5}, 2); });
  EXPECT_EQ(nestedFaults.load(), 0);
  std::atomic<int> concurrentFaults{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 3; ++t)
    callers.emplace_back([&] {
      for (int call = 0; call < 200; ++call) concurrentFaults += PhaseFaults({3, 1, 6}, 2);
    });
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(concurrentFaults.load(), 0);
}

// An item that fails does not leave the others waiting for its phase; the
// error reaches the caller, and items after it may be skipped.
TEST(Workers, ErrorOfAnItemReachesTheCaller) {
  for (int parts : {1, 2, 3}) {
    const std::vector<int> counts = {4, 4, 4};
    EXPECT_THROW(Fourier::ParallelPhases(counts, parts,
                                         [](int phase, int item, int) {
                                           if (phase == 0 && item == 1) throw std::runtime_error("item");
                                         }),
                 std::runtime_error)
        << "parts " << parts;
  }
}

TEST(Workers, ErrorOfAWorkerReachesTheCaller) {
  EXPECT_THROW(Fourier::ParallelSlices(4, 2,
                                       [](int begin, int) {
                                         if (begin == 0) throw std::runtime_error("worker");
                                       }),
               std::runtime_error);
}

// Whether a helper takes part in a call of two items: the item of the
// calling thread waits (at most five seconds) until the other one has been
// started, which only a helper can do. With `fail` the helper's item throws.
bool HelperTakesPart(bool fail) {
  std::atomic<int> started{0};
  bool joined = true;
  const std::vector<int> counts = {2};
  auto item = [&](int, int, int worker) {
    ++started;
    if (worker == 1) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (started.load() < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      joined = joined && started.load() == 2;
    }
    if (fail && worker == 0) throw std::runtime_error("item");
  };
  if (fail)
    EXPECT_THROW(Fourier::ParallelPhases(counts, 2, item), std::runtime_error);
  else
    Fourier::ParallelPhases(counts, 2, item);
  return joined;
}

// Call after call, an error in some of them: a helper lost on the way (left
// asleep, or left marked busy by an error) turns up as a call without it.
TEST(Workers, EveryCallInARowWakesTheHelper) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: no helper";
  int lonely = 0;
  for (int call = 0; call < 300; ++call) lonely += HelperTakesPart(call % 50 == 7) ? 0 : 1;
  EXPECT_EQ(lonely, 0);
}

// A child made by fork has none of the parent's helpers: it makes its own
// and ends normally instead of waiting for threads it does not have.
TEST(Workers, ForkedChildMakesItsOwnHelperAndExits) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: no helper";
  ASSERT_TRUE(HelperTakesPart(false));  // the parent's helper exists
  const pid_t child = fork();
  if (child == 0) {
    alarm(20);  // a hang becomes a death by signal
    std::exit(HelperTakesPart(false) ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// Threads of this process.
int ThreadsOfProcess() {
  int threads = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) threads += entry.exists() ? 1 : 0;
  return threads;
}

// Threads of this process once an ending thread has had a moment to go.
int ThreadsSettledAt(int expected) {
  int threads = ThreadsOfProcess();
  for (int wait = 0; wait < 100 && threads != expected; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    threads = ThreadsOfProcess();
  }
  return threads;
}

// A plug-in holds its own copy of the engine and is unloaded after every
// run: unloading it ends the helper it made (which would otherwise go on
// running code that is no longer there), load after load.
TEST(Workers, UnloadingTheLibraryEndsItsHelper) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: no helper";
  const int before = ThreadsOfProcess();
  for (int load = 0; load < 10; ++load) {
    void* library = dlopen(FOURIER_ITEMS_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const auto runItems = reinterpret_cast<int (*)()>(dlsym(library, "RunItems"));
    ASSERT_NE(runItems, nullptr);
    EXPECT_EQ(runItems(), 128);
    EXPECT_EQ(ThreadsOfProcess(), before + 1) << "load " << load;
    ASSERT_EQ(dlclose(library), 0);
    EXPECT_EQ(ThreadsSettledAt(before), before) << "load " << load;
  }
}

}  // namespace
