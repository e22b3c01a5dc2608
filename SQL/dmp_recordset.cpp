// INSERT statements of a script, one row or many rows at a time.
#include "SQL/dmp_recordset.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "SQL/dmp_database.h"
#include "SQL/dmp_large_value.h"
#include "SQL/dmp_output.h"
#include "SQL/sql_engine.h"
#include "SQL/sql_field_text.h"
#include "SQL/sql_literal_buffer.h"
#include "SQL/sql_value_fit.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "platform/text_compare.h"
#include "platform/utf.h"

namespace {

constexpr uint32_t kBigRow = 1000000;
// A multi-row statement stays within 1 MiB, far below the 16 MiB packet
// both clients allow by default; a single row above it goes alone.
constexpr size_t kStatementLimit = size_t{1} << 20;
// A statement's buffer also holds, for a moment, the row that takes it past
// the limit, and its end before it is written.
constexpr size_t kStatementCapacity = kStatementLimit + kBigRow;

tk_exception structure_error() {
  return tk_exception(
      "The structure of data source does not conform to the destination table. For more "
      "information see Troubleshooting article of the product documentation.",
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
    m_charsets_checked = m_charsets_checked || m_columns.back().check.is_checked();
  }
  // A row has a cell for a column at most.
  m_cells.resize(m_columns.size());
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
  // The statement is gone even when a write fails (the output's failure
  // sticks), and its memory serves the next one.
  struct emptied {
    std::string& text;
    ~emptied() { text.clear(); }
  } statement{m_append_buffer};
  m_append_buffer += ';';
  m_append_buffer += m_options.line_break();
  m_output.write_block(m_append_buffer);
}

namespace {

// Asks for the memory of every field of the row at once, so that the
// cache misses of a row fresh from the reader overlap instead of coming
// one after the other as its fields are read.
void prefetch_fields(const udb_record& row) {
  constexpr size_t kLine = 64;
  for (const udb_field* field : row) {
    if (field == nullptr) continue;
    const char* at = reinterpret_cast<const char*>(field);
    for (size_t offset = 0; offset < sizeof(udb_field); offset += kLine)
      __builtin_prefetch(at + offset);
    __builtin_prefetch(at + sizeof(udb_field) - 1);
  }
}

// Whether the row may be larger than kBigRow: a bound on get_total_size
// that reads no text (a character counts two UTF-16 units at most), so that
// only rows near the limit pay for the exact count. types gets the type of
// every field (VT_EMPTY for a missing one).
bool may_be_big(const udb_record& row, std::vector<VARTYPE>& types) {
  types.resize(row.size());
  uint64_t bound = 0;
  bool missing = false;
  for (size_t f = 0; f < row.size(); ++f) {
    const udb_field* field = row[f];
    // get_total_size reports a missing field.
    missing = missing || field == nullptr;
    if (field != nullptr) __builtin_prefetch(field->get_name().data());
    const VARTYPE type = field != nullptr ? field->get_type() : VT_EMPTY;
    types[f] = type;
    if (type == VT_EMPTY) continue;
    if (type == VT_BSTR) {
      // The text is read next, by the character set check and the literal.
      __builtin_prefetch(field->src.bstrVal.str().data());
      bound += 2 * uint64_t{field->src.bstrVal.length()};
    } else {
      // get_size without asking for the type again: arrays count their
      // elements, everything else has its declared size.
      const VARTYPE held = field->src.vt;
      const bool array = held == VT_SAFEARRAY || held == VT_BLOB || held == (VT_ARRAY | VT_UI1);
      bound += array ? field->get_size() : field->size;
    }
  }
  return missing || bound > kBigRow;
}

// dmp_is_large for a field of the type, without measuring texts far below
// the limit.
bool is_large(const udb_field& field, VARTYPE type) {
  if (type == VT_BSTR) {
    if (2 * field.src.bstrVal.length() <= dmp_large_value_size) return false;
  } else if (type != VT_BLOB && type != (VT_ARRAY | VT_UI1)) {
    return false;
  }
  return dmp_is_large(field);
}

}  // namespace

void dmp_recordset::append_record(udb_record& row) {
  tk_log_message(tk_log_detail, "dmp_recordset::append_record");
  m_unheld.start_row();
  prefetch_fields(row);
  bool alone = !m_fast_insert;
  // A row within kBigRow holds no value of dmp_large_value_size.
  static_assert(kBigRow < dmp_large_value_size);
  m_may_hold_large = may_be_big(row, m_field_types);
  if (m_may_hold_large) {
    const uint32_t size = row.get_total_size();
    tk_log_message(tk_log_detail, "record size=%u", size);
    if (size > kBigRow) {
      tk_log_message(tk_log_user, "Row is too big (%u bytes), swtich to slow_append", size);
      alone = true;
    }
  }
  if (alone) {
    // The rows before it come first.
    if (!m_append_buffer.empty()) write_append_buffer();
    slow_append(row);
  } else {
    fast_append(row);
  }
  ++m_row_count;
  m_unheld.tell(on_value_nulled);
}

void dmp_recordset::match_fields(const udb_record& row) {
  bool same = m_matched_names.size() == row.size();
  for (size_t f = 0; same && f < row.size(); ++f)
    same = row[f] != nullptr && udb_same_name(row[f]->get_name(), m_matched_names[f]);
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

const udb_field* dmp_recordset::matched_field(const udb_record& row, size_t i) const {
  const long f = m_field_of_column[i];
  return f >= 0 ? row[static_cast<size_t>(f)] : nullptr;
}

void dmp_recordset::cells_by_column(const udb_record& row) {
  match_fields(row);
  m_cell_count = 0;
  for (size_t i = 0; i < m_columns.size(); ++i) {
    const udb_field* field = matched_field(row, i);
    if (field == nullptr) {
      tk_log_wmessage(tk_log_detail, L"Field %s not found", m_columns[i].source_name.c_str());
      throw structure_error();
    }
    add_cell({i, field, m_field_types[static_cast<size_t>(m_field_of_column[i])]});
  }
}

void dmp_recordset::cells_by_field(const udb_record& row) {
  tk_log_message(tk_log_detail, "Size of record is less than size of schema");
  m_cell_count = 0;
  for (size_t f = 0; f < row.size(); ++f) {
    const udb_field* field = row[f];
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
    add_cell({column, field, m_field_types[f]});
  }
}

void dmp_recordset::hold_values() {
  for (size_t i = 0; i < m_cell_count; ++i) {
    cell& c = m_cells[i];
    const t_ftd& column = *m_columns[c.column].definition;
    // The field is the appended row's own, which is not const.
    c.type = m_unheld.hold(const_cast<udb_field&>(*c.field), c.type, column, !column.b_not_null);
  }
}

void dmp_recordset::check_charsets() const {
  if (!m_charsets_checked) return;
  std::string lost;
  for (const cell& c : cells()) {
    if (c.type != VT_BSTR) continue;
    const std::wstring& text = c.field->src.bstrVal.str();
    if (!m_columns[c.column].check.may_lack(text)) continue;
    const std::optional<wchar_t> lacking = m_columns[c.column].check.first_lacking(text);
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

const std::string& dmp_recordset::statement_head() {
  const std::span<const cell> row = cells();
  bool same = m_head_columns.size() == row.size() && !m_head.empty();
  for (size_t i = 0; same && i < row.size(); ++i) same = m_head_columns[i] == row[i].column;
  if (same) return m_head;
  m_head_columns.clear();
  m_head = "INSERT INTO " + m_quoted_table + "(";
  for (size_t i = 0; i < row.size(); ++i) {
    if (i > 0) m_head += ", ";
    m_head += m_columns[row[i].column].quoted_name;
    m_head_columns.push_back(row[i].column);
  }
  m_head += ")";
  return m_head;
}

void dmp_recordset::append_literals(std::string& text) {
  m_large.clear();
  const size_t from = text.size();
  sql_literal_buffer out(text);
  for (size_t i = 0; i < m_cell_count; ++i) {
    if (i > 0) out.append(", ");
    const cell& c = m_cells[i];
    if (m_may_hold_large && is_large(*c.field, c.type)) {
      m_large.push_back({out.size(), i});
    } else {
      put_fld_str(out, *c.field, c.type, *m_columns[c.column].definition);
    }
  }
  out.flush();
  if (!out.may_hold_carriage_return()) return;
  // Rare: the literals take their CRs as a script holds them (the
  // separators between them hold none).
  dmp_escape_carriage_returns(text, from, m_large);
}

void dmp_recordset::write_row() {
  size_t written = 0;
  for (const auto& [at, i] : m_large) {
    m_output.write(std::string_view(m_row).substr(written, at - written));
    dmp_write_large(m_output, *m_cells[i].field, *m_columns[m_cells[i].column].definition);
    written = at;
  }
  m_output.write(std::string_view(m_row).substr(written));
}

void dmp_recordset::choose_cells(const udb_record& row) {
  // Everything that can refuse the row is settled before its first byte.
  if (row.size() < m_columns.size()) {
    cells_by_field(row);
  } else {
    cells_by_column(row);
  }
  hold_values();
  check_charsets();
}

void dmp_recordset::write_alone() {
  statement_head();
  m_row.clear();
  m_row += " \nVALUES (";
  append_literals(m_row);
  m_row += ");";
  m_row += m_options.line_break();
  m_output.write(m_head);
  write_row();
}

void dmp_recordset::slow_append(udb_record& row) {
  tk_log_message(tk_log_detail, "dmp_recordset::slow_append");
  choose_cells(row);
  write_alone();
}

bool dmp_recordset::fits_open_statement() const {
  if (m_working.size() != m_cell_count) return false;
  for (size_t i = 0; i < m_cell_count; ++i)
    if (m_working[i] != m_cells[i].column) return false;
  return true;
}

void dmp_recordset::fast_append(udb_record& row) {
  tk_log_message(tk_log_detail, "dmp_recordset::fast_append");
  // The same columns and the same refusals as a statement of its own.
  choose_cells(row);
  if (!m_append_buffer.empty() && !fits_open_statement()) write_append_buffer();
  // A large value is streamed, never held in a statement being built.
  const auto large = [](const cell& c) { return is_large(*c.field, c.type); };
  if (m_may_hold_large && std::any_of(cells().begin(), cells().end(), large)) {
    if (!m_append_buffer.empty()) write_append_buffer();
    write_alone();
    return;
  }
  tk_log_message(tk_log_detail, "*** FAST INSERT MODE ***");
  // The row's literals go straight into the open statement; a row that
  // takes it past the limit moves on to the next one.
  const size_t before = m_append_buffer.size();
  if (before == 0) {
    open_statement();
  } else {
    m_append_buffer += ", (";
  }
  const size_t start = m_append_buffer.size();
  try {
    append_literals(m_append_buffer);
  } catch (...) {
    // The statement keeps only whole rows.
    m_append_buffer.resize(before);
    throw;
  }
  m_append_buffer += ')';
  if (before == 0 || m_append_buffer.size() <= kStatementLimit) return;
  m_row.assign(m_append_buffer, start);
  m_append_buffer.resize(before);
  write_append_buffer();
  tk_log_message(tk_log_detail, "Cleaning append_buffer...");
  open_statement();
  m_append_buffer += m_row;
}

void dmp_recordset::open_statement() {
  tk_log_message(tk_log_detail, "Initialize new query...");
  // Room for a whole statement at once, kept for the table's later ones.
  m_append_buffer.reserve(kStatementCapacity);
  m_append_buffer += statement_head();
  m_append_buffer += " VALUES(";
  m_working.clear();
  for (const cell& c : cells()) m_working.push_back(c.column);
}
