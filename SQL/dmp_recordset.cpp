// INSERT statements of a script, one row or many rows at a time.
#include "SQL/dmp_recordset.h"

#include <cstdio>
#include <optional>

#include "SQL/dmp_database.h"
#include "SQL/dmp_large_value.h"
#include "SQL/dmp_output.h"
#include "SQL/sql_engine.h"
#include "SQL/sql_field_text.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "platform/text_compare.h"
#include "platform/utf.h"

namespace {

constexpr uint32_t kBigRow = 1000000;
constexpr size_t kStatementLimit = 1000000;

tk_exception structure_error() {
  return tk_exception(
      "The structure of data source does not conform to the destination table. For more "
      "information see Troubleshooting article of the product documentation.",
      tk_continuable);
}

tk_exception migration_error() {
  return tk_exception(
      "Generic error occurred while migrating the data.\nContact to the product's support "
      "for the solution.",
      tk_continuable);
}

}  // namespace

dmp_recordset::dmp_recordset(dmp_output& output, dmp_database* database, const std::wstring& name,
                             const udb_schema& columns, const dump_options& options,
                             bool& fast_insert, const std::vector<std::wstring>& charsets)
    : udb_recordset(database, name, false),
      m_output(output),
      m_options(options),
      m_fast_insert(fast_insert) {
  tk_log_wmessage(tk_log_detail, L"dmp_recordset::dmp_recordset(%s)", name.c_str());
  const bool quoted = !sql_engine::ptr()->is_old_version();
  m_quoted_table = tk_ucs2_to_utf8(quoted ? sql_engine::quote_name(name) : name);
  for (const t_ftd* column : columns) {
    const size_t i = m_columns.size();
    std::wstring charset = i < charsets.size() ? charsets[i] : std::wstring();
    sql_charset_check check(charset);
    m_columns.push_back(
        {std::make_unique<t_ftd>(*column),
         database->get_names_map().get_fn_orig_name(name, column->name), std::move(charset),
         std::move(check),
         tk_ucs2_to_utf8(quoted ? sql_engine::quote_name(column->name) : column->name)});
    m_schema.push_back(m_columns.back().definition.get());
  }
}

dmp_recordset::~dmp_recordset() {
  tk_log_message(tk_log_trace, "dmp_recordset::dtor");
  if (m_append_buffer.empty()) return;
  try {
    write_append_buffer();
  } catch (const tk_exception& e) {
    tk_log_message(tk_log_user, "%s", e.what());
  }
}

void dmp_recordset::write_append_buffer() {
  tk_log_message(tk_log_detail, "Run SQL query: [%s]", m_append_buffer.c_str());
  std::string statement;
  statement.swap(m_append_buffer);
  m_output.write(statement);
  m_output.write(";");
  m_output.write(m_options.line_break());
}

void dmp_recordset::append_record(udb_record& row) {
  const uint32_t size = row.get_total_size();
  tk_log_message(tk_log_detail, "dmp_recordset::append_record");
  tk_log_message(tk_log_detail, "record size=%u", size);
  if (size > kBigRow) {
    tk_log_message(tk_log_user, "Row is too big (%u bytes), swtich to slow_append", size);
    m_fast_insert = false;
    if (!m_append_buffer.empty()) write_append_buffer();
  }
  if (m_fast_insert) {
    fast_append(row);
  } else {
    slow_append(row);
  }
  ++m_row_count;
}

void dmp_recordset::match_fields(const udb_record& row) {
  bool same = m_matched_names.size() == row.size();
  for (size_t f = 0; same && f < row.size(); ++f)
    same = row[f] != nullptr && row[f]->get_name() == m_matched_names[f];
  if (same) return;
  m_matched_names.clear();
  for (const udb_field* field : row)
    m_matched_names.push_back(field != nullptr ? field->get_name() : std::wstring());
  m_field_of_column.assign(m_columns.size(), -1);
  for (size_t i = 0; i < m_columns.size(); ++i) {
    long exact = -1;
    long other_case = -1;
    for (size_t f = 0; f < row.size() && exact < 0; ++f) {
      if (row[f] == nullptr) continue;
      if (m_matched_names[f] == m_columns[i].source_name) {
        exact = static_cast<long>(f);
      } else if (other_case < 0 &&
                 platform::equal_no_case_locale(m_matched_names[f], m_columns[i].source_name)) {
        other_case = static_cast<long>(f);
      }
    }
    m_field_of_column[i] = exact >= 0 ? exact : other_case;
  }
}

const udb_field* dmp_recordset::field_for(const udb_record& row, size_t i) {
  match_fields(row);
  const long f = m_field_of_column[i];
  return f >= 0 ? row[static_cast<size_t>(f)] : nullptr;
}

std::vector<dmp_recordset::cell> dmp_recordset::cells_by_column(const udb_record& row) {
  std::vector<cell> cells;
  for (size_t i = 0; i < m_columns.size(); ++i) {
    const udb_field* field = field_for(row, i);
    if (field == nullptr) {
      tk_log_wmessage(tk_log_detail, L"Field %s not found", m_columns[i].source_name.c_str());
      throw structure_error();
    }
    cells.push_back({i, field});
  }
  return cells;
}

std::vector<dmp_recordset::cell> dmp_recordset::cells_by_field(const udb_record& row) const {
  tk_log_message(tk_log_detail, "Size of record is less than size of schema");
  std::vector<cell> cells;
  for (const udb_field* field : row) {
    size_t column = 0;
    while (column < m_columns.size() && m_columns[column].source_name != field->get_name())
      ++column;
    if (column == m_columns.size()) {
      column = 0;
      while (column < m_columns.size() &&
             !platform::equal_no_case_locale(m_columns[column].source_name, field->get_name()))
        ++column;
    }
    if (column == m_columns.size()) {
      tk_log_wmessage(tk_log_trace, L"Field %s not found", field->get_name().c_str());
      throw structure_error();
    }
    cells.push_back({column, field});
  }
  return cells;
}

void dmp_recordset::check_charsets(const std::vector<cell>& cells) const {
  std::string lost;
  for (const cell& c : cells) {
    if (c.field->get_type() != VT_BSTR || !m_columns[c.column].check.is_checked()) continue;
    const std::optional<wchar_t> lacking =
        m_columns[c.column].check.first_lacking(c.field->src.bstrVal.str());
    if (!lacking) continue;
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*lacking));
    std::string shown;
    platform::append_utf8(shown, *lacking);
    lost += std::string(lost.empty() ? "" : "; ") + "column '" +
            tk_ucs2_to_utf8(m_columns[c.column].definition->name) + "' holds " + code + " '" +
            shown + "', which character set '" + tk_ucs2_to_utf8(m_columns[c.column].charset) +
            "' lacks";
  }
  if (lost.empty()) return;
  throw tk_exception("The row is not written: " + lost + ".", tk_continuable);
}

std::string dmp_recordset::statement_head(const std::vector<cell>& cells) const {
  std::string head = "INSERT INTO " + m_quoted_table + "(";
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) head += ", ";
    head += m_columns[cells[i].column].quoted_name;
  }
  head += ")";
  return head;
}

std::vector<std::string> dmp_recordset::literals(const std::vector<cell>& cells) const {
  std::vector<std::string> texts;
  texts.reserve(cells.size());
  for (const cell& c : cells) {
    if (dmp_is_large(*c.field)) {
      texts.emplace_back();
    } else {
      texts.push_back(dmp_script_literal(
          get_fld_append_str(c.field, m_columns[c.column].definition.get(), false)));
    }
  }
  return texts;
}

void dmp_recordset::write_values(const std::vector<cell>& cells,
                                 const std::vector<std::string>& texts) {
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) m_output.write(", ");
    if (dmp_is_large(*cells[i].field)) {
      dmp_write_large(m_output, *cells[i].field, *m_columns[cells[i].column].definition);
    } else {
      m_output.write(texts[i]);
    }
  }
  m_output.write(")");
}

void dmp_recordset::slow_append(udb_record& row) {
  tk_log_message(tk_log_detail, "dmp_recordset::slow_append");
  // Everything that can refuse the row is settled before its first byte.
  const std::vector<cell> cells =
      row.size() < m_columns.size() ? cells_by_field(row) : cells_by_column(row);
  check_charsets(cells);
  const std::vector<std::string> texts = literals(cells);
  m_output.write(statement_head(cells));
  m_output.write(" \nVALUES (");
  write_values(cells, texts);
  m_output.write(";");
  m_output.write(m_options.line_break());
}

void dmp_recordset::fast_append(udb_record& row) {
  tk_log_message(tk_log_detail, "dmp_recordset::fast_append");
  std::vector<cell> cells;
  if (m_append_buffer.empty()) {
    // The first row of a statement chooses its columns.
    tk_log_message(tk_log_detail, "Initialize new query...");
    m_working.clear();
    for (size_t i = 0; i < m_columns.size(); ++i) {
      const udb_field* field = field_for(row, i);
      if (field == nullptr) {
        tk_log_message(tk_log_trace, "1st time => reduce schema");
        continue;
      }
      m_working.push_back(i);
      cells.push_back({i, field});
    }
  } else {
    for (const size_t i : m_working) {
      const udb_field* field = field_for(row, i);
      if (field == nullptr) {
        tk_log_wmessage(tk_log_trace, L"Field %s not found", m_columns[i].source_name.c_str());
        throw migration_error();
      }
      cells.push_back({i, field});
    }
  }
  for (const cell& c : cells) {
    // A row with a large value is larger than a multi-row statement takes
    // (append_record has switched to one statement per row); should one
    // come here anyway, it still gets a statement of its own.
    if (dmp_is_large(*c.field)) {
      if (!m_append_buffer.empty()) write_append_buffer();
      slow_append(row);
      return;
    }
  }
  check_charsets(cells);
  const std::vector<std::string> texts = literals(cells);
  std::string text;
  if (m_append_buffer.empty()) {
    text = statement_head(cells) + " VALUES(";
  } else {
    text = ", (";
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) text += ", ";
    text += texts[i];
  }
  text += ")";
  tk_log_message(tk_log_detail, "*** FAST INSERT MODE ***");
  m_append_buffer += text;
  if (m_append_buffer.size() > kStatementLimit) {
    write_append_buffer();
    tk_log_message(tk_log_detail, "Cleaning append_buffer...");
  }
}
