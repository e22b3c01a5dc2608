// Paged reading of live tables and queries.
#include "SQL/sql_recordset.h"

#include <cwctype>

#include "SQL/sql_charset_width.h"
#include "SQL/sql_engine.h"
#include "SQL/sql_record.h"
#include "SQL/sql_vartype.h"
#include "TK/tk_assert.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"

namespace {

constexpr VARTYPE kByteArray = VT_ARRAY | VT_UI1;

// The reserved code a column type gives its definition.
uint32_t reserved_code(const MYSQL_FIELD& field) {
  switch (field.type) {
    case MYSQL_TYPE_DATETIME:
      return 1;
    case MYSQL_TYPE_DATE:
      return 2;
    case MYSQL_TYPE_TIME:
      return 3;
    case MYSQL_TYPE_LONGLONG:
      return (field.flags & UNSIGNED_FLAG) != 0 ? 2 : 1;
    case MYSQL_TYPE_GEOMETRY:
      return 2;
    default:
      return 0;
  }
}

// The declared size of a column: characters for text (the server reports
// bytes of its character set), the reported length otherwise.
int32_t column_size(const MYSQL_FIELD& field, VARTYPE type) {
  unsigned long length = field.length;
  if (type == VT_BSTR && field.charsetnr != sql_binary_charset_number)
    length = sql_result_characters(length, field.charsetnr).value_or(length);
  return length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
}

// A count as the server writes it: decimal digits only.
int64_t parse_count(const std::wstring& text) {
  if (text.empty() || text.size() > 18) return -1;
  int64_t value = 0;
  for (const wchar_t c : text) {
    if (c < L'0' || c > L'9') return -1;
    value = value * 10 + (c - L'0');
  }
  return value;
}

}  // namespace

sql_recordset::sql_recordset(sql_database* database, const std::wstring& name,
                             std::vector<udb_relationship>* relationships, bool just_created)
    : udb_recordset(database, name, true), m_relationships(relationships) {
  tk_log_message(tk_log_trace, "sql_recordset::sql_recordset1");
  initialize(just_created);
}

sql_recordset::sql_recordset(sql_database* database, const std::wstring& name,
                             const std::wstring& query,
                             std::vector<udb_relationship>* relationships)
    : udb_recordset(database, name, query, true), m_relationships(relationships) {
  tk_log_message(tk_log_trace, "sql_recordset::sql_recordset2");
  initialize();
}

sql_recordset::~sql_recordset() {
  tk_log_message(tk_log_trace, "sql_recordset::dtor");
  clean();
  m_schema.clear();
}

sql_database& sql_recordset::database() const { return *static_cast<sql_database*>(m_database); }

void sql_recordset::clean() {
  tk_log_message(tk_log_detail, "sql_recordset::clean");
  for (auto& slot : m_page) slot.reset();
}

void sql_recordset::append_record(udb_record&) {
  tk_log_message(tk_log_trace, "sql_recordset::append_record");
  throw tk_mail_assertion("sql_recs", 250);
}

udb_record* sql_recordset::get_item1() { return m_page[m_page_index].get(); }

bool sql_recordset::is_eof() {
  if (m_record_count >= 0 && m_position >= static_cast<uint64_t>(m_record_count)) return true;
  return !m_page[m_page_index];
}

void sql_recordset::initialize(bool just_created) {
  const bool blob_to_text = sql_engine::ptr()->is_blob_to_text();
  tk_log_message(tk_log_trace, "sql_recordset::initialize");
  tk_log_message(tk_log_trace, "is_blob_to_text=%d", blob_to_text ? 1 : 0);
  clean();
  m_record_count = just_created ? 0 : get_rec_count();
  const bool table = !is_query();
  const std::wstring source = table ? m_name : m_query;
  std::wstring select;
  {
    // Only the column descriptions: the first page is read once the
    // geometry columns are known.
    const sql_database::sql_limited_query columns(database(), source, 0, 0, !table);
    select = read_columns(columns);
  }
  if (table && m_has_geometry) m_query = select;
  if (just_created) {
    // No rows: the last auto_number value is none.
    if (!m_auto_number.empty()) m_schema.n_auto_number = 0;
    return;
  }
  load_page(0, true);
  if (!table) {
    tk_log_message(tk_log_trace, "It's a SQL-query, nothing to do anymore");
    return;
  }
  if (!m_auto_number.empty()) read_auto_number(m_auto_number);
  tk_log_message(tk_log_trace, "sql_recordset::initialize - END");
}

std::wstring sql_recordset::read_columns(const sql_database::sql_limited_query& columns) {
  const bool blob_to_text = sql_engine::ptr()->is_blob_to_text();
  const MYSQL_FIELD* fields = columns.get_fields();
  const unsigned count = fields != nullptr ? columns.get_field_count() : 0;
  std::wstring select = L"SELECT ";
  std::wstring auto_number;
  for (unsigned i = 0; i < count; ++i) {
    const MYSQL_FIELD& field = fields[i];
    tk_log_message(tk_log_detail, "Processing field #%d", static_cast<int>(i + 1));
    if (i > 0) select += L",";
    const std::wstring name = tk_utf8_to_ucs2(field.name != nullptr ? field.name : "");
    if (field.type == MYSQL_TYPE_GEOMETRY) {
      tk_log_message(tk_log_trace, "Got MYSQL_TYPE_GEOMETRY");
      select += L"ST_AsText(" + sql_engine::quote_name(name) + L") as ";
      m_has_geometry = true;
    }
    select += sql_engine::quote_name(name);
    tk_log_message(tk_log_detail, "GOT FIELD: name=%s, type=%d, size=%d, flags=%d",
                   field.name != nullptr ? field.name : "", static_cast<int>(field.type),
                   static_cast<int>(field.length), static_cast<int>(field.flags));
    VARTYPE type = get_vartype(field.type, field.flags);
    const bool binary = (field.flags & BINARY_FLAG) != 0;
    if ((type == VT_BLOB || type == kByteArray) && (blob_to_text || !binary)) {
      tk_log_message(tk_log_detail, "Change type from BLOB to TEXT");
      type = VT_BSTR;
    }
    auto column = std::make_unique<t_ftd>(column_size(field, type), name, type,
                                          (field.flags & NOT_NULL_FLAG) != 0,
                                          (field.flags & AUTO_INCREMENT_FLAG) != 0, ole_variant(),
                                          reserved_code(field), std::wstring());
    if (column->b_auto_number) {
      tk_log_wmessage(tk_log_trace, L"Got auto_number column: '%s'", name.c_str());
      auto_number = name;
    }
    if (type != VT_BSTR &&
        (field.type == MYSQL_TYPE_DECIMAL || field.type == MYSQL_TYPE_NEWDECIMAL)) {
      tk_log_message(tk_log_detail, "Scale/precision: (%d,%d)", static_cast<int>(field.decimals),
                     static_cast<int>(field.length));
      // The length counts the sign (not for UNSIGNED) and the point.
      const auto length = static_cast<int32_t>(field.length);
      const int32_t sign = (field.flags & UNSIGNED_FLAG) != 0 ? 0 : 1;
      column->scale = static_cast<int32_t>(field.decimals);
      column->precision = length - sign - (field.decimals != 0 ? 1 : 0);
    }
    m_schema.push_back(column.get());
    m_columns.push_back(std::move(column));
    m_wire_types.push_back({field.type, field.charsetnr, field.length, field.decimals});
  }
  m_auto_number = auto_number;
  select += L" FROM " + sql_engine::quote_name(m_name);
  tk_log_wmessage(tk_log_trace, L"local_select_qry=%s", select.c_str());
  return select;
}

void sql_recordset::read_auto_number(const std::wstring& column) {
  tk_log_wmessage(tk_log_trace, L"Refining auto_number '%s' (last value)", column.c_str());
  const std::wstring statement = L"select max( " + sql_engine::quote_name(column) + L") from " +
                                 sql_engine::quote_name(m_name);
  tk_log_wmessage(tk_log_trace, L"auto_number query=%s", statement.c_str());
  try {
    const std::unique_ptr<udb_recordset> rows = database().query(statement);
    int32_t last = 0;
    if (rows) {
      rows->reset();
      if (!rows->is_eof() && !rows->get_item1()->empty()) last = (*rows->get_item1())[0]->to_long();
    }
    m_schema.n_auto_number = last;
    tk_log_message(tk_log_trace, "got last value=%d", last);
  } catch (const tk_exception& e) {
    tk_log_message(tk_log_user, "Failed to extract last value for auto_number column");
    tk_log_message(tk_log_trace, "ERROR: %s", e.what());
  }
}

int64_t sql_recordset::get_rec_count() {
  tk_log_message(tk_log_trace, "sql_recordset::get_rec_count");
  std::wstring statement;
  if (is_query()) {
    statement = L"SELECT COUNT(*) FROM (" + m_query + L") as query";
  } else {
    const bool old = sql_engine::ptr()->is_old_version();
    statement = L"SELECT COUNT(*) FROM " + (old ? m_name : sql_engine::quote_name(m_name));
  }
  int64_t count = -1;
  const std::unique_ptr<udb_recordset> rows = database().query(statement);
  if (rows) {
    rows->reset();
    if (!rows->is_eof() && !rows->get_item1()->empty())
      count = parse_count((*rows->get_item1())[0]->to_wstring());
  }
  tk_log_message(tk_log_trace, "sql_recordset::get_rec_count - END (result=%d)",
                 static_cast<int>(count));
  return count;
}

void sql_recordset::load_page(uint32_t first, bool by_schema) {
  sql_database::sql_limited_query page(database(), is_query() ? m_query : m_name, first,
                                       static_cast<uint32_t>(sql_database::page_rows), is_query());
  page.store_to(&m_page, by_schema ? &m_schema : nullptr);
}

void sql_recordset::next() {
  tk_log_message(tk_log_detail, "sql_recordset::next");
  if (m_page_index + 1 < sql_database::page_rows) {
    ++m_page_index;
  } else {
    clean();
    load_page(m_position + 1, !is_query());
    m_page_index = 0;
  }
  ++m_position;
}

void sql_recordset::prev() {
  tk_log_message(tk_log_detail, "sql_recordset::prev");
  if (m_position == 0) return;
  if (m_page_index > 0) --m_page_index;
  --m_position;
}

void sql_recordset::reset() {
  tk_log_message(tk_log_trace, "sql_recordset::reset");
  m_position = 0;
  m_page_index = 0;
  m_record_count = get_rec_count();
  load_page(0, !is_query());
}
