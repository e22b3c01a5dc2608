// The settings a profile load may change, kept so that a refused profile
// leaves the job as it was: the start-up's command-line profile and the
// welcome page's "Load Settings..." both put them back.
#pragma once

#include <string>
#include <vector>

#include "UDB/udb_profile.h"
#include "convertor/wrenfeld_convertor.h"

class job_snapshot {
 public:
  explicit job_snapshot(const wrenfeld_convertor& job);

  // Puts every kept setting back, the table edits and the trace log's file
  // included.
  void restore(wrenfeld_convertor& job) const;

 private:
  int m_mode;
  std::vector<std::wstring> m_selected_tables;
  udb_converter::entry_list m_profile_tables;
  udb_converter::entry_list m_selected_views;
  udb_converter::entry_list m_available_queries;
  bool m_tab_def;
  bool m_skip_idx;
  std::wstring m_src;
  std::wstring m_dest;
  std::string m_log_file;
  dump_options m_options;
  std::string m_host;
  std::string m_user;
  std::string m_password;
  std::string m_port;
  bool m_direct;
  bool m_case_sensitive;
  bool m_use_schema;
  bool m_num2bigint;
  std::wstring m_charset;
  std::wstring m_storage_engine;
  // The table edits, as a profile's "Type Mappings" lines hold them.
  udb_profile m_type_mappings;
  std::string m_log_name;
  bool m_log_enabled = false;
};

// The text a refused profile is reported with: the refusal with its
// subject, the log file when the log file was refused (log_file: the one
// the job held after the refusal), else the profile.
std::string profile_refusal_text(const std::string& refusal, const std::wstring& profile,
                                 const std::string& log_file);
