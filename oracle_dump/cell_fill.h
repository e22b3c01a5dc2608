// Dates and ASCII text written straight into a reused record field.
//
// The row readers use these for the commonest cells; each leaves the field
// exactly as assigning the generic decoder's value would, and refuses (the
// caller then takes the generic way) whatever it does not handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "UDB/udb_field.h"
#include "values/ole_date.h"

// The value ora_datetime::date gives for a DATE of 7 (or 4) bytes, with the
// OLE day number it is stored with. False for what the generic way must
// decide: years outside 100-9999, fields out of range, a day past the end
// of its month.
bool ora_quick_date(const uint8_t* bytes, size_t length, ole_date& date, DATE& day);

// What field.assign_date(date) leaves, day being date's OLE day number.
void ora_store_date(udb_field& field, const ole_date& date, DATE day);

// ora_quick_date and ora_store_date in one step, the date never passing
// through memory. False, the field untouched, where ora_quick_date refuses
// the bytes or the field holds text.
bool ora_fill_date(udb_field& field, const uint8_t* bytes, size_t length);

// The bytes up to the first zero byte (or the end), when there is at least
// one, all are ASCII and only zero bytes follow, widened into out; false
// (out untouched) otherwise.
bool ora_widen_ascii(const char* bytes, size_t length, std::wstring& out);

// What field.assign_text of the widened bytes (see ora_widen_ascii) leaves,
// written into the memory of the text the field holds now. False, the
// field untouched, when it holds no text, or text memory of more than
// spare_limit characters, or the bytes are no such text.
bool ora_refill_ascii_text(udb_field& field, const char* bytes, size_t length, size_t spare_limit);

// What field.assign_text(std::move(text)) leaves, for a text that holds no
// zero character.
void ora_store_plain_text(udb_field& field, std::wstring&& text);
