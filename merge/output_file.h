// The merged dump being written.
//
// The dump is written under a temporary name in the destination's folder
// and gets the destination's name only when it is complete, so not even a
// killed process leaves a partial dump under that name. The name is taken
// without replacing anything: an existing file, even one that appears while
// the merge runs, is never overwritten. Until the merge has been committed
// the temporary file is removed again on the way out, and the interrupt
// cleanup removes it when the run is ended by a signal.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// A stream whose every write and whose close are checked.
class checked_output {
 public:
  checked_output() = default;
  // Takes ownership of an open stream.
  explicit checked_output(std::FILE* file) : m_file(file) {}
  ~checked_output() { abandon(); }
  checked_output(const checked_output&) = delete;
  checked_output& operator=(const checked_output&) = delete;

  // Takes ownership of an open stream, abandoning any earlier one.
  void adopt(std::FILE* file);

  bool is_open() const { return m_file != nullptr; }

  // Writes all bytes; throws tk_exception with the system's text otherwise.
  void write(const char* bytes, size_t count);

  // Flushes and closes; throws tk_exception with the system's text when
  // any buffered byte could not be written. Closed afterwards either way.
  void close();

  // Closes without looking at the result, for output that is thrown away.
  void abandon();

 private:
  std::FILE* m_file = nullptr;
};

// A destination file that this process creates and keeps only on success.
class new_dump_file {
 public:
  enum class result { created, exists, failed };

  new_dump_file() = default;
  // Removes the temporary file unless commit succeeded.
  ~new_dump_file();
  new_dump_file(const new_dump_file&) = delete;
  new_dump_file& operator=(const new_dump_file&) = delete;

  // Starts the file that will become `path`, which must not exist yet:
  // `exists` when anything but a folder is already there (a dangling link
  // too); `failed` for a folder, a missing folder or a temporary file that
  // cannot be made.
  result create(const std::string& path);
  // Why create failed: an errno value.
  int error() const { return m_error; }

  // The name the file has until commit.
  const std::string& temporary_path() const { return m_temporary; }

  checked_output& output() { return m_output; }

  // Closes the file and gives it the destination's name; throws like
  // checked_output::close, merge_refusal when a file has appeared under
  // that name meanwhile, and the file is then removed by the destructor.
  void commit();

 private:
  checked_output m_output;
  std::string m_path;
  std::string m_temporary;
  bool m_created = false;
  bool m_kept = false;
  int m_error = 0;
};
