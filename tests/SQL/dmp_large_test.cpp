// A binary value above the 120,000,000 bytes that the text forms of a value
// stop at, written whole into a sink that only counts (no file).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SQL/dmp_database.h"
#include "SQL/dmp_output.h"
#include "SQL/sql_engine.h"
#include "tests/SQL/dmp_test_support.h"

namespace {

TEST(ScriptLargeValue, BinaryPastTheTextCapIsWrittenWhole) {
  constexpr size_t kSize = 120000001;
  sql_engine engine;
  engine.fast_insert = false;
  auto state = std::make_shared<dmp_test::sink_state>();
  dump_options options;
  // Comments, locks and the table's own statement are switched off, which leaves little more than
  // the INSERT to account for.
  options.b_ins_com = options.b_loc_wri = options.b_ins_tab = false;
  dmp_database script(engine, L"/out/t.sql", options,
                      std::make_unique<dmp_test::memory_sink>(state, false),
                      dmp_test::fixed_day(2025, 3, 7));
  dmp_test::table t;
  t.add(L"V", VT_BLOB);
  std::unique_ptr<udb_recordset> rows = script.create_table(L"T", t.columns, t.indexes);
  script.get_output().flush();
  // Taken after a flush, so the opening statements are not part of the difference.
  const uint64_t before = state->count;

  std::string first_hex(12, '0');
  std::string last_hex(64, '0');
  {
    dmp_test::row r;
    {
      // The inner block frees this array before the row is written, so that it does not take up
      // memory beside the copy in the row.
      std::vector<uint8_t> bytes(kSize);
      // The product repeats every 256 bytes, but the shifted part changes every 8192, so a
      // misplaced block is less likely to look right.
      for (size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<uint8_t>((i * 131) ^ (i >> 13));
      dmp_hex_encode(bytes.data(), 6, first_hex.data());
      dmp_hex_encode(bytes.data() + kSize - 32, 32, last_hex.data());
      r.add(L"V", ole_variant(bytes));
    }
    rows->append_record(r.record);
  }
  rows.reset();
  script.close();

  // The table's rows go in one transaction, opened with the table.
  const std::string opening = "\r\nSET NAMES utf8;\r\nSET autocommit=0;\r\n";
  const std::string head = "INSERT INTO `T`(`V`) \nVALUES (0x";
  const std::string end = ");\r\n";
  const std::string closing = "COMMIT;\r\nSET autocommit=1;\r\n";
  // Two hex digits per byte, so 240000002 for the value. The total shows that nothing was cut or
  // doubled; the two checks below compare 6 bytes at the start and 32 at the end.
  EXPECT_EQ(state->count - before, head.size() + 2 * kSize + end.size() + closing.size());
  EXPECT_EQ(state->head.substr(0, opening.size() + head.size() + 12), opening + head + first_hex);
  const std::string last = last_hex + end + closing;
  EXPECT_EQ(state->tail.substr(state->tail.size() - last.size()), last);
}

}  // namespace
