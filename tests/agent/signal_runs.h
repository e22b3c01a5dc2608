// Runs of tarnbeck that a signal stops in the middle of a table: the dump,
// the table list that puts a whole table before the cut one, and the wait
// for the moment rows are being written.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace agent_test {

// Writes exp.dmp (TAIL1 of one row, BIG of many rows, TAIL2 of one row)
// and tables.txt, which lists them in that order, into the folder.
void write_signal_inputs(const test_support::temp_dir& folder);

// A dump of so many small tables that its position cache takes a while to
// write.
std::string many_tables_dump();

// The names in the folder that begin with prefix.
std::vector<std::string> names_beginning(const std::string& folder, const std::string& prefix);

// Polls until a file of the folder whose name begins with prefix (the
// script's temporary file) holds more than its first buffer of bytes, so
// that rows of BIG are on their way. False when none did within a minute.
bool wait_for_file_growth(const std::string& folder, const std::string& prefix);

// Polls, without pausing, until a name of the folder begins with one of
// the prefixes: that prefix, or empty when none came within a minute.
std::string wait_for_file(const std::string& folder, const std::vector<std::string>& prefixes);

}  // namespace agent_test
