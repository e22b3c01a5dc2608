// Cut and changed copies of the three-table dump.
#include "tests/agent/cut_dumps.h"

#include <algorithm>
#include <regex>
#include <string_view>
#include <tuple>

#include "tests/agent/agent_dumps.h"
#include "tests/support/dumpgen_rows.h"

namespace agent_test {
namespace {

std::string cut_report(size_t length) {
  return "The dump file ends at byte " + std::to_string(length) +
         " before its end: it was cut short, and what followed is lost.";
}

// The offset of text in the dump, which holds it once.
size_t offset_of(const std::string& dump, const std::string& text) {
  const size_t at = dump.find(text);
  if (at == std::string::npos || dump.find(text, at + 1) != std::string::npos)
    throw std::logic_error("the dump does not hold '" + text + "' once");
  return at;
}

// Where EMP's row of EMPNO 7000 + index starts.
size_t emp_row(const std::string& dump, int index) {
  return offset_of(dump, dumpgen::cell(dumpgen::oracle_number(std::to_string(7000 + index))) +
                             dumpgen::cell("E" + std::to_string(index)));
}

// The dump with the bytes from its one copy of from, moved on by from_at,
// up to the first copy of to after them, moved on by to_at, made zero; and
// where the zeros begin.
std::pair<std::string, size_t> zeroed_between(std::string bytes, const std::string& from,
                                              size_t from_at, const std::string& to, size_t to_at) {
  const size_t start = offset_of(bytes, from) + from_at;
  const size_t to_start = bytes.find(to, start);
  if (to_start == std::string::npos)
    throw std::logic_error("the dump holds no '" + to + "' after '" + from + "'");
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(start),
            bytes.begin() + static_cast<std::ptrdiff_t>(to_start + to_at), '\0');
  return {std::move(bytes), start};
}

// The report of damaged statements at byte at, in the section of table
// where one is given.
std::string statements_at(size_t at, const std::string& table = {}) {
  const std::string section = table.empty() ? "" : " in the section of table '" + table + "'";
  return "The statements at byte " + std::to_string(at) + section +
         " are damaged: what they held (a table's definition or rows, a key, an index or a "
         "column default) is left out.";
}

}  // namespace

std::vector<cut_dump_case> cut_dump_cases(const classic_version& version) {
  const std::string whole = three_table_dump(version);
  std::vector<cut_dump_case> cases;
  auto cut = [&](const std::string& label, size_t length, std::vector<std::string> more,
                 std::map<std::string, uint64_t> rows) {
    std::vector<std::string> reports = {cut_report(length)};
    reports.insert(reports.end(), more.begin(), more.end());
    cases.push_back({label, whole.substr(0, length), std::move(reports), 1, std::move(rows)});
  };
  cut("cut inside EMP's CREATE TABLE", offset_of(whole, "CREATE TABLE \"EMP\"") + 30,
      {"Table 'EMP' is lost: the dump ends inside its definition."}, {{"DEPT", 4}});
  cut("cut inside EMP's INSERT", offset_of(whole, "INSERT INTO \"EMP\"") + 25,
      {"The rows of table 'EMP' are lost: the dump ends before they begin."},
      {{"DEPT", 4}, {"EMP", 0}});
  const size_t sixth = emp_row(whole, 5);
  cut("cut inside EMP's rows", sixth + 8,
      {"What followed the rows of table 'EMP' (its keys, indexes and column defaults, if it had "
       "any) is lost: the dump ends before the end of its section.",
       "EMP: The row at byte " + std::to_string(sixth) +
           " runs past the end of the dump file at byte " + std::to_string(sixth + 8) +
           ": the dump was cut short or the row is damaged, and the rows after it are lost. It is "
           "row 6 of the table; 5 of its rows were written before it."},
      {{"DEPT", 4}, {"EMP", 5}});
  cut("cut before the end lines", offset_of(whole, "EXIT\nEXIT\n"), {},
      {{"DEPT", 4}, {"EMP", 14}, {"BONUS", 0}});

  // The ENAME of EMP's third row claims 256 bytes more than it has, more
  // than its column holds.
  std::string grown = whole;
  const size_t third = emp_row(whole, 2);
  grown[third + 6] = '\x01';
  cases.push_back({"a row's length word grown",
                   grown,
                   {"EMP: The row at byte " + std::to_string(third) +
                    " is damaged: its value of ENAME at byte " + std::to_string(third + 5) +
                    " has the length 258, more than the column can hold (10 bytes), and the rows "
                    "after it cannot be read. It is row 3 of the table; 2 of its rows were written "
                    "before it."},
                   1,
                   {{"DEPT", 4}, {"EMP", 2}, {"BONUS", 0}}});
  // A block repeated right after itself that begins with the end of EMP's
  // first row and holds its second: the copy's first word is a stray end
  // of a row, which tells the repeat.
  std::string repeated = whole;
  const size_t second = emp_row(whole, 1);
  repeated.insert(third, whole.substr(second - 2, third - second + 2));
  cases.push_back(
      {"a row repeated with the end of the row before it",
       repeated,
       {"EMP, record #2: The bytes from byte " + std::to_string(third + 2) + " to byte " +
        std::to_string(2 * third - second + 2) +
        " repeat the bytes before the stray end of a row at byte " + std::to_string(third) +
        ": a block of the dump is repeated there, and the rows it holds are written "
        "twice."},
       1,
       {{"DEPT", 4}, {"EMP", 15}, {"BONUS", 0}}});
  // A table without rows whose CREATE keyword is damaged: its marker
  // still names it.
  std::string rowless = whole;
  rowless[offset_of(whole, "CREATE TABLE \"BONUS\"") + 1] ^= 0x03;
  cases.push_back({"a rowless table's CREATE keyword",
                   rowless,
                   {"Table 'BONUS' is left out: its definition in the dump is damaged and cannot "
                    "be read."},
                   1,
                   {{"DEPT", 4}, {"EMP", 14}},
                   "`BONUS`"});
  // Its INSERT statement, without rows, names its columns again: a name
  // there that no column has tells of damage in one statement or the
  // other.
  dumpgen::statement_writer insert(dumpgen::header_for(version));
  dumpgen::insert_block(insert, "BONUS", "\"ENAME\", \"SAL\"",
                        dumpgen::descriptor_block(version.form, {{dumpgen::desc_type::varchar2, 10},
                                                                 {dumpgen::desc_type::number, 22}}),
                        {});
  const std::string insert_text = insert.bytes().substr(insert.bytes().find("INSERT INTO"));
  std::string unnamed_column = whole;
  const size_t bonus_end = whole.find('\n', offset_of(whole, "CREATE TABLE \"BONUS\"")) + 1;
  unnamed_column.insert(bonus_end, insert_text);
  unnamed_column[offset_of(whole, "\"ENAME\" VARCHAR2(10), \"SAL\"") + 1] ^= 0x01;  // E made D
  cases.push_back({"a rowless table's column name",
                   unnamed_column,
                   {"Table 'BONUS': its INSERT statement at byte " + std::to_string(bonus_end) +
                    " names the column 'ENAME', which its CREATE TABLE statement does not "
                    "define: one of them is damaged; the table, which has no rows, is made as the "
                    "CREATE TABLE statement defines it."},
                   1,
                   {{"DEPT", 4}, {"EMP", 14}, {"BONUS", 0}}});
  // A comment on the column names it as the CREATE TABLE statement does:
  // the damage is the INSERT statement's, and costs nothing without rows.
  std::string commented = whole;
  commented.insert(bonus_end, insert_text);
  const std::string comment = "'The employee'";
  commented.insert(commented.find("ENDTABLE", bonus_end),
                   "COMMENT ON COLUMN \"BONUS\".\"ENAME\" IS \n" +
                       std::string{static_cast<char>(comment.size()), '\0'} + comment + "\n");
  commented[bonus_end + insert_text.find("ENAME")] ^= 0x01;
  cases.push_back({"a rowless table's column name in its INSERT, commented",
                   commented,
                   {},
                   0,
                   {{"DEPT", 4}, {"EMP", 14}, {"BONUS", 0}}});
  // Bytes outside ASCII put into the INSERT statement's name, as a shift
  // puts them: no bare identifier holds them, so the damage is the
  // INSERT statement's.
  std::string shifted = whole;
  shifted.insert(bonus_end, insert_text);
  shifted.insert(bonus_end + insert_text.find("ENAME") + 3, "\xC3\xC3");
  cases.push_back({"bytes outside ASCII put into a rowless table's column name in its INSERT",
                   shifted,
                   {},
                   0,
                   {{"DEPT", 4}, {"EMP", 14}, {"BONUS", 0}}});
  // Inside the first byte, the version word and the character sets.
  const std::vector<cut_dump_case> header = cut_header_cases(whole, "the header", {1, 12, 80});
  cases.insert(cases.end(), header.begin(), header.end());
  return cases;
}

std::vector<cut_dump_case> damaged_clause_cases(const classic_version& version) {
  const std::string whole = keyed_dump(version);
  std::vector<cut_dump_case> cases;
  const std::map<std::string, uint64_t> both_tables{{"DEPT", 4}, {"EMP", 3}};
  const auto costs_nothing = [&](const std::string& label, std::string bytes) {
    cases.push_back({label, std::move(bytes), {}, 0, both_tables, ""});
  };
  // The dump with statements put before its two end lines, as the last
  // part that enables constraints stands.
  const auto before_end_lines = [](std::string bytes, const std::string& statements) {
    bytes.insert(bytes.rfind("EXIT\n", bytes.rfind("EXIT\n") - 1), statements);
    return bytes;
  };
  // A table whose definition damage took, told by what is left of its
  // INSERT before its rows.
  const auto lost_before_rows = [](const std::string& table, size_t rows_at,
                                   const std::string& left) {
    return "Table '" + table + "' is left out with its rows at byte " + std::to_string(rows_at) +
           ": the statements before them are damaged; what is left of its INSERT statement "
           "reads '" +
           left + "'.";
  };
  auto flip = [&](const std::string& label, const std::string& text, size_t at, char mask,
                  std::vector<std::string> reports, std::map<std::string, uint64_t> rows,
                  std::string absent) {
    std::string bytes = whole;
    bytes[offset_of(whole, text) + at] ^= mask;
    cases.push_back({label, bytes, std::move(reports), 1, std::move(rows), std::move(absent)});
  };
  const size_t dept_insert = offset_of(whole, "INSERT INTO \"DEPT\"");
  // A blank put before the INSERT after a table's definition: a line led
  // by a blank runs on only from a line of text, so its rows are told.
  std::string blank_led = whole;
  blank_led.insert(dept_insert, " ");
  cases.push_back({"a blank before the INSERT after a definition",
                   blank_led,
                   {statements_at(dept_insert, "DEPT")},
                   1,
                   {{"DEPT", 0}, {"EMP", 3}},
                   ""});
  flip("the INSERT after a column default", "INSERT INTO \"DEPT\"", 0, 0x1b,
       {"The rows of table 'DEPT' are left out: the INSERT statement at byte " +
        std::to_string(dept_insert) + " that begins them is damaged."},
       {{"DEPT", 0}, {"EMP", 3}}, "");
  // Zero bytes from the header's end into DEPT's INSERT: its definition
  // went with them, and what is left of the INSERT names it.
  std::string unheaded = whole;
  const size_t into = dept_insert + std::string_view("INSERT ").size();
  std::fill(unheaded.begin() + static_cast<std::ptrdiff_t>(offset_of(whole, "CONNECT SCOTT")),
            unheaded.begin() + static_cast<std::ptrdiff_t>(into), '\0');
  cases.push_back({"zeros from the header's end into the first table's INSERT",
                   unheaded,
                   {lost_before_rows("DEPT", whole.find('\n', dept_insert) + 1,
                                     "INTO \"DEPT\" (\"DEPTNO\", \"DNAME\")"),
                    "Foreign key 'FK_DEPTNO' of table 'EMP' is left out: it references table "
                    "'DEPT', which is left out."},
                   1,
                   {{"EMP", 3}},
                   "CREATE TABLE `DEPT`"});
  // The line feed after the marker before EMP's foreign key changed: the
  // key's statement runs on in the marker's line and is lost.
  std::string marker_run_on = whole;
  const size_t key_marker_feed = offset_of(whole, "TABLE \"EMP\"\nALTER") + 11;
  marker_run_on[key_marker_feed] = '\xDE';
  cases.push_back({"the line feed after a marker before a foreign key",
                   marker_run_on,
                   {"What an ALTER TABLE statement of table 'EMP' sets (a key or a column default) "
                    "is left out: the statement at byte " +
                    std::to_string(key_marker_feed + 1) + " is damaged."},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "FOREIGN KEY"});
  // Two blocks swapped over the end line before EMP's foreign key, its
  // marker and the head of its statement: what is left of the statement
  // runs on in the marker's line.
  std::string key_head_lost = whole;
  const size_t end_line_at = offset_of(whole, "ENDTABLE\nTABLE \"EMP\"\nALTER") + 1;
  const size_t head_block = std::string_view("NDTABLE\nTABLE \"E").size();
  key_head_lost.replace(
      end_line_at, 2 * head_block,
      whole.substr(end_line_at + head_block, head_block) + whole.substr(end_line_at, head_block));
  cases.push_back({"blocks swapped over a foreign key's marker and head",
                   key_head_lost,
                   {statements_at(end_line_at - 1, "EMP"),
                    "The ALTER TABLE statement at byte " + std::to_string(end_line_at + 4) +
                        " in the section of table 'EMP' is left out: it names the table "
                        "'NDTABLE', which the dump does not define.",
                    "What an ALTER TABLE statement of table 'EMP' sets (a key or a column default) "
                    "is left out: the statement at byte " +
                        std::to_string(end_line_at + 2 * head_block) + " is damaged."},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "FOREIGN KEY"});
  // A zero byte in the name of a table marker, before a table's
  // definition or before its foreign keys: the statement after it names
  // the table again.
  for (const std::string marker : {"TABLE \"EMP\"\nCREATE", "TABLE \"EMP\"\nALTER"}) {
    std::string unnamed = whole;
    unnamed[offset_of(whole, marker) + 8] = '\0';
    costs_nothing("a zero byte in the name of a marker before " + marker.substr(12), unnamed);
  }
  // Zero bytes from the closing quote of the marker before EMP's foreign
  // key into the key's statement: the name left in the marker tells whose
  // key was lost.
  std::string marker_cut = whole;
  const size_t marker_quote = offset_of(whole, "TABLE \"EMP\"\nALTER") + 10;
  std::fill_n(marker_cut.begin() + static_cast<std::ptrdiff_t>(marker_quote), 40, '\0');
  cases.push_back({"zero bytes from a marker's name into a foreign key",
                   marker_cut,
                   {statements_at(marker_quote, "EMP")},
                   1,
                   both_tables,
                   "FOREIGN KEY"});
  // EMP's INSERT damaged: its rows are left out.
  const std::string emp_insert = "INSERT INTO \"EMP\"";
  const auto emp_rows_lost = [&](const std::string& label, std::string bytes) {
    cases.push_back(
        {label,
         std::move(bytes),
         {"The rows of table 'EMP' are left out: the INSERT statement at byte " +
          std::to_string(offset_of(whole, emp_insert)) + " that begins them is damaged."},
         1,
         {{"DEPT", 4}, {"EMP", 0}},
         ""});
  };
  // Two bytes of it, on the line after its definition: either alone is
  // one byte away from an INSERT.
  std::string twice = whole;
  twice[offset_of(whole, emp_insert) + 1] ^= 0x01;
  twice[offset_of(whole, emp_insert) + 4] ^= 0x01;
  emp_rows_lost("two bytes of an INSERT", twice);
  // The words after its keyword made others, as a block repeated from
  // inside the next statement leaves them.
  std::string reworded = whole;
  reworded.replace(offset_of(whole, emp_insert), emp_insert.size(), "INSERT IRIMARY KEY");
  emp_rows_lost("the words after an INSERT's keyword", reworded);
  // Two blocks swapped from inside its table name: the line ends before
  // its column list.
  std::string unlisted = whole;
  const size_t emp_name = offset_of(whole, emp_insert) + emp_insert.size() - 2;
  const size_t emp_line_end = whole.find('\n', emp_name);
  const size_t swapped = emp_line_end - emp_name;
  unlisted.replace(emp_name, 2 * swapped,
                   whole.substr(emp_line_end, swapped) + whole.substr(emp_name, swapped));
  emp_rows_lost("blocks swapped from inside an INSERT's table name", unlisted);
  // A block repeated from the line before it into its table name: the
  // line cut short runs on into the whole INSERT, which leads the rows.
  std::string insert_run_on = whole;
  const size_t emp_insert_at = offset_of(whole, emp_insert);
  insert_run_on.insert(emp_name, whole.substr(emp_insert_at - 9, emp_name - emp_insert_at + 9));
  cases.push_back({"a block repeated from the line before an INSERT into its table name",
                   insert_run_on,
                   {},
                   0,
                   {{"DEPT", 4}, {"EMP", 3}},
                   ""});
  // A block repeated from inside EMP's definition over its INSERT and rows
  // into the statement after them: the copy brings the same rows again.
  std::string rows_repeated = whole;
  const size_t emp_rows_end = whole.find("\xFF\xFF\n", emp_insert_at) + 3;
  rows_repeated.insert(emp_rows_end + 9,
                       whole.substr(emp_insert_at - 9, emp_rows_end - emp_insert_at + 18));
  cases.push_back({"a block repeated over an INSERT and its rows",
                   rows_repeated,
                   {},
                   0,
                   {{"DEPT", 4}, {"EMP", 3}},
                   ""});
  // A block repeated from the end of DEPT's definition into EMP's INSERT:
  // the first copy of EMP's definition leads no rows, the second leads
  // them.
  std::string sections_repeated = whole;
  const size_t dept_defined = whole.find('\n', offset_of(whole, "CREATE TABLE \"DEPT\""));
  sections_repeated.insert(emp_name, whole.substr(dept_defined - 9, emp_name - dept_defined + 9));
  costs_nothing("a block repeated from a definition into the next table's INSERT",
                sections_repeated);
  // Zero bytes from the end of DEPT's section into EMP's INSERT: what is
  // left of it names the table whose definition they took.
  std::string zeros_into_insert = whole;
  const size_t emp_defined = offset_of(whole, "TABLE \"EMP\"\nCREATE");
  const size_t insert_left = emp_insert_at + std::string_view("INSE").size();
  std::fill(zeros_into_insert.begin() + static_cast<std::ptrdiff_t>(emp_defined - 4),
            zeros_into_insert.begin() + static_cast<std::ptrdiff_t>(insert_left), '\0');
  cases.push_back({"zeros from the end of a section into the next table's INSERT",
                   zeros_into_insert,
                   {lost_before_rows("EMP", whole.find('\n', emp_insert_at) + 1,
                                     "RT INTO \"EMP\" (\"EMPNO\", \"DEPTNO\")"),
                    statements_at(emp_defined - 4, "DEPT")},
                   1,
                   {{"DEPT", 4}},
                   ""});
  // The line after DEPT's rows left with the end of its key's statement
  // alone, led by a byte that begins a keyword or by one that does not: a
  // statement must begin there, and the key is lost.
  const size_t pk_line = offset_of(whole, "ALTER TABLE \"DEPT\" ADD  CONSTRAINT \"PK_DEPT\"");
  for (const std::string tail : {"T) LOGGING ENABLE \n", "POOL DEFAULT) LOGGING ENABLE \n"}) {
    std::string head_lost = whole;
    head_lost.erase(pk_line, whole.find(tail, pk_line) - pk_line);
    cases.push_back({"the line after a table's rows led by \"" + tail.substr(0, 4) + "\"",
                     head_lost,
                     {statements_at(pk_line, "DEPT")},
                     1,
                     both_tables,
                     "PRIMARY KEY"});
  }
  // Or into its table's name: what is left ends the name of the one table
  // a later marker names and the dump does not define, which is told left
  // out with the rows.
  std::string zeros_into_name = zeros_into_insert;
  const size_t name_left =
      offset_of(whole, emp_insert) + std::string_view("INSERT INTO \"E").size();
  std::fill(zeros_into_name.begin() + static_cast<std::ptrdiff_t>(insert_left),
            zeros_into_name.begin() + static_cast<std::ptrdiff_t>(name_left), '\0');
  cases.push_back({"zeros from the end of a section into the next table's name",
                   zeros_into_name,
                   {lost_before_rows("EMP", whole.find('\n', emp_insert_at) + 1,
                                     "MP\" (\"EMPNO\", \"DEPTNO\")"),
                    statements_at(emp_defined - 4, "DEPT"),
                    "Index 'EMP_DEPTNO' is left out: its CREATE INDEX statement at byte " +
                        std::to_string(offset_of(whole, "CREATE INDEX \"EMP_DEPTNO\"")) +
                        " in the section of table 'DEPT' names the table 'EMP', which the dump "
                        "does not define.",
                    "The ALTER TABLE statement at byte " +
                        std::to_string(offset_of(whole, "ALTER TABLE \"EMP\"")) +
                        " in the section of table 'EMP' is left out: it names the table 'EMP', "
                        "which the dump does not define."},
                   1,
                   {{"DEPT", 4}},
                   ""});
  // A row of DEPT written twice, as it was or with other values. DEPT has
  // a primary key: the second is damage, left out.
  const size_t second_row = offset_of(whole, std::string("\x02\0D2", 4)) - 4;
  const size_t third_row = offset_of(whole, std::string("\x02\0D3", 4)) - 4;
  const std::string row_two = whole.substr(second_row, third_row - second_row);
  const std::string key_refused =
      "DEPT, record #3: The row at byte " + std::to_string(third_row) +
      " has the primary key of the row at byte " + std::to_string(second_row) +
      ": a table holds each key once, so the dump is damaged there, and the row is left out.";
  std::string row_repeated = whole;
  row_repeated.insert(third_row, row_two);
  cases.push_back({"a row of a table with a primary key repeated",
                   row_repeated,
                   {key_refused},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}},
                   ""});
  std::string key_repeated = whole;
  key_repeated.insert(third_row, row_two);
  key_repeated[third_row + 6] = 'X';  // D2 made X2
  cases.push_back({"a primary key repeated with other values",
                   key_repeated,
                   {key_refused},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "X2"});
  // The INSERT of a partitioned table's second partition, its first byte
  // or two of its bytes.
  const std::string parted = partitioned_dump(version);
  const size_t second =
      parted.find("INSERT INTO \"SALES\"", parted.find("INSERT INTO \"SALES\"") + 1);
  for (const std::vector<size_t>& changed : {std::vector<size_t>{0}, std::vector<size_t>{2, 7}}) {
    std::string bytes = parted;
    for (const size_t at : changed) bytes[second + at] ^= 0x10;
    cases.push_back({"a partition's INSERT, " + std::to_string(changed.size()) + " byte(s)",
                     bytes,
                     {"The rows of table 'SALES' are left out: the INSERT statement at byte " +
                      std::to_string(second) + " that begins them is damaged."},
                     1,
                     {{"SALES", 3}},
                     "SOUTH"});
  }
  const size_t dept_create = offset_of(whole, "CREATE TABLE \"DEPT\"");
  // A table left out takes the foreign key that references it.
  const std::string dept_key_lost =
      "Foreign key 'FK_DEPTNO' of table 'EMP' is left out: it references table 'DEPT', which is "
      "left out.";
  flip("a column type", "VARCHAR2(14)", 4, 0x69,
       {"DEPT: Table 'DEPT' and its rows are left out: the column definition \"DNAME\" "
        "VARC!AR2(14) NOT NULL ENABLE of its CREATE TABLE statement at byte " +
            std::to_string(dept_create) + " cannot be read.",
        "EMP: " + dept_key_lost},
       {{"EMP", 3}}, "LONGBLOB");
  // A CREATE TABLE's name with bytes taken out, or with a quoted name
  // swapped into it from further on: the marker before it still names the
  // table.
  const size_t dept_name = dept_create + std::string_view("CREATE TABLE \"DE").size();
  std::string unnamed = whole;
  unnamed.erase(dept_name, 3);
  std::string requoted = whole;
  requoted.insert(dept_name, "ONSTRAINT \"DEPT_PK\" P");
  for (const auto& [label, bytes] :
       {std::pair{"bytes taken out of a CREATE TABLE's name", unnamed},
        std::pair{"a quoted name swapped into a CREATE TABLE's name", requoted}})
    cases.push_back({label,
                     bytes,
                     {"Table 'DEPT' is left out: its CREATE TABLE statement at byte " +
                          std::to_string(dept_create) + " is damaged.",
                      dept_key_lost},
                     1,
                     {{"EMP", 3}},
                     "CREATE TABLE `DE"});
  // A repeated export whose copy of EMP's foreign key lost a byte of its
  // name: no table has two such keys, and the first is kept.
  const size_t fk_section = offset_of(whole, "TABLE \"EMP\"\nALTER");
  const size_t fk_section_end = whole.find("ENDTABLE\n", fk_section) + 9;
  std::string fk_copy = whole.substr(fk_section, fk_section_end - fk_section);
  fk_copy[fk_copy.find("FK_DEPTNO") + 8] ^= 0x01;  // O made N
  std::string fk_renamed = whole;
  fk_renamed.insert(fk_section_end, fk_copy);
  cases.push_back({"a foreign key added again under a name a changed byte made",
                   fk_renamed,
                   {"Foreign key 'FK_DEPTNN' of table 'EMP' at byte " +
                    std::to_string(fk_section_end + fk_copy.find("ALTER")) +
                    " is left out: the table has foreign key 'FK_DEPTNO' on the same columns and "
                    "references, and no table has two; one of the two names is damaged in the "
                    "dump."},
                   1,
                   both_tables,
                   "FK_DEPTNN"});
  // Blocks swapped so that DEPT's unique key, damaged, follows EMP's
  // definition, whose name lost bytes: the key's statement is read, and
  // told.
  std::string key_after_lost = whole;
  const size_t uq_at = offset_of(whole, "ALTER TABLE \"DEPT\" ADD  CONSTRAINT \"UQ_DNAME\"");
  const size_t uq_length = whole.find('\n', uq_at) + 1 - uq_at;
  std::string unique_line = whole.substr(uq_at, uq_length);
  unique_line[unique_line.find("DNAME\")") + 4] ^= 0x01;  // DNAME made DNAMD
  key_after_lost.erase(uq_at, uq_length);
  const size_t emp_at = offset_of(key_after_lost, "CREATE TABLE \"EMP\"");
  key_after_lost.insert(key_after_lost.find('\n', emp_at) + 1, unique_line);
  key_after_lost.erase(emp_at + std::string_view("CREATE TABLE \"E").size(), 3);
  cases.push_back({"a damaged key's statement after a definition whose name lost bytes",
                   key_after_lost,
                   {"Table 'EMP' is left out: its CREATE TABLE statement at byte " +
                        std::to_string(emp_at) + " is damaged.",
                    "A unique key of table 'DEPT' is left out: its ALTER TABLE statement at byte " +
                        std::to_string(key_after_lost.find(unique_line)) + " is damaged."},
                   1,
                   {{"DEPT", 4}},
                   "UQ_DNAME"});
  // VXRCHAR2 holds CHAR: no type for all that.
  flip("a column type holding another", "VARCHAR2(14)", 1, 0x19,
       {"DEPT: Table 'DEPT' and its rows are left out: the column definition \"DNAME\" "
        "VXRCHAR2(14) NOT NULL ENABLE of its CREATE TABLE statement at byte " +
            std::to_string(dept_create) + " cannot be read.",
        "EMP: " + dept_key_lost},
       {{"EMP", 3}}, "CHAR(14)");
  // Zero bytes from the header's last field over the first statements up
  // to the name of the first table's INSERT: nothing leads to its rows
  // but what is left of the INSERT statement.
  const auto undefined_dept = [&whole](const std::string& statement) {
    return "The ALTER TABLE statement at byte " + std::to_string(offset_of(whole, statement)) +
           " is left out: it names the table 'DEPT', which the dump does not define.";
  };
  std::string headless = whole;
  const size_t first_statement = offset_of(whole, "CONNECT SCOTT");
  const size_t dept_into = offset_of(whole, "INSERT INTO \"DEPT\"");
  std::fill(headless.begin() + static_cast<std::ptrdiff_t>(first_statement - 8),
            headless.begin() + static_cast<std::ptrdiff_t>(dept_into + 15), '\0');
  cases.push_back({"zero bytes from the header's end to the first INSERT's table name",
                   headless,
                   {"The rows at byte " + std::to_string(whole.find('\n', dept_into) + 1) +
                        " are left out: the INSERT statement before them is damaged; what is left "
                        "of it reads 'PT\" (\"DEPTNO\", \"DNAME\")'.",
                    undefined_dept("ALTER TABLE \"DEPT\" ADD  CONSTRAINT \"PK_DEPT\""),
                    undefined_dept("ALTER TABLE \"DEPT\" ADD  CONSTRAINT \"UQ_DNAME\""),
                    "Foreign key 'FK_DEPTNO' of table 'EMP' is left out: it references table "
                    "'DEPT', which the dump does not define."},
                   1,
                   {{"EMP", 3}},
                   "`DEPT`"});
  // A digit of a column's width changed (VARCHAR2(16) for VARCHAR2(14)):
  // the description of its values before the rows still says 14 bytes.
  const size_t dept_rows = offset_of(whole, "INSERT INTO \"DEPT\"");
  const size_t dname_described = whole.find(std::string("\x01\x00\x0E\x00", 4), dept_rows);
  flip("a column's width", "VARCHAR2(14)", 10, 0x02,
       {"Table 'DEPT': column 'DNAME' is 16 bytes wide by the CREATE TABLE statement and 14 bytes "
        "wide by the description of its values at byte " +
        std::to_string(dname_described) +
        ": one of them is damaged; the column is made as the statement defines it."},
       {{"DEPT", 4}, {"EMP", 3}}, "");
  // Two digits shifted in after it (VARCHAR2(1400)).
  std::string widened = whole;
  widened.insert(offset_of(whole, "VARCHAR2(14)") + std::string_view("VARCHAR2(14").size(), "00");
  cases.push_back({"two digits shifted into a column's width",
                   widened,
                   {"Table 'DEPT': column 'DNAME' is 1400 bytes wide by the CREATE TABLE statement "
                    "and 14 bytes wide by the description of its values at byte " +
                    std::to_string(dname_described + 2) +
                    ": one of them is damaged; the column is made as the statement defines it."},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}},
                   ""});
  // Bytes shifted out of a NUMBER's precision and scale (NUMBER(0)): no
  // precision Oracle gives, and the column holds any number.
  std::string imprecise = whole;
  const std::string deptno = "\"DEPTNO\" NUMBER(2, 0), \"DNAME\"";
  imprecise.replace(offset_of(whole, deptno), deptno.size(), "\"DEPTNO\" NUMBER(0), \"DNAME\"");
  cases.push_back({"bytes shifted out of a NUMBER's precision",
                   imprecise,
                   {"The precision of column 'DEPTNO' of table 'DEPT' in the CREATE TABLE "
                    "statement at byte " +
                    std::to_string(dept_create) +
                    " is damaged: it is none Oracle gives, and the column is made as a NUMBER "
                    "without one."},
                   1,
                   both_tables,
                   ""});
  flip("a NOT NULL clause", "NOT NULL ENABLE", 5, 0x01,
       {"The NOT NULL constraint of column 'DNAME' of table 'DEPT' is left out: its clause in "
        "the CREATE TABLE statement at byte " +
        std::to_string(dept_create) + " is damaged."},
       {{"DEPT", 4}, {"EMP", 3}}, "utf8 NOT NULL");
  // A column in DEPT's definition that its INSERT does not name, as a
  // block repeated inside the column list leaves it.
  std::string unnamed_column = whole;
  unnamed_column.insert(offset_of(whole, "\"DNAME\" VARCHAR2(14)"), "\"DLOC\" VARCHAR2(13), ");
  cases.push_back({"a column its table's INSERT does not name",
                   unnamed_column,
                   {"Table 'DEPT': its INSERT statement at byte " +
                    std::to_string(offset_of(unnamed_column, "INSERT INTO \"DEPT\"")) +
                    " does not name the column 'DLOC', which its CREATE TABLE statement defines: "
                    "one of them is damaged; the column is made as the CREATE TABLE statement "
                    "defines it, and holds no values."},
                   1,
                   both_tables,
                   ""});
  const std::string constraint = "ALTER TABLE \"DEPT\" ADD  CONSTRAINT";
  const std::string primary = constraint + " \"PK_DEPT\"";
  // A damaged key of DEPT takes EMP's foreign key into doubt.
  const std::string key_in_doubt =
      "Foreign key 'FK_DEPTNO' of table 'EMP' may not be made as the dump defines it: table "
      "'DEPT', which it references, is damaged.";
  // DEPT's unique key, not right after rows: the quote before its table's
  // name made a line feed, or two bytes taken out of its keyword.
  const std::string uq_statement = "ALTER TABLE \"DEPT\" ADD  CONSTRAINT \"UQ_DNAME\"";
  const size_t uq_line = offset_of(whole, uq_statement);
  std::string uq_split = whole;
  uq_split[uq_line + uq_statement.find('"')] = '\n';
  std::string uq_keyword = whole;
  uq_keyword.erase(uq_line + 3, 2);
  for (const auto& [label, bytes, where] :
       {std::tuple{"a line feed in place of the quote before an ALTER's table name", uq_split,
                   std::string(" in the section of table 'DEPT'")},
        std::tuple{"two bytes taken out of an ALTER's keyword", uq_keyword,
                   std::string(" of table 'DEPT'")}})
    cases.push_back({label,
                     bytes,
                     {"What an ALTER TABLE statement" + where +
                          " sets (a key or a column default) is left out: the statement at byte " +
                          std::to_string(uq_line) + " is damaged.",
                      key_in_doubt},
                     1,
                     both_tables,
                     "UQ_DNAME"});
  // DEPT's primary key in its definition, not in an ALTER TABLE
  // statement: a column its list names that the table lacks leaves it out.
  std::string body_key = whole;
  const size_t primary_line = offset_of(whole, primary);
  body_key.erase(primary_line, whole.find('\n', primary_line) + 1 - primary_line);
  body_key.insert(offset_of(whole, "NOT NULL ENABLE)") + 15,
                  ",  CONSTRAINT \"PK_DEPT\" PRIMARY KEY (\"DEPTNO\") ENABLE");
  costs_nothing("a primary key in its table's definition", body_key);
  body_key.insert(offset_of(body_key, "PRIMARY KEY (\"DEPTNO\")") + 14, "i");
  cases.push_back({"a column its table lacks in a primary key in the definition",
                   body_key,
                   {"Constraint 'PK_DEPT' of table 'DEPT' is left out: its clause in the CREATE "
                    "TABLE statement at byte " +
                        std::to_string(dept_create) + " is damaged.",
                    key_in_doubt},
                   1,
                   both_tables,
                   "PRIMARY KEY"});
  flip("a primary key", "PRIMARY KEY", 2, 0x01,
       {"A constraint of table 'DEPT' is left out: its ALTER TABLE statement at byte " +
            std::to_string(offset_of(whole, primary)) + " is damaged.",
        key_in_doubt},
       {{"DEPT", 4}, {"EMP", 3}}, "PRIMARY KEY");
  // Its last letter made a NUL byte: the word no longer reads as one.
  flip("the CONSTRAINT keyword of a primary key", primary, constraint.size() - 1, 0x54,
       {"The primary key of table 'DEPT' is left out: its ALTER TABLE statement at byte " +
            std::to_string(offset_of(whole, primary)) + " is damaged.",
        key_in_doubt},
       {{"DEPT", 4}, {"EMP", 3}}, "PRIMARY KEY");
  flip("a key's table name", primary, 13, 0x01,
       {"The ALTER TABLE statement at byte " + std::to_string(offset_of(whole, primary)) +
            " in the section of table 'DEPT' is left out: it names the table 'EEPT', which the "
            "dump does not define.",
        key_in_doubt},
       {{"DEPT", 4}, {"EMP", 3}}, "PRIMARY KEY");
  const std::string unique = constraint + " \"UQ_DNAME\"";
  flip("a UNIQUE clause", "UNIQUE (", 1, 0x01,
       {"A constraint of table 'DEPT' is left out: its ALTER TABLE statement at byte " +
            std::to_string(offset_of(whole, unique)) + " is damaged.",
        key_in_doubt},
       {{"DEPT", 4}, {"EMP", 3}}, "UQ_DNAME");
  const std::string modify = "ALTER TABLE \"DEPT\" MODIFY DEFAULT";
  const std::string default_left_out =
      "A column default of table 'DEPT' is left out: its ALTER TABLE statement at byte " +
      std::to_string(offset_of(whole, modify)) + " is damaged.";
  flip("a column default's statement", modify, 22, 0x01, {default_left_out},
       {{"DEPT", 4}, {"EMP", 3}}, "DEFAULT 'NEW'");
  flip("the statement that sets a column default", "MODIFY (\"DNAME\"", 9, 0x01, {default_left_out},
       {{"DEPT", 4}, {"EMP", 3}}, "DEFAULT 'NEW'");
  // Its length grown past the end of the dump: no cut, as what follows
  // holds line feeds; the statements after it are read.
  flip("a column default's length run past the end", "MODIFY DEFAULT\n", 16, 0x7F,
       {default_left_out}, {{"DEPT", 4}, {"EMP", 3}}, "DEFAULT 'NEW'");
  // The scan passes over lines that begin no statement: not over one
  // that began an ALTER TABLE statement before its first byte changed.
  const std::string key_left_out =
      "What an ALTER TABLE statement of table 'DEPT' sets (a key or a column default) is left "
      "out: the statement at byte " +
      std::to_string(offset_of(whole, primary)) + " is damaged.";
  // Zero bytes from the line after the rows over the keys' statements:
  // what stood there is not known, and may have been keys.
  const auto [keys_zeroed, keys_zeroed_at] = zeroed_between(whole, primary, 0, "UQ_DNAME", 3);
  cases.push_back({"zero bytes from the line after a table's rows into its keys",
                   keys_zeroed,
                   {statements_at(keys_zeroed_at, "DEPT"), key_in_doubt},
                   1,
                   both_tables,
                   "PRIMARY KEY"});
  // A block repeated from inside the rows to inside the key's statement:
  // the seam cuts the statement's first copy, and its whole copy follows.
  std::string key_seamed = whole;
  const size_t seam = offset_of(whole, primary) + std::string_view("ALTER TAB").size();
  key_seamed.insert(seam, whole.substr(seam - 40, 40));
  costs_nothing("a block repeated from inside a table's rows into its key's statement", key_seamed);
  flip("the first byte of a key's ALTER", primary, 0, 0x10, {key_left_out, key_in_doubt},
       {{"DEPT", 4}, {"EMP", 3}}, "PRIMARY KEY");
  // Nor over one whose keyword a zero byte ends after its first letters,
  // or with bytes taken out of its head or put in.
  for (const size_t at : {1, 3})
    flip("a key's ALTER made a zero byte at " + std::to_string(at), primary, at, primary[at],
         {key_left_out, key_in_doubt}, {{"DEPT", 4}, {"EMP", 3}}, "PRIMARY KEY");
  // Two blocks of the head swapped, the table's name among them: the
  // statement is told with the section it stands in.
  std::string swapped_head = whole;
  const std::string primary_head = primary + " PRIMARY KEY";
  const size_t name_at = std::string_view("ALTER TAB").size();
  const size_t pk_name_at = primary_head.find("\"PK_DEPT\"");
  swapped_head.replace(offset_of(whole, primary_head), primary_head.size(),
                       primary_head.substr(0, name_at) + primary_head.substr(pk_name_at) +
                           primary_head.substr(name_at, pk_name_at - name_at));
  const std::string alter_in_section =
      "What an ALTER TABLE statement in the section of table 'DEPT' sets (a key or a column "
      "default) is left out: the statement at byte " +
      std::to_string(offset_of(whole, primary)) + " is damaged.";
  cases.push_back({"two blocks of a key's ALTER head swapped",
                   swapped_head,
                   {alter_in_section, key_in_doubt},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "PRIMARY KEY"});
  // Bytes taken out from the head's end into the table's name, as the
  // seam of two swapped blocks leaves them after the rows.
  std::string seamed_head = whole;
  seamed_head.replace(offset_of(whole, primary), std::string_view("ALTER TABLE \"DEPT\"").size(),
                      "ALTER TABLPT\"");
  cases.push_back({"a key's ALTER cut from its head into its table's name",
                   seamed_head,
                   {alter_in_section, key_in_doubt},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "PRIMARY KEY"});
  for (const char* head : {"ALTETABLE", "ALTER TAxyBLE"}) {
    std::string bytes = whole;
    bytes.replace(offset_of(whole, primary), std::string_view("ALTER TABLE").size(), head);
    cases.push_back({std::string("a key's ALTER shifted to ") + head,
                     bytes,
                     {key_left_out, key_in_doubt},
                     1,
                     {{"DEPT", 4}, {"EMP", 3}},
                     "PRIMARY KEY"});
  }
  // Nor over the first letters of a key's statement or an index's, after
  // its table's rows, then zero bytes up to its line's end.
  for (const auto& [statement, table] :
       {std::pair<std::string, std::string>{primary, "DEPT"}, {"CREATE INDEX", "EMP"}})
    for (const size_t kept : {2, 4}) {
      std::string bytes = whole;
      const size_t from = offset_of(whole, statement) + kept;
      std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                bytes.begin() + static_cast<std::ptrdiff_t>(whole.find('\n', from)), '\0');
      std::vector<std::string> reports{statements_at(from, table)};
      if (table == "DEPT") reports.push_back(key_in_doubt);
      cases.push_back({"zeros after the first " + std::to_string(kept) + " letters of " +
                           (table == "DEPT" ? "a key's ALTER TABLE" : "an index's CREATE INDEX") +
                           " after its table's rows",
                       bytes, std::move(reports), 1, both_tables,
                       table == "DEPT" ? "PRIMARY KEY" : "EMP_DEPTNO"});
    }
  // An ALTER run on into the words of another statement, as swapped blocks
  // leave it, after the rows or where a statement must begin (after a
  // key): what it held is lost, with its table named.
  for (const std::string& key : {primary, constraint + " \"UQ_DNAME\""})
    for (const char* words : {"ALTERING INDEX PCTFREE 10 TABLE", "ALTER ANALSTATS"}) {
      std::string run_on = whole;
      const size_t key_at = offset_of(whole, key);
      run_on.replace(key_at, std::string_view("ALTER TABLE").size(), words);
      cases.push_back({"an ALTER run on into " + std::string(words) + " at " +
                           key.substr(constraint.size() + 1),
                       run_on,
                       {statements_at(key_at, "DEPT")},
                       1,
                       {{"DEPT", 4}, {"EMP", 3}},
                       key == primary ? "PRIMARY KEY" : "UQ_DNAME"});
    }
  // The key statements of DEPT gone whole, as a block repeated over them
  // leaves it: EMP's foreign key references a table without a key.
  std::string keyless = whole;
  const size_t keys_at = offset_of(whole, primary);
  keyless.erase(keys_at, whole.find('\n', offset_of(whole, unique)) + 1 - keys_at);
  cases.push_back({"the key statements of a referenced table gone",
                   keyless,
                   {key_in_doubt},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "PRIMARY KEY"});
  // A table whose definition went without a trace (its marker, its CREATE
  // TABLE and its rows, as zero bytes from the rows before leave it) is
  // still named by the markers of its triggers.
  std::string untraced = whole;
  const std::string trigger = "trigger bonus_stamp before insert on bonus begin null; end;";
  std::string section = "TABLE \"BONUS\"\nCREATE FORMAT92TRIG \n\xFD\xFF";
  section += static_cast<char>(trigger.size());
  section +=
      '\0' + trigger + std::string(2, '\0') + "\nALTER TRIGGER \"BONUS_STAMP\"  ENABLE\nENDTABLE\n";
  const size_t trailer = untraced.rfind("EXIT\n", untraced.rfind("EXIT\n") - 1);
  untraced.insert(trailer, section + section);
  cases.push_back({"a table's definition gone without a trace",
                   untraced,
                   {"Table 'BONUS' is left out: its definition in the dump is damaged and cannot "
                    "be read."},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "`BONUS`"});
  // Zero bytes over a foreign key's whole statement, its marker and the
  // name of its table: the statement that enables the key at the end of
  // the dump still names both.
  const std::string enable = "TABLE \"EMP\"\nALTER TABLE \"EMP\" ENABLE CONSTRAINT \"FK_DEPTNO\"\n";
  std::string enabled = before_end_lines(whole, enable + "ENDTABLE\n");
  const size_t fk_marker = enabled.rfind("TABLE \"EMP\"\nALTER TABLE \"EMP\" ADD");
  std::fill_n(enabled.begin() + static_cast<std::ptrdiff_t>(fk_marker),
              enabled.find('\n', enabled.find("ADD", fk_marker)) - fk_marker, '\0');
  cases.push_back({"a foreign key zeroed with its table's name",
                   enabled,
                   {statements_at(fk_marker),
                    "Constraint 'FK_DEPTNO' of table 'EMP' is left out: the statement that adds "
                    "it is damaged (the dump enables it at byte " +
                        std::to_string(enabled.find(enable) + 12) + ")."},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "FOREIGN KEY"});
  // Zero bytes from inside one foreign key's statement over the head of
  // the next one's, whose name is left after them: that name is no sign
  // that the second key was added.
  const std::string self_key =
      "TABLE \"DEPT\"\nALTER TABLE \"DEPT\" ADD CONSTRAINT \"FK_SELF\" FOREIGN KEY (\"DEPTNO\") "
      "REFERENCES \"DEPT\" (\"DEPTNO\") ENABLE NOVALIDATE\nENDTABLE\n";
  std::string two_keys = before_end_lines(
      whole, "TABLE \"DEPT\"\nALTER TABLE \"DEPT\" ENABLE CONSTRAINT \"FK_SELF\"\nENDTABLE\n" +
                 enable + "ENDTABLE\n");
  const size_t emp_key_marker = two_keys.rfind("TABLE \"EMP\"\nALTER TABLE \"EMP\" ADD");
  two_keys.insert(emp_key_marker, self_key);
  const size_t self_zeros = emp_key_marker + self_key.find("REFERENCES") + 14;
  const size_t emp_key_body = two_keys.find(" CONSTRAINT \"FK_DEPTNO\"", emp_key_marker) - 2;
  std::fill(two_keys.begin() + static_cast<std::ptrdiff_t>(self_zeros),
            two_keys.begin() + static_cast<std::ptrdiff_t>(emp_key_body), '\0');
  cases.push_back(
      {"zeros from one foreign key's statement over the next one's head",
       two_keys,
       {"A foreign key of table 'DEPT' is left out: its ALTER TABLE statement at byte " +
            std::to_string(emp_key_marker + 13) + " is damaged.",
        "Constraint 'FK_DEPTNO' of table 'EMP' is left out: the statement that adds "
        "it is damaged (the dump enables it at byte " +
            std::to_string(two_keys.find(enable) + 12) + ")."},
       1,
       both_tables,
       "FOREIGN KEY"});
  // A constraint lost whole whose name, enabled at the end, is one byte
  // from a primary key's: a key the dump never enables is no near name.
  const std::string enable_near =
      "TABLE \"DEPT\"\nALTER TABLE \"DEPT\" ENABLE CONSTRAINT \"PK_DEPX\"\n";
  const std::string near_key = before_end_lines(whole, enable_near + "ENDTABLE\n");
  cases.push_back({"a constraint lost whole, its enabled name a byte from a key's",
                   near_key,
                   {"Constraint 'PK_DEPX' of table 'DEPT' is left out: the statement that adds "
                    "it is damaged (the dump enables it at byte " +
                    std::to_string(near_key.find(enable_near) + 13) + ")."},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}},
                   ""});
  // The name damaged in the statement that enables the key costs nothing.
  for (const char* damaged_name : {"FK_DEPTNX", "FK_DEPNO"}) {
    costs_nothing(
        std::string("the enabled key's name damaged to ") + damaged_name,
        before_end_lines(whole, "TABLE \"EMP\"\nALTER TABLE \"EMP\" ENABLE CONSTRAINT \"" +
                                    std::string(damaged_name) + "\"\nENDTABLE\n"));
  }
  // Damage to the statements that enable keys at the end of the dump
  // costs nothing: each key was added by its own statement. Zero bytes
  // inside the first one's words, over its name, or a byte of its keyword
  // changed.
  const std::string second_enable =
      "TABLE \"DEPT\"\nALTER TABLE \"DEPT\" ENABLE CONSTRAINT \"PK_DEPT\"\n";
  const std::string enables =
      before_end_lines(whole, enable + "ENDTABLE\n" + second_enable + "ENDTABLE\n");
  const size_t first_enable = enables.find(enable) + enable.find("ALTER");
  const std::pair<const char*, size_t> enable_damage[] = {
      {"zeros inside the words of the first statement that enables a key", 4 + 19},
      {"zeros over the name the statement that enables a key gives", 4 + 19 + 21}};
  for (const auto& [label, from] : enable_damage) {
    std::string bytes = enables;
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(first_enable + from), 30, '\0');
    costs_nothing(label, bytes);
  }
  std::string enable_keyword = enables;
  enable_keyword[first_enable + 3] ^= 0x08;
  costs_nothing("a byte of the keyword of the statement that enables a key", enable_keyword);
  // Zero bytes from inside the title the export gives the last part over
  // its first statement: only statements that enable keys follow it.
  std::string titled = enables;
  const std::string title = "METRICSUEnable enforce constraints \n";
  const size_t title_at = titled.find(enable);
  titled.insert(title_at, "METRICEU 1\n" + title);
  std::fill_n(titled.begin() + static_cast<std::ptrdiff_t>(title_at + 11 + title.find("enf") + 3),
              40, '\0');
  costs_nothing("zeros from the last part's title over its first statement", titled);
  // Zero bytes from the second of two statements the run never converts
  // over a foreign key's marker and statement, up to the line that ends
  // its section: an ENDTABLE that no marker came before tells the loss.
  std::string procedure = whole;
  const size_t fk_group = procedure.rfind("TABLE \"EMP\"\nALTER TABLE \"EMP\" ADD");
  const std::string compile =
      "ALTER PROCEDURE \"STAMP\" COMPILE REUSE SETTINGS TIMESTAMP '2019-06-24:22:54:36'\n";
  const std::string first_compile = "ALTER PROCEDURE \"BONUS\" COMPILE REUSE SETTINGS\n";
  procedure.insert(fk_group,
                   first_compile + compile + "METRICEU 1\nMETRICSUAnalyze cluster statements \n");
  const size_t zeros_from = fk_group + first_compile.size() + compile.find("TIM") + 3;
  std::fill(
      procedure.begin() + static_cast<std::ptrdiff_t>(zeros_from),
      procedure.begin() + static_cast<std::ptrdiff_t>(procedure.find("REFERENCES", fk_group) + 2),
      '\0');
  cases.push_back({"zeros from a procedure's statement over a foreign key's own",
                   procedure,
                   {statements_at(zeros_from)},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "FOREIGN KEY"});
  // A block repeated over the end of statistics whose text ends with its
  // empty piece, and the ENDTABLE line after them: the copy brings an
  // ENDTABLE line without its marker, and costs nothing.
  std::string repeated_end = whole;
  const std::string dept_statistics = "ANALSTATS TR \"DEPT\"\n" + std::string("\xFD\xFF\x06\0", 4) +
                                      "BEGIN;" + std::string("\x05\0", 2) + " END;" +
                                      std::string("\0\0\n", 3);
  const size_t dept_end = repeated_end.find("ENDTABLE\n", offset_of(whole, "\"UQ_DNAME\""));
  repeated_end.insert(dept_end, dept_statistics);
  const std::string block = dept_statistics + "ENDTABLE\n";
  repeated_end.insert(dept_end + dept_statistics.size() + std::string("ENDTABLE\n").size(), block);
  costs_nothing("a block repeated over statistics and the line that ends their section",
                repeated_end);
  // A byte no identifier holds put into the name that adds the key: the
  // statement that enables it gives the name the key was exported under.
  std::string odd_name = before_end_lines(whole, enable + "ENDTABLE\n");
  odd_name.insert(offset_of(whole, "CONSTRAINT \"FK_DEPTNO\"") + 13, "[");
  cases.push_back(
      {"a byte no identifier holds put into a key's name",
       odd_name,
       {"The name of constraint 'F[K_DEPTNO' of table 'EMP' is damaged: the dump "
        "enables it as 'FK_DEPTNO' at byte " +
        std::to_string(odd_name.find(enable) + 12) + "; it is made under the damaged name."},
       1,
       {{"DEPT", 4}, {"EMP", 3}},
       ""});
  // The same where the exported name holds such a byte itself: only
  // where the two names differ tells which copy is damaged.
  std::string odd_names = before_end_lines(
      whole, "TABLE \"EMP\"\nALTER TABLE \"EMP\" ENABLE CONSTRAINT \"FK-DEPTNO\"\nENDTABLE\n");
  const size_t key_name_at = offset_of(whole, "CONSTRAINT \"FK_DEPTNO\"") + 12;
  odd_names.replace(key_name_at, 3, "F+-");
  cases.push_back(
      {"a byte no identifier holds in a key's name that holds another",
       odd_names,
       {"The name of constraint 'F+-DEPTNO' of table 'EMP' is damaged: the dump enables it as "
        "'FK-DEPTNO' at byte " +
        std::to_string(odd_names.find("ALTER TABLE \"EMP\" ENABLE")) +
        "; it is made under the damaged name."},
       1,
       {{"DEPT", 4}, {"EMP", 3}},
       ""});
  // Another statement's words run on into a column list, as swapped
  // blocks leave them, end the list early: the definition is in doubt. A
  // word of the clauses after the list with a byte changed costs nothing.
  const std::string emp_columns = "(\"EMPNO\" NUMBER(4, 0), \"DEPTNO\" NUMBER(2, 0))  PCTFREE";
  const size_t emp_columns_at = offset_of(whole, emp_columns);
  std::string run_into_list = whole;
  run_into_list.replace(emp_columns_at, emp_columns.size(),
                        "(\"EMPNO\" NUMBER(4, 0)) VALUES (:1, :2)  PCTFREE");
  const auto emp_definition_damaged = [&](const std::string& label, std::string bytes) {
    cases.push_back({label,
                     std::move(bytes),
                     {"Table 'EMP' is left out: its CREATE TABLE statement at byte " +
                      std::to_string(offset_of(whole, "CREATE TABLE \"EMP\"")) + " is damaged."},
                     1,
                     {{"DEPT", 4}},
                     "`EMP`"});
  };
  emp_definition_damaged("another statement's words run on into a column list", run_into_list);
  // A name run on over the clauses to a later quote is longer than a name
  // may be: in every release with four of them, before 12.2 with one.
  const std::string table_clauses = "PCTFREE 10 PCTUSED 40 INITRANS 1 MAXTRANS 255 ";
  const size_t emp_name_end = offset_of(whole, "CREATE TABLE \"EMP\"") + 16;
  for (const int copies : {4, 1}) {
    if (copies == 1 && std::string_view(version.label) == "v19") continue;
    std::string name_run_on = whole;
    for (int i = 0; i < copies; ++i) name_run_on.insert(emp_name_end, table_clauses);
    emp_definition_damaged(
        std::string("a table's clauses put into its name ") + (copies == 4 ? "four times" : "once"),
        name_run_on);
  }
  // A changed byte that closes the list inside a column's type ("NUMBER)2,
  // 0))") leaves the rest of the type after it: the definition is in doubt.
  std::string closed_early = whole;
  closed_early[emp_columns_at + emp_columns.find("NUMBER(2") + 6] = ')';
  emp_definition_damaged("a column type's parenthesis changed into the list's end", closed_early);
  // A block repeated from EMP's marker to the end of its column list: the
  // first copy of its CREATE TABLE line runs on into the repeated marker,
  // the second defines the table whole, and nothing is lost.
  std::string repeated_definition = whole;
  const size_t emp_marker = whole.rfind("TABLE \"EMP\"\nCREATE TABLE", emp_columns_at);
  const size_t list_end = emp_columns_at + emp_columns.size() - std::string_view("PCTFREE").size();
  repeated_definition.insert(list_end, whole.substr(emp_marker, list_end - emp_marker));
  cases.push_back({"a block repeated over a CREATE TABLE line",
                   repeated_definition,
                   {},
                   0,
                   {{"DEPT", 4}, {"EMP", 3}},
                   ""});
  std::string storage_word = whole;
  storage_word[emp_columns_at + emp_columns.size() - 2] ^= 0x1D;
  cases.push_back({"a word after a column list with a byte changed",
                   storage_word,
                   {},
                   0,
                   {{"DEPT", 4}, {"EMP", 3}},
                   ""});
  // A primary key's index, written before the key under its name: the key
  // takes the index's place, so damage to the index costs nothing.
  std::string pk_indexed = whole;
  const std::string pk_index =
      "CREATE UNIQUE INDEX \"PK_DEPT\" ON \"DEPT\" (\"DEPTNO\" )  PCTFREE 10 INITRANS 2 "
      "MAXTRANS 255 LOGGING\n";
  pk_indexed.insert(offset_of(whole, primary), pk_index);
  for (const size_t at : {std::string_view("CREATE").size(), pk_index.find(" )")}) {
    std::string bytes = pk_indexed;
    bytes[offset_of(whole, primary) + at] ^= 0x43;
    cases.push_back({"a primary key's index damaged at " + std::to_string(at),
                     bytes,
                     {},
                     0,
                     {{"DEPT", 4}, {"EMP", 3}},
                     "KEY `PK_DEPT`"});
  }
  // Zero bytes after the first letters of that index's statement, after
  // the table's rows: the key makes its index.
  std::string pk_index_zeroed = pk_indexed;
  std::fill_n(pk_index_zeroed.begin() + static_cast<std::ptrdiff_t>(offset_of(whole, primary) + 2),
              pk_index.size() - 3, '\0');
  costs_nothing("zeros after the first letters of a primary key's index", pk_index_zeroed);
  // Unless they run on over the head of another index's statement, whose
  // rest after them names no key.
  std::string index_after_key_index = pk_indexed;
  index_after_key_index.insert(
      offset_of(pk_indexed, primary),
      "CREATE INDEX \"DEPT_DNAME_IX\" ON \"DEPT\" (\"DNAME\" )  LOGGING\n");
  const auto [index_heads_zeroed, heads_zeroed_at] =
      zeroed_between(index_after_key_index, pk_index, 2, "DNAME_IX", 0);
  cases.push_back({"zeros from a primary key's index into the next index's name",
                   index_heads_zeroed,
                   {statements_at(heads_zeroed_at, "DEPT")},
                   1,
                   both_tables,
                   "DNAME_IX"});
  // Or two blocks of its line swapped: what leads it then is no statement.
  std::string pk_index_swapped = pk_indexed;
  const size_t swapped_block = pk_index.find(" ON") - 1;
  pk_index_swapped.replace(
      offset_of(whole, primary) + 1, 2 * swapped_block,
      pk_index.substr(1 + swapped_block, swapped_block) + pk_index.substr(1, swapped_block));
  costs_nothing("two blocks of a primary key's index statement swapped", pk_index_swapped);
  // A block with blanks swapped into the key's name: its index, on the
  // key's columns, is the one the name had before the block.
  std::string pk_block = pk_indexed;
  pk_block.insert(offset_of(pk_indexed, primary) + primary.size() - 5, " 1048576 MINEXTENTS ");
  cases.push_back({"a block with blanks put into a primary key's name",
                   pk_block,
                   {},
                   0,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "UNIQUE `PK_DEPT`"});
  // Or into its index's name.
  std::string pk_index_block = pk_indexed;
  pk_index_block.insert(offset_of(whole, primary) + pk_index.find("PK_DEPT") + 5,
                        "1048576 MINEXTENTS ");
  cases.push_back({"a block with blanks put into a primary key's index's name",
                   pk_index_block,
                   {},
                   0,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "UNIQUE `PK_DE"});
  // Its keyword damaged, with another index after it: the key is made
  // where its index stood, before the other.
  std::string pk_before_index = pk_indexed;
  pk_before_index.insert(offset_of(whole, primary) + pk_index.size(),
                         "CREATE INDEX \"DEPT_DNAME\" ON \"DEPT\" (\"DNAME\" )  PCTFREE 10 "
                         "INITRANS 2 MAXTRANS 255 LOGGING\n");
  pk_before_index[offset_of(whole, primary) + pk_index.find("INDEX")] ^= 0x07;  // I made N
  cases.push_back({"a primary key's index statement damaged before another index's",
                   pk_before_index,
                   {},
                   0,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "(`DNAME`),\r\n  PRIMARY KEY"});
  // Zero bytes from the first words of that index's statement over it and
  // the head of another's, whose statistics name the other: the key makes
  // its own index, but the other is lost.
  std::string two_indexes = pk_indexed;
  const std::string dname_call =
      "BEGIN  DBMS_STATS.SET_INDEX_STATS(NULL,'\"DEPT_DNAME\"',"
      "NULL,NULL,NULL,4,1,4,1,1,1,0,6); END;";
  const size_t dname_index_at = offset_of(whole, primary) + pk_index.size();
  two_indexes.insert(dname_index_at,
                     "CREATE INDEX \"DEPT_DNAME\" ON \"DEPT\" (\"DNAME\" )  PCTFREE 10 "
                     "INITRANS 2 MAXTRANS 255 LOGGING\nANALSTATS IR \"DEPT\"\n" +
                         std::string{static_cast<char>(dname_call.size()), '\0'} + dname_call +
                         "\n");
  const size_t pk_index_zeros =
      offset_of(whole, primary) + std::string_view("CREATE UNIQUE").size();
  std::fill(two_indexes.begin() + static_cast<std::ptrdiff_t>(pk_index_zeros),
            two_indexes.begin() + static_cast<std::ptrdiff_t>(dname_index_at + 5), '\0');
  cases.push_back({"zeros over a primary key's index into the head of another index",
                   two_indexes,
                   {statements_at(pk_index_zeros, "DEPT")},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "DEPT_DNAME"});
  // A byte of the index's name changed: it still holds the key's columns,
  // and the key takes it as its own rather than beside it.
  std::string pk_renamed = pk_indexed;
  pk_renamed[offset_of(whole, primary) + pk_index.find("PK_DEPT") + 1] ^= 0x43;
  cases.push_back({"a primary key's index renamed by a changed byte",
                   pk_renamed,
                   {},
                   0,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "_DEPT` (`DEPTNO`)"});
  const std::string index = "CREATE INDEX \"EMP_DEPTNO\" ON";
  const std::string index_left_out =
      "Index 'EMP_DEPTNO' is left out: its CREATE INDEX statement "
      "at byte " +
      std::to_string(offset_of(whole, index)) + " in the section of table 'EMP' is damaged.";
  // A block repeated from inside another statement over the index's: the
  // seam leaves a first copy of it on the columns the block begins with,
  // the second copy is whole.
  std::string index_repeated = whole;
  index_repeated.insert(offset_of(whole, index),
                        index + " \"EMP\" (\"EMPNO\" )  PCTFREE 10 INITRANS 2 MAXTRANS 255\n");
  cases.push_back({"a block repeated over an index's statement from other columns",
                   index_repeated,
                   {},
                   0,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "(`EMPNO`)"});
  // A block repeated from inside the index's name to inside the name of
  // an index after it: the seam gives the index's line again under a name
  // put together from both.
  const size_t index_line = offset_of(whole, index);
  const size_t name_tail = index_line + index.find("MP_DEPTNO");
  const size_t after_index = whole.find('\n', index_line) + 1;
  std::string index_seamed = whole;
  index_seamed.insert(after_index,
                      "CREATE INDEX \"EMP_DEP" + whole.substr(name_tail, after_index - name_tail));
  cases.push_back({"a block repeated from inside an index's name",
                   index_seamed,
                   {},
                   0,
                   both_tables,
                   "EMP_DEPMP_DEPTNO"});
  flip("the first byte of an index's CREATE", index, 0, 0x10, {index_left_out},
       {{"DEPT", 4}, {"EMP", 3}}, "EMP_DEPTNO");
  // The name read without its quote is the damaged one: 'HEMP_DEPTNO'.
  std::string quote_lost = index_left_out;
  quote_lost.replace(quote_lost.find("EMP_DEPTNO"), 0, "H");
  flip("an index name's opening quote", index, index.find('"'), '"' ^ 'H', {quote_lost},
       {{"DEPT", 4}, {"EMP", 3}}, "EMP_DEPTNO");
  flip("an index's ON", index, index.size() - 1, 0x01, {index_left_out}, {{"DEPT", 4}, {"EMP", 3}},
       "EMP_DEPTNO");
  flip("an index's table name", index + " \"EMP\"", index.size() + 3, 0x01,
       {"Index 'EMP_DEPTNO' is left out: its CREATE INDEX statement at byte " +
        std::to_string(offset_of(whole, index)) +
        " in the section of table 'EMP' names the table 'ELP', which the dump does not define."},
       {{"DEPT", 4}, {"EMP", 3}}, "EMP_DEPTNO");
  flip("an index's column", index + " \"EMP\" (\"DEPTNO\"", index.size() + 10, 0x01,
       {index_left_out}, {{"DEPT", 4}, {"EMP", 3}}, "EMP_DEPTNO");
  // Bytes put in after its name's closing quote.
  std::string glued_index = whole;
  glued_index.insert(offset_of(whole, index) + index.size() - 3, "\xAB\xAB");
  cases.push_back({"bytes put in after an index's name",
                   glued_index,
                   {index_left_out},
                   1,
                   both_tables,
                   "EMP_DEPTNO"});
  // Its closing quote lost, the name runs on over its clauses to the next
  // quote a blank follows: longer than a name may be.
  const std::string clauses = "PCTFREE 10 INITRANS 2 MAXTRANS 255 ";
  const auto name_run_on = [&](const std::string& label, std::string bytes,
                               const std::string& name) {
    cases.push_back(
        {label,
         std::move(bytes),
         {"Index '" + name + "' is left out: its CREATE INDEX statement at byte " +
          std::to_string(offset_of(whole, index)) + " in the section of table 'EMP' is damaged."},
         1,
         both_tables,
         "EMP_DEPTNO"});
  };
  std::string clauses_in_name = whole;
  const size_t name_end = offset_of(whole, index) + index.size() - 4;
  for (int i = 0; i < 4; ++i) clauses_in_name.insert(name_end, clauses);
  name_run_on("a block of clauses put into an index's name", clauses_in_name,
              "EMP_DEPTNO" + clauses + clauses + clauses + clauses);
  // Names of releases before 12.2 have at most 30 characters.
  if (std::string_view(version.label) != "v19") {
    // Two blocks swapped: its name's end, ON and column list after the
    // first bytes of its clauses.
    std::string swapped = whole;
    const std::string after_name = "\" ON \"EMP\" (\"DEPTNO\" )  ";
    swapped.replace(name_end, after_name.size() + clauses.size(), clauses + after_name);
    name_run_on("the end of an index's name swapped with its clauses", swapped,
                "EMP_DEPTNO" + clauses);
  }
  // The statistics after an index name it again. A byte no identifier
  // holds put into the name of the statement is damage told by them; the
  // same byte in the statistics costs nothing.
  const std::string index_call =
      "BEGIN  DBMS_STATS.SET_INDEX_STATS(NULL,'\"EMP_DEPTNO\"',"
      "NULL,NULL,NULL,3,1,1,1,1,1,0,6); END;";
  std::string index_statistics = whole;
  const size_t index_at = offset_of(whole, index);
  index_statistics.insert(whole.find('\n', index_at) + 1,
                          "ANALSTATS IR \"EMP\"\n" +
                              std::string{static_cast<char>(index_call.size()), '\0'} + index_call +
                              "\n");
  std::string index_renamed = index_statistics;
  index_renamed[index_at + index.find("DEPTNO")] ^= 0x69;  // D made -
  cases.push_back({"a byte no identifier holds put into an index's name",
                   index_renamed,
                   {"The name of index 'EMP_-EPTNO' of table 'EMP' is damaged: its statistics at "
                    "byte " +
                    std::to_string(whole.find('\n', index_at) + 1) +
                    " name it 'EMP_DEPTNO'; it is made under the damaged name."},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "`EMP_DEPTNO`"});
  // A letter of either name made another: which of the two is damaged no
  // byte tells, and the index keeps its statement's.
  const size_t statistics_at = whole.find('\n', index_at) + 1;
  for (const auto& [label, at, made, named] :
       {std::tuple{"a letter of an index's name changed, its statistics after it",
                   index_at + index.find("DEPTNO"), "EMP_EEPTNO", "EMP_DEPTNO"},
        std::tuple{"a letter of an index's name changed in its statistics",
                   statistics_at + index_statistics.substr(statistics_at).find("DEPTNO"),
                   "EMP_DEPTNO", "EMP_EEPTNO"}}) {
    std::string bytes = index_statistics;
    bytes[at] ^= 0x01;  // D made E
    cases.push_back(
        {label,
         bytes,
         {"The name of index '" + std::string(made) +
          "' of table 'EMP' differs from the name its statistics at byte " +
          std::to_string(statistics_at) + " give it, '" + named +
          "': one of the two is damaged in the dump; the index is made as '" + made + "'."},
         1,
         {{"DEPT", 4}, {"EMP", 3}},
         "`" + std::string(named) + "`"});
  }
  // Another index after it, with a block repeated over the first one's
  // statistics after its statement: they name an index made already.
  std::string statistics_repeated = index_statistics;
  const size_t statistics_end = index_statistics.find('\n', statistics_at) + 1;
  statistics_repeated.insert(
      index_statistics.find('\n', statistics_end) + 1,
      "CREATE INDEX \"EMP_DEPTN0\" ON \"EMP\" (\"EMPNO\" )  PCTFREE 10 INITRANS 2 MAXTRANS 255 "
      "LOGGING\n" +
          index_statistics.substr(statistics_at,
                                  index_statistics.find('\n', statistics_end) + 1 - statistics_at));
  costs_nothing("an index's statistics repeated after the next index", statistics_repeated);
  // Two blocks swapped over the end of the statistics text and the head of
  // the next index's statement: the text still ends with its call, and the
  // line after it is no statement.
  std::string next_index = index_statistics;
  next_index.insert(
      index_statistics.find('\n', statistics_end) + 1,
      "CREATE INDEX \"EMP_EMPNO\" ON \"EMP\" (\"EMPNO\" )  PCTFREE 10 INITRANS 2 MAXTRANS 255 "
      "LOGGING\n");
  std::string call_end_swapped = next_index;
  const std::string call_end = "; END;\nCREAT";
  const size_t call_end_at = offset_of(call_end_swapped, call_end);
  std::rotate(
      call_end_swapped.begin() + static_cast<std::ptrdiff_t>(call_end_at - call_end.size()),
      call_end_swapped.begin() + static_cast<std::ptrdiff_t>(call_end_at),
      call_end_swapped.begin() + static_cast<std::ptrdiff_t>(call_end_at + call_end.size()));
  cases.push_back({"the end of an index's statistics swapped into the next statement's head",
                   call_end_swapped,
                   {statements_at(call_end_at - call_end.size() + 7, "EMP")},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "EMP_EMPNO"});
  // A block repeated from the end of the index's statement up to the head
  // of the next: the line after its statistics is the block's seam.
  std::string seam_after_call = next_index;
  const size_t seam_from = next_index.find('\n', index_at) - 10;
  const size_t seam_to = offset_of(next_index, call_end) + call_end.size();
  seam_after_call.insert(seam_to, next_index.substr(seam_from, seam_to - seam_from));
  costs_nothing("a block repeated over an index's statistics into the next statement's head",
                seam_after_call);
  // Zero bytes over the head of the index's statement, the line after the
  // rows: its statistics name the index lost.
  std::string index_zeroed = index_statistics;
  const size_t head_zeros_at = index_at + std::string_view("CREATE ").size();
  std::fill_n(index_zeroed.begin() + static_cast<std::ptrdiff_t>(head_zeros_at),
              index.find("DEPTNO") - std::string_view("CREATE ").size(), '\0');
  cases.push_back({"zero bytes over an index statement's head, its statistics after it",
                   index_zeroed,
                   {statements_at(head_zeros_at, "EMP")},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "EMP_DEPTNO"});
  // A primary key of the name its statistics give takes the damaged
  // index's place: nothing is lost.
  const std::string pk_call =
      "BEGIN  DBMS_STATS.SET_INDEX_STATS(NULL,'\"PK_DEPT\"',"
      "NULL,NULL,NULL,4,1,4,1,1,1,0,6); END;";
  std::string pk_statistics = pk_indexed;
  pk_statistics.insert(offset_of(whole, primary) + pk_index.size(),
                       "ANALSTATS IR \"DEPT\"\n" +
                           std::string{static_cast<char>(pk_call.size()), '\0'} + pk_call + "\n");
  pk_statistics[offset_of(whole, primary) + pk_index.find("_DEPT")] ^= 0x72;  // _ made -
  cases.push_back({"a byte no identifier holds put into a primary key's index's name",
                   pk_statistics,
                   {},
                   0,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "PK-DEPT"});
  // Two blocks swapped at the head of the primary key's statement, after
  // its index's statistics: the line after their text is no statement,
  // and the key's statement, less its first byte, runs on in it.
  std::string key_run_into = whole;
  const size_t key_statistics_at = offset_of(whole, primary);
  key_run_into.insert(key_statistics_at, "ANALSTATS IR \"DEPT\"\n" +
                                             std::string{static_cast<char>(pk_call.size()), '\0'} +
                                             pk_call + "\n");
  const size_t run_head = key_statistics_at + key_run_into.size() - whole.size() + 1;
  const size_t key_block = primary.size() - 1 + std::string_view(" PRIMARY KEY").size();
  key_run_into.replace(run_head, 2 * key_block,
                       key_run_into.substr(run_head + key_block, key_block) +
                           key_run_into.substr(run_head, key_block));
  // The key's statement between statistics of its table, the bytes of a
  // statistics text with zero bytes run on in its line: its own damage is
  // no damage among the statistics.
  std::string key_among_statistics = whole;
  const std::string statistics_call = "BEGIN  DBMS_STATS.SET_TABLE_STATS(NULL,'\"DEPT\"'); END;";
  const std::string table_statistics =
      "ANALSTATS TR \"DEPT\"\n" + dumpgen::le16(static_cast<uint16_t>(statistics_call.size())) +
      statistics_call + "\n";
  const size_t key_tail = offset_of(whole, "PRIMARY KEY (\"DEPTNO\") USING INDEX ") + 33;
  key_among_statistics.replace(
      key_tail, whole.find('\n', key_tail) - key_tail,
      "SREC.EAVS := 0; #" + std::string(1, '\0') + "SREC.NOVALS := 1; END;" + std::string(2, '\0'));
  key_among_statistics.insert(key_among_statistics.find('\n', key_tail) + 1, table_statistics);
  key_among_statistics.insert(key_statistics_at, table_statistics);
  cases.push_back(
      {"a key's statement damaged between statistics of its table",
       key_among_statistics,
       {"What an ALTER TABLE statement of table 'DEPT' sets (a key or a column "
        "default) is left out: the statement at byte " +
            std::to_string(key_statistics_at + table_statistics.size()) + " is damaged.",
        key_in_doubt},
       1,
       both_tables,
       "PRIMARY KEY"});
  cases.push_back({"a key's statement run on into the line after its index's statistics",
                   key_run_into,
                   {"What an ALTER TABLE statement of table 'DEPT' sets (a key or a column "
                    "default) is left out: the statement at byte " +
                        std::to_string(run_head + key_block) + " is damaged.",
                    key_in_doubt},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "PRIMARY KEY"});
  std::string statistics_renamed = index_statistics;
  statistics_renamed[offset_of(index_statistics, index_call) + index_call.find("DEPTNO")] ^= 0x69;
  cases.push_back({"a byte no identifier holds put into an index's statistics",
                   statistics_renamed,
                   {},
                   0,
                   {{"DEPT", 4}, {"EMP", 3}},
                   ""});
  const std::string foreign = "ALTER TABLE \"EMP\" ADD CONSTRAINT";
  flip("a foreign key", "FOREIGN KEY", 1, 0x20,
       {"A foreign key of table 'EMP' is left out: its ALTER TABLE statement at byte " +
        std::to_string(offset_of(whole, foreign)) + " is damaged."},
       {{"DEPT", 4}, {"EMP", 3}}, "FOREIGN KEY");
  flip("the CONSTRAINT keyword of a foreign key", foreign, foreign.size() - 1, 0x54,
       {"A foreign key of table 'EMP' is left out: its ALTER TABLE statement at byte " +
        std::to_string(offset_of(whole, foreign)) + " is damaged."},
       {{"DEPT", 4}, {"EMP", 3}}, "FOREIGN KEY");
  // A foreign key's statement damaged, and another constraint of EMP lost
  // whole but for the statement that enables it, whose name is near that
  // of the table the damaged statement references: a table's name is no
  // constraint's, and the lost one is still reported.
  std::string near_table = whole;
  near_table[offset_of(whole, "FOREIGN KEY") + 1] ^= 0x20;
  const std::string lost_enable =
      "TABLE \"EMP\"\nALTER TABLE \"EMP\" ENABLE CONSTRAINT \"DEPT_FK\"\n";
  near_table = before_end_lines(near_table, lost_enable + "ENDTABLE\n");
  cases.push_back(
      {"a constraint lost whole, its name near a damaged statement's table",
       near_table,
       {"A foreign key of table 'EMP' is left out: its ALTER TABLE statement at byte " +
            std::to_string(offset_of(whole, foreign)) + " is damaged.",
        "Constraint 'DEPT_FK' of table 'EMP' is left out: the statement that adds it is damaged "
        "(the dump enables it at byte " +
            std::to_string(near_table.find(lost_enable) + 12) + ")."},
       1,
       {{"DEPT", 4}, {"EMP", 3}},
       "FOREIGN KEY"});
  // A foreign key's clause taken out, its state left: an ALTER TABLE
  // statement that enables nothing is what damage left of one.
  std::string state_alone = whole;
  const size_t clause = offset_of(whole, foreign) + std::string("ALTER TABLE \"EMP\" ").size();
  state_alone.erase(clause, whole.find(" ENABLE NOVALIDATE", clause) - clause);
  cases.push_back({"a foreign key's clause taken out, its state left",
                   state_alone,
                   {"A constraint of table 'EMP' is left out: its ALTER TABLE statement at byte " +
                    std::to_string(offset_of(whole, foreign)) + " is damaged."},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "FOREIGN KEY"});
  flip("a foreign key's state", "ENABLE NOVALIDATE", 2, 0x01,
       {"A foreign key of table 'EMP' is left out: its ALTER TABLE statement at byte " +
        std::to_string(offset_of(whole, foreign)) + " is damaged."},
       {{"DEPT", 4}, {"EMP", 3}}, "FOREIGN KEY");
  // Under the marker that heads a defined table's foreign keys, the
  // report names the marker's table.
  flip("a foreign key's own table name", foreign, 13, 0x01,
       {"The ALTER TABLE statement at byte " + std::to_string(offset_of(whole, foreign)) +
        " in the section of table 'EMP' is left out: it names the table 'DMP', which the dump "
        "does not define."},
       {{"DEPT", 4}, {"EMP", 3}}, "FOREIGN KEY");
  flip("a foreign key's referenced table", "REFERENCES \"DEPT\"", 13, 0x33,
       {"Foreign key 'FK_DEPTNO' of table 'EMP' is left out: it references table 'DvPT', which "
        "the dump does not define."},
       {{"DEPT", 4}, {"EMP", 3}}, "FOREIGN KEY");
  // Three bytes taken out at the end of a default's ALTER TABLE head, which
  // the table's name then follows.
  std::string head_cut = whole;
  const size_t default_at = offset_of(whole, "ALTER TABLE \"DEPT\" MODIFY DEFAULT");
  head_cut.erase(default_at + std::string_view("ALTER TABL").size(), 3);
  cases.push_back({"the end of a default's ALTER TABLE head taken out",
                   head_cut,
                   {"What an ALTER TABLE statement of table 'DEPT' sets (a key or a column "
                    "default) is left out: the statement at byte " +
                        std::to_string(default_at) + " is damaged.",
                    "Foreign key 'FK_DEPTNO' of table 'EMP' may not be made as the dump defines "
                    "it: table 'DEPT', which it references, is damaged."},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "DEFAULT 'NEW'"});
  // Zero bytes from inside the primary key's statement into the head of
  // the unique key's after it, down to its table's name: the rest of that
  // statement, left in the line, still names its table.
  const size_t primary_at = offset_of(whole, "PRIMARY KEY (\"DEPTNO\")");
  const size_t unique_statement =
      offset_of(whole, "ALTER TABLE \"DEPT\" ADD  CONSTRAINT \"UQ_DNAME\"");
  for (const size_t head_lost : {2, 9, 12}) {
    std::string keys_zeroed = whole;
    std::fill(keys_zeroed.begin() + static_cast<std::ptrdiff_t>(primary_at),
              keys_zeroed.begin() + static_cast<std::ptrdiff_t>(unique_statement + head_lost),
              '\0');
    cases.push_back(
        {"zero bytes from a key's statement over " + std::to_string(head_lost) +
             " bytes of the next",
         keys_zeroed,
         {"A constraint of table 'DEPT' is left out: its ALTER TABLE statement at byte " +
              std::to_string(offset_of(whole,
                                       "ALTER TABLE \"DEPT\" ADD  CONSTRAINT "
                                       "\"PK_DEPT\"")) +
              " is damaged.",
          "What an ALTER TABLE statement of table 'DEPT' sets (a key or a column "
          "default) is left out: the statement at byte " +
              std::to_string(unique_statement + head_lost) + " is damaged.",
          "Foreign key 'FK_DEPTNO' of table 'EMP' may not be made as the dump defines "
          "it: table 'DEPT', which it references, is damaged."},
         1,
         {{"DEPT", 4}, {"EMP", 3}},
         "UQ_DNAME"});
  }
  // A line feed changed between two index statements: the second runs on
  // into the clauses of the first, which is whole, and is lost.
  std::string index_run_on = whole;
  const size_t index_end = whole.find('\n', offset_of(whole, "CREATE INDEX \"EMP_DEPTNO\""));
  index_run_on.insert(index_end + 1,
                      "CREATE INDEX \"EMP_EMPNO\" ON \"EMP\" (\"EMPNO\" )  LOGGING\n");
  index_run_on[index_end] = '\xEA';
  cases.push_back({"a line feed between two index statements changed",
                   index_run_on,
                   {statements_at(index_end + 1, "EMP")},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "EMP_EMPNO"});
  // Or the line feed and the head after it lost: what is left of the
  // second runs on in the first one's clauses.
  std::string index_head_lost = index_run_on;
  index_head_lost.erase(index_end, std::string_view("\xEA"
                                                    "CREATE I")
                                       .size());
  cases.push_back({"an index's head lost into the clauses of the index before it",
                   index_head_lost,
                   {statements_at(index_end + std::string_view("NDEX ").size(), "EMP")},
                   1,
                   both_tables,
                   "EMP_EMPNO"});
  // A block repeated from inside an index's head into its own clauses
  // leaves a copy of the statement there, which costs nothing.
  std::string index_copied = whole;
  const size_t copy_from = offset_of(whole, index) + std::string_view("CREATE I").size();
  index_copied.insert(index_end - 4, whole.substr(copy_from, index_end - 4 - copy_from));
  costs_nothing("a block repeated from an index's head into its clauses", index_copied);

  // Two bytes shifted into the long text of a column's statistics, read as
  // the length of its second piece, land on the end of the statistics of
  // the next table: the text costs those statistics alone, never the
  // statements between.
  const std::string statistics = column_statistics_dump(version);
  // The second piece's length of DEPTNO's statistics.
  const size_t second_piece =
      offset_of(statistics,
                "SREC.MAXVAL := 'C129'; DBMS_STATS.SET_COLUMN_STATS(NULL,'\"DEPT\"','\"DEPTNO\"'") -
      2;
  std::string landing = statistics;
  const size_t last_end = landing.rfind(std::string("\0\0\n", 3));
  const size_t length = last_end + 2 - (second_piece + 2);
  landing.insert(second_piece, {static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)});
  costs_nothing("a shift in a statistics text whose length lands past the next table", landing);
  // Zero bytes from inside a piece over the next one's length into the
  // name of the call that sets the column's statistics: what is left still
  // names the table.
  std::string call_zeroed = statistics;
  const size_t call_at = offset_of(statistics, "SET_COLUMN_STATS(NULL,'\"DEPT\"','\"DNAME\"'");
  const size_t zeros_at = call_zeroed.rfind("MINVAL", call_at);
  std::fill_n(call_zeroed.begin() + static_cast<std::ptrdiff_t>(zeros_at),
              call_at + std::string_view("SET_COLUM").size() - zeros_at, '\0');
  costs_nothing("zero bytes into a column statistics call's name", call_zeroed);

  // Blocks overwritten with zero bytes, as a damaged disk leaves them:
  // whole statements vanish, which only the place where they stood tells.
  // They read alike in every version: the first one runs them.
  if (std::string_view(version.label) != dumpgen::damage_case_versions().front().label)
    return cases;
  auto zero = [&](const std::string& label, size_t from, size_t length,
                  std::vector<std::string> reports, std::map<std::string, uint64_t> rows,
                  std::string absent) {
    std::string bytes = whole;
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), length, '\0');
    const int exit_code = reports.empty() ? 0 : 1;
    cases.push_back(
        {label, bytes, std::move(reports), exit_code, std::move(rows), std::move(absent)});
  };
  // Zero bytes among a definition's clauses cost nothing where the rest of
  // its line and its INSERT on the next stand whole; run on over its line
  // feed, they took what stood there.
  const size_t emp_clauses =
      offset_of(whole, "(\"EMPNO\" NUMBER(4, 0), \"DEPTNO\" NUMBER(2, 0))  ") +
      std::string_view("(\"EMPNO\" NUMBER(4, 0), \"DEPTNO\" NUMBER(2, 0))  ").size();
  zero("zeros among a table's clauses", emp_clauses, 12, {}, {{"DEPT", 4}, {"EMP", 3}}, "");
  const size_t emp_line_feed = whole.find('\n', emp_clauses);
  zero("zeros from a table's clauses over its line feed", emp_line_feed - 4, 8,
       {statements_at(emp_line_feed - 4, "EMP")}, {{"DEPT", 4}, {"EMP", 0}}, "");
  // Or over the statement that sets a column's default after the line, up
  // to what is left of its text: the default is lost.
  const size_t dept_clauses =
      whole.find("  PCTFREE", offset_of(whole, "CREATE TABLE \"DEPT\"")) + 2;
  for (const std::string left : {"\"DNAME\" DEFAULT 'NEW')", "'NEW')"}) {
    const size_t left_at = whole.find(left, dept_clauses);
    zero("zeros from a table's clauses over a default up to " + left, dept_clauses,
         left_at - dept_clauses, {statements_at(dept_clauses, "DEPT")}, {{"DEPT", 4}, {"EMP", 3}},
         "DEFAULT 'NEW'");
  }
  const size_t unique_at = offset_of(whole, unique);
  zero("a key's statement and the start of the next zeroed", unique_at,
       whole.find('\n', unique_at) - unique_at + 4, {statements_at(unique_at, "DEPT")},
       {{"DEPT", 4}, {"EMP", 3}}, "UQ_DNAME");
  for (const size_t name_at : {13, 14}) {
    const size_t zeroed_at = offset_of(whole, primary) + name_at;
    zero("a key's table name zeroed from byte " + std::to_string(name_at), zeroed_at, 12,
         {statements_at(zeroed_at, "DEPT")}, {{"DEPT", 4}, {"EMP", 3}}, "PRIMARY KEY");
  }
  zero("an index zeroed from inside it into what follows", index_at + 20, 40,
       {statements_at(index_at + 20, "EMP")}, {{"DEPT", 4}, {"EMP", 3}}, "EMP_DEPTNO");
  // Zero bytes after "CREATE UNIQUE I" in the line after the rows, no
  // statistics after it: whatever they took is told all the same.
  std::string unique_zeroed = whole;
  const size_t unique_head = std::string_view("CREATE UNIQUE I").size();
  unique_zeroed.replace(index_at, std::string_view("CREATE INDEX \"EMP_").size(),
                        "CREATE UNIQUE I" + std::string(8, '\0'));
  cases.push_back({"an index zeroed after CREATE UNIQUE, right after the rows",
                   unique_zeroed,
                   {statements_at(index_at + unique_head, "EMP")},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "EMP_DEPTNO"});
  zero("a table's column list zeroed", offset_of(whole, "\"DNAME\" VARCHAR2(14)"), 20,
       {"Table 'DEPT' is left out: its CREATE TABLE statement at byte " +
            std::to_string(dept_create) + " is damaged.",
        dept_key_lost},
       {{"EMP", 3}}, "PK_DEPT");
  // The last end line zeroed after the first: the content is whole.
  zero("the last end line zeroed", offset_of(whole, "EXIT\nEXIT\n") + 5, 5, {},
       {{"DEPT", 4}, {"EMP", 3}}, "");

  // A key's quoted name that blocks swapped filled with blanks and a
  // parenthesis is a name still: the key is read whole.
  std::string spaced = whole;
  spaced.replace(offset_of(whole, "\"PK_DEPT\""), 9, "\"PK DEPT(1\"");
  cases.push_back({"a key's quoted name with blanks and a parenthesis",
                   spaced,
                   {},
                   0,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "`DEPTNO` TINYINT,\n  `DNAME`"});

  // Blocks swapped across statements: an index's name run on into the
  // words of another statement, and an index's CREATE UNIQUE continued by
  // them, create no index.
  std::string run_on = whole;
  const std::string run_on_name = "EMP_DEPTNO) TABLESPACE ";
  run_on.replace(index_at + 14, 16, run_on_name + "\"USERS\" LOGGING");
  cases.push_back({"an index's name run on into other words",
                   run_on,
                   {"Index '" + run_on_name + "' is left out: its CREATE INDEX statement at byte " +
                    std::to_string(index_at) + " in the section of table 'EMP' is damaged."},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "EMP_DEPTNO"});
  std::string indeer = whole;
  indeer.replace(index_at, index.size(), "CREATE UNIQUE INDEER TABLE \"EMP\" ADD");
  cases.push_back({"an index's CREATE UNIQUE continued by other words",
                   indeer,
                   {statements_at(index_at, "EMP")},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}},
                   "EMP_DEPTNO"});

  // A block repeated from the end of one statement into the definition of
  // the next table: the first copy of the definition ends where the repeat
  // begins, and the table is defined again, in other words, before its
  // rows.
  const size_t emp_create = offset_of(whole, "CREATE TABLE \"EMP\"");
  // Three bytes before the line feed that ends the line before the table's
  // marker line.
  const size_t repeat_from = whole.rfind('\n', whole.rfind('\n', emp_create - 1) - 1) - 3;
  const size_t repeat_to = whole.find('\n', emp_create) - 5;
  std::string redefined = whole;
  redefined.insert(repeat_to, whole.substr(repeat_from, repeat_to - repeat_from));
  cases.push_back({"a block repeated into a table's definition",
                   redefined,
                   {"Table 'EMP' is defined again at byte " +
                    std::to_string(emp_create + repeat_to - repeat_from) +
                    ", otherwise than at byte " + std::to_string(emp_create) +
                    ": the dump is damaged there, and the statements and rows after the second "
                    "definition are left out."},
                   1,
                   {{"DEPT", 4}, {"EMP", 0}},
                   "EMP_DEPTNO"});

  // Where the dump names its owners, one owner's table defined again in
  // another tablespace before its rows is damage too; defined so after its
  // rows, it repeats the first definition, and costs nothing. So does an
  // ALTER statement written twice.
  std::string in_users = whole;
  in_users.insert(whole.find('\n', dept_create), " TABLESPACE \"USERS\"");
  const size_t dept_line_end = in_users.find('\n', dept_create) + 1;
  const std::string dept_line = in_users.substr(dept_create, dept_line_end - dept_create);
  const std::string in_other =
      "TABLE \"DEPT\"\n" + dept_line.substr(0, dept_line.rfind("USERS")) + "OTHER\"\n";
  std::string before_rows = in_users;
  before_rows.insert(dept_line_end, in_other);
  cases.push_back({"a table defined again in another tablespace before its rows",
                   before_rows,
                   {"Table 'DEPT' is defined again at byte " + std::to_string(dept_line_end + 13) +
                        ", otherwise than at byte " + std::to_string(dept_create) +
                        ": the dump is damaged there, and the statements and rows after the "
                        "second definition are left out.",
                    "Foreign key 'FK_DEPTNO' of table 'EMP' may not be made as the dump defines "
                    "it: table 'DEPT', which it references, is damaged."},
                   1,
                   {{"DEPT", 0}, {"EMP", 3}},
                   "OTHER"});
  std::string after_rows = in_users;
  after_rows.insert(in_users.find("ENDTABLE\n", dept_create) + 9, in_other + "ENDTABLE\n");
  costs_nothing("a table defined again in another tablespace after its rows", after_rows);
  // A block repeated from the end of the rows before a table up to its
  // tablespace's name leaves a first definition that ends in the seam and
  // brings no rows: the whole one after it takes its place.
  std::string seamed = in_users;
  const size_t dept_marker = in_users.rfind("TABLE \"DEPT\"", dept_create);
  seamed.insert(dept_marker, in_users.substr(dept_marker, dept_line.rfind("USERS") + 13 + 2) +
                                 std::string("\0\0\xff\xff\n", 5));
  costs_nothing("a repeated block whose seam cuts a table's tablespace name", seamed);
  // An export repeated whole in a dump that names no owners: the same name
  // in two tablespaces would be two owners' tables, but control bytes in
  // the first copy's tablespace name leave it none, so the second copy is
  // still its repeat.
  std::string unowned = in_users;
  unowned.erase(offset_of(in_users, "CONNECT SCOTT\n"), 14);
  const size_t unowned_marker = offset_of(unowned, "TABLE \"DEPT\"\nCREATE");
  const size_t unowned_end = unowned.find("ENDTABLE\n", unowned_marker) + 9;
  unowned.insert(unowned_end, unowned.substr(unowned_marker, unowned_end - unowned_marker));
  unowned.insert(unowned.find("\"USERS\"", unowned_marker), "\x13");
  costs_nothing("an export repeated whole, a control byte before the first tablespace name",
                unowned);
  // Or a byte of it lost, "USERS" made "SERS": the two lines are still one
  // with a byte taken out.
  std::string near_tablespace = unowned;
  near_tablespace.replace(near_tablespace.find("\x13\"USERS\"", unowned_marker), 8, "\"SERS\"");
  costs_nothing("an export repeated whole, a byte lost from the first tablespace name",
                near_tablespace);
  // A block repeated from a key's storage clause into the tablespace name
  // of the next table's definition, in a dump that names no owners: the
  // first copy's name runs on past its closing quote, so the copy names no
  // tablespace, and is no other owner's table.
  std::string glued = in_users;
  glued.erase(offset_of(in_users, "CONNECT SCOTT\n"), 14);
  const size_t glued_marker = offset_of(glued, "TABLE \"DEPT\"\nCREATE");
  const size_t glued_create = glued_marker + 13;
  const std::string glued_line =
      glued.substr(glued_create, glued.find('\n', glued_create) + 1 - glued_create);
  const std::string glued_copy = "TABLE \"DEPT\"\n" +
                                 glued_line.substr(0, glued_line.rfind("S\"")) +
                                 "PS 1 BUFFER_POOL DEFAULT) TABLESPACE \"USERS\" LOGGING ENABLE \n";
  glued.insert(glued_marker, glued_copy);
  // DEPT defined again at byte second, otherwise than at byte first: its
  // rows are left out, and EMP's foreign key is in doubt.
  const auto dept_defined_again = [&](const std::string& label, std::string bytes, size_t second,
                                      size_t first, std::string absent) {
    cases.push_back({label,
                     std::move(bytes),
                     {"Table 'DEPT' is defined again at byte " + std::to_string(second) +
                          ", otherwise than at byte " + std::to_string(first) +
                          ": the dump is damaged there, and the statements and rows after the "
                          "second definition are left out.",
                      key_in_doubt},
                     1,
                     {{"DEPT", 0}, {"EMP", 3}},
                     std::move(absent)});
  };
  dept_defined_again("a block repeated into a table's tablespace name, no owners named", glued,
                     glued_create + glued_copy.size(), glued_create, "USERPS");
  // Or where the first copy names another tablespace whole, with no marker
  // between the two: the second is no other owner's table either.
  std::string in_one_section = in_users;
  in_one_section.erase(offset_of(in_users, "CONNECT SCOTT\n"), 14);
  const size_t one_section_create = offset_of(in_one_section, "TABLE \"DEPT\"\nCREATE") + 13;
  const std::string one_section_line = in_one_section.substr(
      one_section_create, in_one_section.find('\n', one_section_create) + 1 - one_section_create);
  const std::string other_tablespace =
      one_section_line.substr(0, one_section_line.rfind("S\"")) + "SD\"\n";
  in_one_section.insert(one_section_create, other_tablespace);
  dept_defined_again("a table defined again in its section, first in another tablespace",
                     in_one_section, one_section_create + other_tablespace.size(),
                     one_section_create, "");
  // A table's section repeated, as an export repeated whole leaves it, its
  // copy's CREATE TABLE name changed by one byte: the marker before it
  // names the table defined before.
  const size_t copied_section = offset_of(whole, "TABLE \"DEPT\"\nCREATE");
  const size_t copied_section_end = whole.find("ENDTABLE\n", copied_section) + 9;
  std::string renamed_copy = whole;
  renamed_copy.insert(copied_section_end,
                      whole.substr(copied_section, copied_section_end - copied_section));
  const size_t copy_create = copied_section_end + 13;
  renamed_copy[copy_create + 14] ^= 0x20;  // D made d
  cases.push_back({"a repeated table's copy named a byte from its marker",
                   renamed_copy,
                   {"Table 'dEPT', defined at byte " + std::to_string(copy_create) +
                    ", is named otherwise than its marker ('DEPT') before it: one of the two is "
                    "damaged."},
                   1,
                   {{"DEPT", 4}, {"EMP", 3}, {"dEPT00000", 4}},
                   ""});
  const size_t key_at = offset_of(whole, foreign);
  std::string twice_keyed = whole;
  twice_keyed.insert(key_at, whole.substr(key_at, whole.find('\n', key_at) + 1 - key_at));
  // The copy would come out as a second key, renamed.
  cases.push_back(
      {"a foreign key's statement written twice", twice_keyed, {}, 0, both_tables, "FK_DEPTNO0"});

  // Shifts of 1 to 3 bytes and a repeated block inside a statistics text
  // cost nothing either. They read alike in every version.
  for (const size_t shift : {1, 2, 3}) {
    std::string bytes = statistics;
    bytes.insert(second_piece - 5, shift, 'x');
    costs_nothing(std::to_string(shift) + " bytes shifted in a statistics text", bytes);
  }
  std::string repeated = statistics;
  repeated.insert(second_piece - 6, repeated.substr(second_piece - 6, 16));
  costs_nothing("a block of a statistics text repeated", repeated);

  // Blocks zeroed among the statements the run never converts cost
  // nothing where the order of the dump leaves nothing converted between
  // the statement the damage begins in and the next one it reads. Every
  // version writes these statements alike: one version runs them.
  if (version.form != dumpgen::damage_case_versions().front().form) return cases;
  const std::string quiet = quiet_statements_dump(version);
  auto zero_quiet = [&](const std::string& label, const std::string& from, size_t from_at,
                        const std::string& to, size_t to_at, std::vector<std::string> reports,
                        std::map<std::string, uint64_t> rows, std::string absent) {
    auto [bytes, start] = zeroed_between(quiet, from, from_at, to, to_at);
    for (std::string& report : reports)
      if (report.empty()) report = statements_at(start, "DEPT");
    const int exit_code = reports.empty() ? 0 : 1;
    cases.push_back({label, std::move(bytes), std::move(reports), exit_code, std::move(rows),
                     std::move(absent)});
  };
  const std::map<std::string, uint64_t> all_rows{{"DEPT", 4}, {"EMP", 3}};
  zero_quiet("a grant zeroed into the next one", "GRANT SELECT", 23, "GRANT UPDATE", 3, {},
             all_rows, "");
  zero_quiet("a grant zeroed into the key after it", "GRANT UPDATE", 10, "ALTER TABLE", 5, {""},
             all_rows, "PK_DEPT");
  zero_quiet("the table's statistics zeroed into a column's", "SET_TABLE_STATS", 5, "ANALSTATS", 4,
             {}, all_rows, "");
  zero_quiet("a column's statistics zeroed with the length of their text", "'\"DEPTNO\"', NULL", 0,
             "'\"DNAME\"', NULL", 0, {}, all_rows, "");
  zero_quiet("the last statistics zeroed into the comments", "'\"DNAME\"', NULL", 5, "COMMENT", 6,
             {}, all_rows, "");
  zero_quiet("a comment zeroed into the next table", "'The department name'", 3,
             "CREATE TABLE \"EMP\"", 8,
             {"The rows at byte " + std::to_string(offset_of(quiet, "INSERT INTO \"EMP\"")) +
                  " in the section of table 'DEPT' are left out: their INSERT statement names the "
                  "table 'EMP', which the dump does not define.",
              "",
              "Index 'EMP_DEPTNO' is left out: its CREATE INDEX statement at byte " +
                  std::to_string(offset_of(quiet, "CREATE INDEX")) +
                  " in the section of table 'DEPT' names the table 'EMP', which the dump does not "
                  "define."},
             {{"DEPT", 4}}, "EMP_DEPTNO");
  zero_quiet("the last comment zeroed up to the next table's marker", "'The department number'", 3,
             "\nTABLE \"EMP\"", 1, {}, all_rows, "");
  // A check constraint's text, then zero bytes from inside the head of the
  // primary key's statement after it over the key: the key is lost.
  std::string checked = quiet;
  const std::string check = "ALTER TABLE \"DEPT\" ADD CONSTRAINT \"CK_DEPT\" CHECK (DEPTNO > 0)";
  const std::string key_head = "ALTER TABLE \"DEPT\" ADD";
  const std::string check_statement = "CALTER TABLE\n\xFD\xFF" +
                                      std::string(1, static_cast<char>(check.size())) + '\0' +
                                      check + std::string("\x07\0 ENABLE\0\0\n", 12);
  checked.insert(offset_of(quiet, key_head), check_statement);
  const size_t key_zeroed = offset_of(quiet, key_head) + check_statement.size() + 6;
  std::fill(checked.begin() + static_cast<std::ptrdiff_t>(key_zeroed),
            checked.begin() + static_cast<std::ptrdiff_t>(checked.find("ANALSTATS") + 4), '\0');
  cases.push_back({"a key's statement zeroed after ALTER, after a check constraint's text",
                   checked,
                   {statements_at(key_zeroed, "DEPT")},
                   1,
                   all_rows,
                   "PK_DEPT"});
  // A check constraint's name with a byte no name holds, enabled at the end
  // under the whole one: a check converts nothing.
  const std::string novalidate = " ENABLE NOVALIDATE";
  std::string check_renamed = quiet;
  std::string renamed_check = check;
  renamed_check[renamed_check.find("CK_DEPT") + 4] = '\xFD';
  check_renamed.insert(offset_of(quiet, key_head),
                       "CALTER TABLE\n\xFD\xFF" +
                           std::string(1, static_cast<char>(renamed_check.size())) + '\0' +
                           renamed_check + std::string(1, static_cast<char>(novalidate.size())) +
                           '\0' + novalidate + std::string("\0\0\n", 3));
  check_renamed.insert(
      check_renamed.rfind("EXIT\nEXIT\n"),
      "TABLE \"DEPT\"\nALTER TABLE \"DEPT\" ENABLE CONSTRAINT \"CK_DEPT\"\nENDTABLE\n");
  cases.push_back({"a check constraint's name damaged, enabled at the end",
                   check_renamed,
                   {},
                   0,
                   all_rows,
                   ""});
  // Zero bytes from a table's marker over its definition, rows, grants and
  // key: its statistics, three lines after them, still name it.
  const std::string dept_marker_line = "\nTABLE \"DEPT\"\nCREATE";
  zero_quiet("a table's statements zeroed up to its statistics", dept_marker_line, 1,
             "\nANALSTATS TR", 0,
             {"Table 'DEPT' is left out: its definition in the dump is damaged and cannot be "
              "read."},
             {{"EMP", 3}}, "`DEPT`");
  // The same over the whole of its section: the statistics a dump asks to
  // be computed at its end name it, in a section of its own.
  std::string analysed = quiet;
  analysed.insert(analysed.rfind("EXIT\nEXIT\n"),
                  "TABLE \"DEPT\"\nANALCOMPUTE TR \"DEPT\" ANALYZE  TABLE \"DEPT\"  ESTIMATE "
                  "STATISTICS \n");
  const size_t dept_section = offset_of(quiet, dept_marker_line) + 1;
  std::fill(
      analysed.begin() + static_cast<std::ptrdiff_t>(dept_section),
      analysed.begin() + static_cast<std::ptrdiff_t>(offset_of(quiet, "\nTABLE \"EMP\"\nCREATE")),
      '\0');
  cases.push_back({"a table's section zeroed, computed statistics at the end",
                   analysed,
                   {"Table 'DEPT' is left out: its definition in the dump is damaged and cannot be "
                    "read."},
                   1,
                   {{"EMP", 3}},
                   "`DEPT`"});
  // A keyword of a statement that converts nothing, damaged where a
  // statement must begin: the damage ends with the statement.
  const std::pair<std::string, std::string> quiet_heads[] = {
      {"GRANT SELECT", "GRANX SELECT"},
      {"ANALSTATS TR \"DEPT\"\n", "ANAL?TATS TR \"DEPT\"\n"},
      {"COMMENT ON COLUMN \"DEPT\".\"DNAME\"", "COMME\x0cT ON COLUMN \"DEPT\".\"DNAME\""},
      {"TABLE \"EMP\"\n", "TAXLE \"EMP\"\n"}};
  for (const auto& [head, damaged] : quiet_heads) {
    std::string bytes = quiet;
    bytes.replace(quiet.find(head), head.size(), damaged);
    cases.push_back({"a statement that converts nothing led by " + damaged.substr(0, 5),
                     bytes,
                     {},
                     0,
                     all_rows,
                     ""});
  }
  return cases;
}

std::vector<cut_dump_case> zeros_past_quiet_lines_cases(const classic_version& version) {
  const std::string whole = keyed_dump(version);
  const std::map<std::string, uint64_t> all_rows = {{"DEPT", 4}, {"EMP", 3}};
  const std::string first_key = "TABLE \"EMP\"\nALTER TABLE \"EMP\" ADD";
  const std::string second_key =
      "TABLE \"EMP\"\nALTER TABLE \"EMP\" ADD CONSTRAINT \"FK_EMPNO\" FOREIGN KEY (\"EMPNO\") "
      "REFERENCES \"DEPT\" (\"DEPTNO\") ENABLE\nENDTABLE\n";
  std::string two_keys = whole;
  two_keys.insert(two_keys.rfind("EXIT\nEXIT\n"), second_key);
  std::vector<cut_dump_case> cases;
  // The last table's statistics zeroed up to the marker of a later
  // section: the foreign key's section before it is lost.
  std::string closing = two_keys;
  const std::string statistics_call = "BEGIN  DBMS_STATS.SET_TABLE_STATS(NULL,'\"EMP\"'); END;";
  closing.insert(offset_of(whole, "ENDTABLE\n" + first_key),
                 "ANALSTATS TR \"EMP\"\n" +
                     dumpgen::le16(static_cast<uint16_t>(statistics_call.size())) +
                     statistics_call + "\n");
  const auto [statistics_zeroed, statistics_zeros] =
      zeroed_between(closing, "SET_TABLE_STATS", 5, second_key, 0);
  // Or up to the title of the foreign keys' part before their first
  // marker: the parts between convert nothing.
  std::string titled = closing;
  titled.insert(titled.find(first_key), "METRICEU 2\nMETRICSUreferential integrity constraints\n");
  cases.push_back({"a table's statistics zeroed into the title of the foreign keys",
                   zeroed_between(titled, "SET_TABLE_STATS", 5, "integrity", 3).first,
                   {},
                   0,
                   all_rows,
                   ""});
  cases.push_back({"a table's statistics zeroed up to a later section's marker",
                   statistics_zeroed,
                   {statements_at(statistics_zeros, "EMP")},
                   1,
                   all_rows,
                   "FK_DEPTNO"});
  // The lines that close the stored procedures, before the foreign keys.
  std::string compiled = two_keys;
  const std::string procedure_head = "procedure RAISE_SAL is\n";
  const std::string procedure_body = "begin null; end;";
  compiled.insert(offset_of(whole, first_key),
                  "ALTER SESSION SET PLSQL_OPTIMIZE_LEVEL = 2\nCREATE FORMAT71 PROCEDURE "
                  "\"RAISE_SAL\" \n\xFD\xFF" +
                      dumpgen::le16(static_cast<uint16_t>(procedure_head.size())) + procedure_head +
                      dumpgen::le16(static_cast<uint16_t>(procedure_body.size())) + procedure_body +
                      std::string(2, '\0') +
                      "\nALTER SESSION SET \"_LOAD_WITHOUT_COMPILE\" = NONE\n"
                      "ALTER PROCEDURE \"RAISE_SAL\" COMPILE REUSE SETTINGS TIMESTAMP "
                      "'2023-02-20:11:36:40'\n"
                      "ALTER PROCEDURE \"FIRE\" COMPILE REUSE SETTINGS TIMESTAMP "
                      "'2023-02-20:11:37:03'\n"
                      "METRICEU 2\nMETRICSUreferential integrity constraints\n");
  for (const auto& [label, from, from_at, to] :
       {std::tuple{"zeros from a compile line into the next", "ALTER SESSION SET \"", 10,
                   "\"FIRE\""},
        std::tuple{"zeros from a compile line's keyword into the next", "ALTER SESSION SET \"", 59,
                   "\"FIRE\""},
        std::tuple{"zeros from a session setting into a procedure's text", "PLSQL_OPTIMIZE", 3,
                   "RAISE_SAL is"}}) {
    cases.push_back(
        {label, zeroed_between(compiled, from, from_at, to, 3).first, {}, 0, all_rows, ""});
  }
  const auto [key_zeroed, key_zeros] = zeroed_between(compiled, "\"FIRE\"", 3, second_key, 6);
  cases.push_back({"zeros from a compile line over a foreign key's section",
                   key_zeroed,
                   {statements_at(key_zeros)},
                   1,
                   all_rows,
                   "FK_DEPTNO"});
  // Two triggers of EMP, then an index made in a later part.
  std::string triggered = two_keys;
  const auto trigger = [](const std::string& name) {
    const std::string head = "TRIGGER " + name + "\n";
    const std::string body = "BEGIN\n  :new.EMPNO := :new.EMPNO + 1;\nEND;";
    return "TABLE \"EMP\"\nCREATE FORMAT92TRIG \n\xFD\xFF" +
           dumpgen::le16(static_cast<uint16_t>(head.size())) + head +
           dumpgen::le16(static_cast<uint16_t>(body.size())) + body + std::string(2, '\0') +
           "\nALTER TRIGGER \"" + name + "\"  ENABLE\nENDTABLE\n";
  };
  triggered.insert(triggered.rfind("EXIT\nEXIT\n"),
                   "METRICEU 3\nMETRICSUtriggers\n" + trigger("EMP_T1") + trigger("EMP_T2") +
                       "METRICEU 3\nMETRICSUbitmap, functional and extensible indexes\nTABLE "
                       "\"EMP\"\nCREATE INDEX \"EMP_EMPNO\" ON \"EMP\" (\"EMPNO\" )  PCTFREE "
                       "10 INITRANS 2 MAXTRANS 255 LOGGING\nENDTABLE\n");
  cases.push_back({"zeros from a trigger's line into the next trigger's text",
                   zeroed_between(triggered, "\"EMP_T1\"  ENABLE", 3, ":new.EMPNO", 4).first,
                   {},
                   0,
                   all_rows,
                   ""});
  const auto [index_zeroed, index_zeros] =
      zeroed_between(triggered, "\"EMP_T2\"  ENABLE", 3, "\"EMP_EMPNO\"", 2);
  cases.push_back({"zeros from a trigger's line over an index's head",
                   index_zeroed,
                   {statements_at(index_zeros, "EMP")},
                   1,
                   all_rows,
                   "EMP_EMPNO"});
  return cases;
}

std::vector<cut_dump_case> damaged_name_cases(const classic_version& version) {
  constexpr uint16_t kAl32Utf8 = 873;
  constexpr uint16_t kKo16MsWin949 = 846;
  const std::string whole = keyed_dump_in(version, kAl32Utf8);
  const std::map<std::string, uint64_t> all_rows = {{"DEPT", 4}, {"EMP", 3}};
  std::vector<cut_dump_case> cases;
  // The byte at of the text's first copy in the dump changed by mask.
  auto changed = [&](const std::string& text, size_t at, char mask) {
    std::string bytes = whole;
    bytes[offset_of(whole, text) + at] ^= mask;
    return bytes;
  };
  // A name whose bytes AL32UTF8 cannot read, in a statement the run
  // converts: converted with U+FFFD in their place, and reported.
  auto unreadable = [&](const std::string& label, const std::string& statement, size_t at,
                        const std::string& table, const std::string& name,
                        const std::string& kind) {
    cases.push_back({label,
                     changed(statement, at, '\x80'),
                     {"Table '" + table + "': the name '" + name + "' in its " + kind +
                      " statement at byte " + std::to_string(offset_of(whole, statement)) +
                      " holds bytes that are not valid in the dump's character set AL32UTF8: "
                      "the dump is damaged there, and each such byte is written as U+FFFD."},
                     1,
                     all_rows,
                     ""});
  };
  const std::string emp_index = "CREATE INDEX \"EMP_DEPTNO\"";
  unreadable("an index's name unreadable", emp_index, 16, "EMP", "EM\xEF\xBF\xBD_DEPTNO",
             "CREATE INDEX");
  const std::string unique_key = "ALTER TABLE \"DEPT\" ADD  CONSTRAINT \"UQ_DNAME\" UNIQUE";
  unreadable("a unique key's name unreadable", unique_key, unique_key.find("Q_"), "DEPT",
             "U\xEF\xBF\xBD_DNAME", "ALTER TABLE");
  // A column's name: the INSERT statement's near name still finds it.
  const std::string emp_table = "CREATE TABLE \"EMP\" (\"EMPNO\"";
  unreadable("a column's name unreadable", emp_table, emp_table.size() - 4, "EMP",
             "EM\xEF\xBF\xBDNO", "CREATE TABLE");
  // A letter made a control character: the name is written with it, and
  // reported; in a primary key's index, whose name the script never
  // gives, it costs nothing.
  cases.push_back({"an index's name holding a control character",
                   changed(emp_index, 16, '\x40'),
                   {"Table 'EMP': the name 'EM?_DEPTNO' in its CREATE INDEX statement at byte " +
                    std::to_string(offset_of(whole, emp_index)) +
                    " holds the control character U+0010 (shown as '?'): the dump is damaged "
                    "there, and the name is written with it."},
                   1,
                   all_rows,
                   ""});
  // In a single-byte set, a byte it leaves undefined reads as a control
  // character of the second range.
  constexpr uint16_t kWe8MsWin1252 = 178;
  std::string windows_named = keyed_dump_in(version, kWe8MsWin1252);
  const size_t windows_index = offset_of(windows_named, emp_index);
  windows_named[windows_index + 16] = '\x81';
  cases.push_back({"an index's name holding a byte its single-byte set leaves undefined",
                   windows_named,
                   {"Table 'EMP': the name 'EM?_DEPTNO' in its CREATE INDEX statement at byte " +
                    std::to_string(windows_index) +
                    " holds the control character U+0081 (shown as '?'): the dump is damaged "
                    "there, and the name is written with it."},
                   1,
                   all_rows,
                   ""});
  // The INSERT statement's copy of the name alone damaged costs nothing:
  // so a byte it cannot read, or a sign where the column's name is a bare
  // identifier.
  const std::string emp_insert = "INSERT INTO \"EMP\" (\"EMPNO\"";
  for (const auto& [label, mask] : {std::pair{"a column's name unreadable in the INSERT", '\x80'},
                                    std::pair{"a column's name in the INSERT made a sign", '\x7D'}})
    cases.push_back({label, changed(emp_insert, emp_insert.size() - 4, mask), {}, 0, all_rows, ""});
  // The keys of DEPT led by the unique indexes an export writes for them.
  std::string indexed = whole;
  for (const auto& [key, column] :
       {std::pair<std::string, std::string>{"PK_DEPT", "DEPTNO"}, {"UQ_DNAME", "DNAME"}})
    indexed.insert(offset_of(indexed, "ALTER TABLE \"DEPT\" ADD  CONSTRAINT \"" + key + "\""),
                   "CREATE UNIQUE INDEX \"" + key + "\" ON \"DEPT\" (\"" + column +
                       "\" )  PCTFREE 10 INITRANS 2 MAXTRANS 255 LOGGING\n");
  const auto index_at = [&](const std::string& key) {
    return offset_of(indexed, "CREATE UNIQUE INDEX \"" + key + "\"");
  };
  // The primary key takes in its index, whose name the script never gives.
  std::string pk_index = indexed;
  pk_index[index_at("PK_DEPT") + 22] ^= '\x80';
  cases.push_back({"a primary key's index name unreadable", pk_index, {}, 0, all_rows, ""});
  std::string pk_control = indexed;
  pk_control[index_at("PK_DEPT") + 22] ^= '\x40';
  cases.push_back(
      {"a primary key's index name holding a control character", pk_control, {}, 0, all_rows, ""});
  std::string unique_index = indexed;
  unique_index[index_at("UQ_DNAME") + 22] ^= '\x80';
  cases.push_back({"a unique key's index name unreadable",
                   unique_index,
                   {"Table 'DEPT': the name 'U\xEF\xBF\xBD_DNAME' in its CREATE INDEX statement "
                    "at byte " +
                    std::to_string(index_at("UQ_DNAME")) +
                    " holds bytes that are not valid in the dump's character set AL32UTF8: the "
                    "dump is damaged there, and each such byte is written as U+FFFD."},
                   1,
                   all_rows,
                   ""});
  // A unique key and its index are named alike: a sign put into either
  // name tells the damaged one.
  const std::string unique_constraint = "CONSTRAINT \"UQ_DNAME\" UNIQUE";
  const auto signed_name = [&](const std::string& text, const std::string& damaged_kind,
                               const std::string& whole_kind) {
    std::string bytes = indexed;
    bytes.insert(offset_of(indexed, text) + text.find("DNAME"), "}");
    const std::string of_table = "' of table 'DEPT' is damaged: it is the name of the ";
    cases.push_back(
        {damaged_kind == "key" ? "a sign put into a unique key's name"
                               : "a sign put into a unique key's index name",
         bytes,
         {"The name of " + damaged_kind + " 'UQ_}DNAME" + of_table + whole_kind + " 'UQ_DNAME' " +
          (damaged_kind == "key" ? "the key is made with" : "the index serves") +
          ", with bytes changed, put in or taken out; the " + damaged_kind +
          " is made under the damaged name."},
         1,
         all_rows,
         ""});
  };
  signed_name(unique_constraint, "key", "index");
  signed_name("CREATE UNIQUE INDEX \"UQ_DNAME\"", "index", "key");
  // A byte changed into the lead byte of a character of a two-byte set
  // reads, with the byte after it, as one character: the name is shorter.
  // Such a primary key's index is still the key's.
  std::string korean = keyed_dump_in(version, kKo16MsWin949);
  korean.insert(offset_of(korean, "ALTER TABLE \"DEPT\" ADD  CONSTRAINT \"PK_DEPT\""),
                "CREATE UNIQUE INDEX \"PK_DEPT\" ON \"DEPT\" (\"DEPTNO\" )  PCTFREE 10 LOGGING\n");
  korean[offset_of(korean, "CREATE UNIQUE INDEX \"PK_DEPT\"") + 25] ^= '\xD8';  // E
  cases.push_back({"a primary key's index name, a byte made a two-byte character's lead",
                   korean,
                   {},
                   0,
                   all_rows,
                   "UNIQUE `PK_D"});
  // Names that read, but differ between the two statements: either may be
  // the damaged one.
  const auto differs = [&](const std::string& label, std::string bytes, const std::string& defined,
                           const std::string& inserted) {
    cases.push_back({label,
                     std::move(bytes),
                     {"Table 'EMP': its CREATE TABLE statement names a column '" + defined +
                      "', which its INSERT statement names '" + inserted +
                      "': one of them is damaged in the dump, and the column keeps the first "
                      "name."},
                     1,
                     all_rows,
                     ""});
  };
  differs("a column's name in another case", changed(emp_table, emp_table.size() - 4, 0x20),
          "EMpNO", "EMPNO");
  differs("a column's name in the INSERT a byte off",
          changed(emp_insert, emp_insert.size() - 4, 0x01), "EMPNO", "EMQNO");
  return cases;
}

std::vector<cut_dump_case> cut_header_cases(const std::string& whole, const std::string& label,
                                            const std::vector<size_t>& lengths) {
  std::vector<cut_dump_case> cases;
  for (const size_t length : lengths)
    cases.push_back({label + " cut to " + std::to_string(length) + " bytes",
                     whole.substr(0, length),
                     {"The file 'cut.dmp' is not a complete Oracle export dump: it ends at byte " +
                      std::to_string(length) + ", inside its header."},
                     255,
                     {},
                     ""});
  return cases;
}

std::map<std::string, uint64_t> script_rows(const std::string& script) {
  std::map<std::string, uint64_t> rows;
  const std::regex create(R"(CREATE TABLE `([^`]*)`)");
  for (std::sregex_iterator it(script.begin(), script.end(), create), end; it != end; ++it)
    rows[(*it)[1]];
  // A statement holds its first row and one more after every "), ".
  const std::regex insert(R"(\nINSERT INTO `([^`]*)`)");
  for (std::sregex_iterator it(script.begin(), script.end(), insert), end; it != end; ++it) {
    const size_t from = static_cast<size_t>(it->position());
    const size_t to = std::min(script.find(";\n", from), script.find(";\r\n", from));
    const std::string_view statement = std::string_view(script).substr(from, to - from);
    uint64_t count = 1;
    for (size_t at = statement.find("), ("); at != std::string_view::npos;
         at = statement.find("), (", at + 1))
      ++count;
    rows[(*it)[1]] += count;
  }
  return rows;
}

}  // namespace agent_test
