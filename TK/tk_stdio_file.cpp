// The positioned file over a buffered C stream.
//
// Positions are 64-bit throughout: sizes and offsets read from a damaged
// file must not wrap when they are added or compared, and files of 4 GiB and
// more must report their real length.
#include "TK/tk_stdio_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "platform/last_error.h"

// fseeko and ftello would silently be the 32-bit calls otherwise.
static_assert(sizeof(off_t) >= sizeof(int64_t), "64-bit file offsets are required");

namespace {

constexpr uint64_t kMaxOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());

[[noreturn]] void fail_read() { throw tk_exception("Error reading from file", tk_error); }
[[noreturn]] void fail_write() { throw tk_exception("Cannot write into file", tk_error); }

const char* open_mode(int mode) {
  if ((mode & tk_file_mode_write) == 0) return "rb";
  return (mode & tk_file_mode_create) != 0 ? "w+b" : "r+b";
}

int open_flags(int mode) {
  if ((mode & tk_file_mode_write) == 0) return O_RDONLY;
  return (mode & tk_file_mode_create) != 0 ? O_RDWR | O_CREAT | O_TRUNC : O_RDWR;
}

// Opens a regular file as fopen would with open_mode; errno is set on
// failure. Opened without blocking and checked first: a FIFO put where the
// file is expected would otherwise hang the open, and a device has no
// length to check positions against.
std::FILE* open_regular_file(const std::string& path, int mode) {
  const int fd = ::open(path.c_str(), open_flags(mode) | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) return nullptr;
  struct stat status {};
  int error = ::fstat(fd, &status) != 0 ? errno : 0;
  if (error == 0 && !S_ISREG(status.st_mode)) error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
  if (error == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) error = errno;
  std::FILE* stream = error == 0 ? ::fdopen(fd, open_mode(mode)) : nullptr;
  if (stream == nullptr) {
    if (error == 0) error = errno;
    ::close(fd);
    errno = error;
  }
  return stream;
}

unsigned long long as_ull(uint64_t value) { return static_cast<unsigned long long>(value); }

}  // namespace

tk_stdio_file::tk_stdio_file(const std::string& path, int mode) : tk_file(path, mode) {
  tk_log_message(tk_log_trace, "tk_stdio_file::ctor(%s)", path.c_str());
  m_stream = open_regular_file(get_path(), mode);
  if (m_stream == nullptr) {
    const int error = errno;
    platform::set_last_error(error);
    tk_log_message(tk_log_detail, "%s", platform::system_error_text(error).c_str());
    throw tk_exception("Error opening file", tk_error);
  }
}

bool tk_stdio_file::seek_to(uint64_t position) {
  return position <= kMaxOffset && fseeko(m_stream, static_cast<off_t>(position), SEEK_SET) == 0;
}

uint64_t tk_stdio_file::get_length() {
  tk_log_message(tk_log_detail, "tk_stdio_file::get_length");
  // Told by the file system: a regular file (the constructor checked), with
  // every write flushed at once. Seeking to the end instead would throw
  // away the stream's buffer at every positioned read.
  struct stat status {};
  if (::fstat(fileno(m_stream), &status) != 0 || status.st_size < 0) fail_read();
  const uint64_t length = static_cast<uint64_t>(status.st_size);
  tk_log_message(tk_log_detail, "Got file size: %llu", as_ull(length));
  return length;
}

void* tk_stdio_file::get_at(uint64_t position, void* buffer, size_t length) {
  tk_log_message(tk_log_detail, "tk_stdio_file::get_at(%llu,%zu)", as_ull(position), length);
  const uint64_t size = get_length();
  // Written so that nothing can wrap: both values may come from a damaged file.
  if (position > size || length > size - position) {
    tk_log_message(tk_log_trace, "Reading out of range: offset=%llu, length=%zu, file size=%llu",
                   as_ull(position), length, as_ull(size));
    fail_read();
  }
  if (length == 0 || !seek_to(position)) fail_read();
  if (std::fread(buffer, length, 1, m_stream) != 1) fail_read();
  return buffer;
}

uint8_t tk_stdio_file::get_byte(uint64_t position) {
  uint8_t byte = 0;
  get_at(position, &byte, 1);
  return byte;
}

// Assembled from bytes: the file is little-endian whatever the host is.
uint16_t tk_stdio_file::get_word(uint64_t position) {
  uint8_t bytes[2] = {};
  get_at(position, bytes, sizeof bytes);
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t tk_stdio_file::get_dword(uint64_t position) {
  uint8_t bytes[4] = {};
  get_at(position, bytes, sizeof bytes);
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void tk_stdio_file::write_zeros(uint64_t count) {
  static const char kZeros[4096] = {};
  while (count > 0) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(count, sizeof kZeros));
    if (std::fwrite(kZeros, 1, chunk, m_stream) != chunk) fail_write();
    count -= chunk;
  }
}

bool tk_stdio_file::put_at(uint64_t position, const void* buffer, size_t length) {
  tk_log_message(tk_log_detail, "tk_stdio_file::put_at(%llu,%zu)", as_ull(position), length);
  // Refused before anything moves, so a refused call leaves the file as it was.
  if (length == 0) fail_write();
  const uint64_t size = get_length();
  if (position > size) {
    tk_log_message(tk_log_detail, "offset > file_size, padding with nulls");
    if (fseeko(m_stream, 0, SEEK_END) != 0) fail_read();
    write_zeros(position - size);
    if (std::fflush(m_stream) != 0) fail_write();
  }
  if (!seek_to(position)) fail_read();
  // Flushed at once so that a full disk fails this call, not a later seek
  // (as a read error) or the unchecked close.
  if (std::fwrite(buffer, length, 1, m_stream) != 1 || std::fflush(m_stream) != 0) fail_write();
  return true;
}
