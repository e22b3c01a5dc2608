// Writing rows into a script allocates no memory per row: twice the rows
// of one narrow table take as many allocations, give or take a few. A
// program of its own, since it counts every operator new of the process.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "SQL/dmp_database.h"
#include "SQL/sql_engine.h"
#include "tests/SQL/dmp_test_support.h"
#include "values/ole_date.h"

namespace {

std::atomic<size_t> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

using dmp_test::row;
using dmp_test::table;

// ID, NAME, AMOUNT, CREATED and a NULL NOTE, as a dump's narrow tables.
table narrow_table() {
  table t;
  t.add(L"ID", VT_I4);
  t.add(L"NAME", VT_BSTR, 40);
  t.add(L"AMOUNT", VT_DECIMAL, 12).scale = 2;
  t.add(L"CREATED", VT_DATE);
  t.add(L"NOTE", VT_BSTR, 10);
  return t;
}

std::vector<row> narrow_rows(int count) {
  std::vector<row> rows(static_cast<size_t>(count));
  for (int n = 0; n < count; ++n) {
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:07.25", 2000 + n % 25, 1 + n % 12,
                  1 + n % 28, n % 24, n % 60);
    rows[static_cast<size_t>(n)]
        .add(L"ID", ole_variant(n))
        .add(L"NAME", ole_variant(std::wstring(1 + n % 30, static_cast<wchar_t>(L'A' + n % 26)) +
                                  L"'s caf\u00e9"))
        .add(L"AMOUNT", ole_variant::from_string(std::to_string(n) + ".05", VT_DECIMAL))
        .add(L"CREATED", ole_variant(ole_date(std::string(date))))
        .add(L"NOTE", ole_variant());
  }
  return rows;
}

// Allocations while a script gets the table and its rows, the rows made
// beforehand. A charset other than utf8mb4 has every text checked against
// it, the non-ASCII ones through its code page.
size_t allocations_writing(int count, bool fast_insert, const std::wstring& charset) {
  std::vector<row> rows = narrow_rows(count);
  const table t = narrow_table();
  sql_engine engine;
  engine.fast_insert = fast_insert;
  engine.charset = charset;
  auto sink = std::make_shared<dmp_test::sink_state>();
  dmp_database script(engine, L"/out/t.sql", dump_options(),
                      std::make_unique<dmp_test::memory_sink>(sink, false),
                      dmp_test::fixed_day(2026, 12, 13));
  const size_t before = g_allocations.load();
  std::unique_ptr<udb_recordset> recordset = script.create_table(L"T", t.columns, t.indexes);
  for (row& r : rows) recordset->append_record(r.record);
  recordset.reset();
  script.get_output().flush();
  const size_t used = g_allocations.load() - before;
  EXPECT_GT(sink->count, static_cast<uint64_t>(count) * 60);
  return used;
}

TEST(ScriptAllocations, RowsAllocateNothingOfTheirOwn) {
  for (const wchar_t* charset : {L"", L"latin1"}) {
    for (const bool fast_insert : {false, true}) {
      SCOPED_TRACE(fast_insert ? "multi-row statements" : "one statement a row");
      SCOPED_TRACE(*charset != 0 ? "texts checked against latin1" : "no character set");
      allocations_writing(100, fast_insert, charset);  // what the process sets up once
      const size_t fewer = allocations_writing(10000, fast_insert, charset);
      const size_t more = allocations_writing(20000, fast_insert, charset);
      EXPECT_LE(more, fewer + 8) << fewer << " allocations for 10,000 rows";
    }
  }
}

}  // namespace
