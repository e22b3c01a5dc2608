// A settings profile: a whole conversion set-up saved as a sectioned file.
//
// The file is UTF-8 text without a byte-order mark, lines ended by CR LF
// (LF alone is read too):
//
//   [Generic settings]
//   src=/data/expdat.dmp
//   mode=2
//
//   [Selected Tables]
//   EMP
//   Q1=SELECT 1
//
// A section is its name in square brackets, followed by key=value lines (a
// pair section, ended by an empty line) or by free lines (a line section,
// such as the driver's type mappings). In "Selected Tables" a pair with an
// empty value is written as the key alone. Keys cannot hold "=" and a line
// cannot hold a line break: a text with breaks is written on one line.
//
// The profile knows nothing of the keys; the conversion job fills it before
// store and reads it after load. Use a fresh profile for every load and
// every store: loading adds to what the profile holds.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

inline constexpr const wchar_t* udb_available_queries = L"Available Queries";
inline constexpr const wchar_t* udb_generic_settings = L"Generic settings";
inline constexpr const wchar_t* udb_selected_tables = L"Selected Tables";
inline constexpr const wchar_t* udb_selected_views = L"Selected Views";

class udb_profile {
 public:
  using pair_list = std::vector<std::pair<std::wstring, std::wstring>>;
  using line_list = std::vector<std::wstring>;

  // An empty profile that holds the four sections above.
  udb_profile();

  // Appends a pair, creating the section; an equal key stays as it was.
  void add_value(const std::wstring& section, const std::wstring& key, const std::wstring& value);
  // Creates an empty pair section unless it exists.
  void add_section(const std::wstring& section);
  // Appends a free line to a line section, creating it.
  void add_line(const std::wstring& section, const std::wstring& line);

  // The value of the section's first pair with exactly this key; "" when the
  // section or the key is missing.
  std::wstring get_value(const std::wstring& section, const std::wstring& key) const;
  // The section's free lines; the section is created empty when missing.
  const line_list& get_lines(const std::wstring& section);

  const pair_list& get_queries() const;
  const pair_list& get_selected_tables() const;
  const pair_list& get_selected_views() const;

  // Adds the file's sections, pairs and free lines. Every non-empty line of a
  // section is also kept as a free line of it, so line sections whose lines
  // hold "=" read back whole. Lines may have any length. Throws tk_exception
  // (kind 1) when the path is not an existing file. False, keeping what was
  // read before, when it is no regular file or cannot be read, when a line
  // other than a header comes before the first header (a byte-order mark
  // included) or on a read error.
  bool load(const std::wstring& path);

  // Writes the file: pair sections, then line sections, each in order of
  // their names. A line break inside a name, key, value or free line is
  // written as one blank. The file is readable by its owner only (0600).
  // False when it cannot be written completely.
  bool store(const std::wstring& path) const;

 private:
  std::map<std::wstring, pair_list> m_sections;
  std::map<std::wstring, line_list> m_line_sections;
};
