// One part of a dump, opened for reading.
//
// The part's size is taken once, when it is opened, and everything after
// is bounded by that size: a part that shrinks while it is read is an
// error, and bytes that a growing part gains are not copied. Only a regular
// file opens: a named pipe or a device put in its place after it was looked
// at is refused, never waited for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class part_file {
 public:
  part_file() = default;
  ~part_file();
  part_file(const part_file&) = delete;
  part_file& operator=(const part_file&) = delete;

  // Opens the part and measures it. False when it cannot be opened or is
  // no regular file; throws tk_exception (the system's text) when it cannot
  // be measured.
  bool open(const std::string& path);

  // The size measured by open.
  uint64_t size() const { return m_size; }

  // The offset of the first non-zero byte at or after `from`, or size()
  // when there is none.
  uint64_t first_non_zero(uint64_t from);

  // The first min(limit, size()) bytes; afterwards at offset 0.
  std::string head(size_t limit);

  // Moves to an offset of at most size().
  void seek(uint64_t offset);

  // Reads exactly `count` bytes; throws tk_exception with the system's text
  // when fewer arrive (ENODATA when the part has become shorter).
  void read_exact(char* buffer, size_t count);

 private:
  std::FILE* m_file = nullptr;
  uint64_t m_size = 0;
};
