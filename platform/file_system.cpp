// File system calls: program path, current directory, access tests, file
// creation and the Documents folder.
#include "platform/file_system.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/last_error.h"

namespace platform {

static_assert(access_exists == F_OK && access_read == R_OK && access_write == W_OK &&
              access_execute == X_OK);

namespace {

// Where the buffers of the growing reads start; long paths just take more
// rounds.
constexpr size_t kInitialPathBuffer = 256;

bool is_directory(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    set_last_error(errno);
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    set_last_error(ENOTDIR);
    return false;
  }
  return true;
}

std::string environment_value(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

std::string home_from_password_database() {
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(suggested > 0 ? static_cast<size_t>(suggested) : 1024, '\0');
  for (;;) {
    struct passwd entry;
    struct passwd* found = nullptr;
    const int error = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0) {
      set_last_error(error);
      return std::string();
    }
    if (found == nullptr || found->pw_dir == nullptr) {
      set_last_error(ENOENT);
      return std::string();
    }
    return found->pw_dir;
  }
}

// home + "/" + name without doubling the separator of "/" or "/root/".
std::string join(const std::string& folder, const char* name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// The last value the file assigns to the key, as the shell sourcing it
// would see it.
std::optional<std::string> read_user_dir(const std::string& file, std::string_view key,
                                         const std::string& home) {
  std::ifstream in(file, std::ios::binary);
  std::optional<std::string> value;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (auto parsed = parse_user_dirs_line(line, key, home)) value = std::move(parsed);
  }
  return value;
}

}  // namespace

bool executable_path(std::string& out) {
  std::string buffer(kInitialPathBuffer, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) {
      set_last_error(errno);
      return false;
    }
    // A full buffer may hold a cut path.
    if (static_cast<size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<size_t>(length));
      out = std::move(buffer);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool current_directory(std::string& out) {
  std::string buffer(kInitialPathBuffer, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::strlen(buffer.c_str()));
      out = std::move(buffer);
      return true;
    }
    if (errno != ERANGE) {
      set_last_error(errno);
      return false;
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool change_directory(const std::string& path) {
  if (chdir(path.c_str()) != 0) {
    set_last_error(errno);
    return false;
  }
  return true;
}

std::optional<path_status> query_path(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    set_last_error(errno);
    return std::nullopt;
  }
  path_status result;
  result.is_directory = S_ISDIR(status.st_mode);
  result.has_write_bit = (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  return result;
}

bool is_enterable_directory(const std::string& path) {
  return is_directory(path) && check_access(path, access_execute);
}

bool check_access(const std::string& path, int access) {
  if (faccessat(AT_FDCWD, path.c_str(), access, AT_EACCESS) != 0) {
    set_last_error(errno);
    return false;
  }
  return true;
}

bool create_empty_file(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    set_last_error(errno);
    return false;
  }
  close(fd);
  return true;
}

bool delete_file(const std::string& path) {
  // unlink, not remove(): remove() would also delete an empty directory.
  if (unlink(path.c_str()) == 0) return true;
  set_last_error(errno);
  return false;
}

std::string home_folder() {
  std::string home = environment_value("HOME");
  if (!home.empty()) return home;
  return home_from_password_database();
}

std::string documents_folder() {
  const std::string home = home_folder();
  if (home.empty()) {
    set_last_error(ENOENT);
    return std::string();
  }
  // XDG base-directory rules: a relative XDG_CONFIG_HOME is ignored.
  std::string config = environment_value("XDG_CONFIG_HOME");
  if (config.empty() || config.front() != '/') config = join(home, ".config");

  const auto configured = read_user_dir(join(config, "user-dirs.dirs"), "XDG_DOCUMENTS_DIR", home);
  if (configured && is_directory(*configured)) return *configured;
  const std::string documents = join(home, "Documents");
  if (is_directory(documents)) return documents;
  if (is_directory(home)) return home;
  return std::string();
}

std::optional<std::string> parse_user_dirs_line(std::string_view line, std::string_view key,
                                                std::string_view home) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::nullopt;
  line.remove_prefix(start);
  if (!line.starts_with(key)) return std::nullopt;
  line.remove_prefix(key.size());
  if (!line.starts_with('=')) return std::nullopt;
  line.remove_prefix(1);

  const bool quoted = line.starts_with('"');
  if (quoted) line.remove_prefix(1);

  std::string value;
  // Only an unescaped $HOME at the start expands, and only as a whole word.
  constexpr std::string_view kHome = "$HOME";
  if (line.starts_with(kHome) &&
      (line.size() == kHome.size() || line[kHome.size()] == '/' ||
       (quoted && line[kHome.size()] == '"') ||
       (!quoted && (line[kHome.size()] == ' ' || line[kHome.size()] == '\t')))) {
    if (home.empty()) return std::nullopt;
    while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
    if (home != "/") value = home;
    line.remove_prefix(kHome.size());
  }

  size_t i = 0;
  bool closed = !quoted;
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"') {
      closed = true;
      ++i;
      break;
    }
    if (!quoted && (c == ' ' || c == '\t')) break;
    if (c == '\\' && i + 1 < line.size()) {
      // Inside double quotes the shell drops a backslash only before these.
      const char next = line[i + 1];
      if (!quoted || next == '"' || next == '\\' || next == '$' || next == '`') {
        value += next;
        ++i;
        continue;
      }
    }
    value += c;
  }
  if (!closed) return std::nullopt;
  const size_t rest = line.find_first_not_of(" \t", i);
  if (rest != std::string_view::npos && line[rest] != '#') return std::nullopt;

  if (value.empty() || value.front() != '/') return std::nullopt;
  while (value.size() > 1 && value.back() == '/') value.pop_back();
  return value;
}

}  // namespace platform
