// Rows written into live tables, checked through the general log and by
// reading them back.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "SQL/sql_exception.h"
#include "SQL/sql_table.h"
#include "TK/tk_exception.h"
#include "platform/utf.h"
#include "tests/SQL/sql_live_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using row_values = std::vector<std::pair<std::wstring, ole_variant>>;

// Fields keep the order of the list, and a name may come twice or match no column: the tests use
// this to build rows that must be refused. Each field declares size 0, so a test that needs a
// declared size builds its record by hand.
udb_record make_row(const row_values& values) {
  udb_record row;
  for (const auto& [name, value] : values)
    row.add_field(std::make_unique<udb_field>(name, 0, value));
  return row;
}

// A default ole_variant is VT_EMPTY, so VT_NULL has to be set by hand. Both must reach the server
// as NULL, and the tests tell them apart.
ole_variant sql_null() {
  ole_variant value;
  value.src.vt = VT_NULL;
  return value;
}

// Gives two uppercase digits per byte, as HEX() of the server does, so the results compare as
// plain strings. The bytes are read as unsigned: a signed char of 0xC3 would be negative and index
// outside digits, while here it gives 12 and 3, "C3".
std::string hex_of(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (const unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

// The outcome of appending one row: the exception's code and kind, or none.
struct outcome {
  bool thrown = false;
  int code = 0;
  int kind = -1;
  std::string text;
};

// Only a tk_exception becomes an outcome; anything else thrown leaves this function and fails the
// test. Without an exception the defaults stay: thrown false, code 0, kind -1, no text.
outcome append(sql_table& table, const row_values& values) {
  udb_record row = make_row(values);
  try {
    table.append_record(row);
    return {};
  } catch (const tk_exception& e) {
    return {true, e.get_code(), e.get_kind(), e.what()};
  }
}

class SqlTableWriter : public sql_live::live_test {
 protected:
  // DEPT (DEPTNO DECIMAL(2,0) NOT NULL primary key, DNAME VARCHAR(14)).
  std::unique_ptr<sql_table> create_dept(sql_database& database) {
    sql_live::source_table dept;
    // The column is filled in through the reference before the next add, so nothing depends on the
    // reference staying valid after it.
    t_ftd& deptno = dept.add(L"DEPTNO", VT_DECIMAL);
    deptno.precision = 2;
    deptno.b_not_null = true;
    dept.add(L"DNAME", VT_BSTR, 14);
    dept.index(L"PK_DEPT", {L"DEPTNO"}, true, true);
    return as_table(database.create_table(L"DEPT", dept.columns, dept.indexes));
  }

  std::unique_ptr<sql_table> create(sql_database& database, const std::wstring& name,
                                    sql_live::source_table& source) {
    return as_table(database.create_table(name, source.columns, source.indexes));
  }

  // Moves ownership from the base pointer to the derived one. The release comes only after the
  // cast has succeeded: on another type rows still owns the object and deletes it, and the caller
  // gets null, as it does for a null argument. Callers check the result with ASSERT_TRUE.
  static std::unique_ptr<sql_table> as_table(std::unique_ptr<udb_recordset> rows) {
    auto* table = dynamic_cast<sql_table*>(rows.get());
    if (table == nullptr) return nullptr;
    rows.release();
    return std::unique_ptr<sql_table>(table);
  }

  // Reads through admin(), not through the table under test. The text of rest is appended as it
  // stands, so it must begin with a space. A NULL comes back as an empty optional, distinct from
  // an empty string.
  std::vector<std::vector<std::optional<std::string>>> select(const std::string& what,
                                                              const std::string& table,
                                                              const std::string& rest = "") {
    return admin().rows("SELECT " + what + " FROM " + qualified(table) + rest);
  }

  // If the query yields no value the result is "", which equals no count a test expects.
  std::string count(const std::string& table) {
    return admin().value("SELECT COUNT(*) FROM " + qualified(table)).value_or("");
  }

  // Counts statements, not occurrences: one that holds the part twice adds 1. The count covers all
  // that sent() returns, so a test that repeats a statement must compare with an earlier count.
  size_t sent_containing(const std::string& part) {
    size_t found = 0;
    for (const std::string& text : sent()) found += text.find(part) != std::string::npos;
    return found;
  }

  // Looks at Prepare entries only. The general log also writes the statement's text for an
  // Execute, which would count the same row twice.
  size_t prepared_containing(const std::string& part) {
    size_t found = 0;
    for (const auto& entry : prepared())
      found += entry.command == "Prepare" && entry.argument.find(part) != std::string::npos;
    return found;
  }

  // The Prepare and Execute entries of the engine's connection.
  std::vector<test_support::mariadb_log_entry> prepared() {
    // The connection's id is asked for at each call, so after the engine connects again the list
    // holds the entries of the new connection only. Entries accumulate over a test: each large row
    // adds a Prepare and an Execute.
    std::vector<test_support::mariadb_log_entry> entries;
    for (const auto& entry : statements_of(mysql_thread_id(m_engine.get_connection())))
      if (entry.command == "Prepare" || entry.command == "Execute") entries.push_back(entry);
    return entries;
  }
};

// Writes two rows with INSERT, then opens the database again with other flags and writes one of
// the keys once more. The second write must go as REPLACE and leave the other row untouched.
TEST_F(SqlTableWriter, DeptRowsAreInsertedExactlyAndReplacedInReplaceMode) {
  auto database = open();
  auto dept = create_dept(*database);
  ASSERT_TRUE(dept);
  EXPECT_FALSE(
      append(*dept, {{L"DEPTNO", ole_variant(10)}, {L"DNAME", ole_variant(L"ACCOUNTING")}}).thrown);
  EXPECT_FALSE(
      append(*dept, {{L"DEPTNO", ole_variant(20)}, {L"DNAME", ole_variant(L"O'Neil")}}).thrown);
  EXPECT_EQ(dept->get_row_count(), 2u);
  EXPECT_EQ(sent_containing("INSERT INTO `DEPT`(`DEPTNO`, `DNAME`) VALUES (10, 'ACCOUNTING')"), 1u);
  // In C++ the backslash is doubled; the server receives 'O\'Neil', and the read below must give
  // the name back without it.
  EXPECT_EQ(sent_containing("INSERT INTO `DEPT`(`DEPTNO`, `DNAME`) VALUES (20, 'O\\'Neil')"), 1u);
  using cells = std::vector<std::optional<std::string>>;
  EXPECT_EQ(select("DEPTNO, DNAME", "DEPT", " ORDER BY DEPTNO"),
            (std::vector<cells>{{"10", "ACCOUNTING"}, {"20", "O'Neil"}}));
  dept.reset();

  auto replacing = open(0x1A0);
  auto again = as_table(replacing->get_table(L"DEPT", 8));
  ASSERT_TRUE(again);
  EXPECT_FALSE(
      append(*again, {{L"DEPTNO", ole_variant(10)}, {L"DNAME", ole_variant(L"SALES")}}).thrown);
  EXPECT_EQ(sent_containing("REPLACE INTO `DEPT`(`DEPTNO`, `DNAME`) VALUES (10, 'SALES')"), 1u);
  EXPECT_EQ(select("DEPTNO, DNAME", "DEPT", " ORDER BY DEPTNO"),
            (std::vector<cells>{{"10", "SALES"}, {"20", "O'Neil"}}));
  // The count is of rows written through this object, not of rows in the table, which holds 2. It
  // is also not the server's affected rows, which for a REPLACE of an existing key would be 2.
  EXPECT_EQ(again->get_row_count(), 1u);
}

// Each bad row is followed by a good one, which shows that a refusal leaves the table object, its
// column match and the connection usable, also after a failure of kind tk_error.
TEST_F(SqlTableWriter, RowErrorsFailAloneAndTheNextRowIsInserted) {
  auto database = open();
  auto dept = create_dept(*database);
  ASSERT_TRUE(dept);
  ASSERT_FALSE(append(*dept, {{L"DEPTNO", ole_variant(10)}, {L"DNAME", ole_variant(L"A")}}).thrown);
  struct error_case {
    const char* what;
    row_values bad;
    // 0 means that the code is not compared; the kind always is.
    int code;
    int kind;
    // Refused before the server sees it, with this in its text.
    const char* refused;
  };
  // The duplicate key is the one case that the server itself refuses, so its refused is null. In
  // the last case both fields name DEPTNO, since names also match without case: the row has as
  // many fields as the table has columns, yet DNAME gets none.
  const error_case cases[] = {
      {"duplicate key",
       {{L"DEPTNO", ole_variant(10)}, {L"DNAME", ole_variant(L"B")}},
       0x400426,
       tk_continuable,
       nullptr},
      // As the script does: the server would refuse it, or in a session
      // that is not strict put another value in its place.
      {"NULL into NOT NULL",
       {{L"DEPTNO", sql_null()}, {L"DNAME", ole_variant(L"C")}},
       0,
       tk_continuable,
       "Column 'DEPTNO' cannot hold NULL: the row is not written."},
      {"field that is no column",
       {{L"DEPTNO", ole_variant(11)}, {L"LOC", ole_variant(L"X")}},
       0,
       tk_error,
       "The structure of data source does not conform"},
      {"row lacking a column",
       {{L"DEPTNO", ole_variant(12)}, {L"deptno", ole_variant(13)}},
       0,
       tk_continuable,
       "The structure of data source does not conform"},
  };
  // Good rows take the keys 30, 40, 50 and 60, which DECIMAL(2,0) can hold and no bad row uses.
  // Together with row 10 the table then holds next / 10 - 1 rows: for 30 that is 2, for 60 it is
  // 5.
  int next = 30;
  for (const error_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken anew for each case, as the good rows of earlier cases have sent INSERTs too.
    const size_t inserts_before = sent_starting("INSERT");
    const outcome failed = append(*dept, c.bad);
    ASSERT_TRUE(failed.thrown);
    EXPECT_EQ(failed.kind, c.kind) << failed.text;
    if (c.code != 0) {
      EXPECT_EQ(failed.code, c.code) << failed.text;
    }
    if (c.refused != nullptr) {
      EXPECT_EQ(sent_starting("INSERT"), inserts_before);
      EXPECT_NE(failed.text.find(c.refused), std::string::npos) << failed.text;
    }
    EXPECT_FALSE(
        append(*dept, {{L"DEPTNO", ole_variant(next)}, {L"DNAME", ole_variant(L"ok")}}).thrown);
    EXPECT_EQ(count("DEPT"), std::to_string(next / 10 - 1));
    next += 10;
  }
  EXPECT_EQ(dept->get_row_count(), 5u);  // accepted rows only
}

// Walks over two limits, one byte at a time: a row above 1,000,000 bytes is prepared instead of
// sent as a plain statement, and a value of 1,048,577 bytes is bound as a parameter instead of
// written into the text. The entries of prepared() show which way each row took.
TEST_F(SqlTableWriter, LargeRowsGoAsPreparedStatementsWithBigValuesBound) {
  test_support::log_capture log(3);
  auto database = open();
  sql_live::source_table source;
  t_ftd& id = source.add(L"ID", VT_I4);
  id.b_not_null = true;
  source.add(L"V", VT_BSTR, 0);
  source.add(L"B", VT_ARRAY | VT_UI1, 0);
  source.index(L"PK_L", {L"ID"}, true, true);
  auto table = create(*database, L"L", source);
  ASSERT_TRUE(table);

  // Exactly 1,000,000 bytes: one ordinary statement.
  const std::wstring text(1000000, L'x');
  EXPECT_FALSE(append(*table, {{L"ID", ole_variant(1)}, {L"V", ole_variant(text)}}).thrown);
  // The start of the literal is enough to show that the value stands in the statement itself.
  EXPECT_EQ(sent_starting("INSERT INTO `L`(`ID`, `V`) VALUES (1, 'xxx"), 1u);
  EXPECT_TRUE(prepared().empty());

  // 1,000,001 bytes: prepared, nothing bound.
  const std::wstring longer(1000001, L'y');
  EXPECT_FALSE(append(*table, {{L"ID", ole_variant(2)}, {L"V", ole_variant(longer)}}).thrown);
  // The size in the message is that of the text alone, 1000001: the ID adds nothing to it. The
  // line is matched letter for letter, spelling included.
  EXPECT_TRUE(log.has_line("Row is too big (1000001 bytes), swtich to slow_append"));
  auto entries = prepared();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].command, "Prepare");
  // The row is over the limit for a plain statement but its value is below that for binding, so
  // the prepared text still holds the literal and no parameter.
  EXPECT_EQ(entries[0].argument.find('?'), std::string::npos);
  EXPECT_EQ(entries[1].command, "Execute");

  // A value of 1,048,577 bytes: bound, sent in pieces.
  std::string bytes(1048577, '\0');
  // Adding i / 251 keeps the bytes from repeating every 256: byte 0 is 0, byte 256 is 1792 + 1,
  // cut to 1. A piece lost or sent out of place is then likely to change the digest, which a
  // constant fill would not show for misplaced pieces.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  const ole_variant blob(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  EXPECT_FALSE(append(*table, {{L"ID", ole_variant(3)}, {L"B", blob}}).thrown);
  entries = prepared();
  // The list still holds the two entries of row 2, so this row's are at 2 and 3.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[2].command, "Prepare");
  EXPECT_NE(entries[2].argument.find("VALUES (3, ?)"), std::string::npos) << entries[2].argument;
  EXPECT_EQ(select("LENGTH(V)", "L", " WHERE ID=1")[0][0], "1000000");
  EXPECT_EQ(select("LENGTH(V)", "L", " WHERE ID=2")[0][0], "1000001");
  EXPECT_EQ(select("LENGTH(B)", "L", " WHERE ID=3")[0][0], "1048577");
  // The server computes both digests, so the megabyte is compared without being fetched.
  EXPECT_EQ(select("SHA2(B, 256)", "L", " WHERE ID=3")[0][0],
            admin().value("SELECT SHA2(UNHEX('" + hex_of(bytes) + "'), 256)"));
  // The prepared way must report a taken key with the same code and kind as a plain INSERT does.
  const outcome duplicate = append(*table, {{L"ID", ole_variant(3)}, {L"B", blob}});
  EXPECT_TRUE(duplicate.thrown);
  EXPECT_EQ(duplicate.code, 0x400426) << duplicate.text;
  EXPECT_EQ(duplicate.kind, tk_continuable);

  // Two bound values given in another order than the columns: each lands
  // in its own column.
  const std::wstring big_text(1048577, L'v');
  EXPECT_FALSE(
      append(*table, {{L"B", blob}, {L"V", ole_variant(big_text)}, {L"ID", ole_variant(4)}})
          .thrown);
  // Both values are 1,048,577 long, so their lengths would not reveal a swap; the first letters of
  // V and the digest of B do.
  EXPECT_EQ(select("LENGTH(V), LENGTH(B), LEFT(V, 3)", "L", " WHERE ID=4")[0],
            (std::vector<std::optional<std::string>>{"1048577", "1048577", "vvv"}));
  EXPECT_EQ(select("SHA2(B, 256)", "L", " WHERE ID=4")[0][0],
            select("SHA2(B, 256)", "L", " WHERE ID=3")[0][0]);
  // Rows 1 to 4; the refused duplicate is not counted.
  EXPECT_EQ(table->get_row_count(), 4u);
}

// A NULL stays the literal NULL whatever size its column declares, alone
// in its row or beside a value that is bound: it is never a parameter,
// which would leave its value to the client library.
TEST_F(SqlTableWriter, NullsOfLargeDeclaredSizeStayNull) {
  auto database = open();
  sql_live::source_table source;
  source.add(L"ID", VT_I4);
  source.add(L"V", VT_BSTR, 0);
  source.add(L"B", VT_ARRAY | VT_UI1, 0);
  auto table = create(*database, L"N", source);
  ASSERT_TRUE(table);
  // One byte above 1,048,576, so this value is bound. The declared size 0x100001 in the cases is
  // the same number, but there it stands on a NULL that has no bytes.
  const std::vector<uint8_t> big(1048577, 0x5A);
  const struct {
    const char* what;
    ole_variant null;
    uint32_t declared;
    bool with_bound_value;
  } cases[] = {
      {"VT_NULL above the limit", sql_null(), 0x100001, false},
      {"VT_NULL of 4 GiB", sql_null(), 0xFFFFFFFF, false},
      {"VT_EMPTY above the limit", ole_variant(), 0x100001, false},
      {"VT_NULL beside a bound value", sql_null(), 0x100001, true},
  };
  // The expected text for each id, found at id - 1. Only the last has a parameter, and it belongs
  // to B alone: V beside it stays a literal.
  const std::string values[] = {"VALUES (1, NULL, NULL)", "VALUES (2, NULL, NULL)",
                                "VALUES (3, NULL, NULL)", "VALUES (4, NULL, ?)"};
  int id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ++id;
    // Built by hand because make_row would declare every field with size 0.
    udb_record row;
    row.add_field(std::make_unique<udb_field>(L"ID", 4, ole_variant(id)));
    row.add_field(std::make_unique<udb_field>(L"V", c.declared, c.null));
    row.add_field(std::make_unique<udb_field>(L"B", c.declared,
                                              c.with_bound_value ? ole_variant(big) : c.null));
    ASSERT_NO_THROW(table->append_record(row));
    // A row may go as a plain statement or as a prepared one, and either is accepted. The sum of 1
    // asks that it went once, with exactly these values.
    EXPECT_EQ(sent_containing(values[id - 1]) + prepared_containing(values[id - 1]), 1u);
    EXPECT_EQ(select("V IS NULL, B IS NULL", "N", " WHERE ID=" + std::to_string(id))[0],
              (std::vector<std::optional<std::string>>{"1", c.with_bound_value ? "0" : "1"}));
  }
}

// Key values that differ only in case or accents all arrive, as the
// source kept them apart; text outside keys still compares without case.
TEST_F(SqlTableWriter, KeysEqualButForCaseKeepEveryRow) {
  auto database = open();
  sql_live::source_table source;
  source.add(L"K", VT_BSTR, 9).b_not_null = true;
  source.add(L"U", VT_BSTR, 2).dw_reserved = t_ftd_fixed_char;
  source.add(L"N", VT_BSTR, 9);
  source.index(L"PK_T", {L"K"}, true, true);
  source.index(L"UQ_T", {L"U"}, true);
  auto table = create(*database, L"T", source);
  ASSERT_TRUE(table);
  const wchar_t* const keys[][2] = {
      {L"abc", L"ab"}, {L"ABC", L"AB"}, {L"\u00e9", L"\u00e9"}, {L"e", L"e"}};
  for (const auto& key : keys) {
    const outcome added = append(
        *table,
        {{L"K", ole_variant(key[0])}, {L"U", ole_variant(key[1])}, {L"N", ole_variant(L"n")}});
    EXPECT_FALSE(added.thrown) << added.text;
  }
  EXPECT_EQ(select("GROUP_CONCAT(K, '/', U ORDER BY HEX(K))", "T")[0][0],
            "ABC/AB,abc/ab,e/e,\xC3\xA9/\xC3\xA9");
  EXPECT_NE(show_create("T").find("`U` char(2)"), std::string::npos) << show_create("T");
  // N is in no index and holds "n" in all four rows, so a comparison with 'N' that ignores case
  // finds 4.
  EXPECT_EQ(select("COUNT(*)", "T", " WHERE N = 'N'")[0][0], "4");
}

// The table is made first, in a scope of its own, while the server's usual packet size still
// applies.
TEST_F(SqlTableWriter, RowsBeyondMaxAllowedPacketFailBeforeAnythingIsSent) {
  {
    auto database = open();
    sql_live::source_table source;
    source.add(L"ID", VT_I4);
    source.add(L"B", VT_ARRAY | VT_UI1, 0);
    create(*database, L"P", source);
  }
  // A session takes max_allowed_packet from the global value when it connects, so the global is
  // set first and the engine connects again after it. In the other order the old limit would stay
  // in force.
  test_support::mariadb_global packet(admin(), "max_allowed_packet", "1048576");
  m_engine.connect(settings().host, settings().user, settings().password,
                   static_cast<int>(settings().port));
  auto database = open();
  auto table = as_table(database->get_table(L"P", 8));
  ASSERT_TRUE(table);
  const std::vector<uint8_t> bound(1048577, 0xAB);   // a bound value over the packet
  // The bytes alone fit into 1,048,576, but written as hexadecimal they take two digits each,
  // 1,400,000 in all. The check must therefore measure the row as it is sent.
  const std::vector<uint8_t> hex_row(700000, 0xCD);  // 1.4 MB of hexadecimal text
  for (const auto* bytes : {&bound, &hex_row}) {
    SCOPED_TRACE(bytes->size());
    // Both counts are kept, since a row sent either way would raise one of them.
    const size_t prepares = prepared().size();
    const size_t inserts = sent_starting("INSERT");
    const outcome failed = append(*table, {{L"ID", ole_variant(1)}, {L"B", ole_variant(*bytes)}});
    ASSERT_TRUE(failed.thrown);
    EXPECT_EQ(failed.text, "Row size exceeds 'max_allowed_packet'");
    EXPECT_EQ(failed.kind, tk_continuable);
    EXPECT_EQ(prepared().size(), prepares);
    EXPECT_EQ(sent_starting("INSERT"), inserts);
  }
  // A small row after the refusals shows that the connection was not lost, as it can be when the
  // server receives a packet over its limit.
  EXPECT_FALSE(
      append(*table, {{L"ID", ole_variant(2)}, {L"B", ole_variant(std::vector<uint8_t>{1})}})
          .thrown);
  EXPECT_EQ(count("P"), "1");
  EXPECT_EQ(table->get_row_count(), 1u);
}

// Source names that the server would not tell apart, or that were changed for it, get other column
// names. Fields must still find their columns by the source's names, both in a table just created
// and in one opened later.
TEST_F(SqlTableWriter, FieldsFindTheColumnsTheBuilderNamed) {
  auto database = open();
  sql_live::source_table pair;
  pair.add(L"Id", VT_I4);
  pair.add(L"ID", VT_I4);
  auto ids = create(*database, L"I", pair);
  sql_live::source_table odd;
  odd.add(L"a_b", VT_I4);
  odd.add(L"a;b", VT_I4);
  auto names = create(*database, L"N", odd);
  auto dept = create_dept(*database);
  ASSERT_TRUE(ids && names && dept);

  EXPECT_FALSE(append(*ids, {{L"Id", ole_variant(1)}, {L"ID", ole_variant(2)}}).thrown);
  // Column names ignore case on the server, so the second one became ID00000. The fields Id and ID
  // must be matched by exact case first, or both would go to the same column.
  EXPECT_EQ(sent_containing("INSERT INTO `I`(`Id`, `ID00000`) VALUES (1, 2)"), 1u);
  EXPECT_FALSE(append(*names, {{L"a;b", ole_variant(5)}}).thrown);
  // The semicolon of a;b became an underscore, which gave a_b again, so the column got the suffix.
  // The read below shows that 5 did not land in the real a_b, which stays NULL.
  EXPECT_EQ(sent_containing("INSERT INTO `N`(`a_b00000`) VALUES (5)"), 1u);
  EXPECT_EQ(select("a_b, a_b00000", "N")[0],
            (std::vector<std::optional<std::string>>{std::nullopt, "5"}));
  // Names that match no column exactly are matched without case, and the order of the fields is
  // free.
  EXPECT_FALSE(
      append(*dept, {{L"dname", ole_variant(L"lower")}, {L"deptno", ole_variant(40)}}).thrown);
  EXPECT_EQ(select("DNAME", "DEPT", " WHERE DEPTNO=40")[0][0], "lower");
  // The same shape again reuses the match; another shape is matched anew.
  EXPECT_FALSE(
      append(*dept, {{L"dname", ole_variant(L"again")}, {L"deptno", ole_variant(50)}}).thrown);
  // A row with one field after rows with two: a match kept from the earlier shape would not fit
  // it.
  EXPECT_FALSE(append(*dept, {{L"DEPTNO", ole_variant(60)}}).thrown);
  EXPECT_EQ(count("DEPT"), "3");
  ids.reset();

  // An existing table has no names map: the names are derived again.
  auto reopened = open();
  auto existing = as_table(reopened->get_table(L"I", 8));
  ASSERT_TRUE(existing);
  EXPECT_FALSE(append(*existing, {{L"Id", ole_variant(3)}, {L"ID", ole_variant(4)}}).thrown);
  // Ordered by Id, the row of 1 and 2 comes first, so the new row is at index 1.
  EXPECT_EQ(select("Id, ID00000", "I", " ORDER BY Id")[1],
            (std::vector<std::optional<std::string>>{"3", "4"}));
}

// Each value is compared as the hexadecimal of its stored bytes, so no conversion on the way back
// can hide a wrong escape.
TEST_F(SqlTableWriter, LiteralsReadBackByteForByte) {
  // Set before open, and needed for \U0001F600, whose four bytes in UTF-8 do not fit the server's
  // three-byte utf8.
  m_engine.charset = L"utf8mb4";
  auto database = open();
  sql_live::source_table source;
  source.add(L"ID", VT_I4);
  source.add(L"T", VT_BSTR, 4000);
  source.add(L"B", VT_ARRAY | VT_UI1, 300);
  t_ftd& geometry = source.add(L"G", VT_BSTR, 0);
  geometry.dw_reserved = 2;
  auto table = create(*database, L"X", source);
  ASSERT_TRUE(table);
  // The text with a zero inside gives its length, 3, as it would otherwise end at the zero. The
  // last text is empty and must be stored as such: a NULL would come back as an empty optional and
  // fail the comparison.
  const std::wstring texts[] = {
      L"O'Brien", L"a\\b",   L"\\'",        L"\r\n", L"\t", L"say \"hi\"", std::wstring(L"a\0b", 3),
      L"\x1A",    L"\u20ac", L"\U0001F600", L"",
  };
  // Every byte value once, so that zero, quotes, backslash and bytes that are no valid UTF-8 all
  // pass through the literal for B.
  std::vector<uint8_t> all_bytes(256);
  for (size_t i = 0; i < all_bytes.size(); ++i) all_bytes[i] = static_cast<uint8_t>(i);
  int id = 0;
  for (const std::wstring& text : texts) {
    // The trace shows the index in texts, one less than the ID of the row.
    SCOPED_TRACE(id);
    ++id;
    ASSERT_FALSE(append(*table, {{L"ID", ole_variant(id)},
                                 {L"T", ole_variant(text)},
                                 {L"B", ole_variant(all_bytes)},
                                 {L"G", ole_variant(std::wstring(L"POINT (1 2)"))}})
                     .thrown);
    const auto row = select("HEX(T), HEX(B), ST_AsText(G)", "X", " WHERE ID=" + std::to_string(id));
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0][0], hex_of(platform::wide_to_utf8(text)));
    EXPECT_EQ(row[0][1], hex_of(std::string(all_bytes.begin(), all_bytes.end())));
    // The text goes in with a space after POINT and comes back in the server's own form, so G was
    // stored as a geometry and not as text.
    EXPECT_EQ(row[0][2], "POINT(1 2)");
  }
}

// The table is created while the engine still has the real version; only the INSERTs are written
// for the old one, so the version must be read when a row is written.
TEST_F(SqlTableWriter, OldServersWriteBareNames) {
  auto database = open();
  auto dept = create_dept(*database);
  ASSERT_TRUE(dept);
  // A 4.0 server: bare table names, bare columns for fewer fields,
  // quote_name otherwise. The test server accepts all of them.
  m_engine.server_version = 0x40000;
  EXPECT_FALSE(append(*dept, {{L"DEPTNO", ole_variant(10)}}).thrown);
  EXPECT_FALSE(append(*dept, {{L"DEPTNO", ole_variant(20)}, {L"DNAME", ole_variant(L"b")}}).thrown);
  EXPECT_EQ(sent_containing("INSERT INTO DEPT(DEPTNO) VALUES (10)"), 1u);
  EXPECT_EQ(sent_containing("INSERT INTO DEPT(`DEPTNO`, `DNAME`) VALUES (20, 'b')"), 1u);
  EXPECT_EQ(count("DEPT"), "2");
}

}  // namespace
