// The cell value of the whole system.
//
// Every value a dump reader decodes, a record field or a column default
// holds, the type mapping converts and the MySQL side writes is one
// ole_variant: an OLE VARIANT (a VARTYPE tag and a value) plus two 64-bit
// slots and a date for the types the VARIANT part does not hold itself
// (VT_I8 in i8, VT_UI8 in ui8, VT_DATE in date).
//
// Binary values are one-dimensional byte arrays tagged VT_ARRAY|VT_UI1
// (0x2011, the tag every array made here gets) or VT_BLOB (0x41, the tag of
// binary columns); every reader accepts both. Narrow text handed in is
// UTF-8; narrow text handed out is in the process ANSI code page.
//
// Copies are deep. A value belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "TK/tk_log.h"
#include "platform/oleaut.h"
#include "values/ole_date.h"

class ole_variant {
 public:
  // Texts and arrays longer than this are never turned into text whole:
  // the text forms and the binary-to-text conversion read only this many
  // bytes of an array. Streaming (get_at) is not capped.
  static constexpr uint32_t binary_text_cap = 120000000;

  int64_t i8;     // the value of VT_I8; 0 after construction otherwise
  uint64_t ui8;   // the value of VT_UI8; 0 after construction otherwise
  ole_date date;  // the value of VT_DATE; invalid otherwise
  VARIANT src;    // the tag and, for every other type, the value

  // --- Construction (ole_variant.cpp) -------------------------------------

  // VT_EMPTY.
  ole_variant();
  // A deep copy. The slots the source's tag does not use start fresh.
  ole_variant(const ole_variant& that);
  // Takes the content; the source is left VT_EMPTY.
  ole_variant(ole_variant&& that) noexcept;
  // VT_DATE. src also gets the OLE date number when the fields have one.
  ole_variant(const SYSTEMTIME& time);
  ole_variant(const ole_date& value);
  ole_variant(const DECIMAL& value);  // VT_DECIMAL
  ole_variant(CY value);              // VT_CY
  // VT_BSTR from UTF-8 text (embedded zero bytes included).
  ole_variant(const std::string& utf8);
  ole_variant(const char* utf8);  // up to its first zero byte; keeps literals off bool
  // VT_BSTR from wide text, its whole length.
  ole_variant(const std::wstring& text);
  // The same, taking the text over instead of copying it.
  ole_variant(std::wstring&& text);
  // VT_BSTR from a zero-terminated wide text (a BSTR).
  ole_variant(const wchar_t* text);
  // VT_ARRAY|VT_UI1 holding the bytes; an empty vector gives VT_EMPTY.
  ole_variant(const std::vector<uint8_t>& bytes);
  // VT_ARRAY|VT_UI1 of size bytes copied from data; size 0 gives VT_EMPTY.
  // Null data with a non-zero size is an internal error.
  ole_variant(unsigned size, const uint8_t* data);
  ole_variant(bool value);                // VT_BOOL, -1 or 0
  ole_variant(char value);                // VT_I1
  ole_variant(signed char value);         // VT_I1
  ole_variant(unsigned char value);       // VT_UI1
  ole_variant(short value);               // VT_I2
  ole_variant(unsigned short value);      // VT_UI2
  ole_variant(int value);                 // VT_I4
  ole_variant(unsigned int value);        // VT_UI4
  ole_variant(long value);                // VT_I8 (64 bits here)
  ole_variant(long long value);           // VT_I8
  ole_variant(unsigned long value);       // VT_UI8
  ole_variant(unsigned long long value);  // VT_UI8
  ole_variant(float value);               // VT_R4
  ole_variant(double value);              // VT_R8

  virtual ~ole_variant();

  // Replaces src with a deep copy of the source's. The 64-bit slots and the
  // date are copied only when the source's tag uses them; otherwise they
  // keep what this value held. Assigning a value to itself changes nothing.
  ole_variant& operator=(const ole_variant& that);
  // VT_BSTR from UTF-8 text up to its first zero byte.
  ole_variant& operator=(const std::string& utf8);
  // VT_BSTR from wide text, its whole length.
  ole_variant& operator=(const std::wstring& text);
  // VT_BSTR from the text of a BSTR up to its first zero character.
  ole_variant& operator=(const BSTR& text);
  // Binary, as attach_binary.
  ole_variant& operator=(const std::vector<uint8_t>& bytes);

  // The tag of src.
  VARTYPE get_type() const;

  // --- Replacing the value in place ---------------------------------------

  // Each makes the value exactly what the matching constructor makes, in
  // this value's own memory: for readers that refill the same fields row
  // after row. A text the value held is dropped.
  void assign_empty();
  void assign_int(int value);
  void assign_decimal(const DECIMAL& value);
  void assign_date(const ole_date& value);
  // As ole_variant(std::wstring&&).
  void assign_text(std::wstring&& text);

  // --- Text and binary storage (ole_variant_storage.cpp) ------------------

  // Makes the value VT_BSTR holding the UTF-8 text (undecodable bytes
  // become U+FFFD).
  void attach_string(const std::string& utf8);
  // Makes the value VT_BSTR holding the whole wide text.
  void attach_wstring(const std::wstring& text);
  // Makes the value a byte array holding the bytes. An empty vector changes
  // nothing. A one-dimensional VT_BLOB array stays VT_BLOB; anything else
  // becomes VT_ARRAY|VT_UI1.
  void attach_binary(const std::vector<uint8_t>& bytes);
  // As attach_binary for count bytes at data.
  void attach_bytes(const uint8_t* data, size_t count);
  // Makes the value a byte array of size bytes: a one-dimensional
  // VT_ARRAY|VT_UI1 or VT_BLOB array is resized (new bytes are zero),
  // anything else is replaced by a zeroed VT_ARRAY|VT_UI1 array with lower
  // bound 0. An array that cannot be made (out of memory, or more than
  // 2^31 bytes) is an internal error: callers bound sizes read from input.
  void allocate_safe_array(unsigned size);
  // Element count of a one-dimensional array; 0 for a null array, another
  // shape or an upper bound below the lower bound.
  static unsigned get_safe_array_size(const SAFEARRAY* array);

  // The raw bytes of a text or binary value: *out points at them and the
  // result counts them. Text is converted to the ANSI code page into
  // holder, which owns the bytes (*out points into it); a binary value
  // hands out a pointer into its own array, valid while the value is
  // neither changed nor destroyed. 0 (out untouched) for VT_EMPTY and
  // VT_NULL and when the text cannot be converted; any other tag is an
  // internal error.
  size_t get_bytes(const uint8_t** out, std::string& holder) const;

  // One chunk of a text or binary value, for streaming large values. Text:
  // characters [pos, pos + length) of the text up to its first zero
  // character, converted to the ANSI code page into out; the result is the
  // byte length of out. Binary: bytes [pos, pos + length), written to out
  // as upper-case hexadecimal (two digits a byte, no prefix); the result is
  // the number of bytes taken. 0 when pos is at or past the end, for other
  // tags and when the text cannot be converted. A caller streams a value
  // by advancing pos by length until the result is 0.
  size_t get_at(std::string& out, size_t pos, size_t length) const;

  // --- Conversions (ole_variant_change_type.cpp) ---------------------------

  // Converts the value in place to new_type. Throws ole_cast_exception when
  // the value cannot be converted or would not keep its value; the value
  // is then left as it was. Some pairs leave the value unchanged without
  // an error (from VT_EMPTY or VT_NULL, between binary tags, most sources
  // of the narrow integer types).
  void change_type(VARTYPE new_type);

  // --- Values from text (ole_variant_from_string.cpp) ----------------------

  // The value of type vt that a UTF-8 text denotes, parsed as the C library
  // would (numbers up to the first other character, integers saturating).
  // The empty text gives VT_EMPTY except for VT_BSTR. Binary tags read
  // hexadecimal ("0x" or "\x" prefix optional); a malformed one gives
  // VT_EMPTY. Throws ole_type_exception for a type it cannot make.
  static ole_variant from_string(const std::string& text, VARTYPE vt);
  // As from_string for wide text; VT_BSTR keeps the text up to its first
  // zero character.
  static ole_variant from_wstring(const std::wstring& text, VARTYPE vt);

  // --- Readers and text forms (ole_variant_text.cpp) -----------------------

  // The value as a number; they never change the value. A float that does
  // not fit reads as 0 in to_long and to_i8; the currency and DECIMAL
  // readers give 0 when the OLE conversion fails. to_float and to_double
  // of a tag they do not read (text, dates, binary ...) are internal
  // errors.
  bool to_bool() const;
  int32_t to_long() const;
  int64_t to_i8() const;
  float to_float() const;
  double to_double() const;
  // The text form the MySQL side writes: decimal integers, "%.6e" / "%.16e"
  // floats ("nan", "inf", "-inf" for the special values), currency and
  // DECIMAL in plain form with '.', dates as ole_date::to_string(6), text
  // in the ANSI code page, booleans "1" / "0", binary "0x" and upper-case
  // hexadecimal; the empty text for everything else.
  virtual std::string to_string() const;
  // As to_string in wide characters; a text is returned as it is held, up
  // to its first zero character. The other forms are to_string's, so a
  // derived value that overrides to_string changes both.
  virtual std::wstring to_wstring() const;

 private:
  // A scalar held in slot (of src, or of this value for VT_I8 and VT_UI8)
  // under the tag vt (ole_variant.cpp).
  template <typename Owner, typename Slot, typename Value>
  ole_variant(VARTYPE vt, Slot Owner::*slot, const Value& value);

  void initialize();
  // Makes the value VT_DATE holding value; src gets its OLE date number.
  void set_date(const ole_date& value);
  // Copies the slot of a VT_I8, VT_UI8 or VT_DATE source after src was
  // copied (by the copy constructor or by assignment).
  void copy_special_slots(const ole_variant& that, bool constructing);
  // Makes the value VT_BSTR holding text.
  void set_text(BSTR text);
};

/* The constructors every cell value passes through are inline. */

// Only constructors call this, so date is already the invalid default and
// src a fresh VT_EMPTY.
inline void ole_variant::initialize() {
  tk_log_message(tk_log_detail, "ole_variant::initialize");
  i8 = 0;
  ui8 = 0;
  tk_log_message(tk_log_detail, "src.vt=%d", src.vt);
}

inline ole_variant::ole_variant() : i8(0), ui8(0) {
  tk_log_message(tk_log_detail, "ole_variant::empty ctor");
  initialize();
}

inline ole_variant::ole_variant(ole_variant&& that) noexcept
    : i8(that.i8), ui8(that.ui8), date(that.date), src(std::move(that.src)) {}

inline ole_variant::~ole_variant() {
  tk_log_message(tk_log_detail, "ole_variant::~ole_variant");
  if (tk_log_may_pass(tk_log_trace) &&
      (src.vt == VT_SAFEARRAY || src.vt == (VT_ARRAY | VT_UI1) || src.vt == VT_BLOB)) {
    tk_log_message(tk_log_trace, "Just before SafeArrayDestroy0");
  }
  // src releases its content itself.
}

inline void ole_variant::assign_empty() {
  i8 = 0;
  ui8 = 0;
  date = ole_date();
  VariantClear(&src);
}

inline void ole_variant::assign_int(int value) {
  assign_empty();
  src.lVal = value;
  src.vt = VT_I4;
}

inline void ole_variant::assign_decimal(const DECIMAL& value) {
  assign_empty();
  // Field by field: the tag overlays the DECIMAL's first two bytes.
  src.vt = VT_DECIMAL;
  src.decVal.scale = value.scale;
  src.decVal.sign = value.sign;
  src.decVal.Hi32 = value.Hi32;
  src.decVal.Lo64 = value.Lo64;
}

inline void ole_variant::assign_text(std::wstring&& text) {
  assign_empty();
  src.vt = VT_BSTR;
  src.bstrVal = BSTR(std::move(text));
}

// out becomes exactly the count bytes at data (empty for null data).
std::vector<uint8_t>& convert_to_byte_array(const void* data, size_t count,
                                            std::vector<uint8_t>& out);

// Whether a tag is a numeric type: VT_I2, VT_I4, VT_R4, VT_R8, VT_CY,
// VT_BOOL, VT_DECIMAL and VT_I1 to VT_UINT. Inline: every value written
// asks it.
constexpr bool ole_vartype_is_numeric(VARTYPE vt) {
  constexpr uint32_t numeric = 1u << VT_I2 | 1u << VT_I4 | 1u << VT_R4 | 1u << VT_R8 | 1u << VT_CY |
                               1u << VT_BOOL | 1u << VT_DECIMAL |
                               ((1u << (VT_UINT + 1)) - (1u << VT_I1));
  return vt <= VT_UINT && (numeric >> vt & 1u) != 0;
}
// Whether a tag is VT_DATE or VT_BSTR.
bool ole_vartype_is_date_or_string(VARTYPE vt);
