// Checks of the paths the agent's options name.
#include "agent/path_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "agent/agent_options.h"
#include "platform/file_identity.h"
#include "platform/last_error.h"
#include "platform/path_text.h"

namespace {

// Why the path cannot be read, in words that follow "cannot be read: ".
std::string read_obstacle_text(const platform::read_check& check) {
  switch (check.obstacle) {
    case platform::read_obstacle::pipe:
      return "it is a pipe (FIFO), not a regular file";
    case platform::read_obstacle::device:
      return "it is a device, not a regular file";
    case platform::read_obstacle::socket:
      return "it is a socket, not a regular file";
    default:
      return platform::system_error_text(check.error);
  }
}

// The folder a new file at the path would go into.
std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The errno value that keeps the path from being written; 0 when nothing
// does. What is neither a folder nor a regular file is left to the job's
// own checks, which say what it is.
int write_obstacle(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return EISDIR;
    if (S_ISREG(info.st_mode) && ::access(path.c_str(), W_OK) != 0) return errno;
    return 0;
  }
  if (errno != ENOENT) return errno;
  const std::string folder = folder_of(path);
  if (::stat(folder.c_str(), &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return errno;
  return 0;
}

}  // namespace

void refuse_unreadable_path(const char* what, const std::string& path) {
  const platform::read_check check = platform::check_readable_file(path);
  if (check.obstacle == platform::read_obstacle::none) return;
  fail_with_message(std::string(what) + " '" + platform::path_for_display(path) +
                    "' cannot be read: " + read_obstacle_text(check) + ".");
}

void refuse_unwritable_path(const char* what, const std::string& path) {
  const int error = write_obstacle(path);
  if (error == 0) return;
  fail_with_message(std::string(what) + " '" + platform::path_for_display(path) +
                    "' cannot be written: " + platform::system_error_text(error) + ".");
}
