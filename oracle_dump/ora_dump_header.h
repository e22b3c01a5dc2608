// What the first steps of opening a dump read from its header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "oracle_dump/ora_dump_charsets.h"
#include "oracle_dump/ora_dump_reader_th.h"

struct ora_dump_header {
  // No classic export version was found: the Data Pump opening takes over
  // (from offset 0) and the other fields keep their defaults.
  bool datapump = false;
  // The export version of a classic dump (7 and up; 8.1.6 gives 8).
  int version = 0;
  // The header token that gave the version, e.g. "EXPORT:V10.02.01".
  std::string version_text;
  // Where a word "EXPORT:V..." that names no version an export writes
  // begins (version_text holds it); -1 when the version word was sound.
  // Such a dump is refused: its version decides how every row is read.
  int64_t damaged_version_at = -1;
  // The two tokens after it without their marker characters: the exporting
  // user and the tablespace (in real dumps, the export mode).
  std::string user_name;
  std::string tablespace_name;
  // Decoding kinds of CHAR and NCHAR text (ora_dump_decoding).
  int char_set = cp_ansi;
  int nchar_set = cp_utf16;
  // 32 a single-file dump, 1 a first part, others later parts; -1 when the
  // version has no part flag (7 and lower).
  int part_flag = -1;
  // The stream position after the header; -1 when the stream failed.
  int64_t end_position = -1;
  // The file ends before the end of the header its first bytes begin.
  bool cut = false;
  // The row decoder chosen for the version.
  std::unique_ptr<ora_dump_reader_th> handler;
};
