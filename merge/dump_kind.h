// Telling a classic export dump from a Data Pump dump by its first bytes.
//
// Every part of a dump gets a header of the same size, so the kind of the
// first part decides how many bytes the merge skips in every later part.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>

enum class dump_kind {
  classic,
  data_pump,
  neither,
};

// Bytes before the data of every part of a dump of this kind.
constexpr size_t classic_header_size = 256;
constexpr size_t data_pump_header_size = 4096;
size_t header_size(dump_kind kind);

// At most this many leading bytes of a part are looked at to tell its kind.
constexpr size_t dump_kind_window = 4096;

// Matches the classic version tag "EXPORT:V" at `text`, followed by a number
// read the way scanf's "%02d" reads it (blanks skipped, then a sign and
// digits of at most two characters in all). The text ends at `end` or at
// its first NUL byte. Returns the number, or nothing when the letters or a
// digit are missing.
std::optional<int> match_version_tag(const char* text, const char* end);

// Whether the `count` bytes at `bytes` start with Data Pump's two version
// bytes: a first byte of at most 5 and a second of at most 3 taken as
// signed (missing bytes count as zero).
bool has_data_pump_magic(const char* bytes, size_t count);

// The kind of dump that starts the stream. Reads at most dump_kind_window
// bytes. A classic dump has a non-zero version tag at the start of one of
// the first five words after its first three bytes; a Data Pump dump has a
// first byte of at most 5 and a second byte of at most 3 taken as signed
// (missing bytes count as zero, so an empty stream is Data Pump).
dump_kind detect_dump_kind(std::istream& in);

// The kind of the dump file at `path`; a file that cannot be read counts
// as empty.
dump_kind detect_dump_kind(const char* path);
