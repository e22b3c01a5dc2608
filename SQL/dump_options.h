// The options of a MySQL script destination.
//
// The conversion job keeps one set (filled from the user's settings and
// profiles) and each script file takes its own copy when it is created.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "TK/tk_log.h"

struct dump_options {
  dump_options() { tk_log_message(tk_log_trace, "dump_options::ctor1"); }

  // The line break after statements and comment lines.
  std::string_view line_break() const { return line_br == 0 ? "\r\n" : "\n"; }
  std::wstring wline_break() const { return line_br == 0 ? L"\r\n" : L"\n"; }

  int32_t line_br = 0;     // 0: CR LF, any other value: LF
  bool b_new_ver = true;   // the MySQL 4.1 dialect; false: the old one
  bool b_loc_wri = true;   // LOCK TABLES around each table's rows
  bool b_ins_com = true;   // comment lines
  bool b_ins_db = false;   // DROP / CREATE DATABASE and USE (with b_ins_tab only)
  bool b_ins_tab = true;   // DROP TABLE and CREATE TABLE for each table
  std::string created_by;  // text of the "# Created by " header line
  std::string db_name;     // database of the DROP / CREATE / USE lines; empty: the file's name
};
