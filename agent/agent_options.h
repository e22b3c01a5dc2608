// The console agent's command line: the option table, the usage text and
// the parser that fills the conversion job.
//
// Options act in the order given; a later option overrides an earlier one
// and a profile overrides what came before it. Every error the parser
// finds ends the process (exit code 255) after its message, through
// fail_with_message or a tk_exception for the console error handler; a
// word it cannot take (option_matcher.h, a --port or --mode out of range, a
// stray word) is named in one line followed by a pointer to --help.
// --help (or -h) prints the usage on standard output and ends it with 0.
#pragma once

#include <string>

// The text printed for --help (standard output) and for a command line the
// agent cannot use (standard error); it has no line end of its own.
std::string agent_usage_text();

// Traces the text, writes it and a line end to standard error (silent or
// not), and ends the process with exit code 255 (tk_process_exit).
[[noreturn]] void fail_with_message(const std::string& text);

// Fills the registered wrenfeld_convertor (and its engine) from argv. True when the job is ready to
// run.
// The log file takes effect only once every option has been read, and is
// refused when it is the source itself.
bool parse_cmd_line(unsigned argc, char** argv);
