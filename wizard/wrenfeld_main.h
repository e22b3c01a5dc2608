// The body of the wizard program, callable without its entry point: the
// window toolkit must already run (main starts it; the tests' main does
// too).
#pragma once

#include <string>
#include <vector>

#include "GUI2/wizard_sheet.h"
#include "convertor/wrenfeld_convertor.h"

// Exit codes of wrenfeld.
inline constexpr int kExitCancelled = 0;
inline constexpr int kExitFinished = 1;
inline constexpr int kExitFinishedWithErrors = 2;
inline constexpr int kExitFailed = 255;

// Runs the wizard with the command-line arguments (without the program's
// name): the trace log, the error handler and the job; a profile named by
// the arguments (joined by single blanks) makes the run unattended; the
// sheet until it is finished or cancelled; then everything is torn down
// (the job writes the settings back) and the exit code returned.
int wrenfeld_main(const std::vector<std::string>& args);

// The exit code of a sheet that ended so, after a run that ended so, with
// or without errors reported to the user; work_failed: the last work of the
// wizard failed without a run (a failed read, a destination that could not
// be cleared).
int wrenfeld_exit_code(wizard_sheet::ending how, run_outcome outcome, bool errors_reported,
                       bool work_failed);
