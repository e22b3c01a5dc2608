// The live database's statement runners and the prepared statement that
// sends very large values in pieces.
#include <algorithm>
#include <vector>

#include "SQL/sql_client_seams.h"
#include "SQL/sql_database.h"
#include "SQL/sql_exception.h"
#include "SQL/sql_field_text.h"
#include "SQL/sql_tmp_recordset.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"

namespace {

// Each piece travels as a packet of its own, and a packet may not exceed the server's
// max_allowed_packet.
constexpr size_t kPieceBytes = 0x20000;

// Closes the prepared statement on every way out of prepared_statement, thrown errors included.
// unique_ptr does not call it for a null handle.
struct statement_closer {
  void operator()(MYSQL_STMT* statement) const { mysql_stmt_close(statement); }
};
using statement_handle = std::unique_ptr<MYSQL_STMT, statement_closer>;

// The types must match exactly; VT_ARRAY | VT_UI1 is an array of bytes. A value of another type is
// sent as text.
bool is_binary(VARTYPE type) {
  return type == VT_BLOB || type == VT_BLOB_OBJECT || type == (VT_ARRAY | VT_UI1);
}

// The bytes a large value sends: a binary value's own, a text's UTF-8.
std::string value_bytes(const udb_field& field) {
  if (!is_binary(field.get_type())) return tk_ucs2_to_utf8(field.to_wstring());
  const uint8_t* bytes = nullptr;
  // Handed to get_bytes as storage the returned pointer may refer to, so it has to live until the
  // bytes are copied into the result.
  std::string holder;
  const size_t count = field.get_bytes(&bytes, holder);
  // With a count of zero the pointer may still be null, and a string must not be built from it.
  return count == 0 ? std::string() : std::string(reinterpret_cast<const char*>(bytes), count);
}

// A replacement set in sql_seams runs instead of the library call. Either way zero means success,
// which is what prepared_statement tests.
my_bool bind_param(MYSQL_STMT* statement, MYSQL_BIND* binds) {
  const sql_client_seams& seams = sql_seams();
  return seams.bind_param ? seams.bind_param(statement, binds)
                          : mysql_stmt_bind_param(statement, binds);
}

my_bool send_long_data(MYSQL_STMT* statement, unsigned parameter, const char* data,
                       unsigned long length) {
  const sql_client_seams& seams = sql_seams();
  return seams.send_long_data ? seams.send_long_data(statement, parameter, data, length)
                              : mysql_stmt_send_long_data(statement, parameter, data, length);
}

}  // namespace

// Passing the length lets zero bytes through. Nothing is thrown: a failure stays on the
// connection, where callers find it with mysql_errno.
int sql_database::send(const std::string& statement) {
  const std::string sent = sql_seam_statement(statement);
  return mysql_real_query(m_connection, sent.data(), sent.size());
}

sql_result sql_database::do_query2(const std::wstring& statement) {
  tk_log_wmessage(tk_log_detail, L"sql_database::do_query2(%s)", statement.c_str());
  // The return value can be ignored: after a failed send mysql_use_result gives null and the error
  // stays on the connection for the caller to check.
  send(tk_ucs2_to_utf8(statement));
  return sql_result(mysql_use_result(m_connection));
}

std::unique_ptr<udb_recordset> sql_database::query(const std::wstring& statement) {
  tk_log_wmessage(tk_log_trace, L"sql_database::query(%s)", statement.c_str());
  sql_result result = do_query2(statement);
  // The error number decides, because a null result stands for a refusal as well as for a
  // statement without rows.
  if (mysql_errno(m_connection) != 0) {
    tk_log_wmessage(tk_log_user, L"QUERY=%s", statement.c_str());
    throw sql_exception(m_connection);
  }
  if (!result) return nullptr;
  // Ownership moves to the recordset. Its rows are still arriving from the server, so the
  // connection is busy until they are read or the recordset is destroyed.
  return std::make_unique<sql_tmp_recordset>(result.release(), m_connection);
}

void sql_database::query_append(const std::string& statement) {
  tk_log_message(tk_log_trace, "sql_database::query_append(q_len=%d)",
                 static_cast<int>(statement.size()));
  tk_log_message(tk_log_detail, "(%s)", statement.c_str());
  tk_log_message(tk_log_detail, "sql_database::do_query1(%s)", statement.c_str());
  send(statement);
  // Takes a result nobody wants so that its release reads off any remaining rows; left pending,
  // they would make the next statement fail as out of sync.
  const sql_result result(mysql_use_result(m_connection));
  if (mysql_errno(m_connection) != 0) {
    tk_log_message(tk_log_user, "QUERY=%s", statement.c_str());
    throw sql_exception(m_connection);
  }
}

void sql_database::start_query(const std::string& statement) {
  tk_log_message(tk_log_detail, "sql_database::start_query(%s)", statement.c_str());
  const std::string sent = sql_seam_statement(statement);
  // Returns without waiting for the server. A failed send is only remembered here, and
  // finish_query must follow to report it.
  m_start_failed = mysql_send_query(m_connection, sent.data(), sent.size()) != 0;
}

void sql_database::finish_query() {
  // A failed send left its error on the connection; there is no answer.
  const bool refused = m_start_failed || mysql_read_query_result(m_connection) != 0;
  // Cleared before the throw, so one failed send does not make the next start_query and
  // finish_query pair fail.
  m_start_failed = false;
  if (refused) throw sql_exception(m_connection);
}

bool sql_database::execute(const std::wstring& statement) {
  tk_log_wmessage(tk_log_trace, L"sql_database::query(%s)", statement.c_str());
  const bool accepted = send(tk_ucs2_to_utf8(statement)) == 0;
  // Held only to be freed, which readies the connection for the next statement.
  const sql_result result(mysql_use_result(m_connection));
  return accepted;
}

// The order is fixed: prepare, bind every parameter, send the pieces, execute. The client library
// accepts long data only for parameters already bound.
void sql_database::prepared_statement(const std::string& statement,
                                      std::span<const udb_field* const> values,
                                      uint32_t parameter_count) {
  tk_log_message(tk_log_detail, "sql_database::prepared_statement(%s, %d)", statement.c_str(),
                 static_cast<int>(parameter_count));
  const statement_handle handle(mysql_stmt_init(m_connection));
  if (!handle) throw sql_prep_stmt_failed_exception();
  const std::string sent = sql_seam_statement(statement);
  if (mysql_stmt_prepare(handle.get(), sent.data(), sent.size()) != 0) {
    tk_log_message(tk_log_trace, "mysql_stmt_prepare failed: error=%s",
                   mysql_stmt_error(handle.get()));
    // Errors of a prepared statement are read from its handle, not from the connection. The code
    // below relies on this call not returning.
    sql_throw_statement_failure(handle.get());
  }

  // Parameters without a large value are NULL rather than unread buffers.
  std::vector<MYSQL_BIND> binds(parameter_count);
  for (MYSQL_BIND& bind : binds) bind.buffer_type = MYSQL_TYPE_NULL;
  // Sized once and never grown, because the binds keep pointers to its elements; moving them would
  // leave those pointers dangling.
  std::vector<unsigned long> lengths(parameter_count);
  std::vector<const udb_field*> bound;
  for (size_t i = 0; i < values.size(); ++i) {
    const udb_field& field = *values[i];
    // A skipped value uses up no parameter. With values small, large, small, large, the large ones
    // become parameters 0 and 1, so the index in bound is the parameter number, not the position
    // in values.
    if (!sql_is_bound_value(field)) {
      tk_log_message(tk_log_detail, "Field #%d is not supposed to be bound", static_cast<int>(i));
      continue;
    }
    // Checked before binds is indexed, so a surplus large value throws instead of reaching past
    // the last parameter.
    if (bound.size() == parameter_count) {
      tk_log_message(tk_log_trace, "Binding failed: error=%s", "more large values than parameters");
      throw sql_prep_stmt_failed_exception();
    }
    tk_log_message(tk_log_detail, "Binding field #%d", static_cast<int>(i));
    MYSQL_BIND& bind = binds[bound.size()];
    // No buffer is set: the data comes through send_long_data, for text as well as for binary
    // values.
    bind.buffer_type = MYSQL_TYPE_BLOB;
    bind.length = &lengths[bound.size()];
    bound.push_back(&field);
  }
  if (bind_param(handle.get(), binds.data()) != 0) {
    tk_log_message(tk_log_trace, "Binding failed: error=%s", mysql_stmt_error(handle.get()));
    sql_throw_statement_failure(handle.get());
  }

  for (size_t k = 0; k < bound.size(); ++k) {
    // Converted one at a time inside the loop, so only a single converted copy of a very large
    // value is in memory.
    const std::string bytes = value_bytes(*bound[k]);
    tk_log_message(tk_log_detail, "Reading field #%d (size=%d)", static_cast<int>(k),
                   static_cast<int>(bytes.size()));
    // A value of 300,000 bytes goes out in three pieces, from positions 0, 131,072 and 262,144,
    // the last one 37,856 bytes long. The server joins them in the order sent.
    for (size_t position = 0; position < bytes.size(); position += kPieceBytes) {
      const size_t length = std::min(kPieceBytes, bytes.size() - position);
      tk_log_message(tk_log_detail, "prepared_statement: pos=%d", static_cast<int>(position));
      if (send_long_data(handle.get(), static_cast<unsigned>(k), bytes.data() + position, length) !=
          0) {
        tk_log_message(tk_log_trace, "mysql_stmt_send_long_data failed (pos=%d, res=%d, error=%s)",
                       static_cast<int>(position), static_cast<int>(length),
                       mysql_stmt_error(handle.get()));
        sql_throw_statement_failure(handle.get());
      }
    }
  }

  if (mysql_stmt_execute(handle.get()) != 0) {
    tk_log_message(tk_log_user, "QUERY=%s", statement.c_str());
    tk_log_message(tk_log_user, "mysql_stmt_execute failed: error=%s",
                   mysql_stmt_error(handle.get()));
    tk_log_message(tk_log_user, "row size=%d", static_cast<int>(udb_total_size(values)));
    // The exception takes text and number from the handle while it is still open; the handle
    // closes as the exception leaves.
    throw sql_exception(mysql_stmt_error(handle.get()), mysql_stmt_errno(handle.get()));
  }
}
