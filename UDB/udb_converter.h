// The base of every conversion job: the settings that all jobs share and
// their keys in a settings profile.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "TK/tk_converter.h"
#include "UDB/udb_profile.h"

class udb_converter : public tk_converter {
 public:
  using entry = std::pair<std::wstring, std::wstring>;  // name, SQL text
  using entry_list = std::vector<entry>;

  udb_converter();
  ~udb_converter() override;

  // Whether the job accepts a query text.
  virtual bool check_query(const std::wstring& query) = 0;

  // Appends the profile's lists to the job's and applies its "Generic
  // settings" keys; a missing or empty key leaves its setting as it was.
  // The log file comes last: when its path is refused, the tk_exception
  // (kind 1) leaves every other setting of the profile applied.
  bool load_profile(const udb_profile& profile);
  // Adds the lists and the "Generic settings" keys to the profile.
  bool store_profile(udb_profile& profile) const;

  // What to do with an existing destination. The numbers are those of the
  // profile's "mode" key and the agent's switch.
  enum overwrite_mode : int {
    overwrite_database = 0,  // drop and recreate the entire database
    overwrite_tables = 1,    // recreate the existing tables only
    skip_tables = 2,         // leave the existing tables alone
    merge_tables = 3,        // add the rows whose key is new
    synchronise_tables = 4,  // add new rows and rewrite those whose key exists
  };
  // An overwrite_mode; a profile may give other values.
  int mode = overwrite_database;
  // Merge and synchronise keep the destination's rows and add to them.
  bool keeps_existing_rows() const { return mode == merge_tables || mode == synchronise_tables; }
  std::vector<std::wstring> selected_tables;  // tables chosen by the user, in order
  entry_list profile_tables;  // selected tables (empty text) and queries, in order
  entry_list selected_views;
  entry_list available_queries;  // the user's stored queries
  bool tab_def = false;          // table definitions only, no rows
  bool skip_idx = false;         // no indexes

  // Progress of a run. The run's thread writes it; a front end may read it
  // from another thread at any time.
  std::atomic<uint32_t> tables_total{0};   // entries the run visits
  std::atomic<uint32_t> table_index{0};    // entries done so far
  std::atomic<uint64_t> table_records{0};  // rows the current table reports
  std::atomic<uint64_t> records_done{0};   // rows of the current table handled
  // The source name of the table being converted (a copy).
  std::wstring get_table_name() const {
    std::lock_guard<std::mutex> lock(m_progress_mutex);
    return m_table_name;
  }
  void set_table_name(const std::wstring& name) {
    std::lock_guard<std::mutex> lock(m_progress_mutex);
    m_table_name = name;
  }
  // Every progress number 0 and no table name.
  void reset_progress() {
    tables_total = 0;
    table_index = 0;
    table_records = 0;
    records_done = 0;
    set_table_name(std::wstring());
  }

 private:
  mutable std::mutex m_progress_mutex;
  std::wstring m_table_name;
};
