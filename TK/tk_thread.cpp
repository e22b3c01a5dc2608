// Worker threads with a cooperative stop.
#include "TK/tk_thread.h"

#include <chrono>
#include <system_error>

#include "TK/tk_assert.h"
#include "TK/tk_log.h"
#include "platform/last_error.h"

namespace {

constexpr auto kStepPause = std::chrono::milliseconds(100);

// Runs the functor; nothing may escape a worker, so every failure is traced
// for the user and the thread simply ends.
void thread_procedure(tk_thread_functor* functor, std::atomic<bool>* running) {
  try {
    TK_ASSERT(functor != nullptr, "tk_threa", 149);
    functor->run();
  } catch (const tk_exception& e) {
    tk_log_message(tk_log_user, "Worker thread stopped by an error: %s", e.what());
  } catch (const std::exception& e) {
    tk_log_message(tk_log_user, "Worker thread stopped by an error: %s", e.what());
  } catch (...) {
    tk_log_message(tk_log_user, "Worker thread stopped by an unknown error");
  }
  running->store(false, std::memory_order_release);
}

}  // namespace

tk_thread_functor::~tk_thread_functor() = default;

void tk_thread_functor::run() {
  while (!is_done()) step();
  finish();
}

bool tk_thread_functor::is_done() { return stop_requested(); }

void tk_thread_functor::step() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_wake.wait_for(lock, kStepPause, [this] { return stop_requested(); });
}

void tk_thread_functor::finish() {}

void tk_thread_functor::request_stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop.store(true, std::memory_order_release);
  }
  m_wake.notify_all();
}

void tk_thread_functor::hold(bool held) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_held.store(held, std::memory_order_release);
  }
  m_wake.notify_all();
}

void tk_thread_functor::wait_while_held() {
  if (!m_held.load(std::memory_order_acquire)) return;
  std::unique_lock<std::mutex> lock(m_mutex);
  m_wake.wait(lock, [this] { return !m_held.load(std::memory_order_acquire) || stop_requested(); });
}

tk_thread::tk_thread(bool owns_functor) : m_owns_functor(owns_functor) {}

tk_thread::~tk_thread() {
  if (m_thread.joinable()) {
    if (is_running() && m_functor != nullptr) m_functor->request_stop();
    m_thread.join();
  }
  try {
    release();
  } catch (const tk_exception&) {
    // The thread has ended, so release cannot find it running.
  }
}

tk_thread_functor* tk_thread::create_functor() {
  m_owns_functor = true;
  return new tk_thread_functor;
}

bool tk_thread::is_running() const {
  return m_thread.joinable() && m_running.load(std::memory_order_acquire);
}

void tk_thread::start() {
  TK_ASSERT(!is_running(), "tk_threa", 92);
  release();
  m_functor = create_functor();
  TK_ASSERT(m_functor != nullptr, "tk_threa", 105);
  m_functor->clear_stop();
  m_running.store(true, std::memory_order_release);
  try {
    m_thread = std::thread(thread_procedure, m_functor, &m_running);
  } catch (const std::system_error& e) {
    m_running.store(false, std::memory_order_release);
    platform::set_last_error(e.code().value());
    throw tk_exception_ex("Cannot start a worker thread: ", tk_error);
  }
}

void tk_thread::release() {
  TK_ASSERT(!is_running(), "tk_threa", 71);
  if (m_thread.joinable()) m_thread.join();
  if (m_functor != nullptr && m_owns_functor) delete m_functor;
  m_functor = nullptr;
}
