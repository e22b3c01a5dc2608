// The rows of a script as text: matching fields to columns, the old
// dialect, large values written in pieces and the multi-row path.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SQL/dmp_database.h"
#include "SQL/dmp_large_value.h"
#include "SQL/sql_engine.h"
#include "SQL/sql_literal.h"
#include "TK/tk_exception.h"
#include "UDB/udb_custom_conversion.h"
#include "platform/utf.h"
#include "tests/SQL/dmp_test_support.h"
#include "tests/support/expect_failure.h"
#include "tests/support/log_capture.h"

namespace {

using dmp_test::memory_sink;
using dmp_test::row;
using dmp_test::sink_state;
using dmp_test::table;

// Checks the exact text that rows become in a script. A dmp_database writes through a buffered
// output into a sink held in memory, and the recordset from create() turns appended records into
// INSERT text there. The calls go in order: open() or reopen(), create(), append_record(), then
// rows_text(), which returns what came after the table section. In multi-row mode a statement
// stays open across rows, so the recordset has to be reset before the text of such a statement can
// be read. The fixture derived from this one adds values beyond one mebibyte, which are streamed
// in pieces.
class ScriptRows : public ::testing::Test {
 protected:
  ScriptRows() {
    m_engine.fast_insert = false;
    // The hostile texts hold characters above U+FFFF, which only utf8mb4
    // columns take.
    m_engine.charset = L"utf8mb4";
  }

  // A script without comments, database lines or locks, so that the text
  // after the table section is the rows alone.
  void open(bool new_ver = true) {
    dump_options options;
    options.b_ins_com = false;
    options.b_loc_wri = false;
    options.b_new_ver = new_ver;
    m_script = std::make_unique<dmp_database>(m_engine, L"/out/t.sql", options,
                                              std::make_unique<memory_sink>(m_sink),
                                              dmp_test::fixed_day(2025, 3, 7));
  }
  // A fresh script whose rows go in statements of one row or of many.
  void reopen(bool multi_row) {
    m_sink->bytes.clear();
    open();
    // Set after open() and still in force for the rows: the script works with the fixture's engine
    // object, not with a copy of the flag taken when it was made.
    m_engine.fast_insert = multi_row;
  }
  // The fixture owns the recordset; the reference is good until m_rows is reset or the next
  // create() replaces it.
  udb_recordset& create(const std::wstring& name, const table& t) {
    m_rows = m_script->create_table(name, t.columns, t.indexes);
    // The table section may still sit in the output's buffer. Without this flush the mark would be
    // too small and the CREATE TABLE text would count as part of the rows.
    flush();
    m_mark = m_sink->bytes.size();
    return *m_rows;
  }
  void flush() { m_script->get_output().flush(); }
  // What the rows wrote since the table was created.
  std::string rows_text() {
    flush();
    return m_sink->bytes.substr(m_mark);
  }
  std::string section() {
    flush();
    return m_sink->bytes;
  }

  sql_engine m_engine;
  std::shared_ptr<sink_state> m_sink = std::make_shared<sink_state>();
  std::unique_ptr<dmp_database> m_script;
  // Declared after the script and the engine, so it is destroyed before them; a statement still
  // open at the end of a test then has a live script to go to.
  std::unique_ptr<udb_recordset> m_rows;
  size_t m_mark = 0;
};

TEST_F(ScriptRows, DeptRowText) {
  open();
  udb_recordset& rows = create(L"DEPT", dmp_test::dept_table());
  row r;
  r.add(L"DEPTNO", ole_variant(10)).add(L"DNAME", ole_variant(L"ACCOUNTING"));
  rows.append_record(r.record);
  EXPECT_EQ(rows_text(), "INSERT INTO `DEPT`(`DEPTNO`, `DNAME`) \nVALUES (10, 'ACCOUNTING');\r\n");
  EXPECT_EQ(rows.get_row_count(), 1u);
}

// Fields find their columns by the columns' source names.
TEST_F(ScriptRows, FieldCases) {
  struct field_case {
    const char* what;
    std::vector<std::wstring> columns;  // all INT
    std::vector<std::wstring> fields;   // values 1, 2, 3 ... in this order
    std::string written;                // empty: the structure error
  };
  // A field that matches a column in exact case wins over one that differs in case: fields ID=1
  // and Id=2 give column Id the 2, and column ID, renamed ID00000, the 1. With at least as many
  // fields as columns, the table's order rules, extra fields are dropped and a column without a
  // field refuses the row. With fewer fields, the row's order rules and each field has to find a
  // column.
  const field_case cases[] = {
      {"names differ only in case",
       {L"A", L"B"},
       {L"b", L"a"},
       "INSERT INTO `T`(`A`, `B`) \nVALUES (2, 1);\r\n"},
      {"columns whose names differ only in case each take their own field",
       {L"Id", L"ID"},
       {L"ID", L"Id"},
       "INSERT INTO `T`(`Id`, `ID00000`) \nVALUES (2, 1);\r\n"},
      {"fewer fields, each with the column of its own case",
       {L"Id", L"ID", L"X"},
       {L"ID", L"Id"},
       "INSERT INTO `T`(`ID00000`, `Id`) \nVALUES (1, 2);\r\n"},
      {"an extra field is left out",
       {L"A", L"B"},
       {L"A", L"X", L"B"},
       "INSERT INTO `T`(`A`, `B`) \nVALUES (1, 3);\r\n"},
      {"a renamed column takes its source field",
       {L"a;b", L"c"},
       {L"c", L"a;b"},
       "INSERT INTO `T`(`a_b`, `c`) \nVALUES (2, 1);\r\n"},
      {"fewer fields: the table's renames",
       {L"a_b", L"a;b", L"c"},
       {L"a;b"},
       "INSERT INTO `T`(`a_b00000`) \nVALUES (1);\r\n"},
      {"fewer fields, in row order",
       {L"A", L"B", L"C"},
       {L"c", L"A"},
       "INSERT INTO `T`(`C`, `A`) \nVALUES (1, 2);\r\n"},
      {"fewer fields, one matches no column", {L"A", L"B", L"C"}, {L"A", L"X"}, ""},
      {"a column without its field", {L"A", L"B"}, {L"A", L"X"}, ""},
  };
  // Both ways of writing rows choose the columns and refuse a row alike.
  for (const bool fast : {false, true}) {
    for (const field_case& c : cases) {
      SCOPED_TRACE(testing::Message() << (fast ? "multi-row: " : "single-row: ") << c.what);
      reopen(fast);
      table t;
      for (const std::wstring& name : c.columns) t.add(name, VT_I4);
      udb_recordset& rows = create(L"T", t);
      row r;
      for (size_t i = 0; i < c.fields.size(); ++i) r.add(c.fields[i], ole_variant(int(i + 1)));
      if (c.written.empty()) {
        const auto e = test_support::thrown_by([&] { rows.append_record(r.record); });
        ASSERT_TRUE(e) << "the row was written";
        EXPECT_EQ(e->get_kind(), tk_continuable);
        EXPECT_STREQ(e->what(),
                     "The structure of data source does not conform to the destination table. "
                     "For more information see Troubleshooting article of the product "
                     "documentation.");
        // Ending the recordset before the check brings out anything a multi-row statement may have
        // kept, so the empty text shows that the refused row left not even a statement head.
        m_rows.reset();
        EXPECT_EQ(rows_text(), "");
      } else {
        rows.append_record(r.record);
        m_rows.reset();
        std::string written = c.written;
        // The expected texts are in single-row form. The multi-row form differs in ten characters,
        // from the space before the line feed to the opening parenthesis; the first match is the
        // one after the column list.
        if (fast) written.replace(written.find(" \nVALUES ("), 10, " VALUES(");
        EXPECT_EQ(rows_text(), written);
      }
      m_script->close();
    }
  }
}

// One byte above the 1,000,000 up to which a row can join a multi-row statement. The logged size
// counts the value's own bytes, not the 2,000,004 characters of its hex literal, and the value is
// still below the 1,048,576 above which values go in pieces.
TEST_F(ScriptRows, BigRowLogsTheSwitch) {
  open();
  m_engine.fast_insert = true;
  table t;
  t.add(L"B", VT_ARRAY | VT_UI1, 2000000);
  udb_recordset& rows = create(L"T", t);
  test_support::log_capture log(3);
  row r;
  r.add(L"B", ole_variant(std::vector<uint8_t>(1000001, 0xAB)));
  rows.append_record(r.record);
  EXPECT_TRUE(log.has_line("Row is too big (1000001 bytes), swtich to slow_append"));
  // Only this row goes alone: the rows after it go on in multi-row statements.
  EXPECT_TRUE(m_engine.fast_insert);
  EXPECT_EQ(rows_text().substr(0, 30), "INSERT INTO `T`(`B`) \nVALUES (");
}

// --- The old dialect ------------------------------------------------------------------

TEST_F(ScriptRows, OldDialectWritesBareNames) {
  open(false);
  table t;
  t.add(L"ID", VT_I4, 0, true);
  t.add(L"order", VT_I4);
  t.add(L"", VT_BSTR, 10);
  t.primary(L"PK_T", {L"ID"});
  udb_recordset& rows = create(L"T", t);
  row r;
  r.add(L"ID", ole_variant(1)).add(L"order", ole_variant(2)).add(L"", ole_variant(L"x"));
  rows.append_record(r.record);
  const std::string text = section();
  EXPECT_NE(text.find("DROP TABLE IF EXISTS T CASCADE;\r\nCREATE TABLE T (\r\n  ID INT"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  order00000 INT"), std::string::npos) << text;
  EXPECT_NE(text.find("PRIMARY KEY (`ID`)"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\n) TYPE=MyISAM;\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("CHARACTER SET"), std::string::npos) << text;
  EXPECT_EQ(text.find("character set"), std::string::npos) << text;
  // The empty name got a "_" name at once, and the row finds it.
  const size_t insert = text.find("INSERT INTO T(ID, order00000, _");
  // The test knows only the underscore that the generated name begins with, so it checks the
  // statement in two parts. The second search starts where the first one matched and cannot hit
  // anything earlier.
  ASSERT_NE(insert, std::string::npos) << text;
  EXPECT_NE(text.find(") \nVALUES (1, 2, 'x');\r\n", insert), std::string::npos) << text;
}

// --- Large values -----------------------------------------------------------------------

// A statement with one value, written into a fresh script.
struct one_value {
  std::string text;   // the row's statement
  size_t pieces = 0;  // of dmp_write_large, when the value is large
};

// Looks at a value on two levels: insert_of() takes it through a recordset and returns the whole
// statement, while streamed() calls dmp_write_large directly and also reports the number of
// pieces.
class LargeValues : public ScriptRows {
 protected:
  // Relies on single-row mode, which the base fixture's constructor sets: the row's text is then
  // complete without resetting m_rows.
  std::string insert_of(const t_ftd& column, const ole_variant& value) {
    m_sink->bytes.clear();
    open();
    table t;
    // The caller's column is copied because its name is changed to V to match the field. The
    // columns list holds plain pointers to such copies, so the table must outlive their use.
    t.owned.push_back(std::make_unique<t_ftd>(column));
    t.owned.back()->name = L"V";
    t.columns.push_back(t.owned.back().get());
    udb_recordset& rows = create(L"T", t);
    row r;
    r.add(L"V", value);
    rows.append_record(r.record);
    return rows_text();
  }
  static std::string statement(const std::string& literal) {
    return "INSERT INTO `T`(`V`) \nVALUES (" + literal + ");\r\n";
  }
  // The pieces dmp_write_large takes for a value, and its text.
  one_value streamed(const t_ftd& column, const ole_variant& value) {
    auto state = std::make_shared<sink_state>();
    dmp_output out(std::make_unique<memory_sink>(state), "x");
    const udb_field field(L"V", 0, value);
    one_value result;
    result.pieces = dmp_write_large(out, field, column);
    out.close();
    result.text = state->bytes;
    return result;
  }
};

// A text literal as a script holds it: the literal writer's, CR escaped.
std::string script_quoted(const std::wstring& text) {
  // Quoting runs first, on the wide text, and the CR step last, on the finished UTF-8 literal. The
  // other way round, the backslash put before the r would itself be escaped.
  return dmp_script_literal(platform::wide_to_utf8(sql_quote_text(text)));
}

// The shift adds one every 2,048 bytes, so the bytes do not simply repeat after 256: byte 0 is 0,
// byte 2,048 is 1, and byte 131,072, where the second piece starts, is 64.
std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
  return bytes;
}

// The limit is exclusive: 1,048,576 bytes are not yet large, one byte more is. The script must not
// show which way was taken, so all three sizes are compared with the literal from the same
// function.
TEST_F(LargeValues, BinaryAtAndAboveTheLimit) {
  const t_ftd blob(0, L"V", VT_BLOB, false, false, ole_variant(), 0, L"");
  for (const size_t size : {size_t(1048576), size_t(1048577), size_t(2000000)}) {
    SCOPED_TRACE(size);
    const ole_variant value(pattern(size));
    const udb_field field(L"V", 0, value);
    const std::string literal = to_mysql_str(&field);
    ASSERT_EQ(literal.size(), 2 + 2 * size);
    EXPECT_EQ(insert_of(blob, value), statement(literal));
    EXPECT_EQ(dmp_is_large(field), size > 1048576);
    if (size == 1048577) {
      const one_value pieces = streamed(blob, value);
      // Eight pieces of 131,072 bytes cover 1,048,576, and the ninth holds the single byte left
      // over.
      EXPECT_EQ(pieces.pieces, 9u);
      EXPECT_EQ(pieces.text, literal);
    }
    if (size == 2000000) {
      EXPECT_EQ(streamed(blob, value).pieces, 16u);
    }
  }
}

// Text with every character that needs an escape, and characters of two,
// three and four UTF-8 bytes, on both sides of every piece boundary.
std::wstring hostile_text(size_t size) {
  std::wstring text;
  text.reserve(size);
  for (size_t i = 0; i < size; ++i) text += static_cast<wchar_t>(L'a' + i % 26);
  // The NUL is added as a character of its own because a string literal passed without a length
  // would end at it. There are nine specials in all, the emoji counting as one wchar_t here.
  const std::wstring specials = std::wstring(L"'\\", 2) + L'\0' + L"\x1A\u20AC\U0001F600\u00E9\r\n";
  for (size_t boundary = dmp_piece_size; boundary < size; boundary += dmp_piece_size) {
    for (size_t k = 0; k < specials.size(); ++k) {
      // Ahead of the boundary the specials run forwards and after it backwards, so a line feed
      // stands on either side of the cut. The text needs at least nine characters after its last
      // boundary for the second write to stay inside it.
      text[boundary - specials.size() + k] = specials[k];
      text[boundary + k] = specials[specials.size() - 1 - k];
    }
  }
  return text;
}

TEST_F(LargeValues, TextIsOneEscapedLiteral) {
  const t_ftd clob(0, L"V", VT_BSTR, false, false, ole_variant(), 0, L"");
  const std::wstring text = hostile_text(1200000);
  const ole_variant value(text);
  EXPECT_TRUE(dmp_is_large(udb_field(L"V", 0, value)));
  const std::string literal = script_quoted(text);
  EXPECT_EQ(insert_of(clob, value), statement(literal));
  const one_value pieces = streamed(clob, value);
  EXPECT_EQ(pieces.pieces, 10u);
  EXPECT_EQ(pieces.text, literal);
}

// The clients drop a CR that ends a line of the script: literals escape
// it, large or small, while LF and tab stay raw.
TEST_F(LargeValues, CarriageReturnsAreEscaped) {
  const t_ftd text(0, L"V", VT_BSTR, false, false, ole_variant(), 0, L"");
  EXPECT_EQ(insert_of(text, ole_variant(L"a\r\nb\rc\td")), statement("'a\\r\nb\\rc\td'"));
  std::wstring large(1048577, L'x');
  large.replace(1000, 3, L"\r\n\r");
  std::string expected = "'" + std::string(1048577, 'x') + "'";
  // The opening quote shifts index 1,000 of the value to 1,001 of the literal. Three characters
  // become five there, as each of the two CRs turns into a backslash and an r while the LF between
  // them stays.
  expected.replace(1001, 3, "\\r\n\\r");
  EXPECT_EQ(insert_of(text, ole_variant(large)), statement(expected));
  EXPECT_EQ(dmp_script_literal("'\r\r'"), "'\\r\\r'");
}

// A rule that writes every value as the same text and leaves the columns
// alone.
class fixed_value_rule : public udb_rule {
 public:
  explicit fixed_value_rule(std::wstring text) : m_text(std::move(text)) {}
  bool is_acceptable_value(const udb_field*) override { return true; }
  bool is_acceptable_column(const t_ftd*) override { return false; }
  std::wstring get_value_text(const udb_field*) override { return m_text; }
  std::wstring get_type_text(const t_ftd*) override { return {}; }

 private:
  std::wstring m_text;
};

// Every way a literal is written may carry a CR, and each escapes it.
TEST_F(LargeValues, CarriageReturnsAreEscapedOnEveryWay) {
  const t_ftd text(0, L"V", VT_BSTR, false, false, ole_variant(), 0, L"");
  const t_ftd integer(0, L"V", VT_I4, false, false, ole_variant(), 0, L"");
  const t_ftd geometry(0, L"V", VT_BSTR, false, false, ole_variant(), t_ftd_sdo_geometry, L"");
  const std::wstring long_text = std::wstring(700, L'x') + L"\r";
  // The column is held by reference, which works because the definitions above live as long as
  // this array.
  const struct {
    const char* name;
    const t_ftd& column;
    ole_variant value;
    std::string literal;
  } cases[] = {
      {"short text", text, ole_variant(L"a\rb"), "'a\\rb'"},
      {"text longer than the literal buffer", text, ole_variant(long_text),
       "'" + std::string(700, 'x') + "\\r'"},
      {"text in an integer column", integer, ole_variant(L"1\r"), "'1\\r'"},
      {"geometry", geometry, ole_variant(L"POINT(1\r2)"), "ST_GeomFromText('POINT(1\\r2)')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(insert_of(c.column, c.value), statement(c.literal));
  }
  // The rules object is not passed to anything: making it and adding the rule is enough to put it
  // into effect for the next insert_of(). It comes after the loop so that the cases above run
  // without it.
  udb_custom_conversion rules;
  rules.add_rule(std::make_unique<fixed_value_rule>(L"'a\rb'"));
  EXPECT_EQ(insert_of(integer, ole_variant(5)), statement("'a\\rb'"));
}

// A CR escaped before other literals of the row, in statements of one row
// and of many, where the row's literals outgrow the buffer they are put
// together in and where a large value follows.
TEST_F(LargeValues, CarriageReturnsBeforeOtherLiterals) {
  // A euro sign takes three bytes in UTF-8, so the literal is 1,204 bytes long: 1,200 of text, two
  // for the escaped CR and two quotes. A row holds it twice, which passes 2,400 bytes.
  const std::wstring medium = std::wstring(400, L'\u20AC') + L"\r";
  const std::string medium_literal = "'" + platform::wide_to_utf8(medium.substr(0, 400)) + "\\r'";
  const std::wstring large(1048577, L'y');
  for (const bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "multi-row" : "single-row");
    reopen(fast);
    table t;
    t.add(L"A", VT_BSTR);
    t.add(L"B", VT_BSTR);
    t.add(L"C", VT_BSTR);
    t.add(L"N", VT_I4);
    t.add(L"L", VT_BSTR);
    udb_recordset& rows = create(L"T", t);
    row small;
    small.add(L"A", ole_variant(L"\r")).add(L"B", ole_variant(medium));
    small.add(L"C", ole_variant(medium)).add(L"N", ole_variant(7)).add(L"L", ole_variant(L"z"));
    rows.append_record(small.record);
    rows.append_record(small.record);
    row big;
    big.add(L"A", ole_variant(L"\r")).add(L"B", ole_variant(medium));
    big.add(L"C", ole_variant(medium)).add(L"N", ole_variant(8)).add(L"L", ole_variant(large));
    rows.append_record(big.record);
    m_rows.reset();
    const std::string head = "INSERT INTO `T`(`A`, `B`, `C`, `N`, `L`) ";
    const std::string values = "'\\r', " + medium_literal + ", " + medium_literal + ", ";
    const std::string first = "(" + values + "7, 'z')";
    // The large row has the single-row form in both modes, since it is too big to join the
    // statement of the two small ones.
    const std::string last =
        head + "\nVALUES (" + values + "8, '" + std::string(large.size(), 'y') + "');\r\n";
    if (fast) {
      EXPECT_EQ(rows_text(), head + "VALUES" + first + ", " + first + ";\r\n" + last);
    } else {
      EXPECT_EQ(rows_text(),
                head + "\nVALUES " + first + ";\r\n" + head + "\nVALUES " + first + ";\r\n" + last);
    }
  }
}

TEST_F(LargeValues, TextJustAtTheLimitGoesThroughTheLiteralWriter) {
  const t_ftd clob(0, L"V", VT_BSTR, false, false, ole_variant(), 0, L"");
  // Sizes count UTF-16 units: the 14 emoji take two each.
  const std::wstring text = hostile_text(1048576 - 14);
  // Seven boundaries lie below this size, the last at 917,504, and each has an emoji on both
  // sides. The 1,048,562 characters therefore make exactly 1,048,576 units, the biggest size that
  // does not count as large.
  ASSERT_EQ(platform::utf16_length(text), 1048576u);
  const udb_field field(L"V", 0, ole_variant(text));
  EXPECT_FALSE(dmp_is_large(field));
  EXPECT_EQ(insert_of(clob, field), statement(script_quoted(text)));
}

TEST_F(LargeValues, WktTextIsWrappedForASpatialColumn) {
  const t_ftd geometry(0, L"V", VT_BSTR, false, false, ole_variant(), t_ftd_sdo_geometry, L"");
  std::wstring wkt = L"LINESTRING(";
  while (wkt.size() < 1100000 - 6) wkt += L"1 2, ";
  // Eleven characters of prefix and 219,997 pairs of five give 1,099,996, which is where the loop
  // stops. The length set here is the same number, so no pair is cut, and the last four characters
  // bring it to 1,100,000.
  wkt.resize(1100000 - 4);
  wkt += L"3 4)";
  ASSERT_EQ(wkt.size(), 1100000u);
  EXPECT_EQ(insert_of(geometry, ole_variant(wkt)),
            statement("ST_GeomFromText('" + platform::wide_to_utf8(wkt) + "')"));
  // A small one is written the same way.
  EXPECT_EQ(insert_of(geometry, ole_variant(L"POINT(1 2)")),
            statement("ST_GeomFromText('POINT(1 2)')"));
}

// A NULL is written NULL whatever size its column declares.
TEST_F(LargeValues, NullsOfLargeDeclaredSizeStayNull) {
  ole_variant sql_null;
  sql_null.src.vt = VT_NULL;
  for (const bool fast : {false, true}) {
    for (const ole_variant& null : {sql_null, ole_variant()}) {
      SCOPED_TRACE(testing::Message() << (fast ? "multi-row " : "single-row ") << null.get_type());
      reopen(fast);
      table t;
      t.add(L"V", VT_BSTR);
      t.add(L"B", VT_BLOB);
      udb_recordset& rows = create(L"T", t);
      udb_record r;
      // 0x100001 is 1,048,577, one above the limit for writing in pieces and also too big for a
      // multi-row statement. The declared size must not count when there is no value behind it.
      r.add_field(std::make_unique<udb_field>(L"V", 0x100001, null));
      r.add_field(std::make_unique<udb_field>(L"B", 0xFFFFFFFF, null));
      rows.append_record(r);
      m_rows.reset();
      const std::string text = rows_text();
      EXPECT_NE(text.find("(NULL, NULL);\r\n"), std::string::npos) << text;
    }
  }
}

TEST_F(LargeValues, SeveralLargeValuesInOneRow) {
  open();
  table t;
  t.add(L"A", VT_BLOB);
  t.add(L"N", VT_I4);
  t.add(L"C", VT_BSTR);
  udb_recordset& rows = create(L"T", t);
  // Each character needs an escape, so the literal is twice as long as the value, plus the quotes.
  // The 5 has to land in its place although both its neighbours are streamed.
  const std::wstring text(1048577, L'\'');
  const std::vector<uint8_t> bytes(1048577, 0x0F);
  row r;
  r.add(L"A", ole_variant(bytes)).add(L"N", ole_variant(5)).add(L"C", ole_variant(text));
  rows.append_record(r.record);
  std::string hex = "0x";
  for (size_t i = 0; i < bytes.size(); ++i) hex += "0F";
  std::string quoted = "'";
  for (size_t i = 0; i < text.size(); ++i) quoted += "\\'";
  quoted += "'";
  EXPECT_EQ(rows_text(),
            "INSERT INTO `T`(`A`, `N`, `C`) \nVALUES (" + hex + ", 5, " + quoted + ");\r\n");
}

// --- The multi-row path -------------------------------------------------------------------

TEST_F(ScriptRows, MultiRowStatementsMatchFieldsByName) {
  open();
  m_engine.fast_insert = true;
  table t;
  t.add(L"A", VT_I4);
  t.add(L"B", VT_BSTR, 10);
  udb_recordset& rows = create(L"T", t);
  row first, reordered, extra;
  first.add(L"A", ole_variant(1)).add(L"B", ole_variant(L"x"));
  reordered.add(L"B", ole_variant(L"y'")).add(L"A", ole_variant(2));
  extra.add(L"X", ole_variant(9)).add(L"b", ole_variant(L"z")).add(L"a", ole_variant(3));
  rows.append_record(first.record);
  rows.append_record(reordered.record);
  rows.append_record(extra.record);
  EXPECT_EQ(rows_text(), "");  // the statement is still open
  m_rows.reset();
  EXPECT_EQ(rows_text(), "INSERT INTO `T`(`A`, `B`) VALUES(1, 'x'), (2, 'y\\''), (3, 'z');\r\n");
}

// A row with other columns than the open statement's starts a statement of
// its own; a refused row leaves the open statement as it was.
TEST_F(ScriptRows, MultiRowStatementsFollowTheRowsColumns) {
  open();
  m_engine.fast_insert = true;
  table t;
  t.add(L"A", VT_I4);
  t.add(L"B", VT_I4);
  udb_recordset& rows = create(L"T", t);
  row only_b, only_a, lacking_b, both, both_again;
  only_b.add(L"B", ole_variant(1));
  only_a.add(L"A", ole_variant(2));
  // Two fields are as many as the table has columns, so both columns are required and the missing
  // B refuses the row. only_b and only_a have fewer fields, which makes them rows of one column.
  lacking_b.add(L"A", ole_variant(3)).add(L"X", ole_variant(9));
  both.add(L"A", ole_variant(4)).add(L"B", ole_variant(5));
  both_again.add(L"B", ole_variant(7)).add(L"A", ole_variant(6));
  rows.append_record(only_b.record);
  rows.append_record(only_a.record);
  rows.append_record(both.record);
  // Refused while the statement begun by both is open. both_again must still join that statement,
  // which fails if a refused row leaves part of its text behind or closes the statement.
  const auto e = test_support::thrown_by([&] { rows.append_record(lacking_b.record); });
  ASSERT_TRUE(e) << "a row without a column's field was written";
  EXPECT_EQ(e->get_kind(), tk_continuable);
  EXPECT_EQ(std::string(e->what()).rfind("The structure of data source does not conform", 0), 0u);
  rows.append_record(both_again.record);
  m_rows.reset();
  EXPECT_EQ(rows_text(),
            "INSERT INTO `T`(`B`) VALUES(1);\r\n"
            "INSERT INTO `T`(`A`) VALUES(2);\r\n"
            "INSERT INTO `T`(`A`, `B`) VALUES(4, 5), (6, 7);\r\n");
}

TEST_F(ScriptRows, MultiRowStatementsStayWithinOneMebibyte) {
  open();
  m_engine.fast_insert = true;
  table t;
  t.add(L"C", VT_BSTR, 0);
  udb_recordset& rows = create(L"T", t);
  const std::wstring value(99990, L'x');  // rows of 99,996 characters with ", (" ... ")"
  // The head up to VALUES takes 27 characters, the first row 99,994 without its comma and space,
  // and nine more 99,996 each: 999,985 in all. An eleventh would make it 1,099,981.
  for (int i = 0; i < 25; ++i) {
    row r;
    r.add(L"C", ole_variant(value));
    rows.append_record(r.record);
  }
  m_rows.reset();
  const std::string text = rows_text();
  // Two statements of 10 rows (an 11th would pass 1,048,576 bytes), then
  // one of the 5 left.
  std::vector<size_t> rows_per_statement;
  // Splits the text at the three characters that end a statement. The values are plain x, so
  // neither this separator nor a quote can occur inside them, and two quotes stand for one row.
  size_t start = 0;
  for (size_t end = text.find(";\r\n"); end != std::string::npos;
       start = end + 3, end = text.find(";\r\n", start)) {
    const std::string statement = text.substr(start, end - start);
    EXPECT_EQ(statement.rfind("INSERT INTO `T`(`C`) VALUES(", 0), 0u);
    size_t count = 0;
    for (size_t at = statement.find('\''); at != std::string::npos;
         at = statement.find('\'', at + 1))
      ++count;
    rows_per_statement.push_back(count / 2);
    EXPECT_LE(statement.size(), size_t{1} << 20);
  }
  EXPECT_EQ(rows_per_statement, (std::vector<size_t>{10, 10, 5}));
}

TEST_F(ScriptRows, MultiRowLargeTextIsEscapedInAStatementOfItsOwn) {
  open();
  m_engine.fast_insert = true;
  table t;
  t.add(L"A", VT_I4);
  t.add(L"C", VT_BSTR, 0);
  udb_recordset& rows = create(L"T", t);
  const std::wstring text = hostile_text(1100000);
  row small, large, after;
  small.add(L"A", ole_variant(1)).add(L"C", ole_variant(L"a"));
  large.add(L"C", ole_variant(text)).add(L"A", ole_variant(2));
  after.add(L"A", ole_variant(3)).add(L"C", ole_variant(L"c"));
  // This row's statement is still open when the large row arrives. It has to be ended first so
  // that the script keeps the order of the rows.
  rows.append_record(small.record);
  // Above 1,000,000 bytes as a row: it goes alone, the rows after it do not.
  rows.append_record(large.record);
  EXPECT_TRUE(m_engine.fast_insert);
  rows.append_record(after.record);
  m_rows.reset();
  EXPECT_EQ(rows_text(),
            "INSERT INTO `T`(`A`, `C`) VALUES(1, 'a');\r\n"
            "INSERT INTO `T`(`A`, `C`) \nVALUES (2, " +
                script_quoted(text) +
                ");\r\n"
                "INSERT INTO `T`(`A`, `C`) VALUES(3, 'c');\r\n");
}

}  // namespace
