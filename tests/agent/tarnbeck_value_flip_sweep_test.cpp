// Copies of the classic real dumps below 2 MB with one byte of a row's
// value changed at random (fixed seed), each compared with the whole
// dump's script. The rows of the dump are walked here from their lengths,
// so that only bytes of values change and every row's framing stays
// sound: such a change may pass unseen when the value stays a value of
// its type, or cost that value (NULL) or its row (NOT NULL), with a
// report; it may never cost another row, and a value that is no valid
// encoding of its type (or text its character set cannot read) may never
// pass with exit 0. TARNBECK_VALUE_FLIP_CASES sets the number of copies (ten
// by default); TARNBECK_VALUE_FLIP_SHARD=k/n runs the k-th of every n of
// them. The figures by outcome are printed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/agent/flip_sweep_fixture.h"
#include "tests/agent/realdump_catalogue.h"
#include "tests/agent/tarnbeck_runner.h"
#include "tests/support/temp_dir.h"

namespace agent_test {
namespace {

const std::string kDumps = REALDUMPS_DIR;
constexpr uintmax_t kMaxDump = 2 * 1024 * 1024;
#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultCases = 3;
#else
constexpr int kDefaultCases = 10;
#endif

// Oracle's type words in a descriptor block.
constexpr uint16_t kVarchar2 = 1;
constexpr uint16_t kNumber = 2;
constexpr uint16_t kDate = 12;
constexpr uint16_t kRaw = 23;
constexpr uint16_t kChar = 96;
constexpr uint16_t kTimestamp = 180;

uint16_t le16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                     << 8);
}

// One value's bytes in the dump.
struct value_span {
  size_t at;
  uint16_t length;
  uint16_t type;
};

// The rows of the block from start: each value's span, when every row
// reads from its lengths up to the end marker FF FF and a line feed.
bool walk_rows(const std::string& bytes, size_t start, const std::vector<uint16_t>& types,
               std::vector<value_span>& values) {
  values.clear();
  size_t pos = start;
  size_t rows = 0;
  for (;;) {
    if (pos + 3 > bytes.size()) return false;
    if (le16(bytes, pos) == 0xFFFF) return rows > 0 && bytes[pos + 2] == '\n';
    for (const uint16_t type : types) {
      if (pos + 2 > bytes.size()) return false;
      const uint16_t word = le16(bytes, pos);
      pos += 2;
      if (word == 0xFFFE) continue;
      if (word == 0 || word >= 0x8000 || word > 4000) return false;
      if (pos + word > bytes.size()) return false;
      values.push_back({pos, word, type});
      pos += word;
    }
    if (pos + 2 <= bytes.size() && le16(bytes, pos) == 0) pos += 2;
    ++rows;
  }
}

// The values of every INSERT block whose columns are all of the plain
// types and whose rows the walk reads through.
std::vector<value_span> row_values(const std::string& bytes) {
  std::vector<value_span> all;
  const std::string insert = "INSERT INTO \"";
  for (size_t at = bytes.find(insert); at != std::string::npos; at = bytes.find(insert, at + 1)) {
    const size_t line_end = bytes.find('\n', at);
    if (line_end == std::string::npos) break;
    const std::string line = bytes.substr(at, line_end - at);
    size_t columns = 0;
    for (size_t i = 0; i + 1 < line.size(); ++i)
      if (line[i] == ':' && line[i + 1] >= '0' && line[i + 1] <= '9') ++columns;
    const size_t block = line_end + 1;
    if (columns == 0 || block + 2 + 8 * columns > bytes.size() || le16(bytes, block) != columns)
      continue;
    // A (type, size) pair per column; a text column's pair carries its
    // character set and form after it (versions 8 and later).
    std::vector<uint16_t> types;
    bool plain = true;
    size_t pos = block + 2;
    for (size_t k = 0; k < columns; ++k) {
      const uint16_t type = le16(bytes, pos);
      plain = plain && (type == kVarchar2 || type == kNumber || type == kDate || type == kRaw ||
                        type == kChar || type == kTimestamp);
      types.push_back(type);
      pos += type == kVarchar2 || type == kChar ? 8 : 4;
    }
    if (!plain) continue;
    // What follows the pairs differs by version: the first start from
    // which every row reads is the block's.
    std::vector<value_span> values;
    const size_t first = pos;
    for (size_t start = first; start <= first + 16; start += 2) {
      if (walk_rows(bytes, start, types, values)) {
        all.insert(all.end(), values.begin(), values.end());
        break;
      }
    }
  }
  return all;
}

// The Oracle id of the dump's CHAR set: two bytes after the header's fifth
// line, after the session's set.
int char_set_of(const std::string& bytes) {
  size_t at = 0;
  for (int line = 0; line < 5; ++line) {
    at = bytes.find('\n', at);
    if (at == std::string::npos) return 0;
    ++at;
  }
  if (at + 4 > bytes.size()) return 0;
  return static_cast<uint8_t>(bytes[at + 2]) << 8 | static_cast<uint8_t>(bytes[at + 3]);
}

bool valid_utf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<uint8_t>(text[i]);
    size_t more = 0;
    if (c < 0x80)
      more = 0;
    else if (c >= 0xC2 && c <= 0xDF)
      more = 1;
    else if (c >= 0xE0 && c <= 0xEF)
      more = 2;
    else if (c >= 0xF0 && c <= 0xF4)
      more = 3;
    else
      return false;
    if (i + more >= text.size() && more > 0) return false;
    for (size_t k = 1; k <= more; ++k)
      if ((static_cast<uint8_t>(text[i + k]) & 0xC0) != 0x80) return false;
    i += more + 1;
  }
  return true;
}

// Whether bytes are a NUMBER as Oracle writes one.
bool valid_number(const std::string& b) {
  const auto byte = [&](size_t i) { return static_cast<int>(static_cast<uint8_t>(b[i])); };
  if (b.size() == 1) return byte(0) == 0x80 || byte(0) == 0;
  if (b.size() == 2 && byte(0) == 0xFF && byte(1) == 0x65) return true;
  if (byte(0) == 0x80) return false;
  const bool negative = byte(0) < 0x80;
  size_t end = b.size();
  if (negative) {
    if (byte(end - 1) == 0x66)
      --end;
    else if (b.size() - 1 < 20)
      return false;
  }
  if (end < 2 || end - 1 > 20) return false;
  for (size_t i = 1; i < end; ++i) {
    const int digit = negative ? 101 - byte(i) : byte(i) - 1;
    if (digit < 0 || digit > 99) return false;
    if ((i == 1 || i == end - 1) && digit == 0) return false;
  }
  return true;
}

// Whether the calendar fields of a DATE (or a TIMESTAMP's first 7 bytes)
// are those of some date and time.
bool valid_date(const std::string& b) {
  if (b.size() < 7) return false;
  const auto byte = [&](size_t i) { return static_cast<int>(static_cast<uint8_t>(b[i])); };
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (byte(2) < 1 || byte(2) > 12 || byte(3) < 1 || byte(3) > kDays[byte(2) - 1]) return false;
  if (byte(4) < 1 || byte(4) > 24 || byte(5) < 1 || byte(5) > 60 || byte(6) < 1 || byte(6) > 60)
    return false;
  if (b.size() >= 11) {
    const uint32_t nanos = static_cast<uint32_t>(byte(7)) << 24 | byte(8) << 16 | byte(9) << 8 |
                           static_cast<uint32_t>(byte(10));
    if (nanos >= 1000000000u) return false;
  }
  return true;
}

// Whether a value's bytes are no valid encoding of its type, as far as
// this test can tell (text only in a UTF-8 dump).
bool invalid_encoding(const std::string& bytes, uint16_t type, bool utf8) {
  switch (type) {
    case kNumber:
      return !valid_number(bytes);
    case kDate:
    case kTimestamp:
      return !valid_date(bytes);
    case kVarchar2:
    case kChar:
      return utf8 && !valid_utf8(bytes);
    default:
      return false;
  }
}

// The VALUES rows of each table of a script, as lines.
std::map<std::string, std::multiset<std::string>> rows_by_table(const std::string& script) {
  std::map<std::string, std::multiset<std::string>> tables;
  std::istringstream lines(script);
  std::string line;
  std::string table;
  while (std::getline(lines, line)) {
    if (line.rfind("INSERT INTO `", 0) == 0) {
      const size_t close = line.find('`', 13);
      table = line.substr(13, close - 13);
      const size_t values = line.find("VALUES");
      if (values != std::string::npos) tables[table].insert(line.substr(values));
      continue;
    }
    if (line.rfind("VALUES (", 0) == 0 || line.rfind("(", 0) == 0) tables[table].insert(line);
  }
  return tables;
}

// How many rows of the whole script the other lacks or holds otherwise.
size_t rows_differing(const std::string& whole, const std::string& other) {
  const auto a = rows_by_table(whole);
  const auto b = rows_by_table(other);
  size_t count = 0;
  for (const auto& [table, rows] : a) {
    const auto found = b.find(table);
    std::multiset<std::string> rest =
        found == b.end() ? std::multiset<std::string>() : found->second;
    for (const std::string& row : rows) {
      const auto match = rest.find(row);
      if (match == rest.end())
        ++count;
      else
        rest.erase(match);
    }
  }
  return count;
}

struct whole_dump {
  std::string name;
  std::string bytes;
  std::vector<value_span> values;
  bool utf8 = false;
  std::string script;
  bool converted = false;
};

class ValueFlipSweep : public flip_sweep_fixture {
 protected:
  ValueFlipSweep() : flip_sweep_fixture("value flip sweep") {}
};

TEST_F(ValueFlipSweep, AChangedValueCostsAtMostItsRow) {
  const char* asked = std::getenv("TARNBECK_VALUE_FLIP_CASES");
  const int cases = asked != nullptr ? std::atoi(asked) : kDefaultCases;
  int shard = 0;
  int shards = 1;
  if (const char* part = std::getenv("TARNBECK_VALUE_FLIP_SHARD"))
    if (std::sscanf(part, "%d/%d", &shard, &shards) != 2 || shards < 1) shards = 1;
  std::vector<whole_dump> dumps;
  for (const std::string& name : catalogued_dumps(kDumps)) {
    const std::string path = kDumps + "/" + name;
    if (std::filesystem::file_size(path) >= kMaxDump) continue;
    whole_dump dump{name, test_support::read_file(path), {}, false, "", false};
    if (dump.bytes.find("EXPORT:V07") < 16) continue;  // pairs without character sets
    dump.values = row_values(dump.bytes);
    if (dump.values.empty()) continue;  // Data Pump, or rows of other types
    const int set = char_set_of(dump.bytes);
    dump.utf8 = set == 871 || set == 873;
    dumps.push_back(std::move(dump));
  }
  ASSERT_FALSE(dumps.empty());

  std::mt19937_64 random(20261214);
  std::map<std::string, int> outcomes;
  for (int i = 0; i < cases; ++i) {
    whole_dump& dump = dumps[random() % dumps.size()];
    const value_span& value = dump.values[random() % dump.values.size()];
    const size_t at = value.at + random() % value.length;
    const auto mask = static_cast<char>(1 + random() % 255);
    if (i % shards != shard) continue;
    if (!dump.converted) {
      const run_result whole = convert(dump.bytes, dump.script);
      ASSERT_NE(whole.exit_code, 255) << dump.name << ": " << whole.err;
      dump.converted = true;
    }
    std::string bytes = dump.bytes;
    bytes[at] = static_cast<char>(bytes[at] ^ mask);
    const bool invalid =
        invalid_encoding(bytes.substr(value.at, value.length), value.type, dump.utf8);
    std::string script;
    const run_result run = convert(bytes, script);
    const std::string where = dump.name + " byte " + std::to_string(at) + " ^ " +
                              std::to_string(static_cast<unsigned char>(mask));
    ASSERT_FALSE(run.timed_out) << where;
    ASSERT_NE(run.exit_code, 255) << where << ": " << run.err;
    const size_t differing = rows_differing(dump.script, script);
    std::string outcome;
    if (differing > 1) {
      outcome = "rows lost beyond the damaged row";
      ADD_FAILURE() << where << ": " << differing << " rows differ\n" << run.err;
    } else if (run.exit_code == 0 && differing == 0) {
      outcome = "identical";
    } else if (run.exit_code == 0 && invalid) {
      outcome = "changed value with exit 0, invalid encoding";
      ADD_FAILURE() << where << ": an invalid value passed with exit 0";
    } else if (run.exit_code == 0) {
      outcome = "value changed within its type and range";
    } else {
      outcome = "reported: value NULLed, row refused or text with invalid bytes";
    }
    ++outcomes[outcome];
  }
  std::cout << "[ value flip sweep ] " << cases << " cases over " << dumps.size() << " dumps;";
  for (const auto& [outcome, count] : outcomes) std::cout << " " << outcome << ": " << count << ";";
  std::cout << "\n";
}

}  // namespace
}  // namespace agent_test
