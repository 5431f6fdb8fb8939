/*
 * Exercises two parts of the messaging layer: a process-wide registry that maps message names to
 * numbers at or above 0xC000, folding only ASCII letter case, and a window table whose small
 * integer handles bind a procedure, a context pointer and an optional native pointer. Recorder and
 * RecordingProc let each window log the calls it receives and answer through a per-test lambda.
 * WindowTest destroys what it created in TearDown so the table starts each test in the same state.
 * Tests that call back into the table from inside a procedure run under FinishesInTime, so a lock
 * held across the call fails the run instead of hanging it.
 */
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Registered messages (the registry is process-wide, so every test uses names
// of its own)

TEST(RegisterWindowMessageTest, NoNameGivesNoMessage) {
  EXPECT_EQ(TeskRegisterWindowMessage(nullptr), 0u);
  // Both null and empty names give 0, the number no registered name receives.
  EXPECT_EQ(TeskRegisterWindowMessage(""), 0u);
}

TEST(RegisterWindowMessageTest, SameNameInAnyCaseGivesTheSameNumber) {
  const uint32_t number = TeskRegisterWindowMessage("TeskTest.Refresh");
  EXPECT_GE(number, 0xC000u);
  for (const char* spelling : {"TeskTest.Refresh", "tesktest.refresh",
                               "TESKTEST.REFRESH", "tEsKtEsT.rEfReSh"})
    EXPECT_EQ(TeskRegisterWindowMessage(spelling), number) << spelling;
}

TEST(RegisterWindowMessageTest, DifferentNamesGetDifferentNumbers) {
  // "[" and "{" sit next to the letters in ASCII; é and É are bytes to be
  // compared as they are, not letters to fold.
  const std::vector<std::string> names = {
      "TeskTest.A",  "TeskTest.B",        "TeskTest.AB",
      "TeskTest.A ", " TeskTest.A",       "TeskTest.[",
      "TeskTest.{",  "TeskTest.\xC3\xA9", "TeskTest.\xC3\x89"};
  std::set<uint32_t> numbers;
  for (const std::string& name : names) {
    const uint32_t number = TeskRegisterWindowMessage(name.c_str());
    EXPECT_GE(number, 0xC000u) << name;
    // An insert that finds the number already present means two distinct names were given the same
    // number.
    EXPECT_TRUE(numbers.insert(number).second) << "number reused for " << name;
  }
}

TEST(RegisterWindowMessageTest, ThreadsRegisteringTheSameNamesAgree) {
  constexpr int kThreads = 4;
  // Four threads each register the same 200 names, so every name is raced for by all threads.
  constexpr int kNames = 200;
  std::vector<std::vector<uint32_t>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&seen, t] {
      for (int i = 0; i < kNames; ++i) {
        // Alternate the case so the folding runs concurrently as well.
        const std::string name =
            (t % 2 ? "TESKTEST.THREAD." : "tesktest.thread.") +
            std::to_string(i);
        seen[t].push_back(TeskRegisterWindowMessage(name.c_str()));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  // Thread 0's numbers must be 200 distinct values, and every other thread must have the same list
  // in the same order, meaning name i got one number whichever thread and case registered it
  // first.
  const std::set<uint32_t> distinct(seen[0].begin(), seen[0].end());
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kNames));
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]) << t;
}

// ---------------------------------------------------------------------------
// Windows

struct Call {
  void* context;
  HWND window;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

// A procedure whose context is a Recorder: it logs each call and runs the
// test's reaction, whose result it returns.
struct Recorder {
  std::vector<Call> calls;
  // The default reaction answers 0, so tests that only inspect the calls need no setup.
  std::function<intptr_t(HWND, uint32_t)> react = [](HWND, uint32_t) {
    return intptr_t{0};
  };
};

intptr_t RecordingProc(void* context, HWND window, uint32_t message,
                       uintptr_t wParam, intptr_t lParam) {
  // The context is the pointer given to TeskCreateWindow, which Create always sets to a Recorder.
  auto* recorder = static_cast<Recorder*>(context);
  recorder->calls.push_back(Call{context, window, message, wParam, lParam});
  return recorder->react(window, message);
}

// Destroys the windows a test made, so later tests start from the same table.
class WindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The result is ignored because a test may already have destroyed some of these windows.
    for (HWND window : windows_) TeskDestroyWindow(window);
  }

  HWND Create(Recorder& recorder, void* native = nullptr) {
    const HWND window = TeskCreateWindow(RecordingProc, &recorder, native);
    // Handle 0 means creation failed, so it is not tracked for destruction.
    if (window != 0) windows_.push_back(window);
    return window;
  }

  // Runs `body` on another thread so that a procedure called with the table
  // locked shows up as a failure instead of hanging the whole run.
  static bool FinishesInTime(std::function<void()> body) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    // body is captured by reference, which is why this frame must outlive the detached thread.
    std::thread([&body, done = std::move(done)]() mutable {
      body();
      done.set_value();
    }).detach();
    // If the body does not finish within ten seconds, the run ends via std::_Exit, which skips
    // destructors and stack unwinding.
    if (finished.wait_for(std::chrono::seconds(10)) ==
        std::future_status::ready)
      return true;
    ADD_FAILURE() << "deadlocked: a procedure ran with the table locked";
    // The stuck thread still refers to this frame; end the run here.
    std::_Exit(1);
  }

  std::vector<HWND> windows_;
};

TEST_F(WindowTest, CreateRefusesAMissingProcedure) {
  int native = 0;
  // A null procedure is refused even when a native pointer is supplied.
  EXPECT_EQ(TeskCreateWindow(nullptr, nullptr, &native), 0u);
}

TEST_F(WindowTest, WindowKnowsItsNativePointer) {
  Recorder a;
  Recorder b;
  int nativeA = 0;
  const HWND first = Create(a, &nativeA);
  const HWND second = Create(b);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_NE(first, second);
  EXPECT_TRUE(TeskIsWindow(first));
  EXPECT_TRUE(TeskIsWindow(second));
  EXPECT_EQ(TeskWindowNative(first), &nativeA);
  EXPECT_EQ(TeskWindowNative(second), nullptr);
}

TEST_F(WindowTest, HandlesAreSmallIntegers) {
  Recorder recorder;
  const HWND window = Create(recorder);
  ASSERT_NE(window, 0u);
  // Handles must fit in 16 bits.
  EXPECT_LT(window, 65536u);
}

TEST_F(WindowTest, SendPassesEverythingThroughAndReturnsTheAnswer) {
  Recorder recorder;
  recorder.react = [](HWND, uint32_t message) {
    return static_cast<intptr_t>(message) * -2;
  };
  const HWND window = Create(recorder);
  ASSERT_NE(window, 0u);

  // Extreme values show that neither parameter is truncated or has its sign changed on the way
  // through.
  const uintptr_t wParam = UINTPTR_MAX - 1;
  const intptr_t lParam = INTPTR_MIN + 3;
  // The reaction returns message * -2, so 0xC123 (49443) comes back as -98886.
  EXPECT_EQ(TeskSendMessage(window, 0xC123, wParam, lParam), -2 * 0xC123);
  ASSERT_EQ(recorder.calls.size(), 1u);
  const Call& call = recorder.calls[0];
  EXPECT_EQ(call.context, &recorder);
  EXPECT_EQ(call.window, window);
  EXPECT_EQ(call.message, 0xC123u);
  EXPECT_EQ(call.wParam, wParam);
  EXPECT_EQ(call.lParam, lParam);
}

TEST_F(WindowTest, SendRunsOnTheCallingThread) {
  Recorder recorder;
  std::thread::id ranOn;
  recorder.react = [&ranOn](HWND, uint32_t) {
    ranOn = std::this_thread::get_id();
    return intptr_t{1};
  };
  const HWND window = Create(recorder);
  ASSERT_NE(window, 0u);
  std::thread::id sentFrom;
  std::thread([&] {
    sentFrom = std::this_thread::get_id();
    // The procedure must run synchronously on the sending thread, not on the thread that created
    // the window.
    TeskSendMessage(window, 1, 0, 0);
  }).join();
  EXPECT_EQ(ranOn, sentFrom);
}

TEST_F(WindowTest, DestroyedWindowIsForgotten) {
  Recorder recorder;
  int native = 0;
  const HWND window = Create(recorder, &native);
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(TeskDestroyWindow(window));

  EXPECT_FALSE(TeskIsWindow(window));
  EXPECT_EQ(TeskWindowNative(window), nullptr);
  // A destroyed handle answers 0 without calling the procedure, and a second destroy reports
  // false.
  EXPECT_EQ(TeskSendMessage(window, 1, 2, 3), 0);
  EXPECT_TRUE(recorder.calls.empty());
  EXPECT_FALSE(TeskDestroyWindow(window));
}

TEST_F(WindowTest, UnknownHandlesAreRejected) {
  // 0, the values either side of the 16-bit limit, and the largest 32-bit value are never valid
  // handles.
  for (HWND window : {0u, 65535u, 65536u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(TeskIsWindow(window)) << window;
    EXPECT_FALSE(TeskDestroyWindow(window)) << window;
    EXPECT_EQ(TeskWindowNative(window), nullptr) << window;
    EXPECT_EQ(TeskSendMessage(window, 1, 2, 3), 0) << window;
  }
}

TEST_F(WindowTest, ProcedureCanSendToAnotherWindow) {
  Recorder inner;
  inner.react = [](HWND, uint32_t message) {
    return static_cast<intptr_t>(message + 1);
  };
  const HWND innerWindow = Create(inner);
  Recorder outer;
  outer.react = [innerWindow](HWND, uint32_t message) {
    return TeskSendMessage(innerWindow, message * 10, 0, 0) * 2;
  };
  const HWND outerWindow = Create(outer);
  ASSERT_NE(innerWindow, 0u);
  ASSERT_NE(outerWindow, 0u);

  intptr_t answer = 0;
  ASSERT_TRUE(
      FinishesInTime([&] { answer = TeskSendMessage(outerWindow, 4, 0, 0); }));
  // Sending 4 reaches the inner window as 40, which answers 41; the outer procedure doubles that
  // to 82.
  EXPECT_EQ(answer, (4 * 10 + 1) * 2);
  ASSERT_EQ(inner.calls.size(), 1u);
  EXPECT_EQ(inner.calls[0].message, 40u);
}

TEST_F(WindowTest, ProcedureCanCreateAndDestroyWindows) {
  Recorder spare;
  Recorder victim;
  const HWND victimWindow = Create(victim);
  Recorder self;
  HWND made = 0;
  // The procedure creates a window and destroys another and itself while its own call is in
  // progress, which only works if the table is not locked during the call; the send must still
  // return the procedure's answer.
  self.react = [&](HWND window, uint32_t) {
    made = TeskCreateWindow(RecordingProc, &spare, nullptr);
    TeskDestroyWindow(victimWindow);
    TeskDestroyWindow(window);  // itself, while running
    return intptr_t{7};
  };
  const HWND selfWindow = Create(self);
  ASSERT_NE(victimWindow, 0u);
  ASSERT_NE(selfWindow, 0u);

  intptr_t answer = 0;
  ASSERT_TRUE(
      FinishesInTime([&] { answer = TeskSendMessage(selfWindow, 1, 0, 0); }));
  EXPECT_EQ(answer, 7);
  EXPECT_FALSE(TeskIsWindow(selfWindow));
  EXPECT_FALSE(TeskIsWindow(victimWindow));
  ASSERT_NE(made, 0u);
  // The new window is handed to the fixture so TearDown destroys it.
  windows_.push_back(made);
  EXPECT_TRUE(TeskIsWindow(made));
}

// Fills the table: it must say no when full rather than hand out handles that
// no longer fit 16 bits, and take windows again once one is destroyed.
TEST_F(WindowTest, TableHasAnEnd) {
  Recorder recorder;
  std::set<HWND> seen;
  for (;;) {
    const HWND window = Create(recorder);
    // A zero handle marks the table as full.
    if (window == 0) break;
    ASSERT_LT(window, 65536u);
    ASSERT_TRUE(seen.insert(window).second) << "handle given twice " << window;
  }
  // More than 60000 windows must fit before the table refuses.
  EXPECT_GT(seen.size(), 60000u);

  // The lowest handle is freed to show a slot can be reused after the table was full.
  const HWND freed = *seen.begin();
  ASSERT_TRUE(TeskDestroyWindow(freed));
  const HWND again = TeskCreateWindow(RecordingProc, &recorder, nullptr);
  EXPECT_NE(again, 0u);
  EXPECT_LT(again, 65536u);
  // If the freed slot came back as the same handle, it is already in windows_ through Create, and
  // adding it again would destroy it twice.
  if (again != freed && again != 0) windows_.push_back(again);
}

}  // namespace
