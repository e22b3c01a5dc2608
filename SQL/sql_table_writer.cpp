// Writing rows into a live table: one statement per row, or many rows per
// statement while batches are on (sql_table_batches.cpp).
//
// Each statement is built once, in one UTF-8 buffer, and its length (with
// the bytes of the values bound to a prepared statement) is compared with
// the server's max_allowed_packet before it is sent: a statement the server
// would refuse by dropping the connection fails alone, as a row error.
#include <algorithm>
#include <vector>

#include "SQL/sql_database.h"
#include "SQL/sql_engine.h"
#include "SQL/sql_field_finder.h"
#include "SQL/sql_field_text.h"
#include "SQL/sql_table.h"
#include "SQL/sql_value_fit.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"

namespace {

// Rows above this many bytes go as prepared statements.
constexpr uint32_t kLargeRow = 1000000;
// No server accepts a max_allowed_packet below this: shorter statements
// need no look at it.
constexpr size_t kSmallestPacket = 1024;
// The most a statement buffer reserves ahead; it grows past that if needed.
constexpr size_t kMaxReserve = 8u << 20;

const char kPacketError[] = "Row size exceeds 'max_allowed_packet'";

bool is_binary(VARTYPE type) {
  return type == VT_BLOB || type == VT_BLOB_OBJECT || type == (VT_ARRAY | VT_UI1);
}

// Bytes a bound value sends: a binary value's own, a text's UTF-8.
size_t bound_bytes(const udb_field& field) {
  if (is_binary(field.get_type())) return field.get_size();
  size_t bytes = 0;
  for (const wchar_t c : field.to_wstring()) {
    const auto code = static_cast<uint32_t>(c);
    bytes += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
  }
  return bytes;
}

// A guess at the statement's length, to reserve its buffer once.
size_t estimate(const udb_record& row, size_t head) {
  size_t total = head + 16;
  for (const udb_field* field : row) {
    total += std::min<size_t>(field->get_size(), kMaxReserve) * 2 + 8;
    if (total > kMaxReserve) return kMaxReserve;
  }
  return total;
}

// Throws the packet error when the statement and its bound bytes would
// not fit the server's max_allowed_packet (one byte more for the command).
void check_packet(sql_engine& engine, size_t statement, size_t bound) {
  const size_t total = statement + bound + 1;
  if (total <= kSmallestPacket) return;
  const int32_t limit = engine.get_max_allowed_packet();
  tk_log_message(tk_log_trace, "get_max_allowed_packet=%d", static_cast<int>(limit));
  if (limit > 0 && total > static_cast<size_t>(limit)) {
    tk_log_message(tk_log_trace, "row_tot_size > max_allowed_packet");
    throw tk_exception(kPacketError, tk_continuable);
  }
}

}  // namespace

std::string sql_table::insert_head(const sql_row_match& match) const {
  const sql_engine& engine = live_database().engine();
  std::string head =
      (m_database->get_mode() & sql_database::mode_replace) != 0 ? "REPLACE INTO " : "INSERT INTO ";
  head += tk_ucs2_to_utf8(engine.is_old_version() ? m_name : sql_engine::quote_name(m_name));
  head += '(';
  head += match.fewer_fields ? match.versioned_columns : match.quoted_columns;
  head += ") VALUES ";
  return head;
}

sql_database& sql_table::live_database() const { return *static_cast<sql_database*>(m_database); }

void sql_table::hold_values(udb_record& row) {
  m_unheld.start_row();
  const sql_row_match* match = nullptr;
  try {
    match = &m_matcher->match(row, m_schema, &m_database->get_names_map(), m_name);
  } catch (const tk_exception&) {
    return;  // a row that does not fit the table: convert_record refuses it
  }
  for (const sql_row_match::pair& pair : match->pairs) {
    udb_field* field = row[pair.field];
    const t_ftd& column = *m_schema[pair.column];
    const bool refuses_null =
        pair.column < m_refuses_null.size() ? m_refuses_null[pair.column] : column.b_not_null;
    if (field != nullptr) m_unheld.hold(*field, field->get_type(), column, !refuses_null);
  }
}

void sql_table::append_record(udb_record& row) {
  tk_log_message(tk_log_trace, "sql_table::append_record");
  hold_values(row);
  convert_record(row);
  const uint32_t size = row.get_total_size();
  tk_log_message(tk_log_detail, "record size=%d", static_cast<int>(size));
  const bool large = size > kLargeRow;
  if (large)
    tk_log_message(tk_log_user, "Row is too big (%d bytes), swtich to slow_append",
                   static_cast<int>(size));
  if (m_outcomes != nullptr) {
    batch_append(row, large);
  } else {
    slow_append(row);
    count_written_rows(1);
  }
  m_unheld.tell(on_value_nulled);
}

void sql_table::slow_append(udb_record& row) {
  tk_log_message(tk_log_trace, "sql_table::slow_append");
  tk_log_message(tk_log_detail, "mysql_db.get_mode()=%d", static_cast<int>(m_database->get_mode()));
  const bool large = row.get_total_size() > kLargeRow;
  const sql_row_match& match =
      m_matcher->match(row, m_schema, &m_database->get_names_map(), m_name);

  std::string statement = insert_head(match);
  statement.reserve(estimate(row, statement.size()));
  statement += '(';
  std::vector<const udb_field*> bound;  // the row's fields, in statement order
  bound.reserve(match.pairs.size());
  uint32_t placeholders = 0;
  size_t bound_size = 0;
  for (size_t k = 0; k < match.pairs.size(); ++k) {
    udb_field* field = row[match.pairs[k].field];
    if (k > 0) statement += ", ";
    const std::string value = get_fld_append_str(field, m_schema[match.pairs[k].column], large);
    if (large && value == "?" && sql_is_bound_value(*field)) {
      ++placeholders;
      bound_size += bound_bytes(*field);
    }
    statement += value;
    bound.push_back(field);
  }
  statement += ')';
  tk_log_message(tk_log_detail, "Run SQL query: %s", statement.c_str());

  check_packet(live_database().engine(), statement.size(), bound_size);
  if (!large) {
    live_database().query_append(statement);
    return;
  }
  live_database().prepared_statement(statement, bound, placeholders);
}
