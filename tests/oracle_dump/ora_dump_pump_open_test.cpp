// Opening Data Pump dumps: the fixed header, the catalogue from the XML
// metadata blocks, the tables' definitions, and hostile blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "oracle_dump/ora_dump_file.h"
#include "oracle_dump/ora_dump_pump_reader_th.h"
#include "oracle_dump/ora_dump_table.h"
#include "oracle_dump/ora_pump_block.h"
#include "tests/oracle_dump/reader_fixture.h"
#include "tests/support/counting_allocator.h"
#include "tests/support/dumpgen_datapump.h"
#include "tests/support/expect_failure.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using dumpgen::pump_column;
using dumpgen::pump_form;
using reader_test::reader_fixture;

constexpr size_t kMiB = size_t{1} << 20;
// Expected word for word by the tests below: for a 6.0 header, whose table is read all the same,
// and for a missing or empty file, which gives no tables.
const char kUnreadable[] =
    "The program cannot read Oracle dump file. It may be corrupted or does not comply with Oracle "
    "dump file format.";
const char kLaterPart[] =
    "This is a non-leading part of multifile dump. The program can extract data from the first "
    "part of multifile dump only. See 'Troubleshooting' article of the product documentation for "
    "solution.";
const char kCompressed[] =
    "The dump file is compressed. Current version of the product does not support compressed "
    "dump files.";

// Shared by most generated tables, so several tests expect just these two names, in the order a
// key or an index lists them rather than in column order.
const std::vector<pump_column> kEmpColumns = {{"EMPNO", 1}, {"ENAME", 2, 1, "<LENGTH>10</LENGTH>"}};

// A Data Pump dump of one table EMP with rows after its block.
std::string one_table_dump(const dumpgen::datapump_header& header) {
  // The metadata block comes first and its rows follow on the next 4096-byte boundary. The second
  // argument of align is the remainder wanted: align(4096, 2) puts the block 2 bytes past a
  // multiple of 4096, while align(4096) puts the rows exactly on one.
  dumpgen::datapump_writer w(header);
  w.align(4096, 2);
  w.add_block(dumpgen::pump_block(dumpgen::strmtable_document("SCOTT", "EMP", kEmpColumns),
                                  pump_form::eight_bit));
  w.align(4096);
  w.add_bytes("\x3C\x01\x02row bytes");
  return w.bytes();
}

// Opens generated dumps through the fixture's one reader and gathers what it tells the user. The
// window lines and error reports pile up over a test, so a test that opens several dumps clears
// them between cases.
class PumpOpen : public reader_fixture {
 protected:
  // The bytes are served from memory, but the reader still gets a path. Each call names a new one,
  // dump1.dmp, then dump2.dmp, so the cache of one dump, whose name is derived from the path,
  // cannot be taken for that of another.
  std::unique_ptr<ora_dump_file> open_bytes(const std::string& bytes) {
    return reader.open(std::make_unique<dump_memory_source>(bytes), next_path());
  }
  std::filesystem::path next_path() {
    return std::filesystem::path(m_dir.path()) / ("dump" + std::to_string(++m_count) + ".dmp");
  }
  // The names come in the catalogue's own order, not in the order of the dump, so expected lists
  // have to be written that way: DEPT before EMP, even when EMP's block comes first in the bytes.
  std::vector<std::wstring> names(const ora_dump_file& file) {
    std::vector<std::wstring> out;
    for (const auto& [name, table] : *file.get_catalogue()) out.push_back(name);
    return out;
  }
  // Compares the whole line, so the expected text must carry its closing \r\n; a part of a line
  // does not match.
  bool window_has(const std::wstring& line) const {
    return std::find(shell.lines.begin(), shell.lines.end(), line) != shell.lines.end();
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& r : errors.reports) out.push_back(r.message);
    return out;
  }

  test_support::temp_dir m_dir;
  int m_count = 0;
};

/* The fixed header. */

struct header_case {
  const char* label;
  uint8_t major, minor;
  uint16_t part, charset;
  uint8_t flags;
  std::vector<std::string> reports;
  const wchar_t* window_line;  // null: not checked
  bool still_read = true;
};

TEST_F(PumpOpen, header_fields) {
  // A minor version of 0xFF is expected to show as -1, that is, as a signed byte. 0x0369 is 873,
  // the charset the other rows mostly use, and shows as 1, while 178 shows as 0. Version 6.0 and a
  // later part each bring a report, yet their table is still expected.
  const header_case cases[] = {
      {"06 00 refused, read on",
       6,
       0,
       1,
       873,
       2,
       {kUnreadable},
       L"Dump file version: 6.0 (expdp)\r\n"},
      {"05 03 passes", 5, 3, 1, 873, 2, {}, L"Dump file version: 5.3 (expdp)\r\n"},
      {"05 FF passes", 5, 0xFF, 1, 873, 2, {}, L"Dump file version: 5.-1 (expdp)\r\n"},
      {"later part", 4, 1, 2, 873, 2, {kLaterPart}, nullptr},
      {"charset 873 is UTF-8", 3, 1, 1, 0x0369, 2, {}, L"Dump charset: 1\r\n"},
      {"charset 178 is a code page", 1, 1, 1, 178, 2, {}, L"Dump charset: 0\r\n"},
      {"minor 0", 4, 0, 1, 873, 2, {}, nullptr},
      {"minor 3", 4, 3, 1, 873, 2, {}, nullptr},
      {"flags 0x20", 4, 1, 1, 873, 0x20, {}, nullptr},
  };
  for (const header_case& c : cases) {
    SCOPED_TRACE(c.label);
    // Without clearing both lists, a line or report left by an earlier case could satisfy this
    // one, and the comparison of messages would see the reports of all cases so far.
    errors.reports.clear();
    shell.lines.clear();
    dumpgen::datapump_header header;
    header.version_major = c.major;
    header.version_minor = c.minor;
    header.part_number = c.part;
    header.charset = c.charset;
    header.flags = c.flags;
    std::unique_ptr<ora_dump_file> file = open_bytes(one_table_dump(header));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(messages(), c.reports);
    if (c.part > 1) {
      EXPECT_EQ(errors.reports.at(0).progress, -1);
    }
    if (c.window_line != nullptr) {
      EXPECT_TRUE(window_has(c.window_line)) << c.label;
    }
    EXPECT_TRUE(window_has(L"Reading tables...\r\n"));
    // The concrete type of the handler shows that the header led to the Data Pump reader and not
    // to another kind of dump reader.
    EXPECT_NE(dynamic_cast<ora_dump_pump_reader_th*>(file->get_token_handler()), nullptr);
    EXPECT_EQ(names(*file), std::vector<std::wstring>{L"EMP"});
    // A reported failure leaves the open at -1, so no front end goes on.
    EXPECT_EQ(reader.get_progress(), c.reports.empty() ? 100 : -1);
  }
}

TEST_F(PumpOpen, compressed_and_encrypted_dumps_are_refused) {
  struct flag_case {
    uint8_t flags;
    const char* starts;
  };
  // The header test opens dumps with flags 2 and 0x20 without complaint, so in 0x06 and 0x60 it is
  // the bits 0x04 and 0x40 that cause the refusal, whatever else is set beside them.
  const flag_case cases[] = {{0x04, kCompressed},
                             {0x06, kCompressed},
                             {0x40, "The dump file is encypted."},
                             {0x60, "The dump file is encypted."}};
  for (const flag_case& c : cases) {
    dumpgen::datapump_header header;
    header.flags = c.flags;
    test_support::log_capture log(3);
    // These dumps are refused by an exception, unlike the later part or version 6.0, which are
    // reported while the open goes on and returns a file.
    const test_support::failure refused =
        test_support::failure_of([&] { open_bytes(one_table_dump(header)); });
    const std::string& text = refused.message;
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix; the rest of the message is left free.
    EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text << " for flags " << int(c.flags);
    if (c.flags & 0x40) {
      EXPECT_NE(text.find("decrypt"), std::string::npos) << text;
    }
    EXPECT_EQ(refused.kind, 1);
    // No table may have been announced in the log: the refusal has to come before the search for
    // tables finds one.
    EXPECT_EQ(log.text().find("is found"), std::string::npos);
  }
}

TEST_F(PumpOpen, missing_and_empty_files_open_without_tables_or_cache) {
  const std::filesystem::path missing = std::filesystem::path(m_dir.path()) / "missing.dmp";
  const std::filesystem::path empty = std::filesystem::path(m_dir.path()) / "empty.dmp";
  // Opening the stream for writing creates the file, and closing it at once leaves it at zero
  // bytes. The other path is never created.
  std::ofstream(empty).close();
  for (const auto& path : {missing, empty}) {
    SCOPED_TRACE(path.string());
    errors.reports.clear();
    {
      // The file is destroyed at the end of this inner block, before the check for a cache, so a
      // cache written on closing would be noticed too.
      std::unique_ptr<ora_dump_file> file = reader.open(path);
      ASSERT_NE(file, nullptr);
      EXPECT_TRUE(names(*file).empty());
      EXPECT_EQ(reader.get_progress(), -1);
    }
    EXPECT_EQ(messages(), std::vector<std::string>{kUnreadable});
    std::filesystem::path cache = path;
    // replace_extension changes the copy in place and returns it, so for empty.dmp the name looked
    // for is empty.wpc in the same directory.
    EXPECT_FALSE(std::filesystem::exists(cache.replace_extension("wpc")));
  }
}

TEST_F(PumpOpen, progress_polled_while_opening_stays_in_range) {
  // Short of a block, but not of the header's fields and job name.
  std::string small = dumpgen::datapump_header_bytes(dumpgen::datapump_header());
  small.resize(512);
  // Both flags are shared between the two threads, hence atomic: the test sets done and the poller
  // reads it, the poller clears in_range and the test reads it after the join.
  std::atomic<bool> done{false};
  std::atomic<bool> in_range{true};
  std::thread poller([&] {
    while (!done) {
      const int32_t value = reader.get_progress();
      // A failed open leaves -1, which is out of range here, so none of the 200 opens may fail
      // even for a moment. The poller may also run before the first open starts, so the value the
      // reader begins with has to be in range as well.
      if (value < 0 || value > 100) in_range = false;
    }
  });
  for (int i = 0; i < 200; ++i) open_bytes(small);
  // Set only after the last open, so polling covers them all, and before the join, which would
  // otherwise wait forever.
  done = true;
  poller.join();
  EXPECT_TRUE(in_range);
}

/* The catalogue of a generated dump. */

struct three_tables {
  // The dump together with the places the generator put things, so that a test can compare the
  // catalogue with known offsets. The block members hold the start and end of a metadata block,
  // the _rows members the place of the rows written after it.
  std::string bytes;
  dumpgen::pump_block_offsets emp1, hr_emp, emp2, dept, dept_ddl, emp_ddl;
  size_t emp1_rows = 0, hr_rows = 0, emp2_rows = 0, dept_rows = 0;
};

three_tables make_three_tables() {
  three_tables t;
  dumpgen::datapump_writer w;
  // The row bytes hold a "<" that opens no XML, so the search for blocks must pass over it without
  // taking it for a table.
  const std::string rows = std::string("\x3C\x02\x01\xC1\x02", 5) + "text<not xml";
  const std::vector<pump_column> dept_columns = {
      {"DEPTNO", 1, 2, "<PRECISION_NUM>2</PRECISION_NUM>"}, {"DNAME", 2, 1}, {"LOC", 3, 1}};

  w.align(4096, 2);
  // SCOTT.EMP gets two streams of rows with those of HR.EMP in between. The reader must gather the
  // first and third block under one table and keep the second apart, although all three name a
  // table EMP.
  t.emp1 = w.add_block(dumpgen::pump_block(dumpgen::strmtable_document("SCOTT", "EMP", kEmpColumns),
                                           pump_form::eight_bit));
  w.align(4096);
  t.emp1_rows = w.add_bytes(rows);
  w.align(4096, 2);
  t.hr_emp = w.add_block(dumpgen::pump_block(
      dumpgen::strmtable_document("HR", "EMP", {{"ID", 1}, {"NOTE", 2, 1}, {"AT", 3, 12}}),
      pump_form::eight_bit));
  w.align(4096);
  t.hr_rows = w.add_bytes(std::string("\x08\x01", 2) + rows);
  w.align(4096, 2);
  t.emp2 = w.add_block(dumpgen::pump_block(dumpgen::strmtable_document("SCOTT", "EMP", kEmpColumns),
                                           pump_form::eight_bit));
  w.align(4096);
  t.emp2_rows = w.add_bytes(rows);
  // The first quote of `version="1.0"` is the last byte of a 1024-byte
  // window.
  w.align(1024, 1024 - 4 - 14 - 1);
  t.dept = w.add_block(dumpgen::pump_block(
      dumpgen::strmtable_document("SCOTT", "DEPT", dept_columns), pump_form::eight_bit));
  w.align(4096);
  t.dept_rows = w.add_bytes(rows);
  w.align(4096);
  // Full DDL after the rows: UTF-16 in several chunks, then 8-bit chunks.
  const std::string keys =
      "<CON1_LIST>" +
      dumpgen::constraint_item({"PK_DEPT", 2, {{"LOC", 3}, {"DEPTNO", 1}}}, "CON1_LIST_ITEM") +
      "</CON1_LIST>";
  // The key lists LOC, the third column, before DEPTNO, the first. A reader that sorted key
  // columns by their place in the table would give the other order and fail the check on the
  // index.
  t.dept_ddl =
      w.add_block(dumpgen::pump_block(dumpgen::table_document("SCOTT", "DEPT", dept_columns, keys),
                                      pump_form::utf16, 873, 200, 300));
  w.add_bytes(std::string(3, '\0') + "\x08" + "next record");
  t.emp_ddl = w.add_block(dumpgen::pump_block(dumpgen::table_document("SCOTT", "EMP", kEmpColumns),
                                              pump_form::eight_bit_chunks, 873, 150, 150, 3));
  // The length is given because the literal begins with a zero byte: taken as a plain C string it
  // would be empty and nothing would be written.
  w.add_bytes(std::string("\0\0\x08", 3));
  t.bytes = w.bytes();
  return t;
}

TEST_F(PumpOpen, generated_catalogue_and_positions) {
  const three_tables t = make_three_tables();
  // These three assertions check the generated bytes, not the reader. DEPT's block starts at 1005
  // modulo 1024; 4 bytes of header and the 14 characters before the quote put the quote at 1005 +
  // 18 = 1023, the last byte of a window. Should the generator change, they fail here instead of
  // letting the edge case vanish unnoticed.
  ASSERT_LT(t.emp1.end - t.emp1.start, 600u);
  ASSERT_EQ(t.bytes[(t.dept.start + 4 + 14)], '"');
  ASSERT_EQ((t.dept.start + 4 + 14) % 1024, 1023u);
  std::unique_ptr<ora_dump_file> file = open_bytes(t.bytes);
  // The message after << is evaluated only when the check fails, that is, when there is a report,
  // so at(0) does not throw on the empty list.
  EXPECT_TRUE(errors.reports.empty()) << errors.reports.at(0).message;
  // Owners are not kept here, so SCOTT.EMP is listed as plain EMP. HR.EMP, whose bare name would
  // be the same key, carries its owner. The full name in each entry has the owner either way.
  EXPECT_EQ(names(*file), (std::vector<std::wstring>{L"DEPT", L"EMP", L"HR.EMP"}));
  const auto& catalogue = *file->get_catalogue();

  const table_pos& emp = catalogue.at(L"EMP");
  EXPECT_EQ(emp.str_full_name, L"SCOTT.EMP");
  // Its TABLE_T block is the larger and describes it.
  EXPECT_EQ(emp.start_pos, static_cast<int64_t>(t.emp_ddl.start));
  EXPECT_EQ(emp.end_pos, static_cast<int64_t>(t.emp_ddl.end));
  // The two lists run in parallel, one entry per stream: the start is that of the STRMTABLE_T
  // block and the end is where its rows begin. So they stay with the small blocks even though
  // start_pos and end_pos point at the larger definition.
  EXPECT_EQ(emp.v_data_start_pos,
            (std::vector<int64_t>{int64_t(t.emp1.start), int64_t(t.emp2.start)}));
  EXPECT_EQ(emp.v_data_end_pos, (std::vector<int64_t>{int64_t(t.emp1_rows), int64_t(t.emp2_rows)}));
  EXPECT_EQ(emp.v_data_end_pos_for_progress.size(), 2u);

  const table_pos& hr = catalogue.at(L"HR.EMP");
  EXPECT_EQ(hr.str_full_name, L"HR.EMP");
  EXPECT_EQ(hr.v_data_start_pos, std::vector<int64_t>{int64_t(t.hr_emp.start)});
  EXPECT_EQ(hr.v_data_end_pos, std::vector<int64_t>{int64_t(t.hr_rows)});

  // DEPT: its UTF-16 TABLE_T block is the larger and describes it; its rows
  // stay those after its STRMTABLE_T block.
  const table_pos& dept = catalogue.at(L"DEPT");
  EXPECT_EQ(dept.start_pos, static_cast<int64_t>(t.dept_ddl.start));
  EXPECT_EQ(dept.end_pos, static_cast<int64_t>(t.dept_ddl.end));
  EXPECT_EQ(dept.v_data_start_pos, std::vector<int64_t>{int64_t(t.dept.start)});
  EXPECT_EQ(dept.v_data_end_pos, std::vector<int64_t>{int64_t(t.dept_rows)});

  EXPECT_TRUE(window_has(L"Reading tables...\r\n"));
  for (const wchar_t* name : {L"EMP", L"HR.EMP", L"DEPT"})
    EXPECT_TRUE(window_has(std::wstring(L"Table '") + name + L"' is found\r\n")) << name;

  // The table description comes from the UTF-16 block, keys in their order.
  std::unique_ptr<udb_recordset> table = file->get_table(L"DEPT", 0);
  ASSERT_EQ(table->get_schema().size(), 3u);
  ASSERT_EQ(table->get_indexes().size(), 1u);
  EXPECT_EQ(table->get_indexes()[0].fields, (std::vector<std::wstring>{L"LOC", L"DEPTNO"}));
  // Its rows start where the catalogue says.
  table->reset();
  EXPECT_FALSE(table->is_eof());
}

TEST_F(PumpOpen, owners_kept_on_request) {
  // The setting belongs to the reader and stays in force for later opens, so it is put back at the
  // end of the test. With it on, every name carries its owner, even DEPT, which no other owner
  // has.
  reader.set_keep_owner(true);
  std::unique_ptr<ora_dump_file> file = open_bytes(make_three_tables().bytes);
  EXPECT_EQ(names(*file), (std::vector<std::wstring>{L"HR.EMP", L"SCOTT.DEPT", L"SCOTT.EMP"}));
  reader.set_keep_owner(false);
}

TEST_F(PumpOpen, constraint_and_index_blocks_reach_owner_qualified_tables) {
  reader.set_keep_owner(true);
  dumpgen::datapump_writer w;
  w.align(4096, 2);
  w.add_block(dumpgen::pump_block(dumpgen::strmtable_document("SCOTT", "EMP", kEmpColumns),
                                  pump_form::eight_bit));
  w.align(4096);
  w.add_bytes("\x3C\x01");
  w.align(4096);
  // The key, the index and the foreign key come in blocks of their own after the rows, and each
  // names its table by owner and name. They must be matched to the entry SCOTT.EMP, as there is no
  // plain EMP in this catalogue.
  w.add_block(dumpgen::pump_block(
      dumpgen::constraint_document("SCOTT", "EMP", {"PK_EMP", 2, {{"EMPNO", 1}}}),
      pump_form::utf16));
  w.add_block(dumpgen::pump_block(
      dumpgen::index_document("SCOTT", "EMP", "IX_NAME", {{"ENAME", 2}, {"EMPNO", 1}}),
      pump_form::eight_bit_chunks));
  w.add_block(dumpgen::pump_block(
      dumpgen::constraint_document("SCOTT", "EMP", {"FK_SELF", 4, {{"EMPNO", 1}}, "BOSS", {"ID"}}),
      pump_form::utf16));
  std::unique_ptr<ora_dump_file> file = open_bytes(w.bytes());
  // Switched off before the table is opened: the names of a file that is already open must not
  // depend on it any more.
  reader.set_keep_owner(false);
  EXPECT_EQ(names(*file), std::vector<std::wstring>{L"SCOTT.EMP"});
  std::unique_ptr<udb_recordset> emp = file->get_table(L"SCOTT.EMP", 0);
  // Two and not three: the primary key and the index become indexes, while the foreign key is
  // found among the file's relationships. BOSS, the table it refers to, is not in this dump, and
  // the relationship is kept all the same.
  ASSERT_EQ(emp->get_indexes().size(), 2u);
  EXPECT_EQ(emp->get_indexes()[0].name, L"PK_EMP");
  EXPECT_TRUE(emp->get_indexes()[0].primary);
  EXPECT_EQ(emp->get_indexes()[1].fields, (std::vector<std::wstring>{L"ENAME", L"EMPNO"}));
  ASSERT_EQ(file->get_relationships().size(), 1u);
  EXPECT_EQ(file->get_relationships()[0].pk_table, L"BOSS");
}

TEST_F(PumpOpen, cache_gives_the_same_catalogue) {
  const three_tables t = make_three_tables();
  const std::filesystem::path path = next_path();
  // Binary mode keeps row bytes that look like line ends unchanged. The temporary stream is closed
  // at the end of the statement, so the dump is complete on disk before the reader opens it.
  std::ofstream(path, std::ios::binary) << t.bytes;
  std::map<std::wstring, table_pos, utf16_less> first;
  {
    std::unique_ptr<ora_dump_file> file = reader.open(path);
    // The entries are copied because the file and its catalogue go away at the end of this block,
    // before the second open.
    first.insert(file->get_catalogue()->begin(), file->get_catalogue()->end());
  }
  std::filesystem::path cache = path;
  ASSERT_TRUE(std::filesystem::exists(cache.replace_extension("wpc")));
  // Capturing starts after the first open, so the log holds lines of the second one alone. The
  // absence of "Right before main cycle" is how the test tells that the catalogue came from the
  // cache and not from a new search.
  test_support::log_capture log(2);
  std::unique_ptr<ora_dump_file> file = reader.open(path);
  EXPECT_EQ(log.text().find("Right before main cycle"), std::string::npos);
  ASSERT_EQ(file->get_catalogue()->size(), first.size());
  for (const auto& [name, table] : first) {
    // at() throws for a name the cached catalogue lacks; together with the equal sizes this proves
    // that both hold the same names.
    const table_pos& again = file->get_catalogue()->at(name);
    EXPECT_EQ(again.start_pos, table.start_pos);
    EXPECT_EQ(again.v_data_end_pos, table.v_data_end_pos);
  }
}

/* Hostile blocks. */

// Bytes made from each offset (so re-reading gives the same bytes) after a
// prefix.
class repeated_source : public dump_source {
 public:
  // Only the prefix and one unit are held, so a dump of 64 MiB costs hardly any memory and does
  // not disturb the limit on allocations. The unit must not be empty, since its length is used as
  // a divisor.
  repeated_source(std::string prefix, std::string unit, uint64_t size)
      : m_prefix(std::move(prefix)), m_unit(std::move(unit)), m_size(size) {}
  uint64_t size() const override { return m_size; }
  size_t read_at(uint64_t offset, char* out, size_t count) override {
    if (offset >= m_size) return 0;
    // Cuts the request at the end of the data: with a size of 10, a read of 5 bytes at offset 8
    // gives 2. The subtraction cannot wrap, as offsets at or past the end have returned already.
    count = static_cast<size_t>(std::min<uint64_t>(count, m_size - offset));
    for (size_t i = 0; i < count; ++i) {
      const uint64_t at = offset + i;
      // With a prefix of 3 bytes and a unit of 2, offset 6 gives (6 - 3) % 2 = 1, the second byte
      // of the unit.
      out[i] = at < m_prefix.size() ? m_prefix[at] : m_unit[(at - m_prefix.size()) % m_unit.size()];
    }
    return count;
  }

 private:
  std::string m_prefix, m_unit;
  uint64_t m_size;
};

// Opens damaged dumps under limits on bytes read and memory used, so a search that goes back too
// often or keeps too much fails the test even when its result is right.
class PumpHostile : public PumpOpen {
 protected:
  // The tables the dump gives; the damage it reports is left in faults.
  std::vector<std::wstring> open_within_bounds(std::unique_ptr<dump_source> source) {
    // Asked for now, because the source is moved into the reader below.
    const uint64_t size = source->size();
    std::vector<std::wstring> result;
    faults.clear();
    test_support::allocation_scope scope;
    {
      std::unique_ptr<ora_dump_file> file;
      EXPECT_NO_THROW(file = reader.open(std::move(source), next_path()));
      // If the open threw, file is still null and the failure is already recorded. The caller then
      // gets no tables and no faults.
      if (!file) return result;
      // The limit grows in step with the dump: 64 MiB may cost 528 MiB of reading. Reading on to
      // the end again from each block start would grow with the square of the size and go far
      // beyond it.
      EXPECT_LE(file->get_stream()->buffer().fetched_bytes(), 8 * size + 16 * kMiB);
      result = names(*file);
      faults = file->get_read_faults();
      for (const std::wstring& name : result) {
        try {
          // A listed table may still have a definition that cannot be opened, and a tk_exception
          // is an accepted answer to that. Any other exception leaves the helper and fails the
          // test.
          file->get_table(name, 0);
        } catch (const tk_exception&) {
        }
      }
    }
    // Checked after the file is closed, so the peak covers the opening and every table. The limit
    // is the same for all sizes, and equals the largest dump used here, which therefore cannot be
    // held whole.
    EXPECT_LT(scope.peak(), 64 * kMiB);
    return result;
  }
  std::string header() { return dumpgen::datapump_header_bytes(dumpgen::datapump_header()); }

  std::vector<std::string> faults;
};

std::string emp_document() { return dumpgen::table_document("SCOTT", "EMP", kEmpColumns); }

TEST_F(PumpHostile, damaged_chunk_framing) {
  // Two bytes per character, so the cut after 100 bytes (0x0064 in the first chunk's header) falls
  // between characters. In the first case the second chunk claims 0xFFFF bytes, more than there
  // are; it is taken as running to the end of the block, and EMP is still read.
  const std::string doc16 = dumpgen::utf16be(emp_document());
  struct framing_case {
    const char* label;
    std::string block;
    bool reported;
  };
  const framing_case cases[] = {
      {"chunk length past the block",
       std::string("\x01\xFE\x00\x64", 4) + doc16.substr(0, 100) + "\x06\x01\xFE\xFF\xFF" +
           doc16.substr(100),
       false},
      {"03 01 without FE",
       std::string("\x01\xFE\x00\x64", 4) + doc16.substr(0, 100) +
           std::string("\x03\x01\x00\x00\x10", 5) + doc16.substr(100),
       true},
      {"1000 zero-length chunks",
       [&] {
         std::string b = std::string("\x01\xFE\x00\x64", 4) + doc16.substr(0, 100);
         // Each header is complete and announces 0 bytes, so 5000 bytes of framing add no text.
         // The chunk after them carries the rest, whose length has to fit in 16 bits.
         for (int i = 0; i < 1000; ++i) b += std::string("\x06\x01\xFE\x00\x00", 5);
         return b + "\x06\x01\xFE" + dumpgen::be16(static_cast<uint16_t>(doc16.size() - 100)) +
                doc16.substr(100);
       }(),
       false},
  };
  for (const framing_case& c : cases) {
    SCOPED_TRACE(c.label);
    errors.reports.clear();
    const std::string bytes = header() + c.block + std::string(8, '\0');
    const std::vector<std::wstring> found =
        open_within_bounds(std::make_unique<dump_memory_source>(bytes));
    // Damage costs the block's table, which is reported; the run goes on.
    EXPECT_TRUE(errors.reports.empty());
    EXPECT_EQ(faults.size(), c.reported ? 1u : 0u);
    EXPECT_EQ(found, c.reported ? std::vector<std::wstring>{} : std::vector<std::wstring>{L"EMP"});
  }
}

TEST_F(PumpHostile, block_without_end_marker_keeps_the_tables_before) {
  const std::string good = dumpgen::pump_block(
      dumpgen::strmtable_document("SCOTT", "DEPT", kEmpColumns), pump_form::eight_bit);
  // Losing its last 20 characters takes the closing tags off the document, so the block has no
  // end. The table's name stands earlier in the text, which is why the report can still give it.
  const std::string cut = emp_document();
  const std::string bytes =
      header() + good + std::string(10, '\0') +
      dumpgen::pump_block(cut.substr(0, cut.size() - 20), pump_form::eight_bit);
  EXPECT_EQ(open_within_bounds(std::make_unique<dump_memory_source>(bytes)),
            std::vector<std::wstring>{L"DEPT"});
  EXPECT_TRUE(errors.reports.empty());
  EXPECT_EQ(faults, std::vector<std::string>{"The definition of table 'EMP' in the dump is damaged "
                                             "and cannot be read: the table is left out."});
}

// Every byte after the header could open a tag, so the search has a candidate at each of them and
// must drop it cheaply, without collecting the bytes behind it.
TEST_F(PumpHostile, sixty_four_mebibytes_of_angle_brackets) {
  EXPECT_TRUE(
      open_within_bounds(std::make_unique<repeated_source>(header(), "<", 64 * kMiB)).empty());
}

TEST_F(PumpHostile, many_block_starts_without_end) {
  const std::string start =
      std::string("\x00\x00\x03\x69", 4) + "<?xml version=\"1.0\"?><ROWSET><ROW><STRMTABLE_T>";
  EXPECT_TRUE(
      open_within_bounds(std::make_unique<repeated_source>(header(), start, 16 * kMiB)).empty());
  // Reported, a report per stretch of damage rather than per start.
  EXPECT_FALSE(faults.empty());
  // The unit is 51 bytes, so 16 MiB hold some 329,000 starts, but at most 16 MiB / 64 KiB + 1 =
  // 257 reports are allowed.
  EXPECT_LE(faults.size(), 16 * kMiB / (64 * 1024) + 1);
}

// A damaged opening is found again from its second "?" once the search
// resumes past its first: the search still moves on, once or many
// times over.
TEST_F(PumpHostile, damaged_block_starts_without_end) {
  // ROWSEX in place of ROWSET is the damage. A single such opening, with nothing but spaces behind
  // it, must give exactly one report; 4 MiB of them may give at most 65.
  const std::string start =
      std::string("\x00\x00\x03\x69", 4) + "<?xml version=\"1.0\"?><ROWSEX><ROW><STRMTABLE_T>";
  const std::string one = header() + start + std::string(4096, ' ');
  EXPECT_TRUE(open_within_bounds(std::make_unique<dump_memory_source>(one)).empty());
  EXPECT_EQ(faults.size(), 1u);
  EXPECT_TRUE(
      open_within_bounds(std::make_unique<repeated_source>(header(), start, 4 * kMiB)).empty());
  EXPECT_FALSE(faults.empty());
  EXPECT_LE(faults.size(), 4 * kMiB / (64 * 1024) + 1);
}

TEST_F(PumpHostile, overlapping_block_starts_with_a_far_end) {
  // Block starts every 68 bytes for 8 MiB, each framed as a chunk, and one
  // end marker after them all: every start but the last few is too large.
  std::string unit = std::string("\x01\xFE\x00\x40", 4) + "<?xml version=\"1.0\"?><ROWSET><ROW>";
  // 4 bytes of framing and 64 of text, which matches the length 0x0040 in the header, so each
  // start looks properly framed. About 123,000 of them share the one end marker added after the
  // loop.
  unit.resize(68, ' ');
  std::string bytes = header();
  while (bytes.size() < 8 * kMiB) bytes += unit;
  bytes += "</ROW></ROWSET>" + std::string(4096, '\0');
  open_within_bounds(std::make_unique<dump_memory_source>(bytes));
  EXPECT_FALSE(faults.empty());
}

TEST_F(PumpHostile, entities_and_doctype_are_never_followed) {
  test_support::temp_dir dir;
  const std::string secret = dir.path() + "/secret.xml";
  std::ofstream(secret) << "<NAME>SECRET</NAME>";
  std::string laughs = "<!DOCTYPE ROWSET [<!ENTITY a0 \"lol\">";
  // Each entity stands for ten of the one before, so a9 would expand to a billion copies of "lol",
  // about 3 GB. Expanding it would break the memory limit of the helper.
  for (int i = 1; i < 10; ++i) {
    laughs += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) laughs += "&a" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  laughs += "]>";
  const std::string external = "<!DOCTYPE ROWSET SYSTEM \"file://" + secret + "\">";
  for (const std::string& doctype : {laughs, external}) {
    // The text begins with the 21 characters of the XML declaration. The block has a declaration
    // of its own before the comment, so it takes this text from character 21 on.
    const std::string doc =
        "<?xml version=\"1.0\"?>" + doctype +
        "<ROWSET><ROW><STRMTABLE_T><NAME>&a9;</NAME></STRMTABLE_T></ROW></ROWSET>";
    // The block start needs "<ROWSET><ROW>" in its first 70 bytes; a DTD
    // pushes it away, so it sits in a comment there too.
    const std::string block = std::string("\x00\x00\x03\x69", 4) +
                              "<?xml version=\"1.0\"?><!--<ROWSET><ROW>-->" + doc.substr(21);
    test_support::log_capture log(3);
    const std::vector<std::wstring> found =
        open_within_bounds(std::make_unique<dump_memory_source>(header() + block));
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(log.text().find("SECRET"), std::string::npos);
    // Shows that the block was found and did reach the XML parser; without this, a block passed
    // over by the search would satisfy the other two checks.
    EXPECT_NE(log.text().find("Couldn't parse xml table description"), std::string::npos);
  }
}

TEST(ora_pump_block, extract_counts_headers_and_clamps_chunks) {
  struct extract_case {
    const char* label;
    std::string bytes;
    bool ok;
    std::string text;
  };
  // A chunk's last two header bytes are its length, high byte first: 00 02 takes "ab" and 00 03
  // takes "cde", giving "abcde". The first header has 4 bytes and later ones 5, starting with 06
  // or 03. A length of FF FF over 3 remaining bytes gives those 3.
  const extract_case cases[] = {
      {"first form", std::string("\x00\x00\x00\xB2", 4) + "<abc>", true, "<abc>"},
      {"two chunks",
       std::string("\x01\xFE\x00\x02", 4) + "ab" + std::string("\x06\x01\xFE\x00\x03", 5) + "cde",
       true, "abcde"},
      {"03 marker",
       std::string("\x01\xFE\x00\x01", 4) + "a" + std::string("\x03\x01\xFE\x00\x01", 5) + "b",
       true, "ab"},
      {"clamped", std::string("\x01\xFE\xFF\xFF", 4) + "abc", true, "abc"},
      {"no FE",
       std::string("\x01\xFE\x00\x01", 4) + "a" + std::string("\x06\x01\x00\x00\x01", 5) + "b",
       false, ""},
      {"unknown later header",
       std::string("\x01\xFE\x00\x01", 4) + "a" + std::string("\x07\x07\x00\x01", 4) + "b", false,
       ""},
      {"header cut", std::string("\x01\xFE\x00\x01", 4) + "a" + "\x06\x01", false, ""},
      {"too short", std::string("\x01\xFE", 2), false, ""},
  };
  for (const extract_case& c : cases) {
    SCOPED_TRACE(c.label);
    // "tail" lies behind the end that is passed in, so a reader that ran to the end of the stream
    // would return "abctail" in the clamped case.
    std::istringstream stream(c.bytes + "tail");
    std::string out, problem;
    EXPECT_EQ(
        ora_pump_block::extract_xml(stream, 0, static_cast<int64_t>(c.bytes.size()), out, problem),
        c.ok);
    if (c.ok) {
      EXPECT_EQ(out, c.text);
    } else {
      // A refusal has to come with a reason. What is left in out is not checked then, so callers
      // cannot count on it being empty.
      EXPECT_FALSE(problem.empty());
    }
  }
}

}  // namespace
