// Which file a path names, and whether it can be read to its end.
//
// The converters take several paths from the user (the dump, the script,
// the log, the position cache beside the dump); two spellings of one file
// must never be opened for different purposes, and a dump must be a
// regular file, since a pipe or a device may never end and would hang the
// reading.
#pragma once

#include <string>

namespace platform {

// Whether two paths name the same file: the same device and inode when
// both exist, else the same path once made absolute, with symbolic links of
// the existing folders resolved and "." and ".." removed. One path that
// exists and one that does not are different files. Empty paths name no
// file.
bool is_same_file(const std::string& first, const std::string& second);

// What stands in the way of reading a path as a regular file.
enum class read_obstacle {
  none,       // a regular file the effective user may read
  missing,    // nothing there (error is ENOENT or ENOTDIR)
  directory,  // a folder (error is EISDIR)
  pipe,       // a FIFO
  device,     // a character or block device
  socket,     // a local socket
  denied,     // it exists but cannot be opened or examined (error says why)
};

struct read_check {
  read_obstacle obstacle = read_obstacle::none;
  int error = 0;  // the errno value behind the obstacle; 0 for the kinds
};

// Examines a path without ever blocking: nothing is opened unless stat
// shows a regular file, and that opening does not wait.
read_check check_readable_file(const std::string& path);

}  // namespace platform
