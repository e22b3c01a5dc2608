// The conversion job's base and its log-file checks.
#include "TK/tk_converter.h"

#include "TK/tk_exception.h"
#include "TK/tk_file_name.h"
#include "TK/tk_files.h"
#include "TK/tk_log.h"
#include "TK/tk_logger.h"
#include "TK/tk_output_target.h"
#include "TK/tk_unicode.h"
#include "platform/file_identity.h"
#include "platform/path_text.h"

tk_converter::tk_converter() { tk_log_message(tk_log_trace, "tk_converter::ctor"); }

tk_converter::~tk_converter() = default;

void tk_converter::set_silent(bool value) { silent = value; }

void tk_converter::set_logfile(const std::string& path) {
  tk_log_message(tk_log_detail, "tk_convertor::set_logfile(%s)", path.c_str());
  tk_logger* logger = tk_singleton<tk_logger>::get_if();
  if (logger == nullptr) return;
  log_file = path;
  if (path.empty()) {
    tk_log_message(tk_log_detail, "Filename is empty");
    return;
  }
  // Writing the log would truncate or append to the dump being read.
  if (!src.empty() && platform::is_same_file(path, platform::path_to_bytes(src))) {
    throw tk_exception("Logfile name specifies the source file.", tk_error);
  }
  tk_refuse_unwritable_target(path, "Logfile", "Logfile name specifies an existing path.");
  if (tk_is_file_exist1(path, tk_file_exists) && !tk_is_file_exist1(path, tk_file_writable)) {
    throw tk_exception("Logfile name specifies an existing read-only file.", tk_error);
  }
  const std::string folder = tk_file_name(path).get_folder();
  if (!tk_is_path_exist(folder)) {
    throw tk_exception("Logfile path does not exist.\nPlease verify the correct path was given.",
                       tk_error);
  }
  if (!tk_check_file_access(folder, tk_generic_write)) {
    throw tk_exception(
        "Cannot create log file. Make sure you have sufficient\n"
        "privileges to create files in the directory.",
        tk_error);
  }
  logger->set_file_name(path.c_str());
  logger->set_enabled(true);
}
