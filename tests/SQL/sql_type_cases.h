// Source columns with the MySQL types and defaults they must get: one
// table that the policy's own tests check as text and the server tests
// check against a live server.
#pragma once

#include <cstdint>

#include "SQL/sql_engine.h"
#include "SQL/sql_version.h"
#include "UDB/t_ftd.h"

namespace sql_type_cases {

inline constexpr VARTYPE kBytes = VT_ARRAY | VT_UI1;
// Above every version gate, as the test server is.
inline constexpr uint32_t kModern = 0x0A0B00;

// The engine settings a case runs under.
struct target {
  const wchar_t* charset = L"utf8";
  bool case_sensitive = false;
  uint32_t version = kModern;
  sql_target dialect = sql_target::server;
};

inline constexpr target kUtf8{};
inline constexpr target kUtf8mb4{L"utf8mb4"};
inline constexpr target kCaseSensitive{L"utf8", true};
inline constexpr target kOld{L"utf8", false, 0x50000};
inline constexpr target kNewScript{L"utf8", false, 0x40100, sql_target::new_script};
inline constexpr target kOldScript{L"utf8", false, 0x31401, sql_target::old_script};

inline void apply(sql_engine& engine, const target& settings) {
  engine.charset = settings.charset;
  engine.case_sensitive = settings.case_sensitive;
  engine.server_version = settings.version;
  engine.target = settings.dialect;
}

inline t_ftd column_of(VARTYPE type, int32_t size, uint32_t reserved, int32_t precision,
                       int32_t scale, const wchar_t* def) {
  t_ftd column(size, L"c", type, false, false, def ? ole_variant(def) : ole_variant(), reserved,
               L"");
  column.precision = precision;
  column.scale = scale;
  return column;
}

// A source column, the target, and the type texts and default it gets.
struct type_case {
  const char* what;
  VARTYPE type;
  int32_t size;
  uint32_t reserved;
  int32_t precision;
  int32_t scale;
  const wchar_t* def;  // nullptr: no default
  target settings;
  const wchar_t* full;
  const wchar_t* bare;
  const wchar_t* default_text;
};

inline const type_case kTypeCases[] = {
    // Text: VARCHAR while the row limit of 65,535 bytes holds it.
    {"utf8 21844", VT_BSTR, 21844, 0, 0, 0, nullptr, kUtf8, L"VARCHAR(21844)", L"VARCHAR", L""},
    {"utf8 21845", VT_BSTR, 21845, 0, 0, 0, nullptr, kUtf8, L"MEDIUMTEXT", L"MEDIUMTEXT", L""},
    {"utf8mb4 16383", VT_BSTR, 16383, 0, 0, 0, nullptr, kUtf8mb4, L"VARCHAR(16383)", L"VARCHAR",
     L""},
    {"utf8mb4 16384", VT_BSTR, 16384, 0, 0, 0, nullptr, kUtf8mb4, L"MEDIUMTEXT", L"MEDIUMTEXT",
     L""},
    {"utf8 5592405", VT_BSTR, 5592405, 0, 0, 0, nullptr, kUtf8, L"MEDIUMTEXT", L"MEDIUMTEXT", L""},
    {"utf8 5592406", VT_BSTR, 5592406, 0, 0, 0, nullptr, kUtf8, L"LONGTEXT", L"LONGTEXT", L""},
    {"utf8mb4 4194304", VT_BSTR, 4194304, 0, 0, 0, nullptr, kUtf8mb4, L"LONGTEXT", L"LONGTEXT",
     L""},
    {"size 0", VT_BSTR, 0, 0, 0, 0, nullptr, kUtf8, L"LONGTEXT", L"LONGTEXT", L""},
    {"latin1 65532",
     VT_BSTR,
     65532,
     0,
     0,
     0,
     nullptr,
     {L"latin1"},
     L"VARCHAR(65532)",
     L"VARCHAR",
     L""},
    {"unknown charset counts 4 bytes",
     VT_BSTR,
     16384,
     0,
     0,
     0,
     nullptr,
     {L"klingon"},
     L"MEDIUMTEXT",
     L"MEDIUMTEXT",
     L""},
    {"case-sensitive", VT_BSTR, 30, 0, 0, 0, nullptr, kCaseSensitive, L"VARCHAR(30) BINARY",
     L"VARCHAR BINARY", L""},
    {"case-sensitive MEDIUMTEXT", VT_BSTR, 30000, 0, 0, 0, nullptr, kCaseSensitive,
     L"MEDIUMTEXT BINARY", L"MEDIUMTEXT BINARY", L""},
    {"fixed CHAR", VT_BSTR, 10, t_ftd_fixed_char, 0, 0, L"ab", kUtf8, L"CHAR(10)", L"CHAR",
     L"'ab'"},
    {"fixed CHAR too wide", VT_BSTR, 300, t_ftd_fixed_char, 0, 0, nullptr, kUtf8, L"VARCHAR(300)",
     L"VARCHAR", L""},
    {"case-sensitive fixed CHAR", VT_BSTR, 10, t_ftd_fixed_char, 0, 0, nullptr, kCaseSensitive,
     L"CHAR(10) BINARY", L"CHAR BINARY", L""},
    {"the time-zone bit is no fixed CHAR", VT_BSTR, 10, t_ftd_time_zone, 0, 0, nullptr, kUtf8,
     L"VARCHAR(10)", L"VARCHAR", L""},
    {"geometry", VT_BSTR, 0, 2, 0, 0, nullptr, kUtf8, L"geometry", L"geometry", L""},
    {"geometry takes no default", VT_BSTR, 0, 8, 0, 0, L"POINT (1 2)", kUtf8, L"geometry",
     L"geometry", L""},
    {"text default", VT_BSTR, 10, 0, 0, 0, L"it's", kUtf8, L"VARCHAR(10)", L"VARCHAR", L"'it\\'s'"},
    {"text default longer than the column", VT_BSTR, 2, 0, 0, 0, L"abc", kUtf8, L"VARCHAR(2)",
     L"VARCHAR", L""},
    {"utf8 lacks characters above U+FFFF", VT_BSTR, 10, 0, 0, 0, L"x\U0001F600", kUtf8,
     L"VARCHAR(10)", L"VARCHAR", L""},
    {"utf8mb4 has them", VT_BSTR, 10, 0, 0, 0, L"x\U0001F600", kUtf8mb4, L"VARCHAR(10)", L"VARCHAR",
     L"'x\U0001F600'"},
    {"LONGTEXT takes no default", VT_BSTR, 0, 0, 0, 0, L"x", kUtf8, L"LONGTEXT", L"LONGTEXT", L""},
    // Binary.
    {"binary 255", kBytes, 255, 0, 0, 0, nullptr, kUtf8, L"VARBINARY(255)", L"VARBINARY", L""},
    {"binary 256", kBytes, 256, 0, 0, 0, nullptr, kUtf8, L"BLOB", L"BLOB", L""},
    {"binary 65535", VT_BLOB, 65535, 0, 0, 0, nullptr, kUtf8, L"BLOB", L"BLOB", L""},
    {"binary 65536", kBytes, 65536, 0, 0, 0, nullptr, kUtf8, L"MEDIUMBLOB", L"MEDIUMBLOB", L""},
    {"binary 16777216", kBytes, 16777216, 0, 0, 0, nullptr, kUtf8, L"LONGBLOB", L"LONGBLOB", L""},
    {"binary 0", kBytes, 0, 0, 0, 0, nullptr, kUtf8, L"LONGBLOB", L"LONGBLOB", L""},
    // Numbers.
    {"decimal 10,2", VT_DECIMAL, 0, 0, 10, 2, L"12.5", kUtf8, L"DECIMAL(10,2)", L"DECIMAL",
     L"12.5"},
    {"decimal too large for the default", VT_DECIMAL, 0, 0, 4, 2, L"100", kUtf8, L"DECIMAL(4,2)",
     L"DECIMAL", L""},
    {"decimal as real dumps hold it", VT_DECIMAL, 0, 0, 38, 2, L"0.5", kUtf8, L"DECIMAL(38,2)",
     L"DECIMAL", L"0.5"},
    {"decimal scale equal to precision", VT_DECIMAL, 0, 0, 2, 2, nullptr, kUtf8, L"DECIMAL(2,2)",
     L"DECIMAL", L""},
    // Defaults of wide DECIMALs are weighed by their digits, not a double.
    {"decimal 38 nines", VT_DECIMAL, 0, 0, 38, 0, L"99999999999999999999999999999999999999", kUtf8,
     L"DECIMAL(38,0)", L"DECIMAL", L"99999999999999999999999999999999999999"},
    {"decimal 10^38 too large", VT_DECIMAL, 0, 0, 38, 0, L"100000000000000000000000000000000000000",
     kUtf8, L"DECIMAL(38,0)", L"DECIMAL", L""},
    {"decimal rounding carries past the precision", VT_DECIMAL, 0, 0, 4, 2, L"99.995", kUtf8,
     L"DECIMAL(4,2)", L"DECIMAL", L""},
    {"decimal rounding within the precision", VT_DECIMAL, 0, 0, 4, 2, L"-98.995", kUtf8,
     L"DECIMAL(4,2)", L"DECIMAL", L"-98.995"},
    {"decimal 38,10 of 38 digits", VT_DECIMAL, 0, 0, 38, 10,
     L"1234567890123456789012345678.9012345678", kUtf8, L"DECIMAL(38,10)", L"DECIMAL",
     L"1234567890123456789012345678.9012345678"},
    {"decimal precision 0", VT_DECIMAL, 0, 0, 0, 0, nullptr, kUtf8, L"DOUBLE", L"DOUBLE", L""},
    {"decimal scale above the server's", VT_DECIMAL, 0, 0, 38, 38, nullptr, kUtf8,
     L"DECIMAL(30,30)", L"DECIMAL", L""},
    {"decimal negative scale", VT_DECIMAL, 0, 0, 5, -2, nullptr, kUtf8, L"DECIMAL(7,0)", L"DECIMAL",
     L""},
    {"currency", VT_CY, 0, 0, 0, 0, L"-1.25", kUtf8, L"DECIMAL(19,4)", L"DECIMAL", L"-1.25"},
    {"bool", VT_BOOL, 0, 0, 0, 0, L"1", kUtf8, L"TINYINT(1)", L"TINYINT", L"1"},
    {"unsigned bigint", VT_UI8, 0, 0, 0, 0, nullptr, kUtf8, L"BIGINT UNSIGNED", L"BIGINT UNSIGNED",
     L""},
    {"float", VT_R4, 0, 0, 0, 0, L"-1.5e3", kUtf8, L"FLOAT", L"FLOAT", L"-1.5e3"},
    {"double", VT_R8, 0, 0, 0, 0, L"0.0", kUtf8, L"DOUBLE", L"DOUBLE", L"0.0"},
    // Dates on a modern server and in a new-dialect script.
    {"SysDate", VT_DATE, 0, 1, 0, 0, L"SysDate", kUtf8, L"DATETIME", L"DATETIME",
     L"CURRENT_TIMESTAMP"},
    {"SysDate, new script", VT_DATE, 0, 1, 0, 0, L"SysDate", kNewScript, L"DATETIME", L"DATETIME",
     L"CURRENT_TIMESTAMP"},
    {"current moment by reserved 9", VT_DATE, 0, 9, 0, 0, nullptr, kUtf8, L"DATETIME", L"DATETIME",
     L"CURRENT_TIMESTAMP"},
    // was: DATETIME DEFAULT CURRENT_TIMESTAMP, which drops the fraction.
    {"current moment by reserved 9, scale 6", VT_DATE, 0, 9, 0, 6, nullptr, kUtf8, L"DATETIME(6)",
     L"DATETIME", L"CURRENT_TIMESTAMP(6)"},
    {"current moment by reserved 9, scale 3, new script", VT_DATE, 0, 9, 0, 3, nullptr, kNewScript,
     L"DATETIME(3)", L"DATETIME", L"CURRENT_TIMESTAMP(3)"},
    {"NOW() gives no default", VT_DATE, 0, 1, 0, 0, L"NOW()", kUtf8, L"DATETIME", L"DATETIME", L""},
    {"sysdate() on a fractional column", VT_DATE, 0, 1, 0, 6, L"sysdate()", kUtf8, L"DATETIME(6)",
     L"DATETIME", L"CURRENT_TIMESTAMP(6)"},
    {"unknown kind", VT_DATE, 0, 0, 0, 0, nullptr, kUtf8, L"CHAR(19)", L"CHAR", L""},
    {"date and time, scale 6", VT_DATE, 0, 1, 0, 6, nullptr, kUtf8, L"DATETIME(6)", L"DATETIME",
     L""},
    {"scale 9 cut to 6", VT_DATE, 0, 1, 0, 9, nullptr, kUtf8, L"DATETIME(6)", L"DATETIME", L""},
    {"scale 3, new script", VT_DATE, 0, 1, 0, 3, nullptr, kNewScript, L"DATETIME(3)", L"DATETIME",
     L""},
    {"time, scale 2", VT_DATE, 0, 3, 0, 2, nullptr, kUtf8, L"TIME(2)", L"TIME", L""},
    {"with time zone", VT_DATE, 0, 0x11, 0, 6, nullptr, kUtf8, L"DATETIME(6)", L"DATETIME", L""},
    {"date only", VT_DATE, 0, 2, 0, 0, L"2001-02-03", kUtf8, L"DATE", L"DATE", L"'2001-02-03'"},
    {"date default", VT_DATE, 0, 1, 0, 0, L"2001-02-03 04:05:06", kUtf8, L"DATETIME", L"DATETIME",
     L"'2001-02-03 04:05:06'"},
    {"date default too long for CHAR(19)", VT_DATE, 0, 0, 0, 0, L"2001-02-03 04:05:06.5", kUtf8,
     L"CHAR(19)", L"CHAR", L""},
    {"current date", VT_DATE, 0, 10, 0, 0, nullptr, kUtf8, L"DATE", L"DATE", L"CURRENT_DATE()"},
    // Dates where the server, or an old-dialect script, lacks the features.
    {"SysDate, 5.0", VT_DATE, 0, 1, 0, 0, L"SysDate", kOld, L"TIMESTAMP", L"TIMESTAMP",
     L"CURRENT_TIMESTAMP"},
    {"SysDate, old script", VT_DATE, 0, 1, 0, 0, L"SysDate", kOldScript, L"TIMESTAMP", L"TIMESTAMP",
     L"CURRENT_TIMESTAMP"},
    {"scale 6, 5.0", VT_DATE, 0, 1, 0, 6, nullptr, kOld, L"DATETIME", L"DATETIME", L""},
    {"scale 6, old script", VT_DATE, 0, 1, 0, 6, nullptr, kOldScript, L"DATETIME", L"DATETIME",
     L""},
    {"scale 6, 5.6.4",
     VT_DATE,
     0,
     1,
     0,
     6,
     L"sysdate()",
     {L"utf8", false, 0x50604},
     L"DATETIME(6)",
     L"DATETIME",
     L""},
};

// A default text for a column type, and the DEFAULT text it gives.
struct default_case {
  VARTYPE type;
  const wchar_t* def;
  const wchar_t* expected;
};

inline const default_case kDefaultCases[] = {
    {VT_I4, L"007", L""},
    {VT_I4, L"7", L"7"},
    {VT_I4, L"-5", L"-5"},
    {VT_I4, L" 7", L""},
    {VT_I4, L"99999999999", L""},
    {VT_I2, L"40000", L""},
    {VT_UI1, L"-1", L""},
    {VT_I8, L"-9223372036854775808", L"-9223372036854775808"},
    {VT_UI8, L"18446744073709551615", L""},
    {VT_UI8, L"9223372036854775807", L"9223372036854775807"},
    {VT_R8, L"0.0", L"0.0"},
    {VT_R8, L"-1.5e3", L"-1.5e3"},
    {VT_R8, L" 2.5 ", L"2.5"},
    {VT_R8, L"abc", L""},
    {VT_R8, L"1.5abc", L""},
    {VT_R8, L"1,5", L""},
    {VT_R8, L"1, `x` INT", L""},
    {VT_R8, L"1e999", L""},
    {VT_R4, L"1e39", L""},
    {VT_BSTR, L"it's", L"'it\\'s'"},
    {VT_BSTR, L"a\\b", L"'a\\\\b'"},
    {VT_BSTR, L"{A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6}", L"'A1B2C3D4-E5F6-A7B8-C9D0-E1F2A3B4C5D6'"},
    {VT_I4, L"newid()", L""},
    {VT_BSTR, L"NEWID()", L"'NEWID()'"},
    {VT_I4, L"NewId()", L""},
    {VT_DATE, L"not a date", L""},
    {VT_BOOL, L"", L""},
    {VT_EMPTY, L"1", L""},
};

// The column of a default case: size 100, a trusted date where a date.
inline t_ftd default_column(const default_case& c) {
  return column_of(c.type, 100, 1, 0, 0, c.def);
}

}  // namespace sql_type_cases
