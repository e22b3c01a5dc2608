// The paths the agent's options name, checked before the job uses them: a
// refusal names the path and the system's reason, e.g. "Table names file
// 'tables.txt' cannot be read: No such file or directory." Each ends the
// process through fail_with_message.
#pragma once

#include <string>

// A file the agent reads: a regular file the user may read.
void refuse_unreadable_path(const char* what, const std::string& path);
// A file the agent writes: an existing regular file the user may write, or
// a new name in a folder the user may write into.
void refuse_unwritable_path(const char* what, const std::string& path);
