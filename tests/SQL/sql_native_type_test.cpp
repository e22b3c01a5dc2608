// The MySQL type policy without a server: which type and default each
// source column gets under the engine's charset, case flag, version and
// script dialect; edited type texts; type ids from names.
#include "SQL/sql_native_type.h"

#include <gtest/gtest.h>

#include <string>

#include "SQL/sql_default_value.h"
#include "SQL/sql_engine.h"
#include "SQL/sql_type_names.h"
#include "TK/tk_exception.h"
#include "UDB/t_ftd.h"
#include "tests/SQL/sql_type_cases.h"
#include "tests/support/log_capture.h"

namespace {

using namespace sql_type_cases;

TEST(SqlNativeType, ColumnsGetTypesAndDefaultsTheTargetAccepts) {
  sql_engine engine;
  for (const type_case& c : kTypeCases) {
    SCOPED_TRACE(c.what);
    apply(engine, c.settings);
    const t_ftd column = column_of(c.type, c.size, c.reserved, c.precision, c.scale, c.def);
    EXPECT_EQ(get_sql_native_type2(column, false), c.full);
    EXPECT_EQ(get_sql_native_type2(column, true), c.bare);
    EXPECT_EQ(make_mysql_def_val(&column), c.default_text);
  }
}

TEST(SqlNativeType, DefaultsAreKeptOnlyWhenTheServerReadsThemAsWritten) {
  sql_engine engine;
  engine.server_version = kModern;
  for (const default_case& c : kDefaultCases) {
    SCOPED_TRACE(testing::Message()
                 << c.type << " " << testing::PrintToString(std::wstring(c.def)));
    const t_ftd column = default_column(c);
    EXPECT_EQ(make_mysql_def_val(&column), c.expected);
  }
}

TEST(SqlNativeType, OracleCurrentTimeTextGivesNoDefaultAndSaysSo) {
  test_support::log_capture log(3);
  const t_ftd column = column_of(VT_BSTR, 19, 0, 0, 0, L"to_char(sysdate,'yyyy-mm-dd hh24:mi:ss')");
  EXPECT_EQ(make_mysql_def_val(&column), L"");
  EXPECT_NE(log.text().find("Cannot set def.value as current timetsamp for varchar column"),
            std::string::npos);
}

TEST(SqlNativeType, WithoutAnEngineTheOldestTargetWithUtf8IsAssumed) {
  ASSERT_FALSE(sql_engine::has());
  EXPECT_EQ(get_sql_native_type2(column_of(VT_BSTR, 21844, 0, 0, 0, nullptr), false),
            L"VARCHAR(21844)");
  EXPECT_EQ(get_sql_native_type2(column_of(VT_DATE, 0, 1, 0, 6, nullptr), false), L"DATETIME");
}

TEST(SqlNativeType, InternalErrors) {
  EXPECT_THROW(get_sql_native_type2(column_of(VT_VARIANT, 0, 0, 0, 0, nullptr), false),
               tk_mail_assertion);
  EXPECT_THROW(make_mysql_def_val(nullptr), tk_mail_assertion);
}

TEST(SqlNativeType, EditedTypesGetTheirLengthBeforeTheAttribute) {
  const struct {
    const wchar_t* name;
    int64_t length;
    int32_t precision;
    int32_t scale;
    const wchar_t* expected;
  } cases[] = {
      {L"VARCHAR", 50, 0, 0, L"VARCHAR(50)"}, {L"VARCHAR BINARY", 50, 0, 0, L"VARCHAR(50) BINARY"},
      {L"CHAR", 12, 0, 0, L"CHAR(12)"},       {L"DECIMAL", -1, 12, 3, L"DECIMAL(12,3)"},
      {L"TEXT", 50, 0, 0, L"TEXT"},           {L"VARBINARY", 16, 0, 0, L"VARBINARY(16)"},
      {L"BINARY", 4, 0, 0, L"BINARY(4)"},     {L"VARBINARY", -1, 0, 0, L"VARBINARY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
    sql_native_type type;
    type.type_name = c.name;
    type.length = c.length;
    type.precision = c.precision;
    type.scale = c.scale;
    EXPECT_EQ(get_sql_native_type1(type), c.expected);
  }
}

TEST(SqlNativeType, TypeIdsOfNames) {
  const struct {
    const wchar_t* name;
    VARTYPE type;
    int32_t size;  // the size after the call; it starts at -7
  } cases[] = {
      {L"DATETIME", VT_BSTR, -7},   {L"CHAR(12)", VT_BSTR, 12},
      {L"CHAR", VT_BSTR, -7},       {L"VARCHAR(40)", VT_BSTR, 40},
      {L"VARCHAR(40", VT_BSTR, -7}, {L"BIT", VT_I1, 1},
      {L"INT UNSIGNED", VT_UI4, 4}, {L"int", VT_BSTR, -7},
      {L"DATE", VT_DATE, 8},        {L"DECIMAL(10,2)", VT_DECIMAL, -7},
      {L"FLOAT", VT_R4, 4},         {L"BIGINT UNSIGNED", VT_UI8, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
    int32_t size = -7;
    EXPECT_EQ(get_mysql_type_id(c.name, size), c.type);
    EXPECT_EQ(size, c.size);
  }
}

TEST(SqlNativeType, TypeNamesById) {
  EXPECT_EQ(mysql_type_names().size(), 28u);
  EXPECT_EQ(get_mysql_type_name(sql_type_tinyint_unsigned), L"TINYINT UNSIGNED");
  EXPECT_EQ(get_mysql_type_name(sql_type_tinytext), L"TINYTEXT");
  EXPECT_EQ(get_mysql_type_name(28), L"<Unknown type>");
  EXPECT_EQ(get_mysql_type_name(-1), L"<Unknown type>");
}

}  // namespace
