// The rows of the Data Pump dumps in ../shared/realdumps: every table of
// every dump reads to its end, each table holds the row count the export
// job recorded for it, known rows read as the dumps hold them, and the
// Data Pump and classic exports of one schema read alike.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TK/tk_unicode.h"
#include "oracle_dump/ora_dump_file.h"
#include "oracle_dump/ora_dump_pump_reader_th.h"
#include "oracle_dump/ora_pump_job_table.h"
#include "tests/oracle_dump/rows_fixture.h"

namespace {

using rows_test::read_rows;

// The Data Pump dumps listed in expected_datapump.tsv.
std::vector<std::string> pump_dumps() {
  std::ifstream in(EXPECTED_DATAPUMP_TSV);
  std::vector<std::string> files;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    files.push_back(line.substr(0, line.find('\t')));
  }
  return files;
}

class PumpRealRows : public rows_test::rows_fixture {
 protected:
  std::unique_ptr<ora_dump_file> open_real(const std::string& name) {
    m_links.push_back(std::make_unique<reader_test::real_dump_link>(name));
    return reader.open(m_links.back()->path());
  }
  std::vector<std::unique_ptr<reader_test::real_dump_link>> m_links;
};

// The rows the export job's own table (its master table) records for each
// exported table: COMPLETED_ROWS of the TABLE_DATA entry named after it.
// The master table reads to its end without an error.
std::map<std::string, std::string> recorded_row_counts(ora_dump_file& file) {
  std::map<std::string, std::string> counts;
  auto master = file.get_job_table(0);
  const udb_schema& schema = master->get_schema();
  const int path = schema.get_field_idx(L"OBJECT_TYPE_PATH");
  const int object = schema.get_field_idx(L"OBJECT_NAME");
  const int done = schema.get_field_idx(L"COMPLETED_ROWS");
  EXPECT_TRUE(path >= 0 && object >= 0 && done >= 0);
  if (path < 0 || object < 0 || done < 0) return counts;
  std::string error;
  const auto rows = read_rows(*master, &error);
  EXPECT_EQ(error, "");
  for (const auto& row : rows) {
    // Its own entry (ride__EXPDAT.DMP has one) counts rows before the job ended.
    if (row[path] == "SCHEMA_EXPORT/TABLE/TABLE_DATA" && row[object] != "NULL" &&
        row[object] != "SYS_EXPORT_SCHEMA_01")
      counts[row[object]] = row[done];
  }
  return counts;
}

// Every table, IMPDP_STATS included, and the job's master table read to
// their ends without an error or a null record; a table the job recorded holds
// the rows it recorded. The 4000-byte text values of all dumps are never
// followed by bytes that a chunked reading would take for a continuation.
// Prints each table's row count.
TEST_F(PumpRealRows, every_table_reads_completely) {
  SKIP_WITHOUT_REAL_DUMPS();
  const std::vector<std::string> dumps = pump_dumps();
  ASSERT_EQ(dumps.size(), 7u);
  uint64_t continuations = 0;
  for (const std::string& name : dumps) {
    SCOPED_TRACE(name);
    auto file = open_real(name);
    const std::map<std::string, std::string> recorded = recorded_row_counts(*file);
    size_t checked = 0;
    for (const std::wstring& table_name : file->get_table_names()) {
      const std::string table = tk_ucs2_to_utf8(table_name);
      std::string error;
      const auto rows = read_rows(*file->get_table(table_name, 0), &error);
      std::printf("%s\t%s\t%zu\n", name.c_str(), table.c_str(), rows.size());
      EXPECT_EQ(error, "") << table;
      const auto count = recorded.find(table);
      if (count == recorded.end()) continue;
      EXPECT_EQ(std::to_string(rows.size()), count->second) << table;
      ++checked;
    }
    EXPECT_GT(checked, 0u);
    continuations += dynamic_cast<ora_dump_pump_reader_th&>(*file->get_token_handler())
                         .short_length_continuations();
  }
  std::printf("4000-byte values followed by a chunk header: %llu\n",
              static_cast<unsigned long long>(continuations));
  EXPECT_EQ(continuations, 0u);
}

// The master table the header names is no table of the dump: no dump
// lists a table of its name, and the scott export lists exactly the
// user's tables.
TEST_F(PumpRealRows, the_master_table_is_not_listed) {
  SKIP_WITHOUT_REAL_DUMPS();
  for (const std::string& name : pump_dumps()) {
    SCOPED_TRACE(name);
    auto file = open_real(name);
    std::istringstream header(reader_test::real_dump_bytes(name).substr(0, 4096));
    const std::wstring job = ora_pump_job_name(header);
    const std::wstring bare = job.substr(job.find(L'.') + 1);
    ASSERT_FALSE(bare.empty());
    for (const std::wstring& table : file->get_table_names()) EXPECT_NE(table, bare);
    EXPECT_FALSE(file->is_table_exist(bare));
    EXPECT_EQ(file->get_catalogue()->count(bare), 1u);
  }
  auto scott = open_real("datapump__scott.dmp");
  EXPECT_EQ(scott->get_table_names(),
            (std::vector<std::wstring>{L"BONUS", L"DEPT", L"EMP", L"IMPDP_STATS", L"SALGRADE"}));
}

TEST_F(PumpRealRows, scott_first_rows) {
  SKIP_WITHOUT_REAL_DUMPS();
  auto file = open_real("datapump__scott.dmp");
  const auto first_row = [&file](const wchar_t* table) {
    std::string error;
    const auto rows = read_rows(*file->get_table(table, 0), &error, 1);
    EXPECT_EQ(error, "");
    return rows.empty() ? std::vector<std::string>() : rows.front();
  };
  EXPECT_EQ(first_row(L"DEPT"), (std::vector<std::string>{"10", "ACCOUNTING", "NEW YORK"}));
  EXPECT_EQ(first_row(L"EMP"), (std::vector<std::string>{"7369", "SMITH", "CLERK", "7902",
                                                         "1980-12-17", "800", "NULL", "20"}));
  EXPECT_TRUE(first_row(L"BONUS").empty());
}

// What may differ between the two exprivia dumps, which hold the same
// schema two months apart (see exprivia_differences.tsv).
struct exprivia_rules {
  std::map<std::pair<std::string, std::string>, std::string> renamed;  // (table, Data Pump name)
  std::set<std::vector<std::string>> rows;   // table, key, dump holding the row alone
  std::set<std::vector<std::string>> cells;  // table, key, column, Data Pump text, classic text
};

exprivia_rules load_exprivia_rules() {
  exprivia_rules rules;
  std::ifstream in(EXPRIVIA_DIFFERENCES_TSV);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    if (f[0] == "column" && f.size() >= 5) rules.renamed[{f[1], f[2]}] = f[3];
    if (f[0] == "row" && f.size() >= 5) rules.rows.insert({f[1], f[2], f[3]});
    if (f[0] == "cell" && f.size() >= 7) rules.cells.insert({f[1], f[2], f[3], f[4], f[5]});
  }
  return rules;
}

// The rows of a table as cell texts by column name, keyed by the text of
// key_column.
std::map<std::string, std::map<std::string, std::string>> keyed_rows(
    udb_recordset& table, const std::string& key_column) {
  std::vector<std::string> names;
  for (const t_ftd* column : table.get_schema()) names.push_back(tk_ucs2_to_utf8(column->name));
  std::map<std::string, std::map<std::string, std::string>> out;
  std::string error;
  for (const auto& row : read_rows(table, &error)) {
    std::map<std::string, std::string> cells;
    for (size_t i = 0; i < names.size() && i < row.size(); ++i) cells[names[i]] = row[i];
    out[cells[key_column]] = cells;
  }
  EXPECT_EQ(error, "");
  return out;
}

// The Data Pump export (December 2023) and the classic one (February 2024)
// of one schema: every row of a table in both reads alike, cell by cell,
// except the listed edits made between the two exports. A cell decoded
// wrongly on either side is a difference no list holds.
TEST_F(PumpRealRows, exprivia_datapump_rows_equal_the_classic_export) {
  SKIP_WITHOUT_REAL_DUMPS();
  const exprivia_rules rules = load_exprivia_rules();
  auto pump = open_real("exprivia__EXPDAT.DMP");
  auto classic = open_real("exprivia__export.dmp");
  std::set<std::vector<std::string>> rows_found;
  std::set<std::vector<std::string>> cells_found;
  size_t compared = 0;
  for (const std::wstring& name : pump->get_table_names()) {
    if (classic->get_catalogue()->count(name) == 0) continue;
    const std::string table = tk_ucs2_to_utf8(name);
    auto a = pump->get_table(name, 0);
    auto b = classic->get_table(name, 0);
    // Data Pump column -> classic column.
    std::vector<std::pair<std::string, std::string>> columns;
    std::vector<std::string> unmatched;
    for (const t_ftd* column : a->get_schema()) {
      const std::string own = tk_ucs2_to_utf8(column->name);
      const auto renamed = rules.renamed.find({table, own});
      const std::string other = renamed != rules.renamed.end() ? renamed->second : own;
      if (b->get_schema().get_field_idx(tk_utf8_to_ucs2(other)) >= 0)
        columns.emplace_back(own, other);
      else
        unmatched.push_back(own);
    }
    ASSERT_FALSE(columns.empty()) << table;
    const auto rows_a = keyed_rows(*a, columns.front().first);
    const auto rows_b = keyed_rows(*b, columns.front().second);
    // A column of the Data Pump table that the classic one lacks counts
    // only where no row is in both.
    if (!rows_a.empty() && !rows_b.empty()) {
      EXPECT_EQ(unmatched, std::vector<std::string>()) << table;
    }
    for (const auto& [key, row] : rows_a) {
      const auto other = rows_b.find(key);
      if (other == rows_b.end()) {
        rows_found.insert({table, key, "datapump"});
        continue;
      }
      for (const auto& [own, theirs] : columns) {
        ++compared;
        const std::string& va = row.at(own);
        const std::string& vb = other->second.at(theirs);
        if (va != vb) cells_found.insert({table, key, own, va, vb});
      }
    }
    for (const auto& [key, row] : rows_b)
      if (rows_a.count(key) == 0) rows_found.insert({table, key, "classic"});
  }
  EXPECT_GT(compared, 1000u);
  const auto tab = [](const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& f : fields) line += f + "\t";
    return line;
  };
  for (const auto& row : rows_found)
    EXPECT_TRUE(rules.rows.count(row)) << "row not listed: " << tab(row);
  for (const auto& cell : cells_found)
    EXPECT_TRUE(rules.cells.count(cell)) << "cell not listed: " << tab(cell);
  for (const auto& row : rules.rows)
    EXPECT_TRUE(rows_found.count(row)) << "listed, not found: " << tab(row);
  for (const auto& cell : rules.cells)
    EXPECT_TRUE(cells_found.count(cell)) << "listed, not found: " << tab(cell);
}

}  // namespace
