// Reading a part with 64-bit positions.
#include "merge/part_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "TK/tk_log.h"
#include "merge/merge_errors.h"

static_assert(sizeof(off_t) == 8, "parts larger than 2 GiB need a 64-bit off_t");

namespace {

// Chunk in which the zero filler behind a header is scanned.
constexpr size_t kScanChunk = 65536;

// The error of a stream whose read came up short.
int read_error(std::FILE* file) { return std::ferror(file) && errno != 0 ? errno : ENODATA; }

}  // namespace

part_file::~part_file() {
  if (m_file != nullptr) std::fclose(m_file);
}

bool part_file::open(const std::string& path) {
  // O_NONBLOCK: a named pipe without a writer would block the open itself.
  // It changes nothing for the regular file that is kept.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status;
  if (fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    throw_system_error(error);
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    return false;
  }
  m_file = fdopen(fd, "rb");
  if (m_file == nullptr) {
    const int error = errno;
    ::close(fd);
    throw_system_error(error);
  }
  m_size = static_cast<uint64_t>(status.st_size);
  tk_log_message(tk_log_trace, "Got file size: %lld", static_cast<long long>(status.st_size));
  return true;
}

std::string part_file::head(size_t limit) {
  std::string bytes(static_cast<size_t>(std::min<uint64_t>(limit, m_size)), '\0');
  seek(0);
  read_exact(bytes.data(), bytes.size());
  seek(0);
  return bytes;
}

uint64_t part_file::first_non_zero(uint64_t from) {
  if (from >= m_size) return m_size;
  seek(from);
  std::vector<char> chunk(kScanChunk);
  for (uint64_t at = from; at < m_size;) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(kScanChunk, m_size - at));
    read_exact(chunk.data(), count);
    for (size_t i = 0; i < count; ++i)
      if (chunk[i] != '\0') return at + i;
    at += count;
  }
  return m_size;
}

void part_file::seek(uint64_t offset) {
  if (fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0) throw_system_error(errno);
}

void part_file::read_exact(char* buffer, size_t count) {
  errno = 0;
  if (std::fread(buffer, 1, count, m_file) != count) throw_system_error(read_error(m_file));
}
