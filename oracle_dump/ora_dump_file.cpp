// The opened dump as a database.
#include "oracle_dump/ora_dump_file.h"

#include <stdexcept>

#include "TK/tk_exception.h"
#include "TK/tk_format.h"
#include "TK/tk_log.h"
#include "oracle_dump/ora_dump_table.h"

namespace {

long long ll(int64_t value) { return static_cast<long long>(value); }

}  // namespace

ora_dump_file::ora_dump_file(std::unique_ptr<ora_dump_file_context> context)
    : udb_database(std::wstring(), 1, false), m_context(std::move(context)) {
  tk_log_message(tk_log_trace, "ora_dump_file::ora_dump_file(...)");
  const auto* indices = m_context->m_pmap_indices.get();
  if (indices != nullptr && !indices->empty()) {
    tk_log_message(tk_log_detail, "m_pmap_indices.size=%d", static_cast<int>(indices->size()));
    tk_log_message(tk_log_detail, "m_pmap_indices[0].size=%d",
                   static_cast<int>(indices->begin()->second.size()));
  }
  tk_log_message(tk_log_detail, "ora_dump_file::ctor - loading sequences");
  m_sequences = m_context->m_sequences;
  m_case_sensitive = false;
  init();
}

ora_dump_file::~ora_dump_file() { tk_log_message(tk_log_trace, "ora_dump_file::~ora_dump_file()"); }

int64_t ora_dump_file::dump_size() const {
  dump_stream* stream = m_context->m_stream.get();
  if (stream == nullptr) return 0;
  stream->clear();
  const auto end = stream->rdbuf()->pubseekoff(0, std::ios_base::end, std::ios_base::in);
  return static_cast<int64_t>(end);
}

void ora_dump_file::save_cache() {
  // A damaged dump leaves no cache: the next opening must scan it again to
  // report the damage again.
  const int64_t size = dump_size();
  if (m_context->m_pmap_tables == nullptr || size <= 0 || !get_read_faults().empty()) return;
  try {
    m_context->save(size);
  } catch (const tk_exception& failure) {
    // The cache is only a shortcut for the next opening: losing it is no
    // error.
    tk_log_message(tk_log_user, "Failed to save the cache file: %s", failure.what());
  } catch (const std::runtime_error& failure) {
    tk_log_message(tk_log_user, "Failed to save the cache file: %s", failure.what());
  }
}

void ora_dump_file::init() {
  tk_log_message(tk_log_trace, "ora_dump_file::init");
  const auto* catalogue = m_context->m_pmap_tables.get();
  if (catalogue == nullptr) return;
  m_table_names.clear();
  for (const auto& [name, table] : *catalogue) {
    if (is_job_table(name)) continue;
    m_table_names.push_back(name);
    tk_log_wmessage(tk_log_detail, L"Table '%s' added to collection", name.c_str());
    tk_log_wmessage(tk_log_trace, L"%s: %lld, %lld", name.c_str(), ll(table.start_pos),
                    ll(table.end_pos));
  }
}

std::unique_ptr<udb_recordset> ora_dump_file::create_table(const std::wstring&, const udb_schema&,
                                                           const udb_indexes&) {
  return nullptr;
}

void ora_dump_file::create_index(const std::wstring&, int, const udb_index&) {}

void ora_dump_file::create_views(const query_list&) {}

void ora_dump_file::delete_fk(const udb_relationship&) {}

void ora_dump_file::delete_idx(const std::wstring&, const udb_index&) {}

std::unique_ptr<udb_recordset> ora_dump_file::get_query(const std::wstring&, const std::wstring&) {
  return nullptr;
}

void ora_dump_file::get_queries(std::vector<std::wstring>& names) { names.clear(); }

bool ora_dump_file::execute(const std::wstring&) { return true; }

bool ora_dump_file::is_job_table(const std::wstring& catalogue_name) const {
  return !m_job_table.empty() && catalogue_name == m_job_table;
}

void ora_dump_file::set_job_table(const std::wstring& catalogue_name) {
  m_job_table = catalogue_name;
  m_catalogue_names.reset();
}

std::unique_ptr<udb_recordset> ora_dump_file::open_entry(const std::wstring& catalogue_name,
                                                         const table_pos& table) {
  tk_log_wmessage(tk_log_trace, L"Table \"%s\" is found.", catalogue_name.c_str());
  auto result = std::make_unique<ora_dump_table>(this, m_store_native_type, catalogue_name);
  if (!result->init(m_context->m_stream.get(), table, m_context->m_token_handler.get(),
                    m_context->m_str_version)) {
    tk_log_wmessage(tk_log_user, L"Failed to init table '%s'", catalogue_name.c_str());
    throw tk_exception("Failed to initialize table", tk_error);
  }
  return result;
}

std::unique_ptr<udb_recordset> ora_dump_file::get_table(const std::wstring& name, int option) {
  tk_log_wmessage(tk_log_trace, L"ora_dump_file::get_table(%s,%d)", name.c_str(), option);
  if (const auto* catalogue = m_context->m_pmap_tables.get()) {
    if (!m_catalogue_names) {
      // The catalogue does not change once opened: its names are indexed once.
      m_catalogue_names.emplace();
      for (const auto& [catalogue_name, table] : *catalogue)
        if (!is_job_table(catalogue_name)) m_catalogue_names->push_back(catalogue_name);
    }
    const long position = m_catalogue_names->find(name, m_case_sensitive);
    if (position >= 0) {
      const std::wstring& catalogue_name = (*m_catalogue_names)[static_cast<size_t>(position)];
      return open_entry(catalogue_name, catalogue->at(catalogue_name));
    }
  }
  const std::string message =
      tk_wformat(L"Table \"%s\" doesn't exist in the database", name.c_str());
  tk_log_message(tk_log_trace, "%s", message.c_str());
  throw tk_exception(message, tk_error);
}

std::unique_ptr<udb_recordset> ora_dump_file::get_job_table(int option) {
  tk_log_message(tk_log_trace, "ora_dump_file::get_job_table(%d)", option);
  if (const auto* catalogue = m_context->m_pmap_tables.get(); catalogue && !m_job_table.empty()) {
    const auto entry = catalogue->find(m_job_table);
    if (entry != catalogue->end()) return open_entry(entry->first, entry->second);
  }
  throw tk_exception("The dump has no job table.", tk_error);
}

void ora_dump_file::create_relationships(const std::vector<udb_relationship>& relationships) {
  tk_log_message(tk_log_trace, "ora_dump_file::create_relationships");
  if (&relationships != &m_relationships) m_relationships = relationships;
}

void ora_dump_file::add_table_relationships(const std::wstring& table,
                                            std::vector<udb_relationship> relationships) {
  if (!m_tables_with_keys.insert(table).second) return;
  // A key names the tables by the dump's bare names; the run knows them by
  // the names the catalogue gave, with their owner where the user asked
  // for it. The key's own table is this one, and the table it references
  // is of the same owner unless the dump names it otherwise.
  const std::wstring owner = owner_of(table);
  for (udb_relationship& key : relationships) {
    key.fk_table = table;
    if (!owner.empty() && is_table_exist(owner + L"." + key.pk_table))
      key.pk_table = owner + L"." + key.pk_table;
  }
  add_relationships(relationships);
}

std::wstring ora_dump_file::owner_of(const std::wstring& table) const {
  // A Data Pump table keeps its owner; a classic one under its owner's
  // name is named so.
  std::wstring full_name = table;
  if (const ora_dump_file_context::table_map* catalogue = m_context->m_pmap_tables.get()) {
    const auto entry = catalogue->find(table);
    if (entry != catalogue->end() && !entry->second.str_full_name.empty())
      full_name = entry->second.str_full_name;
  }
  const size_t dot = full_name.find(L'.');
  return dot == std::wstring::npos ? std::wstring() : full_name.substr(0, dot);
}

void ora_dump_file::add_global_idx(const std::wstring& owner, const std::wstring& table,
                                   udb_index index) {
  tk_log_wmessage(tk_log_trace, L"ora_dump_file::add_global_idx(%s,%s)", owner.c_str(),
                  table.c_str());
  auto* indices = m_context->m_pmap_indices.get();
  if (indices == nullptr) {
    tk_log_message(tk_log_trace, "m_pmap_indices is NULL");
    return;
  }
  (*indices)[ora_index_key(owner, table)].push_back(index);
}
