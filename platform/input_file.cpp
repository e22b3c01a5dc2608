// Positioned reads of a regular file with pread.
#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/last_error.h"

namespace platform {

input_file::~input_file() { close(); }

bool input_file::open(const std::filesystem::path& path) {
  close();
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never
  // come; the non-regular file is then refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    set_last_error(errno);
    return false;
  }
  struct stat status;
  int error = 0;
  if (fstat(fd, &status) != 0)
    error = errno;
  else if (!S_ISREG(status.st_mode))
    error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
  if (error != 0) {
    ::close(fd);
    set_last_error(error);
    return false;
  }
  m_fd = fd;
  return true;
}

void input_file::close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

int64_t input_file::length() const {
  struct stat status;
  if (m_fd < 0) {
    set_last_error(EBADF);
    return -1;
  }
  if (fstat(m_fd, &status) != 0) {
    set_last_error(errno);
    return -1;
  }
  return static_cast<int64_t>(status.st_size);
}

size_t input_file::read_at(uint64_t offset, void* buffer, size_t size) {
  if (m_fd < 0) {
    set_last_error(EBADF);
    return 0;
  }
  constexpr uint64_t kMaxOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < size && offset <= kMaxOffset - done) {
    const ssize_t got = pread(m_fd, out + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      set_last_error(errno);
      break;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

}  // namespace platform
