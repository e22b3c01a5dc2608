// Date statistics of one table while its rows are copied.
//
// A dump delivers every DATE column as a date-and-time value, but many
// columns hold only calendar dates or only times of day. The statistics
// watch the text form of each value of the date columns and settle, per
// column, the MySQL type that fits every value seen: DATE, TIME, DATETIME,
// or CHAR(19) for a column that mixes dates and times of day (or holds
// something that is no date at all). After the rows the job turns these
// verdicts into ALTER TABLE statements (mysql_converter_impl).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "UDB/udb_schema.h"

class t_ftd;
class udb_record;

// The statistics of one table: its name and what the rows showed.
class types_map {
 public:
  explicit types_map(const std::wstring& table_name);
  virtual ~types_map() = default;
  types_map(const types_map&) = delete;
  types_map& operator=(const types_map&) = delete;

  // Takes one row into account.
  virtual void add_rec_stat(const udb_record* row) = 0;

  const std::wstring& get_table_name() const { return m_table_name; }

 private:
  std::wstring m_table_name;
};

// The MySQL type a date column needs; the numbers are the kinds of a
// date value's text (0 no date, 1 date with time, 2 date, 3 time).
enum date_kind : int32_t {
  date_kind_char19 = 0,
  date_kind_datetime = 1,
  date_kind_date = 2,
  date_kind_time = 3,
};

// The type text of a kind: "CHAR(19)", "DATETIME", "DATE" or "TIME".
const wchar_t* date_kind_text(int32_t kind);

class dates_map : public types_map {
 public:
  struct entry {
    uint32_t index;     // the column's position in the columns and in each row
    std::wstring name;  // the column's name as read
    int32_t kind;       // date_kind; starts at CHAR(19)
    int32_t date_flag;  // 1 for a date column, else 0
    bool seen = false;  // a non-empty value has been classified
    // The column was created as DATE instead of the type it was declared
    // with (declared_type, a native type text; empty for the default one).
    bool created_as_date = false;
    std::wstring declared_type;
  };

  // One entry per column; only the date columns when only_dates is set (the
  // run always sets it). Null columns are passed over.
  dates_map(const std::wstring& table_name, const std::vector<t_ftd*>& columns, bool only_dates);
  dates_map(const std::wstring& table_name, const udb_schema& columns, bool only_dates)
      : dates_map(table_name, columns.columns(), only_dates) {}

  // Classifies the non-empty values of the watched columns. A row shorter
  // than a watched position leaves that column as it is; a null row
  // changes nothing.
  void add_rec_stat(const udb_record* row) override;

  // Rows whose fate comes later (live rows in batches): hold_rec_stat keeps
  // what the row shows under its record number, take_rec_stat counts it
  // once the server took the row. Rows are taken in record order, so a
  // held row passed over was refused and is dropped.
  void hold_rec_stat(uint64_t record, const udb_record* row);
  void take_rec_stat(uint64_t record);

  // Moves the entries onto the columns as the table was created: each
  // entry takes the position that the function gives for its source column
  // name, and an entry whose column is gone (the function gives -1) is
  // dropped. The run uses it after a table's edits renamed, retyped or
  // deleted columns, so that a statement never lands on another column.
  template <typename Locate>
  void follow_columns(Locate&& locate) {
    std::vector<entry> kept;
    for (entry& item : m_entries) {
      const long position = locate(item.name);
      if (position < 0) continue;
      item.index = static_cast<uint32_t>(position);
      kept.push_back(std::move(item));
    }
    m_entries = std::move(kept);
  }

  const std::vector<entry>& entries() const { return m_entries; }
  std::vector<entry>& entries() { return m_entries; }

 private:
  // The kind of the row's value of the entry's column; -1 when the row
  // leaves the column as it is.
  static int32_t kind_in(const entry& item, const udb_record& row);
  // The kind of one value's text: 0 when it is no date.
  static int32_t kind_of(const std::wstring& text);
  static void classify(entry& item, int32_t kind);

  std::vector<entry> m_entries;
  // Held rows: their record numbers, and for each one kind per entry.
  std::deque<uint64_t> m_held_records;
  std::deque<int8_t> m_held_kinds;
};
