// The process-wide trace log.
//
// Only messages at or above the minimum level are written, and only once a
// file has been named and logging switched on. Every message is one whole
// line ("\r\n"-terminated) appended with a single write, so lines of several
// threads never interleave and the file is complete at every moment.
#pragma once

#include <atomic>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>

#include "TK/tk_singleton.h"

class tk_logger : public tk_singleton<tk_logger> {
 public:
  // A null file name means the program's path with the extension ".log".
  // A logger constructed enabled empties its file at once.
  tk_logger(const char* file_name, bool enabled, int minimum_level, bool timestamps);
  ~tk_logger() override;

  // Names the log file; the name must not be null.
  void set_file_name(const char* file_name);
  std::string get_file_name() const;

  void set_enabled(bool enabled) {
    m_enabled = enabled;
    refresh_floor();
  }
  bool is_enabled() const { return m_enabled; }
  // While held, the log neither writes nor empties its file, whatever is
  // switched on meanwhile: a program can name a log file and refuse it
  // later without the file ever being touched.
  void set_held(bool held) {
    m_held = held;
    refresh_floor();
  }
  void set_timestamps(bool timestamps) { m_timestamps = timestamps; }

  // The minimum level as an atomic integer whose assignment also moves the
  // process-wide floor of the inline level test (tk_log.h).
  class level_setting {
   public:
    level_setting(tk_logger& owner, int level) : m_owner(owner), m_level(level) {}
    level_setting& operator=(int level) {
      m_level.store(level);
      m_owner.refresh_floor();
      return *this;
    }
    void store(int level) { *this = level; }
    int load(std::memory_order order = std::memory_order_seq_cst) const {
      return m_level.load(order);
    }
    operator int() const { return load(); }

   private:
    tk_logger& m_owner;
    std::atomic<int> m_level;
  };

  // Messages below this level are dropped; the driver may set it directly.
  level_setting m_minimum_level;

  // Whether a message of this level passes the level and on/off tests. Also
  // empties the file on the first message after logging was switched on.
  bool wants(int level);

  // Appends one line: the optional timestamp, the text and "\r\n".
  void write_line(const std::string& text);

  // The clock behind timestamps; tests replace it.
  using clock_function = std::tm (*)();
  void set_clock(clock_function clock) { m_clock = clock; }

  // Told once, with the file's name and the errno value, when the log file
  // first cannot be opened or written (a full disk); the work being logged
  // goes on, and so does the log's trying. Set before logging starts.
  using failure_report = std::function<void(const std::string& file, int error)>;
  void set_failure_report(failure_report report) { m_failure_report = std::move(report); }

 private:
  void truncate_once();
  // Tells the failure report, the first time only; called without the lock.
  void report_failure(const std::string& file, int error);
  // Publishes the lowest level this logger writes now, when it is the
  // registered one.
  void refresh_floor();

  mutable std::mutex m_mutex;  // guards the file name and the writes
  std::string m_file_name;
  std::atomic<bool> m_enabled;
  std::atomic<bool> m_held{false};
  std::atomic<bool> m_truncated{false};
  std::atomic<bool> m_timestamps;
  clock_function m_clock;
  failure_report m_failure_report;
  std::atomic<bool> m_failure_reported{false};
};
