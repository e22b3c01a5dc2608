// What kind of file system object a path names, told without opening it.
//
// Opening a named pipe waits for a writer and reading a terminal waits for
// input, so the merge looks at what a part is before it opens it: only a
// regular file can be a part.
#pragma once

#include <string>

enum class file_type {
  missing,  // nothing there, or nothing the caller may look at
  regular,
  folder,
  named_pipe,
  device,   // a character or block device
  other,    // a socket
};

// The type of the object at `path`, following symbolic links.
file_type type_of(const std::string& path);
