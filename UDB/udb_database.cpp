// The database base: table-name list, index and statement plumbing.
#include "UDB/udb_database.h"

#include "TK/error_handler.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"

udb_database::udb_database(const std::wstring& name, int32_t mode, bool case_sensitive)
    : m_mode(mode), m_name(name), m_case_sensitive(case_sensitive) {
  tk_log_wmessage(tk_log_trace, L"udb_database::ctor(%s,%d)", name.c_str(), static_cast<int>(mode));
}

udb_database::~udb_database() { tk_log_message(tk_log_trace, "udb_database::dtor"); }

std::unique_ptr<udb_recordset> udb_database::create_table(const std::wstring&,
                                                          const std::vector<std::wstring>&,
                                                          const udb_schema&, const udb_indexes&) {
  tk_log_message(tk_log_trace, "udb_database::create_table(partition)");
  throw tk_mail_assertion("udb_db", 50);
}

void udb_database::create_index(const std::wstring&, int, const udb_index&) {}

void udb_database::create_indexes(const std::wstring& table, int option,
                                  const udb_indexes& indexes) {
  tk_log_wmessage(tk_log_trace, L"udb_database::create_indexes(%s)", table.c_str());
  tk_log_message(tk_log_detail, "idxs.size=%d", static_cast<int>(indexes.size()));
  for (const udb_index& index : indexes) create_index(table, option, index);
  tk_log_wmessage(tk_log_detail, L"udb_database::create_indexes - at the END");
}

void udb_database::create_views(const query_list&) {}

void udb_database::delete_fk(const udb_relationship&) {}

void udb_database::delete_idx(const std::wstring&, const udb_index&) {}

void udb_database::report_item_failure(const std::string& context, const tk_exception& failure) {
  ++m_item_failures;
  error_handler* handler = tk_singleton<error_handler>::get_if();
  if (handler == nullptr) {
    tk_log_message(tk_log_user, "%s: %s", context.c_str(), failure.what());
    return;
  }
  handler->context = context;
  handler->handle(failure, false);
}

long udb_database::find_table(const std::wstring& name, bool trace) const {
  const long position = m_table_names.find(name, m_case_sensitive);
  if (trace) tk_log_wmessage(tk_log_trace, L"Table '%s' at %ld", name.c_str(), position);
  return position;
}

bool udb_database::delete_tab(const std::wstring& name) {
  tk_log_wmessage(tk_log_trace, L"udb_database::delete_tab(%s)", name.c_str());
  const long position = find_table(name, false);
  if (position < 0) {
    tk_log_message(tk_log_trace, "Table not found!");
    return false;
  }
  m_table_names.erase(static_cast<size_t>(position));
  return true;
}

void udb_database::empty_table(const std::wstring& name) {
  tk_log_wmessage(tk_log_trace, L"udb_database::empty_table(%s)", name.c_str());
  query(L"delete from " + name);
}

void udb_database::get_queries(std::vector<std::wstring>& names) { names.clear(); }

std::unique_ptr<udb_recordset> udb_database::query(const std::wstring&) {
  throw tk_mail_assertion("udb_db", 111);
}

void udb_database::create_relationships(const std::vector<udb_relationship>&) {}

const std::vector<std::wstring>& udb_database::get_table_names() const {
  return m_table_names.names();
}

bool udb_database::is_table_exist(const std::wstring& name) const {
  tk_log_wmessage(tk_log_trace, L"udb_database::is_table_exist(%s,case_sensitive=%d)", name.c_str(),
                  static_cast<int>(m_case_sensitive));
  if (m_table_names.empty()) tk_log_message(tk_log_trace, "Tables list is EMPTY!");
  if (find_table(name, true) >= 0) {
    tk_log_message(tk_log_detail, "table exists");
    return true;
  }
  tk_log_message(tk_log_detail, "table not found");
  return false;
}

void udb_database::add_relationships(const std::vector<udb_relationship>& relationships) {
  // Inserting a vector into itself would read moved storage.
  if (&relationships == &m_relationships) {
    const std::vector<udb_relationship> copy = relationships;
    m_relationships.insert(m_relationships.end(), copy.begin(), copy.end());
    return;
  }
  m_relationships.insert(m_relationships.end(), relationships.begin(), relationships.end());
}
