/*
 * Runs a page's work on a worker thread and turns its end into the page's next step. start_work
 * stores the steps and starts the thread; on_worker_end stops the poll timer and picks
 * work_cancelled or work_ended by m_cancel_asked. The Cancel question shares m_working with that
 * end, which may arrive while the question is open.
 */
#include "GUI2/worker_page.h"

#include <utility>

#include "GUI2/wizard_boxes.h"
#include "GUI2/wizard_sheet.h"
#include "GUI2/wizard_worker.h"
#include "TK/tk_assert.h"
#include "TK/tk_exception.h"

worker_page::~worker_page() { end_work(); }

wizard_sheet& worker_page::sheet() {
  wizard_sheet* sheet = wizard_sheet::get();
  TK_ASSERT(sheet != nullptr, "worker_page", __LINE__);
  return *sheet;
}

bool worker_page::start_work(work_steps steps) {
  wizard_sheet& shell = sheet();
  shell.FindWindow(wxID_BACKWARD)->Disable();
  shell.FindWindow(wxID_FORWARD)->Disable();
  if (m_worker && m_worker->is_busy()) {
    // Reported like the thread's own refusal would be; the run goes on.
    try {
      m_worker->start();
    } catch (const tk_exception& failure) {
      report_wizard_failure(failure);
    }
    return false;
  }
  m_steps = std::move(steps);
  if (!m_worker) {
    // Built once and reused: the callback reads m_steps when it runs, so a later start runs the
    // steps stored last.
    m_worker = std::make_unique<page_worker>(
        shell.calls(), [this] { m_steps.run(); }, [this] { on_worker_end(); });
  }
  m_working = true;
  m_cancel_asked = false;
  try {
    m_worker->start();
  } catch (const tk_exception& failure) {
    m_working = false;
    report_wizard_failure(failure);
    return false;
  }
  shell.set_work_failed(false);
  shell.set_work_cancelled(false);
  shell.clear_errors();
  return true;
}

bool worker_page::on_cancel() {
  if (!m_working) return wizard_page::on_cancel();
  // After a Yes, further Cancels ask nothing while the stop is pending.
  if (m_cancel_asked) return false;
  if (m_steps.hold) m_steps.hold(true);
  const bool stop = wizard_question(cancel_question());
  // The work may have ended while the question was open.
  const bool waits = stop && m_working;
  if (waits) {
    m_cancel_asked = true;
    if (m_steps.stop) m_steps.stop();
  }
  if (m_steps.hold) m_steps.hold(false);
  // True only when Yes came after the work had ended; a Yes that must wait returns false, and
  // on_worker_end closes the matter later.
  return stop && !waits;
}

void worker_page::on_worker_end() {
  m_working = false;
  wizard_sheet& shell = sheet();
  shell.kill_timer();
  if (m_cancel_asked) {
    work_cancelled();
    return;
  }
  work_ended();
}

std::wstring worker_page::cancel_question() const {
  return L"Are you sure you want to exit the wizard?";
}

void worker_page::work_cancelled() { sheet().end(wizard_sheet::ending::cancelled); }

void worker_page::end_work() {
  if (!m_worker) return;
  if (m_worker->is_running() && m_steps.stop) m_steps.stop();
  m_worker.reset();
}
