// Checks of the destination before a run, and removal of an old one.
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "TK/tk_exception.h"
#include "TK/tk_files.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "UDB/udb_engine.h"
#include "convertor/wrenfeld_convertor.h"
#include "platform/last_error.h"

namespace {

// The folder a file path would be created in.
std::wstring folder_of(const std::wstring& path) {
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(path), error);
  if (error) full = std::filesystem::path(path);
  return full.parent_path().wstring();
}

}  // namespace

void common_check_dest(const std::wstring& path) {
  tk_log_wmessage(tk_log_trace, L"common_check_dest(%s)", path.c_str());
  if (!path.empty() && tk_is_path_exist(path))
    throw tk_exception("Destination name should specify a file, not folder.", 1);
  if (tk_is_file_exist2(path, tk_file_exists) && !tk_is_file_exist2(path, tk_file_writable))
    throw tk_exception("Destination name specifies an existing read-only file.", 1);
  const std::wstring folder = folder_of(path);
  if (!tk_is_path_exist(folder))
    throw tk_exception(
        "Destination path does not exist.\nPlease verify the correct path was given.", 1);
  if (!tk_check_file_access(folder, tk_generic_write))
    throw tk_exception(
        "Cannot create or write into the destination file.\nRun the program as Administrator or "
        "change folder.",
        1);
}

bool wrenfeld_convertor::dest_is_source() const {
  std::error_code error;
  return std::filesystem::equivalent(std::filesystem::path(dest), std::filesystem::path(src),
                                     error);
}

void wrenfeld_convertor::check_dest() {
  tk_log_wmessage(tk_log_trace, L"wrenfeld_convertor::check_dest(%s)", dest.c_str());
  if (direct) {
    udb_engine& live = active_links().live_engine();
    if (mode == 0 && live.is_db_exist(dest)) {
      tk_log_wmessage(tk_log_trace, L"mysql_converter_impl::del_mysql_base (%s)", dest.c_str());
      live.db_delete(dest);
    }
    return;
  }
  if (dest_is_source())
    throw tk_exception("Destination name specifies the source file.", 1);
  common_check_dest(dest);
  if (!tk_is_file_exist2(dest, tk_file_exists)) return;
  std::error_code error;
  if (!std::filesystem::remove(std::filesystem::path(dest), error) && error) {
    platform::set_last_error(error.value());
    throw tk_exception_ex("", 1);
  }
}
