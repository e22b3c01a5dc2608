// The file type test of the merge tool.
#include "merge/file_type.h"

#include <sys/stat.h>

file_type type_of(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return file_type::missing;
  if (S_ISREG(status.st_mode)) return file_type::regular;
  if (S_ISDIR(status.st_mode)) return file_type::folder;
  if (S_ISFIFO(status.st_mode)) return file_type::named_pipe;
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return file_type::device;
  return file_type::other;
}
