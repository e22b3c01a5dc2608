// Sinks, tables and rows for the script tests.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SQL/dmp_database.h"
#include "SQL/dmp_output.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_field.h"
#include "UDB/udb_indexes.h"
#include "UDB/udb_record.h"
#include "UDB/udb_schema.h"

namespace dmp_test {

// What a sink received; shared so that it outlives the script.
struct sink_state {
  std::string bytes;   // everything, unless only counting
  uint64_t count = 0;  // bytes received
  size_t writes = 0;   // write calls
  std::string head;    // the first head_size bytes when counting
  std::string tail;    // the last tail_size bytes when counting
  bool closed = false;
  uint64_t fail_after = UINT64_MAX;  // bytes accepted before writes fail
  int fail_error = ENOSPC;
};

// A sink in memory that keeps every byte, or with keep_bytes false only
// counts them and keeps a head and a tail; it fails once fail_after bytes
// have gone through.
class memory_sink : public dmp_sink {
 public:
  static constexpr size_t head_size = 128;
  static constexpr size_t tail_size = 256;

  memory_sink(std::shared_ptr<sink_state> state, bool keep_bytes = true)
      : m_state(std::move(state)), m_keep(keep_bytes) {}

  int write(const char* bytes, size_t count) override {
    sink_state& s = *m_state;
    if (s.count + count > s.fail_after) return s.fail_error;
    ++s.writes;
    s.count += count;
    if (m_keep) {
      s.bytes.append(bytes, count);
      return 0;
    }
    if (s.head.size() < head_size) s.head.append(bytes, std::min(count, head_size - s.head.size()));
    s.tail.append(bytes + (count > tail_size ? count - tail_size : 0), std::min(count, tail_size));
    if (s.tail.size() > tail_size) s.tail.erase(0, s.tail.size() - tail_size);
    return 0;
  }
  int flush() override { return m_state->count >= m_state->fail_after ? m_state->fail_error : 0; }
  int close() override {
    m_state->closed = true;
    return flush();
  }

 private:
  std::shared_ptr<sink_state> m_state;
  bool m_keep;
};

// Columns and indexes of one source table.
struct table {
  std::vector<std::unique_ptr<t_ftd>> owned;
  udb_schema columns;
  udb_indexes indexes;

  t_ftd& add(const std::wstring& name, VARTYPE type, int32_t size = 0, bool not_null = false) {
    owned.push_back(std::make_unique<t_ftd>(size, name, type, not_null, false, ole_variant(), 0,
                                            std::wstring()));
    columns.push_back(owned.back().get());
    return *owned.back();
  }
  void primary(const std::wstring& name, const std::vector<std::wstring>& fields) {
    indexes.push_back(udb_index(name, true, true, false, fields));
  }
};

// DEPT (DEPTNO DECIMAL(2,0) NOT NULL, DNAME VARCHAR(14), primary key DEPTNO).
inline table dept_table() {
  table t;
  t_ftd& deptno = t.add(L"DEPTNO", VT_DECIMAL, 2, true);
  deptno.precision = 2;
  t.add(L"DNAME", VT_BSTR, 14);
  t.primary(L"PK_DEPT", {L"DEPTNO"});
  return t;
}

// A row built field by field.
struct row {
  udb_record record;
  row& add(const std::wstring& name, const ole_variant& value) {
    record.add_field(std::make_unique<udb_field>(name, 0, value));
    return *this;
  }
};

inline dmp_clock fixed_day(int year, int month, int day) {
  return [=] { return dmp_day{year, month, day}; };
}

}  // namespace dmp_test
