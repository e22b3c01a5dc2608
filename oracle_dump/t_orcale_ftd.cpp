// Column definitions of dump tables and the Data Pump type numbers.
#include "oracle_dump/t_orcale_ftd.h"

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "oracle_dump/ora_number_type.h"

namespace {

constexpr int32_t kClobLikeSize = 4000;

// Data Pump type numbers and their codes; the character types depend on
// the charset and are handled apart.
struct native_code {
  int32_t type_num;
  int32_t code;
};

constexpr native_code kNativeCodes[] = {
    {ora_type_num::number, ora_code::number},
    {ora_type_num::integer, ora_code::number},
    {ora_type_num::unsigned_int, ora_code::number},
    {ora_type_num::blob, ora_code::blob},
    {ora_type_num::bfile, ora_code::bfile},
    {ora_type_num::clob, ora_code::clob},
    {ora_type_num::cfile, ora_code::clob},
    {ora_type_num::raw, ora_code::raw},
    {ora_type_num::long_raw, ora_code::long_raw},
    {ora_type_num::date, ora_code::date},
    {ora_type_num::ansi_date, ora_code::date},
    {ora_type_num::float_, ora_code::binary_float},
    {ora_type_num::binary_float, ora_code::binary_float},
    {ora_type_num::binary_double, ora_code::binary_float},
    {ora_type_num::long_, ora_code::long_},
    {ora_type_num::rowid_v7, ora_code::rowid},
    {ora_type_num::rowid, ora_code::rowid},
    {ora_type_num::interval_ym, ora_code::interval},
    {ora_type_num::interval_ds, ora_code::interval},
    {ora_type_num::timestamp, ora_code::timestamp},
    {ora_type_num::timestamp_tz, ora_code::timestamp},
    {ora_type_num::time, ora_code::timestamp},
    {ora_type_num::time_tz, ora_code::timestamp},
    {ora_type_num::timestamp_ext, ora_code::timestamp},
    {ora_type_num::timestamp_tz_ext, ora_code::timestamp},
    {ora_type_num::timestamp_ltz, ora_code::timestamp},
    {ora_type_num::timestamp_ltz_ext, ora_code::timestamp},
    {ora_type_num::opaque, ora_code::xmltype},
    {ora_type_num::nested_table, ora_code::nested_table},
    {ora_type_num::varray, ora_code::varray},
    {ora_type_num::named_type, ora_code::object},
};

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
  return size == kClobLikeSize &&
         (ora_type == ora_code::char_ || ora_type == ora_code::nchar ||
          ora_type == ora_code::varchar2 || ora_type == ora_code::nvarchar2);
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
  if (ora_type_num::is_varchar_kind(type_num))
    return national ? ora_code::nvarchar2 : ora_code::varchar2;
  if (type_num == ora_type_num::char_) return national ? ora_code::nchar : ora_code::char_;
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
      tk_log_message(tk_log_trace, "Got NUMBER, is_num2bigint=%d", num2bigint ? 1 : 0);
      return ora_number_vartype(precision, scale, num2bigint);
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
  if (ora_type_num::is_varchar_kind(type_num) || type_num == ora_type_num::interval_ym ||
      type_num == ora_type_num::interval_ds) {
    const std::wstring size = type_num == ora_type_num::interval_ds   ? L"20"
                              : type_num == ora_type_num::interval_ym ? L"5"
                                                                      : decimal(length);
    return (national ? L"NVARCHAR2(" : L"VARCHAR2(") + size + L")";
  }
  switch (type_num) {
    case ora_type_num::number:
    case ora_type_num::integer:
    case ora_type_num::unsigned_int:
      if (precision == 0 && scale == 0) return L"NUMBER";
      if (length == 22 && precision == 126 && scale == 0) return L"FLOAT";
      return L"NUMBER(" + decimal(precision) + L", " + decimal(scale) + L")";
    case ora_type_num::float_:
    case ora_type_num::binary_float:
      return L"FLOAT";
    case ora_type_num::long_:
    case ora_type_num::clob:
    case ora_type_num::cfile:
      return L"CLOB";
    case ora_type_num::rowid_v7:
    case ora_type_num::rowid:
      return L"ROWID";
    case ora_type_num::date:
    case ora_type_num::ansi_date:
      return L"DATE";
    case ora_type_num::raw:
    case ora_type_num::varray:
      return length < 2000 ? L"RAW(" + decimal(length) + L")" : L"BLOB";
    case ora_type_num::long_raw:
      return L"LONG RAW";
    case ora_type_num::opaque:
      return L"XMLTYPE";
    case ora_type_num::char_:
      return (national ? L"NCHAR(" : L"CHAR(") + decimal(length) + L")";
    case ora_type_num::blob:
      return L"BLOB";
    case ora_type_num::bfile:
      return L"BFILE";
    case ora_type_num::named_type:
      return L"SDO_GEOMETRY";
    case ora_type_num::timestamp:
    case ora_type_num::timestamp_tz:
    case ora_type_num::time:
    case ora_type_num::time_tz:
    case ora_type_num::timestamp_ext:
    case ora_type_num::timestamp_tz_ext:
    case ora_type_num::timestamp_ltz:
    case ora_type_num::timestamp_ltz_ext:
      return L"TIMESTAMP";
    default:
      throw tk_exception(std::string("Unknown field type"), tk_continuable);
  }
}
