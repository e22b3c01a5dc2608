// Column definitions of dump tables and the Data Pump type numbers.
#include "oracle_dump/t_orcale_ftd.h"

#include "TK/tk_exception.h"
#include "TK/tk_log.h"

namespace {

constexpr int32_t kClobLikeSize = 4000;

// Data Pump type numbers and their codes; the character types depend on
// the charset and are handled apart.
struct native_code {
  int32_t type_num;
  int32_t code;
};

constexpr native_code kNativeCodes[] = {
    {2, ora_code::number},         {3, ora_code::number},        {68, ora_code::number},
    {113, ora_code::blob},         {114, ora_code::bfile},       {112, ora_code::clob},
    {115, ora_code::clob},         {23, ora_code::raw},          {24, ora_code::long_raw},
    {12, ora_code::date},          {184, ora_code::date},        {4, ora_code::binary_float},
    {100, ora_code::binary_float}, {101, ora_code::binary_float}, {8, ora_code::long_},
    {11, ora_code::rowid},         {69, ora_code::rowid},        {182, ora_code::interval},
    {183, ora_code::interval},     {180, ora_code::timestamp},   {181, ora_code::timestamp},
    {185, ora_code::timestamp},    {186, ora_code::timestamp},   {187, ora_code::timestamp},
    {188, ora_code::timestamp},    {231, ora_code::timestamp},   {232, ora_code::timestamp},
    {58, ora_code::xmltype},       {122, ora_code::nested_table}, {123, ora_code::varray},
    {121, ora_code::object},
};

bool is_varchar_num(int32_t type_num) {
  return type_num == 1 || type_num == 5 || type_num == 9 || type_num == 97;
}

// The exact VARTYPE of a NUMBER precision read as an unsigned number: an
// integer type while every value of the precision fits it (18 digits in a
// BIGINT), then DECIMAL up to the widest DECIMAL a server has; VT_EMPTY
// beyond.
VARTYPE integer_type(uint32_t precision) {
  if (precision <= 2) return VT_I1;
  if (precision <= 4) return VT_I2;
  if (precision <= 9) return VT_I4;
  if (precision <= 18) return VT_I8;
  if (precision <= 65) return VT_DECIMAL;
  return VT_EMPTY;
}

VARTYPE number_type(int32_t precision, int32_t scale, bool bigint) {
  tk_log_message(tk_log_trace, "Got NUMBER, is_num2bigint=%d", bigint ? 1 : 0);
  if (scale > 0) return VT_DECIMAL;
  // A negative scale rounds to tens, hundreds ...: an integer of more digits.
  const int64_t digits = int64_t{precision} - (scale < 0 ? int64_t{scale} : 0);
  const uint32_t unsigned_digits =
      digits > int64_t{UINT32_MAX} ? UINT32_MAX : static_cast<uint32_t>(digits);
  const VARTYPE integer = unsigned_digits == 0 ? VT_EMPTY : integer_type(unsigned_digits);
  if (integer != VT_EMPTY) return integer;
  return bigint ? VT_I8 : VT_R8;
}

std::wstring decimal(int32_t value) { return std::to_wstring(value); }

}  // namespace

t_orcale_ftd::t_orcale_ftd(int32_t size, int32_t ora_type_code, const std::wstring& name,
                           VARTYPE vartype, bool b_not_null, bool b_auto_number,
                           const ole_variant& default_value, uint32_t dw_reserved)
    : t_ftd(size, name, vartype, b_not_null, b_auto_number, default_value, dw_reserved,
            std::wstring()),
      ora_type(ora_type_code),
      dump_name(name) {
  tk_log_message(tk_log_detail, "t_orcale_ftd::ctor");
}

bool t_orcale_ftd::is_clob() const {
  if (ora_type == ora_code::clob) return true;
  return size == kClobLikeSize && (ora_type == ora_code::char_ || ora_type == ora_code::nchar ||
                                   ora_type == ora_code::varchar2 ||
                                   ora_type == ora_code::nvarchar2);
}

bool t_orcale_ftd::is_lob() const {
  switch (ora_type) {
    case ora_code::blob:
    case ora_code::clob:
    case ora_code::long_raw:
    case ora_code::long_:
    case ora_code::xmltype:
    case ora_code::sdo_geometry:
    case ora_code::nested_table:
    case ora_code::varray:
      return true;
    default:
      return false;
  }
}

int32_t t_orcale_ftd::native2oratype(int32_t type_num, int32_t charset_id) {
  tk_log_message(tk_log_detail, "t_orcale_ftd::native2oratype(%d)", type_num);
  const bool national = charset_id == ora_charset_al16utf16;
  if (is_varchar_num(type_num)) return national ? ora_code::nvarchar2 : ora_code::varchar2;
  if (type_num == 96) return national ? ora_code::nchar : ora_code::char_;
  for (const native_code& entry : kNativeCodes) {
    if (entry.type_num == type_num) return entry.code;
  }
  return ora_code::unknown;
}

VARTYPE t_orcale_ftd::ora2oletype(int32_t ora_type_code, int32_t length, int32_t precision,
                                  int32_t scale, int32_t fifth, bool num2bigint) {
  tk_log_message(tk_log_detail, "t_orcale_ftd::ora2oletype(type=%d,s=%d,p=%d)", ora_type_code,
                 scale, precision);
  tk_log_message(tk_log_detail, "length=%d", length);
  switch (ora_type_code) {
    case ora_code::number:
      return number_type(precision, scale, num2bigint);
    case ora_code::blob:
    case ora_code::bfile:
    case ora_code::raw:
    case ora_code::long_raw:
    case ora_code::rowid:
    case ora_code::nested_table:
    case ora_code::varray:
    case ora_code::object:
      return VT_BLOB;
    case ora_code::date:
    case ora_code::timestamp:
      return VT_DATE;
    case ora_code::binary_float:
      return VT_R8;
    case ora_code::xmltype:
      return fifth != 0 ? VT_BSTR : VT_BLOB;
    case ora_code::char_:
    case ora_code::nchar:
    case ora_code::varchar2:
    case ora_code::nvarchar2:
    case ora_code::clob:
    case ora_code::long_:
    case ora_code::interval:
    case ora_code::key:
    case ora_code::sdo_geometry:
      return VT_BSTR;
    default:
      return VT_NULL;
  }
}

std::wstring t_orcale_ftd::native2text(int32_t type_num, int32_t length, int32_t charset_id,
                                       int32_t precision, int32_t scale) {
  const bool national = charset_id == ora_charset_al16utf16;
  if (is_varchar_num(type_num) || type_num == 182 || type_num == 183) {
    const std::wstring size = type_num == 183   ? L"20"
                              : type_num == 182 ? L"5"
                                                : decimal(length);
    return (national ? L"NVARCHAR2(" : L"VARCHAR2(") + size + L")";
  }
  switch (type_num) {
    case 2:
    case 3:
    case 68:
      if (precision == 0 && scale == 0) return L"NUMBER";
      if (length == 22 && precision == 126 && scale == 0) return L"FLOAT";
      return L"NUMBER(" + decimal(precision) + L", " + decimal(scale) + L")";
    case 4:
    case 100:
      return L"FLOAT";
    case 8:
    case 112:
    case 115:
      return L"CLOB";
    case 11:
    case 69:
      return L"ROWID";
    case 12:
    case 184:
      return L"DATE";
    case 23:
    case 123:
      return length < 2000 ? L"RAW(" + decimal(length) + L")" : L"BLOB";
    case 24:
      return L"LONG RAW";
    case 58:
      return L"XMLTYPE";
    case 96:
      return (national ? L"NCHAR(" : L"CHAR(") + decimal(length) + L")";
    case 113:
      return L"BLOB";
    case 114:
      return L"BFILE";
    case 121:
      return L"SDO_GEOMETRY";
    case 180:
    case 181:
    case 185:
    case 186:
    case 187:
    case 188:
    case 231:
    case 232:
      return L"TIMESTAMP";
    default:
      throw tk_exception(std::string("Unknown field type"), tk_continuable);
  }
}
