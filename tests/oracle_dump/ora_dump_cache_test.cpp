// The position cache: its bytes, round trips, refusals of damaged or stale
// caches (each followed by a scan), its place beside the dump or in the
// Documents folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TK/tk_stdio_file.h"
#include "oracle_dump/dump_file_source.h"
#include "oracle_dump/dump_fingerprint.h"
#include "oracle_dump/dump_memory_source.h"
#include "oracle_dump/ora_dump_position_cache.h"
#include "tests/oracle_dump/catalogue_fixture.h"
#include "tests/oracle_dump/rows_fixture.h"
#include "tests/support/counting_allocator.h"
#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_rows.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_env.h"

namespace {

using catalogue_test::catalogue_fixture;
using catalogue_test::describe;
using dumpgen::written;
using test_support::read_file;
using test_support::write_file;

// Tests the position cache against caches encoded here by hand, so an error in the real writer
// cannot hide behind the same error in its reader. make_small_dump builds a dump and notes where
// its statements lie, the Cache fixture writes it to disk and takes its fingerprint, and
// make_cache encodes a fitting cache with at most a few fields changed. Opening the dump then
// shows whether the cache was used: m_file_size is the dump's size after a load and 0 after a
// scan. A scan writes a new cache over the refused one, so each case has to put its own in place
// first. A change of layout has to be made in make_cache, in the default magic and in the literal
// bytes of BytesOfASmallCache together.
constexpr size_t kMiB = size_t{1} << 20;

// Call this after the last write to the file: the modification time and the sample hash must be
// those the reader finds when it opens the dump.
dump_fingerprint fingerprint_of(const std::string& path) {
  dump_stream_buffer dump(std::make_unique<dump_file_source>(path));
  return fingerprint_dump(dump, static_cast<int64_t>(std::filesystem::file_size(path)), path);
}

/* A cache written field by field, as the format describes it. */
class cache_bytes {
 public:
  // Each writer returns the offset at which its field begins. make_cache keeps some of these so
  // that tests can later damage exactly that field.
  size_t u8(uint8_t value) { return put(value, 1); }
  size_t u16(uint16_t value) { return put(value, 2); }
  size_t u32(uint32_t value) { return put(value, 4); }
  // The cast to unsigned keeps the bit pattern, so -1 becomes eight bytes of 0xFF.
  size_t i64(int64_t value) { return put(static_cast<uint64_t>(value), 8); }
  // A 16-bit length in bytes, then the bytes without a terminator. The offset returned is that of
  // the length, so the first character lies 2 bytes further on. The cast would cut a length above
  // 65535.
  size_t text(const std::string& bytes) {
    const size_t at = u16(static_cast<uint16_t>(bytes.size()));
    m_bytes += bytes;
    return at;
  }
  size_t size() const { return m_bytes.size(); }
  const std::string& bytes() const { return m_bytes; }

 private:
  size_t put(uint64_t value, int width) {
    const size_t at = m_bytes.size();
    // The lowest byte goes first, whatever the byte order of the machine: 1000 in four bytes is E8
    // 03 00 00.
    for (int i = 0; i < width; ++i) m_bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return at;
  }
  std::string m_bytes;
};

// A small dump: table A (a row block, a unique index, a primary key),
// table B (a row block) and one sequence.
struct small_dump {
  std::string bytes;
  // Where each statement lies in the bytes. The cache's positions are computed from these, so the
  // statements can change without any offset being edited by hand.
  written a, a_rows, a_index, a_key, b_marker, b, b_rows;
  // Of the dump once written to its file.
  dump_fingerprint fingerprint;
};

// Leaves the fingerprint unset, since that needs the dump as a file; the Cache constructor fills
// it in.
small_dump make_small_dump() {
  small_dump d;
  dumpgen::statement_writer w;
  // The values are name, minimum, maximum, increment and start, while the cache stores start,
  // increment, minimum and maximum. This sequence therefore appears there as 5, 2, 1, 99.
  w.create_sequence({"S1", "1", "99", "2", "5"});
  w.table_marker("A");
  d.a = w.create_table("A", "\"ID\" NUMBER", "USERS");
  d.a_rows = w.insert("A", "\"ID\"");
  w.row_data(dumpgen::noise(300, 7));
  d.a_index = w.create_index("A_ID", "A", "\"ID\"", true);
  d.a_key = w.alter_primary_key("A", "PK_A", "\"ID\"");
  // The marker of B is kept because the range of table A ends where it begins.
  d.b_marker = w.table_marker("B");
  d.b = w.create_table("B", "\"ID\" NUMBER", "USERS");
  d.b_rows = w.insert("B", "\"ID\"");
  w.row_data(dumpgen::noise(200, 8));
  // Table B has no marker after it, so its range runs to the end of the dump and takes in this
  // trailer.
  w.exit_trailer();
  d.bytes = w.bytes();
  return d;
}

// What may differ from the cache of the small dump, and where its fields
// went.
struct cache_tweaks {
  // The magic of the current layout. The earlier layouts differ from it in the last byte, 0x00 to
  // 0x15, and are reported as old; a quite different value is an invalid magic.
  uint32_t magic = 0xE1E2F116;
  // The reading settings' bits; none in the layouts before them.
  std::optional<uint8_t> options = 0;
  // The deltas are added to the right values, so 0 keeps a field correct and 1 is the smallest
  // error.
  int64_t size_delta = 0;
  // Used for the table and again for its index spans, so a changed name does not also make the two
  // sections disagree.
  std::string a_name = "A";
  // The quotes belong to the stored name; table, index and column names are stored without them.
  std::string sequence_name = "\"S1\"";
  std::string group_table = "A";
  std::string index_name = "PK_A";
  std::string column = "ID";
  int64_t a_start_delta = 0;
  // 1 marks the span of a unique index, which is what A_ID is. 3 is a kind the reader does not
  // know.
  uint8_t span_kind = 1;
  // Set to false for the cache that a scan alone leaves behind.
  bool with_group = true;
  // This and hash_delta change one half of the fingerprint each, so that each half is shown to be
  // enough to refuse a cache.
  int64_t modified_delta = 0;
  uint64_t hash_delta = 0;
};

struct cache_layout {
  std::string bytes;
  // Offsets of every count field, and of the ends of the sections.
  std::vector<size_t> counts;
  // a_name is the offset of the length before the name of table A, not of its first character.
  size_t a_name = 0, end_of_tables = 0, end_of_sequences = 0, end_of_spans = 0;
};

// Writes the header, the tables, the index groups, the sequences, the index spans and the
// fingerprint, in that order. With the default tweaks the result is a cache the reader accepts, so
// whatever a test changes is the sole reason for a refusal.
cache_layout make_cache(const small_dump& d, const cache_tweaks& t = cache_tweaks()) {
  cache_layout layout;
  cache_bytes c;
  c.u32(t.magic);
  // Without options the byte is left out altogether, and the dump size follows the magic directly,
  // as in the earlier layouts.
  if (t.options) c.u8(*t.options);
  c.i64(static_cast<int64_t>(d.bytes.size()) + t.size_delta);
  c.text("EXPORT:V10.02.01");
  c.text("SCOTT");
  c.text("USERS");
  layout.counts.push_back(c.u32(2));
  auto table = [&](const std::string& name, int64_t start, int64_t end, int64_t rows,
                   const written* alter) {
    const size_t at = c.text(name);
    c.i64(start);
    c.i64(end);
    // One data start, the table's single row block. The two lists after it, the data ends and the
    // ends for progress, are empty, as a scan of this dump leaves them.
    layout.counts.push_back(c.u32(1));
    c.i64(rows);
    layout.counts.push_back(c.u32(0));
    layout.counts.push_back(c.u32(0));
    c.text("");
    c.u32(0);
    c.u32(0);
    // Table B has no primary key statement and passes a null pointer, which gives a count of 0
    // with no positions after it.
    layout.counts.push_back(c.u32(alter != nullptr ? 1 : 0));
    if (alter != nullptr) {
      c.i64(static_cast<int64_t>(alter->start));
      c.i64(static_cast<int64_t>(alter->end));
    }
    return at;
  };
  layout.a_name =
      table(t.a_name, static_cast<int64_t>(d.a.line) + t.a_start_delta,
            static_cast<int64_t>(d.b_marker.line), static_cast<int64_t>(d.a_rows.line), &d.a_key);
  // The range of the last table ends at the size of the dump, the largest position that still
  // fits.
  table("B", static_cast<int64_t>(d.b.line), static_cast<int64_t>(d.bytes.size()),
        static_cast<int64_t>(d.b_rows.line), nullptr);
  layout.end_of_tables = c.size();
  layout.counts.push_back(c.u32(t.with_group ? 1 : 0));
  if (t.with_group) {
    // The owner is empty, so the group is found under the key of an empty owner and the table
    // name.
    c.text("");
    c.text(t.group_table);
    // The numbers of indexes and of columns are 16 bits wide. They are left out of layout.counts,
    // whose entries get four bytes overwritten.
    c.u16(1);
    c.text(t.index_name);
    // The two flags are unique, then primary. The index of the primary key carries only the
    // second.
    c.u8(0);
    c.u8(1);
    c.u16(1);
    c.text(t.column);
  }
  layout.counts.push_back(c.u32(1));
  c.text(t.sequence_name);
  for (uint32_t value : {5u, 2u, 1u, 99u}) c.u32(value);
  c.u8(0);
  layout.end_of_sequences = c.size();
  // The index spans stand apart from the table records and are tied to their table by name alone,
  // which is why the name is written again.
  layout.counts.push_back(c.u32(1));
  c.text(t.a_name);
  layout.counts.push_back(c.u32(1));
  c.i64(static_cast<int64_t>(d.a_index.start));
  c.i64(static_cast<int64_t>(d.a_index.end));
  c.u8(t.span_kind);
  layout.end_of_spans = c.size();
  c.i64(d.fingerprint.modified + t.modified_delta);
  // The sum is formed in unsigned arithmetic, so it may wrap, and the cast keeps its bits.
  c.i64(static_cast<int64_t>(d.fingerprint.sample_hash + t.hash_delta));
  layout.bytes = c.bytes();
  return layout;
}

// Holds the small dump on disk together with its positions. The file is written before its
// fingerprint is taken, because a later write would change the modification time. m_dump and
// m_path are initialised in the order of their declaration, which the constructor body relies on
// to have both ready.
class Cache : public catalogue_fixture {
 protected:
  Cache() : m_dump(make_small_dump()), m_path(m_dir.file("small.dmp")) {
    write_file(m_path, m_dump.bytes);
    m_dump.fingerprint = fingerprint_of(m_path);
  }

  std::string cache_path() const { return m_dir.file("small.wpc"); }

  // Opens the small dump with the given cache beside it; whether the cache
  // was used. The dump must read the same either way, without a report.
  bool open_with_cache(const std::string& cache) {
    // Replaces whatever is there, including the cache that the scan of the previous call wrote.
    write_file(cache_path(), cache);
    // Cleared on every call, so that a report from an earlier opening is not counted against this
    // one.
    errors.reports.clear();
    shell.lines.clear();
    std::unique_ptr<ora_dump_file> file;
    EXPECT_NO_THROW(file = reader.open(m_path));
    if (!file) return false;
    // Refusing a cache is no error to the user: the scan takes its place without a report.
    EXPECT_TRUE(errors.reports.empty());
    EXPECT_EQ(file->get_table_names(), (std::vector<std::wstring>{L"A", L"B"}));
    EXPECT_EQ(file->get_catalogue()->at(L"A").start_pos, static_cast<int64_t>(m_dump.a.line));
    // A load sets the size to that of the dump, and a scan leaves it at 0, so this tells the two
    // ways apart even though the tables are the same.
    return file->get_context().m_file_size != 0;
  }

  small_dump m_dump;
  std::string m_path;
};

TEST_F(Cache, ScannedDumpWritesTheDocumentedBytes) {
  auto file = reader.open(m_path);
  // There is no cache beside the dump yet, so the first opening has to scan.
  EXPECT_EQ(file->get_context().m_file_size, 0);
  // The dump is closed before its cache is compared, so the bytes are those a later opening would
  // meet.
  file.reset();
  // No table was opened, so there is no index group.
  cache_tweaks no_group;
  no_group.with_group = false;
  const std::string written = read_file(cache_path());
  EXPECT_EQ(written, make_cache(m_dump, no_group).bytes);
  // The bytes match those made by hand; the reader must also take them on the next opening.
  EXPECT_TRUE(open_with_cache(written));
}

// Encodes a context straight to memory, with no dump and no file. The expected bytes are spelled
// out one by one, so unlike the comparison with make_cache this does not depend on the encoder of
// these tests. The expected string is built with an explicit length, since the bytes contain
// zeros.
TEST_F(Cache, BytesOfASmallCache) {
  ora_dump_file_context context;
  context.m_str_version = "EXPORT:V11";
  context.m_str_username = "U";
  context.m_pmap_tables = std::make_unique<ora_dump_file_context::table_map>();
  table_pos& t = (*context.m_pmap_tables)[L"T"];
  t.start_pos = 100;
  t.end_pos = 200;
  t.v_data_start_pos = {150};
  t.alters = {{120, 130}};
  t.index_poses = {{110, 115, index_span_kind::unique}};
  context.m_pmap_indices = std::make_unique<ora_dump_file_context::index_map>();
  (*context.m_pmap_indices)[{L"", L"T"}].push_back(udb_index(L"PK", false, true, false, {L"ID"}));
  context.m_sequences.emplace_back(L"\"S\"", 1, 1, 1, 2147483647, false);
  // All eight bytes differ in each value, so a wrong byte order or a swap of the two fields would
  // show.
  context.m_fingerprint = {0x0102030405060708, 0x1112131415161718};
  // Sets bit 0x02 of the settings byte and leaves 0x01, the bit for keeping the owner, clear.
  context.m_scan_options.num2bigint = true;
  // clang-format off
  const unsigned char expected[] = {
      0x16, 0xF1, 0xE2, 0xE1,                          // magic
      0x02,                                            // NUMBER as bigint
      0xE8, 0x03, 0, 0, 0, 0, 0, 0,                    // dump size 1000
      0x0A, 0, 'E', 'X', 'P', 'O', 'R', 'T', ':', 'V', '1', '1',  // version
      0x01, 0, 'U',                                    // user
      0x00, 0,                                         // tablespace
      0x01, 0, 0, 0,                                   // one table
      0x01, 0, 'T',                                    //   name
      100, 0, 0, 0, 0, 0, 0, 0,                        //   start
      200, 0, 0, 0, 0, 0, 0, 0,                        //   end
      0x01, 0, 0, 0, 150, 0, 0, 0, 0, 0, 0, 0,         //   data starts
      0, 0, 0, 0,                                      //   data ends
      0, 0, 0, 0,                                      //   ends for progress
      0, 0,                                            //   full name
      0, 0, 0, 0,                                      //   count
      0, 0, 0, 0,                                      //   reserved
      0x01, 0, 0, 0, 120, 0, 0, 0, 0, 0, 0, 0, 130, 0, 0, 0, 0, 0, 0, 0,  // alters
      0x01, 0, 0, 0,                                   // one index group
      0, 0, 0x01, 0, 'T',                              //   owner, table
      0x01, 0,                                         //   one index
      0x02, 0, 'P', 'K', 0, 1,                         //     name, unique, primary
      0x01, 0, 0x02, 0, 'I', 'D',                      //     columns
      0x01, 0, 0, 0,                                   // one sequence
      0x03, 0, '"', 'S', '"',                          //   name
      1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,              //   start, increment, minimum
      0xFF, 0xFF, 0xFF, 0x7F, 0,                       //   maximum, cycle
      0x01, 0, 0, 0,                                   // index spans of one table
      0x01, 0, 'T', 0x01, 0, 0, 0,                     //   name, one span
      110, 0, 0, 0, 0, 0, 0, 0, 115, 0, 0, 0, 0, 0, 0, 0, 1,
      8, 7, 6, 5, 4, 3, 2, 1,                          // dump's modification time
      0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11,  //   and sample hash
  };
  // clang-format on
  EXPECT_EQ(ora_dump_position_cache::to_bytes(context, 1000),
            std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

// Fills each section with more than one shape of value: several and no data starts, all three span
// kinds, indexes with and without an owner, and a sequence that counts down. No round.dmp is
// written, so load_if can only go by the size it is given; a wrong fingerprint shows when the
// reader opens a real dump.
TEST_F(Cache, RoundTrip) {
  ora_dump_file_context saved;
  saved.m_dump_path = m_dir.file("round.dmp");
  saved.m_str_version = "EXPORT:V10.02.01";
  saved.m_str_username = "SCOTT";
  saved.m_str_tablespacename = "USERS";
  saved.m_pmap_tables = std::make_unique<ora_dump_file_context::table_map>();
  table_pos& emp = (*saved.m_pmap_tables)[L"EMP"];
  emp.start_pos = 10;
  emp.end_pos = 900;
  emp.v_data_start_pos = {20, 400};
  emp.v_data_end_pos = {390, 890};
  emp.v_data_end_pos_for_progress = {391};
  emp.str_full_name = L"\"SCOTT\".\"EMP\"";
  emp.count = 7;
  emp.alters = {{30, 40}, {50, 60}};
  emp.index_poses = {{70, 80, index_span_kind::unique},
                     {81, 99, index_span_kind::plain},
                     {100, 110, index_span_kind::damaged}};
  // The stored length counts UTF-8 bytes, not characters: this name has 5 characters and 9 bytes.
  // A mix-up of the two would shift all that follows.
  table_pos& dept = (*saved.m_pmap_tables)[L"\u00C9T\u00C9 \u4E2D"];
  dept.start_pos = 900;
  // Equal to the size given to save, so a position right at the end of the dump has to be
  // accepted.
  dept.end_pos = 1000;
  saved.m_pmap_indices = std::make_unique<ora_dump_file_context::index_map>();
  (*saved.m_pmap_indices)[{L"", L"EMP"}].push_back(
      udb_index(L"PK_EMP", false, true, false, {L"EMPNO"}));
  (*saved.m_pmap_indices)[{L"", L"EMP"}].push_back(
      udb_index(L"EMP_NAME", true, false, false, {L"ENAME", L"JOB"}));
  (*saved.m_pmap_indices)[{L"HR", L"\u00C9T\u00C9 \u4E2D"}].push_back(
      udb_index(L"I", false, false, false, {L"X"}));
  saved.m_sequences.emplace_back(L"\"S1\"", 21, 1, 1, 2147483647, false);
  // The minimum is written as a subtraction because 2147483648 does not fit an int, so the plain
  // negative literal would have a wider type.
  saved.m_sequences.emplace_back(L"\"S2\"", -5, -1, -2147483647 - 1, 0, true);
  // A negative time and a hash with its top bit set show that all 64 bits and the sign come back.
  saved.m_fingerprint = {-1, 0xFEDCBA9876543210};
  saved.m_scan_options.keep_owner = true;
  saved.save(1000);

  ora_dump_file_context loaded;
  ASSERT_TRUE(loaded.load_if(saved.m_dump_path, 1000));
  EXPECT_EQ(loaded.m_file_size, 1000);
  EXPECT_EQ(loaded.m_fingerprint, saved.m_fingerprint);
  EXPECT_EQ(loaded.m_scan_options, saved.m_scan_options);
  EXPECT_EQ(loaded.m_str_version, saved.m_str_version);
  EXPECT_EQ(loaded.m_str_username, saved.m_str_username);
  EXPECT_EQ(loaded.m_str_tablespacename, saved.m_str_tablespacename);
  EXPECT_EQ(describe(loaded.m_pmap_tables.get()), describe(saved.m_pmap_tables.get()));
  ASSERT_NE(loaded.m_pmap_indices, nullptr);
  ASSERT_EQ(loaded.m_pmap_indices->size(), saved.m_pmap_indices->size());
  // The two maps are walked in step. Their sizes were asserted equal just before, so l cannot run
  // past its end while s still has entries.
  for (auto l = loaded.m_pmap_indices->begin(), s = saved.m_pmap_indices->begin();
       s != saved.m_pmap_indices->end(); ++l, ++s) {
    EXPECT_EQ(l->first, s->first);
    // An assertion that stops the test, as the loop below uses the same index for both lists.
    ASSERT_EQ(l->second.size(), s->second.size());
    for (size_t i = 0; i < s->second.size(); ++i) {
      EXPECT_EQ(l->second[i].name, s->second[i].name);
      EXPECT_EQ(l->second[i].unique, s->second[i].unique);
      EXPECT_EQ(l->second[i].primary, s->second[i].primary);
      EXPECT_EQ(l->second[i].fields, s->second[i].fields);
    }
  }
  ASSERT_EQ(loaded.m_sequences.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const udb_sequence& l = loaded.m_sequences[i];
    const udb_sequence& s = saved.m_sequences[i];
    EXPECT_EQ(std::tie(l.name, l.start_value, l.increment, l.min_value, l.max_value, l.cycle),
              std::tie(s.name, s.start_value, s.increment, s.min_value, s.max_value, s.cycle));
  }
}

// Caches of the earlier layouts say nothing of the reading settings their
// names were made with, and an earlier scan's passed over damage the scan
// now finds: they are refused, and the scan writes the current layout
// over them.
TEST_F(Cache, EarlierLayoutsAreNotTrusted) {
  // What the scan is expected to leave in place of the refused cache: the current layout and
  // settings, and no index group, since no table is opened.
  cache_tweaks scanned;
  scanned.with_group = false;
  for (const uint32_t magic :
       {0xE1E2F100u, 0xE1E2F101u, 0xE1E2F102u, 0xE1E2F103u, 0xE1E2F104u, 0xE1E2F105u,
        0xE1E2F106u, 0xE1E2F107u, 0xE1E2F108u, 0xE1E2F109u, 0xE1E2F10Au, 0xE1E2F10Bu,
        0xE1E2F10Cu, 0xE1E2F10Du, 0xE1E2F10Eu, 0xE1E2F10Fu, 0xE1E2F110u, 0xE1E2F111u,
        0xE1E2F112u, 0xE1E2F113u, 0xE1E2F114u, 0xE1E2F115u}) {
    SCOPED_TRACE(magic);
    cache_tweaks earlier;
    earlier.magic = magic;
    // Takes away the settings byte that these layouts did not have.
    earlier.options.reset();
    // A new capture for each magic, so that a line logged for an earlier one cannot satisfy the
    // check.
    test_support::log_capture log(3);
    EXPECT_FALSE(open_with_cache(make_cache(m_dump, earlier).bytes));
    EXPECT_TRUE(log.has_line("Old version of cache file found, skip it"));
    // The old cache is still refused if the scan fails to replace it, but then every later opening
    // would scan again; comparing the bytes rules that out.
    EXPECT_EQ(read_file(cache_path()), make_cache(m_dump, scanned).bytes);
  }
}

// A cache serves only a reader with the settings it was made with; the
// scan that replaces it names the tables as the reader does (the small
// dump's user is SCOTT) and records the reader's settings.
TEST_F(Cache, ServesOnlyTheSettingsItWasMadeWith) {
  struct setting_case {
    uint8_t cached;
    // The first value is keep_owner, bit 0x01, and the second num2bigint, bit 0x02.
    ora_scan_options reader_options;
    bool used;
  };
  // The settings must be equal, not merely included in one another: 0x01 is refused both by a
  // reader with neither setting and by a reader with both.
  const setting_case cases[] = {
      {0x00, {false, false}, true},  {0x01, {true, false}, true},  {0x03, {true, true}, true},
      {0x01, {false, false}, false}, {0x00, {true, false}, false}, {0x02, {false, false}, false},
      {0x00, {false, true}, false},  {0x01, {true, true}, false},
  };
  for (const setting_case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "cached " << int(c.cached) << ", reader " << int(c.reader_options.bits()));
    // The settings are given to the reader before it opens the dump, as both the check of the
    // cache and the naming of the tables depend on them.
    reader.set_keep_owner(c.reader_options.keep_owner);
    reader.set_num2bigint(c.reader_options.num2bigint);
    cache_tweaks cached;
    cached.options = c.cached;
    // Written directly because open_with_cache expects the names A and B, which a scan that keeps
    // the owner changes.
    write_file(cache_path(), make_cache(m_dump, cached).bytes);
    auto file = reader.open(m_path);
    EXPECT_EQ(file->get_context().m_file_size != 0, c.used);
    // A used cache gives its names as stored, and make_cache stores them bare, even with the owner
    // bit set. Only a scan with keep_owner puts SCOTT. in front.
    const std::wstring owner = !c.used && c.reader_options.keep_owner ? L"SCOTT." : L"";
    EXPECT_EQ(file->get_table_names(), (std::vector<std::wstring>{owner + L"A", owner + L"B"}));
    file.reset();
    ora_dump_file_context written;
    ASSERT_TRUE(written.load_if(m_path, static_cast<int64_t>(m_dump.bytes.size())));
    // Holds in both outcomes: a used cache already had these settings, and a refused one has been
    // replaced by one that does.
    EXPECT_EQ(written.m_scan_options, c.reader_options);
  }
}

TEST_F(Cache, UsedWhenItFits) {
  const cache_layout layout = make_cache(m_dump);
  EXPECT_TRUE(open_with_cache(layout.bytes));
  // The index spans and the index group came from the cache as well.
  auto file = reader.open(m_path);
  // The cached positions must describe the table just as the dump's own statements do, down to the
  // kind of the index span and the primary key statement.
  EXPECT_EQ(describe(file->get_catalogue()->at(L"A")),
            describe(catalogue_test::expected_table(
                m_dump.a, static_cast<int64_t>(m_dump.b_marker.line), {m_dump.a_rows},
                {{m_dump.a_index, true}}, {m_dump.a_key})));
  ASSERT_NE(file->get_indices(), nullptr);
  // A scan alone yields no index group, so finding PK_A before any table is opened shows that it
  // came from the cache.
  EXPECT_EQ(file->get_indices()->at({L"", L"A"}).at(0).name, L"PK_A");
  ASSERT_EQ(file->get_sequences().size(), 1u);
  EXPECT_EQ(file->get_sequences()[0].start_value, 5);
}

TEST_F(Cache, RefusedAndScanned) {
  test_support::log_capture log(3);
  const std::string good = make_cache(m_dump).bytes;
  auto with = [this](cache_tweaks tweaks) { return make_cache(m_dump, tweaks).bytes; };
  // Applies one change to otherwise default tweaks, so that each case differs from the accepted
  // cache in a single respect.
  auto tweak = [](auto change) {
    cache_tweaks tweaks;
    change(tweaks);
    return tweaks;
  };
  std::string bad_utf8 = good;
  // The 2 skips the length of the name. 0xFF cannot occur anywhere in valid UTF-8.
  bad_utf8[make_cache(m_dump).a_name + 2] = '\xFF';
  // Built with a length, because a literal holding just a NUL would become an empty string and
  // repeat the case of the empty table name.
  const std::string nul_name =
      with(tweak([](cache_tweaks& t) { t.a_name = std::string(1, '\0'); }));
  struct refusal {
    const char* name;
    std::string cache;
  };
  // The magic, the settings byte and the dump size take 4 + 1 + 8 = 13 bytes, so the first three
  // caches end inside the size. The other cases get further into the file, some as far as the
  // comparison with the dump itself.
  const refusal cases[] = {
      {"10 bytes", good.substr(0, 10)},
      {"11 bytes", good.substr(0, 11)},
      {"12 bytes", good.substr(0, 12)},
      {"older layout", with(tweak([](cache_tweaks& t) { t.magic = 0xE1E2F100; }))},
      {"settings unknown", with(tweak([](cache_tweaks& t) { t.options = 0x04; }))},
      {"another magic", with(tweak([](cache_tweaks& t) { t.magic = 0x01F1E2E1; }))},
      {"dump size 0", with(tweak([&](cache_tweaks& t) {
         // Brings the recorded size to exactly 0, the value that also stands for a context not
         // loaded from a cache.
         t.size_delta = -static_cast<int64_t>(m_dump.bytes.size());
       }))},
      {"another dump size", with(tweak([](cache_tweaks& t) { t.size_delta = 1; }))},
      {"a position past the dump", with(tweak([&](cache_tweaks& t) {
         // Moves the start of table A beyond the end of the dump, which the size alone can refute.
         // The next case shifts it by a single byte: that position lies within the dump, but no
         // longer where the table's statement begins.
         t.a_start_delta = static_cast<int64_t>(m_dump.bytes.size());
       }))},
      {"positions of another dump", with(tweak([](cache_tweaks& t) { t.a_start_delta = 1; }))},
      {"an unknown index span", with(tweak([](cache_tweaks& t) { t.span_kind = 3; }))},
      {"invalid UTF-8", bad_utf8},
      {"a NUL in a name", nul_name},
      {"empty table name", with(tweak([](cache_tweaks& t) { t.a_name = ""; }))},
      {"empty group table", with(tweak([](cache_tweaks& t) { t.group_table = ""; }))},
      {"empty index name", with(tweak([](cache_tweaks& t) { t.index_name = ""; }))},
      {"empty column", with(tweak([](cache_tweaks& t) { t.column = ""; }))},
      {"empty sequence name", with(tweak([](cache_tweaks& t) { t.sequence_name = ""; }))},
      {"bytes after the last section", good + "x"},
      {"another modification time", with(tweak([](cache_tweaks& t) { t.modified_delta = 1; }))},
      {"other sampled bytes", with(tweak([](cache_tweaks& t) { t.hash_delta = 1; }))},
  };
  // The unchanged cache has to be accepted first; otherwise the refusals below would prove nothing
  // about the fields they change.
  ASSERT_TRUE(open_with_cache(good));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(open_with_cache(c.cache));
  }
  // The capture spans all the cases, so these lines show that an old layout, a foreign magic and a
  // wrong size are told apart in the log.
  EXPECT_TRUE(log.has_line("Old version of cache file found, skip it"));
  EXPECT_TRUE(log.has_line("Invalid magic number"));
  EXPECT_TRUE(log.has_line("Invalid dump file size"));
}

TEST_F(Cache, OldLayoutInTheLogWindow) {
  write_file(cache_path(), make_cache(m_dump,
                                      [] {
                                        cache_tweaks t;
                                        // The settings byte stays in place here, so the magic
                                        // alone has to mark the cache as old.
                                        t.magic = 0xE1E2F100;
                                        return t;
                                      }())
                               .bytes);
  // The text for the window differs from the one in the log and ends in a line break; both have to
  // be kept.
  auto file = reader.open(m_path);
  EXPECT_NE(
      std::find(shell.lines.begin(), shell.lines.end(), L"Old version of cache file, skip it\r\n"),
      shell.lines.end());
}

TEST_F(Cache, CutAtEveryByte) {
  const cache_layout layout = make_cache(m_dump);
  // Begins with an empty file and stops one byte short of the whole, which would be accepted. Cuts
  // that fall exactly between two sections are among them, so no section may be taken as optional.
  for (size_t cut = 0; cut < layout.bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(open_with_cache(layout.bytes.substr(0, cut)));
    // Stops at the first cut that fails, as the rest would most likely repeat the same failure
    // hundreds of times.
    if (HasFailure()) return;
  }
}

// Reads a cache and notes how far into the file it read.
class counting_file : public tk_stdio_file {
 public:
  using tk_stdio_file::tk_stdio_file;
  // Notes the end of the range asked for before reading, so a request that goes past the end of
  // the file counts in full.
  void* get_at(uint64_t position, void* buffer, size_t length) override {
    furthest = std::max<uint64_t>(furthest, position + length);
    return tk_stdio_file::get_at(position, buffer, length);
  }
  // The largest end of any read, not the number of bytes read in total.
  uint64_t furthest = 0;
};

TEST_F(Cache, HugeCounts) {
  const cache_layout layout = make_cache(m_dump);
  // Damages one count at a time and leaves the others right, so that the loader gets as far as the
  // count in question.
  for (const size_t count : layout.counts) {
    SCOPED_TRACE(count);
    std::string bytes = layout.bytes;
    // The count becomes 4294967295. Reserving memory for so many records, or reading on until the
    // file ends, is what the limits below rule out.
    std::memset(bytes.data() + count, 0xFF, 4);
    // Room for a few records, so only the count is wrong.
    bytes += std::string(4096, '\x01');
    write_file(cache_path(), bytes);
    // A new context each time, so the checks for empty members see what this load left and not an
    // earlier one.
    ora_dump_file_context context;
    counting_file file(cache_path(), tk_file_mode_read);
    // Begins after the file is open, so that only the allocations from here on are measured.
    test_support::allocation_scope scope;
    EXPECT_FALSE(ora_dump_position_cache::load(
        context, file, static_cast<int64_t>(m_dump.bytes.size()), "counted"));
    // Past the four bytes of the count the loader may ask for at most 64 more, so it has to refuse
    // the count itself and not a record further on.
    EXPECT_LE(file.furthest, count + 4 + 64);
    EXPECT_LE(scope.largest(), kMiB);
    // A failed load leaves nothing behind, not even the tables read before the bad count, so the
    // scan starts from an empty context.
    EXPECT_EQ(context.m_pmap_tables, nullptr);
    EXPECT_TRUE(context.m_sequences.empty());
  }
  // The same through a whole opening: a scan.
  std::string bytes = layout.bytes;
  // The first count is the number of tables.
  std::memset(bytes.data() + layout.counts.front(), 0xFF, 4);
  EXPECT_FALSE(open_with_cache(bytes));
}

using test_support::scoped_env;

TEST_F(Cache, DocumentsFolderWhenTheDumpsFolderWillNotDo) {
  test_support::temp_dir home;
  // Both variables are set for this test alone, so the result does not depend on the home folder
  // or the configuration of whoever runs it.
  const scoped_env home_env("HOME", home.path());
  const scoped_env config_env("XDG_CONFIG_HOME", std::nullopt);
  // Has to exist before the first opening, which already saves into it.
  std::filesystem::create_directory(home.file("Documents"));
  // A folder where the cache would go: running as root, no mode bit stops
  // the write, this does.
  std::filesystem::create_directory(cache_path());

  test_support::log_capture log(3);
  // The first opening finds no cache, scans the dump and has to save the result in Documents.
  reader.open(m_path).reset();
  const std::string in_documents = home.file("Documents/small.wpc");
  ASSERT_TRUE(std::filesystem::is_regular_file(in_documents));
  // Nothing may be left in the folder that took the cache's name, not even a temporary file.
  EXPECT_TRUE(std::filesystem::is_empty(cache_path()));

  auto file = reader.open(m_path);
  // The second opening finds the cache in Documents, although the place beside the dump is tried
  // first.
  EXPECT_NE(file->get_context().m_file_size, 0);
  EXPECT_EQ(file->get_table_names(), (std::vector<std::wstring>{L"A", L"B"}));
  EXPECT_TRUE(log.has_line("Failed to find file '" + cache_path() +
                           "', try to do this in user's home folder"));
  EXPECT_TRUE(log.has_line("Loading dump context from '" + in_documents + "'"));
  // The path is widened byte by byte, which gives the right text as long as the temporary folder's
  // path is plain ASCII.
  EXPECT_NE(std::find(shell.lines.begin(), shell.lines.end(),
                      L"Loading dump context from '" +
                          std::wstring(in_documents.begin(), in_documents.end()) + L"'\r\n"),
            shell.lines.end());
}

TEST_F(Cache, NoCacheForAnUnreadableDump) {
  const std::string missing = m_dir.file("missing.dmp");
  // Opening a missing dump must not throw, and must not leave a cache that a dump put there later
  // would meet.
  reader.open(missing).reset();
  EXPECT_FALSE(std::filesystem::exists(m_dir.file("missing.wpc")));
  const std::string empty = m_dir.file("empty.dmp");
  // An empty file can be opened but holds nothing to scan, so it gets no cache either.
  write_file(empty, "");
  reader.open(empty).reset();
  EXPECT_FALSE(std::filesystem::exists(m_dir.file("empty.wpc")));
}

// A large dump costs the same sample as any other, its first and last
// bytes among it.
TEST(DumpFingerprint, ALargeDumpIsSampled) {
  const std::string bytes = dumpgen::noise(4 * kMiB, 3);
  std::string changed = bytes;
  // Flips one bit of the very last byte, so a sample that stops short of the end would give the
  // same hash for both dumps.
  changed.back() ^= 1;
  const auto sample_hash = [](const std::string& dump) {
    dump_stream_buffer buffer(std::make_unique<dump_memory_source>(dump));
    const uint64_t hash =
        fingerprint_dump(buffer, static_cast<int64_t>(dump.size()), "").sample_hash;
    // 262144 of the 4194304 bytes, one sixteenth. A check for equality, so that reading more than
    // the sample fails as well.
    EXPECT_EQ(buffer.fetched_bytes(), 256u * 1024);
    return hash;
  };
  EXPECT_NE(sample_hash(bytes), sample_hash(changed));
}

// A classic dump of the tables ALPHA and the named one, each a row of one
// NUMBER column.
std::string two_tables_dump(const std::string& second, const std::string& id) {
  // The header, the column descriptors and the row all have to use the same form, so it is named
  // once.
  const auto form = dumpgen::export_form::v10;
  dumpgen::statement_writer writer(dumpgen::header_for(form));
  // ALPHA comes first in every dump made here, so two dumps differ in the name of the second table
  // and in the value of the rows.
  for (const std::string& table : {std::string("ALPHA"), second}) {
    writer.table_marker(table);
    writer.create_table(table, "\"ID\" NUMBER(10, 0)");
    dumpgen::insert_block(writer, table, "\"ID\"",
                          dumpgen::descriptor_block(form, {{dumpgen::desc_type::number, 22}}),
                          {dumpgen::row(form, {dumpgen::cell(dumpgen::oracle_number(id))})});
    writer.end_table();
  }
  writer.exit_trailer();
  return writer.bytes();
}

// The dump replaced by another of the same size whose tables lie where the
// first one's did: the cache of the first is not used, whether or not the
// replacement kept the first one's modification time.
TEST_F(Cache, ADumpReplacedByAnotherOfTheSameSizeIsScanned) {
  const std::string path = m_dir.file("replaced.dmp");
  // Both names have five letters and both values one digit, which keeps the size and every
  // position the same.
  const std::string first = two_tables_dump("BRAVO", "1");
  const std::string second = two_tables_dump("DELTA", "2");
  // With different sizes the size check alone would refuse the cache, and the test would say
  // nothing about the fingerprint.
  ASSERT_EQ(first.size(), second.size());
  // In the second round the time is the same as well, which leaves the sampled bytes as the one
  // thing that can give the replacement away.
  for (const bool same_time : {false, true}) {
    SCOPED_TRACE(same_time);
    // In the second round this replaces DELTA's dump, and the opening after it has to replace
    // DELTA's cache in turn.
    write_file(path, first);
    reader.open(path).reset();
    // Makes sure that there is a cache to refuse.
    ASSERT_TRUE(std::filesystem::is_regular_file(m_dir.file("replaced.wpc")));
    // Taken before the second dump is written, as that write changes the time.
    const auto first_time = std::filesystem::last_write_time(path);
    write_file(path, second);
    if (same_time) std::filesystem::last_write_time(path, first_time);

    auto file = reader.open(path);
    EXPECT_EQ(file->get_context().m_file_size, 0);
    EXPECT_EQ(file->get_table_names(), (std::vector<std::wstring>{L"ALPHA", L"DELTA"}));
    // The row is read too: the names alone would not show that the positions lead to the data of
    // the new dump, whose value is 2 and not 1.
    EXPECT_EQ(rows_test::read_rows(*file->get_table(L"DELTA", 0)),
              (std::vector<std::vector<std::string>>{{"2"}}));
    EXPECT_TRUE(errors.reports.empty());
  }
}

}  // namespace
