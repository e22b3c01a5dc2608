// Temporary files beside their final path, and the list a signal handler
// clears.
#include "platform/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/file_replace.h"

namespace platform {

namespace {

// A run writes one script and one position cache at a time; a few places
// leave room for tests.
constexpr int kSlots = 8;

// A slot is free (0), being filled (1) or listed (2); a handler reads only
// listed slots, whose path is complete.
struct staged_slot {
  std::atomic<int> state{0};
  char path[PATH_MAX];
};

staged_slot g_slots[kSlots];

// The file a write to path lands in: behind a symbolic link, its target
// (with the link's folder for a relative target); the path itself
// otherwise.
std::string final_target(const std::string& path) {
  char resolved[PATH_MAX];
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
  return path;
}

}  // namespace

int list_temporary(const std::string& path) noexcept {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int free = 0;
    if (!g_slots[i].state.compare_exchange_strong(free, 1)) continue;
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    g_slots[i].state.store(2);
    return i;
  }
  return -1;
}

void unlist_temporary(int& slot) noexcept {
  if (slot >= 0) g_slots[slot].state.store(0);
  slot = -1;
}

staged_file::staged_file(const std::string& path) : m_target(final_target(path)) {
  struct stat existing {};
  const bool exists = ::stat(m_target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    open_directly();
    return;
  }
  const bool replaces = exists;
  const mode_t mode = replaces ? existing.st_mode & 07777 : static_cast<mode_t>(new_file_mode());
  m_temporary = m_target + ".XXXXXX";
  m_descriptor = ::mkostemp(m_temporary.data(), O_CLOEXEC);
  if (m_descriptor < 0) {
    m_error = errno != 0 ? errno : EIO;
    return;
  }
  m_slot = list_temporary(m_temporary);
  // The bits of the file it replaces; a failure leaves the owner's bits.
  (void)::fchmod(m_descriptor, mode);
}

void staged_file::open_directly() {
  // Never held waiting for a reader of a pipe put there since the check.
  m_descriptor = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (m_descriptor < 0) {
    m_error = errno != 0 ? errno : EIO;
    return;
  }
  ::fcntl(m_descriptor, F_SETFL, ::fcntl(m_descriptor, F_GETFL) & ~O_NONBLOCK);
}

staged_file::~staged_file() { discard(); }

int staged_file::commit() {
  if (m_descriptor < 0) return EBADF;
  int error = ::close(m_descriptor) == 0 ? 0 : errno;
  m_descriptor = -1;
  if (m_temporary.empty()) return error;
  if (error == 0 && ::rename(m_temporary.c_str(), m_target.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(m_temporary.c_str());
  unlist_temporary(m_slot);
  return error;
}

void staged_file::discard() {
  if (m_descriptor < 0) return;
  ::close(m_descriptor);
  m_descriptor = -1;
  if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
  unlist_temporary(m_slot);
}

void remove_staged_files_now() noexcept {
  for (staged_slot& slot : g_slots)
    if (slot.state.load() == 2) ::unlink(slot.path);
}

}  // namespace platform
