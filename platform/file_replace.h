// Replacing a file's contents as one step.
//
// Readers of the file see either the old contents or the new ones, never a
// part; writers running at the same time each use a temporary file of
// their own, so the last rename wins and no run loses its file to another.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The permission bits a newly created file gets: 0666 less the process's
// umask, read without changing it (setting the umask to read it would
// briefly affect every thread's file creations).
unsigned new_file_mode();

// Writes content to a new temporary file in the folder of path (a name no
// other process holds), flushes it to the disk and renames it over path.
// The file gets the permission bits mode, or without them the permissions a
// newly created file would get (0666 less the umask). False, with the last
// error set, when any step fails; the temporary file is then removed and
// path is left as it was. While it exists the temporary file is listed for
// remove_staged_files_now (staged_file.h), so a signal that ends the
// process on the way leaves it behind neither.
bool replace_file_contents(const std::string& path, std::string_view content);
bool replace_file_contents(const std::string& path, std::string_view content, unsigned mode);

}  // namespace platform
