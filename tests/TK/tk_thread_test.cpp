// Singletons and the worker thread: registration, runs, misuse and stopping.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "TK/tk_logger.h"
#include "TK/tk_singleton.h"
#include "TK/tk_thread.h"
#include "tests/support/log_capture.h"

namespace {

struct lonely_service : tk_singleton<lonely_service> {};

std::string message_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const tk_exception& e) {
    return e.what();
  }
  return "no exception";
}

TEST(TkSingleton, MissingInstanceIsAnInternalError) {
  EXPECT_EQ(message_of([] { lonely_service::ptr(); }),
            "Internal error: \ncode=746b5f73696e676c5c3634");
  EXPECT_EQ(message_of([] { lonely_service::instance(); }),
            "Internal error: \ncode=746b5f73696e676c5c3731");
  EXPECT_FALSE(lonely_service::has());
}

TEST(TkSingleton, OnlyTheRegisteredObjectsDestructionClearsIt) {
  auto first = std::make_unique<tk_logger>("/dev/null", false, 3, false);
  {
    tk_logger second("/dev/null", false, 3, false);
    EXPECT_EQ(tk_singleton<tk_logger>::ptr(), first.get());
  }
  EXPECT_EQ(tk_singleton<tk_logger>::get_if(), first.get());

  auto third = std::make_unique<tk_logger>("/dev/null", false, 3, false);
  first.reset();
  EXPECT_FALSE(tk_singleton<tk_logger>::has());
  third.reset();
  EXPECT_FALSE(tk_singleton<tk_logger>::has());

  tk_logger fourth("/dev/null", false, 3, false);
  EXPECT_EQ(&tk_singleton<tk_logger>::instance(), &fourth);
}

// Counts its runs and can be told to block until released.
struct counting_functor : tk_thread_functor {
  void run() override {
    ++runs;
    while (hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::atomic<int> runs{0};
  std::atomic<bool> hold{false};
};

// Hands out a functor it keeps, as the wizard's pages do with their jobs.
struct borrowing_thread : tk_thread {
  explicit borrowing_thread(tk_thread_functor* functor) : tk_thread(false), functor(functor) {}
  tk_thread_functor* create_functor() override {
    ++created;
    return functor;
  }
  tk_thread_functor* functor;
  int created = 0;
};

void wait_until_ended(const tk_thread& thread) {
  while (thread.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(TkThread, EachStartRunsAFreshFunctorOnce) {
  counting_functor functor;
  borrowing_thread thread(&functor);
  thread.start();
  wait_until_ended(thread);
  EXPECT_EQ(functor.runs, 1);
  thread.start();
  wait_until_ended(thread);
  EXPECT_EQ(functor.runs, 2);
  EXPECT_EQ(thread.created, 2);
}

TEST(TkThread, MisuseIsAnInternalError) {
  counting_functor functor;
  functor.hold = true;
  borrowing_thread thread(&functor);
  thread.start();
  EXPECT_EQ(message_of([&] { thread.start(); }), make_err_meggase("tk_threa", 92));
  EXPECT_EQ(message_of([&] { thread.release(); }), make_err_meggase("tk_threa", 71));
  functor.hold = false;
  wait_until_ended(thread);

  borrowing_thread empty(nullptr);
  EXPECT_EQ(message_of([&] { empty.start(); }), make_err_meggase("tk_threa", 105));
}

#if !defined(__SANITIZE_ADDRESS__)
// Leaves the process almost no address space, so that the system cannot
// map a new thread's stack while small allocations still succeed.
void limit_address_space() {
  std::ifstream statm("/proc/self/statm");
  unsigned long long pages = 0;
  statm >> pages;
  const unsigned long long limit =
      pages * static_cast<unsigned long long>(sysconf(_SC_PAGESIZE)) + 512 * 1024;
  const rlimit address_space = {limit, limit};
  setrlimit(RLIMIT_AS, &address_space);
}
#endif

TEST(TkThreadDeathTest, CreationFailureIsReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under the address-space limit this needs";
#else
  // A fresh process: no stacks of earlier threads are cached for reuse.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        limit_address_space();
        counting_functor functor;
        borrowing_thread thread(&functor);
        try {
          thread.start();
        } catch (const tk_exception& e) {
          std::fprintf(stderr, "%s|kind %d|%s\n", e.what(), e.get_kind(),
                       functor.runs == 0 && !thread.is_running() ? "not running" : "running");
          std::fflush(stderr);
          _exit(e.get_code() != 0 ? 0 : 1);
        }
        _exit(2);
      },
      ::testing::ExitedWithCode(0),
      "Cannot start a worker thread: Resource temporarily unavailable\\|kind 1\\|not running");
  GTEST_FLAG_SET(death_test_style, style);
#endif
}

// Loops on the default is_done and records what happens after a stop.
struct looping_functor : tk_thread_functor {
  void step() override {
    if (stop_requested()) ++passes_after_stop;
    started = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void finish() override { finished = true; }
  ~looping_functor() override { *destroyed = true; }
  std::atomic<int> passes_after_stop{0};
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
  bool* destroyed;
};

TEST(TkThread, DestructionStopsTheWorkerCooperatively) {
  bool destroyed = false;
  auto* functor = new looping_functor;
  functor->destroyed = &destroyed;
  {
    borrowing_thread thread(functor);
    thread.start();
    while (!functor->started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_LE(functor->passes_after_stop, 1);
  EXPECT_TRUE(functor->finished);
  EXPECT_FALSE(destroyed);
  delete functor;
  EXPECT_TRUE(destroyed);
}

TEST(TkThread, DefaultFunctorEndsWithItsOwningThread) {
  tk_thread thread(true);
  thread.start();
  EXPECT_TRUE(thread.is_running());
}

struct throwing_functor : tk_thread_functor {
  void run() override { throw std::runtime_error("boom"); }
};

TEST(TkThread, ExceptionFromRunIsTracedAndTheProcessGoesOn) {
  test_support::log_capture capture(3);
  throwing_functor functor;
  borrowing_thread thread(&functor);
  thread.start();
  wait_until_ended(thread);
  EXPECT_TRUE(capture.has_line("Worker thread stopped by an error: boom"));
}

}  // namespace
