// Runs over dumps cut short or damaged: every loss is reported, the run
// ends as failed (exit 1, or 255 when nothing could be read) and the
// script holds every row that could still be read. With the real dumps,
// the same for copies of them cut or changed where they were seen to lose
// rows without a word.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "tests/agent/agent_fixture.h"
#include "tests/agent/cut_dumps.h"
#include "tests/agent/realdump_catalogue.h"
#include "tests/support/dumpgen_parts.h"
#include "tests/support/dumpgen_pump_fixtures.h"
#include "tests/support/dumpgen_rows.h"
#include "tests/support/sanitized_share.h"

namespace agent_test {
namespace {

const std::string kDumps = REALDUMPS_DIR;
// A damaged key of the scott schema's DEPT takes EMP's foreign key into
// doubt.
const char kScottKeyInDoubt[] =
    "Foreign key 'FK_DEPTNO' of table 'EMP' may not be made as the dump defines it: table 'DEPT', "
    "which it references, is damaged.";

std::string reports_text(const std::vector<std::string>& reports) {
  std::string text;
  for (const std::string& report : reports) text += "Error:\n" + report + "\n";
  return text;
}

class CutDumps : public agent_folder {
 protected:
  // Runs over the case's bytes, named cut.dmp, and checks its reports,
  // exit code and script.
  void expect_reported(const cut_dump_case& c) {
    test_support::write_file(file("cut.dmp"), c.bytes);
    // A catalogue kept from an earlier case of the same size is not this
    // dump's.
    std::filesystem::remove(file("cut.wpc"));
    std::filesystem::remove(file("cut.sql"));
    const run_result result = run({"--dump", "--src=cut.dmp", "--dest=cut.sql"});
    EXPECT_EQ(result.err, reports_text(c.reports));
    EXPECT_EQ(result.exit_code, c.exit_code) << result.out;
    if (c.rows.empty()) {
      EXPECT_FALSE(std::filesystem::exists(file("cut.sql")));
      return;
    }
    const std::string script = test_support::read_file(file("cut.sql"));
    EXPECT_EQ(script_rows(script), c.rows);
    if (!c.absent.empty()) {
      EXPECT_EQ(script.find(c.absent), std::string::npos) << script;
    }
  }

  // expect_reported for the cases of every version the damage cases
  // repeat over; under the sanitizers, for their share.
  void expect_reported_in_every_version(
      std::vector<cut_dump_case> (*cases_of)(const classic_version&)) {
    size_t index = 0;
    for (const classic_version& version : dumpgen::damage_case_versions())
      for (const cut_dump_case& c : cases_of(version)) {
        if (!test_support::in_sanitized_share(index++)) continue;
        SCOPED_TRACE(std::string(version.label) + ": " + c.label);
        expect_reported(c);
      }
  }
};

TEST_F(CutDumps, EveryLossIsReportedAndTheRunFails) {
  expect_reported_in_every_version(cut_dump_cases);
}

TEST_F(CutDumps, DamagedClausesAreReportedAndLeftOut) {
  expect_reported_in_every_version(damaged_clause_cases);
}

// Zero bytes that begin among lines that convert nothing cost nothing only
// where they end among lines no converted statement can stand between.
TEST_F(CutDumps, ZerosRunningOnPastLinesThatConvertNothing) {
  expect_reported_in_every_version(zeros_past_quiet_lines_cases);
}

// Both statements name a column from one catalogue, and every name is
// written in the session's character set: a name that differs or does not
// read is damage, which keeps the rows.
TEST_F(CutDumps, DamagedNamesAreReportedAndKeepTheRows) {
  expect_reported_in_every_version(damaged_name_cases);
}

// Header fields are checked against the rest before one decides the
// reading: a damaged version digit refuses the dump, naming the word and
// its byte (never read as another version); a damaged part flag of a
// single file, which no later part could carry, costs nothing.
TEST_F(CutDumps, HeaderFieldsAreCheckedBeforeTheyDecideTheReading) {
  for (const classic_version& version : dumpgen::damage_case_versions()) {
    const std::string whole = keyed_dump(version);
    const dumpgen::classic_offsets at =
        dumpgen::classic_header_offsets(dumpgen::header_for(version));
    std::string word = version.word;
    word[9] = 'a';
    std::string digit = whole;
    digit.replace(at.tag, word.size(), word);
    std::string flag_high = whole;
    flag_high[at.part_flag] ^= 0x01;
    std::string flag_low = whole;
    flag_low[at.part_flag + 1] ^= 0x01;
    const std::map<std::string, uint64_t> all_rows{{"DEPT", 4}, {"EMP", 3}};
    const cut_dump_case cases[] = {
        {"a version digit",
         digit,
         {"The file 'cut.dmp' is an Oracle export dump whose header is damaged: its version word "
          "'" +
          word +
          "' at byte 3 names no version of the export utility, so nothing of it can be "
          "converted."},
         255,
         {},
         ""},
        {"the part flag's high byte", flag_high, {}, 0, all_rows, ""},
        {"the part flag's low byte", flag_low, {}, 0, all_rows, ""},
    };
    expect_reported({"whole", whole, {}, 0, all_rows, ""});
    const std::string healthy = test_support::read_file(file("cut.sql"));
    for (const cut_dump_case& c : cases) {
      SCOPED_TRACE(std::string(version.label) + ": " + c.label);
      expect_reported(c);
      if (c.exit_code == 0) {
        EXPECT_EQ(test_support::read_file(file("cut.sql")), healthy);
      }
    }
  }
}

// A blank the export writes between a quoted name or a word and what
// follows, lost: SQL reads the words the same, and so does the reader.
TEST_F(CutDumps, ABlankLostBetweenTheWordsOfAKeyCostsNothing) {
  const char* const kGlued[] = {"\"PK_DEPT\" PRIMARY", "UNIQUE (", "FOREIGN KEY (",
                                "REFERENCES \"DEPT\" ("};
  for (const classic_version& version : dumpgen::damage_case_versions()) {
    const std::string whole = keyed_dump(version);
    const std::map<std::string, uint64_t> all_rows{{"DEPT", 4}, {"EMP", 3}};
    expect_reported({"whole", whole, {}, 0, all_rows, ""});
    const std::string healthy = test_support::read_file(file("cut.sql"));
    for (const std::string words : kGlued) {
      SCOPED_TRACE(std::string(version.label) + ": " + words);
      std::string glued = whole;
      const size_t at = glued.find(words);
      ASSERT_NE(at, std::string::npos);
      glued.erase(at + words.rfind(' '), 1);
      expect_reported({words, glued, {}, 0, all_rows, ""});
      EXPECT_EQ(test_support::read_file(file("cut.sql")), healthy);
      // Or in a second copy of a foreign key's section, as a repeated
      // export writes it: still one key.
      const size_t section = whole.find("TABLE \"EMP\"\nALTER");
      const size_t section_end = whole.find("ENDTABLE\n", section) + 9;
      if (at < section) continue;
      std::string repeated = whole;
      repeated.insert(section_end, glued.substr(section, section_end - 1 - section));
      SCOPED_TRACE("repeated");
      expect_reported({words, repeated, {}, 0, all_rows, ""});
      EXPECT_EQ(test_support::read_file(file("cut.sql")), healthy);
    }
  }
}

TEST_F(CutDumps, ADataPumpDumpCutInsideItsHeaderIsRefused) {
  std::vector<cut_dump_case> cases =
      cut_header_cases(dumpgen::pump_fixture_dump().bytes, "Data Pump header", {1, 65, 80});
  // Text behind two bytes a Data Pump header could begin with.
  cases.push_back({"text",
                   std::string("\x05\x01hello world"),
                   {"The file 'cut.dmp' is not a complete Oracle export dump: it ends at byte 13, "
                    "inside its header."},
                   255,
                   {},
                   ""});
  for (const cut_dump_case& c : cases) {
    SCOPED_TRACE(c.label);
    expect_reported(c);
  }
}

// A copy of a real dump, cut to length bytes, with bytes XORed into it at
// offset.
struct real_case {
  const char* dump;
  uint64_t length;  // 0: whole
  uint64_t offset;
  std::string mask;
  std::vector<std::string> reports;  // the run's reports, in order
};

TEST_F(CutDumps, RealDumpsCutOrChangedAreReported) {
  if (!std::filesystem::is_directory(kDumps))
    GTEST_SKIP() << "no real dumps at " << kDumps << ": cut real dumps not run";
  const auto cut = [](uint64_t length) {
    return "The dump file ends at byte " + std::to_string(length) +
           " before its end: it was cut short, and what followed is lost.";
  };
  const auto damaged_insert = [](const std::string& table, uint64_t at) {
    return "The rows of table '" + table + "' are left out: the INSERT statement at byte " +
           std::to_string(at) + " that begins them is damaged.";
  };
  // SCOTT's EMP references DEPT.
  const std::string scott_key_lost =
      "EMP: Foreign key 'FK_DEPTNO' of table 'EMP' is left out: it references table 'DEPT', "
      "which is left out.";
  const real_case cases[] = {
      {"alphaoffice__expdat.dmp", 2263635, 0, "", {cut(2263635)}},
      {"soyun2__210303_scott.dmp", 9000, 0, "", {cut(9000)}},
      {"bookselling__EXPDAT.DMP",
       74845,
       0,
       "",
       {cut(74845), "The rows of table 'MEMBERS' are lost: the dump ends before they begin."}},
      // A length 6 becomes 5126: never read on over the rows that follow.
      {"dlctwzx__data.dmp",
       0,
       548139,
       "\x14",
       {"STUDENTGOAL: The row at byte 548128 is damaged: its value of SUBJECT at byte 548138 has "
        "the length 5126, more than the column can hold (80 bytes), and the rows after it cannot "
        "be read. It is row 1930 of the table; 1929 of its rows were written before it."}},
      {"restaurant__backup.dmp",
       0,
       13552,
       "\xFD\xFF",  // its bytes 02 00 become FF FF
       {"CUSTOMER_ENT: The row at byte 13552 is damaged: an end-of-rows marker at byte "
        "13552 stands where its value 1 of 7 belongs, and the rows after it cannot be read. It "
        "is row 1 of the table; 0 of its rows were written before it."}},
      {"dongkoo__demo.dmp", 0, 0, "", {cut(106496)}},
      // A text's length 6 becomes 132, more than its VARCHAR2(32) holds:
      // never read on into the next row.
      {"hdb__standardData_V080106F.dmp",
       0,
       36452,
       "\x82",
       {"HDB_DATATYPE: The row at byte 36369 is damaged: its value of DATATYPE_TYPE at byte "
        "36452 has the length 132, more than the column can hold (32 bytes), and the rows after "
        "it cannot be read. It is row 241 of the table; 240 of its rows were written before "
        "it."}},
      // The I of INSERT changed, on the line after the table's column
      // defaults.
      {"alphaoffice__expdat.dmp", 0, 30303, "\x1b", {damaged_insert("ADDRESS_USAGES", 30303)}},
      {"alphaoffice__expdat.dmp", 0, 72449, "\x1b", {damaged_insert("CUSTOMERS", 72449)}},
      {"freetic__car.dmp", 0, 5569, "\x1b", {damaged_insert("CAR_MODEL", 5569)}},
      {"utaccaz__full.dmp", 0, 5606, "\x1b", {damaged_insert("MOJI", 5606)}},
      // VARCHAR2 becomes VARC!AR2.
      {"soyun2__210303_scott.dmp",
       0,
       3045,
       "\x69",
       {"DEPT: Table 'DEPT' and its rows are left out: the column definition \"DNAME\" "
        "VARC!AR2(14) of its CREATE TABLE statement at byte 2989 cannot be read.",
        scott_key_lost}},
      // An index's CREATE and its ON.
      {"javierzc05__hr.dmp",
       0,
       6270,
       "\x2B",
       {"Index 'DEPT_LOCATION_IX' is left out: its CREATE INDEX statement at byte 6265 in the "
        "section of table 'DEPARTMENTS' is damaged."}},
      {"bookselling__EXPDAT.DMP",
       0,
       48923,
       "\x57",
       {"Index 'BOOKS_TITLE_INDEX' is left out: its CREATE INDEX statement at byte 48889 in the "
        "section of table 'BOOKS' is damaged."}},
      // VXRCHAR2, which holds CHAR.
      {"soyun2__210303_scott.dmp",
       0,
       3042,
       "\x19",
       {"DEPT: Table 'DEPT' and its rows are left out: the column definition \"DNAME\" "
        "VXRCHAR2(14) of its CREATE TABLE statement at byte 2989 cannot be read.",
        scott_key_lost}},
      {"freetic__car.dmp",
       0,
       3612,
       "\x69",
       {"BONUS: Table 'BONUS' and its rows are left out: the column definition \"ENAME\" "
        "VARC!AR2(10) of its CREATE TABLE statement at byte 3578 cannot be read."}},
      {"underseal__EXPDAT.DMP", 0, 0, "", {cut(36864)}},
      // A column default's statement, and the first byte of the ALTER
      // TABLE statement of a primary key, which the scan's look at a
      // line's first byte would pass over.
      {"alphaoffice__expdat.dmp",
       0,
       30227,
       "\x01",
       {"A column default of table 'ADDRESS_USAGES' is left out: its ALTER TABLE statement at "
        "byte 30191 is damaged."}},
      {"soyun2__210303_scott.dmp",
       0,
       3779,
       "\x10",
       {"What an ALTER TABLE statement of table 'DEPT' sets (a key or a column default) is left "
        "out: the statement at byte 3779 is damaged.",
        kScottKeyInDoubt}},
      // The last letter of CONSTRAINT made a NUL byte: a primary key and
      // a foreign key that the key parser would pass over.
      {"soyun2__210303_scott.dmp",
       0,
       3812,
       "\x54",
       {"The primary key of table 'DEPT' is left out: its ALTER TABLE statement at byte 3779 is "
        "damaged.",
        kScottKeyInDoubt}},
      {"soyun2__210303_scott.dmp",
       0,
       12287,
       "\x54",
       {"A foreign key of table 'EMP' is left out: its ALTER TABLE statement at byte 12256 is "
        "damaged."}},
      {"freetic__car.dmp",
       0,
       10589,
       "\x54",
       {"The primary key of table 'COLUMN_PRIMARY' is left out: its ALTER TABLE statement at "
        "byte 10546 is damaged."}},
      {"freetic__car.dmp",
       0,
       21433,
       "\x54",
       {"The primary key of table 'TRANSACTION_1' is left out: its ALTER TABLE statement at "
        "byte 21391 is damaged."}},
      {"jjsir__emp.dmp",
       0,
       3730,
       "\x54",
       {"The primary key of table 'EMP' is left out: its ALTER TABLE statement at byte 3698 is "
        "damaged.",
        "Index 'JUP' of table 'EMP' is left out: it is built on UPPER(\"ENAME\"), and only "
        "indexes on columns are converted."}},
      // A foreign key's ON DELETE rule, its ON and its DELETE: the rule
      // would go in silence.
      {"przychodnia__db.dmp",
       0,
       21598,
       "\x17",
       {"A foreign key of table 'GODZINY_PRZYJEC' is left out: its ALTER TABLE statement at "
        "byte 21466 is damaged."}},
      {"przychodnia__db.dmp",
       0,
       21601,
       "\x1c",
       {"A foreign key of table 'GODZINY_PRZYJEC' is left out: its ALTER TABLE statement at "
        "byte 21466 is damaged."}},
      // A foreign key's referenced table name changed.
      {"dlctwzx__data.dmp",
       0,
       621243,
       "\x33",
       {"A foreign key of table 'STUCLASS' is left out: it references table 'CLrSSES', which the "
        "dump does not define."}},
      {"dlctwzx__data.dmp",
       0,
       621114,
       "\x33",
       {"A foreign key of table 'CLASSES' is left out: it references table 'CLrSSTEACHER', which "
        "the dump does not define."}},
      // The table name and the column of an index.
      {"javierzc05__hr.dmp",
       0,
       6302,
       "\x01",
       {"Index 'DEPT_LOCATION_IX' is left out: its CREATE INDEX statement at byte 6265 in the "
        "section of table 'DEPARTMENTS' names the table 'DDPARTMENTS', which the dump does not "
        "define."}},
      {"javierzc05__hr.dmp",
       0,
       6317,
       "\x01",
       {"Index 'DEPT_LOCATION_IX' is left out: its CREATE INDEX statement at byte 6265 in the "
        "section of table 'DEPARTMENTS' is damaged."}},
      // Whole: its index on UPPER("ENAME") is left out.
      {"jjsir__emp.dmp",
       0,
       0,
       "",
       {"Index 'JUP' of table 'EMP' is left out: it is built on UPPER(\"ENAME\"), and only "
        "indexes on columns are converted."}},
      // A chunk header of DETAIL's block before its rows: DETAIL is left
      // out, CUSTOMER still converts.
      {"ride__EXPDAT.DMP",
       0,
       173615,
       "\x10",
       {"The definition of table 'DETAIL' in the dump is damaged and cannot be read: the table "
        "is left out."}},
      // The owner's name in CUSTOMER's full definition: no empty table
      // appears under the changed name, and CUSTOMER is made from the
      // description before its rows.
      {"ride__EXPDAT.DMP",
       0,
       179742,
       "\x01",
       {"The metadata block at byte 179510 of the dump is damaged: it gives table 'CUSTOMER' the "
        "owner 'RKY' instead of 'SKY', and what it describes of the table (its columns, keys or "
        "indexes) is left out.",
        "Table 'CUSTOMER' has no full definition in the dump, which is damaged there: what only "
        "that definition gives (its keys, indexes, NOT NULL constraints and column defaults) is "
        "left out."}},
      // The "<" of the element that names DEMO_ORDER_ITEMS in its full
      // definition: the block is told by its key's name and its table's,
      // which its key's index gives.
      {"univadmin__YOUR_SCHEMA.DMP",
       0,
       1014323,
       "\x01",
       {"The metadata block at byte 1013828 of the dump is damaged and cannot be read: what it "
        "describes (a table, an index or a constraint) is left out. It names "
        "'DEMO_ORDER_ITEMS_PK' of table 'DEMO_ORDER_ITEMS'.",
        "Table 'DEMO_ORDER_ITEMS' has no full definition in the dump, which is damaged there: "
        "what only that definition gives (its keys, indexes, NOT NULL constraints and column "
        "defaults) is left out."}},
      // The "e" of "version" in the opening of COMPAGNIA_AEREA's full
      // definition: its keys and NOT NULL are never taken from the block
      // before its rows instead; AEREO's foreign key goes with it.
      {"exprivia__EXPDAT.DMP",
       0,
       301471,
       "\xAB",
       {"The definition of table 'COMPAGNIA_AEREA' in the dump is damaged and cannot be read: "
        "the table is left out.",
        "AEREO: Foreign key 'ID_COMPAGNIA_AEREO' of table 'AEREO' is left out: it references "
        "table 'COMPAGNIA_AEREA', which is left out."}},
  };
  for (size_t index = 0; index < std::size(cases); ++index) {
    if (!test_support::in_sanitized_share(index)) continue;
    const real_case& c = cases[index];
    SCOPED_TRACE(c.dump);
    std::string bytes = test_support::read_file(kDumps + "/" + c.dump);
    if (c.length > 0) bytes.resize(c.length);
    for (size_t i = 0; i < c.mask.size(); ++i)
      bytes[c.offset + i] = static_cast<char>(bytes[c.offset + i] ^ c.mask[i]);
    test_support::write_file(file("real.dmp"), bytes);
    std::filesystem::remove(file("real.sql"));
    const run_result result = run({"--dump", "--src=real.dmp", "--dest=real.sql"});
    EXPECT_EQ(without_key_reports(result.err), reports_text(c.reports));
    EXPECT_EQ(result.exit_code, 1) << result.out;
  }
}

// Changed where the dump holds nothing that is converted: the zero filler
// after a classic dump's end lines, and a byte that the Data Pump job table
// alone depends on. The run writes the whole dump's script, without a word.
TEST_F(CutDumps, RealDumpsChangedWhereNothingIsConvertedConvertWhole) {
  if (!std::filesystem::is_directory(kDumps))
    GTEST_SKIP() << "no real dumps at " << kDumps << ": changed real dumps not run";
  // The byte at offset changed with mask, or `removed` bytes taken out
  // there.
  struct unharmed_case {
    const char* dump;
    size_t offset;
    char mask;
    size_t removed = 0;
  };
  const unharmed_case cases[] = {
      {"soyun2__210303_scott.dmp", 14000, '\x41'},
      {"soyun2__210303_scott.dmp", 14335, '\x0a'},
      {"ride__EXPDAT.DMP", 173613, '\x10'},
      // Two bytes of a Data Pump dump taken out of a column list in the
      // stream metadata of a table, which the reading does not need: the
      // dump is that much shorter than its header says, not cut short;
      // nor is it with the last two bytes of its padding cut off.
      {"ride__EXPDAT.DMP", 63892, '\0', 2},
      {"ride__EXPDAT.DMP", 188414, '\0', 2},
  };
  for (size_t index = 0; index < std::size(cases); ++index) {
    if (!test_support::in_sanitized_share(index)) continue;
    const unharmed_case& c = cases[index];
    SCOPED_TRACE(std::string(c.dump) + " byte " + std::to_string(c.offset));
    std::string bytes = test_support::read_file(kDumps + "/" + c.dump);
    std::string scripts[2];
    for (std::string& script : scripts) {
      test_support::write_file(file("real.dmp"), bytes);
      std::filesystem::remove(file("real.wpc"));
      std::filesystem::remove(file("real.sql"));
      const run_result result = run({"--dump", "--src=real.dmp", "--dest=real.sql"});
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.exit_code, 0) << result.out;
      script = test_support::read_file(file("real.sql"));
      if (c.removed > 0)
        bytes.erase(c.offset, c.removed);
      else
        bytes[c.offset] = static_cast<char>(bytes[c.offset] ^ c.mask);
    }
    EXPECT_EQ(scripts[0], scripts[1]);
  }
}

// Blocks of real dumps zeroed, as a damaged disk leaves them. Statements
// wiped out are reported by the place where they stood; zero bytes in
// place of the end lines or of the statistics part before them, or among
// one table's statistics and comments, cost nothing: the whole dump's
// script.
TEST_F(CutDumps, RealDumpsWithZeroedBlocks) {
  if (!std::filesystem::is_directory(kDumps))
    GTEST_SKIP() << "no real dumps at " << kDumps << ": zeroed real dumps not run";
  const std::tuple<const char*, size_t, size_t, std::vector<std::string>> cases[] = {
      {"estore__EXPDAT.DMP", 15286, 474, {}},
      {"communityhospital__db.dmp", 69096, 124, {}},
      {"restaurant__backup.dmp",
       34974,
       179,
       {"The rows of table 'SAL_ENT' are left out: the INSERT statement at byte 34965 that "
        "begins them is damaged."}},
      {"sankbi__northwind.dmp",
       28401,
       473,
       {"Table 'EMPLOYEES' is left out: its CREATE TABLE statement at byte 28043 is damaged."}},
      // Inside a table's column statistics into the next one, which the
      // zero bytes took the name of, and inside a comment into the next.
      {"restaurant__backup.dmp", 15308, 218, {}},
      {"toriikk_sqlstudy__hr.dmp", 51647, 235, {}},
      // From a comment into the next table's marker: a table could have
      // stood there.
      {"javierzc05__hr.dmp",
       20774,
       119,
       {"The statements at byte 20774 in the section of table 'EMPLOYEES' are damaged: what they "
        "held (a table's definition or rows, a key, an index or a column default) is left out."}},
  };
  const auto convert = [this](const std::string& bytes, std::string& script) {
    test_support::write_file(file("real.dmp"), bytes);
    std::filesystem::remove(file("real.wpc"));
    std::filesystem::remove(file("real.sql"));
    const run_result result = run({"--dump", "--src=real.dmp", "--dest=real.sql"});
    script = test_support::read_file(file("real.sql"));
    return result;
  };
  for (size_t index = 0; index < std::size(cases); ++index) {
    if (!test_support::in_sanitized_share(index)) continue;
    const auto& [dump, offset, length, reports] = cases[index];
    SCOPED_TRACE(std::string(dump) + " zeroed from " + std::to_string(offset));
    const std::string whole = test_support::read_file(kDumps + "/" + dump);
    std::string bytes = whole;
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), length, '\0');
    std::string script;
    const run_result result = convert(bytes, script);
    EXPECT_EQ(without_key_reports(result.err), reports_text(reports));
    EXPECT_EQ(result.exit_code, reports.empty() ? 0 : 1) << result.out;
    if (reports.empty()) {
      std::string whole_script;
      convert(whole, whole_script);
      EXPECT_EQ(script, whole_script);
    }
  }
}

// A classic header zeroed in part is called damaged, never taken for a
// later part of a multi-file dump or for no dump at all.
TEST_F(CutDumps, RealDumpsWithAZeroedHeaderAreRefusedAsDamaged) {
  if (!std::filesystem::is_directory(kDumps))
    GTEST_SKIP() << "no real dumps at " << kDumps << ": zeroed headers not run";
  const std::string damaged =
      "The dump's header is damaged: its export mode and character sets cannot be read, so "
      "nothing of it can be converted.";
  const std::string unversioned =
      "The file 'cut.dmp' is an Oracle export dump whose header is damaged: its version and "
      "character sets cannot be read, so nothing of it can be converted.";
  const std::tuple<const char*, size_t, size_t, std::string> cases[] = {
      {"soyun2__210303_scott.dmp", 0, 64, unversioned},
      // Zeros from inside the version word on.
      {"soyun2__210303_scott.dmp", 16, 16,
       "The file 'cut.dmp' is an Oracle export dump whose header is damaged: its version word "
       "'EXPORT:V11.02' at byte 3 names no version of the export utility, so nothing of it can "
       "be converted."},
      {"soyun2__210303_scott.dmp", 40, 64, damaged},
      {"soyun2__210303_scott.dmp", 48, 16, damaged},
      {"hdb__standardData_V080106F.dmp", 0, 512, unversioned},
  };
  for (const auto& [dump, offset, length, report] : cases) {
    SCOPED_TRACE(std::string(dump) + " zeroed from " + std::to_string(offset));
    std::string bytes = test_support::read_file(kDumps + "/" + dump);
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), length, '\0');
    expect_reported({dump, bytes, {report}, 255, {}, ""});
  }
}

TEST_F(CutDumps, RealDumpsCutInsideTheirHeaderAreRefused) {
  if (!std::filesystem::is_directory(kDumps))
    GTEST_SKIP() << "no real dumps at " << kDumps << ": cut real headers not run";
  const std::pair<const char*, size_t> cuts[] = {
      {"soyun2__210303_scott.dmp", 5},
      {"soyun2__210303_scott.dmp", 11},
      {"hdb__standardData_V080106F.dmp", 12},
      {"alphaoffice__expdat.dmp", 4000},
      {"datapump__scott.dmp", 65},
      {"convergeddb__HR.DMP", 80},
  };
  for (const auto& [dump, length] : cuts) {
    SCOPED_TRACE(std::string(dump) + " cut to " + std::to_string(length));
    const std::string bytes = test_support::read_file(kDumps + "/" + dump).substr(0, length);
    expect_reported({dump,
                     bytes,
                     {"The file 'cut.dmp' is not a complete Oracle export dump: it ends at byte " +
                      std::to_string(length) + ", inside its header."},
                     255,
                     {},
                     ""});
  }
}

TEST_F(CutDumps, FilesWithoutAHeaderAreNoDumps) {
  const std::pair<const char*, std::string> files[] = {
      {"one.dmp", std::string(1, '\x09')},
      {"zeros.dmp", std::string(8192, '\0')},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    test_support::write_file(file(name), bytes);
    const run_result result = run({"--dump", "--src=" + std::string(name), "--dest=none.sql"});
    EXPECT_EQ(result.err, "Error:\nThe file '" + std::string(name) +
                              "' is not an Oracle export dump: it begins with neither the header "
                              "of an export nor that of a Data Pump export.\n");
    EXPECT_EQ(result.exit_code, 255);
    EXPECT_FALSE(std::filesystem::exists(file("none.sql")));
  }
}

}  // namespace
}  // namespace agent_test
