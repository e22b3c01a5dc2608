// File and directory tests, and the scoped change of directory.
#include "TK/tk_files.h"

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_system.h"
#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/path_text.h"

namespace {

bool path_exists(const std::string& path) {
  // The program's folder exists by definition.
  if (path.empty()) return true;
  // Tested in place: changing into the folder would move the current
  // directory of every thread.
  return platform::is_enterable_directory(path);
}

bool file_exists(const std::string& path, int mode) {
  if (mode == tk_file_exists || mode == tk_file_writable) {
    const auto status = platform::query_path(path);
    if (!status || status->is_directory) return false;
    // Judged by the permission bits alone: root may write anywhere, but a
    // read-only file still means the user does not want it overwritten.
    return mode == tk_file_exists || status->has_write_bit;
  }
  if (!platform::create_empty_file(path)) throw tk_exception_ex();
  return true;
}

// A wide path as the bytes of its name on disk (names that are not valid
// UTF-8 included, platform/path_text.h).
std::string narrow_path(const std::wstring& path) {
  return platform::path_to_bytes(std::wstring_view(path).substr(0, path.find(L'\0')));
}

}  // namespace

bool tk_is_path_exist(const std::string& path) {
  tk_log_message(tk_log_detail, "tk_is_path_exist(%s)", path.c_str());
  return path_exists(path);
}

bool tk_is_path_exist(const std::wstring& path) {
  tk_log_wmessage(tk_log_detail, L"tk_is_path_exist(%s)", path.c_str());
  return path_exists(narrow_path(path));
}

bool tk_is_file_exist1(const std::string& path, int mode) {
  tk_log_message(tk_log_detail, "tk_is_file_exist1(%s,%d)", path.c_str(), mode);
  return file_exists(path, mode);
}

bool tk_is_file_exist2(const std::wstring& path, int mode) {
  tk_log_wmessage(tk_log_trace, L"tk_is_file_exist2(%s,%08X)", path.c_str(), mode);
  return file_exists(narrow_path(path), mode);
}

bool tk_check_file_access(const std::string& path, uint32_t desired_access) {
  const auto status = platform::query_path(path);
  if (!status) return false;
  int access = platform::access_exists;
  if (desired_access & tk_generic_read) access |= platform::access_read;
  if (desired_access & tk_generic_execute) access |= platform::access_execute;
  if (desired_access & tk_generic_write) {
    access |= platform::access_write;
    // Creating files in a folder also needs search permission.
    if (status->is_directory) access |= platform::access_execute;
  }
  if (desired_access & tk_generic_all) {
    access |= platform::access_read | platform::access_write | platform::access_execute;
  }
  return platform::check_access(path, access);
}

bool tk_check_file_access(const std::wstring& path, uint32_t desired_access) {
  return tk_check_file_access(narrow_path(path), desired_access);
}

tk_temp_chdir::tk_temp_chdir(const std::string& directory) {
  tk_log_message(tk_log_trace, "tk_temp_chdir::ctor");
  initialize(directory.empty() ? tk_get_module_dir() : directory);
}

void tk_temp_chdir::initialize(const std::string& directory) {
  tk_log_message(tk_log_trace, "tk_temp_chdir::initialize(%s)", directory.c_str());
  tk_log_message(tk_log_detail, "Step #1");
  std::string current;
  if (!platform::current_directory(current)) {
    tk_log_message(tk_log_detail, "_getcwd failed");
    return;
  }
  tk_log_message(tk_log_detail, "Step #2");
  m_saved = std::move(current);
  m_changed = platform::change_directory(directory);
  if (!m_changed) tk_log_message(tk_log_detail, "_chdir failed");
}

tk_temp_chdir::~tk_temp_chdir() {
  try {
    tk_log_message(tk_log_trace, "tk_temp_chdir::dtor");
    if (m_changed && !platform::change_directory(m_saved)) {
      tk_log_message(tk_log_detail, "_chdir failed");
    }
    tk_log_message(tk_log_trace, "tk_temp_chdir::dtor - at the END");
  } catch (const tk_exception&) {
    // Only the trace can fail here, and a destructor must not throw.
  }
}
