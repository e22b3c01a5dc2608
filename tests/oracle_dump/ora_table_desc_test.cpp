// Columns from CREATE TABLE bodies, names from INSERT and key lists, line
// ends and column defaults.
#include "oracle_dump/ora_table_desc.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "UDB/udb_recordset.h"
#include "oracle_dump/ora_default_value.h"
#include "tests/oracle_dump/reader_fixture.h"
#include "tests/support/dumpgen.h"
#include "tests/support/expect_failure.h"

namespace {

using reader_test::reader_fixture;

// These tests look only at the schema the parser fills in, so records are dropped.
class test_table : public udb_recordset {
 public:
  explicit test_table(const std::wstring& name = L"T") : udb_recordset(name) {}
  void append_record(udb_record&) override {}
};

// The name is the one used in the schema, where it may get a suffix to stay unique, while
// dump_name keeps the spelling of the dump. The code is compared with ora_type and reserved with
// dw_reserved.
struct column_expect {
  const wchar_t* name;
  const wchar_t* dump_name;
  VARTYPE vartype;
  int32_t code;
  int32_t size;
  int32_t precision;
  int32_t scale;
  bool not_null;
  uint32_t reserved;
};

class TableDesc : public reader_fixture {
 protected:
  // Parses a body and checks every column against the table.
  void expect_columns(const std::string& body, const std::vector<column_expect>& expected) {
    SCOPED_TRACE(body);
    test_table table;
    ora_table_desc desc(table, &reader, false);
    // A failed ASSERT leaves only this helper, not the test that called it, so a later call in the
    // same test still runs.
    ASSERT_TRUE(desc.process_table_desc(body));
    const udb_schema& schema = table.get_schema();
    // The loop below indexes the schema by the expected count, so a differing size has to stop
    // here.
    ASSERT_EQ(schema.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      const column_expect& e = expected[i];
      // The cast to a reference throws std::bad_cast if the parser ever adds a column of another
      // class.
      const auto& column = dynamic_cast<const t_orcale_ftd&>(*schema[i]);
      SCOPED_TRACE(i);
      EXPECT_EQ(column.name, e.name);
      EXPECT_EQ(column.dump_name, e.dump_name);
      EXPECT_EQ(column.vartype, e.vartype);
      EXPECT_EQ(column.ora_type, e.code);
      EXPECT_EQ(column.size, e.size);
      EXPECT_EQ(column.precision, e.precision);
      EXPECT_EQ(column.scale, e.scale);
      EXPECT_EQ(column.b_not_null, e.not_null);
      EXPECT_EQ(column.dw_reserved, e.reserved);
      EXPECT_FALSE(column.b_auto_number);
      EXPECT_EQ(column.default_value.get_type(), VT_EMPTY);
      EXPECT_EQ(column.charset_id, 0);
    }
  }
};

TEST_F(TableDesc, Columns) {
  // Ten digits can exceed a 32-bit integer, so NUMBER(10,0) becomes VT_I8, while a scale of 2
  // makes the column VT_DECIMAL.
  expect_columns(
      "(\"ID\" NUMBER(10,0) NOT NULL ENABLE, \"NAME\" VARCHAR2(30), \"PRICE\" NUMBER(10,2))\n",
      {{L"ID", L"ID", VT_I8, 1, 8, 10, 0, true, 0},
       {L"NAME", L"NAME", VT_BSTR, 4, 30, 0, 0, false, 0},
       {L"PRICE", L"PRICE", VT_DECIMAL, 1, 8, 10, 2, false, 0}});
  // A blank may stand between a type and its parenthesis, and a type may have several words. The 6
  // of TIMESTAMP (6) lands in the scale with precision 38, and WITH TIME ZONE adds 0x10 to the
  // reserved value.
  expect_columns(
      "(\"D\" DATE, \"TZ\" TIMESTAMP (6) WITH TIME ZONE, \"T\" TIMESTAMP (6), \"C\" CHAR(10), "
      "\"G\" SDO_GEOMETRY, \"L\" LONG RAW, \"N\" NUMBER (10))",
      {{L"D", L"D", VT_DATE, 11, 8, 0, 0, false, 1},
       {L"TZ", L"TZ", VT_DATE, 16, 0, 38, 6, false, 0x11},
       {L"T", L"T", VT_DATE, 16, 0, 38, 6, false, 1},
       {L"C", L"C", VT_BSTR, 2, 10, 0, 0, false, 4},
       {L"G", L"G", VT_BSTR, 19, 0, 0, 0, false, 2},
       {L"L", L"L", VT_BLOB, 10, 0, 0, 0, false, 0},
       {L"N", L"N", VT_I8, 1, 8, 10, 0, false, 0}});
}

// NUMBER(5,-2) becomes 5 + 2 = 7 digits with scale 0, which fits VT_I4. A star as precision with
// scale 0 gives 20, unlike the written 0, which gives 38.
TEST_F(TableDesc, ScaleAndPrecision) {
  // A scale above the precision widens the precision (was: swapped, 5 and
  // 2); precision 0 is Oracle's 38; a negative scale adds integer digits.
  expect_columns("(\"A\" NUMBER(2,5), \"B\" NUMBER(0,3), \"C\" NUMBER(5,-2), \"D\" NUMBER(*,0))",
                 {{L"A", L"A", VT_DECIMAL, 1, 8, 5, 5, false, 0},
                  {L"B", L"B", VT_DECIMAL, 1, 8, 38, 3, false, 0},
                  {L"C", L"C", VT_I4, 1, 4, 7, 0, false, 0},
                  {L"D", L"D", VT_I8, 1, 8, 20, 0, false, 0}});
}

TEST_F(TableDesc, NotNullAndInlineConstraints) {
  // NOT NULL is found behind a named constraint and with more than one blank between the words,
  // but only in capitals: the lower-case form leaves "L" nullable.
  expect_columns(
      "(\"COUNTRY_ID\" CHAR(2) CONSTRAINT \"COUNTRY_ID_NN\" NOT NULL ENABLE, "
      "\"E\" NUMBER(6, 0) CONSTRAINT \"E_NN\" NOT  NULL ENABLE, \"L\" VARCHAR2(5) not null, "
      "\"M\" VARCHAR2(5) NOT NULL)",
      {{L"COUNTRY_ID", L"COUNTRY_ID", VT_BSTR, 2, 2, 0, 0, true, 4},
       {L"E", L"E", VT_I4, 1, 4, 6, 0, true, 0},
       {L"L", L"L", VT_BSTR, 4, 5, 0, 0, false, 0},
       {L"M", L"M", VT_BSTR, 4, 5, 0, 0, true, 0}});
}

// Schema names must differ even when case is ignored. The second column therefore becomes "id_"
// and the third "Id_1", while dump_name keeps what the dump says.
TEST_F(TableDesc, NamesDifferingInCaseAreBothKept) {
  expect_columns("(\"ID\" NUMBER(5), \"id\" VARCHAR2(3), \"Id\" DATE)",
                 {{L"ID", L"ID", VT_I4, 1, 4, 5, 0, false, 0},
                  {L"id_", L"id", VT_BSTR, 4, 3, 0, 0, false, 0},
                  {L"Id_1", L"Id", VT_DATE, 11, 8, 0, 0, false, 1}});
}

TEST_F(TableDesc, TableLevelItemsAreNoColumns) {
  struct item_case {
    const char* body;
    std::vector<std::string> keys;
  };
  // Primary and unique keys are handed back as text, in either case of the keywords. Checks,
  // foreign keys, supplemental logging and periods are dropped. The comma in IN (1, 2) lies inside
  // parentheses and must not split the item, and the empty item before the last parenthesis is
  // ignored.
  const item_case cases[] = {
      {"(PRIMARY KEY (\"A\"), \"A\" NUMBER(5))", {"PRIMARY KEY (\"A\")"}},
      {"(\"A\" NUMBER(5), UNIQUE (\"A\"))", {"UNIQUE (\"A\")"}},
      {"(\"A\" NUMBER(5), CHECK (A > 0 AND A IN (1, 2)), FOREIGN KEY (\"A\") REFERENCES \"T\" "
       "(\"B\"))",
       {}},
      {"(\"A\" NUMBER(5), CONSTRAINT \"C_A\" CHECK (A > 0) ENABLE, CONSTRAINT \"PK\" PRIMARY KEY "
       "(\"A\") ENABLE, constraint \"UQ\" unique (\"A\"))",
       {"CONSTRAINT \"PK\" PRIMARY KEY (\"A\") ENABLE", "constraint \"UQ\" unique (\"A\")"}},
      {"(\"A\" NUMBER(5), PRIMARY KEY(\"A\") , )", {"PRIMARY KEY(\"A\")"}},
      {"(\"A\" NUMBER(5), SUPPLEMENTAL LOG DATA (ALL) COLUMNS, SUPPLEMENTAL LOG GROUP \"G\" "
       "(\"A\") ALWAYS, PERIOD FOR \"VALID\")",
       {}},
  };
  for (const item_case& c : cases) {
    SCOPED_TRACE(c.body);
    test_table table;
    ora_table_desc desc(table, &reader);
    ASSERT_TRUE(desc.process_table_desc(c.body));
    // Each body declares only the column A, so a further column would mean that a table-level item
    // was taken for one.
    ASSERT_EQ(table.get_schema().size(), 1u);
    EXPECT_EQ(table.get_schema()[0]->name, L"A");
    EXPECT_EQ(desc.key_clauses(), c.keys);
  }
}

TEST_F(TableDesc, UnparsableBodies) {
  test_table table(L"EMP");
  ora_table_desc desc(table, &reader);
  // A body without its outer parentheses returns false and does not throw. In the third one the
  // only ")" that could close the body early stands inside quotes and does not count, so the body
  // stays open.
  EXPECT_FALSE(desc.process_table_desc("\"A\" NUMBER"));
  EXPECT_FALSE(desc.process_table_desc("(\"A\" NUMBER(5)"));
  EXPECT_FALSE(desc.process_table_desc("(\"A)\" NUMBER(5)"));
  struct failure_case {
    const char* body;
    const char* message;
  };
  // An item that cannot be read as a column throws, and the message carries the table name and the
  // item's text. CHAR needs a length, and VARCHAR is not taken for VARCHAR2.
  const failure_case cases[] = {
      {"(\"A\" NUMBER(5), \"B\")", "Cannot parse table decription, [TABLE] EMP: \"B\""},
      {"(\"A\" CHAR, \"B\" DATE)", "Cannot parse table decription, [TABLE] EMP: \"A\" CHAR"},
      {"(\"V\" VARCHAR(10))", "Cannot parse table decription, [TABLE] EMP: \"V\" VARCHAR(10)"},
  };
  for (const failure_case& c : cases) {
    test_table failing(L"EMP");
    ora_table_desc parser(failing, &reader);
    const test_support::failure refused =
        test_support::failure_of([&] { parser.process_table_desc(c.body); });
    EXPECT_EQ(refused.message, c.message) << c.body;
    EXPECT_EQ(refused.kind, tk_continuable) << c.body;
  }
  // Columns before the failing item stay.
  test_table partial(L"EMP");
  ora_table_desc parser(partial, &reader);
  EXPECT_THROW(parser.process_table_desc("(\"A\" NUMBER(5), \"B\")"), tk_exception);
  EXPECT_EQ(partial.get_schema().size(), 1u);
}

TEST_F(TableDesc, NativeTypesWhenAsked) {
  test_table table;
  // The third argument asks for the type text of the dump. It is filled in for NUMBER and LONG RAW
  // here, but stays empty for VARCHAR2.
  ora_table_desc desc(table, &reader, true);
  ASSERT_TRUE(desc.process_table_desc("(\"N\" NUMBER(10), \"V\" VARCHAR2(5), \"L\" LONG RAW)"));
  EXPECT_EQ(table.get_schema()[0]->native_type, L"NUMBER(10)");
  EXPECT_EQ(table.get_schema()[1]->native_type, L"");
  EXPECT_EQ(table.get_schema()[2]->native_type, L"LONG RAW");
}

// Statements, and so names, are in the export session's character set,
// which may differ from the database set of the rows.
TEST_F(TableDesc, NamesInTheSessionsCharacterSet) {
  struct session_case {
    uint16_t session;
    uint16_t database;
    const char* name;
  };
  // In each case the session set alone decides the letter. Byte C0 gives the same name whether the
  // rows are in set 178 or 873, and another one once the session is 171.
  const session_case cases[] = {
      {178, 178, "CITT\xC0"},      // WE8MSWIN1252
      {178, 873, "CITT\xC0"},      // rows in AL32UTF8
      {873, 178, "CITT\xC3\x80"},  // AL32UTF8 session
      {171, 873, "CITT\xC0"},      // CL8MSWIN1251: another letter
  };
  for (const session_case& c : cases) {
    SCOPED_TRACE(c.session);
    dumpgen::classic_header header;
    header.session_charset = c.session;
    header.char_charset = c.database;
    // The header has to be read before any name is parsed, because the reader takes the character
    // sets from it.
    read_bytes(dumpgen::classic_header_bytes(header));
    const std::wstring expected = c.session == 171 ? L"CITT\u0410" : L"CITT\u00C0";
    test_table table;
    ora_table_desc desc(table, &reader);
    ASSERT_TRUE(desc.process_table_desc("(\"" + std::string(c.name) + "\" VARCHAR2(50))"));
    EXPECT_EQ(table.get_schema()[0]->name, expected);
    // The column list of an INSERT takes a separate path through the parser and must yield the
    // same name, or the values could not be matched to their columns.
    EXPECT_EQ(ora_table_desc::get_fields_names(
                  &reader, ("\"ID\", \"" + std::string(c.name) + "\")").c_str()),
              (std::vector<std::wstring>{L"ID", expected}));
  }
}

TEST_F(TableDesc, InsertColumnNames) {
  // The text starts after the opening parenthesis. Names are taken from quote to quote, so a comma
  // or blank inside them is kept, and a name whose closing quote is missing is left out.
  EXPECT_EQ(ora_table_desc::get_fields_names(&reader, "\"A\", \"B\")"),
            (std::vector<std::wstring>{L"A", L"B"}));
  EXPECT_EQ(ora_table_desc::get_fields_names(&reader, "\"A,B\", \"C D\")"),
            (std::vector<std::wstring>{L"A,B", L"C D"}));
  EXPECT_TRUE(ora_table_desc::get_fields_names(&reader, "").empty());
  EXPECT_EQ(ora_table_desc::get_fields_names(&reader, "\"A\", \"B"),
            (std::vector<std::wstring>{L"A"}));
  // A null list is an error of kind tk_error, unlike the empty list above, which simply has no
  // names.
  const test_support::failure refused =
      test_support::failure_of([&] { ora_table_desc::get_fields_names(&reader, nullptr); });
  EXPECT_EQ(refused.message, "Cannot parse the list of fields in the INSERT statement");
  EXPECT_EQ(refused.kind, tk_error);
}

TEST(LineEnd, FindDelimeterNeverMovesTheStream) {
  // The line feed is byte 12, so the position reported is 13, the start of the next line. The
  // count of 23 takes in the literal's closing zero byte.
  std::istringstream stream(std::string("CREATE TABLE\nlast line", 23));
  std::streampos found = -1;
  EXPECT_TRUE(ora_table_desc::find_delimeter(stream, '\n', found));
  EXPECT_EQ(found, std::streampos(13));
  EXPECT_EQ(stream.tellg(), std::streampos(0));
  stream.seekg(13);
  // Resetting the value shows that a miss leaves the caller's position untouched.
  found = -1;
  EXPECT_FALSE(ora_table_desc::find_delimeter(stream, '\n', found));
  EXPECT_EQ(found, std::streampos(-1));
  // The search has run into the end of the stream by now, so both the end state and the old
  // position must have been restored.
  EXPECT_TRUE(stream.good());
  EXPECT_EQ(stream.tellg(), std::streampos(13));
  // A line feed as the very last byte still ends the line.
  std::istringstream last("x\n");
  EXPECT_TRUE(ora_table_desc::find_delimeter(last, '\n', found));
  EXPECT_EQ(found, std::streampos(2));
}

TEST(KeyLists, ListsFromTheStream) {
  struct list_case {
    const char* text;
    const char* list;
    std::vector<std::wstring> names;
    int after;  // stream position after the list
  };
  // In the first case the closing parenthesis is byte 11, so the stream stops at 12. A nested
  // parenthesis gives up the list and leaves the stream just behind it, at 7. A list cut off by
  // the end of the stream returns what was read, and its names end with an empty one.
  const list_case cases[] = {
      {"  (\"A\", \"B\") ENABLE", "(\"A\", \"B\")", {L"A", L"B"}, 12},
      {"(\"A\")", "(\"A\")", {L"A"}, 5},
      {" (\"A\" (\"B\")) X", "", {}, 7},
      {" (\"A\", ", "(\"A\", ", {L"A", L""}, -1},
      {"", "", {}, -1},
  };
  for (const list_case& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream first(c.text);
    EXPECT_EQ(ora_table_desc::get_index_fields(first), c.list);
    EXPECT_EQ(static_cast<int>(first.tellg()), c.after);
    // The first call has consumed its stream, so the second function needs one of its own.
    std::istringstream second(c.text);
    // The old entry shows that the vector is replaced, even when the list turns out empty.
    std::vector<std::wstring> names{L"old"};
    ora_table_desc::get_field_list(nullptr, second, names);
    EXPECT_EQ(names, c.names);
  }
  // A list without its end reads no further than 64 KiB.
  std::istringstream endless("(" + std::string(1 << 20, 'A'));
  // Unlike the short unfinished list above, one that passes the limit returns nothing. The bound
  // of 70000 leaves a little room over 65536.
  EXPECT_EQ(ora_table_desc::get_index_fields(endless), "");
  EXPECT_LT(endless.tellg(), std::streampos(70000));
}

TEST_F(TableDesc, DefaultValues) {
  struct default_case {
    VARTYPE type;
    const char* text;
    VARTYPE result;
    const char* printed;
  };
  // An empty literal is a real default and gives an empty VT_BSTR, while NULL, SYSDATE and a lone
  // quote give VT_EMPTY. Both print as nothing, so the type is compared as well. Plain decimal
  // digits stay text, but the exponent form 1e3 is converted to the number 1000.
  const default_case cases[] = {
      {VT_BSTR, "'It''s'", VT_BSTR, "It's"},
      {VT_BSTR, "  'N'  ", VT_BSTR, "N"},
      {VT_BSTR, "''", VT_BSTR, ""},
      {VT_BSTR, "NULL", VT_EMPTY, ""},
      {VT_BSTR, "SYSDATE", VT_EMPTY, ""},
      {VT_BSTR, "'", VT_EMPTY, ""},
      {VT_I4, "42", VT_I4, "42"},
      {VT_I4, "'7'", VT_I4, "7"},
      {VT_I8, "-5", VT_I8, "-5"},
      // A DECIMAL default keeps every digit, beyond a DECIMAL value's 29.
      {VT_DECIMAL, "99999999999999999999999999999999999999", VT_BSTR,
       "99999999999999999999999999999999999999"},
      {VT_DECIMAL, "'-1234567890123456789012345678.9012345678'", VT_BSTR,
       "-1234567890123456789012345678.9012345678"},
      {VT_DECIMAL, "12.5", VT_BSTR, "12.5"},
      {VT_DECIMAL, "1e3", VT_DECIMAL, "1000"},
      {VT_DATE, "'not a date'", VT_EMPTY, ""},
      {VT_UNKNOWN, "'x'", VT_EMPTY, ""},
  };
  for (const default_case& c : cases) {
    SCOPED_TRACE(c.text);
    const ole_variant value = get_def_value(&reader, c.type, c.text);
    EXPECT_EQ(value.get_type(), c.result);
    EXPECT_EQ(value.to_string(), c.printed);
  }
}

// Real dumps: every CREATE TABLE line of every classic dump.
std::string create_table_body(const std::string& line) {
  // The table name is quoted; the body starts at the first "(" after it.
  const size_t name = line.find('"');
  // The search for "(" starts behind the closing quote, so a parenthesis inside the table name is
  // not taken for the start of the body.
  const size_t name_end = name == std::string::npos ? name : line.find('"', name + 1);
  const size_t open = line.find('(', name_end == std::string::npos ? 0 : name_end);
  return open == std::string::npos ? std::string() : line.substr(open);
}

// Top-level body items that begin with a quoted name, counted apart from
// the parser: by parenthesis depth, outside quotes.
size_t quoted_items(const std::string& body) {
  // For ("A" NUMBER(5,2), UNIQUE ("A")) the result is 1: the first item starts with a quote, the
  // comma in (5,2) is at depth 2, and the second item starts with U.
  size_t count = 0;
  int depth = 0;
  bool quoted = false;
  bool item_start = true;
  for (char c : body) {
    // This test comes before the depth changes below, so the opening parenthesis is not itself
    // taken for the first character of an item.
    if (item_start && depth == 1 && c != ' ') {
      count += c == '"' ? 1 : 0;
      item_start = false;
    }
    if (c == '"') quoted = !quoted;
    // Parentheses and commas inside a quoted name must not change the depth or start an item.
    if (quoted) continue;
    // The increment runs only for "(", and only the outermost one starts an item.
    if (c == '(' && ++depth == 1) item_start = true;
    if (c == ')' && --depth == 0) break;
    if (c == ',' && depth == 1) item_start = true;
  }
  return count;
}

TEST_F(TableDesc, EveryCreateTableOfTheRealDumps) {
  SKIP_WITHOUT_REAL_DUMPS();
  size_t columns = 0;
  size_t lines = 0;
  for (const auto& entry : std::filesystem::directory_iterator(reader_test::realdumps_dir())) {
    const std::string name = entry.path().filename().string();
    const std::string bytes = reader_test::real_dump_bytes(name);
    // Only files that start with byte 3 and have the EXPORT:V mark near the front are used. A
    // missing mark gives npos, which is above 64 and skips the file too.
    if (bytes.compare(0, 1, "\x03") != 0 || bytes.find("EXPORT:V") > 64) continue;
    SCOPED_TRACE(name);
    read_bytes(bytes);
    // The leading line feed limits the search to statements at the start of a line.
    for (size_t at = bytes.find("\nCREATE TABLE "); at != std::string::npos;
         at = bytes.find("\nCREATE TABLE ", at + 1)) {
      const size_t end = bytes.find('\n', at + 1);
      const std::string body = create_table_body(bytes.substr(at + 1, end - at - 1));
      test_table table;
      ora_table_desc desc(table, &reader);
      // Starting from false makes a throw fail the next check too, while the loop goes on to the
      // remaining tables.
      bool parsed = false;
      EXPECT_NO_THROW(parsed = desc.process_table_desc(body)) << body;
      EXPECT_TRUE(parsed) << body;
      EXPECT_EQ(table.get_schema().size(), quoted_items(body)) << body;
      columns += table.get_schema().size();
      ++lines;
    }
  }
  std::cout << lines << " CREATE TABLE lines, " << columns << " columns\n";
  // Without this floor the test would pass if the filter or the search stopped finding statements.
  EXPECT_GT(columns, 4000u);
}

TEST_F(TableDesc, RealKeysInsideCreateTable) {
  SKIP_WITHOUT_REAL_DUMPS();
  const std::string bytes = reader_test::real_dump_bytes("javierzc05__hr.dmp");
  read_bytes(bytes);
  const size_t at = bytes.find("\nCREATE TABLE \"COUNTRIES\"");
  ASSERT_NE(at, std::string::npos);
  const std::string line = bytes.substr(at + 1, bytes.find('\n', at + 1) - at - 1);
  test_table table(L"COUNTRIES");
  ora_table_desc desc(table, &reader);
  ASSERT_TRUE(desc.process_table_desc(create_table_body(line)));
  ASSERT_EQ(table.get_schema().size(), 3u);
  // The NOT NULL belongs to the column, while the primary key declared in the same body comes back
  // separately as a key clause.
  EXPECT_TRUE(table.get_schema()[0]->b_not_null);
  EXPECT_EQ(desc.key_clauses(),
            std::vector<std::string>{
                "CONSTRAINT \"COUNTRY_C_ID_PK\" PRIMARY KEY (\"COUNTRY_ID\") ENABLE"});
}

TEST_F(TableDesc, RealNamesInTheirCodePage) {
  SKIP_WITHOUT_REAL_DUMPS();
  const std::string bytes = reader_test::real_dump_bytes("exprivia__export.dmp");
  // Reading the dump first gives the reader its session character set, which the column names
  // below are decoded with.
  read_bytes(bytes);
  const size_t at = bytes.find("\nCREATE TABLE \"AEROPORTO\"");
  ASSERT_NE(at, std::string::npos);
  const std::string line = bytes.substr(at + 1, bytes.find('\n', at + 1) - at - 1);
  test_table table(L"AEROPORTO");
  ora_table_desc desc(table, &reader);
  ASSERT_TRUE(desc.process_table_desc(create_table_body(line)));
  // Session WE8MSWIN1252, rows AL32UTF8.
  EXPECT_TRUE(table.get_schema().find_field(L"CITT\u00C0"));
}

}  // namespace
