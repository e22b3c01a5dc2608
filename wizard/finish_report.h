// What the finish page (116) says about the run: one of four states, its
// title and its text, the console's totals line among them.
#pragma once

#include <string>

#include "convertor/run_report.h"
#include "convertor/wrenfeld_convertor.h"

enum class finish_state {
  completed,              // every selected table whole
  completed_with_errors,  // the run went on past reported errors
  stopped,                // cancelled or aborted: the destination is incomplete
  failed,                 // the dump could not be read or the destination written
};

// What the page is told about the last work.
struct finish_facts {
  run_outcome outcome = run_outcome::none;
  bool work_failed = false;    // a failed read or a refused destination
  bool cancelled = false;      // the user stopped the run with Cancel
  bool errors_listed = false;  // the error list holds a message
  bool dump_read = false;      // the dump was read
  bool live = true;            // a live server; false: a script
  run_totals totals;
  run_stop_point stop;
};

struct finish_report {
  finish_state state = finish_state::completed;
  std::wstring title;
  std::wstring text;
};

finish_report make_finish_report(const finish_facts& facts);
