// The names an INSERT statement gives a table without rows. With rows, the
// first row tells of a name no column has; without them, the statement is
// all there is, and the table's comments and statistics, which name its
// columns again, or a name no bare identifier could be, tell which of the
// two statements holds the damage.
#include <algorithm>
#include <string>
#include <string_view>

#include "TK/tk_unicode.h"
#include "oracle_dump/ora_ddl_damage.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_dump_table.h"

namespace {

// The most of a table's section searched for the names of its columns.
constexpr int64_t kMaxSection = int64_t{1} << 18;

// The name, where every character is ASCII; empty otherwise.
std::string ascii_name(const std::wstring& name) {
  std::string ascii;
  for (const wchar_t c : name) {
    if (c <= 0 || c >= 0x80) return {};
    ascii += static_cast<char>(c);
  }
  return ascii;
}

// Whether a comment or the statistics of a column in the section name the
// column of the table: COMMENT ON COLUMN "T"."C" IS, or '"T"','"C"'.
bool named_in(const std::string& section, const std::string& table, const std::string& column) {
  return section.find("\"" + table + "\".\"" + column + "\" IS ") != std::string::npos ||
         section.find("'\"" + table + "\"','\"" + column + "\"'") != std::string::npos;
}

}  // namespace

void ora_dump_table::check_rowless_insert(const table_pos& position, int64_t insert,
                                          const std::string& line) {
  const std::vector<std::wstring>& names = m_handler->m_arr_fields;
  const auto unknown = std::find_if(names.begin(), names.end(), [this](const std::wstring& name) {
    return !m_schema.find_field(name);
  });
  if (unknown == names.end() || insert_name_damaged(position, line, *unknown)) return;
  m_definition_faults.push_back(
      "Table '" + tk_ucs2_to_utf8(get_name()) + "': its INSERT statement at byte " +
      std::to_string(insert) + " names the column '" + tk_ucs2_to_utf8(*unknown) +
      "', which its CREATE TABLE statement does not define: one of them is damaged; the "
      "table, which has no rows, is made as the CREATE TABLE statement defines it.");
}

void ora_dump_table::check_unnamed_columns(int64_t insert) {
  const std::vector<std::wstring>& names = m_handler->m_arr_fields;
  if (names.empty() || m_unnamed_column_told) return;
  // The columns the names find, as the rows are read into them.
  std::vector<bool> named(m_schema.size(), false);
  for (const std::wstring& name : names) {
    const int index = m_schema.get_field_idx(name);
    if (index < 0) return;
    named[static_cast<size_t>(index)] = true;
  }
  const auto unnamed_at = std::find(named.begin(), named.end(), false);
  if (unnamed_at == named.end()) return;
  const t_ftd* unnamed = m_schema.at(static_cast<size_t>(unnamed_at - named.begin()));
  m_unnamed_column_told = true;
  m_definition_faults.push_back(
      "Table '" + tk_ucs2_to_utf8(get_name()) + "': its INSERT statement at byte " +
      std::to_string(insert) + " does not name the column '" + tk_ucs2_to_utf8(unnamed->name) +
      "', which its CREATE TABLE statement defines: one of them is damaged; the column is made "
      "as the CREATE TABLE statement defines it, and holds no values.");
}

bool ora_dump_table::insert_name_damaged(const table_pos& position, const std::string& line,
                                         const std::wstring& unknown) {
  const std::vector<std::wstring>& names = m_handler->m_arr_fields;
  // A column the INSERT statement does not name, whose name is near its
  // unknown one.
  const auto unnamed_near = [&](const t_ftd* column) {
    return std::find(names.begin(), names.end(), column->name) == names.end() &&
           ora_near_name(std::wstring_view(column->name), std::wstring_view(unknown));
  };
  // A name that is no bare identifier (a sign, a byte outside ASCII) near
  // a column's bare one: the INSERT's copy is the damaged one, as with
  // rows.
  if (!ora_bare_identifier(unknown) &&
      std::any_of(m_schema.begin(), m_schema.end(), [&](const t_ftd* column) {
        return unnamed_near(column) && ora_bare_identifier(column->name);
      }))
    return true;
  // INSERT INTO "TABLE" (...
  const size_t open = line.find('"');
  const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
  const std::string inserted = ascii_name(unknown);
  if (close == std::string::npos || inserted.empty()) return false;
  const std::string table = line.substr(open + 1, close - open - 1);
  const int64_t end = position.end_pos > position.start_pos
                          ? std::min(position.end_pos, position.start_pos + kMaxSection)
                          : position.start_pos + kMaxSection;
  std::string section(static_cast<size_t>(end - position.start_pos), '\0');
  m_stream->clear();
  safe_seekg(*m_stream, position.start_pos);
  m_stream->read(section.data(), static_cast<std::streamsize>(section.size()));
  section.resize(static_cast<size_t>(std::max<std::streamsize>(m_stream->gcount(), 0)));
  m_stream->clear();
  if (named_in(section, table, inserted)) return false;
  return std::any_of(m_schema.begin(), m_schema.end(), [&](const t_ftd* column) {
    const std::string defined = ascii_name(column->name);
    return !defined.empty() && unnamed_near(column) && named_in(section, table, defined);
  });
}
