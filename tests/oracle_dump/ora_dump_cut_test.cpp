// Classic dumps cut short or damaged by a changed byte: every row or table
// lost is reported, by name and byte, and every row that can still be read
// is read. The same two-table dump is written as export versions 8, 10, 12
// and 19 and cut or changed in each case's place; the table is read as a
// conversion run reads it (a fault from next() goes on, one from is_eof or
// get_item1 ends the table).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "tests/oracle_dump/rows_fixture.h"
#include "tests/support/dumpgen_rows.h"

namespace {

namespace desc = dumpgen::desc_type;
using dumpgen::export_form;

using dumpgen::classic_version;

// DEPT (1 ONE, 2 NULL, 3 THREE) and EMP (7 SEVEN, 8 EIGHT, 9 NINE), each
// with a marker, CREATE TABLE, INSERT block and ENDTABLE, then the end
// lines; the places the cases cut or change, by name.
struct sample {
  std::string bytes;
  std::map<std::string, uint64_t> at;
};

std::string row_of(export_form form, const char* number, const char* text) {
  return dumpgen::row(form, {dumpgen::cell(dumpgen::oracle_number(number)),
                             text != nullptr ? dumpgen::cell(text) : dumpgen::null_cell()});
}

sample write_sample(const classic_version& version) {
  dumpgen::statement_writer w(dumpgen::header_for(version));
  const std::string descriptor =
      dumpgen::descriptor_block(version.form, {{desc::number, 22}, {desc::varchar2, 20}});
  const char* const columns = "\"ID\", \"NAME\"";
  sample s;
  auto table = [&](const std::string& name, const std::vector<std::string>& rows) {
    s.at[name + " marker"] = w.table_marker(name).line;
    s.at[name + " create"] = w.create_table(name, "\"ID\" NUMBER, \"NAME\" VARCHAR2(20)").line;
    const dumpgen::block_offsets block = dumpgen::insert_block(w, name, columns, descriptor, rows);
    s.at[name + " insert"] = block.insert.line;
    s.at[name + " descriptor"] = block.descriptor;
    for (size_t i = 0; i < block.rows.size(); ++i)
      s.at[name + " row " + std::to_string(i + 1)] = block.rows[i];
    s.at[name + " rows end"] = block.end_marker;
    w.end_table();
  };
  table("DEPT", {row_of(version.form, "1", "ONE"), row_of(version.form, "2", nullptr),
                 row_of(version.form, "3", "THREE")});
  table("EMP", {row_of(version.form, "7", "SEVEN"), row_of(version.form, "8", "EIGHT"),
                row_of(version.form, "9", "NINE")});
  s.at["end lines"] = w.exit_trailer().line;
  s.bytes = w.bytes();
  return s;
}

// What one table gives when read as a run reads it.
struct table_read {
  std::vector<std::string> rows;    // the first cell of each row
  std::vector<std::string> faults;  // in order
  bool operator==(const table_read&) const = default;
};

std::ostream& operator<<(std::ostream& out, const table_read& read) {
  out << "rows";
  for (const std::string& row : read.rows) out << " " << row;
  for (const std::string& fault : read.faults) out << " | " << fault;
  return out;
}

table_read read_as_a_run(udb_recordset& table) {
  table_read read;
  table.reset();
  // A bound far above the rows written: a reader that never ends fails.
  for (int guard = 0; guard < 100; ++guard) {
    udb_record* row = nullptr;
    try {
      if (table.is_eof()) break;
      row = table.get_item1();
    } catch (const tk_exception& failure) {
      read.faults.push_back(failure.what());
      break;
    }
    if (row == nullptr) break;
    read.rows.push_back(rows_test::describe(*row).at(0) + "/" + rows_test::describe(*row).at(1));
    try {
      table.next();
    } catch (const tk_exception& failure) {
      read.faults.push_back(failure.what());
    }
  }
  return read;
}

// A case: the bytes it reads, and what it must give. Texts may name the
// sample's places as {place} and the damaged dump's length as {end}.
struct damage_case {
  const char* label;
  std::function<std::string(const sample&)> damage;
  std::vector<std::string> read_faults;
  std::map<std::string, table_read> tables;
};

std::string cut_at(const sample& s, const std::string& place, uint64_t past) {
  return s.bytes.substr(0, s.at.at(place) + past);
}

std::string changed(const sample& s, const std::string& place, uint64_t past,
                    const std::string& bytes) {
  std::string out = s.bytes;
  out.replace(s.at.at(place) + past, bytes.size(), bytes);
  return out;
}

// The bytes from one place up to another made zero.
std::string zeroed(const sample& s, const std::string& from, const std::string& to) {
  std::string out = s.bytes;
  const uint64_t start = s.at.at(from);
  out.replace(start, s.at.at(to) - start, s.at.at(to) - start, '\0');
  return out;
}

// The bytes from one place to another, in two halves put the other way
// round: two blocks swapped.
std::string swapped_halves(const sample& s, const std::string& from, uint64_t from_past,
                           const std::string& to, uint64_t to_past) {
  std::string out = s.bytes;
  const uint64_t start = s.at.at(from) + from_past;
  const uint64_t half = (s.at.at(to) + to_past - start) / 2;
  out.replace(start, 2 * half, s.bytes.substr(start + half, half) + s.bytes.substr(start, half));
  return out;
}

const char kCut[] =
    "The dump file ends at byte {end} before its end: it was cut short, and what followed is lost.";
const std::vector<std::string> kDept = {"1/ONE", "2/NULL", "3/THREE"};
const std::vector<std::string> kEmp = {"7/SEVEN", "8/EIGHT", "9/NINE"};

const damage_case kCases[] = {
    {"cut between tables",
     [](const sample& s) { return cut_at(s, "EMP marker", 0); },
     {kCut},
     {{"DEPT", {kDept, {}}}}},
    {"cut after a table's marker",
     [](const sample& s) { return cut_at(s, "EMP create", 0); },
     {kCut, "Table 'EMP' is lost: the dump ends inside its definition."},
     {{"DEPT", {kDept, {}}}}},
    {"cut inside a CREATE TABLE",
     [](const sample& s) { return cut_at(s, "EMP create", 30); },
     {kCut, "Table 'EMP' is lost: the dump ends inside its definition."},
     {{"DEPT", {kDept, {}}}}},
    {"cut inside the name of a CREATE TABLE",
     [](const sample& s) { return cut_at(s, "EMP create", 15); },
     {kCut, "Table 'EMP' is lost: the dump ends inside its definition."},
     {{"DEPT", {kDept, {}}}}},
    {"cut inside an INSERT's column list",
     [](const sample& s) { return cut_at(s, "EMP insert", 22); },
     {kCut, "The rows of table 'EMP' are lost: the dump ends before they begin."},
     {{"DEPT", {kDept, {}}}, {"EMP", {{}, {}}}}},
    {"cut inside row data",
     [](const sample& s) { return cut_at(s, "EMP row 2", 4); },
     {kCut,
      "What followed the rows of table 'EMP' (its keys, indexes and column defaults, if it had "
      "any) is lost: the dump ends before the end of its section."},
     {{"DEPT", {kDept, {}}},
      {"EMP",
       {{"7/SEVEN"},
        {"The row at byte {EMP row 2} runs past the end of the dump file at byte {end}: the dump "
         "was cut short or the row is damaged, and the rows after it are lost."}}}}},
    {"cut before the end lines",
     [](const sample& s) { return cut_at(s, "end lines", 0); },
     {kCut},
     {{"DEPT", {kDept, {}}}, {"EMP", {kEmp, {}}}}},
    {"whole",
     [](const sample& s) { return s.bytes; },
     {},
     {{"DEPT", {kDept, {}}}, {"EMP", {kEmp, {}}}}},
    {"a row's length word grown",
     // The first value of DEPT's second row claims 256 bytes more, more
     // than any NUMBER takes.
     [](const sample& s) { return changed(s, "DEPT row 2", 1, "\x01"); },
     {},
     {{"DEPT",
       {{"1/ONE"},
        {"The row at byte {DEPT row 2} is damaged: its value of ID at byte {DEPT row 2} has the "
         "length 258, more than the column can hold (22 bytes), and the rows after it cannot be "
         "read."}}},
      {"EMP", {kEmp, {}}}}},
    {"a text's length word longer than its column",
     // DEPT's first NAME claims 81 bytes, more than its VARCHAR2(20) holds
     // in a single-byte character set; the row is not read into the next.
     [](const sample& s) { return changed(s, "DEPT row 1", 4, "\x51"); },
     {},
     {{"DEPT",
       {{},
        {"The row at byte {DEPT row 1} is damaged: its value of NAME at byte {DEPT row 1+4} has "
         "the length 81, more than the column can hold (20 bytes), and the rows after it cannot "
         "be read."}}},
      {"EMP", {kEmp, {}}}}},
    {"a text's length word marked as the first of two chunks",
     // DEPT's first NAME would be a value in two chunks: the first runs up
     // to the third row's NAME, the second is that NAME, and the row would
     // end where the third does. The first holds zero bytes, which no text
     // holds: the second row is not lost in silence.
     [](const sample& s) {
       const uint64_t first = s.at.at("DEPT row 3") + 4 - (s.at.at("DEPT row 1") + 6);
       return changed(s, "DEPT row 1", 4, {static_cast<char>(first), '\x80'});
     },
     {},
     {{"DEPT",
       {{},
        {"The row at byte {DEPT row 1} is damaged: its value of NAME at byte {DEPT row 1+4} does "
         "not read as a value in two pieces, and the rows after it cannot be read."}}},
      {"EMP", {kEmp, {}}}}},
    {"the count of the LOB values after a row damaged",
     // The word after DEPT's first row counts no LOB values, as the row
     // has none: another count is damage, though the rows read on.
     [](const sample& s) { return changed(s, "DEPT row 1", 9, "ce"); },
     {},
     {{"DEPT",
       {kDept,
        {"The row at byte {DEPT row 1} is damaged: the count of the LOB values that follow it, at "
         "byte {DEPT row 1+9}, is 25955 where it has 0; the rows after it are read on."}}},
      {"EMP", {kEmp, {}}}}},
    {"an end-of-row marker where a value belongs",
     // DEPT's second row ends at its NULL; the rows after it are read on.
     [](const sample& s) { return changed(s, "DEPT row 2", 4, std::string(2, '\0')); },
     {},
     {{"DEPT",
       {kDept,
        {"The row at byte {DEPT row 2} is damaged: an end-of-row marker at byte {DEPT row 2+4} "
         "stands where its value 2 of 2 belongs; its missing values are empty, and the rows after "
         "the marker are read on."}}},
      {"EMP", {kEmp, {}}}}},
    {"zero bytes over a whole row",
     [](const sample& s) { return zeroed(s, "DEPT row 2", "DEPT row 3"); },
     {},
     {{"DEPT",
       {{"1/ONE", "3/THREE"},
        {"Zero bytes from byte {DEPT row 2+2} to byte {DEPT row 3} stand where a row begins: the "
         "rows they held are lost, and the rows after them are read on."}}},
      {"EMP", {kEmp, {}}}}},
    {"zero bytes over the last row",
     // The end-of-rows marker follows them.
     [](const sample& s) { return zeroed(s, "DEPT row 3", "DEPT rows end"); },
     {},
     {{"DEPT",
       {{"1/ONE", "2/NULL"},
        {"Zero bytes from byte {DEPT row 3+2} to byte {DEPT rows end} stand where a row begins: "
         "the "
         "rows they held are lost."}}},
      {"EMP", {kEmp, {}}}}},
    {"a damaged CREATE keyword",
     // The marker still names the table whose definition is lost.
     [](const sample& s) { return changed(s, "EMP create", 1, "Q"); },
     {"Table 'EMP' is left out: its definition in the dump is damaged and cannot be read."},
     {{"DEPT", {kDept, {}}}}},
    {"a damaged table name in an INSERT",
     [](const sample& s) { return changed(s, "EMP insert", 13, "Q"); },
     {"The rows at byte {EMP insert} in the section of table 'EMP' are left out: their INSERT "
      "statement names the table 'QMP', which the dump does not define."},
     {{"DEPT", {kDept, {}}}, {"EMP", {{}, {}}}}},
    {"a descriptor's column count changed",
     [](const sample& s) { return changed(s, "EMP descriptor", 0, "\x03"); },
     {},
     {{"DEPT", {kDept, {}}},
      {"EMP",
       {{},
        {"The column descriptions at byte {EMP descriptor} are damaged: they count 3 columns "
         "where the INSERT statement names 2, so the rows that follow cannot be read."}}}}},
    {"a text column's description of another type",
     // Its type names none; its width, set and form still follow it.
     [](const sample& s) { return changed(s, "EMP descriptor", 7, "\xA6"); },
     {},
     {{"DEPT", {kDept, {}}}, {"EMP", {kEmp, {}}}}},
    {"the descriptions swapped with the rows",
     // The rows' bytes taken for the second column's description: where
     // the rows begin is not known.
     [](const sample& s) { return swapped_halves(s, "EMP descriptor", 6, "EMP rows end", 2); },
     {},
     {{"DEPT", {kDept, {}}},
      {"EMP",
       {{},
        {"The column descriptions at byte {EMP descriptor} are damaged: 1 of the 2 columns "
         "they describe has no type a column can have, and they count 21576 LOB values where "
         "they describe no LOB, so the rows that follow cannot be read."}}}}},
    {"a damaged INSERT keyword",
     [](const sample& s) { return changed(s, "EMP insert", 2, "Q"); },
     {"The rows of table 'EMP' are left out: the INSERT statement at byte {EMP insert} that "
      "begins them is damaged."},
     {{"DEPT", {kDept, {}}}, {"EMP", {{}, {}}}}},
    {"a damaged first byte of an INSERT",
     [](const sample& s) { return changed(s, "EMP insert", 0, "\x01"); },
     {"The rows of table 'EMP' are left out: the INSERT statement at byte {EMP insert} that "
      "begins them is damaged."},
     {{"DEPT", {kDept, {}}}, {"EMP", {{}, {}}}}},
    {"an end-of-rows marker where a row begins",
     [](const sample& s) { return changed(s, "DEPT row 2", 0, "\xFF\xFF"); },
     {},
     {{"DEPT",
       {{"1/ONE"},
        {"The row at byte {DEPT row 2} is damaged: an end-of-rows marker at byte {DEPT row 2} "
         "stands where its value 1 of 2 belongs, and the rows after it cannot be read."}}},
      {"EMP", {kEmp, {}}}}},
};

// The text with {end} and {place} or {place+n} replaced by offsets.
std::string with_offsets(std::string text, const sample& s, size_t length) {
  for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open)) {
    const size_t close = text.find('}', open);
    std::string name = text.substr(open + 1, close - open - 1);
    uint64_t past = 0;
    if (const size_t plus = name.find('+'); plus != std::string::npos) {
      past = std::stoull(name.substr(plus + 1));
      name.erase(plus);
    }
    const uint64_t value = name == "end" ? length : s.at.at(name) + past;
    const std::string digits = std::to_string(value);
    text.replace(open, close - open + 1, digits);
    open += digits.size();
  }
  return text;
}

class CutAndDamagedDumps : public rows_test::rows_fixture {};

TEST_F(CutAndDamagedDumps, EveryLossIsReported) {
  for (const classic_version& version : dumpgen::damage_case_versions()) {
    const sample s = write_sample(version);
    for (const damage_case& c : kCases) {
      SCOPED_TRACE(std::string(version.label) + ": " + c.label);
      const std::string bytes = c.damage(s);
      errors.reports.clear();
      m_file = open_bytes(bytes);
      ASSERT_NE(m_file, nullptr);
      EXPECT_TRUE(errors.reports.empty()) << errors.reports.front().message;
      std::vector<std::string> faults;
      for (const std::string& fault : c.read_faults)
        faults.push_back(with_offsets(fault, s, bytes.size()));
      EXPECT_EQ(m_file->get_read_faults(), faults);
      std::vector<std::wstring> names;
      for (const auto& [name, read] : c.tables) names.emplace_back(name.begin(), name.end());
      ASSERT_EQ(m_file->get_table_names(), names);
      for (const auto& [name, expected] : c.tables) {
        SCOPED_TRACE(name);
        table_read wanted = expected;
        for (std::string& fault : wanted.faults) fault = with_offsets(fault, s, bytes.size());
        // A table that cannot be opened is reported as the run reports it:
        // its failure, and no row.
        table_read got;
        try {
          const auto table = m_file->get_table(std::wstring(name.begin(), name.end()), 0);
          got = read_as_a_run(*table);
        } catch (const tk_exception& failure) {
          got.faults.push_back(failure.what());
        }
        EXPECT_EQ(got, wanted);
      }
    }
  }
}

TEST_F(CutAndDamagedDumps, ACutDumpIsScannedAgainNotTakenFromTheCache) {
  // The cache of the whole dump must not hide a later cut; a cut dump
  // keeps its reports however often it is opened.
  const sample s = write_sample(dumpgen::damage_case_versions()[1]);
  const std::filesystem::path path = next_path();
  m_file = open_at(s.bytes, path);
  EXPECT_TRUE(m_file->get_read_faults().empty());
  m_file.reset();
  const std::string cut = cut_at(s, "EMP create", 30);
  std::filesystem::path cache = path;
  cache.replace_extension("wpc");
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    m_file = open_at(cut, path);
    EXPECT_EQ(
        m_file->get_read_faults(),
        (std::vector<std::string>{with_offsets(kCut, s, cut.size()),
                                  "Table 'EMP' is lost: the dump ends inside its definition."}));
    EXPECT_EQ(m_file->get_table_names(), std::vector<std::wstring>{L"DEPT"});
    // The second opening finds a cache of the cut dump itself.
    m_file->save_cache();
    EXPECT_TRUE(std::filesystem::exists(cache));
    m_file.reset();
  }
  m_file = open_at(s.bytes, path);
  EXPECT_TRUE(m_file->get_read_faults().empty());
  EXPECT_EQ(m_file->get_table_names(), (std::vector<std::wstring>{L"DEPT", L"EMP"}));
}

TEST_F(CutAndDamagedDumps, FilesWithoutAnyHeaderAreRefused) {
  const sample s = write_sample(dumpgen::damage_case_versions()[1]);
  const std::pair<const char*, std::string> files[] = {
      {"the first byte of a dump", s.bytes.substr(0, 1)},
      {"zero bytes", std::string(4096, '\0')},
      {"text", "not a dump at all\n"},
  };
  const std::string no_dump =
      "' is not an Oracle export dump: it begins with neither the header of an export nor that "
      "of a Data Pump export.";
  for (const auto& [label, bytes] : files) {
    SCOPED_TRACE(label);
    errors.reports.clear();
    const std::filesystem::path path = next_path();
    m_file = open_at(bytes, path);
    ASSERT_EQ(errors.reports.size(), 1u);
    // The first byte of a dump begins a header that the file then lacks.
    EXPECT_EQ(errors.reports[0].message,
              "The file '" + path.string() +
                  (bytes.size() == 1
                       ? "' is not a complete Oracle export dump: it ends at byte 1, inside its "
                         "header."
                       : no_dump));
    EXPECT_EQ(errors.reports[0].kind, tk_error);
    EXPECT_EQ(reader.get_progress(), -1);
    EXPECT_TRUE(m_file->get_table_names().empty());
  }
}

}  // namespace
