// Reading and writing settings profiles.
#include "UDB/udb_profile.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TK/tk_exception.h"
#include "TK/tk_files.h"
#include "TK/tk_log.h"
#include "TK/tk_string.h"
#include "TK/tk_unicode.h"
#include "platform/private_file.h"

namespace {

/* ---- Writing texts that hold line breaks ---- */

bool is_break(wchar_t c) { return c == L'\r' || c == L'\n'; }

// MySQL takes "--" as a comment only before white space or a control
// character, so "a--1" stays arithmetic.
bool starts_dash_comment(const std::wstring& text, size_t i) {
  return text.compare(i, 2, L"--") == 0 && (i + 2 == text.size() || text[i + 2] <= L' ');
}

// Turns the "--" comment that starts at out[start] into a block comment, so
// that it still ends where the line break ended it.
void close_dash_comment(std::wstring& out, size_t start) {
  tk_wstring body(out.substr(start + 2));
  out.resize(start);
  out += L"/*";
  out += body.replace_all(L"*/", L"* /");
  out += L" */";
}

// The text on one line: every CR LF, CR or LF becomes one blank. Quotes and
// comments are followed as MySQL reads them, so that a "--" comment ended by
// a break is closed first and a query keeps its meaning.
std::wstring join_lines(const std::wstring& text, bool& changed) {
  enum class state { code, quoted, block_comment, dash_comment };
  state current = state::code;
  wchar_t quote = 0;
  size_t comment_start = 0;
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (is_break(c)) {
      if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      if (current == state::dash_comment) {
        close_dash_comment(out, comment_start);
        current = state::code;
      }
      out += L' ';
      changed = true;
      continue;
    }
    out += c;
    const bool has_next = i + 1 < text.size();
    switch (current) {
      case state::code:
        if (c == L'\'' || c == L'"' || c == L'`') {
          current = state::quoted;
          quote = c;
        } else if (c == L'/' && has_next && text[i + 1] == L'*') {
          out += text[++i];
          current = state::block_comment;
        } else if (starts_dash_comment(text, i)) {
          comment_start = out.size() - 1;
          out += text[++i];
          current = state::dash_comment;
        }
        break;
      case state::quoted:
        // A backslash escapes the next character in MySQL strings, but not
        // a line break, which is still joined.
        if (c == L'\\' && quote != L'`' && has_next && !is_break(text[i + 1])) {
          out += text[++i];
        } else if (c == quote) {
          current = state::code;
        }
        break;
      case state::block_comment:
        if (c == L'*' && has_next && text[i + 1] == L'/') {
          out += text[++i];
          current = state::code;
        }
        break;
      case state::dash_comment:
        break;
    }
  }
  return out;
}

// join_lines, with the level-3 line naming what was changed.
std::wstring one_line(const std::wstring& text, const std::wstring& owner) {
  bool changed = false;
  std::wstring line = join_lines(text, changed);
  if (changed) {
    bool ignored = false;
    tk_log_wmessage(tk_log_user, L"The line breaks of '%s' are written as blanks",
                    join_lines(owner, ignored).c_str());
  }
  return line;
}

void write_line(std::ostream& out, const std::wstring& line) {
  out << tk_ucs2_to_utf8(line) << "\r\n";
}

/* ---- Reading ---- */

// One line of any length without its line end; a CR before the LF is
// dropped. False at the end of the file.
bool read_line(std::ifstream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  // Without eof the line ended with a LF.
  if (!in.eof() && !line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

udb_profile::udb_profile() {
  for (const wchar_t* section :
       {udb_available_queries, udb_selected_tables, udb_selected_views, udb_generic_settings}) {
    m_sections[section];
  }
}

void udb_profile::add_value(const std::wstring& section, const std::wstring& key,
                            const std::wstring& value) {
  m_sections[section].emplace_back(key, value);
}

void udb_profile::add_section(const std::wstring& section) { m_sections[section]; }

void udb_profile::add_line(const std::wstring& section, const std::wstring& line) {
  m_line_sections[section].push_back(line);
}

std::wstring udb_profile::get_value(const std::wstring& section, const std::wstring& key) const {
  const auto found = m_sections.find(section);
  if (found == m_sections.end()) return std::wstring();
  for (const auto& [name, value] : found->second) {
    if (name == key) return value;
  }
  return std::wstring();
}

const udb_profile::line_list& udb_profile::get_lines(const std::wstring& section) {
  return m_line_sections[section];
}

const udb_profile::pair_list& udb_profile::get_queries() const {
  return m_sections.at(udb_available_queries);
}

const udb_profile::pair_list& udb_profile::get_selected_tables() const {
  return m_sections.at(udb_selected_tables);
}

const udb_profile::pair_list& udb_profile::get_selected_views() const {
  return m_sections.at(udb_selected_views);
}

bool udb_profile::load(const std::wstring& path) {
  tk_log_wmessage(tk_log_trace, L"udb_profile::load(%s)", path.c_str());
  if (!tk_is_file_exist2(path, tk_file_exists)) {
    throw tk_exception("Profile does not exist. Please verify the correct path/name was given.",
                       tk_error);
  }
  std::string narrow_path;
  if (!tk_unicode_to_ansi2(path.c_str(), narrow_path)) return false;
  // A device or FIFO may never end; a profile is a regular file.
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(narrow_path, ignored)) return false;
  std::ifstream in(narrow_path, std::ios::binary);
  if (!in) return false;

  // Both found once per header: a damaged file may pair a huge section name
  // with very many lines, and looking the name up again for each line would
  // take hours.
  auto section = m_sections.end();
  auto lines = m_line_sections.end();
  std::string bytes;
  while (read_line(in, bytes)) {
    const std::wstring raw = tk_utf8_to_ucs2(bytes);
    const std::wstring line = tk_trim(raw);
    if (line.empty()) continue;
    if (line.front() == L'[' && line.back() == L']') {
      section = m_sections.try_emplace(line.substr(1, line.size() - 2)).first;
      lines = m_line_sections.end();
      continue;
    }
    if (section == m_sections.end()) return false;
    const size_t equal = line.find(L'=');
    if (equal == std::wstring::npos) {
      section->second.emplace_back(line, std::wstring());
    } else {
      section->second.emplace_back(tk_trim(line.substr(0, equal)), line.substr(equal + 1));
    }
    // Line sections read back whole even when their lines hold "=". The
    // line list comes into being with its first line, so that pair sections
    // loaded without lines are not written again as line sections.
    if (lines == m_line_sections.end()) lines = m_line_sections.try_emplace(section->first).first;
    lines->second.push_back(raw);
  }
  return !in.bad();
}

bool udb_profile::store(const std::wstring& path) const {
  tk_log_wmessage(tk_log_trace, L"udb_profile::store)");
  std::string narrow_path;
  if (!tk_unicode_to_ansi2(path.c_str(), narrow_path)) return false;
  std::ostringstream out;

  for (const auto& [name, pairs] : m_sections) {
    write_line(out, L"[" + one_line(name, name) + L"]");
    const bool keys_alone = name == udb_selected_tables;
    for (const auto& [key, value] : pairs) {
      std::wstring line = one_line(key, key);
      if (!keys_alone || !value.empty()) line += L"=" + one_line(value, key);
      write_line(out, line);
    }
    write_line(out, std::wstring());
  }
  for (const auto& [name, lines] : m_line_sections) {
    write_line(out, L"[" + one_line(name, name) + L"]");
    for (const auto& line : lines) write_line(out, one_line(line, name));
  }
  if (!out) return false;
  // The profile may hold the MySQL password: only its owner reads it.
  return platform::write_private_file(narrow_path, out.str());
}
