// An opened dump as a source database.
//
// ora_dump_reader::open builds it from the catalogue it learned (or loaded
// from the position cache). It owns the dump stream, the catalogue, the
// global index map and the token handler; the tables it hands out borrow
// the stream and the handler and must not outlive it. A dump is read-only:
// the writing slots of udb_database do nothing or return no recordset.
// Destroying it writes the position cache again (with the indexes gathered
// while tables were opened), unless the reading failed; that never throws.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "UDB/udb_database.h"
#include "UDB/udb_table_names.h"
#include "oracle_dump/ora_dump_file_context.h"

class ora_dump_file : public udb_database {
 public:
  explicit ora_dump_file(std::unique_ptr<ora_dump_file_context> context);
  ~ora_dump_file() override;

  // Rebuilds the table-name list from the catalogue, in catalogue order,
  // without the job table.
  void init();

  // Marks the catalogue entry that is the export job's own bookkeeping (a
  // Data Pump dump's job table); init then leaves it out of the table list.
  // The entry stays in the catalogue and the position cache, since its
  // blocks bound the other tables' rows, but it is no table of the dump:
  // is_table_exist and get_table leave it out too.
  void set_job_table(const std::wstring& catalogue_name);
  // The job table, for reading its bookkeeping; throws tk_exception "The
  // dump has no job table." when none is marked, and "Failed to initialize
  // table" when it cannot be read.
  std::unique_ptr<udb_recordset> get_job_table(int option);
  bool is_job_table(const std::wstring& catalogue_name) const;

  using udb_database::create_table;
  std::unique_ptr<udb_recordset> create_table(const std::wstring& name, const udb_schema& columns,
                                              const udb_indexes& indexes) override;
  void create_index(const std::wstring& table, int option, const udb_index& index) override;
  void create_views(const query_list& views) override;
  void delete_fk(const udb_relationship& relationship) override;
  void delete_idx(const std::wstring& table, const udb_index& index) override;
  std::unique_ptr<udb_recordset> get_query(const std::wstring& name,
                                           const std::wstring& text) override;
  void get_queries(std::vector<std::wstring>& names) override;
  // The table of the catalogue name (without regard to case unless the
  // database is case-sensitive); throws tk_exception "Table \"X\" doesn't
  // exist in the database" (kind 1) when there is none or it is the job
  // table, and "Failed to initialize table" when it cannot be read. The
  // file stays usable.
  std::unique_ptr<udb_recordset> get_table(const std::wstring& name, int option) override;
  bool execute(const std::wstring& statement) override;
  // The relationship list becomes a copy of the given one.
  void create_relationships(const std::vector<udb_relationship>& relationships) override;
  // Adds the foreign keys read with a table's definition the first time
  // the table is opened: the table page, the edit dialog and the run each
  // open it, and its keys must be declared once. They are given the names
  // the catalogue gives their tables.
  void add_table_relationships(const std::wstring& table,
                               std::vector<udb_relationship> relationships);

  // Adds a table's index to the global index map under (owner, table); an
  // index of a known name merges as udb_indexes::push_back says. Dropped
  // when the dump has no global index map.
  void add_global_idx(const std::wstring& owner, const std::wstring& table, udb_index index);
  // The global index map, or null.
  ora_dump_file_context::index_map* get_indices() { return m_context->m_pmap_indices.get(); }

  // Writes the position cache of the catalogue the opening found; the
  // reader calls it once a scan ended well. A cache that cannot be written
  // is traced, nothing more. Does nothing for a dump without catalogue, an
  // empty dump or one with read faults.
  void save_cache();

  // The catalogue (catalogue name -> table), or null.
  const ora_dump_file_context::table_map* get_catalogue() const {
    return m_context->m_pmap_tables.get();
  }
  const ora_dump_file_context& get_context() const { return *m_context; }
  dump_stream* get_stream() const { return m_context->m_stream.get(); }
  ora_dump_reader_th* get_token_handler() const { return m_context->m_token_handler.get(); }
  const std::string& get_version() const { return m_context->m_str_version; }
  const std::string& get_username() const { return m_context->m_str_username; }
  const std::string& get_tablespacename() const { return m_context->m_str_tablespacename; }

 private:
  // The owner of a table of the catalogue, where its name or its entry
  // tells it; empty otherwise.
  std::wstring owner_of(const std::wstring& table) const;
  // The dump's size: the end position of its stream.
  int64_t dump_size() const;
  // A catalogue entry as a table; throws "Failed to initialize table" when
  // it cannot be read.
  std::unique_ptr<udb_recordset> open_entry(const std::wstring& catalogue_name,
                                            const table_pos& table);

  std::unique_ptr<ora_dump_file_context> m_context;
  std::wstring m_job_table;  // catalogue name, or empty
  // The catalogue's names but the job table's, in its order, for get_table;
  // made at the first need.
  std::optional<udb_table_names> m_catalogue_names;
  std::set<std::wstring> m_tables_with_keys;  // whose keys were added
};
