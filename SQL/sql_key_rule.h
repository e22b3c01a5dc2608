// Whether the server can index a key: one rule for the keys a new table's
// statement writes and for the indexes its foreign keys need, on both
// destinations.
//
// A key is measured as the server measures it: each column by the type its
// definition writes, text in bytes of its character set (a character of
// utf8 takes 3, of utf8mb4 4, of a single-byte set 1), numbers and dates in
// their stored widths; the sum must stay within the storage engine's limit
// (3,072 bytes for InnoDB, 1,000 for MyISAM and the others), over at most
// 16 columns. A column whose type a key takes only in part (TEXT, BLOB,
// JSON, geometry) takes no key here: the statements never write a prefix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The most columns one key may have.
inline constexpr size_t sql_key_max_columns = 16;

// What one column takes in a key.
struct sql_key_part {
  bool whole = true;   // false: a key takes only a prefix of it
  uint64_t bytes = 0;  // of its value in a key
  std::wstring type;   // the type's name, for reports
};

// What the rule says of one key.
enum class sql_key_verdict { fits, too_many_columns, missing_column, needs_prefix, too_long };
struct sql_key_check {
  sql_key_verdict verdict = sql_key_verdict::fits;
  // Why the server cannot index it, as the end of a sentence for a report
  // ("column `T` is LONGTEXT, of which a key takes only a prefix");
  // empty when it fits.
  std::wstring reason;
};

// The key part of a column whose definition writes type_text ("VARCHAR(40)
// BINARY", "DECIMAL(10,2)", "DATETIME(6)"); a character type counts
// bytes_per_character for each character. fractional_temporals: the
// target stores DATETIME, TIMESTAMP and TIME in their 5.6.4 formats. A type
// name the rule does not know counts as 8 bytes.
sql_key_part sql_key_part_of(const std::wstring& type_text, uint32_t bytes_per_character,
                             bool fractional_temporals);

// The columns of one table the run creates, as keys see them.
class sql_key_rule {
 public:
  sql_key_rule() = default;
  explicit sql_key_rule(const std::wstring& storage_engine);

  void add_column(const std::wstring& name, sql_key_part part);

  // Whether the server can index a key over the columns (final names, in
  // key order; compared without regard to case, as the server does).
  sql_key_check check(const std::vector<std::wstring>& columns) const;
  // The most bytes one key may take in the table's storage engine.
  uint64_t byte_limit() const { return m_byte_limit; }

 private:
  std::map<std::wstring, sql_key_part> m_parts;
  uint64_t m_byte_limit = 0;
};
