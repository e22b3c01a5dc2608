// A page whose work runs on a worker thread while the page is shown: the
// reading and conversion pages.
//
// While the work runs, Back and Next are off and Cancel asks the page's
// question, the work held while it is open; No lets it go on, Yes asks it
// to stop and, once it has ended, the page decides what follows (by
// default the wizard closes), the event loop running meanwhile (a dialog
// the work asks for still shows). When the work ends otherwise, the page
// decides where the wizard goes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "GUI2/page_worker.h"
#include "GUI2/wizard_page.h"

class wizard_sheet;

class worker_page : public wizard_page {
 public:
  using wizard_page::wizard_page;
  ~worker_page() override;

  bool on_cancel() override;
  bool is_working() const { return m_working; }

 protected:
  // The work, run on the worker; a stop request for it (none when the work
  // cannot be stopped); holding it (true) and letting it go on (false).
  struct work_steps {
    std::function<void()> run;
    std::function<void()> stop;
    std::function<void(bool)> hold;
  };
  // Starts the work with Back and Next off and the sheet's error list,
  // failed-work and cancelled marks cleared. A run still going is reported
  // as the internal error it is; false then.
  bool start_work(work_steps steps);
  // On the GUI thread, once a work not cancelled has ended.
  virtual void work_ended() = 0;
  // On the GUI thread, once a work the user cancelled has ended.
  virtual void work_cancelled();
  // What Cancel asks while the work runs; Yes stops it. By default the
  // wizard then closes, and the question says so.
  virtual std::wstring cancel_question() const;
  // Asks a running work to stop and waits for it; every derived destructor
  // calls it first, while the whole page still exists.
  void end_work();
  // The sheet the page is shown in.
  static wizard_sheet& sheet();

 private:
  void on_worker_end();

  work_steps m_steps;
  std::unique_ptr<page_worker> m_worker;
  bool m_working = false;
  bool m_cancel_asked = false;
};
