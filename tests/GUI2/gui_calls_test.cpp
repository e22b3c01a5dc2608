// Calls from worker threads into the window toolkit: answers, order, and
// what a closing or vanished owner does to calls still on their way.
#include "GUI2/gui_calls.h"

#include <gtest/gtest.h>
#include <wx/app.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Runs the GUI thread's queued calls until done() holds; the test's
// timeout catches a hang.
void pump_until(const std::function<bool()>& done) {
  while (!done()) {
    wxTheApp->ProcessPendingEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(GuiCalls, TheGuiThreadRunsItsOwnCallsAtOnce) {
  gui_calls calls;
  EXPECT_TRUE(calls.on_gui_thread());
  EXPECT_EQ(calls.run<int>([] { return 7; }, -1), 7);
}

TEST(GuiCalls, AWorkersCallsRunOnTheGuiThreadInOrder) {
  gui_calls calls;
  const std::thread::id gui = std::this_thread::get_id();
  constexpr int kLines = 10000;
  std::vector<int> seen;
  std::atomic<bool> on_gui{true};
  std::atomic<int> answer{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < kLines; ++i) {
      calls.post([&, i] {
        on_gui = on_gui && std::this_thread::get_id() == gui;
        seen.push_back(i);
      });
    }
    // An answer waits for every call posted before it.
    answer = calls.run<int>([&] { return static_cast<int>(seen.size()); }, -1);
    done = true;
  });
  pump_until([&] { return done.load(); });
  worker.join();
  EXPECT_TRUE(on_gui);
  EXPECT_EQ(answer, kLines);
  ASSERT_EQ(seen.size(), static_cast<size_t>(kLines));
  for (int i = 0; i < kLines; ++i) ASSERT_EQ(seen[static_cast<size_t>(i)], i);
}

TEST(GuiCalls, ClosingReleasesAWaitingWorkerWithTheAbandonAnswer) {
  gui_calls calls;
  std::atomic<bool> ran{false};
  std::atomic<int> answer{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    answer = calls.run<int>(
        [&] {
          ran = true;
          return 1;
        },
        2);
    done = true;
  });
  // The call is queued but the GUI thread closes instead of running it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  calls.close();
  worker.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(answer, 2);
  pump_until([] { return !wxTheApp->HasPendingEvents(); });
  EXPECT_FALSE(ran);
  // Nothing new is queued once closed.
  calls.post([&] { ran = true; });
  EXPECT_EQ(
      std::async(std::launch::async, [&] { return calls.run<int>([] { return 1; }, 3); }).get(), 3);
  pump_until([] { return !wxTheApp->HasPendingEvents(); });
  EXPECT_FALSE(ran);
}

TEST(GuiCalls, CallsQueuedForAVanishedOwnerNeverRun) {
  std::atomic<int> ran{0};
  {
    gui_calls calls;
    std::thread worker([&] {
      for (int i = 0; i < 100; ++i) calls.post([&] { ++ran; });
    });
    worker.join();
  }
  pump_until([] { return !wxTheApp->HasPendingEvents(); });
  EXPECT_EQ(ran, 0);
}

}  // namespace
