// A file written under a temporary name and put in place only when whole.
//
// A script cut short by a signal, a full disk or a failed run must never
// stand at its path looking finished, and must never have cost the user
// the file that stood there before. The bytes go to a temporary file in
// the folder of the final file (for a symbolic link, of the file it points
// to, so the link stays a link); commit() renames it over the final file
// in one step. Destroyed without a commit, it removes the temporary file.
//
// A path where something other than a regular file stands (a device such
// as /dev/null) is written directly: there is nothing to replace.
//
// Every temporary file not yet committed or removed is listed where a
// signal handler can remove it (remove_staged_files_now), so that even a
// process ended by a second signal leaves nothing behind.
#pragma once

#include <string>

namespace platform {

class staged_file {
 public:
  // Creates the temporary file beside path's final target, with the
  // permission bits of the file it will replace (a new file's bits when
  // there is none). Throws nothing: error() tells why it could not.
  explicit staged_file(const std::string& path);
  ~staged_file();
  staged_file(const staged_file&) = delete;
  staged_file& operator=(const staged_file&) = delete;

  // The open descriptor of the temporary file; -1 when it was not created.
  int descriptor() const { return m_descriptor; }
  // The errno value of a failed creation, else 0.
  int error() const { return m_error; }
  // Empty where the path is written directly.
  const std::string& temporary_path() const { return m_temporary; }

  // Closes the temporary file and renames it over the final file: 0, or
  // the errno value of the step that failed (the temporary file is then
  // removed and the final file left as it was).
  int commit();
  // Closes and removes the temporary file; the final file stays as it was.
  void discard();

 private:
  void open_directly();

  std::string m_target;
  std::string m_temporary;
  int m_descriptor = -1;
  int m_error = 0;
  int m_slot = -1;  // its place in the list a signal handler reads
};

// Removes every temporary file of a staged_file not committed or discarded
// yet, and every other one listed. Only async-signal-safe calls: a signal
// handler may call it.
void remove_staged_files_now() noexcept;

// Lists another temporary file for remove_staged_files_now: the slot to
// unlist it by, or -1 when the list is full. Unlisting sets the slot to -1.
int list_temporary(const std::string& path) noexcept;
void unlist_temporary(int& slot) noexcept;

}  // namespace platform
