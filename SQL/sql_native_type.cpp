// The MySQL type policy.
#include "SQL/sql_native_type.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "SQL/sql_charset_width.h"
#include "SQL/sql_engine.h"
#include "SQL/sql_type_names.h"
#include "SQL/sql_version.h"
#include "TK/tk_assert.h"
#include "TK/tk_log.h"
#include "UDB/t_ftd.h"
#include "platform/text_compare.h"

namespace {

// Turns a source column into MySQL type text, and a MySQL type name back into a value type.
// sql_choose_column_type switches on the column's vartype and hands the harder families to a
// helper, which returns the full text, the bare name and the facts a DEFAULT clause needs;
// get_sql_native_type2 only picks one of the two texts. Date and text columns also depend on a
// target_settings snapshot taken from the engine on each call, the other families on the column
// alone. get_sql_native_type1 and get_mysql_type_id work from names and read neither column nor
// engine.
constexpr VARTYPE kByteArray = VT_ARRAY | VT_UI1;

// The server's row limit: a VARCHAR takes its bytes plus two length bytes
// and a NULL flag out of these.
constexpr int64_t kRowBytes = 65535 - 3;
// Text and binary sizing share this limit: text_choice divides it by the bytes per character,
// sql_binary_limit compares the size with it directly.
constexpr int64_t kMediumBytes = 16777215;
constexpr int32_t kMaxChar = 255;
constexpr int32_t kMaxVarbinary = 255;
constexpr int32_t kMaxBlob = 65535;
constexpr int32_t kMaxFraction = 6;
constexpr int32_t kMaxSourceFraction = 9;

// Compared as whole texts without regard to case, so "now()" matches but "now() + 1" does not.
const wchar_t* const kNowDefaults[] = {L"NOW()", L"sysdate", L"getdate()", L"getutcdate()",
                                       L"CURRENT_TIMESTAMP"};

// What the policy reads of the engine.
struct target_settings {
  std::wstring charset = L"utf8";
  bool case_sensitive = false;
  bool fractions = false;     // DATETIME(n), TIME(n)
  bool datetime_now = false;  // DATETIME DEFAULT CURRENT_TIMESTAMP
};

target_settings settings_of_engine() {
  target_settings settings;
  const sql_engine* engine = sql_engine::get_if();
  if (engine == nullptr) return settings;
  settings.charset = engine->charset;
  settings.case_sensitive = engine->case_sensitive;
  // The two version flags have separate thresholds, so a target may have fractional seconds and
  // still lack a current-moment DATETIME; date_choice then falls back to TIMESTAMP.
  settings.fractions = engine->reaches(sql_version_fractional_seconds);
  settings.datetime_now = engine->reaches(sql_version_datetime_now);
  return settings;
}

const std::wstring& name(int id) { return get_mysql_type_name(id); }

// The length goes after the whole text, so an attribute such as " BINARY" must be appended
// afterwards or split off first.
std::wstring with_length(const std::wstring& type, int64_t length) {
  return type + L"(" + std::to_wstring(length) + L")";
}

// For types whose full text is the bare name. The remaining fields keep their initial values: a
// default is allowed, and there is no text limit and no current-moment default.
sql_column_choice plain(int id) {
  sql_column_choice choice;
  choice.full = choice.bare = name(id);
  return choice;
}

sql_column_choice no_default(std::wstring full, std::wstring bare) {
  sql_column_choice choice;
  choice.full = std::move(full);
  choice.bare = std::move(bare);
  choice.takes_default = false;
  return choice;
}

bool starts_with(const std::wstring& text, const wchar_t* start) {
  return text.rfind(start, 0) == 0;
}

// The range is half-open, as std::begin and std::end of an array give it; an empty range matches
// nothing.
bool is_one_of_no_case(const std::wstring& text, const wchar_t* const* first,
                       const wchar_t* const* last) {
  return std::any_of(first, last, [&](const wchar_t* candidate) {
    return platform::equal_no_case_locale(text, candidate);
  });
}

sql_column_choice decimal_choice(const t_ftd& column) {
  tk_log_message(tk_log_detail, "Scale/precision for decimal column: (%d, %d)", column.scale,
                 column.precision);
  // Without a precision there is no DECIMAL shape to write, so the column becomes DOUBLE and
  // decimal_precision stays 0. The test agrees with the {0, 0} result of sql_decimal_shape_of.
  if (column.precision <= 0) return plain(sql_type_double);
  const auto [precision, scale] = sql_decimal_shape_of(column);
  sql_column_choice choice;
  choice.bare = name(sql_type_decimal);
  choice.full =
      choice.bare + L"(" + std::to_wstring(precision) + L"," + std::to_wstring(scale) + L")";
  // The shape is stored as clamped, not as the source gave it, so a default can be checked against
  // the digits the column really has.
  choice.decimal_precision = precision;
  choice.decimal_scale = scale;
  return choice;
}

// VT_CY is a 64-bit integer scaled by 10000: at most 19 digits, four of them after the point. The
// shape is therefore fixed, and the column's own precision and scale are not read.
sql_column_choice currency_choice() {
  sql_column_choice choice;
  choice.bare = name(sql_type_decimal);
  choice.full = choice.bare + L"(19,4)";
  choice.decimal_precision = 19;
  choice.decimal_scale = 4;
  return choice;
}

// The fraction digits a date column keeps on the target: 0 for none.
int32_t fraction_of(const t_ftd& column, const target_settings& settings) {
  // A scale outside 1 to 9 is not taken as a digit count and gives no fraction, while 7 to 9 are
  // cut to six digits: scale 3 gives 3, scale 7 gives 6, scale 10 gives 0.
  if (!settings.fractions || column.scale < 1 || column.scale > kMaxSourceFraction) return 0;
  return std::min(column.scale, kMaxFraction);
}

// DATETIME or TIME with the source's fraction digits where the target has
// fractional seconds.
sql_column_choice fractional(int id, const t_ftd& column, const target_settings& settings) {
  sql_column_choice choice = plain(id);
  const int32_t fraction = fraction_of(column, settings);
  // Only the full text carries the digits; the bare name stays "DATETIME" or "TIME". With scale 3
  // the full text ends in "(3)" and the default below becomes "CURRENT_TIMESTAMP(3)".
  if (fraction != 0) choice.full = with_length(choice.bare, fraction);
  // This records what the type can take, not what the column asks for, so it is also set for a
  // DATETIME whose source default is something else. TIME has no such default.
  if (id == sql_type_datetime && settings.datetime_now) {
    choice.now_default = L"CURRENT_TIMESTAMP";
    if (fraction != 0) choice.now_default = with_length(choice.now_default, fraction);
  }
  return choice;
}

sql_column_choice date_choice(const t_ftd& column, const target_settings& settings) {
  const std::wstring def = column.default_value.to_wstring();
  tk_log_wmessage(tk_log_detail, L"Got date def.value: '%s'", def.c_str());
  const uint32_t reserved = column.dw_reserved;
  // The default is looked at before the kind bits, so a current-moment default decides the type
  // whatever kind the column has. Here dw_reserved is compared as a whole; only the switch further
  // down masks it.
  if (reserved == t_ftd_now_default ||
      is_one_of_no_case(def, std::begin(kNowDefaults), std::end(kNowDefaults))) {
    tk_log_message(tk_log_trace, "Customize date type due to NOW() def.value");
    // TIMESTAMP holds only 1970 to 2038 and converts through the session's
    // time zone; DATETIME takes the current moment from 5.6.5 on, and keeps
    // the source's fraction digits, which its default must then give too.
    if (settings.datetime_now) return fractional(sql_type_datetime, column, settings);
    sql_column_choice choice = plain(sql_type_timestamp);
    choice.now_default = L"CURRENT_TIMESTAMP";
    return choice;
  }
  if (reserved == t_ftd_current_date_default || platform::equal_no_case_locale(def, L"date()")) {
    tk_log_message(tk_log_trace, "Customize date type due to date() def.value");
    return plain(sql_type_date);
  }
  // Reached only when the default did not settle the type. A column with no kind bit set is stored
  // as text, and a kind other than the two named ones becomes TIME.
  switch (reserved & t_ftd_date_kind) {
    case 0: {
      sql_column_choice choice = plain(sql_type_char);
      choice.full = with_length(choice.bare, 19);
      // Must equal the length written in the type text, since the default rules measure against
      // this field.
      choice.text_limit = 19;
      return choice;
    }
    case t_ftd_trusted_date:
      return fractional(sql_type_datetime, column, settings);
    case t_ftd_pure_date:
      tk_log_message(tk_log_trace, "Got pure date");
      return plain(sql_type_date);
    default:
      return fractional(sql_type_time, column, settings);
  }
}

sql_column_choice text_choice(const t_ftd& column, const target_settings& settings) {
  tk_log_message(tk_log_detail, "process as text");
  const uint32_t reserved = column.dw_reserved;
  // Tested before any size rule, because a geometry column has no length and its size must not
  // steer it to a text type.
  if (t_ftd_is_spatial(reserved)) {
    tk_log_message(tk_log_trace, "process VT_BSTR as geometry");
    return no_default(L"geometry", L"geometry");
  }
  const int32_t size = column.size;
  // Starts with a space so that it can be appended after the length, as in "VARCHAR(40) BINARY",
  // or straight to the bare name.
  const std::wstring binary = settings.case_sensitive ? L" BINARY" : L"";
  // The readers' fixed-width flag; 0x10 is the time-zone bit of dates.
  if (reserved == t_ftd_fixed_char && size >= 1 && size <= kMaxChar) {
    tk_log_message(tk_log_trace, "process VT_BSTR as fixed width CHAR");
    sql_column_choice choice;
    choice.full = with_length(name(sql_type_char), size) + binary;
    choice.bare = name(sql_type_char) + binary;
    choice.text_limit = size;
    choice.bmp_only = sql_charset_is_bmp_only(settings.charset);
    return choice;
  }
  // Used as a divisor below, so it must not be zero. Sizes are in characters and the limits in
  // bytes.
  const int bytes = sql_charset_max_bytes(settings.charset);
  // A missing or non-positive size counts as unbounded. With three bytes per character, up to
  // 21844 characters give VARCHAR, 21845 to 5592405 give MEDIUMTEXT, and more gives LONGTEXT.
  if (size <= 0 || size > kMediumBytes / bytes)
    return no_default(name(sql_type_longtext), name(sql_type_longtext));
  // The larger limit has been ruled out above, so this test only separates MEDIUMTEXT from
  // VARCHAR; swapping the two would make LONGTEXT unreachable for large sizes.
  if (size > kRowBytes / bytes) {
    tk_log_message(tk_log_trace, settings.case_sensitive ? "settings BINARY for MEDIUMTEXT"
                                                         : "case insensitive MEDIUMTEXT");
    return no_default(name(sql_type_mediumtext) + binary, name(sql_type_mediumtext) + binary);
  }
  tk_log_message(tk_log_trace, settings.case_sensitive ? "settings BINARY for VARCHAR"
                                                       : "case insensitive VARCHAR");
  sql_column_choice choice;
  choice.full = with_length(name(sql_type_varchar), size) + binary;
  choice.bare = name(sql_type_varchar) + binary;
  choice.text_limit = size;
  choice.bmp_only = sql_charset_is_bmp_only(settings.charset);
  return choice;
}

sql_column_choice binary_choice(const t_ftd& column) {
  tk_log_message(tk_log_detail, "process as blob");
  const int32_t size = column.size;
  // Switches on the limit rather than the size so that type and limit cannot disagree. The default
  // branch sees only 1 to 255, where limit and size are equal. Each branch, VARBINARY included,
  // gives a choice that takes no default.
  switch (sql_binary_limit(column)) {
    case -1:
      return no_default(name(sql_type_longblob), name(sql_type_longblob));
    case kMaxBlob:
      return no_default(name(sql_type_blob), name(sql_type_blob));
    case kMediumBytes:
      return no_default(name(sql_type_mediumblob), name(sql_type_mediumblob));
    default:
      return no_default(with_length(name(sql_type_varbinary), size), name(sql_type_varbinary));
  }
}

}  // namespace

// The result is the capacity of the chosen type, not the column's size: 200 gives 200, 256 gives
// 65535, 65536 gives 16777215, and 16777216 or a non-positive size gives -1. binary_choice matches
// on these exact values, so change both together.
int64_t sql_binary_limit(const t_ftd& column) {
  const int32_t size = column.size;
  if (size <= 0 || size > kMediumBytes) return -1;
  if (size <= kMaxVarbinary) return size;
  return size <= kMaxBlob ? kMaxBlob : kMediumBytes;
}

sql_column_choice sql_choose_column_type(const t_ftd& column) {
  tk_log_wmessage(tk_log_detail, L"get_sql_native_type2: %s(%d,%d,%d)", column.name.c_str(),
                  static_cast<int>(column.vartype), column.size,
                  static_cast<int>(column.dw_reserved));
  switch (column.vartype) {
    case VT_I1:
      return plain(sql_type_tinyint);
    case VT_UI1:
      return plain(sql_type_tinyint_unsigned);
    case VT_I2:
      return plain(sql_type_smallint);
    case VT_UI2:
      return plain(sql_type_smallint_unsigned);
    case VT_I4:
    case VT_INT:
      return plain(sql_type_int);
    case VT_UI4:
    case VT_UINT:
      return plain(sql_type_int_unsigned);
    case VT_I8:
      return plain(sql_type_bigint);
    case VT_UI8:
      return plain(sql_type_bigint_unsigned);
    case VT_R4:
      return plain(sql_type_float);
    case VT_R8:
      return plain(sql_type_double);
    case VT_BOOL: {
      sql_column_choice choice = plain(sql_type_tinyint);
      // Only the full text gets the display width; the bare name stays that of a plain TINYINT.
      choice.full += L"(1)";
      return choice;
    }
    case VT_CY:
      return currency_choice();
    case VT_DECIMAL:
      return decimal_choice(column);
    case VT_DATE:
      return date_choice(column, settings_of_engine());
    case VT_BSTR:
      return text_choice(column, settings_of_engine());
    case VT_BLOB:
    case kByteArray:
      return binary_choice(column);
    default:
      // A new vartype needs its own case above; it is not silently written as text.
      throw tk_mail_assertion("sql_util", 604);
  }
}

sql_decimal_shape sql_decimal_shape_of(const t_ftd& column) {
  if (column.precision <= 0) return {0, 0};
  // Digits before the point stay where the server allows them (a negative
  // scale adds some); digits after it are cut at the server's limit.
  const int64_t whole = std::max<int64_t>(0, int64_t{column.precision} - column.scale);
  const int32_t scale = std::clamp(column.scale, 0, sql_decimal_max_scale);
  // The sum is at least the scale, and the precision cap exceeds the scale cap, so precision never
  // falls below scale. Precision 70 with scale 40 gives 30 + 30, the shape (60,30); precision 100
  // with scale 30 is capped at (65,30) and loses whole digits.
  const auto precision =
      static_cast<int32_t>(std::min<int64_t>(whole + scale, sql_decimal_max_precision));
  return {precision, scale};
}

std::wstring get_sql_native_type2(const t_ftd& column, bool bare) {
  sql_column_choice choice = sql_choose_column_type(column);
  // The choice is a local about to go away, so the picked text is moved out instead of copied.
  return bare ? std::move(choice.bare) : std::move(choice.full);
}

std::wstring get_sql_native_type1(const sql_native_type& type) {
  tk_log_message(tk_log_detail, "get_sql_native_type1");
  const std::wstring& text = type.type_name;
  std::wstring result = text;
  if (starts_with(text, L"VARCHAR") || starts_with(text, L"CHAR") ||
      starts_with(text, L"VARBINARY") || starts_with(text, L"BINARY")) {
    // The length goes before the attribute: "VARCHAR(50) BINARY". MySQL
    // refuses a VARBINARY without one.
    static const std::wstring kBinary = L" BINARY";
    std::wstring head = text;
    std::wstring tail;
    // The leading space in the suffix matters: "VARCHAR BINARY" is split, while "VARBINARY" and
    // "BINARY" stay whole because there the word is the type itself.
    if (head.size() > kBinary.size() &&
        head.compare(head.size() - kBinary.size(), kBinary.size(), kBinary) == 0) {
      head.resize(head.size() - kBinary.size());
      tail = kBinary;
    }
    // A length of -1 leaves the name unchanged, attribute included, while 0 is written out as
    // "(0)".
    if (type.length >= 0) result = with_length(head, type.length) + tail;
  } else if (starts_with(text, L"DECIMAL")) {
    result =
        text + L"(" + std::to_wstring(type.precision) + L"," + std::to_wstring(type.scale) + L")";
  }
  tk_log_wmessage(tk_log_detail, L"buf=%s", result.c_str());
  return result;
}

namespace {

struct exact_type {
  const wchar_t* name;
  VARTYPE vartype;
  int32_t size;
};

constexpr exact_type kExactTypes[] = {
    {L"BIT", VT_I1, 1},
    {L"TINYINT", VT_I1, 1},
    {L"TINYINT UNSIGNED", VT_UI1, 1},
    {L"SMALLINT", VT_I2, 2},
    {L"SMALLINT UNSIGNED", VT_UI2, 2},
    {L"INT", VT_I4, 4},
    {L"INT UNSIGNED", VT_UI4, 4},
    {L"BIGINT", VT_I8, 8},
    {L"BIGINT UNSIGNED", VT_UI8, 8},
    {L"DATE", VT_DATE, 8},
    {L"TIME", VT_DATE, 8},
    {L"DOUBLE", VT_R8, 8},
    {L"FLOAT", VT_R4, 4},
};

// The length of "VARCHAR(40)": the decimal number after the first "(",
// when a ")" follows; saturates at the int32 maximum.
bool length_of(const std::wstring& name, int32_t& size) {
  // Size is written only when both parentheses are found; "VARCHAR()" then gives 0, and "VARCHAR"
  // leaves the caller's value alone.
  const size_t open = name.find(L'(');
  if (open == std::wstring::npos || name.find(L')', open) == std::wstring::npos) return false;
  int64_t value = 0;
  // Stops at the first non-digit. Capping after each digit keeps the value within int32, so the
  // next multiplication by ten cannot overflow int64.
  for (size_t pos = open + 1; pos < name.size() && name[pos] >= L'0' && name[pos] <= L'9'; ++pos)
    value = std::min<int64_t>(value * 10 + (name[pos] - L'0'), INT32_MAX);
  size = static_cast<int32_t>(value);
  return true;
}

}  // namespace

VARTYPE get_mysql_type_id(const std::wstring& name, int32_t& size) {
  if (starts_with(name, L"VARCHAR") || starts_with(name, L"CHAR")) {
    // The result is ignored on purpose of the contract: a name without a length is still text, and
    // size keeps what the caller put there.
    length_of(name, size);
    return VT_BSTR;
  }
  for (const exact_type& entry : kExactTypes) {
    // Whole names are compared, so "INT" cannot match "INT UNSIGNED" and the order of the table
    // does not matter.
    if (name == entry.name) {
      size = entry.size;
      return entry.vartype;
    }
  }
  if (starts_with(name, L"DECIMAL")) return VT_DECIMAL;
  return VT_BSTR;
}
