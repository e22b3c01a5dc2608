// Existing tables read back from the server, and rows updated and deleted
// by key.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "SQL/sql_client_seams.h"
#include "SQL/sql_exception.h"
#include "SQL/sql_sync.h"
#include "SQL/sql_table.h"
#include "platform/utf.h"
#include "tests/SQL/sql_live_fixture.h"
#include "tests/SQL/sql_type_cases.h"
#include "tests/support/log_capture.h"

namespace {

using row_values = std::vector<std::pair<std::wstring, ole_variant>>;
using cells = std::vector<std::optional<std::string>>;

// The one size goes to every field of the row. Size 0 marks texts as LOBs, which update1() leaves
// out. The order of the values is the order in which the conditions and assignments appear in the
// statements.
udb_record make_row(const row_values& values, uint32_t size = 10) {
  udb_record row;
  for (const auto& [name, value] : values)
    row.add_field(std::make_unique<udb_field>(name, size, value));
  return row;
}

class SqlTableKeys : public sql_live::live_test {
 protected:
  void SetUp() override {
    live_test::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    m_engine.fast_insert = false;
  }

  // Creates a table through the checking connection (sql_mode as given).
  void make(const std::string& definition, const std::string& sql_mode = "STRICT_TRANS_TABLES") {
    // The mode is set again for every table, so one test's relaxed mode does not carry over to its
    // next make().
    admin().exec("SET SESSION sql_mode='" + sql_mode + "'");
    admin().exec("CREATE TABLE " + m_database + "." + definition);
  }

  // Ownership moves only after the cast has succeeded. If the recordset is not a sql_table, or is
  // null, the result is null and the argument still frees what it holds; callers check with
  // ASSERT_TRUE.
  static std::unique_ptr<sql_table> as_table(std::unique_ptr<udb_recordset> rows) {
    auto* table = dynamic_cast<sql_table*>(rows.get());
    if (table == nullptr) return nullptr;
    rows.release();
    return std::unique_ptr<sql_table>(table);
  }

  // The reference points into the table's schema, so it must not be kept longer than the table.
  const t_ftd& column(sql_table& table, const std::wstring& name) {
    return table.get_schema().get_field1(name);
  }

  // T (ID INT PRIMARY KEY, NAME VARCHAR(5), L TEXT) with rows 1 'x' and 2
  // 'z', and NK (ID INT, NAME VARCHAR(5)) without a key.
  void make_tables() {
    make("T (ID INT PRIMARY KEY, NAME VARCHAR(5), L TEXT)");
    admin().exec("INSERT INTO " + qualified("T") + " VALUES (1, 'x', 'long'), (2, 'z', 'keep')");
    make("NK (ID INT, NAME VARCHAR(5))");
  }

  // The server itself is asked to convert an empty text to the character set. An error counts as
  // not known, and the caller then leaves out that case.
  bool server_knows(const std::wstring& charset) {
    try {
      admin().exec("DO CONVERT('' USING " + platform::wide_to_utf8(charset) + ")");
      return true;
    } catch (const std::runtime_error&) {
      return false;
    }
  }

  // Whether the server shows a default for the table's one column.
  bool shows_default(const std::wstring& table) {
    const std::vector<cells> shown =
        admin().rows("SHOW COLUMNS FROM " + qualified(platform::wide_to_utf8(table)));
    // The fifth field of a SHOW COLUMNS row is the default, and SQL NULL there means that none is
    // set.
    return !shown.empty() && shown[0].size() > 4 && shown[0][4].has_value();
  }

  // Sorted by the first column, so whole tables can be compared and a row can be picked by its
  // position.
  std::vector<cells> rows_of(const std::string& table) {
    return admin().rows("SELECT * FROM " + qualified(table) + " ORDER BY 1");
  }
};

TEST_F(SqlTableKeys, ColumnsOfAnExistingTableAreRefined) {
  // The empty mode leaves out the modes under which a server refuses the zero date as a default.
  make(
      "E (v VARCHAR(40), f FLOAT(10,2), g FLOAT(2,2), m MEDIUMTEXT, "
      "b VARCHAR(30) BINARY CHARACTER SET utf8, "
      "d DATE NOT NULL DEFAULT '0000-00-00', bt BIT(1) DEFAULT b'1', "
      "ts DATETIME DEFAULT CURRENT_TIMESTAMP, n INT NOT NULL)",
      "");
  auto database = open();
  // What the plain recordset reads, before refining.
  sql_recordset plain(database.get(), L"E", nullptr);
  auto table = as_table(database->get_table(L"E", 8));
  ASSERT_TRUE(table);
  EXPECT_EQ(column(*table, L"v").vartype, VT_BSTR);
  EXPECT_EQ(column(*table, L"v").size, 40);
  // FLOAT(10,2) becomes a decimal with its precision and scale, while FLOAT(2,2) keeps the type of
  // the plain read. The latter is compared with the plain recordset instead of a fixed type, since
  // the point is that refining leaves it alone.
  EXPECT_EQ(column(*table, L"f").vartype, VT_DECIMAL);
  EXPECT_EQ(column(*table, L"f").precision, 10);
  EXPECT_EQ(column(*table, L"f").scale, 2);
  EXPECT_EQ(column(*table, L"g").vartype, plain.get_schema().get_field1(L"g").vartype);
  EXPECT_EQ(column(*table, L"m").vartype, VT_BSTR);
  EXPECT_EQ(column(*table, L"b").vartype, VT_BSTR);
  EXPECT_EQ(column(*table, L"b").size, 30);
  // Declared NOT NULL, but the zero date as its default makes it read as nullable.
  EXPECT_FALSE(column(*table, L"d").b_not_null);
  ASSERT_EQ(column(*table, L"bt").vartype, VT_BOOL);
  EXPECT_TRUE(column(*table, L"bt").default_value.to_bool());
  EXPECT_EQ(column(*table, L"ts").dw_reserved, 9u);
  // VT_EMPTY means no default at all, which is different from a default of 0.
  EXPECT_EQ(column(*table, L"n").default_value.get_type(), VT_EMPTY);
}

// What a column definition holds once read back.
std::string described(const t_ftd& column) {
  // One text for all the compared properties makes a mismatch readable at once. The type number
  // stands next to the default because an empty text and a missing default could otherwise look
  // the same.
  return "type " + std::to_string(column.vartype) + ", size " + std::to_string(column.size) +
         (column.b_not_null ? ", NOT NULL" : "") + ", default '" +
         platform::wide_to_utf8(column.default_value.to_wstring()) + "' (" +
         std::to_string(column.default_value.get_type()) + "), reserved " +
         std::to_string(column.dw_reserved) + ", " + std::to_string(column.precision) + "," +
         std::to_string(column.scale);
}

// A table the run creates without defaults is not asked SHOW COLUMNS: its
// columns read as the same table opened later reads them, every type the
// policy writes, nullable and NOT NULL.
TEST_F(SqlTableKeys, ATableTheRunCreatedReadsAsItsColumnsShowIt) {
  using namespace sql_type_cases;
  // apply() sets the engine from the case, so the version in use is kept here and put back after
  // each call.
  const uint32_t version = m_engine.server_version;
  auto database = open();
  int made = 0;
  for (const type_case& c : kTypeCases) {
    if (c.settings.version != kModern || c.settings.dialect != sql_target::server) continue;
    if (!server_knows(c.settings.charset)) continue;
    apply(m_engine, c.settings);
    m_engine.server_version = version;
    // Every type is tried both ways, and each try makes a new table with its own number in the
    // name because the earlier ones are still there.
    for (const bool not_null : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (not_null ? ", NOT NULL" : ""));
      sql_live::source_table source;
      t_ftd& column = source.add(L"c", c.type, c.size);
      column.dw_reserved = c.reserved;
      column.precision = c.precision;
      column.scale = c.scale;
      if (c.def != nullptr) column.default_value = ole_variant(c.def);
      column.b_not_null = not_null;
      const std::wstring name = L"D" + std::to_wstring(++made);
      // The difference to this count covers the creation alone. The table is opened again only
      // after the check, since opening sends a SHOW COLUMNS of its own.
      const size_t asked = sent_starting("SHOW COLUMNS");
      auto created = as_table(database->create_table(name, source.columns, source.indexes));
      ASSERT_TRUE(created);
      EXPECT_EQ(sent_starting("SHOW COLUMNS") - asked, shows_default(name) ? 1u : 0u);
      auto opened = as_table(database->get_table(name, 8));
      ASSERT_TRUE(opened);
      // The first side was worked out by the run and the second read from the server. They must
      // agree, or a table would behave differently depending on who created it.
      EXPECT_EQ(described(created->get_schema().get_field1(L"c")),
                described(opened->get_schema().get_field1(L"c")));
    }
  }
  apply(m_engine, kUtf8);
  m_engine.server_version = version;
}

TEST_F(SqlTableKeys, KeysAreReadUnlessTheModeSkipsThem) {
  // One key of each sort: primary over two columns, unique, and plain. They are expected in this
  // order, and the key index 0 is the place of PRIMARY in the list.
  make("K (A INT, B INT, C INT, D INT, PRIMARY KEY (A, B), UNIQUE KEY U (C), KEY I (D))");
  auto database = open();
  auto table = as_table(database->get_table(L"K", 8));
  ASSERT_TRUE(table);
  const udb_indexes& indexes = table->get_indexes();
  ASSERT_EQ(indexes.size(), 3u);
  EXPECT_EQ(indexes[0].name, L"PRIMARY");
  EXPECT_TRUE(indexes[0].primary);
  EXPECT_EQ(indexes[0].fields, (std::vector<std::wstring>{L"A", L"B"}));
  EXPECT_EQ(indexes[1].name, L"U");
  EXPECT_TRUE(indexes[1].unique);
  EXPECT_FALSE(indexes[1].primary);
  EXPECT_EQ(indexes[1].fields, (std::vector<std::wstring>{L"C"}));
  EXPECT_FALSE(indexes[2].unique);
  EXPECT_EQ(table->get_key_index(), 0);
  EXPECT_EQ(sent_starting("SHOW INDEX FROM `K`"), 1u);
  EXPECT_EQ(sent_starting("SHOW CREATE TABLE `K`"), 1u);

  // None of these modes contains the 8 used above. Without it no index is read and the key index
  // is -1. The columns are still read, which makes 1 + 4 = 5 SHOW COLUMNS, while the other two
  // statements stay at one.
  for (const int mode : {0x20, 0x40, 0x60, 0}) {
    SCOPED_TRACE(mode);
    auto bare = as_table(database->get_table(L"K", mode));
    EXPECT_TRUE(bare->get_indexes().empty());
    EXPECT_EQ(bare->get_key_index(), -1);
  }
  EXPECT_EQ(sent_starting("SHOW COLUMNS FROM `K`"), 5u);
  EXPECT_EQ(sent_starting("SHOW INDEX FROM `K`"), 1u);
  EXPECT_EQ(sent_starting("SHOW CREATE TABLE `K`"), 1u);
}

TEST_F(SqlTableKeys, AFailedShowColumnsThrowsAndRestoresBlobToText) {
  make("F (a INT)");
  auto database = open();
  sql_client_seams seams;
  // The first 12 characters are exactly SHOW COLUMNS, so the replacement keeps the rest of the
  // statement and the server answers with a syntax error. Other statements pass unchanged.
  seams.rewrite = [](const std::string& statement) {
    return statement.rfind("SHOW COLUMNS", 0) == 0 ? "SHOW COLUMNZ" + statement.substr(12)
                                                   : statement;
  };
  const sql_client_seams_guard guard(seams);
  // Both starting values are tried, because a get_table() that always left the same value behind
  // would pass with one of them.
  for (const bool before : {false, true}) {
    SCOPED_TRACE(before);
    m_engine.set_blob_to_text(before);
    EXPECT_THROW(database->get_table(L"F", 8), sql_exception);
    EXPECT_EQ(m_engine.is_blob_to_text(), before);
  }
}

TEST_F(SqlTableKeys, ForeignKeysOfAnOpenedTableJoinTheDatabase) {
  // The parent has to exist before the table that references it.
  make("p (x INT PRIMARY KEY)");
  make("c (a INT, CONSTRAINT fk_c FOREIGN KEY (a) REFERENCES p(x) ON DELETE SET NULL)");
  auto database = open();
  auto child = as_table(database->get_table(L"c", 8));
  ASSERT_TRUE(child);
  auto again = as_table(database->get_table(L"c", 8));  // adds nothing twice
  const auto& relationships = database->get_relationships();
  // Two opens and still one relationship. This is an ASSERT because the next line takes the first
  // element.
  ASSERT_EQ(relationships.size(), 1u);
  const udb_relationship& fk = relationships[0];
  EXPECT_EQ(fk.fk_name, L"fk_c");
  EXPECT_EQ(fk.second_name, L"");
  EXPECT_EQ(fk.fk_table, L"c");
  EXPECT_EQ(fk.pk_table, L"p");
  EXPECT_EQ(fk.fk_fields, std::vector<std::wstring>{L"a"});
  EXPECT_EQ(fk.pk_fields, std::vector<std::wstring>{L"x"});
  EXPECT_EQ(fk.properties, L"ON DELETE SET NULL");

  // Before 3.23.44 no foreign keys; before 4.1.0 SHOW COLUMNS names the
  // table bare.
  auto old_database = open();
  // The bytes 3, 0x17 and 0x2B read as 3.23.43, the last release below the limit named above.
  m_engine.server_version = 0x3172B;
  auto old_child = as_table(old_database->get_table(L"c", 8));
  EXPECT_TRUE(old_database->get_relationships().empty());
  EXPECT_EQ(sent_starting("SHOW COLUMNS FROM c"), 1u);
  // The two come from the first two opens; the open under the old version adds none.
  EXPECT_EQ(sent_starting("SHOW CREATE TABLE"), 2u);
}

TEST_F(SqlTableKeys, Update1AssignsByKeyAndRaisesServerErrors) {
  test_support::log_capture log(2);
  make_tables();
  auto database = open();
  auto table = as_table(database->get_table(L"T", 8));
  ASSERT_TRUE(table);
  udb_record row = make_row({{L"ID", ole_variant(1)}, {L"NAME", ole_variant(L"y")}});
  table->update1(row);
  // The key column goes into the condition and not into the assignments. The number is written
  // bare and the text in quotes.
  EXPECT_EQ(sent_starting("UPDATE `T` SET `NAME`='y' WHERE `ID`=1"), 1u);
  EXPECT_EQ(rows_of("T"), (std::vector<cells>{{"1", "y", "long"}, {"2", "z", "keep"}}));

  // A size-0 text is not assigned.
  udb_record lob = make_row({{L"ID", ole_variant(1)}, {L"L", ole_variant(L"new")}}, 0);
  table->update1(lob);
  EXPECT_NE(log.text().find("Field L is LOB, skip it"), std::string::npos);

  // Key fields only, or no key: nothing is sent, nothing is raised.
  const size_t updates = sent_starting("UPDATE");
  udb_record key_only = make_row({{L"ID", ole_variant(2)}});
  // The row holds nothing but the key, so there is nothing to assign.
  EXPECT_NO_THROW(table->update1(key_only));
  auto no_key = as_table(database->get_table(L"NK", 8));
  udb_record keyless = make_row({{L"ID", ole_variant(1)}, {L"NAME", ole_variant(L"q")}});
  // NK has no key to build a condition from, and an UPDATE without one would change every row.
  EXPECT_NO_THROW(no_key->update1(keyless));
  EXPECT_EQ(sent_starting("UPDATE"), updates);

  // The server's refusal reaches the caller.
  udb_record too_long = make_row({{L"ID", ole_variant(2)}, {L"NAME", ole_variant(L"abcdefgh")}});
  try {
    table->update1(too_long);
    ADD_FAILURE() << "updated";
  } catch (const sql_exception& e) {
    // The code is the server's error number plus a fixed base. 1406 is the server's error for data
    // too long for a column, here eight characters for a VARCHAR(5).
    EXPECT_EQ(e.get_code(), 0x400000 + 1406) << e.what();
    EXPECT_EQ(e.get_kind(), tk_continuable);
  }
  EXPECT_EQ(rows_of("T")[1], (cells{"2", "z", "keep"}));
}

TEST_F(SqlTableKeys, KeyTextsBecomeEscapedConditions) {
  make_tables();
  auto database = open();
  auto table = as_table(database->get_table(L"T", 8));
  ASSERT_TRUE(table);
  sql_sync sync(*database);
  // The key text is unescaped as XML first and escaped for SQL afterwards, so &amp; arrives as &
  // while a quote or backslash gets a backslash. A column the table does not have is treated as
  // text, with the backquote in its name doubled. Conditions on text end with a blank, those on
  // the numeric ID do not.
  const struct {
    std::wstring key;
    std::wstring condition;
  } cases[] = {
      {L"<ID>5</ID><NAME>a&amp;b</NAME>", L"`ID`=5 and `NAME`='a&b' "},
      {L"<NAME>O'Brien\\</NAME>", L"`NAME`='O\\'Brien\\\\' "},
      {L"<ID>5 OR 1=1</ID>", L"`ID`='5 OR 1=1'"},
      {L"<NAME>&lt;b&gt;</NAME>", L"`NAME`='<b>' "},
      {L"<NO`PE>1</NO`PE>", L"`NO``PE`='1' "},
  };
  for (const auto& c : cases) EXPECT_EQ(sync.get_filter_subquery(L"T", c.key), c.condition);

  // A non-number for a numeric column is quoted: the server refuses the
  // truncated comparison (strict mode), so nothing but row 2 changes.
  udb_record row = make_row({{L"NAME", ole_variant(L"w")}});
  table->update2(row, L"<ID>1 OR 1=1</ID>");
  table->update2(row, L"<ID>2</ID>");
  EXPECT_EQ(rows_of("T"), (std::vector<cells>{{"1", "x", "long"}, {"2", "w", "keep"}}));
  table->delete_key(L"<ID>1</ID>");
  EXPECT_EQ(sent_starting("delete from `T` where `ID`=1"), 1u);
  EXPECT_EQ(rows_of("T"), (std::vector<cells>{{"2", "w", "keep"}}));

  admin().exec("INSERT INTO " + qualified("T") + " VALUES (3, NULL, 'n')");
  udb_record whole = make_row({{L"ID", ole_variant(2)}, {L"NAME", ole_variant(L"w")}});
  // Given a record, delete_key() compares every field in it and not just the key, and joins the
  // conditions with AND.
  table->delete_key(whole);
  EXPECT_EQ(sent_starting("DELETE FROM `T` WHERE `ID`=2 AND `NAME`='w'"), 1u);
  EXPECT_EQ(rows_of("T"), (std::vector<cells>{{"3", std::nullopt, "n"}}));
  ole_variant null_value;
  null_value.src.vt = VT_NULL;
  udb_record with_null = make_row({{L"ID", ole_variant(3)}, {L"NAME", null_value}});
  // In SQL a comparison = NULL is never true, so the row goes away only if the null field is
  // matched as a null.
  table->delete_key(with_null);
  EXPECT_TRUE(rows_of("T").empty());
  // Failures are only traced.
  EXPECT_NO_THROW(table->delete_key(L"<ID>1</ID"));
  EXPECT_NO_THROW(table->update2(row, L"<ID>"));
}

}  // namespace
