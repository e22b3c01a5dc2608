// The trace logger and the two log calls.
#include "TK/tk_logger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "TK/tk_file_name.h"
#include "TK/tk_format.h"
#include "TK/tk_log.h"
#include "TK/tk_system.h"

namespace {

// A wide message keeps at most this many characters.
constexpr size_t kMaxWideMessage = 10239;

std::tm local_clock() {
  std::tm now{};
  const std::time_t seconds = std::time(nullptr);
  localtime_r(&seconds, &now);
  return now;
}

// The program's path with its extension replaced by ".log".
std::string default_log_name() {
  tk_file_name name(tk_get_module_path());
  name.ext = ".log";
  return name.get_path();
}

// Cuts UTF-8 text after max_characters characters.
void cut_utf8(std::string& text, size_t max_characters) {
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool starts_character = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (starts_character && characters++ == max_characters) {
      text.resize(i);
      return;
    }
  }
}

// 0, or the errno value of the failed write.
int write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno != 0 ? errno : EIO;
    }
    if (written == 0) return ENOSPC;
    done += static_cast<size_t>(written);
  }
  return 0;
}

}  // namespace

tk_logger::tk_logger(const char* file_name, bool enabled, int minimum_level, bool timestamps)
    : m_minimum_level(*this, minimum_level), m_enabled(false), m_timestamps(timestamps),
      m_clock(local_clock) {
  m_file_name = file_name != nullptr ? std::string(file_name) : default_log_name();
  if (enabled) {
    m_enabled = true;
    truncate_once();
  }
  refresh_floor();
}

// No logger is registered once any logger is gone.
tk_logger::~tk_logger() { tk_log_floor.store(INT_MAX, std::memory_order_relaxed); }

// Until the file has been emptied every message goes to wants, which
// empties it whatever the message's level.
void tk_logger::refresh_floor() {
  if (tk_singleton<tk_logger>::get_if() != this) return;
  int floor = INT_MAX;
  if (m_enabled.load(std::memory_order_relaxed) && !m_held.load(std::memory_order_relaxed)) {
    floor = m_truncated.load(std::memory_order_acquire)
                ? m_minimum_level.load(std::memory_order_relaxed)
                : INT_MIN;
  }
  tk_log_floor.store(floor, std::memory_order_relaxed);
}

void tk_logger::set_file_name(const char* file_name) {
  TK_ASSERT(file_name != nullptr, "tk_log", 82);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_file_name = file_name;
}

std::string tk_logger::get_file_name() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_file_name;
}

bool tk_logger::wants(int level) {
  if (!m_enabled.load(std::memory_order_relaxed) || m_held.load(std::memory_order_relaxed))
    return false;
  if (!m_truncated.load(std::memory_order_acquire)) truncate_once();
  return level >= m_minimum_level.load(std::memory_order_relaxed);
}

void tk_logger::report_failure(const std::string& file, int error) {
  if (!m_failure_report || m_failure_reported.exchange(true)) return;
  m_failure_report(file, error);
}

void tk_logger::truncate_once() {
  int error = 0;
  std::string file;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_truncated.load(std::memory_order_relaxed)) return;
    const int fd = open(m_file_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0)
      close(fd);
    else
      error = errno;
    file = m_file_name;
    m_truncated.store(true, std::memory_order_release);
    refresh_floor();
  }
  if (error != 0) report_failure(file, error);
}

void tk_logger::write_line(const std::string& text) {
  std::string line;
  line.reserve(text.size() + 12);
  if (m_timestamps) {
    const std::tm now = m_clock();
    char stamp[16];
    snprintf(stamp, sizeof stamp, "%02d:%02d:%02d ", now.tm_hour, now.tm_min, now.tm_sec);
    line += stamp;
  }
  line += text;
  line += "\r\n";

  // An unwritable log never disturbs the work being logged: it is told
  // once, and the work goes on.
  int error = 0;
  std::string file;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const int fd = open(m_file_name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
      error = errno;
    } else {
      error = write_all(fd, line);
      if (close(fd) != 0 && error == 0) error = errno;
    }
    if (error != 0) file = m_file_name;
  }
  if (error != 0) report_failure(file, error);
}

std::atomic<int> tk_log_floor{INT_MAX};

// The names are in parentheses: the same names are the macros of tk_log.h.
bool (tk_log_wants)(int level) {
  tk_logger* logger = tk_singleton<tk_logger>::get_if();
  return logger != nullptr && logger->wants(level);
}

void (tk_log_message)(int level, const char* format, ...) {
  tk_logger* logger = tk_singleton<tk_logger>::get_if();
  if (logger == nullptr || !logger->wants(level)) return;
  va_list args;
  va_start(args, format);
  const std::string text = tk_vformat(format, args);
  va_end(args);
  logger->write_line(text);
}

void (tk_log_wmessage)(int level, const wchar_t* format, ...) {
  tk_logger* logger = tk_singleton<tk_logger>::get_if();
  if (logger == nullptr || !logger->wants(level)) return;
  va_list args;
  va_start(args, format);
  std::string text = tk_vformat(format, args);
  va_end(args);
  cut_utf8(text, kMaxWideMessage);
  logger->write_line(text);
}
