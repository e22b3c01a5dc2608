// The wizard's error handler: turns a reported failure into what the user
// sees.
//
// A known MySQL error is worded by the shared table, with the server's
// message (host and port, account) after it. Kind 0 asks with dialog 115
// whether to continue; "Abort" throws
// tk_final_exception unless the caller cannot be stopped (no_stop). Kind 1
// shows an error box. Both are written to the log, listed for the finish
// page (once the sheet has shown its first page, at most 20) and shown no
// more once the user ticked "Do not show this dialog box again" (quiet).
// Kind 2, an internal error, is logged, written to standard error and shown
// in dialog 114 whatever quiet says; then the process ends through
// tk_process_exit, so the callers' clean-up still runs.
//
// handle may be called from any thread: a worker's dialogs are shown by the
// GUI thread while the worker waits. When the wizard closes meanwhile, the
// question is answered "Abort". Without a sheet (start-up) the caller is the
// GUI thread and the dialogs are shown directly.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "TK/error_handler.h"
#include "TK/tk_error_converter.h"

class wizard_error_handler : public error_handler {
 public:
  // Known MySQL errors are worded by the shared table (mysql_error_texts).
  wizard_error_handler();
  ~wizard_error_handler() override;

  void handle(const tk_exception& failure, bool no_stop) override;

  // An unattended run: no one may watch the screen, so every report also
  // goes to standard error.
  void set_unattended(bool unattended) { m_unattended = unattended; }

  // Whether the user asked to see no more dialogs for kinds 0 and 1; once
  // set it stays set.
  bool quiet() const;
  void set_quiet();

  // Help topics opened after an error box of kind 1 with that code.
  std::map<int32_t, int> help_ids;
  // Friendly texts for error codes.
  tk_error_converter texts;

 private:
  // The answer of dialog 115: Abort or Continue, and the check box.
  struct continue_answer {
    int result;
    bool dont_show_again;
  };
  void report_internal(const tk_exception& failure);
  continue_answer ask_continue(const std::string& message);

  mutable std::mutex m_mutex;  // quiet, and the sheet's error list with it
  bool m_quiet = false;
  std::atomic<bool> m_unattended{false};
};
