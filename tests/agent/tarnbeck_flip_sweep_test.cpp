// Copies of the real dumps below 2 MB with one byte changed at random, a
// block zeroed, a byte of a Data Pump metadata block changed, 1 to 3 bytes
// inserted or removed (a shift), a block repeated, two bytes of one row
// changed, or two neighbouring blocks swapped (a fixed seed, which
// TARNBECK_FLIP_SEED may change for a look at other damage): a run that
// ends with 0 must have written what the whole dump gives but for values
// changed within their columns, which no check of the format can see (a
// date column that such a value gives a time of day becomes DATETIME). A
// run that ends with 1 must name every table whose script changed beyond
// such values (or its changed key or index). TARNBECK_FLIP_CASES sets the
// number of copies (a few dozen by default); TARNBECK_FLIP_SHARD=k/n runs
// the k-th of every n of them, so that n processes share a large run. The
// figures by kind are printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/agent/flip_sweep_fixture.h"
#include "tests/agent/realdump_catalogue.h"
#include "tests/agent/script_diff.h"
#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/temp_dir.h"

namespace agent_test {
namespace {

const std::string kDumps = REALDUMPS_DIR;
constexpr uintmax_t kMaxDump = 2 * 1024 * 1024;
#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultCases = 7;
#else
constexpr int kDefaultCases = 49;
#endif

class FlipSweep : public flip_sweep_fixture {
 protected:
  FlipSweep() : flip_sweep_fixture("flip sweep") {}
};

struct whole_dump {
  std::string name;
  std::string bytes;
  std::string script;  // converted when a changed copy first needs it
  bool converted = false;
  std::string err;  // the whole dump's reports
  int exit_code = 0;
};

// The damage done to a copy: one byte changed anywhere, a block of 16 to
// 512 bytes zeroed, one byte changed inside a Data Pump metadata block, 1
// to 3 bytes inserted or removed, a block of 16 to 512 bytes repeated right
// after itself, two bytes at most 40 apart changed inside a classic dump's
// rows, or two neighbouring blocks of 16 to 256 bytes swapped.
enum class damage_kind { flip, zeroed, pump_xml, shift, repeated, two_flips, swapped };
constexpr int kKinds = 7;

const char* kind_name(damage_kind kind) {
  switch (kind) {
    case damage_kind::flip:
      return "flip";
    case damage_kind::zeroed:
      return "zeroed block";
    case damage_kind::pump_xml:
      return "pump xml flip";
    case damage_kind::shift:
      return "shift";
    case damage_kind::repeated:
      return "repeated block";
    case damage_kind::two_flips:
      return "two flips in a row";
    case damage_kind::swapped:
      return "swapped blocks";
  }
  return "";
}

// [start, end) of every metadata block of a Data Pump dump; none for a
// classic one.
std::vector<std::pair<size_t, size_t>> pump_blocks(const std::string& bytes) {
  std::vector<std::pair<size_t, size_t>> blocks;
  if (bytes.compare(3, 7, "EXPORT:") == 0) return blocks;
  for (size_t at = bytes.find("<?xml version"); at != std::string::npos;
       at = bytes.find("<?xml version", at + 1)) {
    const size_t end = bytes.find("</ROW></ROWSET>", at);
    if (end != std::string::npos) blocks.emplace_back(at, end);
  }
  return blocks;
}

// Where the end lines of a classic dump end; npos for other dumps.
size_t content_end(const std::string& bytes) {
  if (bytes.compare(3, 7, "EXPORT:") != 0) return std::string::npos;
  const size_t end = bytes.rfind("EXIT\nEXIT\n");
  return end == std::string::npos ? end : end + 10;
}

// [start, end) of the rows of every INSERT statement of a classic dump:
// from the line after the statement to its end-of-rows marker.
std::vector<std::pair<size_t, size_t>> row_blocks(const std::string& bytes) {
  std::vector<std::pair<size_t, size_t>> blocks;
  for (size_t at = bytes.find("\nINSERT INTO "); at != std::string::npos;
       at = bytes.find("\nINSERT INTO ", at + 1)) {
    const size_t rows = bytes.find('\n', at + 1);
    const size_t end = rows == std::string::npos ? rows : bytes.find("\xFF\xFF\n", rows);
    if (end != std::string::npos && end > rows + 1) blocks.emplace_back(rows + 1, end);
  }
  return blocks;
}

// Applies the damage of kind at offset at (length: the block, the shift,
// or the distance of the second flip), with mask for the changed bytes;
// a shift inserts bytes of the mask when odd and removes bytes when even.
void damage(std::string& bytes, damage_kind kind, size_t at, size_t length, char mask) {
  const auto offset = [&](size_t value) {
    return bytes.begin() + static_cast<std::ptrdiff_t>(value);
  };
  switch (kind) {
    case damage_kind::zeroed:
      std::fill_n(offset(at), std::min(length, bytes.size() - at), '\0');
      return;
    case damage_kind::shift:
      if (mask & 1)
        bytes.insert(at, length, mask);
      else
        bytes.erase(at, std::min(length, bytes.size() - at));
      return;
    case damage_kind::repeated:
      bytes.insert(at, bytes.substr(at, length));
      return;
    case damage_kind::swapped:
      if (at + 2 * length <= bytes.size())
        std::rotate(offset(at), offset(at + length), offset(at + 2 * length));
      return;
    case damage_kind::two_flips:
      if (at + length < bytes.size())
        bytes[at + length] = static_cast<char>(bytes[at + length] ^ mask);
      [[fallthrough]];
    case damage_kind::flip:
    case damage_kind::pump_xml:
      bytes[at] = static_cast<char>(bytes[at] ^ mask);
      return;
  }
}

// Reports with every run of digits made one "#".
std::string without_numbers(const std::string& reports) {
  static const std::regex kNumber("[0-9]+");
  return std::regex_replace(reports, kNumber, "#");
}

struct kind_figures {
  int cases = 0;
  std::map<int, int> exits;
  std::map<std::string, int> silent;  // changes of runs that exit 0
  int after_end = 0;                  // damage after the end lines
  int lost_after_end = 0;             // ... that changed the run's result
  int alarms = 0;                     // exit 1 with the whole dump's script
  int unnamed = 0;                    // tables changed with exit 1, not named
};

TEST_F(FlipSweep, NoChangeButAValueWithinItsColumnPassesWithoutAWord) {
  const char* asked = std::getenv("TARNBECK_FLIP_CASES");
  const int cases = asked != nullptr ? std::atoi(asked) : kDefaultCases;
  int shard = 0;
  int shards = 1;
  if (const char* part = std::getenv("TARNBECK_FLIP_SHARD"))
    if (std::sscanf(part, "%d/%d", &shard, &shards) != 2 || shards < 1) shards = 1;
  std::vector<whole_dump> dumps;
  std::vector<size_t> pumps;  // the Data Pump dumps among them
  for (const std::string& name : catalogued_dumps(kDumps)) {
    const std::string path = kDumps + "/" + name;
    if (std::filesystem::file_size(path) >= kMaxDump) continue;
    dumps.push_back({name, test_support::read_file(path), "", false, "", 0});
    if (!pump_blocks(dumps.back().bytes).empty()) pumps.push_back(dumps.size() - 1);
  }
  ASSERT_FALSE(dumps.empty());

  const char* seed = std::getenv("TARNBECK_FLIP_SEED");
  std::mt19937_64 random(seed != nullptr ? std::strtoull(seed, nullptr, 10) : 20261214);
  std::map<damage_kind, kind_figures> figures;
  for (int i = 0; i < cases; ++i) {
    const auto kind = static_cast<damage_kind>(i % kKinds);
    whole_dump& dump = kind == damage_kind::pump_xml && !pumps.empty()
                           ? dumps[pumps[random() % pumps.size()]]
                           : dumps[random() % dumps.size()];
    size_t at = random() % dump.bytes.size();
    size_t length = 1;
    if (kind == damage_kind::zeroed || kind == damage_kind::repeated) length = 16 + random() % 497;
    if (kind == damage_kind::swapped) length = 16 + random() % 241;
    if (kind == damage_kind::shift) length = 1 + random() % 3;
    if (kind == damage_kind::two_flips) length = 1 + random() % 40;
    if (kind == damage_kind::pump_xml) {
      const auto blocks = pump_blocks(dump.bytes);
      const auto& [start, end] = blocks[random() % blocks.size()];
      at = start + random() % (end - start);
    }
    if (kind == damage_kind::two_flips) {
      const auto blocks = row_blocks(dump.bytes);
      if (!blocks.empty()) {
        const auto& [start, end] = blocks[random() % blocks.size()];
        at = start + random() % (end - start);
      }
    }
    const auto mask = static_cast<char>(1 + random() % 255);
    if (i % shards != shard) continue;
    std::string bytes = dump.bytes;
    length = std::min(length, bytes.size() - at);
    damage(bytes, kind, at, length, mask);
    if (bytes == dump.bytes) continue;
    kind_figures& figure = figures[kind];
    ++figure.cases;
    std::string script;
    const run_result run = convert(bytes, script);
    const std::string where = dump.name + " " + kind_name(kind) + " at byte " + std::to_string(at) +
                              " (" + std::to_string(length) + ", ^ " +
                              std::to_string(static_cast<unsigned char>(mask)) + ")";
    ASSERT_FALSE(run.timed_out) << where;
    ++figure.exits[run.exit_code];
    // One damaged metadata block costs what it describes, not the run.
    if (kind == damage_kind::pump_xml) {
      EXPECT_NE(run.exit_code, 255) << where << ": " << run.err;
    }
    if (run.exit_code == 255) continue;
    if (!dump.converted) {
      std::string whole_script;
      const run_result whole = convert(dump.bytes, whole_script);
      ASSERT_NE(whole.exit_code, 255) << dump.name << ": " << whole.err;
      dump.script = whole_script;
      dump.converted = true;
      dump.err = whole.err;
      dump.exit_code = whole.exit_code;
    }
    // The content of a classic dump ends with its end lines: what follows
    // is filler, whose damage costs nothing.
    const size_t end = content_end(dump.bytes);
    if (end != std::string::npos && at >= end) {
      ++figure.after_end;
      if (run.exit_code != dump.exit_code || run.err != dump.err) ++figure.lost_after_end;
      EXPECT_EQ(run.err, dump.err) << where;
      EXPECT_EQ(run.exit_code, dump.exit_code) << where;
    }
    if (run.exit_code != 0) {
      // Every table the damage changed is named, or its key or index.
      for (const changed_table& changed : changed_tables(dump.script, script)) {
        const bool named =
            std::any_of(changed.names.begin(), changed.names.end(),
                        [&](const std::string& name) { return names_object(run.err, name); });
        if (!named) ++figure.unnamed;
        EXPECT_TRUE(named) << where << ": table " << changed.table
                           << " changed without being named: " << run.err;
      }
      // A loss reported beyond the whole dump's, with its script: an alarm
      // where nothing was lost. Bytes put in or taken out move the offsets
      // of the whole dump's own reports, which are no more than before.
      if (script == dump.script &&
          (dump.exit_code == 0 || without_numbers(run.err) != without_numbers(dump.err))) {
        ++figure.alarms;
        std::string reports = run.err;
        std::replace(reports.begin(), reports.end(), '\n', ' ');
        std::cout << "[ flip ] " << where << ": exit 1, nothing lost: " << reports << "\n";
      }
      continue;
    }
    const script_change change = classify_change(dump.script, script);
    ++figure.silent[change_name(change)];
    // Whole statements wiped out by a zeroed block are told by the place
    // where they stood.
    EXPECT_NE(change, script_change::rows_lost) << where;
    EXPECT_NE(change, script_change::rows_added) << where;
    EXPECT_NE(change, script_change::not_null_lost) << where;
    EXPECT_NE(change, script_change::key_lost) << where;
    EXPECT_NE(change, script_change::definition) << where;
    if (change != script_change::none && change != script_change::value_changed)
      std::cout << "[ flip ] " << where << ": exit 0, " << change_name(change) << "\n";
  }
  for (const auto& [kind, figure] : figures) {
    std::cout << "[ flip sweep ] " << kind_name(kind) << ": " << figure.cases << " cases;";
    for (const auto& [code, count] : figure.exits)
      std::cout << " exit " << code << ": " << count << ";";
    std::cout << " exit 0 by change:";
    for (const auto& [change, count] : figure.silent)
      std::cout << " " << change << ": " << count << ";";
    std::cout << " exit 1 with nothing lost: " << figure.alarms
              << "; changed tables not named: " << figure.unnamed
              << "; after the end lines: " << figure.after_end
              << ", of which reported: " << figure.lost_after_end << "\n";
  }
}

}  // namespace
}  // namespace agent_test
