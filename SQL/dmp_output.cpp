// Checked, buffered script output and the hexadecimal encoder.
#include "SQL/dmp_output.h"

#include <unistd.h>

#include <cerrno>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "platform/last_error.h"
#include "platform/path_text.h"

namespace {

// The error is stored before the exception is built, and the prefix ends where the system's text
// follows.
[[noreturn]] void throw_system(const std::string& prefix, int error) {
  platform::set_last_error(error);
  throw tk_exception_ex(prefix, tk_error);
}

// The two digits of every byte value.
struct hex_table {
  // Two characters for each of 256 values, with no terminator: byte 0xAF (175) has its A at 350
  // and its F at 351.
  char digits[512];
  constexpr hex_table() : digits() {
    const char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < 256; ++i) {
      digits[2 * i] = kDigits[i >> 4];
      digits[2 * i + 1] = kDigits[i & 0x0F];
    }
  }
};
constexpr hex_table kHex;

}  // namespace

void dmp_throw_write_error(const std::string& path, int error) {
  platform::set_last_error(error);
  throw dmp_write_failure("Cannot write script file '" + path + "': ");
}

// --- dmp_file_sink -----------------------------------------------------------

dmp_file_sink::dmp_file_sink(const std::string& path) : m_file(path) {
  if (m_file.descriptor() < 0)
    throw_system("Cannot create script file '" + platform::path_for_display(path) + "': ",
                 m_file.error());
}

dmp_file_sink::~dmp_file_sink() = default;

int dmp_file_sink::write(const char* bytes, size_t count) {
  const int descriptor = m_file.descriptor();
  if (descriptor < 0) return EBADF;
  // The system may take fewer bytes than offered, so the loop goes on with the rest until none is
  // left.
  while (count > 0) {
    const ssize_t written = ::write(descriptor, bytes, count);
    if (written < 0) {
      // A signal came before anything was written, so the same bytes are offered again.
      if (errno == EINTR) continue;
      // Kept for close, which must not put an incomplete script in place.
      m_error = errno != 0 ? errno : EIO;
      return m_error;
    }
    // A regular file takes nothing only when it cannot take anything.
    if (written == 0) return m_error = ENOSPC;
    bytes += written;
    count -= static_cast<size_t>(written);
  }
  return 0;
}

int dmp_file_sink::flush() { return m_file.descriptor() < 0 ? EBADF : 0; }

int dmp_file_sink::close() {
  if (m_file.descriptor() < 0) return EBADF;
  // Returns the earlier write error again, so the caller learns the cause even if it comes only
  // now.
  if (m_error != 0) {
    m_file.discard();
    return m_error;
  }
  return m_file.commit();
}

// --- dmp_output --------------------------------------------------------------

dmp_output::dmp_output(std::unique_ptr<dmp_sink> sink, std::string path)
    : m_sink(std::move(sink)),
      m_path(std::move(path)),
      m_buffer(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

dmp_output::~dmp_output() = default;

void dmp_output::check() const {
  // Tested before m_open, so an output whose close failed keeps reporting the real cause and not
  // EBADF.
  if (m_error != 0) dmp_throw_write_error(m_path, m_error);
  if (!m_open) dmp_throw_write_error(m_path, EBADF);
}

void dmp_output::fail(int error) {
  m_error = error;
  tk_log_message(tk_log_trace, "dmp_output: write to '%s' failed (%d)", m_path.c_str(), error);
  dmp_throw_write_error(m_path, error);
}

void dmp_output::drain() {
  if (m_used == 0) return;
  const int error = m_sink->write(m_buffer.get(), m_used);
  // Emptied before the result is looked at, so a failed block is not sent a second time.
  m_used = 0;
  if (error != 0) fail(error);
}

// Reached from write when the bytes do not fit or the output is failed or closed. With 1000000
// bytes buffered, 48576 are free, so 100000 more drain the buffer first and then start it anew.
void dmp_output::write_through(std::string_view bytes) {
  check();
  m_written += bytes.size();
  if (bytes.size() <= kBufferSize - m_used) {
    std::memcpy(m_buffer.get() + m_used, bytes.data(), bytes.size());
    m_used += bytes.size();
    return;
  }
  drain();
  if (bytes.size() < kBufferSize) {
    std::memcpy(m_buffer.get(), bytes.data(), bytes.size());
    m_used = bytes.size();
    return;
  }
  write_direct(bytes);
}

void dmp_output::write_direct(std::string_view bytes) {
  // Buffered bytes are older and have to reach the sink first. After write_through the buffer is
  // already empty and this does nothing.
  drain();
  const int error = m_sink->write(bytes.data(), bytes.size());
  if (error != 0) fail(error);
}

void dmp_output::write_block(std::string_view bytes) {
  // The limit is 262144 bytes: a statement of 300000 skips the copy, a shorter one joins the
  // buffer.
  if (bytes.size() < kDirectBlock) {
    write(bytes);
    return;
  }
  check();
  m_written += bytes.size();
  write_direct(bytes);
}

void dmp_output::flush() {
  check();
  drain();
  const int error = m_sink->flush();
  if (error != 0) fail(error);
}

void dmp_output::close() {
  check();
  // Cleared before anything can fail, so the sink is closed once at most.
  m_open = false;
  int error = 0;
  // Not done through drain, which would throw on a failure and leave the sink unclosed.
  if (m_used != 0) error = m_sink->write(m_buffer.get(), m_used);
  m_used = 0;
  const int closed = m_sink->close();
  // The write's error wins over the close's, being the earlier one.
  if (error == 0) error = closed;
  if (error != 0) fail(error);
}

// The caller provides room for 2 * count characters at out; a count of 0 writes nothing.
void dmp_hex_encode(const uint8_t* bytes, size_t count, char* out) {
  for (size_t i = 0; i < count; ++i) {
    const char* pair = kHex.digits + 2 * bytes[i];
    out[2 * i] = pair[0];
    out[2 * i + 1] = pair[1];
  }
}
