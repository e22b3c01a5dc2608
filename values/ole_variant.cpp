// The variant value: construction, copying, assignment and destruction.
#include "values/ole_variant.h"

#include <cstring>
#include <type_traits>
#include <utility>

#include "TK/tk_assert.h"
#include "TK/tk_log.h"
#include "values/ole_variant_internal.h"

using namespace ole_variant_detail;

/* Construction. Every constructor traces its own line, then resets the
** slots, then stores its value. */

void ole_variant::set_date(const ole_date& value) {
  VariantClear(&src);
  src.vt = VT_DATE;
  date = value;
  // A pure time has no OLE date number; date stays authoritative.
  if (!SystemTimeToVariantTime(&date.src, &src.date)) {
    tk_log_message(tk_log_trace, "Failed to convert SYSTEMTIME->VARIANT");
  }
}

void ole_variant::assign_date(const ole_date& value) {
  i8 = 0;
  ui8 = 0;
  set_date(value);
}

void ole_variant::set_text(BSTR text) {
  VariantClear(&src);
  src.vt = VT_BSTR;
  src.bstrVal = std::move(text);
}

/* The scalars: each type's trace line, then one constructor that traces,
** resets the slots and stores the value in its slot of src or of this
** value. */

namespace {

void trace_scalar(signed char v) {
  tk_log_message(tk_log_detail, "ole_variant::ctor from char(%d)", v);
}
void trace_scalar(unsigned char v) {
  tk_log_message(tk_log_detail, "ole_variant::ctor from byte(%d)", v);
}
void trace_scalar(short v) { tk_log_message(tk_log_detail, "ole_variant::ctor from short(%d)", v); }
void trace_scalar(unsigned short v) {
  tk_log_message(tk_log_detail, "ole_variant::ctor from ushort(%d)", v);
}
void trace_scalar(int v) { tk_log_message(tk_log_detail, "ole_variant::ctor from int(%d)", v); }
void trace_scalar(unsigned int v) {
  tk_log_message(tk_log_detail, "ole_variant::ctor from uint(%u)", v);
}
void trace_scalar(long long v) {
  tk_log_message(tk_log_detail, "ole_variant::ctor(hyper, %lld)", v);
}
void trace_scalar(unsigned long long v) {
  tk_log_message(tk_log_detail, "ole_variant::ctor(uhyper, %llu)", v);
}
void trace_scalar(float v) {
  tk_log_message(tk_log_detail, "ole_variant::ctor from float(%f)", static_cast<double>(v));
}
void trace_scalar(double v) {
  tk_log_message(tk_log_detail, "ole_variant::ctor from double(%e)", v);
}
void trace_scalar(CY) { tk_log_message(tk_log_detail, "Construct ole_variant from CY"); }
void trace_scalar(const DECIMAL&) {
  tk_log_message(tk_log_detail, "Construct ole_variant from DECIMAL");
}

}  // namespace

template <typename Owner, typename Slot, typename Value>
ole_variant::ole_variant(VARTYPE vt, Slot Owner::*slot, const Value& value) : i8(0), ui8(0) {
  trace_scalar(value);
  initialize();
  if constexpr (std::is_same_v<Owner, VARIANT>) {
    src.*slot = value;
  } else {
    this->*slot = value;
  }
  src.vt = vt;  // after the value: a DECIMAL overlays the tag
}

ole_variant::ole_variant(const ole_variant& that) : i8(0), ui8(0) {
  tk_log_message(tk_log_detail, "ole_variant::copy ctor (that.vt=%d)", that.get_type());
  initialize();
  VariantCopy(&src, &that.src);
  copy_special_slots(that, true);
  tk_log_message(tk_log_detail, "ole_variant::copy ctor at the end");
  tk_log_message(tk_log_detail, "src.vt=%d", src.vt);
}

ole_variant::ole_variant(const SYSTEMTIME& time) : i8(0), ui8(0) {
  tk_log_message(tk_log_detail, "Construct ole_variant from SYSTEMTIME");
  initialize();
  set_date(ole_date(time));
}

ole_variant::ole_variant(const ole_date& value) : i8(0), ui8(0) {
  tk_log_message(tk_log_detail, "ole_variant::ole_variant( const ole_date& )");
  initialize();
  set_date(value);
  if (tk_log_wants(tk_log_detail)) {
    tk_log_message(tk_log_detail, "ole_date=%s", date.to_string(6).c_str());
  }
}

ole_variant::ole_variant(const std::string& utf8) : i8(0), ui8(0) {
  tk_log_message(tk_log_detail, "ole_variant::ctor from string(%s)", utf8.c_str());
  initialize();
  attach_string(utf8);
  tk_log_message(tk_log_detail, "ole_variant::ctor from string - END");
}

ole_variant::ole_variant(const char* utf8) : ole_variant(std::string(utf8 ? utf8 : "")) {}

ole_variant::ole_variant(const std::wstring& text) : i8(0), ui8(0) {
  tk_log_wmessage(tk_log_detail, L"ole_variant::ctor from wstring(%s)", text.c_str());
  initialize();
  attach_wstring(text);
}

ole_variant::ole_variant(std::wstring&& text) : i8(0), ui8(0) {
  tk_log_wmessage(tk_log_detail, L"ole_variant::ctor from wstring(%s)", text.c_str());
  initialize();
  tk_log_wmessage(tk_log_detail, L"ole_variant::attach_wstring('%s')", text.c_str());
  set_text(BSTR(std::move(text)));
  tk_log_wmessage(tk_log_detail, L"src.bstrVal=%s", src.bstrVal.c_str());
}

ole_variant::ole_variant(const wchar_t* text) : i8(0), ui8(0) {
  tk_log_message(tk_log_detail, "Construct ole_variant from BSTR");
  initialize();
  set_text(SysAllocString(text));
}

ole_variant::ole_variant(const std::vector<uint8_t>& bytes) : i8(0), ui8(0) {
  tk_log_message(tk_log_detail, "ole_variant::ole_variant( const vector<byte>& that )");
  initialize();
  attach_binary(bytes);
}

ole_variant::ole_variant(unsigned size, const uint8_t* data) : i8(0), ui8(0) {
  tk_log_message(tk_log_detail, "ole_variant::ole_variant( uint arr_size, const byte * that )");
  initialize();
  if (size == 0) return;
  TK_ASSERT(data != nullptr, "ole_var", 1314);
  tk_log_message(tk_log_detail, "ole_variant::attach_binary(2)");
  allocate_safe_array(size);
  std::memcpy(src.parray->data(), data, size);
  tk_log_message(tk_log_detail, "ole_variant::attach_binary(2) - end");
}

ole_variant::ole_variant(bool value) : i8(0), ui8(0) {
  tk_log_message(tk_log_detail, "ole_variant::ctor from bool (%d)", value ? 1 : 0);
  initialize();
  src.vt = VT_BOOL;
  src.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

ole_variant::ole_variant(char value) : ole_variant(static_cast<signed char>(value)) {}
ole_variant::ole_variant(signed char value) : ole_variant(VT_I1, &VARIANT::cVal, value) {}
ole_variant::ole_variant(unsigned char value) : ole_variant(VT_UI1, &VARIANT::bVal, value) {}
ole_variant::ole_variant(short value) : ole_variant(VT_I2, &VARIANT::iVal, value) {}
ole_variant::ole_variant(unsigned short value) : ole_variant(VT_UI2, &VARIANT::uiVal, value) {}
ole_variant::ole_variant(int value) : ole_variant(VT_I4, &VARIANT::lVal, value) {}
ole_variant::ole_variant(unsigned int value) : ole_variant(VT_UI4, &VARIANT::ulVal, value) {}
ole_variant::ole_variant(long value) : ole_variant(static_cast<long long>(value)) {}
ole_variant::ole_variant(long long value) : ole_variant(VT_I8, &ole_variant::i8, value) {}
ole_variant::ole_variant(unsigned long value)
    : ole_variant(static_cast<unsigned long long>(value)) {}
ole_variant::ole_variant(unsigned long long value)
    : ole_variant(VT_UI8, &ole_variant::ui8, value) {}
ole_variant::ole_variant(float value) : ole_variant(VT_R4, &VARIANT::fltVal, value) {}
ole_variant::ole_variant(double value) : ole_variant(VT_R8, &VARIANT::dblVal, value) {}
ole_variant::ole_variant(CY value) : ole_variant(VT_CY, &VARIANT::cyVal, value) {}
ole_variant::ole_variant(const DECIMAL& value) : ole_variant(VT_DECIMAL, &VARIANT::decVal, value) {}

/* Copying and destruction. src owns its text and array, so releasing the
** content is VariantClear and copying is VariantCopy; only the slots
** outside the VARIANT need care. */

void ole_variant::copy_special_slots(const ole_variant& that, bool constructing) {
  const VARTYPE vt = that.src.vt;
  if (vt == VT_I8 || vt == VT_UI8) {
    if (constructing) tk_log_message(tk_log_detail, "Special processing for VT_(U)I8 type");
    src.vt = vt;
    if (vt == VT_I8) {
      i8 = that.i8;
    } else {
      ui8 = that.ui8;
    }
  } else if (vt == VT_DATE) {
    tk_log_message(tk_log_detail,
                   constructing ? "Special processing for VT_DATE" : "Processing VT_DATE");
    set_date(that.date);
    tk_log_message(tk_log_detail, "%04d-%02d-%02d %02d:%02d:%02d", date.src.wYear, date.src.wMonth,
                   date.src.wDay, date.src.wHour, date.src.wMinute, date.src.wSecond);
  }
}

ole_variant& ole_variant::operator=(const ole_variant& that) {
  tk_log_message(tk_log_detail, "ole_variant::operator = ");
  if (this != &that) {
    VariantCopy(&src, &that.src);
    copy_special_slots(that, false);
  }
  tk_log_message(tk_log_detail, "ole_variant::operator => src.vt=%d", src.vt);
  return *this;
}

ole_variant& ole_variant::operator=(const std::string& utf8) {
  attach_string(utf8.substr(0, utf8.find('\0')));
  return *this;
}

ole_variant& ole_variant::operator=(const std::wstring& text) {
  attach_wstring(text);
  return *this;
}

ole_variant& ole_variant::operator=(const BSTR& text) {
  tk_log_message(tk_log_detail, "ole_variant::operator = (const BSTR)");
  set_text(BSTR(std::wstring(text.until_zero())));
  return *this;
}

ole_variant& ole_variant::operator=(const std::vector<uint8_t>& bytes) {
  tk_log_message(tk_log_detail, "ole_variant::operator = ( const vector<byte>& that )");
  attach_binary(bytes);
  return *this;
}

VARTYPE ole_variant::get_type() const {
  tk_log_message(tk_log_detail, "ole_variant::get_type");
  return src.vt;
}

/* Free functions. */

std::vector<uint8_t>& convert_to_byte_array(const void* data, size_t count,
                                            std::vector<uint8_t>& out) {
  tk_log_message(tk_log_detail, "convert_to_byte_array(%d)", trace_count(count));
  if (data == nullptr) count = 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.assign(bytes, bytes + count);
  return out;
}

bool ole_vartype_is_date_or_string(VARTYPE vt) { return vt == VT_DATE || vt == VT_BSTR; }
