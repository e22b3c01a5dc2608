// Profiles, logs and scripts of unattended runs.
#include "tests/wizard/unattended_job.h"

#include <filesystem>
#include <memory>
#include <sstream>

#include "TK/tk_unicode.h"
#include "oracle_dump/ora_dump_file.h"
#include "oracle_dump/ora_dump_reader.h"
#include "tests/support/temp_dir.h"

namespace wizard_test {

// The whole text is put together in memory with CR LF line ends and written in one call. Values go
// in as they stand, so none of them may hold a line break.
void write_profile(const std::string& path, const job_profile& job) {
  std::string text =
      "[Generic settings]\r\nsrc=" + job.source + "\r\ndest=" + job.destination +
      "\r\nlogfile=" + job.log_file +
      "\r\nskip indexes=0\r\nonly definitions=0\r\nmode=0\r\n"
      "character set=" +
      job.charset +
      "\r\nstorage engine=InnoDB\r\n\r\n"
      "[MySQL settings]\r\nhost=" +
      job.host + "\r\nuser=" + job.user + "\r\npassword=" + job.password +
      "\r\nport=" + std::to_string(job.port) +
      "\r\ndump line break=" + (job.unix_line_breaks ? "1" : "0") +
      "\r\ndump new version=1\r\n"
      "dump add lock to insert=1\r\ndump insert comments=1\r\n"
      "dump create database=0\r\ndump create table=1\r\n"
      "direct mode=" +
      (job.direct ? "1" : "0") + "\r\ncase sensitive=" + (job.case_sensitive ? "1" : "0") +
      "\r\nmerge schema and table names=" + (job.merge_schema ? "1" : "0") +
      "\r\nnumber without precision to bigint=" + (job.num2bigint ? "1" : "0") + "\r\n";
  // With no tables chosen the section is left out altogether, heading included. Otherwise each
  // name takes a line of its own, without a key.
  if (!job.tables.empty()) {
    text += "\r\n[Selected Tables]\r\n";
    for (const std::string& table : job.tables) text += table + "\r\n";
  }
  test_support::write_file(path, text);
}

// Lines before the first "Error:" are dropped; after it each line joins the newest report.
std::vector<std::string> logged_errors(const std::string& log) {
  std::vector<std::string> reports;
  std::istringstream lines(log);
  bool inside = false;
  for (std::string line; std::getline(lines, line);) {
    // getline takes off only the LF. A CR left behind would make the comparison with "Error:" fail
    // on a CR LF log.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "Error:") {
      reports.emplace_back();
      inside = true;
    } else if (inside) {
      std::string& report = reports.back();
      // The break goes in front of a line, so a report never ends in an added one: "Error:", "A",
      // "B" gives "A\nB".
      if (!report.empty()) report += '\n';
      report += line;
    }
  }
  return reports;
}

// Gives an empty string when the text has no line with content.
std::string last_line(const std::string& text) {
  std::istringstream lines(text);
  std::string last;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) last = line;
  }
  return last;
}

std::string without_creation_date(const std::string& script) {
  const std::string mark = "# Creation date: ";
  const size_t start = script.find(mark);
  // Only the first occurrence is looked at, and it counts only at the start of a line.
  if (start == std::string::npos || (start > 0 && script[start - 1] != '\n')) return script;
  const size_t end = script.find('\n', start);
  // The cut takes the line's own LF with it, so "a\n# Creation date: X\nb" becomes "a\nb" with no
  // empty line left.
  return script.substr(0, start) + (end == std::string::npos ? "" : script.substr(end + 1));
}

std::vector<std::string> dump_table_names(const std::string& path, bool with_owner) {
  ora_dump_reader reader;
  reader.set_keep_owner(with_owner);
  const std::unique_ptr<ora_dump_file> dump = reader.open(std::filesystem::path(path));
  std::vector<std::string> names;
  for (const std::wstring& name : dump->get_table_names()) names.push_back(tk_ucs2_to_utf8(name));
  return names;
}

}  // namespace wizard_test
