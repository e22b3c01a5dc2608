// The console agent's side of the conversion run: progress lines on
// standard output, notes and unexpected failures on standard error.
//
// Every line ends with a line feed and a flush, so a calling script sees
// it at once. While the job is silent no progress is written; errors and
// the totals of a run that lost something still are. Names and paths
// are written in the ANSI code page. The agent's switches hold: the run
// opens the dump itself, an empty selection means every table of the dump,
// and a table the dump lacks is skipped with a note.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "TK/front_end_services.h"

class udb_converter;
struct run_totals;

class console_services : public front_end_services {
 public:
  // The job must outlive this object; its silent and tab_def flags are
  // read at every line.
  console_services(const udb_converter& job, std::ostream& out, std::ostream& err);
  ~console_services() override;

  void error(const std::string& text) override;
  void notice_reading(const std::wstring& path) override;
  void notice_table_count(uint32_t count) override;
  // "Converting table NAME"; the line stays open for the record count,
  // except in definitions-only runs, where no count follows.
  void notice_table_started(const std::wstring& table) override;
  void notice_table_done(const std::wstring& table, uint64_t records) override;
  void notice_table_missing(const std::wstring& table) override;

  bool run_opens_dump() const override { return true; }
  bool empty_selection_means_all() const override { return true; }
  bool skip_missing_entries() const override { return true; }
  bool keeps_stopped_script() const override { return false; }

  // A whole line on standard error, silent or not.
  void error_line(const std::string& text);
  // A whole line on standard output, unless the job is silent.
  void output_line(const std::string& text);
  // The closing line (run_totals_line) on standard output; for a silent
  // job that lost something (a row, a table or part of one), on standard
  // error.
  void notice_run_end(const run_totals& totals, bool lost_something);
  // Ends a progress line left open on standard output, so that a line on
  // standard error starts on a line of its own.
  void end_open_line();

 private:
  // Progress: nothing while the job is silent.
  void write(std::ostream& stream, const std::string& text, bool end_line);
  // What is written silent or not.
  void write_always(std::ostream& stream, const std::string& text, bool end_line);

  const udb_converter& m_job;
  std::ostream& m_out;
  std::ostream& m_err;
  bool m_line_open = false;  // standard output holds a line without its end
};

// The registered console services, or null (another front end, or none).
console_services* agent_console();
