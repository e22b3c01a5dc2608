// Writing a file that only its owner may read (it may hold a password).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes content into the file at path: a new file gets mode 0600, an
// existing regular file is emptied and set to 0600 before anything is
// written. The path itself is written to, never replaced, so a device or a
// link keeps what it is. False, with the last error set, when any step
// fails.
bool write_private_file(const std::string& path, std::string_view content);

}  // namespace platform
