// The per-user settings file: paths, the line format and the atomic write.
#include "platform/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "platform/file_replace.h"
#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/text_compare.h"

namespace platform {

const settings_root current_user_settings{"HKEY_CURRENT_USER"};

bool settings_name_less::operator()(std::string_view left, std::string_view right) const {
  return compare_no_case_ascii(left, right) < 0;
}

namespace {

constexpr std::string_view kSoftwarePrefix = "Software\\";
constexpr std::string_view kDwordTag = "dword:";
constexpr std::string_view kTextTag = "sz:";

/* ---- Paths and folders ---- */

std::string config_folder() {
  // XDG base-directory rules: an empty or relative XDG_CONFIG_HOME is ignored.
  const char* variable = std::getenv("XDG_CONFIG_HOME");
  std::string config;
  if (variable != nullptr && variable[0] == '/') {
    config = variable;
  } else {
    const std::string home = home_folder();
    if (home.empty()) return std::string();
    config = home + "/.config";
  }
  while (config.size() > 1 && config.back() == '/') config.pop_back();
  return config;
}

bool is_directory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Creates every missing folder of an absolute path; tells whether the last
// one was new.
int make_folders(const std::string& path, bool& created) {
  created = false;
  size_t end = 0;
  while (end != std::string::npos) {
    end = path.find('/', end + 1);
    const std::string prefix = path.substr(0, end);
    if (::mkdir(prefix.c_str(), 0700) == 0) {
      created = true;
      continue;
    }
    const int error = errno;
    if (error != EEXIST) return error;
    if (!is_directory(prefix)) return ENOTDIR;
    created = false;
  }
  return 0;
}

/* ---- Whole-file reading and the atomic write ---- */

// The file's bytes; ENOENT when it does not exist.
int read_whole(const std::string& path, std::string& out) {
  out.clear();
  // Non-blocking, so that a FIFO in place of the file cannot hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat status {};
  int error = ::fstat(fd, &status) != 0 ? errno : 0;
  if (error == 0 && !S_ISREG(status.st_mode)) error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
  if (error != 0) {
    ::close(fd);
    return error;
  }
  char block[16384];
  // Ends with the file, whose size is finite.
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got > 0) {
      out.append(block, static_cast<size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      error = errno;
      break;
    }
  }
  ::close(fd);
  return error;
}

void sync_folder(const std::string& folder) {
  // Makes the rename itself durable; a folder that cannot be synced still
  // holds a complete file, so this is best effort.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Only the owner may read the settings: they hold a password.
int replace_file(const std::string& folder, const std::string& file, std::string_view content) {
  if (!replace_file_contents(file, content, 0600)) return last_error();
  sync_folder(folder);
  return 0;
}

// Records a failure as the thread's last error, as every platform call does.
int recorded(int error) {
  if (error != 0) set_last_error(error);
  return error;
}

/* ---- The line format ---- */

void escape_into(std::string& out, std::string_view text, bool is_name) {
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '=':
        // A raw "=" ends the name.
        if (is_name)
          out += "\\=";
        else
          out += c;
        break;
      default:
        out += c;
    }
  }
}

// Undoes escape_into; false for an unknown or cut escape. With stop_at_equal
// it ends at the first raw "=" and reports where it stopped.
bool unescape(std::string_view text, std::string& out, bool stop_at_equal, size_t& stopped) {
  out.clear();
  size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '=' && stop_at_equal) break;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case '=':
        out += '=';
        break;
      default:
        return false;
    }
  }
  stopped = i;
  return true;
}

bool parse_number(std::string_view digits, uint32_t& out) {
  if (digits.empty()) return false;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), out);
  return result.ec == std::errc() && result.ptr == digits.data() + digits.size();
}

bool parse_line(std::string_view line, std::string& name, settings_value& value) {
  size_t end = 0;
  if (!unescape(line, name, true, end) || end == line.size()) return false;
  const std::string_view rest = line.substr(end + 1);
  if (rest.starts_with(kDwordTag)) {
    value.type = settings_value::kind::dword;
    value.text.clear();
    return parse_number(rest.substr(kDwordTag.size()), value.number);
  }
  if (rest.starts_with(kTextTag)) {
    value.type = settings_value::kind::text;
    value.number = 0;
    size_t ignored = 0;
    return unescape(rest.substr(kTextTag.size()), value.text, false, ignored);
  }
  return false;
}

}  // namespace

/* ---- settings_store ---- */

settings_store::~settings_store() { close(); }

int settings_store::file_path(std::string_view sub_key, std::string& out) {
  out.clear();
  if (sub_key.size() >= kSoftwarePrefix.size() &&
      equal_no_case_ascii(sub_key.substr(0, kSoftwarePrefix.size()), kSoftwarePrefix)) {
    sub_key.remove_prefix(kSoftwarePrefix.size());
  }
  if (sub_key.empty()) return EINVAL;
  std::string relative;
  size_t start = 0;
  for (;;) {
    const size_t end = sub_key.find('\\', start);
    const std::string_view part =
        sub_key.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Each part must name one folder inside the configuration folder.
    if (part.empty() || part == "." || part == ".." ||
        part.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
      return EINVAL;
    }
    relative += '/';
    relative += part;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const std::string config = config_folder();
  if (config.empty()) return ENOENT;
  out = config + relative + "/settings";
  return 0;
}

int settings_store::open(std::string_view sub_key, bool& created) {
  created = false;
  std::string file;
  int error = file_path(sub_key, file);
  if (error != 0) return recorded(error);
  const std::string folder = file.substr(0, file.rfind('/'));
  error = make_folders(folder, created);
  if (error != 0) return recorded(error);
  std::string content;
  error = read_whole(file, content);
  if (error != 0 && error != ENOENT) return recorded(error);

  m_folder = folder;
  m_file = file;
  m_values.clear();
  m_changes.clear();
  parse(content, m_values);
  m_open = true;
  return 0;
}

int settings_store::close() {
  if (!m_open) return 0;
  const int error = m_changes.empty() ? 0 : write_changes();
  m_open = false;
  m_values.clear();
  m_changes.clear();
  return recorded(error);
}

int settings_store::write_changes() {
  std::string content;
  const int error = read_whole(m_file, content);
  if (error != 0 && error != ENOENT) return error;
  settings_map merged;
  parse(content, merged);
  for (const auto& [name, value] : m_changes) merged.insert_or_assign(name, value);
  return replace_file(m_folder, m_file, format(merged));
}

int settings_store::get(std::string_view name, settings_value& out) const {
  const auto found = m_values.find(name);
  if (found == m_values.end()) return ENOENT;
  out = found->second;
  return 0;
}

void settings_store::set(std::string_view name, const settings_value& value) {
  // insert_or_assign keeps the spelling of a name already present.
  m_values.insert_or_assign(std::string(name), value);
  m_changes.insert_or_assign(std::string(name), value);
}

void settings_store::parse(std::string_view content, settings_map& into) {
  std::string name;
  settings_value value;
  while (!content.empty()) {
    const size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (parse_line(line, name, value)) into.insert_or_assign(name, value);
  }
}

std::string settings_store::format(const settings_map& values) {
  std::string out;
  for (const auto& [name, value] : values) {
    escape_into(out, name, true);
    out += '=';
    if (value.type == settings_value::kind::dword) {
      out += kDwordTag;
      char digits[16];
      const auto printed = std::to_chars(digits, digits + sizeof digits, value.number);
      out.append(digits, printed.ptr);
    } else {
      out += kTextTag;
      escape_into(out, value.text, false);
    }
    out += '\n';
  }
  return out;
}

}  // namespace platform
