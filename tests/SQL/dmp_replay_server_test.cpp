// Scripts replayed by the mariadb client into the test server: every value
// type must read back equal to its source.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "SQL/dmp_database.h"
#include "SQL/dmp_output.h"
#include "SQL/sql_engine.h"
#include "platform/utf.h"
#include "tests/SQL/dmp_test_support.h"
#include "tests/SQL/script_replay_fixture.h"
#include "tests/support/mariadb_test.h"
#include "tests/support/temp_dir.h"
#include "values/ole_date.h"

namespace {

using dmp_test::row;
using dmp_test::table;

// Replays whole scripts into a live server and compares what it then holds with the source values.
// A test sets the engine's flags, opens a script file for a database of its own, appends rows,
// ends the recordset and closes the script. Then expect_replays() feeds the file to the client,
// and admin() reads the tables back. The replay has to come after the close, because that is what
// puts the file at its path. Long texts and binaries are compared as hex digits.
constexpr VARTYPE kBytes = VT_ARRAY | VT_UI1;

std::string hex(const std::string& bytes) {
  // Two digits a byte, in upper case as the server's HEX() returns them, so that both sides
  // compare as plain strings. The encoder writes into the string's own storage, which is why it
  // gets its full size first.
  std::string out(2 * bytes.size(), '0');
  dmp_hex_encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out.data());
  return out;
}
std::string hex(const std::vector<uint8_t>& bytes) {
  return hex(std::string(bytes.begin(), bytes.end()));
}

// Text with every character that needs an escape around each piece
// boundary; with wide set also characters of four UTF-8 bytes.
std::wstring long_text(size_t size, bool wide) {
  std::wstring text;
  text.reserve(size);
  for (size_t i = 0; i < size; ++i) text += static_cast<wchar_t>(L'a' + i % 26);
  std::wstring specials = std::wstring(L"'\\", 2) + L'\0' + L"\x1A\u20AC\u00E9\r\n\t";
  // The server's utf8 holds at most three bytes a character; the emoji needs four and would not
  // survive there.
  if (wide) specials += L"\U0001F600";
  // The condition leaves room after a boundary for the specials, nine of them or ten with the
  // emoji, so neither write leaves the text. For 1,200,000 characters the last boundary is the
  // ninth, at 1,179,648.
  for (size_t boundary = 131072; boundary + specials.size() < size; boundary += 131072) {
    for (size_t k = 0; k < specials.size(); ++k) {
      text[boundary - specials.size() + k] = specials[k];
      text[boundary + k] = specials[specials.size() - 1 - k];
    }
  }
  return text;
}

// Covers NUL, quotes, the backslash and bytes that are not valid UTF-8, and fills the
// VARBINARY(256) column to its last byte.
std::vector<uint8_t> all_bytes() {
  std::vector<uint8_t> bytes(256);
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

std::vector<uint8_t> big_blob() {
  // One byte above 1,048,576, so the value is written in pieces rather than as one literal.
  std::vector<uint8_t> bytes(1048577);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + (i >> 9));
  return bytes;
}

// The numbers and dates table.
table values_table() {
  table t;
  t.add(L"ID", VT_I4, 0, true);
  t.add(L"I1", VT_I1);
  t.add(L"U1", VT_UI1);
  t.add(L"I2", VT_I2);
  t.add(L"U2", VT_UI2);
  t.add(L"I4", VT_I4);
  t.add(L"U4", VT_UI4);
  t.add(L"I8", VT_I8);
  t.add(L"U8", VT_UI8);
  t.add(L"F", VT_R4);
  t.add(L"D", VT_R8);
  t_ftd& dec = t.add(L"DEC", VT_DECIMAL);
  // Twenty digits, six of them after the point: the test value 12345678901234.123456 uses all of
  // them.
  dec.precision = 20;
  dec.scale = 6;
  t.add(L"CUR", VT_CY);
  t.add(L"B", VT_BOOL);
  t_ftd& dt = t.add(L"DT", VT_DATE);
  // For a date column this number picks the type: 1 gives datetime, with the scale as its fraction
  // digits, 2 date, 3 time and 0 char(19). The test checks the resulting types in
  // information_schema.
  dt.dw_reserved = 1;
  dt.scale = 6;
  t.add(L"DA", VT_DATE).dw_reserved = 2;
  t.add(L"TI", VT_DATE).dw_reserved = 3;
  t.add(L"CH", VT_DATE).dw_reserved = 0;
  t_ftd& sd = t.add(L"SD", VT_DATE);
  sd.dw_reserved = 1;
  // An expression, not a date: the script has to translate it, and the server then reports the
  // default as current_timestamp().
  sd.default_value = ole_variant(L"SysDate");
  t.add(L"a;b", VT_I4);
  t.primary(L"PK_VALUES", {L"ID"});
  return t;
}

// The texts, binaries and geometry table.
table texts_table() {
  table t;
  t.add(L"ID", VT_I4, 0, true);
  t.add(L"V", VT_BSTR, 200);
  t.add(L"M", VT_BSTR, 30000);
  t.add(L"L", VT_BSTR, 0);
  t.add(L"VB", kBytes, 256).native_type = L"VARBINARY(256)";
  t.add(L"BL", VT_BLOB, 0);
  t.add(L"G", VT_BSTR).dw_reserved = t_ftd_sdo_geometry;
  t.primary(L"PK_TEXTS", {L"ID"});
  return t;
}

// The count of 13 covers the text up to the word back; the NUL follows as a character of its own,
// since a literal taken without a count would end there.
const std::wstring kShortText =
    std::wstring(L"it's a \\ back", 13) + L'\0' + L"slash \x1A ctrl-z \r\n crlf \t tab \u20AC";

class ScriptReplay : public dmp_test::script_replay_test {
 protected:
  // A failed replay is reported with the client's messages but does not stop the test, so the
  // checks after it still run and show how far the script got.
  void expect_replays(const std::string& path) {
    std::string messages;
    EXPECT_EQ(test_support::replay_script(client(), settings(), path, "", messages), 0) << messages;
  }

  test_support::temp_dir m_dir;
};

TEST_F(ScriptReplay, EveryValueTypeReadsBack) {
  struct charset_case {
    const wchar_t* charset;
    bool wide;
  };
  for (const charset_case& c : {charset_case{L"utf8", false}, charset_case{L"utf8mb4", true}}) {
    SCOPED_TRACE(platform::wide_to_utf8(c.charset));
    m_engine->charset = c.charset;
    const std::string db = own_database(c.wide ? "wf_script_mb4" : "wf_script_utf8");
    const std::string path = m_dir.file(db + ".sql");
    const std::wstring text = long_text(1200000, c.wide);
    const std::wstring short_text = kShortText + (c.wide ? L"\U0001F600" : L"");
    // Grows by ten characters a turn to exactly 25,000, which take 32,500 bytes in UTF-8. That
    // fits the declared 30,000 characters and stays far below the size for writing in pieces.
    std::wstring medium;
    while (medium.size() < 25000) medium += L"medium \u20AC\u00E9 ";
    const std::vector<uint8_t> blob = big_blob();
    {
      std::unique_ptr<dmp_database> script = open_script(path, db);
      const table values = values_table();
      std::unique_ptr<udb_recordset> rows =
          script->create_table(L"VALS", values.columns, values.indexes);
      row full;
      // Signed integers get their lowest value and unsigned ones their highest, where a wrong sign
      // or width shows at once. The float -1234.5 is exact in binary, so its text comes back
      // unchanged.
      full.add(L"ID", ole_variant(1))
          .add(L"I1", ole_variant(static_cast<signed char>(-128)))
          .add(L"U1", ole_variant(static_cast<unsigned char>(255)))
          .add(L"I2", ole_variant(static_cast<short>(-32768)))
          .add(L"U2", ole_variant(static_cast<unsigned short>(65535)))
          .add(L"I4", ole_variant(std::numeric_limits<int>::min()))
          .add(L"U4", ole_variant(std::numeric_limits<unsigned>::max()))
          .add(L"I8", ole_variant(std::numeric_limits<long long>::min()))
          .add(L"U8", ole_variant(std::numeric_limits<unsigned long long>::max()))
          .add(L"F", ole_variant(-1234.5f))
          .add(L"D", ole_variant(1.0 / 3.0))
          .add(L"DEC", ole_variant::from_string("12345678901234.123456", VT_DECIMAL))
          .add(L"CUR", ole_variant::from_string("-12345.6789", VT_CY))
          .add(L"B", ole_variant(true))
          .add(L"DT", ole_variant(ole_date(std::string("2024-02-29 13:45:10.123456"))))
          .add(L"DA", ole_variant(ole_date(std::string("1999-12-31"))))
          .add(L"TI", ole_variant(ole_date(std::string("13:14:15"))))
          .add(L"CH", ole_variant(ole_date(std::string("2001-02-03 04:05:06"))))
          .add(L"SD", ole_variant(ole_date(std::string("1965-06-07 08:09:10"))))
          .add(L"a;b", ole_variant(42));
      rows->append_record(full.record);
      row nulls;
      nulls.add(L"ID", ole_variant(2));
      // Starts after ID, which is the primary key and has its value already. The names are those
      // of the source, so the last column is still a;b here, while the query below reads it as
      // a_b.
      for (size_t i = 1; i < values.columns.size(); ++i) {
        ole_variant null;
        null.src.vt = VT_NULL;
        nulls.add(values.columns[i]->name, null);
      }
      rows->append_record(nulls.record);
      rows.reset();

      const table texts = texts_table();
      rows = script->create_table(L"TEXTS", texts.columns, texts.indexes);
      row t1;
      t1.add(L"ID", ole_variant(1))
          .add(L"V", ole_variant(short_text))
          .add(L"M", ole_variant(medium))
          .add(L"L", ole_variant(text))
          .add(L"VB", ole_variant(all_bytes()))
          .add(L"BL", ole_variant(blob))
          .add(L"G", ole_variant(L"POINT (1 2)"));
      rows->append_record(t1.record);
      row t2;
      t2.add(L"ID", ole_variant(2));
      for (size_t i = 1; i < texts.columns.size(); ++i) {
        ole_variant null;
        null.src.vt = VT_NULL;
        t2.add(texts.columns[i]->name, null);
      }
      rows->append_record(t2.record);
      rows.reset();
      script->close();
    }
    expect_replays(path);

    const std::string vals = "`" + db + "`.VALS";
    // One third has no exact decimal text, so the server itself compares D with 1e0/3e0 in double
    // precision and returns 1. DEC is a reserved word and needs its backticks.
    const auto got = admin().rows(
        "SELECT I1, U1, I2, U2, I4, U4, I8, U8, F, D = 1e0/3e0, `DEC`, CUR, B, DT, DA, TI, CH, "
        "SD, a_b FROM " +
        vals + " WHERE ID = 1");
    ASSERT_EQ(got.size(), 1u);
    const std::vector<std::string> expected = {"-128",
                                               "255",
                                               "-32768",
                                               "65535",
                                               "-2147483648",
                                               "4294967295",
                                               "-9223372036854775808",
                                               "18446744073709551615",
                                               "-1234.5",
                                               "1",
                                               "12345678901234.123456",
                                               "-12345.6789",
                                               "1",
                                               "2024-02-29 13:45:10.123456",
                                               "1999-12-31",
                                               "13:14:15",
                                               "2001-02-03 04:05:06",
                                               "1965-06-07 08:09:10",
                                               "42"};
    ASSERT_EQ(got[0].size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(got[0][i].value_or("NULL"), expected[i]) << "column " << i;
    const auto nulls = admin().rows("SELECT * FROM " + vals + " WHERE ID = 2");
    ASSERT_EQ(nulls.size(), 1u);
    for (size_t i = 1; i < nulls[0].size(); ++i) {
      // The sysdate column takes its default for NULL only when NOT NULL;
      // every column here is nullable.
      EXPECT_FALSE(nulls[0][i].has_value()) << "column " << i;
    }
    EXPECT_EQ(admin().value("SELECT COUNT(*) FROM " + vals), "2");
    // The types the values were meant to meet.
    struct column_type {
      const char* table;
      const char* column;
      const char* type;
    };
    // A value can read back equal from a column of the wrong type, a date from a char column for
    // instance, so the types are checked for themselves.
    for (const column_type& ct :
         {column_type{"VALS", "DT", "datetime(6)"}, column_type{"VALS", "DA", "date"},
          column_type{"VALS", "TI", "time"}, column_type{"VALS", "CH", "char(19)"},
          column_type{"VALS", "U8", "bigint(20) unsigned"},
          column_type{"VALS", "DEC", "decimal(20,6)"}, column_type{"TEXTS", "M", "mediumtext"},
          column_type{"TEXTS", "VB", "varbinary(256)"}, column_type{"TEXTS", "G", "geometry"}}) {
      EXPECT_EQ(admin().value("SELECT COLUMN_TYPE FROM information_schema.COLUMNS WHERE "
                              "TABLE_SCHEMA = '" +
                              db + "' AND TABLE_NAME = '" + ct.table + "' AND COLUMN_NAME = '" +
                              ct.column + "'"),
                ct.type)
          << ct.column;
    }
    EXPECT_EQ(admin().value("SELECT COLUMN_DEFAULT FROM information_schema.COLUMNS WHERE "
                            "TABLE_SCHEMA = '" +
                            db +
                            "' AND TABLE_NAME = 'VALS' AND "
                            "COLUMN_NAME = 'SD'"),
              "current_timestamp()");

    const std::string texts = "`" + db + "`.TEXTS";
    // HEX shows the NUL, the control characters and the line ends, and keeps the text out of reach
    // of character set conversion on the connection. The geometry is read as text, which the
    // server writes without the space that the source has after POINT.
    const auto t =
        admin().rows("SELECT HEX(V), HEX(M), HEX(L), HEX(VB), HEX(BL), ST_AsText(G) FROM " + texts +
                     " WHERE ID = 1");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0][0].value_or("NULL"), hex(platform::wide_to_utf8(short_text)));
    EXPECT_EQ(t[0][1].value_or("NULL"), hex(platform::wide_to_utf8(medium)));
    EXPECT_EQ(t[0][2].value_or("NULL"), hex(platform::wide_to_utf8(text)));
    EXPECT_EQ(t[0][3].value_or("NULL"), hex(all_bytes()));
    EXPECT_EQ(t[0][4].value_or("NULL"), hex(blob));
    EXPECT_EQ(t[0][5].value_or("NULL"), "POINT(1 2)");
    const auto text_nulls =
        admin().rows("SELECT V, M, L, VB, BL, G FROM " + texts + " WHERE ID = 2");
    ASSERT_EQ(text_nulls.size(), 1u);
    for (size_t i = 0; i < text_nulls[0].size(); ++i)
      EXPECT_FALSE(text_nulls[0][i].has_value()) << "column " << i;
    EXPECT_EQ(admin().value("SELECT COUNT(*) FROM " + texts), "2");
  }
}

// Key values that differ only in case or accents all arrive, as the
// source kept them apart; text outside keys still compares without case.
TEST_F(ScriptReplay, KeysEqualButForCaseKeepEveryRow) {
  const std::string db = own_database("wf_script_case");
  const std::string path = m_dir.file(db + ".sql");
  // In a collation without regard to case or accents, ABC would equal abc and e would equal é, and
  // the second and fourth rows would be refused as duplicates.
  const wchar_t* const keys[][2] = {
      {L"abc", L"ab"}, {L"ABC", L"AB"}, {L"\u00e9", L"\u00e9"}, {L"e", L"e"}};
  {
    std::unique_ptr<dmp_database> script = open_script(path, db);
    table t;
    t.add(L"K", VT_BSTR, 9, true);
    // A fixed-length column with an index of its own, so that a char key goes through the same
    // test as the primary key K.
    t.add(L"U", VT_BSTR, 2).dw_reserved = t_ftd_fixed_char;
    t.add(L"N", VT_BSTR, 9);
    t.primary(L"PK_T", {L"K"});
    t.indexes.push_back(udb_index(L"UQ_T", true, false, true, {L"U"}));
    std::unique_ptr<udb_recordset> rows = script->create_table(L"T", t.columns, t.indexes);
    for (const auto& key : keys) {
      row r;
      r.add(L"K", ole_variant(key[0])).add(L"U", ole_variant(key[1])).add(L"N", ole_variant(L"n"));
      rows->append_record(r.record);
    }
    rows.reset();
    script->close();
  }
  expect_replays(path);
  // Ordering by the bytes gives a fixed order whatever the collation: ABC is 414243, abc 616263, e
  // 65 and é C3A9.
  EXPECT_EQ(admin().value("SELECT GROUP_CONCAT(K, '/', U ORDER BY HEX(K)) FROM `" + db + "`.T"),
            "ABC/AB,abc/ab,e/e,\xC3\xA9/\xC3\xA9");
  EXPECT_EQ(admin().value("SELECT DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='" +
                          db + "' AND COLUMN_NAME='U'"),
            "char");
  // N is in no key. All four rows hold a small n there, so a count of 4 for the capital shows that
  // it is compared without case.
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM `" + db + "`.T WHERE N = 'N'"), "4");
}

TEST_F(ScriptReplay, MultiRowStatementsLandInTheRightColumns) {
  m_engine->fast_insert = true;
  const std::string db = own_database("wf_script_fast");
  const std::string path = m_dir.file(db + ".sql");
  const std::wstring text = long_text(1100000, false);
  {
    std::unique_ptr<dmp_database> script = open_script(path, db);
    table t;
    t.add(L"ID", VT_I4, 0, true);
    t.add(L"A", VT_BSTR, 20);
    t.add(L"C", VT_BSTR, 0);
    t.primary(L"PK_T", {L"ID"});
    std::unique_ptr<udb_recordset> rows = script->create_table(L"T", t.columns, t.indexes);
    row r1, r2, r3, r4, r5;
    r1.add(L"ID", ole_variant(1)).add(L"A", ole_variant(L"one")).add(L"C", ole_variant(L"c1"));
    r2.add(L"C", ole_variant(L"c'2")).add(L"ID", ole_variant(2)).add(L"A", ole_variant(L"two"));
    // An extra field first and the names in lower case: X has to be dropped without shifting the
    // others, or the values would land one column off.
    r3.add(L"X", ole_variant(L"extra"))
        .add(L"a", ole_variant(L"three"))
        .add(L"c", ole_variant(L"c\\3"))
        .add(L"id", ole_variant(3));
    // 1,100,000 characters are too many for a shared statement, so the one begun by the first
    // three rows ends before this row, and r5 begins a third.
    r4.add(L"ID", ole_variant(4)).add(L"C", ole_variant(text)).add(L"A", ole_variant(L"four"));
    r5.add(L"A", ole_variant(L"five")).add(L"ID", ole_variant(5)).add(L"C", ole_variant(L"c5"));
    for (row* r : {&r1, &r2, &r3}) rows->append_record(r->record);
    rows->append_record(r4.record);  // too big: one statement of its own
    m_engine->fast_insert = true;
    rows->append_record(r5.record);
    rows.reset();
    script->close();
  }
  expect_replays(path);
  const auto got = admin().rows("SELECT ID, A, HEX(C) FROM `" + db + "`.T ORDER BY ID");
  const std::vector<std::vector<std::string>> expected = {
      {"1", "one", hex(std::string("c1"))},
      {"2", "two", hex(std::string("c'2"))},
      {"3", "three", hex(std::string("c\\3"))},
      {"4", "four", hex(platform::wide_to_utf8(text))},
      {"5", "five", hex(std::string("c5"))}};
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    for (size_t k = 0; k < 3; ++k) {
      const std::string actual = got[i][k].value_or("NULL");
      // The values of C can have more than two million hex digits, where the bare fact of a
      // difference helps little. The position of the first differing digit leads to the spot:
      // digit 2,000 belongs to byte 1,000 of the value.
      size_t diff = 0;
      while (diff < actual.size() && diff < expected[i][k].size() &&
             actual[diff] == expected[i][k][diff])
        ++diff;
      EXPECT_EQ(actual, expected[i][k])
          << "row " << i << " column " << k << " differs at " << diff << " of " << actual.size()
          << " and " << expected[i][k].size();
    }
  }
}

}  // namespace
