// The version word of a classic export header ("EXPORT:V11.02.00").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Whether a header word begins as a version word does: "EXPORT:V".
bool is_export_version_word(std::string_view word);

// The major version a version word names when it is one an export writes:
// "EXPORT:V", then major, minor and patch release of two digits each,
// separated by points, then at most one capital letter ("V08.01.06F"), of
// a release that shipped the export utility. 0 for any other word: a
// damaged digit ("V1a.02.00") names no version and must not be read as
// version 1.
int export_version_of_word(std::string_view word);

// The most characters a name may have in the release a version word names:
// 30 before 12.2, 128 from it on (and for a word that names no release).
size_t export_longest_name(std::string_view word);

// The word as a report quotes it: bytes outside printable ASCII as \xNN.
std::string quoted_header_word(std::string_view word);
