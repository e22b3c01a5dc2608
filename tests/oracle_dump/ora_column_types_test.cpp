// Oracle column types: the classic type texts, the Data Pump type numbers,
// the VARTYPE rules and the LOB tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "oracle_dump/ora_type_text.h"
#include "oracle_dump/t_orcale_ftd.h"
#include "tests/oracle_dump/reader_fixture.h"
#include "tests/support/expect_failure.h"

namespace {

using reader_test::reader_fixture;

// Checks, row by row, how Oracle column types turn into type codes, VARTYPEs, sizes and texts.
// Classic dumps give a type as text, which ora_type_text parses; Data Pump gives a number, which
// t_orcale_ftd maps to a code, and that code with precision and scale to a VARTYPE. Both routes
// end in the same codes and the same NUMBER rule, so a change to that rule touches the tables of
// two tests. Each test keeps its rows in an array of its own and passes nothing on to the next.
struct type_case {
  const char* text;
  // Decides between VT_R8 and VT_I8 for a NUMBER without usable precision. NUMBER(38) and FLOAT
  // give the same VARTYPE with either value.
  bool num2bigint;
  // The expected return value. The outputs are compared for refused types too, which must end with
  // size 0, VT_EMPTY and code 0.
  bool ok;
  // The declared length for character and RAW types, the width of the value for numbers (NUMBER(5)
  // gives 4), and 0 for LOBs.
  int32_t size;
  VARTYPE vartype;
  int32_t code;
  // For a negative scale this is the number of digits of the integer, not the declared precision:
  // NUMBER(5,-2) gives 7.
  int32_t precision;
  // TIMESTAMP (6) puts its 6 here and leaves the precision alone. A negative scale comes out as 0,
  // because its digits have moved into the precision.
  int32_t scale;
};

// Adds nothing to reader_fixture; it gives the tests a suite name of their own.
class ColumnTypes : public reader_fixture {};

// Every keyword of the classic table, in the order of the tests, and the
// NUMBER rule. Rows marked "was" replace what the type table used to give.
TEST_F(ColumnTypes, ClassicTypeTexts) {
  // No row expects -7 as a real precision or scale, so finding it after the call proves that the
  // output was not written. Starting from 0 would hide the difference from NUMBER, which writes 0
  // and 0.
  constexpr int32_t untouched = -7;  // what NUMBER and TIMESTAMP alone write
  // The digits choose the VARTYPE of a NUMBER of scale 0: up to 2 VT_I1, up to 4 VT_I2, up to 9
  // VT_I4, up to 18 VT_I8, up to 65 VT_DECIMAL. NUMBER(18,-3) has 18 + 3 = 21 digits and is a
  // DECIMAL; NUMBER(38,-28) has 66 and falls back to the rule without precision. NUMBER(*,0) and
  // NUMBER(20) both report precision 20 but differ in VARTYPE, so the VARTYPE cannot be worked out
  // again from precision and scale.
  const type_case cases[] = {
      {"NVARCHAR2(50)", false, true, 50, VT_BSTR, 5, untouched, untouched},
      {"VARCHAR2(30)", false, true, 30, VT_BSTR, 4, untouched, untouched},
      {"VARCHAR2(30 CHAR)", false, true, 30, VT_BSTR, 4, untouched, untouched},
      {"varchar2(12)", false, true, 12, VT_BSTR, 4, untouched, untouched},
      // VARCHAR has no mapping: the column is reported.
      {"VARCHAR(30)", false, false, 0, VT_EMPTY, 0, untouched, untouched},
      {"NCHAR(3)", false, true, 3, VT_BSTR, 3, untouched, untouched},
      {"CHAR(10)", false, true, 10, VT_BSTR, 2, untouched, untouched},
      {"CHAR", false, false, 0, VT_EMPTY, 0, untouched, untouched},
      {"DATE", false, true, 8, VT_DATE, 11, untouched, untouched},
      {"NUMBER(5)", false, true, 4, VT_I4, 1, 5, 0},
      {"NUMBER(2)", false, true, 1, VT_I1, 1, 2, 0},
      {"NUMBER(4)", false, true, 2, VT_I2, 1, 4, 0},
      {"NUMBER(9)", false, true, 4, VT_I4, 1, 9, 0},
      {"NUMBER(10)", false, true, 8, VT_I8, 1, 10, 0},
      {"NUMBER (10)", false, true, 8, VT_I8, 1, 10, 0},
      {"NUMBER(18,0)", false, true, 8, VT_I8, 1, 18, 0},
      // was: VT_I8, which cannot hold 10^19 and above
      {"NUMBER(19,0)", false, true, 8, VT_DECIMAL, 1, 19, 0},
      {"NUMBER(20)", false, true, 8, VT_DECIMAL, 1, 20, 0},
      // Oracle's INTEGER keeps the BIGINT of a NUMBER without precision.
      {"NUMBER(*,0)", false, true, 8, VT_I8, 1, 20, 0},
      {"NUMBER( * , 0)", true, true, 8, VT_I8, 1, 20, 0},
      {"NUMBER(*,2)", false, true, 8, VT_DECIMAL, 1, 20, 2},
      {"NUMBER(10,2)", false, true, 8, VT_DECIMAL, 1, 10, 2},
      {"NUMBER(10, 2)", false, true, 8, VT_DECIMAL, 1, 10, 2},
      // was: VT_R8, or VT_I8 with num2bigint
      {"NUMBER(38)", false, true, 8, VT_DECIMAL, 1, 38, 0},
      {"NUMBER(38)", true, true, 8, VT_DECIMAL, 1, 38, 0},
      {"NUMBER", false, true, 8, VT_R8, 1, 0, 0},
      {"NUMBER", true, true, 8, VT_I8, 1, 0, 0},
      {"number(6)", false, true, 4, VT_I4, 1, 6, 0},
      // A negative scale: integers of p + |s| digits.
      {"NUMBER(5,-2)", false, true, 4, VT_I4, 1, 7, 0},
      {"NUMBER(18,-3)", false, true, 8, VT_DECIMAL, 1, 21, 0},  // was: VT_R8
      {"NUMBER(38,-27)", false, true, 8, VT_DECIMAL, 1, 65, 0},
      // Beyond the widest DECIMAL: as a NUMBER without precision.
      {"NUMBER(38,-28)", false, true, 8, VT_R8, 1, 66, 0},
      {"NUMBER(38,-28)", true, true, 8, VT_I8, 1, 66, 0},
      {"NUMBER(-3)", false, false, 0, VT_EMPTY, 0, untouched, untouched},
      {"BINARY_FLOAT", false, true, 4, VT_R8, 12, untouched, untouched},
      // was: code 12 (IEEE 754); Oracle stores FLOAT(p) as a NUMBER.
      {"FLOAT(126)", false, true, 8, VT_R8, 1, untouched, untouched},
      {"FLOAT", true, true, 8, VT_R8, 1, untouched, untouched},
      {"LONG RAW", false, true, 0, VT_BLOB, 10, untouched, untouched},
      {"LONG", false, true, 0, VT_BSTR, 13, untouched, untouched},
      {"CLOB", false, true, 0, VT_BSTR, 8, untouched, untouched},
      {"NCLOB", false, true, 0, VT_BSTR, 8, untouched, untouched},
      {"BLOB", false, true, 0, VT_BLOB, 6, untouched, untouched},
      {"BFILE", false, true, 0, VT_BLOB, 7, untouched, untouched},
      // was: a bare ROWID failed and made its table unreadable.
      {"ROWID", false, true, 10, VT_BLOB, 14, untouched, untouched},
      {"UROWID(4000)", false, true, 4000, VT_BLOB, 14, untouched, untouched},
      {"RAW(16)", false, true, 16, VT_BLOB, 9, untouched, untouched},
      {"RAW", false, false, 0, VT_EMPTY, 0, untouched, untouched},
      {"TIMESTAMP (6)", false, true, 0, VT_DATE, 16, untouched, 6},
      {"TIMESTAMP", false, true, 0, VT_DATE, 16, untouched, untouched},
      {"KEY (\"A\")", false, true, 0, VT_BSTR, 17, untouched, untouched},
      {"XMLTYPE", false, true, 0, VT_BSTR, 18, untouched, untouched},
      {"SDO_GEOMETRY", false, true, 0, VT_BSTR, 19, untouched, untouched},
      // was: code 22, every value NULL.
      {"BINARY_DOUBLE", false, true, 8, VT_R8, 12, untouched, untouched},
      // was: code 22 for INTERVAL DAY(2) TO SECOND(6).
      {"INTERVAL", false, true, 0, VT_BSTR, 15, untouched, untouched},
      {"INTERVAL DAY(2) TO SECOND(6)", false, true, 0, VT_BSTR, 15, untouched, untouched},
      // The new keywords come after every older one.
      {"XMLTYPE INTERVAL", false, true, 0, VT_BSTR, 18, untouched, untouched},
      {"MDSYS.SOME_TYPE", false, true, 0, VT_BLOB, 22, untouched, untouched},
  };
  for (const type_case& c : cases) {
    // Texts such as NUMBER(38) stand in two rows, so the trace has to name the flag as well.
    SCOPED_TRACE(std::string(c.text) + (c.num2bigint ? " with num2bigint" : ""));
    // The outputs start afresh for each row; otherwise a value left by the row before could pass
    // for one that get_type wrote.
    int32_t size = 0;
    VARTYPE vartype = VT_EMPTY;
    int32_t scale = untouched;
    int32_t precision = untouched;
    int32_t code = 0;
    EXPECT_EQ(ora_type_text::get_type(c.text, size, vartype, scale, precision, code, c.num2bigint),
              c.ok);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(vartype, c.vartype);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(precision, c.precision);
    EXPECT_EQ(scale, c.scale);
  }
}

TEST_F(ColumnTypes, TypeSizes) {
  struct size_case {
    const char* text;
    bool ok;
    std::vector<int32_t> numbers;
  };
  // These are the numbers as written, before the NUMBER rule: the scale of NUMBER(5,-2) stays -2
  // here, while get_type turns it into 7 and 0. A star counts as 20, a gap between commas as 0,
  // and a number too large for int32_t stops at 2147483647. Empty parentheses succeed with no
  // numbers; missing, unclosed or reversed ones fail.
  const size_case cases[] = {
      {"NUMBER(10, 2)", true, {10, 2}},
      {"NUMBER(*,0)", true, {20, 0}},
      {"VARCHAR2(30 CHAR)", true, {30}},
      {"NUMBER(5,-2)", true, {5, -2}},
      {"NUMBER()", true, {}},
      {"X(1,,3)", true, {1, 0, 3}},
      {"NUMBER", false, {}},
      {"NUMBER)(", false, {}},
      {"NUMBER(10", false, {}},
      {"NUMBER(99999999999)", true, {2147483647}},
  };
  for (const size_case& c : cases) {
    SCOPED_TRACE(c.text);
    // The 42 has to be gone afterwards, also when the call fails. With an empty vector at the
    // start, the rows that expect no numbers would pass even if nothing cleared it.
    std::vector<int32_t> numbers{42};
    EXPECT_EQ(ora_type_text::get_typesize(c.text, numbers), c.ok);
    EXPECT_EQ(numbers, c.numbers);
  }
}

TEST_F(ColumnTypes, DataPumpTypeNumbers) {
  struct native_case {
    int32_t type_num;
    // Separates the national types from the plain ones: type 96 gives code 2 with 871 and code 3
    // with 2000, and type 1 gives code 4 with 0 and code 5 with 2000.
    int32_t charset;
    int32_t code;
  };
  // Several type numbers share a code, so the mapping cannot be turned round: 2, 3 and 68 all give
  // 1. Numbers without a mapping, negative ones included, give 0, which ora2oletype then turns
  // into VT_NULL.
  const native_case cases[] = {
      {2, 0, 1},     {3, 0, 1},      {68, 0, 1},     {96, 871, 2},   {96, 2000, 3},
      {1, 0, 4},     {1, 2000, 5},   {5, 0, 4},      {9, 2000, 5},   {97, 0, 4},
      {113, 0, 6},   {114, 0, 7},    {112, 0, 8},    {115, 0, 8},    {23, 0, 9},
      {24, 0, 10},   {12, 0, 11},    {184, 0, 11},   {4, 0, 12},     {100, 0, 12},
      {101, 0, 12},  {8, 0, 13},     {11, 0, 14},    {69, 0, 14},    {182, 0, 15},
      {183, 0, 15},  {180, 0, 16},   {181, 0, 16},   {185, 0, 16},   {188, 0, 16},
      {231, 0, 16},  {232, 0, 16},   {58, 0, 18},    {122, 0, 20},   {123, 0, 21},
      {121, 0, 22},  {200, 0, 0},    {0, 0, 0},      {-1, 0, 0},
  };
  for (const native_case& c : cases) {
    EXPECT_EQ(t_orcale_ftd::native2oratype(c.type_num, c.charset), c.code)
        << c.type_num << "/" << c.charset;
  }
}

TEST_F(ColumnTypes, DataPumpVartypes) {
  struct ole_case {
    int32_t code;
    int32_t precision;
    int32_t scale;
    // Named for its place among the arguments of ora2oletype. It decides code 18: 873 gives
    // VT_BSTR, 0 gives VT_BLOB.
    int32_t fifth;
    bool num2bigint;
    VARTYPE vartype;
  };
  // Here the scale arrives as declared, so ora2oletype has to add the digits of a negative one
  // itself: 38 and -27 make 65 digits and a DECIMAL, 38 and -28 make 66 and fall back to VT_R8 or
  // VT_I8. Codes outside the known range, such as 0 and 23, give VT_NULL.
  const ole_case cases[] = {
      {1, 0, 0, 0, false, VT_R8},   {1, 0, 0, 0, true, VT_I8},     {1, 10, 2, 0, false, VT_DECIMAL},
      {1, 2, 0, 0, false, VT_I1},   {1, 4, 0, 0, false, VT_I2},    {1, 9, 0, 0, false, VT_I4},
      {1, 18, 0, 0, false, VT_I8},  {1, 18, 0, 0, true, VT_I8},
      // was: VT_I8 from 19 to 20 digits, VT_R8 (or VT_I8 with num2bigint) beyond
      {1, 19, 0, 0, false, VT_DECIMAL}, {1, 20, 0, 0, false, VT_DECIMAL},
      {1, 38, 0, 0, false, VT_DECIMAL}, {1, 38, 0, 0, true, VT_DECIMAL},
      {1, 38, -27, 0, false, VT_DECIMAL}, {1, 38, -28, 0, false, VT_R8},
      {1, 38, -28, 0, true, VT_I8},
      {1, 5, -2, 0, false, VT_I4},  {18, 0, 0, 873, false, VT_BSTR}, {18, 0, 0, 0, false, VT_BLOB},
      {23, 0, 0, 0, false, VT_NULL}, {0, 0, 0, 0, false, VT_NULL},  {6, 0, 0, 0, false, VT_BLOB},
      {7, 0, 0, 0, false, VT_BLOB}, {9, 0, 0, 0, false, VT_BLOB},  {10, 0, 0, 0, false, VT_BLOB},
      {14, 0, 0, 0, false, VT_BLOB}, {20, 0, 0, 0, false, VT_BLOB}, {21, 0, 0, 0, false, VT_BLOB},
      {22, 0, 0, 0, false, VT_BLOB}, {11, 0, 0, 0, false, VT_DATE}, {16, 0, 0, 0, false, VT_DATE},
      {12, 0, 0, 0, false, VT_R8},  {2, 0, 0, 0, false, VT_BSTR},  {3, 0, 0, 0, false, VT_BSTR},
      {4, 0, 0, 0, false, VT_BSTR}, {5, 0, 0, 0, false, VT_BSTR},  {8, 0, 0, 0, false, VT_BSTR},
      {13, 0, 0, 0, false, VT_BSTR}, {15, 0, 0, 0, false, VT_BSTR}, {17, 0, 0, 0, false, VT_BSTR},
      {19, 0, 0, 0, false, VT_BSTR},
  };
  for (const ole_case& c : cases) {
    // The second argument is 22 for every row, so these rows do not show whether it has any
    // effect.
    EXPECT_EQ(t_orcale_ftd::ora2oletype(c.code, 22, c.precision, c.scale, c.fifth, c.num2bigint),
              c.vartype)
        << c.code << " p" << c.precision << " s" << c.scale << " fifth " << c.fifth;
  }
}

TEST_F(ColumnTypes, DataPumpTypeTexts) {
  struct text_case {
    int32_t type_num;
    int32_t length;
    int32_t charset;
    int32_t precision;
    int32_t scale;
    const wchar_t* text;
  };
  // The length counts for some types and not for others: type 23 is RAW(16) at 16 but BLOB at
  // 2000, type 183 gives VARCHAR2(20) from a length of 11, and CLOB ignores its 4000. For type 2,
  // precision 0 gives a bare NUMBER and 126 gives FLOAT; otherwise both numbers are printed, a
  // scale of 0 too, with a space after the comma.
  const text_case cases[] = {
      {1, 30, 0, 0, 0, L"VARCHAR2(30)"},  {1, 30, 2000, 0, 0, L"NVARCHAR2(30)"},
      {183, 11, 0, 0, 0, L"VARCHAR2(20)"}, {182, 5, 0, 0, 0, L"VARCHAR2(5)"},
      {2, 22, 0, 0, 0, L"NUMBER"},         {2, 22, 0, 126, 0, L"FLOAT"},
      {2, 22, 0, 10, 0, L"NUMBER(10, 0)"}, {2, 22, 0, 10, 2, L"NUMBER(10, 2)"},
      {100, 4, 0, 0, 0, L"FLOAT"},         {112, 4000, 0, 0, 0, L"CLOB"},
      {69, 10, 0, 0, 0, L"ROWID"},         {184, 7, 0, 0, 0, L"DATE"},
      {23, 16, 0, 0, 0, L"RAW(16)"},       {23, 2000, 0, 0, 0, L"BLOB"},
      {24, 0, 0, 0, 0, L"LONG RAW"},       {58, 0, 0, 0, 0, L"XMLTYPE"},
      {96, 3, 0, 0, 0, L"CHAR(3)"},        {96, 3, 2000, 0, 0, L"NCHAR(3)"},
      {113, 0, 0, 0, 0, L"BLOB"},          {114, 0, 0, 0, 0, L"BFILE"},
      {121, 0, 0, 0, 0, L"SDO_GEOMETRY"},  {231, 11, 0, 0, 0, L"TIMESTAMP"},
  };
  for (const text_case& c : cases) {
    EXPECT_EQ(t_orcale_ftd::native2text(c.type_num, c.length, c.charset, c.precision, c.scale),
              c.text);
  }
  // Having a code does not mean having a text: native2oratype maps 101 to 12 and 122 to 20, yet
  // native2text must refuse both instead of making up a name.
  for (int32_t unknown : {101, 122, 0}) {
    const test_support::failure refused =
        test_support::failure_of([&] { t_orcale_ftd::native2text(unknown, 8, 0, 0, 0); });
    EXPECT_EQ(refused.message, "Unknown field type") << unknown;
    // The kind is checked beside the message because callers can tell failures apart by it; this
    // one has to stay tk_continuable.
    EXPECT_EQ(refused.kind, tk_continuable) << unknown;
  }
}

TEST(ColumnKinds, LobsAndClobLikeColumns) {
  struct kind_case {
    int32_t code;
    int32_t size;
    bool clob;
    bool lob;
  };
  // The two answers are independent. Code 8 is both, code 6 is a LOB but not a CLOB, and code 4 of
  // size 4000 is CLOB-like without being a LOB. For the character codes 2 to 5 the size decides,
  // with 3999 just below the limit; a NUMBER of size 4000 stays out.
  const kind_case cases[] = {
      {8, 0, true, true},      {4, 4000, true, false},  {4, 3999, false, false},
      {2, 4000, true, false},  {3, 4000, true, false},  {5, 4000, true, false},
      {1, 4000, false, false}, {6, 0, false, true},     {7, 0, false, false},
      {10, 0, false, true},    {13, 0, false, true},    {18, 0, false, true},
      {19, 0, false, true},    {20, 0, false, true},    {21, 0, false, true},
      {22, 0, false, false},   {9, 0, false, false},
  };
  for (const kind_case& c : cases) {
    // The constructor takes the size before the code, the reverse of the order in kind_case. Both
    // are int32_t, so swapping them would still compile.
    const t_orcale_ftd column(c.size, c.code, L"C", VT_BSTR, false, false, ole_variant(), 0);
    EXPECT_EQ(column.is_clob(), c.clob) << c.code << "/" << c.size;
    EXPECT_EQ(column.is_lob(), c.lob) << c.code;
    EXPECT_EQ(column.charset_id, 0);
    // A column built this way takes its dump name from its column name and starts without a native
    // type.
    EXPECT_EQ(column.dump_name, L"C");
    EXPECT_TRUE(column.native_type.empty());
  }
}

}  // namespace
