// The Data Pump dumps in ../shared/realdumps: catalogue, row positions and
// table definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TK/tk_unicode.h"
#include "oracle_dump/ora_dump_file.h"
#include "tests/oracle_dump/reader_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using reader_test::reader_fixture;

// One line of the expected list. names and has_rows run in parallel, so entry i of both describes
// the same table, and names must stand in the order in which the catalogue iterates, because the
// test compares the vectors whole.
struct expected_dump {
  std::string file;
  std::vector<std::wstring> names;
  std::vector<bool> has_rows;
};

// Reads tab-separated lines: the dump's file name, then one name:flag field for each table. Only
// the flag S means that the table has rows. A list that can't be opened gives an empty vector,
// which the caller's count check catches.
std::vector<expected_dump> expected_dumps() {
  std::vector<expected_dump> out;
  std::ifstream in(EXPECTED_DATAPUMP_TSV);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    expected_dump dump;
    std::getline(fields, dump.file, '\t');
    for (std::string field; std::getline(fields, field, '\t');) {
      // Splitting at the last colon lets a name hold colons itself: "A:B:S" gives the name "A:B"
      // and the flag "S".
      const size_t colon = field.rfind(':');
      dump.names.push_back(tk_utf8_to_ucs2(field.substr(0, colon)));
      dump.has_rows.push_back(field.substr(colon + 1) == "S");
    }
    out.push_back(dump);
  }
  return out;
}

// The bytes accepted at the position of a table's first row. '<' is 0x3C, the byte that also opens
// the hand-written plain rows of the hostile tests.
bool is_stop_byte(unsigned char c) {
  return c == 0x08 || c == 0x09 || c == 0x0C || c == 0x18 || c == 0x1C || c == '<';
}

class PumpRealDumps : public reader_fixture {
 protected:
  // Keeps the link in the fixture, so that it outlives the file a test opens through its path.
  std::unique_ptr<ora_dump_file> open_real(const std::string& name) {
    m_links.push_back(std::make_unique<reader_test::real_dump_link>(name));
    return reader.open(m_links.back()->path());
  }
  std::vector<std::unique_ptr<reader_test::real_dump_link>> m_links;
};

TEST_F(PumpRealDumps, catalogues_positions_and_definitions) {
  SKIP_WITHOUT_REAL_DUMPS();
  const std::vector<expected_dump> dumps = expected_dumps();
  // A missing or shortened list would otherwise let the loop pass with little or nothing checked.
  ASSERT_EQ(dumps.size(), 7u);
  for (const expected_dump& expected : dumps) {
    SCOPED_TRACE(expected.file);
    // The fixture's reports build up across dumps; without this, one dump's errors would be
    // counted against the next.
    errors.reports.clear();
    // Starts before the dump is opened, so that messages from opening it and from building its
    // tables are both in the text searched below.
    test_support::log_capture log(3);
    std::unique_ptr<ora_dump_file> file = open_real(expected.file);
    for (const auto& report : errors.reports) ADD_FAILURE() << report.message;
    std::vector<std::wstring> names;
    for (const auto& [name, table] : *file->get_catalogue()) names.push_back(name);
    EXPECT_EQ(names, expected.names);
    // The flags below are looked up by index, so differing name lists would pair a table with the
    // wrong flag or run past the end.
    if (names != expected.names) continue;

    const std::string bytes = reader_test::real_dump_bytes(expected.file);
    // The catalogue keeps the job table, which the table list leaves out.
    EXPECT_EQ(file->get_table_names().size(), names.size() - 1);
    for (size_t i = 0; i < names.size(); ++i) {
      const table_pos& table = file->get_catalogue()->at(names[i]);
      SCOPED_TRACE(tk_ucs2_to_utf8(names[i]));
      if (expected.has_rows[i]) {
        ASSERT_FALSE(table.v_data_end_pos.empty());
        // The front entry serves as an offset into the whole file. A negative one turns into a
        // huge size_t and fails the range check before it can index bytes.
        const int64_t first_row = table.v_data_end_pos.front();
        ASSERT_LT(static_cast<size_t>(first_row), bytes.size());
        EXPECT_TRUE(is_stop_byte(static_cast<unsigned char>(bytes[first_row])));
      } else {
        EXPECT_TRUE(table.v_data_end_pos.empty());
      }
      std::unique_ptr<udb_recordset> recordset =
          file->is_table_exist(names[i]) ? file->get_table(names[i], 0) : file->get_job_table(0);
      EXPECT_FALSE(recordset->get_schema().empty());
      recordset->reset();
      if (!expected.has_rows[i]) {
        EXPECT_TRUE(recordset->is_eof());
      }
    }
    EXPECT_EQ(log.text().find("Couldn't parse xml table description"), std::string::npos)
        << log.text().substr(0, 2000);
    EXPECT_EQ(log.text().find("XML parser error"), std::string::npos);
  }
}

std::vector<std::wstring> column_names(const udb_recordset& table) {
  std::vector<std::wstring> out;
  // Keeps the schema's column order, which the EMP test relies on.
  for (const t_ftd* column : table.get_schema()) out.push_back(column->name);
  return out;
}

TEST_F(PumpRealDumps, scott_emp_keys_and_foreign_key) {
  SKIP_WITHOUT_REAL_DUMPS();
  std::unique_ptr<ora_dump_file> file = open_real("datapump__scott.dmp");
  std::unique_ptr<udb_recordset> emp = file->get_table(L"EMP", 0);
  EXPECT_EQ(column_names(*emp),
            (std::vector<std::wstring>{L"EMPNO", L"ENAME", L"JOB", L"MGR", L"HIREDATE", L"SAL",
                                       L"COMM", L"DEPTNO"}));
  ASSERT_EQ(emp->get_indexes().size(), 1u);
  EXPECT_EQ(emp->get_indexes()[0].name, L"PK_EMP");
  EXPECT_TRUE(emp->get_indexes()[0].primary);
  EXPECT_EQ(emp->get_indexes()[0].fields, std::vector<std::wstring>{L"EMPNO"});
  const auto& rels = file->get_relationships();
  const auto fk = std::find_if(rels.begin(), rels.end(),
                               [](const udb_relationship& r) { return r.fk_name == L"FK_DEPTNO"; });
  // Stops the test before the end iterator is dereferenced.
  ASSERT_NE(fk, rels.end());
  EXPECT_EQ(fk->fk_table, L"EMP");
  EXPECT_EQ(fk->pk_table, L"DEPT");
  EXPECT_EQ(fk->fk_fields, std::vector<std::wstring>{L"DEPTNO"});
  EXPECT_EQ(fk->pk_fields, std::vector<std::wstring>{L"DEPTNO"});
}

TEST_F(PumpRealDumps, hr_countries_key) {
  SKIP_WITHOUT_REAL_DUMPS();
  std::unique_ptr<ora_dump_file> file = open_real("convergeddb__HR.DMP");
  std::unique_ptr<udb_recordset> countries = file->get_table(L"COUNTRIES", 0);
  const udb_indexes& indexes = countries->get_indexes();
  const auto key = std::find_if(indexes.begin(), indexes.end(),
                                [](const udb_index& i) { return i.name == L"COUNTRY_C_ID_PK"; });
  ASSERT_NE(key, indexes.end());
  EXPECT_EQ(key->fields, std::vector<std::wstring>{L"COUNTRY_ID"});
}

TEST_F(PumpRealDumps, utf8_names_are_not_encoded_twice) {
  SKIP_WITHOUT_REAL_DUMPS();
  // A dump in code page 1252 first, so that a stale code page would show.
  open_real("ride__EXPDAT.DMP");
  // Uses the same reader as the dump before it, so state left over from that one could reach these
  // names.
  std::unique_ptr<ora_dump_file> file = open_real("exprivia__EXPDAT.DMP");
  const std::vector<std::wstring> names = column_names(*file->get_table(L"AEROPORTO", 0));
  // U+00C0 is the two bytes C3 80 in UTF-8. Taken as code page 1252 they would become two
  // characters, giving a name of six instead of five, and the search would fail.
  EXPECT_NE(std::find(names.begin(), names.end(), L"CITT\u00C0"), names.end())
      << tk_ucs2_to_utf8(names.empty() ? L"" : names.back());
}

}  // namespace
