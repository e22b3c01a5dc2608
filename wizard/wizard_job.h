// The conversion job the wizard's pages and dialogs edit and run: the one
// wrenfeld_main registers for the life of the program.
#pragma once

#include "TK/tk_logger.h"
#include "TK/tk_singleton.h"
#include "convertor/wrenfeld_convertor.h"

inline wrenfeld_convertor& wizard_job() { return *tk_singleton<wrenfeld_convertor>::ptr(); }

// The trace log is held (it neither writes nor empties its file) from the
// start until a run reads its dump, and again while a profile is loaded:
// naming a log file, on the file page or in a profile, changes nothing on
// disk until the run it is for starts.
inline void hold_trace_log(bool held) {
  if (tk_logger* logger = tk_singleton<tk_logger>::get_if()) logger->set_held(held);
}
