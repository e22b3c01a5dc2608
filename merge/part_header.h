// What ties the parts of one export together, read from a part's header.
//
// Oracle starts every part of a multi-file dump with a header of the same
// export: the same version, user, mode and character sets (a Data Pump
// job also has its name and its GUID there) and the part's own number.
// The merge compares each part's header with the first part's, so that a
// stray file, a part of another export, a repeated part or parts given out
// of order are refused instead of joined into a dump that then converts
// with tables missing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "merge/dump_kind.h"

// One stretch of header bytes that all parts of an export share.
struct header_field {
  const char* name;  // as a message names it, e.g. "user"
  std::string bytes;
  std::string shown;  // the value as a message shows it, e.g. "SCOTT"
};

struct part_header {
  // The shared fields, in an order fixed by the kind of dump.
  std::vector<header_field> identity;
  // The part's number, 1 for the first part; nothing for a classic header
  // before version 8, which carries none.
  std::optional<unsigned> number;
};

// Reads the header that starts the `count` bytes at `bytes`, the beginning
// of a part. Nothing when they hold no complete header of `kind`.
std::optional<part_header> read_part_header(dump_kind kind, const char* bytes, size_t count);

// The first field in which `a` and `b` differ (its index in `a`'s fields,
// or the size of `a`'s fields when `b` has more), or nothing when they
// belong to the same export.
std::optional<size_t> differing_field(const part_header& a, const part_header& b);

// "user SCOTT": a field's name and value for a message; "no user" for an
// index past the fields.
std::string field_text(const part_header& header, size_t index, const char* name);
