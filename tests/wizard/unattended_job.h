// The files around an unattended run of the wizard or the agent: the
// profile that names the job, the run's log file and its script.
#pragma once

#include <string>
#include <vector>

namespace wizard_test {

// A job stated whole, so that no stored setting decides any of it.
struct job_profile {
  std::string source;
  std::string destination;  // the script, or the database of a live run
  std::string log_file;
  bool direct = false;
  std::vector<std::string> tables;  // "Selected Tables"
  bool merge_schema = false;        // table names with their owner
  bool num2bigint = false;          // NUMBER without precision as BIGINT
  bool case_sensitive = false;
  std::string charset = "utf8mb4";
  std::string host;
  std::string user;
  std::string password;
  unsigned port = 3306;
  bool unix_line_breaks = false;  // LF, else CR LF
};

// Writes the profile (mode 0: the destination is cleared first).
void write_profile(const std::string& path, const job_profile& job);

// The reports of a log file: the text after each "Error:" line up to the
// next one, its line breaks kept. Nothing marks a report's end, so each
// also holds the log lines that follow it.
std::vector<std::string> logged_errors(const std::string& log);
// The last line that is not empty, without its line break.
std::string last_line(const std::string& text);

// A script without its "# Creation date: YYYY-MM-DD" line.
std::string without_creation_date(const std::string& script);

// The dump's table names as the reader lists them (UTF-8), with their owner
// when asked.
std::vector<std::string> dump_table_names(const std::string& path, bool with_owner = false);

}  // namespace wizard_test
