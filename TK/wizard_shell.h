// The wizard's log window, as the engine sees it.
//
// Only the wizard registers a shell; code shared with the console agent
// writes through tk_write_wizard_log, which does nothing without one.
#pragma once

#include <string>

#include "TK/tk_singleton.h"

class wizard_shell : public tk_singleton<wizard_shell> {
 public:
  ~wizard_shell() override = default;

  // Appends text (lines end with "\r\n") to the log box of the page being
  // shown; returns once the GUI has appended it or the window is closing.
  void write_log(const std::wstring& text);
  // The same for narrow text in the thread's ANSI code page.
  void write_log(const std::string& text);

 protected:
  virtual void append_log(const std::wstring& text) = 0;
};

// Writes to the wizard's log window when a shell is registered.
void tk_write_wizard_log(const std::string& text);
void tk_write_wizard_log(const std::wstring& text);

// A line for the user (text ends with "\r\n"): the trace log, without the
// line end, and the wizard's log window.
void tk_write_user_line(const std::string& text);
