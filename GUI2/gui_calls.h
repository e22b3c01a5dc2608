// Calls into the window toolkit from any thread.
//
// Only the GUI thread may touch windows. A worker hands its call to the GUI
// thread's event queue and, when it needs the answer, waits for it in short
// slices, so that a closing wizard can release it: once close() is called,
// waiting callers get the abandon answer they named, queued calls are
// dropped, and new ones are not queued. Calls queued while the object
// lives never run after it is gone. On the GUI thread a call runs at once.
//
// Construct it on the GUI thread, after the toolkit has started.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

class gui_calls {
 public:
  gui_calls();
  ~gui_calls();
  gui_calls(const gui_calls&) = delete;
  gui_calls& operator=(const gui_calls&) = delete;

  // Runs call on the GUI thread and returns its result; abandoned when the
  // object closes before the call has run or while the caller waits.
  template <typename R>
  R run(const std::function<R()>& call, R abandoned);
  // Runs call on the GUI thread without waiting; calls posted from one
  // thread run in the order posted. Dropped once the object closes.
  void post(std::function<void()> call);

  // From now on nothing queued runs and every waiting caller is released.
  void close();
  bool is_closing() const { return m_state->closing; }
  bool on_gui_thread() const { return std::this_thread::get_id() == m_gui_thread; }

 private:
  // What queued calls hold: they reach it only while the object lives.
  struct state {
    std::atomic<bool> closing{false};
  };
  // Queues the call on the GUI thread's event queue.
  void enqueue(std::function<void()> call);

  std::shared_ptr<state> m_state = std::make_shared<state>();
  std::thread::id m_gui_thread;
};

template <typename R>
R gui_calls::run(const std::function<R()>& call, R abandoned) {
  // Held here: the caller may still wait when the object is destroyed.
  const std::shared_ptr<state> held = m_state;
  if (on_gui_thread()) return held->closing ? abandoned : call();
  if (held->closing) return abandoned;
  auto answer = std::make_shared<std::promise<R>>();
  std::future<R> result = answer->get_future();
  enqueue([call, answer] { answer->set_value(call()); });
  // Short slices: the GUI thread may close the wizard instead of answering.
  while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    if (held->closing) return abandoned;
  }
  return result.get();
}
