// The run's last step: the dump's foreign keys, recreated between the
// tables this run created.
//
// A key is handed to the destination with its tables' source names (the
// destination's name map turns them into the final ones) and its columns
// as the user's edits named them (the destination's column maps take them
// from there). A key that would reach a table the run did not create, or a
// column the user left out, is skipped with a line in the log: the user
// chose that, nothing was lost. A key that would reach a table whose
// conversion failed, or whose definition the reader could not read, is
// lost with it, and reported.
#include <optional>

#include "SQL/sql_exception.h"
#include "TK/error_handler.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "convertor/not_started_tables.h"
#include "convertor/run_state.h"
#include "convertor/wrenfeld_convertor.h"

namespace {

void log_skip(const udb_relationship& key, const std::wstring& reason) {
  tk_log_message(tk_log_user, "Foreign key '%s' skipped: %s", tk_ucs2_to_utf8(key.fk_name).c_str(),
                 tk_ucs2_to_utf8(reason).c_str());
}

}  // namespace

// The source columns of the parent's primary key; false, after reporting
// the key as lost, when the parent has none.
bool wrenfeld_convertor::primary_key_columns(udb_database& source, const udb_relationship& key,
                                             std::vector<std::wstring>& columns) {
  const std::unique_ptr<udb_recordset> parent = source.get_table(key.pk_table, 1);
  if (parent != nullptr) {
    for (const udb_index& index : parent->get_indexes()) {
      if (!index.primary) continue;
      columns = index.fields;
      return true;
    }
  }
  if (error_handler* handler = tk_singleton<error_handler>::get_if())
    handler->context = "Foreign key '" + tk_ucs2_to_utf8(key.fk_name) + "'";
  report(tk_exception("Cannot create foreign key: it names no columns of table '" +
                          tk_ucs2_to_utf8(key.pk_table) + "', which has no primary key.",
                      tk_continuable),
         false);
  return false;
}

// The key's own table is converted; the one it references failed, and
// the key (with the index that would have carried it) is lost.
void wrenfeld_convertor::report_key_of_failed_table(const udb_relationship& key) {
  if (error_handler* handler = tk_singleton<error_handler>::get_if())
    handler->context = tk_ucs2_to_utf8(key.fk_table);
  report(tk_exception(udb_key_lost_with_parent(key), tk_continuable), true);
}

void wrenfeld_convertor::convert_foreign_keys(run_state& state) {
  const std::vector<udb_relationship>& keys = state.source->get_relationships();
  if (keys.empty()) return;
  tk_log_message(tk_log_user, "Converting foreign keys");

  // The columns of one side of a key as the user's edits left them; empty
  // with the reason when one of them was left out.
  const auto edited_columns = [this](const std::wstring& table, std::vector<std::wstring>& columns,
                                     std::wstring& reason) {
    const sql_table_mutator* edits = get_table_mutator(table);
    if (edits == nullptr) return true;
    for (std::wstring& column : columns) {
      const auto* field = edits->get_field_mutator(column);
      if (field == nullptr) continue;
      if (field->status == udb_mutator_deleted) {
        reason = L"column '" + column + L"' of table '" + table + L"' was left out";
        return false;
      }
      column = field->new_name;
    }
    return true;
  };

  std::vector<udb_relationship> created;
  for (const udb_relationship& key : keys) {
    const std::wstring* missing = nullptr;
    for (const std::wstring* table : {&key.fk_table, &key.pk_table})
      if (missing == nullptr && state.created_tables.count(*table) == 0) missing = table;
    if (missing != nullptr) {
      if (missing == &key.pk_table && (state.failed_tables.count(key.pk_table) != 0 ||
                                       state.source->is_unreadable_table(key.pk_table)))
        report_key_of_failed_table(key);
      else
        log_skip(key, L"table '" + *missing + L"' was not created");
      continue;
    }
    udb_relationship edited = key;
    // "REFERENCES DEPT" without columns names the parent's primary key.
    if (edited.pk_fields.empty() && !primary_key_columns(*state.source, key, edited.pk_fields))
      continue;
    std::wstring reason;
    if (!edited_columns(key.fk_table, edited.fk_fields, reason) ||
        !edited_columns(key.pk_table, edited.pk_fields, reason)) {
      log_skip(key, reason);
      continue;
    }
    created.push_back(std::move(edited));
  }
  if (created.empty()) return;

  udb_database& destination = *state.destination;
  const size_t failures_before = destination.get_item_failures();
  try {
    destination.create_relationships(created);
  } catch (const tk_exception& failure) {
    if (!sql_is_connection_lost(failure)) throw;
    run_keys_lost lost;
    lost.total = created.size();
    for (size_t i = destination.get_items_finished(); i < created.size(); ++i) {
      const udb_relationship& key = created[i];
      lost.not_created.push_back(key.fk_name.empty() ? L"(unnamed) of " + key.fk_table
                                                     : key.fk_name);
    }
    throw lost;
  }
  if (destination.get_item_failures() != failures_before) m_reported = true;
}

void wrenfeld_convertor::report_lost_keys(const std::vector<std::wstring>& not_created,
                                          size_t total) {
  if (error_handler* handler = tk_singleton<error_handler>::get_if()) handler->context.clear();
  report(tk_exception("Lost connection to the MySQL server while creating the foreign keys: " +
                          std::to_string(not_created.size()) + " of " + std::to_string(total) +
                          " were not created: " + quoted_names_text(not_created, 0) +
                          ". The tables and their rows are written.",
                      tk_continuable),
         true);
}
