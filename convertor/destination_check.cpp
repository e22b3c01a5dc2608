// Checks of the destination before a run, and removal of an old one.
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "TK/tk_exception.h"
#include "TK/tk_files.h"
#include "TK/tk_log.h"
#include "TK/tk_output_target.h"
#include "TK/tk_unicode.h"
#include "UDB/udb_engine.h"
#include "convertor/system_databases.h"
#include "convertor/wrenfeld_convertor.h"
#include "oracle_dump/ora_dump_position_cache.h"
#include "platform/file_identity.h"
#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/output_target.h"
#include "platform/path_text.h"

namespace {

// The folder a file path would be created in: for a symbolic link, the
// folder of the file it points to, where the script's temporary file goes.
std::wstring folder_of(const std::wstring& path) {
  std::filesystem::path narrow(platform::path_to_bytes(path));
  std::error_code error;
  if (std::filesystem::is_symlink(narrow, error)) {
    const std::filesystem::path target = std::filesystem::canonical(narrow, error);
    if (!error) narrow = target;
  }
  std::filesystem::path full = std::filesystem::absolute(narrow, error);
  if (error) full = narrow;
  return platform::path_from_bytes(full.parent_path().string());
}

// Whether path is where the position cache of the dump is written: beside
// the dump, or in the Documents folder when the dump's folder is not
// writable.
bool names_position_cache(const std::string& path, const std::string& dump) {
  if (path.empty() || dump.empty()) return false;
  const std::filesystem::path dump_path(dump);
  if (platform::is_same_file(path, ora_dump_position_cache::path_beside(dump_path).string()))
    return true;
  const std::filesystem::path documents = ora_dump_position_cache::path_in_documents(dump_path);
  return !documents.empty() && platform::is_same_file(path, documents.string());
}

}  // namespace

void common_check_dest(const std::wstring& path) {
  tk_log_wmessage(tk_log_trace, L"common_check_dest(%s)", path.c_str());
  tk_refuse_unwritable_target(platform::path_to_bytes(path), "Destination",
                              "Destination name should specify a file, not a folder.");
  if (tk_is_file_exist2(path, tk_file_exists) && !tk_is_file_exist2(path, tk_file_writable))
    throw tk_exception("Destination name specifies an existing read-only file.", tk_error);
  const std::wstring folder = folder_of(path);
  if (!tk_is_path_exist(folder))
    throw tk_exception("Destination path does not exist: there is no folder '" +
                           platform::path_for_display(folder) +
                           "'.\nPlease verify the correct path was given.",
                       tk_error);
  if (!tk_check_file_access(folder, tk_generic_write)) {
    const std::string folder_bytes = platform::path_to_bytes(folder);
    const int reason = ::access(folder_bytes.c_str(), W_OK | X_OK) != 0 ? errno : EACCES;
    throw tk_exception("Cannot create or write into the destination file '" +
                           platform::path_for_display(path) +
                           "': " + platform::system_error_text(reason) +
                           ".\nCheck the permissions of the folder '" +
                           platform::path_for_display(folder) + "', or choose another folder.",
                       tk_error);
  }
}

bool wrenfeld_convertor::dest_is_source() const {
  return platform::is_same_file(platform::path_to_bytes(dest), platform::path_to_bytes(src));
}

void wrenfeld_convertor::refuse_clashing_files() const {
  const std::string source = platform::path_to_bytes(src);
  if (!direct) {
    const std::string script = platform::path_to_bytes(dest);
    if (platform::is_same_file(script, source))
      throw tk_exception("Destination name specifies the source file.", tk_error);
    // The log's lines would land in the script, or the script in the log.
    if (platform::is_same_file(script, log_file))
      throw tk_exception("Logfile name specifies the destination file.", tk_error);
    // Saving the cache after the reading would replace the script.
    if (names_position_cache(script, source))
      throw tk_exception("Destination name specifies the position cache file of the source.",
                         tk_error);
  }
  if (names_position_cache(log_file, source))
    throw tk_exception("Logfile name specifies the position cache file of the source.", tk_error);
}

void wrenfeld_convertor::check_dest() {
  tk_log_wmessage(tk_log_trace, L"wrenfeld_convertor::check_dest(%s)", dest.c_str());
  if (direct) {
    refuse_system_database(dest);
    check_run_can_start();
    udb_engine& live = active_links().live_engine();
    if (mode == 0 && live.is_db_exist(dest)) {
      tk_log_wmessage(tk_log_trace, L"mysql_converter_impl::del_mysql_base (%s)", dest.c_str());
      live.db_delete(dest);
    }
    return;
  }
  refuse_clashing_files();
  // An existing script stays until the new one replaces it whole.
  common_check_dest(dest);
  check_run_can_start();
}
