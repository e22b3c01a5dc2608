// The CREATE TABLE builders without a server: column definitions, key
// clauses, the row-size budgets and the view-text helpers, as texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SQL/sql_engine.h"
#include "SQL/sql_indexes_initializer.h"
#include "SQL/sql_schema.h"
#include "SQL/sql_schema_initializer.h"
#include "SQL/sql_text_comparison.h"
#include "SQL/sql_view_converter.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_indexes.h"
#include "platform/utf.h"
#include "tests/support/expect_failure.h"
#include "tests/support/log_capture.h"

namespace {

using test_support::log_capture;
using strings = std::vector<std::wstring>;

// Columns and indexes of one source table.
struct source_table {
  // Each column lives in its own heap object. The reference add() returns and the raw pointer in
  // columns therefore stay valid when this vector grows, and both end with the table.
  std::vector<std::unique_ptr<t_ftd>> owned;
  udb_schema columns;
  udb_indexes indexes;

  // Columns are written in the order of these calls. The returned reference lets a test set
  // precision, defaults or flags after the column has joined the list; build() sees them because
  // the list holds the same object.
  t_ftd& add(const std::wstring& name, VARTYPE type, int32_t size = 0) {
    owned.push_back(
        std::make_unique<t_ftd>(size, name, type, false, false, ole_variant(), 0, std::wstring()));
    columns.push_back(owned.back().get());
    return *owned.back();
  }
  // Fields are given by name, so an index may be declared before or after other columns are added.
  // Without flags it is a plain index.
  void index(const std::wstring& name, const strings& fields, bool unique = false,
             bool primary = false) {
    indexes.push_back(udb_index(name, unique, primary, false, fields));
  }
};

// What a destination writes between the parentheses, built as both
// destinations build it.
struct built {
  // Column definitions come first, in column order, then one key clause for each index that was
  // kept.
  strings chunks;
  // Filled while the column definitions are built and empty when no column becomes AUTO_INCREMENT.
  // The key builder needs it to see that this column ends up in a key.
  std::wstring auto_name;
  t_names_map renames;
};

// The columns go first because the key builder works from their results: the resulting schema, the
// new names, the key rule and the AUTO_INCREMENT column. The engine name matters for the row and
// key size limits, and InnoDB is the default.
built build(const source_table& table, const std::wstring& storage_engine = L"InnoDB") {
  built result;
  sql_schema_initializer columns(L"T", table.columns, table.indexes, result.auto_name,
                                 storage_engine);
  columns.get_init_chunks(result.chunks);
  // An AUTO_INCREMENT column needs a key clause even in a table without indexes, so its name alone
  // is enough to run the key builder. The test has to come after get_init_chunks(), when the name
  // is settled.
  if (!table.indexes.empty() || !result.auto_name.empty()) {
    // The mapped pairs let the clauses use the written names: an index on ID must say `ID00000` if
    // the column was renamed to that.
    sql_indexes_initializer keys(columns.get_schema(), table.indexes, result.auto_name,
                                 columns.get_mapped_pairs(), columns.get_key_rule());
    keys.get_init_chunks(result.chunks);
  }
  result.renames = columns.get_mapped_pairs();
  return result;
}

// The builders are not handed m_engine, yet they follow its settings: a test changes a field and
// the next build() uses it. GoogleTest makes a new fixture for each test, so every test starts
// from this server version.
class TableBuilders : public ::testing::Test {
 protected:
  TableBuilders() { m_engine.server_version = 0x50000; }
  sql_engine m_engine;
};

// An empty result gives an empty text, so a test that expects a clause fails on the comparison
// instead of calling back() on an empty vector.
std::wstring last(const built& result) {
  return result.chunks.empty() ? std::wstring() : result.chunks.back();
}

// Covers the whole path with two columns and a primary key. Precision 2 and an untouched scale
// give DECIMAL(2,0), and the key clause follows both columns.
TEST_F(TableBuilders, DeptGivesTheExpectedDefinitions) {
  source_table dept;
  t_ftd& deptno = dept.add(L"DEPTNO", VT_DECIMAL, 2);
  deptno.precision = 2;
  deptno.b_not_null = true;
  dept.add(L"DNAME", VT_BSTR, 14);
  dept.index(L"PK_DEPT", {L"DEPTNO"}, true, true);
  EXPECT_EQ(build(dept).chunks,
            (strings{L"`DEPTNO` DECIMAL(2,0) NOT NULL", L"`DNAME` VARCHAR(14) CHARACTER SET utf8",
                     L"PRIMARY KEY (`DEPTNO`)"}));
}

TEST_F(TableBuilders, ColumnDefinitions) {
  // One case is a table with the single column C and no index, so the whole result is one
  // definition.
  struct column_case {
    const char* what;
    VARTYPE type;
    int32_t size;
    uint32_t reserved;
    // When not empty, this text is the column type and wins over type and size: VT_I4 with CHAR(3)
    // is written as CHAR(3). The builder still looks at what it names, since INT gets no character
    // set and TEXT loses its default.
    std::wstring native;
    ole_variant def;
    std::wstring comment;
    std::wstring expected;
  };
  // Longer than the 1024 characters kept, so the expected text shows where the cut falls.
  const std::wstring long_comment(2000, L'x');
  const column_case cases[] = {
      {"spatial: no charset, no default", VT_BSTR, 0, 2, L"", ole_variant(L"POINT(1 2)"), L"",
       L"`C` geometry"},
      {"spatial, other code", VT_BSTR, 40, 8, L"", ole_variant(), L"", L"`C` geometry"},
      {"text default kept", VT_BSTR, 10, 0, L"", ole_variant(L"ab"), L"",
       L"`C` VARCHAR(10) CHARACTER SET utf8 DEFAULT 'ab'"},
      {"21845 characters: mediumtext without default", VT_BSTR, 21845, 0, L"", ole_variant(L"ab"),
       L"", L"`C` MEDIUMTEXT CHARACTER SET utf8"},
      {"mapped non-character type: no charset", VT_BSTR, 10, 0, L"INT", ole_variant(), L"",
       L"`C` INT"},
      {"mapped character type", VT_I4, 0, 0, L"CHAR(3)", ole_variant(), L"",
       L"`C` CHAR(3) CHARACTER SET utf8"},
      {"mapped TEXT drops its default", VT_BSTR, 10, 0, L"TEXT", ole_variant(L"ab"), L"",
       L"`C` TEXT CHARACTER SET utf8"},
      {"blob", VT_ARRAY | VT_UI1, 10, 0, L"", ole_variant(), L"", L"`C` VARBINARY(10)"},
      {"comment: backslashes and quote escaped", VT_I4, 0, 0, L"", ole_variant(),
       L"C:\\temp\\ it's", L"`C` INT COMMENT 'C:\\\\temp\\\\ it\\'s'"},
      {"comment with NUL", VT_I4, 0, 0, L"", ole_variant(), std::wstring(L"a\0b", 3),
       L"`C` INT COMMENT 'a\\0b'"},
      {"comment cut to 1024", VT_I4, 0, 0, L"", ole_variant(), long_comment,
       L"`C` INT COMMENT '" + std::wstring(1024, L'x') + L"'"},
  };
  // A new table for each case keeps the fields set in one from reaching the next.
  for (const column_case& c : cases) {
    SCOPED_TRACE(c.what);
    source_table table;
    t_ftd& column = table.add(L"C", c.type, c.size);
    column.dw_reserved = c.reserved;
    column.native_type = c.native;
    column.default_value = c.def;
    column.comment = c.comment;
    EXPECT_EQ(build(table).chunks, strings{c.expected});
  }
}

// The definition alone does not show that something was left out, so the log has to say it. Both
// columns sit right at their limits: 21845 characters is a size that turns into MEDIUMTEXT, and
// 1025 is one character over the comment limit.
TEST_F(TableBuilders, DroppedDefaultsAndCutCommentsAreLogged) {
  log_capture log(3);
  source_table table;
  table.add(L"T", VT_BSTR, 21845).default_value = ole_variant(L"x");
  table.add(L"N", VT_I4).comment = std::wstring(1025, L'c');
  build(table);
  EXPECT_TRUE(log.has_line("Column 'T' is MEDIUMTEXT, which takes no default value: dropped"));
  EXPECT_TRUE(log.has_line("Comment of column 'N' cut to 1024 characters"));
}

// The same table is built under three settings. An empty charset leaves the clause out, and case
// sensitivity puts BINARY between the type and the character set.
TEST_F(TableBuilders, CharacterSetFollowsTheEngineAndCase) {
  source_table table;
  table.add(L"S", VT_BSTR, 30);
  m_engine.charset = L"";
  EXPECT_EQ(build(table).chunks, strings{L"`S` VARCHAR(30)"});
  m_engine.charset = L"latin1";
  m_engine.case_sensitive = true;
  EXPECT_EQ(build(table).chunks, strings{L"`S` VARCHAR(30) BINARY CHARACTER SET latin1"});
  // The charset name goes into the statement without quotes, so a value that is more than a name
  // has to fail the build instead of being written.
  m_engine.charset = L"utf8; DROP TABLE x";
  EXPECT_EQ(test_support::failure_of([&] { build(table); }).kind, tk_error)
      << "a charset that could carry SQL was written";
}

// Text in a primary or unique key compares as bytes, so that values equal
// but for case or accents are not refused as duplicates; other text keeps
// the settings' collation.
TEST_F(TableBuilders, KeyTextComparesAsBytes) {
  struct key_case {
    const char* what;
    int32_t size;
    uint32_t reserved;
    std::wstring native;
    bool unique;
    bool primary;
    std::wstring expected;  // the definition of column K
  };
  // Only the index flags and K's type vary. A primary key also adds NOT NULL, though the column
  // itself does not ask for it, while a unique key leaves the column nullable. BINARY is written
  // once even if the mapped type carries it, and a type without characters gets neither BINARY nor
  // a character set.
  const key_case cases[] = {
      {"primary key", 9, 0, L"", true, true, L"`K` VARCHAR(9) BINARY CHARACTER SET utf8 NOT NULL"},
      {"unique key", 9, 0, L"", true, false, L"`K` VARCHAR(9) BINARY CHARACTER SET utf8"},
      {"fixed CHAR in a key", 3, t_ftd_fixed_char, L"", true, false,
       L"`K` CHAR(3) BINARY CHARACTER SET utf8"},
      {"plain index", 9, 0, L"", false, false, L"`K` VARCHAR(9) CHARACTER SET utf8"},
      {"mapped type", 9, 0, L"VARCHAR(20)", true, false,
       L"`K` VARCHAR(20) BINARY CHARACTER SET utf8"},
      {"mapped type that is BINARY already", 9, 0, L"VARCHAR(20) BINARY", true, false,
       L"`K` VARCHAR(20) BINARY CHARACTER SET utf8"},
      {"mapped non-character type", 9, 0, L"INT", true, false, L"`K` INT"},
  };
  for (const key_case& c : cases) {
    SCOPED_TRACE(c.what);
    source_table table;
    t_ftd& key = table.add(L"K", VT_BSTR, c.size);
    key.dw_reserved = c.reserved;
    key.native_type = c.native;
    // N has the same type and size as K but is in no index. It shows that the byte comparison is
    // decided for each column and does not spread over the table.
    table.add(L"N", VT_BSTR, 9);
    table.index(L"I", {L"K"}, c.unique, c.primary);
    const built result = build(table);
    // Two definitions and the key clause. This is an ASSERT because the next lines index into the
    // vector.
    ASSERT_EQ(result.chunks.size(), 3u);
    EXPECT_EQ(result.chunks[0], c.expected);
    EXPECT_EQ(result.chunks[1], L"`N` VARCHAR(9) CHARACTER SET utf8");
  }
  // Case-sensitive settings already make it BINARY; an old server has no
  // character sets but has the attribute.
  source_table table;
  table.add(L"K", VT_BSTR, 9);
  table.index(L"PK", {L"K"}, true, true);
  m_engine.case_sensitive = true;
  EXPECT_EQ(build(table).chunks[0], L"`K` VARCHAR(9) BINARY CHARACTER SET utf8 NOT NULL");
  // Switched off again so that the BINARY in the next result can only come from the key and not
  // from the settings.
  m_engine.case_sensitive = false;
  // For this version the builder writes the column name without backquotes and leaves out the
  // character set, but keeps BINARY and NOT NULL.
  m_engine.server_version = 0x31702;
  EXPECT_EQ(build(table).chunks[0], L"K VARCHAR(9) BINARY NOT NULL");
}

// A column that references a key column takes the key's comparison when
// the two differ in nothing else, so that the server takes the reference;
// a column with a comparison of its own, or of another type, is left as it
// is (its key is refused with the reason).
TEST_F(TableBuilders, AReferencingColumnComparesAsTheKeyItReferences) {
  // Child and parent are type texts, and each flag says whether that column is in a key of its
  // own. The expected text starts with a blank because it is appended directly to the type; empty
  // means the child stays as it is.
  struct reference_case {
    const char* what;
    std::wstring child;
    bool child_key;
    std::wstring parent;
    bool parent_key;
    std::wstring expected;
  };
  // Length does not count as a difference: VARCHAR(10) takes BINARY from a VARCHAR(20) key.
  // VARCHAR against CHAR does count. When both columns are in keys, or both already say BINARY,
  // they compare alike and nothing is added.
  const reference_case cases[] = {
      {"text key", L"VARCHAR(10)", false, L"VARCHAR(20)", true, L" BINARY"},
      {"fixed text key", L"CHAR(3)", false, L"CHAR(3)", true, L" BINARY"},
      {"key with a collation", L"VARCHAR(10)", false, L"VARCHAR(20) COLLATE utf8_bin", true,
       L" COLLATE utf8_bin"},
      {"parent not in a key", L"VARCHAR(10)", false, L"VARCHAR(10)", false, L""},
      {"child in a key of its own", L"VARCHAR(10)", true, L"VARCHAR(10)", true, L""},
      {"both BINARY by the settings", L"VARCHAR(10) BINARY", false, L"VARCHAR(10) BINARY", true,
       L""},
      {"child with a collation of its own", L"VARCHAR(10) COLLATE utf8_general_ci", false,
       L"VARCHAR(10)", true, L""},
      {"other text type", L"VARCHAR(3)", false, L"CHAR(3)", true, L""},
      {"numbers", L"INT", false, L"INT", true, L""},
      {"number referencing text", L"INT", false, L"VARCHAR(10)", true, L""},
  };
  for (const reference_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sql_reference_comparison(c.child, c.child_key, c.parent, c.parent_key), c.expected);
  }
  // The definition writes it after the type; the script's check of the
  // reference then finds both columns alike.
  source_table table;
  // Here key_comparison is set by hand, so only the writing of it is tested. C takes it, N ignores
  // it as a number, and M ignores it because its mapped type brings a collation.
  table.add(L"C", VT_BSTR, 10).key_comparison = L" BINARY";
  table.add(L"N", VT_I4).key_comparison = L" BINARY";
  table.add(L"M", VT_BSTR, 10).native_type = L"VARCHAR(12) COLLATE utf8_general_ci";
  // The last pointer in the list is the column M just added, so this sets the field on that same
  // object.
  table.columns.back()->key_comparison = L" BINARY";
  EXPECT_EQ(build(table).chunks,
            (strings{L"`C` VARCHAR(10) BINARY CHARACTER SET utf8", L"`N` INT",
                     L"`M` VARCHAR(12) COLLATE utf8_general_ci CHARACTER SET utf8"}));
}

// NOT NULL has two sources here: the auto-number flag for ID, D and E, and membership in the
// primary key for K. ID is in no declared index, so a clause of its own follows the primary key.
TEST_F(TableBuilders, NotNullAndAutoIncrement) {
  source_table table;
  table.add(L"ID", VT_I4).b_auto_number = true;
  table.add(L"K", VT_I4);
  table.add(L"D", VT_R8).b_auto_number = true;  // not an integer: NOT NULL only
  table.add(L"E", VT_I8).b_auto_number = true;  // a second one: the first stays
  table.index(L"PK", {L"K"}, true, true);
  log_capture log(3);
  const built result = build(table);
  EXPECT_EQ(result.auto_name, L"ID");
  EXPECT_EQ(result.chunks, (strings{L"`ID` INT NOT NULL AUTO_INCREMENT", L"`K` INT NOT NULL",
                                    L"`D` DOUBLE NOT NULL", L"`E` BIGINT NOT NULL",
                                    L"PRIMARY KEY (`K`)", L"INDEX `ID` (`ID`)"}));
  EXPECT_TRUE(log.has_line("Column 'E' is not AUTO_INCREMENT: the table has 'ID' already"));
}

// The two names differ for the source but not for the server. The first column keeps its name and
// the later one gets a five-digit suffix. Index fields are matched by exact spelling, so I1 stays
// on `Id` while I2 follows its column to `ID00000`.
TEST_F(TableBuilders, NamesEqualButForCaseAreRenamed) {
  source_table table;
  table.add(L"Id", VT_I4);
  table.add(L"ID", VT_I4);
  table.index(L"I1", {L"Id"});
  table.index(L"I2", {L"ID"});
  const built result = build(table);
  EXPECT_EQ(result.chunks, (strings{L"`Id` INT", L"`ID00000` INT", L"INDEX `I1` (`Id`)",
                                    L"INDEX `I2` (`ID00000`)"}));
  // Only the renamed column is in the map, from the source name to the written one.
  ASSERT_EQ(result.renames.size(), 1u);
  EXPECT_EQ(result.renames.begin()->first, L"ID");
  EXPECT_EQ(result.renames.begin()->second, L"ID00000");
}

// Fixes the order of the parts after the type: character set, NOT NULL, then the comment with its
// quote escaped.
TEST_F(TableBuilders, SpecExampleWithNativeType) {
  source_table table;
  t_ftd& name = table.add(L"NAME", VT_BSTR, 20);
  name.native_type = L"VARCHAR(20)";
  name.b_not_null = true;
  name.comment = L"it's";
  EXPECT_EQ(build(table).chunks,
            strings{L"`NAME` VARCHAR(20) CHARACTER SET utf8 NOT NULL COMMENT 'it\\'s'"});
}

// With no index and no AUTO_INCREMENT column, build() does not create the key builder at all, so
// the chunks are the two definitions.
TEST_F(TableBuilders, WithoutIndexesOrAutoNumberOnlyColumns) {
  source_table table;
  table.add(L"A", VT_I4);
  table.add(L"B", VT_BSTR, 10);
  EXPECT_EQ(build(table).chunks, (strings{L"`A` INT", L"`B` VARCHAR(10) CHARACTER SET utf8"}));
}

// Each block builds its own table and looks at the last chunk, because the extra index is written
// after the declared ones.
TEST_F(TableBuilders, AutoNumberIndex) {
  {
    SCOPED_TRACE("in no index: an extra index last");
    source_table table;
    table.add(L"ID", VT_I4).b_auto_number = true;
    table.add(L"A", VT_I4);
    table.index(L"PK", {L"A"}, true, true);
    EXPECT_EQ(last(build(table)), L"INDEX `ID` (`ID`)");
  }
  {
    // The server takes an AUTO_INCREMENT column only in a key.
    SCOPED_TRACE("its only index dropped as too big: the extra index");
    source_table table;
    table.add(L"ID", VT_I4).b_auto_number = true;
    table.add(L"B", VT_BSTR, 700);
    table.add(L"C", VT_BSTR, 700);
    // The index names ID, but its two texts take 1400 characters, or 4200 bytes in utf8, and it is
    // dropped. Whether ID still needs a key must be judged by the clauses written, not by the
    // indexes declared. Three definitions and the extra index make four chunks.
    table.index(L"I", {L"ID", L"B", L"C"});
    const built result = build(table);
    EXPECT_EQ(result.chunks.size(), 4u);
    EXPECT_EQ(last(result), L"INDEX `ID` (`ID`)");
  }
  {
    SCOPED_TRACE("an index named like the column takes the name first");
    source_table table;
    table.add(L"ID", VT_I4).b_auto_number = true;
    table.add(L"A", VT_I4);
    // The declared index takes the name ID although it covers A, so the extra index on the column
    // gets the suffix instead.
    table.index(L"ID", {L"A"});
    EXPECT_EQ(last(build(table)), L"INDEX `ID00000` (`ID`)");
  }
}

// The sizes are in characters, and a case with two sizes gives one index over two columns. Kept
// says whether the clause for that index must appear.
struct key_case {
  const char* what;
  uint32_t version;
  std::vector<int32_t> sizes;  // VT_BSTR columns of the one index
  const wchar_t* storage_engine;
  bool kept;
};

TEST_F(TableBuilders, KeyLimits) {
  // The cases come in pairs around each limit. The old server counts characters over the whole
  // index: 200 + 56 = 256 passes, 257 does not. The new one counts bytes, three for each utf8
  // character: on InnoDB 1024 characters are 3072 bytes and pass, 1025 are 3075 and fail; on
  // MyISAM 333 are 999 and pass, 334 are 1002 and fail.
  const key_case cases[] = {
      {"old server: 256 characters", 0x40000, {200, 56}, L"InnoDB", true},
      {"old server: 257 characters", 0x40000, {200, 57}, L"InnoDB", false},
      {"new server: 1024 utf8 characters alone", 0x50000, {1024}, L"InnoDB", true},
      {"new server: 1025 utf8 characters alone", 0x50000, {1025}, L"InnoDB", false},
      {"new server: 0 is a LOB", 0x50000, {0}, L"InnoDB", false},
      {"1400 characters but 4200 bytes", 0x50000, {700, 700}, L"InnoDB", false},
      {"768 utf8 characters on MyISAM", 0x50000, {768}, L"MyISAM", false},
      {"333 utf8 characters on MyISAM", 0x50000, {333}, L"MyISAM", true},
      {"334 utf8 characters on MyISAM", 0x50000, {334}, L"MyISAM", false},
      {"1024 utf8 characters on InnoDB", 0x50000, {512, 512}, L"InnoDB", true},
      {"1025 utf8 characters on InnoDB", 0x50000, {512, 513}, L"InnoDB", false},
  };
  for (const key_case& c : cases) {
    SCOPED_TRACE(c.what);
    m_engine.server_version = c.version;
    source_table table;
    strings fields;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      // Column and index field get the same generated name, C0, C1 and so on, which is what ties
      // the index to its columns.
      fields.push_back(L"C" + std::to_wstring(i));
      table.add(fields.back(), VT_BSTR, c.sizes[i]);
    }
    table.index(L"I", fields);
    log_capture log(3);
    const built result = build(table, c.storage_engine);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // If the index was dropped, the last chunk is a column definition and does not match.
    const bool kept = last(result).rfind(L"INDEX `I` (", 0) == 0;
    EXPECT_EQ(kept, c.kept);
    // A dropped index must leave a message. Either text will do, since size 0 is refused as a LOB
    // and the other cases for their size.
    if (!c.kept) {
      const bool logged = log.has_line("Index 'I' is too big, skip it") ||
                          log.has_line("Index 'I' built on LOB column(s) is not allowed");
      EXPECT_TRUE(logged);
    }
  }
}

// G and T are only 10 characters long, so their size would fit; the spatial code and the mapped
// TEXT make them unfit as keys. The index without a name is still written, as a UNIQUE clause with
// no name, which makes three columns and one clause.
TEST_F(TableBuilders, KeysThatWouldNeedAPrefixOrAName) {
  source_table table;
  table.add(L"G", VT_BSTR, 10).dw_reserved = 2;
  table.add(L"T", VT_BSTR, 10).native_type = L"TEXT";
  table.add(L"A", VT_I4);
  table.index(L"IG", {L"G"});
  table.index(L"IT", {L"T"});
  table.index(L"", {L"A"}, true);
  log_capture log(3);
  EXPECT_EQ(last(build(table)), L"UNIQUE (`A`)");
  EXPECT_EQ(build(table).chunks.size(), 4u);
  EXPECT_TRUE(log.has_line("Index 'IG' built on LOB column(s) is not allowed"));
  EXPECT_TRUE(log.has_line("Index 'IT' built on LOB column(s) is not allowed"));
}

// A RAW column is a VARBINARY of its length, which a key takes whole; a
// LONG RAW (no length) or a RAW long enough to become a BLOB is not.
TEST_F(TableBuilders, ShortByteStringsAreKeys) {
  source_table table;
  table.add(L"R", VT_BLOB, 16);
  table.add(L"L", VT_BLOB, 0);
  table.add(L"B", VT_BLOB, 70000);
  table.index(L"PR", {L"R"}, false, true);
  table.index(L"IL", {L"L"});
  table.index(L"IB", {L"B"});
  log_capture log(3);
  const auto built = build(table);
  EXPECT_EQ(built.chunks.size(), 4u);
  EXPECT_EQ(last(built), L"PRIMARY KEY (`R`)");
  EXPECT_TRUE(log.has_line("Index 'IL' built on LOB column(s) is not allowed"));
  EXPECT_TRUE(log.has_line("Index 'IB' built on LOB column(s) is not allowed"));
}

// Sixteen columns in an index pass and seventeen do not. The index that is too wide is dropped
// whole, not shortened: 17 definitions and one clause make 18 chunks, and I16 is the last.
TEST_F(TableBuilders, ColumnsPerIndex) {
  source_table table;
  strings sixteen;
  for (int i = 0; i < 17; ++i) {
    table.add(L"C" + std::to_wstring(i), VT_I4);
    if (i < 16) sixteen.push_back(L"C" + std::to_wstring(i));
  }
  strings seventeen = sixteen;
  seventeen.push_back(L"C16");
  table.index(L"I16", sixteen);
  table.index(L"I17", seventeen);
  log_capture log(1);
  const built result = build(table);
  EXPECT_EQ(result.chunks.size(), 18u);
  EXPECT_EQ(last(result).rfind(L"INDEX `I16` (", 0), 0u);
  EXPECT_TRUE(log.has_line("Max number of indexes has been reached"));
}

// Seventy indexes are declared and the first is dropped for its LOB column. It still uses up a
// place: 63 considered give 62 clauses on the newer version, and 15 give 14 on the older. If
// dropped ones were not counted, each figure would be one higher.
TEST_F(TableBuilders, IndexesConsideredCountDroppedOnes) {
  struct count_case {
    uint32_t version;
    size_t clauses;
  };
  for (const count_case c : {count_case{0x50000, 62}, count_case{0x40000, 14}}) {
    SCOPED_TRACE(c.version);
    m_engine.server_version = c.version;
    source_table table;
    table.add(L"L", VT_BSTR, 0);
    table.add(L"A", VT_I4);
    table.index(L"X0", {L"L"});  // dropped, counted
    for (int i = 1; i < 70; ++i) table.index(L"X" + std::to_wstring(i), {L"A"});
    const built result = build(table);
    EXPECT_EQ(result.chunks.size(), 2 + c.clauses);
  }
}

// On the older of the two versions the columns of an index become NOT NULL while C, which is in
// none, stays nullable. The second build uses the same table, so it also shows that the first one
// left no NOT NULL behind in the source columns.
TEST_F(TableBuilders, OldServers) {
  source_table table;
  table.add(L"A", VT_I4);
  table.add(L"B", VT_BSTR, 10);
  table.add(L"C", VT_I4);
  table.index(L"I", {L"A", L"B"});
  m_engine.server_version = 0x31401;
  EXPECT_EQ(build(table).chunks, (strings{L"A INT NOT NULL", L"B VARCHAR(10) NOT NULL", L"C INT",
                                          L"INDEX `I` (`A`, `B`)"}));
  m_engine.server_version = 0x31702;
  EXPECT_EQ(build(table).chunks,
            (strings{L"A INT", L"B VARCHAR(10)", L"C INT", L"INDEX `I` (`A`, `B`)"}));
}

TEST_F(TableBuilders, InnodbRowKeepsUnindexedColumnsOutOfTheRow) {
  source_table table;
  table.add(L"ID", VT_I4);
  table.index(L"PK", {L"ID"}, true, true);
  // All of them in the row would need 37 + 4 + 100 * 241 = 24141 bytes. One VARCHAR(80) counts 80
  // * 3 bytes and one more for its length.
  for (int i = 0; i < 100; ++i) table.add(L"V" + std::to_wstring(i), VT_BSTR, 80);
  table.index(L"I", {L"V99"});
  size_t converted = 0;
  // The loop runs over a member of a temporary, which keeps the whole result alive until the loop
  // ends. The comparison adds 1 for each chunk that mentions LONGTEXT.
  for (const std::wstring& chunk : build(table).chunks)
    converted += chunk.find(L"LONGTEXT") != std::wstring::npos;
  // 37 bytes of overhead, 4 for ID, 241 for each VARCHAR(80) in utf8: 73
  // columns go out of the row; the indexed one stays.
  EXPECT_EQ(converted, 73u);
  // ID is chunk 0, so V99 is chunk 100. The MyISAM build that follows on the same table finds no
  // LONGTEXT, so the conversions must not be stored in the source columns.
  const built again = build(table);
  EXPECT_EQ(again.chunks[100], L"`V99` VARCHAR(80) CHARACTER SET utf8");
  for (const std::wstring& chunk : build(table, L"MyISAM").chunks)
    EXPECT_EQ(chunk.find(L"LONGTEXT"), std::wstring::npos);
}

// Each text of 10000 characters weighs 40000 bytes, four per character, and two do not fit
// together. All three are equally large, so the one just added gives way. Conversion sets the size
// of the caller's own column to 0, after which it weighs nothing.
TEST(SqlSchema, BudgetConvertsTheLargestStringsLastAddedFirst) {
  t_ftd a(10000, L"A", VT_BSTR, false, false, ole_variant(), 0, L"");
  t_ftd b(10000, L"B", VT_BSTR, false, false, ole_variant(), 0, L"");
  t_ftd c(10000, L"C", VT_BSTR, false, false, ole_variant(), 0, L"");
  log_capture log(3);
  sql_schema schema;
  schema.push_back(&a);
  EXPECT_EQ(schema.get_total_size(), 40000u);
  schema.push_back(&b);
  EXPECT_EQ(schema.get_total_size(), 40000u);
  EXPECT_EQ(b.size, 0);
  EXPECT_TRUE(log.has_line("Column 'B' converted into LONG TEXT"));
  schema.push_back(&c);
  EXPECT_EQ(schema.get_total_size(), 40000u);
  EXPECT_EQ(c.size, 0);
  EXPECT_EQ(a.size, 10000);
  EXPECT_FALSE(log.has_line("Column 'A' converted into LONG TEXT"));
}

// Callers that hold the schema as a plain column list (a reader, a
// mutator) still add through the budget.
TEST(SqlSchema, BudgetAppliesThroughTheBaseList) {
  t_ftd a(10000, L"A", VT_BSTR, false, false, ole_variant(), 0, L"");
  t_ftd b(10000, L"B", VT_BSTR, false, false, ole_variant(), 0, L"");
  sql_schema schema;
  // The calls below go through the base type but must still reach the accounting of sql_schema. A
  // converted column stays in the list, so the count is 2 while the weight is that of one column.
  udb_schema& list = schema;
  list.push_back(&a);
  list.push_back(&b);
  EXPECT_EQ(schema.size(), 2u);
  EXPECT_EQ(schema.get_total_size(), 40000u);
  EXPECT_EQ(b.size, 0);
  EXPECT_EQ(a.size, 10000);
}

TEST(SqlSchema, WeightOfOneColumn) {
  struct weight_case {
    VARTYPE type;
    int32_t size;
    uint32_t total;
    size_t lobs;
  };
  // A text weighs four bytes per character and is then a candidate for conversion: 16383 * 4 =
  // 65532. At 16384 it would be 65536, and it weighs nothing. A size of 21845 counts as the bare
  // number and is no candidate. Zero and negative sizes weigh nothing.
  const weight_case cases[] = {
      {VT_BSTR, 16383, 65532, 1}, {VT_BSTR, 16384, 0, 0},   {VT_BSTR, 21845, 21845, 0},
      {VT_BSTR, 0, 0, 0},         {VT_I4, 4, 4, 0},         {VT_BLOB, 5592404, 5592404, 0},
      {VT_BLOB, 5592405, 0, 0},   {VT_BSTR, 5592405, 0, 0}, {VT_BSTR, -5, 0, 0},
  };
  for (const weight_case& c : cases) {
    SCOPED_TRACE(c.size);
    t_ftd column(c.size, L"X", c.type, false, false, ole_variant(), 0, L"");
    sql_schema schema;
    schema.push_back(&column);
    EXPECT_EQ(schema.get_total_size(), c.total);
    EXPECT_EQ(schema.get_lobs().size(), c.lobs);
  }
}

// Together the four weigh 87380, more than the 80000 that forces a conversion for two texts of
// 10000. Columns of this size are not among the candidates, so there is nothing to convert and the
// total stays over the limit.
TEST(SqlSchema, ColumnOf21845IsNeverConverted) {
  std::vector<std::unique_ptr<t_ftd>> columns;
  sql_schema schema;
  for (int32_t size : {21845, 21845, 21845, 21845}) {
    columns.push_back(
        std::make_unique<t_ftd>(size, L"X", VT_BSTR, false, false, ole_variant(), 0, L""));
    schema.push_back(columns.back().get());
  }
  EXPECT_EQ(schema.get_total_size(), 4u * 21845u);
  for (const auto& column : columns) EXPECT_EQ(column->size, 21845);
}

TEST(SqlViewConverter, CheckIsnullForReplace) {
  struct isnull_case {
    std::wstring text;
    long position;
    bool expected;
  };
  // The position is where the word isnull starts, 7 after "select ". The cases agree on one rule:
  // a comma must come after the opening parenthesis before any other parenthesis. So f(x, y) as
  // first argument fails, a comma behind the closing one does not count, and a missing closing one
  // does no harm. Positions outside the text give false.
  const isnull_case cases[] = {
      {L"isnull(a, b)", 0, true},   {L"isnull(f(x, y), b)", 0, false},
      {L"isnull(a)", 0, false},     {L"select isnull(a,b) from t", 7, true},
      {L"isnull", 0, false},        {L"isnull(", 0, false},
      {L"isnull(a,b", 0, true},     {L"isnull(a, b)", -1, false},
      {L"isnull(a, b)", 40, false}, {L"isnull(a), x, y", 0, false},
  };
  for (const isnull_case& c : cases) {
    SCOPED_TRACE(platform::wide_to_utf8(c.text));
    EXPECT_EQ(sql_view_converter::check_isnull_for_replace(c.text, c.position), c.expected);
  }
}

TEST(SqlViewConverter, CollapseBlanks) {
  struct blanks_case {
    std::wstring text;
    std::wstring expected;
  };
  // Line breaks and tabs count as blanks, and a run at either end shrinks to one blank instead of
  // vanishing. A quoted text ends only at the same kind of quote that opened it, so the other kind
  // inside is plain text. Without an end, everything from the quote on is kept.
  const blanks_case cases[] = {
      {L"select  a\r\n\tfrom t", L"select a from t"},
      {L"  a  ", L" a "},
      {L"where x = 'a  b'  and y", L"where x = 'a  b' and y"},
      {L"\"a  'b\"  'c  \"d'", L"\"a  'b\" 'c  \"d'"},
      {L"'unterminated   text", L"'unterminated   text"},
      {L"", L""},
  };
  for (const blanks_case& c : cases) {
    SCOPED_TRACE(platform::wide_to_utf8(c.text));
    EXPECT_EQ(sql_view_converter::collapse_blanks(c.text), c.expected);
  }
}

// With true, a field of a plain index does not count; with false, any index will do. The field may
// stand at any place in the index, as C does, and its name must match in case.
TEST(UdbIndexes, IsIdxField) {
  udb_indexes indexes;
  indexes.push_back(udb_index(L"PK", true, true, false, {L"A"}));
  indexes.push_back(udb_index(L"I", false, false, false, {L"B", L"C"}));
  EXPECT_TRUE(indexes.is_idx_field(L"A", true));
  EXPECT_FALSE(indexes.is_idx_field(L"a", true));
  EXPECT_FALSE(indexes.is_idx_field(L"C", true));
  EXPECT_TRUE(indexes.is_idx_field(L"C", false));
  EXPECT_FALSE(indexes.is_idx_field(L"D", false));
}

}  // namespace
