// The worker thread of a progress page.
//
// It runs one piece of work through run_wizard_work, so that whatever
// escapes the work is reported or ends the wizard as it should, and then
// tells the page on the GUI thread that the work has ended: a page moves
// on from that call or from its timer, whichever comes first, and also
// when the work never started the timer. The work's own stop flag is the
// page's to set; the thread's request reaches only this wrapper.
#pragma once

#include <functional>
#include <memory>

class gui_calls;
class tk_thread;

class page_worker {
 public:
  // ended runs on the GUI thread through calls after each run of work,
  // unless calls has closed by then.
  page_worker(gui_calls& calls, std::function<void()> work, std::function<void()> ended);
  // Waits for a running work to end: whoever destroys the worker has asked
  // the work to stop, or the work cannot be stopped.
  ~page_worker();
  page_worker(const page_worker&) = delete;
  page_worker& operator=(const page_worker&) = delete;

  // Starts a run; a run still going is an internal error.
  void start();
  bool is_running() const;
  // Whether a run is still in its work, not merely returning from it.
  bool is_busy() const;

 private:
  class thread;
  std::unique_ptr<thread> m_thread;
};
