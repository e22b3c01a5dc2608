// File identity by device and inode, and the check that a path is a
// readable regular file.
#include "platform/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/last_error.h"

namespace platform {

namespace {

// The path as absolute, with what exists of it resolved; the plain
// lexical form when even that fails (a current directory that was
// removed).
std::filesystem::path normalised(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) absolute = path;
  // Made absolute first: a relative path none of whose parts exists would
  // stay relative and never match its "./" spelling.
  std::filesystem::path result = std::filesystem::weakly_canonical(absolute, error);
  if (!error) return result;
  return absolute.lexically_normal();
}

}  // namespace

bool is_same_file(const std::string& first, const std::string& second) {
  if (first.empty() || second.empty()) return false;
  struct stat a {};
  struct stat b {};
  const bool first_exists = ::stat(first.c_str(), &a) == 0;
  const bool second_exists = ::stat(second.c_str(), &b) == 0;
  if (first_exists && second_exists) return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  if (first_exists != second_exists) return false;
  return normalised(first) == normalised(second);
}

read_check check_readable_file(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    const int error = errno;
    set_last_error(error);
    if (error == ENOENT || error == ENOTDIR) return {read_obstacle::missing, error};
    return {read_obstacle::denied, error};
  }
  if (S_ISDIR(status.st_mode)) return {read_obstacle::directory, EISDIR};
  if (S_ISFIFO(status.st_mode)) return {read_obstacle::pipe, 0};
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return {read_obstacle::device, 0};
  if (S_ISSOCK(status.st_mode)) return {read_obstacle::socket, 0};
  // The file may have been swapped for a pipe since the stat: the opening
  // must not wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    set_last_error(error);
    return {read_obstacle::denied, error};
  }
  ::close(fd);
  return {};
}

}  // namespace platform
