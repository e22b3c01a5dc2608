#include "platform/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/last_error.h"

namespace platform {

bool write_private_file(const std::string& path, std::string_view content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    set_last_error(errno);
    return false;
  }
  int error = 0;
  struct stat status {};
  if (::fstat(fd, &status) != 0) error = errno;
  // An existing file keeps the mode it had unless it is set here.
  if (error == 0 && S_ISREG(status.st_mode) && (status.st_mode & 07777) != 0600 &&
      ::fchmod(fd, 0600) != 0)
    error = errno;
  while (error == 0 && !content.empty()) {
    const ssize_t put = ::write(fd, content.data(), content.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      error = errno;
      break;
    }
    content.remove_prefix(static_cast<size_t>(put));
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return true;
  set_last_error(error);
  return false;
}

}  // namespace platform
