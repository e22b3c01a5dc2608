// Console progress lines and notes of the agent.
#include "agent/console_services.h"

#include "TK/tk_unicode.h"
#include "UDB/udb_converter.h"
#include "convertor/run_report.h"
#include "convertor/wrenfeld_convertor.h"
#include "platform/path_text.h"

namespace {

// A name as the console shows it; "?" stands for what cannot be shown.
std::string shown(const std::wstring& text) {
  std::string out;
  if (!tk_unicode_to_ansi2(text.c_str(), out)) return "?";
  return out;
}

}  // namespace

console_services::console_services(const udb_converter& job, std::ostream& out, std::ostream& err)
    : m_job(job), m_out(out), m_err(err) {}

console_services::~console_services() = default;

void console_services::write(std::ostream& stream, const std::string& text, bool end_line) {
  if (m_job.silent) return;
  write_always(stream, text, end_line);
}

void console_services::write_always(std::ostream& stream, const std::string& text, bool end_line) {
  if (&stream != &m_out) end_open_line();
  stream << text;
  if (end_line) stream << '\n';
  stream << std::flush;
  if (&stream == &m_out) m_line_open = !end_line;
}

void console_services::end_open_line() {
  if (!m_line_open) return;
  m_out << '\n' << std::flush;
  m_line_open = false;
}

void console_services::error_line(const std::string& text) { write_always(m_err, text, true); }

void console_services::output_line(const std::string& text) { write(m_out, text, true); }

void console_services::error(const std::string& text) { error_line(text); }

void console_services::notice_reading(const std::wstring& path) {
  write(m_out, "Reading file " + platform::path_for_display(path), true);
}

void console_services::notice_table_count(uint32_t count) {
  write(m_out, "Converting Oracle dump file (" + std::to_string(count) + " tables)", true);
}

void console_services::notice_table_started(const std::wstring& table) {
  write(m_out, "Converting table " + shown(table), m_job.tab_def);
}

void console_services::notice_table_done(const std::wstring& table, uint64_t records) {
  const std::string count = " (" + std::to_string(records) + " records)";
  // An error line in between ended the table's line: the count gets its own.
  write(m_out, m_line_open ? count : "Converting table " + shown(table) + count, true);
}

void console_services::notice_run_end(const run_totals& totals, bool lost_something) {
  if (m_job.silent && lost_something)
    write_always(m_err, run_totals_line(totals), true);
  else
    write(m_out, run_totals_line(totals), true);
}

void console_services::notice_table_missing(const std::wstring& table) {
  write_always(m_err, "Table '" + shown(table) + "' is not in the dump", true);
}

console_services* agent_console() { return dynamic_cast<console_services*>(tk_front_end()); }
