// Checked writes and the exclusively created destination.
#include "merge/output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "TK/tk_log.h"
#include "merge/interrupt_cleanup.h"
#include "merge/merge_errors.h"
#include "platform/file_replace.h"
#include "platform/file_system.h"

namespace {

const char kTemporarySuffix[] = ".XXXXXX";
const char kShortTemporaryName[] = "plumvane.XXXXXX";

// The folder part of `path`, with its final slash; empty for a bare name.
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Creates a new file with a unique name beside `path`: the destination's
// name and a random suffix, so that a file left by a killed run is
// recognisable, or a short name when that one would be too long. Returns
// its descriptor, or -1 with errno set.
int create_temporary(const std::string& path, std::string& temporary) {
  temporary = path + kTemporarySuffix;
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0 && errno == ENAMETOOLONG) {
    temporary = folder_of(path) + kShortTemporaryName;
    fd = mkostemp(temporary.data(), O_CLOEXEC);
  }
  return fd;
}

bool is_unsupported(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

// Gives `from` the name `to` unless something is there already (errno
// EEXIST). File systems without the atomic no-replace rename get a hard
// link instead; those without hard links either, a test and a plain rename.
bool rename_without_replacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (!is_unsupported(errno)) return false;
  if (link(from.c_str(), to.c_str()) == 0) {
    if (unlink(from.c_str()) != 0) tk_log_message(tk_log_trace, "Cannot remove %s", from.c_str());
    return true;
  }
  if (!is_unsupported(errno)) return false;
  struct stat status;
  if (lstat(to.c_str(), &status) == 0) {
    errno = EEXIST;
    return false;
  }
  return rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

void checked_output::write(const char* bytes, size_t count) {
  errno = 0;
  if (std::fwrite(bytes, 1, count, m_file) != count) throw_system_error(errno != 0 ? errno : EIO);
}

void checked_output::close() {
  if (m_file == nullptr) return;
  std::FILE* file = m_file;
  m_file = nullptr;
  errno = 0;
  // fflush first: fclose's own result may not tell a failed last write.
  const bool flushed = std::fflush(file) == 0;
  const int flush_error = errno;
  errno = 0;
  const bool closed = std::fclose(file) == 0;
  if (!flushed) throw_system_error(flush_error != 0 ? flush_error : EIO);
  if (!closed) throw_system_error(errno != 0 ? errno : EIO);
}

void checked_output::adopt(std::FILE* file) {
  abandon();
  m_file = file;
}

void checked_output::abandon() {
  if (m_file != nullptr) std::fclose(m_file);
  m_file = nullptr;
}

new_dump_file::~new_dump_file() {
  if (!m_created || m_kept) return;
  m_output.abandon();
  interrupts_deferred deferred;
  if (!platform::delete_file(m_temporary))
    tk_log_message(tk_log_trace, "Cannot remove %s", m_temporary.c_str());
  unwatch_destination();
}

new_dump_file::result new_dump_file::create(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) == 0) {
    m_error = EISDIR;
    return S_ISDIR(status.st_mode) ? result::failed : result::exists;
  }
  interrupts_deferred deferred;
  std::string temporary;
  const int fd = create_temporary(path, temporary);
  if (fd < 0) {
    m_error = errno;
    return result::failed;
  }
  // mkstemp makes the file private; the dump gets the permissions any new
  // file of the user gets.
  if (fchmod(fd, static_cast<mode_t>(platform::new_file_mode())) != 0)
    tk_log_message(tk_log_trace, "Cannot set the permissions of %s", temporary.c_str());
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    m_error = errno;
    close(fd);
    platform::delete_file(temporary);
    return result::failed;
  }
  m_output.adopt(file);
  m_path = path;
  m_temporary = temporary;
  m_created = true;
  watch_destination(&m_temporary);
  return result::created;
}

void new_dump_file::commit() {
  m_output.close();
  interrupts_deferred deferred;
  if (!rename_without_replacing(m_temporary, m_path)) {
    if (errno == EEXIST) throw destination_exists(m_path);
    throw_system_error(errno);
  }
  m_kept = true;
  unwatch_destination();
}
