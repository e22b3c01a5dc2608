// What the descriptor block before a classic dump's rows says of each
// value of them, held against the column its CREATE TABLE statement defines.
//
// Both are written by the export from the same dictionary entry, so they
// agree in every sound dump: a character or RAW column is exactly as wide
// as its description says, and both name the same kind of type. Where they
// differ, one of them is damaged. The rows read the same either way, so
// damage to a description costs nothing; damage to the statement makes a
// column other than the one exported. A changed byte of the statement
// changes one digit of a width (or CLOB to BLOB), and bytes shifted put in
// or take out up to three; every other description still agrees. A
// changed description is told by an implausible value, or by a width that
// no such change of digits explains.
#pragma once

#include <cstdint>
#include <string>

class t_orcale_ftd;

// One value's description: its Oracle type number (ora_type_num), its
// width in bytes and, for text, the character set of its bytes (0 where
// the block does not say).
struct ora_value_description {
  uint16_t type = 0;
  uint16_t size = 0;
  uint16_t charset = 0;
  uint16_t form = 0;  // of a text: 1 the database's set, 2 the national one; 0 not said
  int64_t at = 0;     // where it stands in the dump
};

// Whether the export writes values of a type of this number.
bool ora_type_known(uint16_t type);

// The type whose layout a description has: its own where the export
// writes such a type, else that of the column it describes (null: not
// known), so that one damaged type does not shift the descriptions after
// it.
uint16_t ora_layout_type(uint16_t described_type, const t_orcale_ftd* column);

// Whether the export writes such a description: a type it knows, a width
// within Oracle's, and for a text whose set is told a form and a set that
// go together. Any other is damage of the description itself.
bool ora_description_plausible(const ora_value_description& described);

// How a column's definition and its description differ, each side in
// words that follow "is" ("a BLOB" and "a CLOB"; "60 bytes wide" and "20
// bytes wide"); both empty where they agree or cannot be compared.
struct ora_description_mismatch {
  std::string defined;
  std::string described;
  // Whether damage to the statement explains the difference: one decimal
  // digit of the width changed, or up to three put in or taken out at one
  // place, or another kind of LOB.
  bool statement_changed = false;
  bool empty() const { return defined.empty(); }
};

ora_description_mismatch ora_compare_description(const t_orcale_ftd& column,
                                                 const ora_value_description& described);
