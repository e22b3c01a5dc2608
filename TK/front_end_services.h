// What the engine asks of the front end beyond errors and the log window.
//
// The conversion run, the dump opener and the reader reach the front end
// only through this interface and error_handler: the console agent prints
// the notices, the wizard marshals them to its pages, tests record them.
// With no services object registered every notice is dropped and the
// switches take their defaults (the wizard's behaviour).
#pragma once

#include <cstdint>
#include <string>

#include "TK/tk_singleton.h"

class front_end_services : public tk_singleton<front_end_services> {
 public:
  ~front_end_services() override = default;

  // The progress poll of the wizard's pages.
  virtual void set_timer(int milliseconds) { (void)milliseconds; }
  virtual void kill_timer() {}
  // An unexpected failure (not a tk_exception) for the user to see.
  virtual void error(const std::string& text) { (void)text; }

  // The console agent's notices.
  virtual void notice_reading(const std::wstring& path) { (void)path; }
  virtual void notice_table_count(uint32_t count) { (void)count; }
  virtual void notice_table_started(const std::wstring& table) { (void)table; }
  virtual void notice_table_done(const std::wstring& table, uint64_t records) {
    (void)table;
    (void)records;
  }
  virtual void notice_table_missing(const std::wstring& table) { (void)table; }

  // Where the programs differ. The agent: the run opens the dump itself,
  // an empty selection means every table of the dump, and an entry the
  // dump lacks is skipped with a notice. The wizard: the dump is found
  // opened, an empty selection converts nothing, and such an entry is read
  // and its error reported.
  virtual bool run_opens_dump() const { return false; }
  virtual bool empty_selection_means_all() const { return false; }
  virtual bool skip_missing_entries() const { return false; }
  // Whether a script of a stopped run is kept, ended by a comment that says
  // it is incomplete (the wizard's Cancel), or removed (the agent stopped by
  // a signal, which leaves the earlier file at the path as it was).
  virtual bool keeps_stopped_script() const { return true; }
};

// The registered services, or null.
inline front_end_services* tk_front_end() { return tk_singleton<front_end_services>::get_if(); }
