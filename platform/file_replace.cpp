// The temporary-file-and-rename replacement of a file.
#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/last_error.h"
#include "platform/staged_file.h"

namespace platform {

namespace {

constexpr mode_t kUsualUmask = 022;

// The process's umask, read without changing it: umask() itself would
// briefly set another mask for every thread's file creations.
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  for (int n = 0; n < 64 && std::getline(status, line); ++n) {
    if (line.rfind("Umask:", 0) != 0) continue;
    char* end = nullptr;
    const unsigned long value = std::strtoul(line.c_str() + 6, &end, 8);
    if (end != line.c_str() + 6 && value <= 0777) return static_cast<mode_t>(value);
    break;
  }
  return kUsualUmask;
}

int write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t put = ::write(fd, data.data(), data.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<size_t>(put));
  }
  return 0;
}

}  // namespace

unsigned new_file_mode() { return 0666 & ~current_umask(); }

bool replace_file_contents(const std::string& path, std::string_view content) {
  return replace_file_contents(path, content, new_file_mode());
}

bool replace_file_contents(const std::string& path, std::string_view content, unsigned mode) {
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    set_last_error(errno);
    return false;
  }
  int slot = list_temporary(temporary);
  int error = ::fchmod(fd, static_cast<mode_t>(mode)) == 0 ? 0 : errno;
  if (error == 0) error = write_all(fd, content);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  unlist_temporary(slot);
  if (error == 0) return true;
  set_last_error(error);
  return false;
}

}  // namespace platform
