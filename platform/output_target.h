// What stands at a path the program is about to write a file to.
//
// A script or a log may replace a regular file, or write through a
// symbolic link to one; anything else (a device, a pipe, a socket, a
// folder, or a link to one of them or to nothing) would be destroyed by
// the replacing or would swallow the output, and is refused unchanged.
#pragma once

#include <string>

namespace platform {

enum class output_target_kind {
  absent,   // nothing there: the file is created
  regular,  // a regular file: it is replaced
  directory,
  pipe,    // a FIFO
  device,  // a character or block device
  socket,
  other,     // a kind the system knows and the program does not
  dangling,  // a symbolic link to nothing
  unknown,   // it cannot be examined (error says why)
};

struct output_target {
  output_target_kind kind = output_target_kind::absent;
  bool through_link = false;  // the path is a symbolic link to that kind
  int error = 0;              // the errno value for kind unknown
};

// Examines the path without opening it: lstat, and stat behind a link.
output_target examine_output_target(const std::string& path);

// Whether the program may write its file at the path: nothing there, a
// regular file, or a link to one.
bool is_writable_target(const output_target& target);

// The target in words for "'path' is ...": "a folder", "a device",
// "a symbolic link to a FIFO (named pipe)", "a symbolic link to nothing".
std::string describe_output_target(const output_target& target);

}  // namespace platform
