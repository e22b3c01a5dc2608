// The merge tool's whole run, from its command line to its exit code.
#pragma once

#include <cstdio>

// Exit code of every failure (shown as 255).
constexpr int merge_failed = -1;

// Joins the parts named by argv[1] .. argv[argc - 2] into the new file
// argv[argc - 1]. Checks each part in turn (the kind of dump right after the
// first), then the destination, before anything is written; each part's
// header is checked against the first's just before it is appended. The
// destination gets its name only once it is complete. Prints progress to
// `console` and the one failure report, or the usage for a command line it
// cannot use, to `errors`; returns 0 or merge_failed, and after a failure
// no destination that this run created is left. "--help" or "-h" anywhere
// prints the usage to `console` and returns 0.
int run_merge(int argc, const char* const* argv, std::FILE* console, std::FILE* errors);
