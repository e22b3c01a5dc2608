/*
 * Runs a page's work on a separate thread and posts the ended call to the GUI thread through
 * gui_calls. The functor made for a run borrows the callbacks and a flag from the thread object,
 * so that object must outlive the run. The flag is raised after the work, and is_busy combines it
 * with is_running to tell working from returning.
 */
#include "GUI2/page_worker.h"

#include <atomic>
#include <thread>
#include <utility>

#include "GUI2/gui_calls.h"
#include "GUI2/wizard_worker.h"
#include "TK/tk_thread.h"

namespace {

class work_functor : public tk_thread_functor {
 public:
  work_functor(gui_calls& calls, const std::function<void()>& work,
               const std::function<void()>& ended, std::atomic<bool>& past_work)
      : m_calls(calls), m_work(work), m_ended(ended), m_past_work(past_work) {}

  void run() override {
    run_wizard_work(m_work);
    if (m_ended) m_calls.post(m_ended);
    m_past_work = true;
  }

 private:
  gui_calls& m_calls;
  const std::function<void()>& m_work;
  const std::function<void()>& m_ended;
  std::atomic<bool>& m_past_work;
};

}  // namespace

class page_worker::thread : public tk_thread {
 public:
  thread(gui_calls& calls, std::function<void()> work, std::function<void()> ended)
      : tk_thread(true), m_calls(calls), m_work(std::move(work)), m_ended(std::move(ended)) {}

  tk_thread_functor* create_functor() override {
    // Cleared for the new run; a value left from the previous one would make is_busy answer false
    // during the work.
    m_past_work = false;
    return new work_functor(m_calls, m_work, m_ended, m_past_work);
  }

  // A page told that the work ended may start the next run at once: the
  // thread is then only returning.
  bool past_work() const { return m_past_work; }
  // Returns at once while the flag is down, so it does not wait for work still going on.
  void wait_past_work() {
    while (m_past_work && is_running()) std::this_thread::yield();
  }

 private:
  gui_calls& m_calls;
  std::function<void()> m_work;
  std::function<void()> m_ended;
  std::atomic<bool> m_past_work{false};
};

page_worker::page_worker(gui_calls& calls, std::function<void()> work, std::function<void()> ended)
    : m_thread(std::make_unique<thread>(calls, std::move(work), std::move(ended))) {}

page_worker::~page_worker() = default;

void page_worker::start() {
  m_thread->wait_past_work();
  m_thread->start();
}

bool page_worker::is_running() const { return m_thread->is_running(); }

bool page_worker::is_busy() const { return m_thread->is_running() && !m_thread->past_work(); }
