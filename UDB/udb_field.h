// One cell of a row: a named value with the declared size of its column.
//
// Rows read from a dump and rows written to a destination are made of these.
// The field is an ole_variant itself, so it converts and prints
// like any value; the name ties it to a column of the table's schema.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "values/ole_variant.h"

class udb_field : public ole_variant {
 public:
  // VT_EMPTY, no name, size 0.
  udb_field();
  // A copy of the value under a name. The two flags are carried along
  // unread; every caller passes false.
  udb_field(const std::wstring& name, uint32_t size, const ole_variant& value, bool flag1 = false,
            bool flag2 = false);
  // The same, taking the value over instead of copying it.
  udb_field(const std::wstring& name, uint32_t size, ole_variant&& value);
  udb_field(const udb_field& that);
  udb_field& operator=(const udb_field& that) = default;
  ~udb_field() override = default;

  // The value's VARTYPE. Virtual here so that a derived field may report
  // another type to the writers.
  virtual VARTYPE get_type() const;
  // Bytes the value takes: the element count of a one-dimensional array
  // (VT_SAFEARRAY, VT_BLOB, VT_ARRAY|VT_UI1), the UTF-16 length of a text,
  // otherwise the declared size.
  uint32_t get_size() const;

  const std::wstring& get_name() const { return name; }
  std::wstring& get_name() { return name; }

  // Back to the state of the empty constructor, every value slot included.
  void clear();

  uint32_t size = 0;  // declared size of the column
  std::wstring name;  // column name
  bool b_flag1 = false;
  bool b_flag2 = false;
};

// Whether two field names are the same text, compared in place a 64-bit
// word at a time: names are short and equal on nearly every row, where a
// library call per pair costs more than the comparison.
inline bool udb_same_name(const std::wstring& a, const std::wstring& b) {
  const size_t length = a.size();
  if (length != b.size()) return false;
  constexpr size_t kPerWord = sizeof(uint64_t) / sizeof(wchar_t);
  const wchar_t* x = a.data();
  const wchar_t* y = b.data();
  size_t i = 0;
  for (; i + kPerWord <= length; i += kPerWord) {
    uint64_t x_word = 0;
    uint64_t y_word = 0;
    std::memcpy(&x_word, x + i, sizeof x_word);
    std::memcpy(&y_word, y + i, sizeof y_word);
    if (x_word != y_word) return false;
  }
  for (; i < length; ++i) {
    if (x[i] != y[i]) return false;
  }
  return true;
}
