// The ledger of a classic dump's bytes: every byte of a healthy real dump
// belongs to a statement, rows or the end's filler; damage where no
// statement reads whole is a gap, named by the tables whose sections hold it.
#include "oracle_dump/ora_dump_ledger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "oracle_dump/dump_file_source.h"
#include "oracle_dump/dump_line_reader.h"
#include "oracle_dump/dump_memory_source.h"
#include "oracle_dump/dump_stream.h"
#include "tests/oracle_dump/reader_fixture.h"

namespace {

using namespace std::string_literals;

struct walked {
  std::vector<ora_ledger_gap> gaps;
  int64_t accounted = 0;
};

walked walk(std::unique_ptr<dump_source> source) {
  const auto length = static_cast<int64_t>(source->size());
  dump_stream stream(std::move(source));
  dump_line_reader lines(stream);
  ora_dump_ledger ledger(lines, length);
  ledger.run(0);
  return {ledger.gaps(), ledger.accounted()};
}

walked walk(const std::string& bytes) { return walk(std::make_unique<dump_memory_source>(bytes)); }

std::string describe(const std::vector<ora_ledger_gap>& gaps) {
  std::string text;
  for (const ora_ledger_gap& gap : gaps) {
    text += "[" + std::to_string(gap.start) + ", " + std::to_string(gap.end) + ")";
    for (const std::string& table : gap.tables) text += " " + table;
    text += "; ";
  }
  return text;
}

TEST(DumpLedger, EveryByteOfAHealthyRealDumpIsAccountedFor) {
  SKIP_WITHOUT_REAL_DUMPS();
  int classic = 0;
  for (const auto& entry : std::filesystem::directory_iterator(reader_test::realdumps_dir())) {
    auto source = std::make_unique<dump_file_source>(entry.path());
    char head[10] = {};
    if (source->read_at(0, head, sizeof head) != sizeof head ||
        std::string_view(head + 3, 7) != "EXPORT:")
      continue;
    ++classic;
    const walked result = walk(std::move(source));
    EXPECT_TRUE(result.gaps.empty()) << entry.path().filename() << ": " << describe(result.gaps);
  }
  EXPECT_GT(classic, 0);
}

// A small section: a marker, a definition, rows, statistics whose long
// text ends in an empty piece, a key, the end lines.
std::string section(const std::string& statistics) {
  return "\x03\x00\x01"s + "EXPORT:V11.02.00\nUSCOTT\n" + "TABLE \"T\"\n" +
         "CREATE TABLE \"T\" (\"A\" NUMBER)\n" + "INSERT INTO \"T\" (\"A\") VALUES (:1)\n" +
         "\x01\x00\x02\x00\x16\x00\x00\x00\x00\x00\x02\x00\xc1\x02\x00\x00\xff\xff\n"s +
         "ANALSTATS TR \"T\"\n" + statistics +
         "ALTER TABLE \"T\" ADD PRIMARY KEY (\"A\") ENABLE\n" + "ENDTABLE\n" +
         "TABLE \"U\"\nCREATE TABLE \"U\" (\"B\" NUMBER)\nENDTABLE\n" + "EXIT\nEXIT\n" +
         std::string(64, '\0');
}

TEST(DumpLedger, TakesACarriedTextOnlyWhereItsLengthLandsOnTheNextStatement) {
  struct text_case {
    const char* what;
    std::string statistics;
    std::vector<std::string> tables;  // of the one gap, none for a whole dump
  };
  const std::string pieces =
      "\xfd\xff\x05\x00"
      "BEGIN\x04\x00"
      " END\x00\x00\n"s;
  const std::string one =
      "\x09\x00"
      "BEGIN END\n"s;
  const text_case cases[] = {
      {"pieces", pieces, {}},
      {"one piece", one, {}},
      // A length one short lands inside the text; one long, past a line
      // feed that no statement follows.
      {"short piece",
       "\x08\x00"
       "BEGIN END\n"s,
       {"T"}},
      {"long piece",
       "\x0a\x00"
       "BEGIN END\n"s,
       {"T"}},
      {"shifted pieces",
       "\xfd\xff\x05\x00"
       "BEGIN\x04\x00\x00"
       " END\x00\x00\n"s,
       {"T"}},
      {"no end piece",
       "\xfd\xff\x05\x00"
       "BEGIN\x04\x00"
       " END\n"s,
       {"T"}},
  };
  for (const text_case& c : cases) {
    SCOPED_TRACE(c.what);
    const walked result = walk(section(c.statistics));
    if (c.tables.empty()) {
      EXPECT_TRUE(result.gaps.empty()) << describe(result.gaps);
      continue;
    }
    ASSERT_EQ(result.gaps.size(), 1u) << describe(result.gaps);
    EXPECT_EQ(result.gaps[0].tables, c.tables);
  }
}

TEST(DumpLedger, DamageRunsToTheNextStatementAndNamesTheSectionsItHolds) {
  std::string bytes = section(
      "\x09\x00"
      "BEGIN END\n"s);
  // A changed keyword: the statement before, whose text no statement
  // follows, and the bytes up to the next line that reads.
  const size_t alter = bytes.find("ALTER TABLE");
  bytes[alter + 1] = 'x';
  walked result = walk(bytes);
  ASSERT_EQ(result.gaps.size(), 1u) << describe(result.gaps);
  EXPECT_EQ(result.gaps[0].start, static_cast<int64_t>(bytes.find("ANALSTATS")));
  EXPECT_EQ(result.gaps[0].end, static_cast<int64_t>(bytes.find("ENDTABLE", alter)));
  EXPECT_EQ(result.gaps[0].tables, std::vector<std::string>{"T"});

  // Zero bytes over the end of one section and the definition of the
  // next: both tables are named.
  bytes = section(
      "\x09\x00"
      "BEGIN END\n"s);
  const size_t zeros = bytes.find("ENDTABLE");
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(zeros), 25, '\0');
  result = walk(bytes);
  ASSERT_EQ(result.gaps.size(), 1u) << describe(result.gaps);
  EXPECT_EQ(result.gaps[0].start, static_cast<int64_t>(alter));
  EXPECT_EQ(result.gaps[0].tables, (std::vector<std::string>{"T", "U"}));
}

}  // namespace
