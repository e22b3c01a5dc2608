// The storage engines a script may name for its tables.
//
// A script is replayed later, on a server the run never sees, so the run
// cannot ask which engines exist. It takes the engines current MySQL and
// MariaDB servers offer for holding a table's rows; the wizard's script page
// offers the same list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The engine names in the spelling the servers display, InnoDB first.
const std::vector<std::string>& script_engine_names();

// Whether the name is one of script_engine_names, ignoring ASCII case.
bool is_script_engine(std::string_view name);
