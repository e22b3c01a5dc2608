// Oracle character-set ids, their names and the code pages behind them.
//
// Two constant tables give an id's name and a name's Windows code page;
// together they map an id to the code page that decodes its text. A few ids
// whose names no code page matches are mapped directly, because on this
// platform code page 0 means UTF-8, which would garble their text.
#pragma once

#include <map>
#include <string>

// The three ways dump text is decoded.
enum ora_dump_decoding : int {
  cp_ansi = 0,   // a code page: the reader's ANSI code page
  cp_utf8 = 1,   // UTF-8
  cp_utf16 = 2,  // big-endian UTF-16
};

class ora_dump_charsets {
 public:
  ora_dump_charsets() = default;

  // Fills both maps from the constant tables; a name or id met twice keeps
  // its first value.
  void init_cp_tables();

  // The code page of an Oracle character-set id; 0 when there is none.
  int get_code_page(int id) const;

  // How text of an id is decoded: 2000 is UTF-16, 871 and 873 are UTF-8,
  // everything else goes through a code page.
  static int decoding_of(int id);

  // The most bytes one character of the set takes: 1 for the single-byte
  // sets (Oracle numbers them below 800), 4 for any other or unknown id.
  static int max_bytes_per_character(int id);

  // Oracle's name of a common character set ("AL32UTF8"); null for other
  // ids.
  static const char* oracle_name(int id);

  const std::map<int, std::string>& ora_cp_table() const { return m_ora_cp_table; }
  const std::map<std::string, int>& ms_cp_table() const { return m_ms_cp_table; }

 private:
  std::map<int, std::string> m_ora_cp_table;
  std::map<std::string, int> m_ms_cp_table;
};
