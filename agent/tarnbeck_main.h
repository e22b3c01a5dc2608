// The console agent's entry: builds the services, reads the options and
// runs one conversion.
#pragma once

#include <ostream>

// Runs the agent on a main-style argument vector with its console on out
// and err, and returns the exit code: 0 after --help and after a run that
// reported no error, 1 after a run that went on past failed rows or tables, 255 for a
// usage or option error, a failed read, connection or run, and every error
// that ends the agent.
int tarnbeck_main(int argc, char** argv, std::ostream& out, std::ostream& err);
