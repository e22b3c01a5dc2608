// A database as the conversion sees both of its ends: the opened dump and
// the destination (a live MySQL database or a script file).
//
// It lists, opens, creates and drops tables, runs statements and creates
// foreign keys. The base keeps what every database has (its name, its table
// names, the renames made during the conversion, and the sequences and
// foreign keys a reader collected) and implements what needs only those.
// The slot order is fixed: reserved slots do nothing in every class.
//
// Table names compare exactly when the database is case-sensitive and
// otherwise without regard to case (full Unicode folding). Recordsets it
// returns belong to the caller.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "UDB/udb_indexes.h"
#include "UDB/udb_names_map.h"
#include "UDB/udb_recordset.h"
#include "UDB/udb_relationship.h"
#include "UDB/udb_schema.h"
#include "UDB/udb_sequence.h"
#include "UDB/udb_table_names.h"

class tk_exception;

class udb_database {
 public:
  using query_list = std::vector<std::pair<std::wstring, std::wstring>>;  // (name, text)

  // mode is kept for the derived class; every creator passes false for
  // case_sensitive.
  udb_database(const std::wstring& name, int32_t mode, bool case_sensitive);
  udb_database(const udb_database&) = delete;
  udb_database& operator=(const udb_database&) = delete;
  virtual ~udb_database();

  virtual void reserved_slot1() {}
  // A partitioned table: no class supports it; an internal error.
  virtual std::unique_ptr<udb_recordset> create_table(const std::wstring& name,
                                                      const std::vector<std::wstring>& partitions,
                                                      const udb_schema& columns,
                                                      const udb_indexes& indexes);
  // Creates a table and returns its recordset.
  virtual std::unique_ptr<udb_recordset> create_table(const std::wstring& name,
                                                      const udb_schema& columns,
                                                      const udb_indexes& indexes) = 0;
  // Writes one index of a table; the base does nothing. option is passed
  // through from create_indexes and not read here.
  virtual void create_index(const std::wstring& table, int option, const udb_index& index);
  // create_index for every index, in order.
  virtual void create_indexes(const std::wstring& table, int option, const udb_indexes& indexes);
  virtual void reserved_slot6() {}
  virtual void create_views(const query_list& views);
  virtual void delete_fk(const udb_relationship& relationship);
  // Drops one index of a table, or its primary key.
  virtual void delete_idx(const std::wstring& table, const udb_index& index);
  // Removes the name from the table names; false when absent. The base
  // touches nothing else.
  virtual bool delete_tab(const std::wstring& name);
  virtual void reserved_slot11() {}
  // Deletes every row: "delete from " and the table text, through query.
  // The text goes in as given: a destination quotes it in its override.
  virtual void empty_table(const std::wstring& name);
  virtual void reserved_slot13() {}
  // A recordset over a stored query.
  virtual std::unique_ptr<udb_recordset> get_query(const std::wstring& name,
                                                   const std::wstring& text) = 0;
  // Empties the list: no database offers stored queries by name.
  virtual void get_queries(std::vector<std::wstring>& names);
  // Opens a table; option is for the derived class.
  virtual std::unique_ptr<udb_recordset> get_table(const std::wstring& name, int option) = 0;
  // Runs a statement; the result rows, or null. The base may not be
  // reached: an internal error.
  virtual std::unique_ptr<udb_recordset> query(const std::wstring& statement);
  virtual bool execute(const std::wstring& statement) = 0;
  // Creates the foreign keys; the base does nothing.
  virtual void create_relationships(const std::vector<udb_relationship>& relationships);
  // The table names in the order the derived class registered them.
  virtual const std::vector<std::wstring>& get_table_names() const;
  virtual bool is_table_exist(const std::wstring& name) const;

  // Appends copies of the foreign keys, in order.
  void add_relationships(const std::vector<udb_relationship>& relationships);

  // Damage a reader found outside any table's rows: a dump cut short, a
  // table whose definition was lost. The run reports each message once, as
  // an error that lets it go on, so the run ends as failed in part. A zero
  // byte of the dump in it would end the message where it is printed: it
  // is kept as '?'.
  void add_read_fault(std::string message) {
    std::replace(message.begin(), message.end(), '\0', '?');
    m_read_faults.push_back(std::move(message));
  }
  const std::vector<std::string>& get_read_faults() const { return m_read_faults; }
  // A table left out because its definition could not be read (a read
  // fault tells it): a foreign key that references it is lost with it.
  void note_unreadable_table(std::wstring name) { m_unreadable_tables.insert(std::move(name)); }
  bool is_unreadable_table(const std::wstring& name) const {
    return m_unreadable_tables.count(name) != 0;
  }

  // Reports the failure of one item of an operation that goes on with the
  // next (a foreign key, a view) under the context ("Foreign key 'FK_A'"),
  // and counts it. The handler may end the run with tk_final_exception.
  void report_item_failure(const std::string& context, const tk_exception& failure);
  // How many item failures were reported, so a run knows it lost something.
  size_t get_item_failures() const { return m_item_failures; }
  // How many foreign keys the last create_relationships call finished,
  // made or reported: where the destination was lost midway, the keys from
  // there on were not made.
  size_t get_items_finished() const { return m_items_finished; }

  int32_t get_mode() const { return m_mode; }
  const std::wstring& get_name() const { return m_name; }
  // The stored queries (views) a destination read, as (name, text).
  const query_list& get_query_list() const { return m_queries; }
  bool is_case_sensitive() const { return m_case_sensitive; }
  udb_names_map& get_names_map() { return m_names_map; }
  const udb_names_map& get_names_map() const { return m_names_map; }
  std::vector<udb_sequence>& get_sequences() { return m_sequences; }
  const std::vector<udb_sequence>& get_sequences() const { return m_sequences; }
  const std::vector<udb_relationship>& get_relationships() const { return m_relationships; }
  bool get_store_native_type() const { return m_store_native_type; }
  void set_store_native_type(bool store) { m_store_native_type = store; }

 protected:
  // Position of the name in the table names, compared as case_sensitive
  // says; -1 when absent.
  long find_table(const std::wstring& name, bool trace) const;

  int32_t m_mode;
  std::wstring m_name;
  std::wstring m_second_name;  // nothing sets it yet
  bool m_case_sensitive;
  query_list m_queries;
  udb_table_names m_table_names;
  udb_names_map m_names_map;
  std::vector<udb_sequence> m_sequences;
  std::vector<udb_relationship> m_relationships;
  bool m_store_native_type = false;  // tables keep each column's source type text
  std::vector<std::string> m_read_faults;
  std::set<std::wstring> m_unreadable_tables;
  size_t m_item_failures = 0;
  size_t m_items_finished = 0;
};
