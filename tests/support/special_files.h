// Things at a path that are not regular files (a device node, a FIFO, a
// socket, a folder, symbolic links to each, a dangling link), for tests of
// what the programs refuse to write over, and a record of a path's state
// to show that a refusal left it as it was.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct special_target {
  std::string name;         // the entry's name in the folder
  std::string description;  // what it is: "a device", "a symbolic link to a folder"
};

// Makes every kind in the folder and lists them. The device node (a copy
// of the null device, made with mknod) and the link to it are left out when
// the system does not permit making one; devices_made says so.
struct special_targets {
  std::vector<special_target> targets;
  bool devices_made = false;
};
special_targets make_special_targets(const std::string& folder);

// A text that changes when the path's type, device number, link target,
// contents or folder entries change (a link's target is recorded as well).
std::string path_state(const std::string& path);

}  // namespace test_support
