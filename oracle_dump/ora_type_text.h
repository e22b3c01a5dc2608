// The type text of a classic dump's column ("NUMBER(10,2)", "VARCHAR2(30
// CHAR)", "TIMESTAMP (6)") as an internal type code, a VARTYPE, a size, a
// precision and a scale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/oleaut_types.h"

class ora_type_text {
 public:
  // The precision NUMBER(*,...) reads as; Oracle holds up to 38 digits
  // in such a column.
  static constexpr int32_t star_digits = 20;

  // The numbers between the first "(" and the first ")" after it, split at
  // commas; "*" reads as 20, anything else as the C library's atoi reads
  // it. False, with the list empty, when the text has no such parentheses.
  static bool get_typesize(const std::string& text, std::vector<int32_t>& numbers);

  // Parses a type text, case-insensitively: the first keyword of the type
  // table that occurs in the text decides. False when the keyword needs a
  // size the text does not give (CHAR, RAW ...), for VARCHAR (which has no
  // mapping), for a bare word that names no type (a damaged one; a type
  // named with its owner is an object type) and for a negative NUMBER
  // precision; the outputs not yet
  // written then keep their values. NUMBER and TIMESTAMP write scale and
  // precision; the other types leave them as they were. Integer NUMBERs
  // take the smallest integer type that holds every value of their
  // precision, up to 18 digits, and VT_DECIMAL from 19 to 65 digits.
  // NUMBER(*,0) becomes VT_I8; NUMBER columns without a precision (or
  // beyond 65 digits) become VT_I8 when num2bigint is set, VT_R8
  // otherwise.
  // Whether a character type's size counts characters: "(30 CHAR)", and
  // NCHAR and NVARCHAR2 always.
  static bool counts_characters(const std::string& text);

  static bool get_type(const std::string& text, int32_t& size, VARTYPE& vartype, int32_t& scale,
                       int32_t& precision, int32_t& ora_type, bool num2bigint);
};
