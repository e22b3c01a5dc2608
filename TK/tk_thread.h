// A worker thread running one functor.
//
// Long jobs (reading a dump, converting) run on a tk_thread. No thread is
// ever killed: destroying a tk_thread asks its functor to stop and waits for
// it, so a job must check is_done() (or stop_requested()) at its natural
// boundaries and leave through its normal exit path.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class tk_thread_functor {
 public:
  tk_thread_functor() = default;
  virtual ~tk_thread_functor();
  tk_thread_functor(const tk_thread_functor&) = delete;
  tk_thread_functor& operator=(const tk_thread_functor&) = delete;

  // The work of one run: by default, step until done, then finish.
  virtual void run();
  // Default: whether a stop was requested.
  virtual bool is_done();
  // Default: waits 100 ms, returning early when a stop is requested.
  virtual void step();
  virtual void finish();

  // Asks the running work to end at its next check; callable from any thread.
  void request_stop();
  // The same from a signal handler: only marks the stop (a held wait is not
  // woken; the console agent holds none).
  void request_stop_from_signal() noexcept { m_stop.store(true, std::memory_order_release); }
  bool stop_requested() const { return m_stop.load(std::memory_order_acquire); }
  // Clears a stop request before a new run.
  void clear_stop() { m_stop.store(false, std::memory_order_release); }

  // Holds the work at its next wait_while_held (while the user is asked
  // whether to stop it) and lets it go on; callable from any thread. A stop
  // request also ends the wait.
  void hold(bool held);
  // Waits while the work is held and no stop is requested; the running
  // work calls it at its natural boundaries.
  void wait_while_held();

 private:
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_held{false};
  std::mutex m_mutex;
  std::condition_variable m_wake;
};

class tk_thread {
 public:
  // owns_functor: whether release() deletes the functor create_functor gave.
  explicit tk_thread(bool owns_functor = false);
  // Requests a stop of a running worker and waits for it without limit.
  virtual ~tk_thread();
  tk_thread(const tk_thread&) = delete;
  tk_thread& operator=(const tk_thread&) = delete;

  // The functor of the next run; by default a new plain functor owned by
  // this thread object.
  virtual tk_thread_functor* create_functor();

  // Starts a run; an internal error while a run is still going. Throws
  // tk_exception_ex when the system cannot create the thread.
  void start();
  // Forgets a finished run; an internal error while it is still going.
  void release();
  // Whether a started run has not ended yet.
  bool is_running() const;

 private:
  std::thread m_thread;
  std::atomic<bool> m_running{false};
  bool m_owns_functor;
  tk_thread_functor* m_functor = nullptr;
};
