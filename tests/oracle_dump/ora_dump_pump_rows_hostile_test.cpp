// Hostile Data Pump rows: generated dumps cut at every byte of their rows,
// endless chunk lists, sizes that run past the partition, rows with more
// fields than columns and continuation headers chained to the end. Each
// opens and reads to a row, an error or its end: no crash, no hang, at most
// one row per byte of data, and bounded memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/oracle_dump/rows_fixture.h"
#include "tests/support/counting_allocator.h"
#include "tests/support/dumpgen_pump_fixtures.h"
#include "tests/support/sanitized_share.h"

namespace {

using dumpgen::pump_column;
namespace marker = dumpgen::pump_marker;

constexpr size_t kMiB = size_t{1} << 20;

std::string repeated(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

class PumpHostileRows : public rows_test::rows_fixture {
 protected:
  // Reads every table of bytes, whose rows hold data_bytes bytes, within
  // the bounds.
  void read_within_bounds(const std::string& bytes, size_t data_bytes) {
    EXPECT_LE(read_everything(bytes, data_bytes + 1), data_bytes + 1);
    m_file.reset();
  }
};

// Every fixture table alone, cut at every byte of the rows of each of its
// partitions: the cut falls inside a row, a field, a LOB header or a chunk.
// Within a run of equal bytes only the cuts at its ends differ. The cuts go
// in slices, one test each; under the sanitizers every third cut of each.
struct cut_slice {
  std::string name;
  size_t table = 0;
  std::vector<size_t> cuts;
};

void PrintTo(const cut_slice& slice, std::ostream* out) {
  *out << slice.name << ", " << slice.cuts.size() << " cuts";
}

std::vector<cut_slice> cut_slices() {
  constexpr size_t kSlice = 300;
  std::vector<cut_slice> out;
  const auto tables = dumpgen::pump_fixture_tables(true);
  for (size_t i = 0; i < tables.size(); ++i) {
    const dumpgen::pump_dump dump = dumpgen::make_pump_dump({tables[i].table});
    const std::string& b = dump.bytes;
    std::vector<size_t> cuts;
    for (const dumpgen::pump_partition_offsets& p : dump.partitions[0])
      for (size_t cut = p.rows; cut <= p.end; ++cut)
        if (cut == p.rows || cut == p.end || b[cut] != b[cut - 1] || b[cut] != b[cut + 1])
          cuts.push_back(cut);
    for (size_t from = 0; from < cuts.size(); from += kSlice)
      out.push_back({tables[i].table.name + "_" + std::to_string(from / kSlice), i,
                     std::vector<size_t>(cuts.begin() + from,
                                         cuts.begin() + std::min(from + kSlice, cuts.size()))});
  }
  return out;
}

class PumpFixtureCut : public PumpHostileRows, public ::testing::WithParamInterface<cut_slice> {};

TEST_P(PumpFixtureCut, EveryByte) {
  const cut_slice& slice = GetParam();
  const dumpgen::pump_table table = dumpgen::pump_fixture_tables(true).at(slice.table).table;
  const dumpgen::pump_dump dump = dumpgen::make_pump_dump({table});
  const size_t start = dump.partitions[0].front().rows;
  test_support::allocation_scope memory;
  for (size_t k = 0; k < slice.cuts.size(); ++k) {
    if (!test_support::in_sanitized_share(k)) continue;
    const size_t cut = slice.cuts[k];
    SCOPED_TRACE("cut at " + std::to_string(cut));
    read_within_bounds(dump.bytes.substr(0, cut), cut - start);
    if (HasFailure()) return;
  }
  EXPECT_LE(memory.largest(), 4 * kMiB);
  EXPECT_LT(memory.peak(), 64 * kMiB);
}

INSTANTIATE_TEST_SUITE_P(Tables, PumpFixtureCut, ::testing::ValuesIn(cut_slices()),
                         [](const ::testing::TestParamInfo<cut_slice>& info) {
                           return info.param.name;
                         });

struct hostile_case {
  const char* label;
  std::vector<pump_column> columns;
  std::string rows;
  bool block_after;  // a metadata block follows the rows, else the file ends
};

const std::vector<pump_column> kThree = {
    {"ID", 1, 2}, {"NOTE", 2, 1, "<LENGTH>30</LENGTH><CHARSETID>873</CHARSETID>"}, {"PIC", 3, 113}};
const std::vector<pump_column> kTexts = {
    {"A", 1, 1, "<LENGTH>30</LENGTH><CHARSETID>873</CHARSETID>"},
    {"B", 2, 1, "<LENGTH>4000</LENGTH><CHARSETID>873</CHARSETID>"},
    {"C", 3, 112, "<CHARSETID>873</CHARSETID>"}};
const std::vector<pump_column> kXml = {{"ID", 1, 2}, {"DOC", 2, 58, "<CHARSETID>873</CHARSETID>"}};

std::vector<hostile_case> hostile_cases() {
  const std::string id = dumpgen::pump_field(dumpgen::oracle_number("1"));
  const std::string a = dumpgen::pump_field("a");
  std::vector<hostile_case> cases = {
      {"1,000 zero-size BLOB chunks", kThree,
       dumpgen::pump_lob_row(marker::lob08, 2, {id, a},
                             "\x01\x01\x01z" + repeated(std::string("\x03\x01\x00", 3), 1000)) +
           dumpgen::pump_row({id, a}),
       true},
      {"1,000 zero-size 2-byte BLOB chunks", kThree,
       dumpgen::pump_lob_row(
           marker::lob08, 2, {id, a},
           "\x01\x01\x01z" + repeated(std::string("\x03\x01\xFE\x00\x00", 5), 1000)),
       true},
      {"1,000 zero-size CLOB chunks", kTexts,
       dumpgen::pump_lob_row(marker::lob0c, 3, {a, a},
                             "\x01z" + repeated(std::string("\x02\x01\x00", 3), 1000)),
       true},
      {"1,000 zero-size text chunks inline", kTexts,
       dumpgen::pump_row({a, "\x01z" + repeated(std::string("\x02\x01\xFE\x00\x00", 5), 1000)}),
       false},
      {"1,000 zero-size XMLTYPE chunks", kXml,
       dumpgen::pump_lob_row(marker::lob0c, 2, {id},
                             std::string("\xFE\x00\x01<", 4) +
                                 repeated(std::string("\x03\x00\xFE\x00\x00", 5), 1000)),
       true},
      {"BLOB size 0xFFFF at the partition end", kThree,
       dumpgen::pump_lob_row(marker::lob08, 2, {id, a}, "\x01\x01\xFE\xFF\xFFshort"), true},
      {"BLOB chunk size 0xFFFF at the partition end", kThree,
       dumpgen::pump_lob_row(marker::lob08, 2, {id, a}, "\x01\x01\x02zz\x03\x01\xFE\xFF\xFFshort"),
       false},
      {"text size 0xFFFF at the partition end", kTexts,
       dumpgen::pump_row({a}) + std::string("\x3C\x00\x10\x02\x01", 5) + "a\xFE\xFF\xFFshort",
       true},
      {"XMLTYPE size 0xFFFF at the partition end", kXml,
       dumpgen::pump_lob_row(marker::lob0c, 2, {id}, "\xFE\xFF\xFFshort"), true},
      {"row length 0xFFFF at the partition end", kThree, "\x3C\xFF\xFF\x03\x01", true},
      {"255 fields on 3 columns", kThree,
       dumpgen::pump_row(std::vector<std::string>(255, a)) + dumpgen::pump_row({id}), true},
      {"255 fields in a LOB row on 3 columns", kThree,
       dumpgen::pump_lob_row(marker::lob0c, 255, std::vector<std::string>(255, a)), true},
      {"255 NULL LOBs", kThree,
       dumpgen::pump_lob_row(marker::lob08, 2, {id, a}, dumpgen::null_lobs(255)), false},
  };
  // Continuation headers chained up to the partition end, each with its
  // field: the last field goes on and on, or the row asks for more fields.
  const std::string text_piece = dumpgen::pump_field("xy");
  cases.push_back(
      {"09 rows whose last field goes on to the end", kTexts,
       dumpgen::pump_lob_row(marker::split09, 1,
                             {a, repeated(dumpgen::continue_09_last_field(1) + text_piece, 2000)}),
       true});
  cases.push_back(
      {"08 rows whose last field goes on to the end", kTexts,
       dumpgen::pump_lob_row(marker::lob08, 1,
                             {a, repeated(dumpgen::continue_08_last_field(0) + text_piece, 2000)}),
       false});
  cases.push_back({"19 rows asking for no more fields", kTexts,
                   dumpgen::pump_lob_row(marker::more19, 1,
                                         {a, repeated(dumpgen::continue_18(0) + text_piece, 2000)}),
                   true});
  cases.push_back(
      {"09 rows split into pieces of no field", kTexts,
       dumpgen::pump_lob_row(marker::split09, 0, {repeated(dumpgen::continue_09(0), 3000)}), true});
  return cases;
}

TEST_F(PumpHostileRows, EndlessAndOversizedInput) {
  test_support::allocation_scope memory;
  for (const hostile_case& c : hostile_cases()) {
    SCOPED_TRACE(c.label);
    dumpgen::pump_dump dump = dumpgen::make_pump_dump({{"SCOTT", "H", c.columns, {c.rows}}});
    const dumpgen::pump_partition_offsets at = dump.partitions[0][0];
    if (!c.block_after) dump.bytes.resize(at.end);
    read_within_bounds(dump.bytes, at.end - at.rows);
    // The same rows with every trailing byte cut away, one at a time.
    for (size_t cut = at.end; cut + 16 > at.end && cut > at.rows; --cut)
      read_within_bounds(dump.bytes.substr(0, cut - 1), cut - 1 - at.rows);
  }
  EXPECT_LE(memory.largest(), 4 * kMiB);
  EXPECT_LT(memory.peak(), 64 * kMiB);
}

}  // namespace
