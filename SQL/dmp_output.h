// The one door through which every byte of a MySQL script reaches its
// destination.
//
// A script that cannot be written completely must end the conversion with
// an error, never look finished: every write, flush and close is checked,
// and the first failure throws a kind-1 tk_exception naming the script and
// carrying the system's text. A failure sticks: every later write, flush
// and close throws again, so a destructor that could only log a failure
// never hides it from the next caller.
//
// The destination is a sink: the script file, or in tests any sink (one
// that only counts bytes, one that fails on demand).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "TK/tk_exception.h"
#include "platform/staged_file.h"

// Where the bytes of a script go. Each call returns 0 on success or an
// errno value.
class dmp_sink {
 public:
  virtual ~dmp_sink() = default;
  virtual int write(const char* bytes, size_t count) = 0;
  // Hands everything written so far to the system.
  virtual int flush() = 0;
  // Flushes and releases the destination; called once.
  virtual int close() = 0;
};

// A script file. Its bytes go to a temporary file beside it, which a
// successful close puts in place; a script that is not closed, or whose
// writing failed, is removed and the file at the path stays as it was.
class dmp_file_sink : public dmp_sink {
 public:
  // Creates the temporary file for the script at the UTF-8 path. Throws
  // kind 1 "Cannot create script file '<path>': <system text>" when it
  // cannot.
  explicit dmp_file_sink(const std::string& path);
  ~dmp_file_sink() override;
  dmp_file_sink(const dmp_file_sink&) = delete;
  dmp_file_sink& operator=(const dmp_file_sink&) = delete;

  // Hands the bytes to the system in one write call where it takes them
  // all (no stdio copy); flush has nothing to hand over.
  int write(const char* bytes, size_t count) override;
  int flush() override;
  // Renames the temporary file over the script, unless a write failed.
  int close() override;

 private:
  platform::staged_file m_file;
  int m_error = 0;  // the first failed write's errno value
};

// Buffered, checked output over a sink.
class dmp_output {
 public:
  // path names the script in messages (UTF-8).
  dmp_output(std::unique_ptr<dmp_sink> sink, std::string path);
  dmp_output(const dmp_output&) = delete;
  dmp_output& operator=(const dmp_output&) = delete;
  // Releases the sink without looking at the result; call close first.
  ~dmp_output();

  void write(std::string_view bytes) {
    // Every row writes a few short pieces: they only need a copy.
    if (bytes.size() <= kBufferSize - m_used && m_error == 0 && m_open) {
      std::memcpy(m_buffer.get() + m_used, bytes.data(), bytes.size());
      m_used += bytes.size();
      m_written += bytes.size();
      return;
    }
    write_through(bytes);
  }
  void write(const char* bytes, size_t count) { write(std::string_view(bytes, count)); }
  // Writes a block such as a whole statement: a large one reaches the sink
  // after the buffered bytes without being copied into the buffer.
  void write_block(std::string_view bytes);
  // Writes the buffer to the sink and has the sink flush.
  void flush();
  // Flushes and closes the sink. Once closed, every write throws.
  void close();

  bool is_open() const { return m_open; }
  // Bytes accepted so far, buffered ones included.
  uint64_t get_written() const { return m_written; }
  const std::string& get_path() const { return m_path; }

 private:
  // Writes are collected up to this size, the sink gets them in blocks of
  // it; larger ones go straight through.
  static constexpr size_t kBufferSize = size_t{1} << 20;
  // write_block copies blocks below this size like any other write.
  static constexpr size_t kDirectBlock = kBufferSize / 4;

  void write_through(std::string_view bytes);
  // Drains the buffer and hands the bytes to the sink.
  void write_direct(std::string_view bytes);
  void drain();
  // Records the failure and throws "Cannot write script file ...".
  [[noreturn]] void fail(int error);
  void check() const;

  std::unique_ptr<dmp_sink> m_sink;
  std::string m_path;
  std::unique_ptr<char[]> m_buffer;
  size_t m_used = 0;  // bytes of m_buffer in use
  uint64_t m_written = 0;
  bool m_open = true;
  int m_error = 0;  // the first failure, sticky
};

// Writes the upper-case hexadecimal digits of count bytes, two per byte, to
// out (2 * count characters, no terminator).
void dmp_hex_encode(const uint8_t* bytes, size_t count, char* out);

// A script that cannot be written: kind 1, "Cannot write script file
// '<path>': <system text>". Its own type, so that a run ends on it instead
// of going on with the next table into a script that takes nothing.
class dmp_write_failure : public tk_exception_ex {
 public:
  explicit dmp_write_failure(const std::string& prefix) : tk_exception_ex(prefix, tk_error) {}
};

// Throws dmp_write_failure with the system's text for the error.
[[noreturn]] void dmp_throw_write_error(const std::string& path, int error);
