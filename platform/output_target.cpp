// Classifying what stands at the path of a file about to be written.
#include "platform/output_target.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/last_error.h"

namespace platform {

namespace {

output_target_kind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return output_target_kind::regular;
  if (S_ISDIR(mode)) return output_target_kind::directory;
  if (S_ISFIFO(mode)) return output_target_kind::pipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return output_target_kind::device;
  if (S_ISSOCK(mode)) return output_target_kind::socket;
  return output_target_kind::other;
}

const char* kind_text(output_target_kind kind) {
  switch (kind) {
    case output_target_kind::directory:
      return "a folder";
    case output_target_kind::pipe:
      return "a FIFO (named pipe)";
    case output_target_kind::device:
      return "a device";
    case output_target_kind::socket:
      return "a socket";
    case output_target_kind::regular:
      return "a regular file";
    case output_target_kind::absent:
    case output_target_kind::dangling:
      return "nothing";
    default:
      return "not a regular file";
  }
}

}  // namespace

output_target examine_output_target(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    const int error = errno;
    set_last_error(error);
    if (error == ENOENT || error == ENOTDIR) return {output_target_kind::absent, false, 0};
    return {output_target_kind::unknown, false, error};
  }
  if (!S_ISLNK(status.st_mode)) return {kind_of(status.st_mode), false, 0};
  if (::stat(path.c_str(), &status) == 0) return {kind_of(status.st_mode), true, 0};
  const int error = errno;
  set_last_error(error);
  // A loop of links, or a target behind a folder that may not be entered,
  // leaves the link's end unknown: it is refused as well.
  if (error == ENOENT || error == ENOTDIR) return {output_target_kind::dangling, true, 0};
  return {output_target_kind::unknown, true, error};
}

bool is_writable_target(const output_target& target) {
  return target.kind == output_target_kind::absent || target.kind == output_target_kind::regular;
}

std::string describe_output_target(const output_target& target) {
  if (target.kind == output_target_kind::unknown)
    return std::string(target.through_link ? "a symbolic link that cannot be followed: "
                                           : "a path that cannot be examined: ") +
           system_error_text(target.error);
  const std::string kind = kind_text(target.kind);
  return target.through_link ? "a symbolic link to " + kind : kind;
}

}  // namespace platform
