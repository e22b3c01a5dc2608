// The character set of a script run: which names are accepted, which
// characters each set holds, and rows whose text a column's set lacks,
// which are refused before any of their bytes reach the script.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SQL/dmp_database.h"
#include "SQL/dmp_large_value.h"
#include "SQL/sql_charset_check.h"
#include "SQL/sql_engine.h"
#include "TK/tk_exception.h"
#include "tests/SQL/dmp_test_support.h"

namespace {

using dmp_test::memory_sink;
using dmp_test::row;
using dmp_test::sink_state;
using dmp_test::table;

TEST(CharsetCheck, FirstCharacterTheSetLacks) {
  struct check_case {
    const char* what;
    const wchar_t* charset;
    std::wstring text;
    // Empty when the set holds the whole text, and also when the set is not checked at all.
    std::optional<wchar_t> lacking;
  };
  const check_case cases[] = {
      {"latin1 holds West European accents", L"latin1", L"caf\u00E9 M\u00FCller \u00F1", {}},
      {"latin1 is code page 1252: the euro", L"latin1", L"5 \u20AC", {}},
      {"latin1 holds 1252's holes as MySQL does", L"latin1", L"\u0081\u009D", {}},
      {"latin1 lacks Polish letters", L"latin1", L"\u0141\u00F3d\u017A", L'\u0141'},
      {"a question mark of the value is no loss", L"latin1", L"who? \u00E9", {}},
      {"a lacking character after a question mark", L"latin1", L"a?b\u4E2D", L'\u4E2D'},
      {"the name is compared without regard to case", L"LATIN1", L"x\u0107", L'\u0107'},
      {"utf8 lacks characters above U+FFFF", L"utf8", L"ok \U0001F600", L'\U0001F600'},
      {"utf8mb3 is utf8", L"utf8mb3", L"\U00010348", L'\U00010348'},
      {"utf8 holds the whole BMP", L"utf8", L"\u4E2D\uFFFD", {}},
      {"utf8mb4 holds everything", L"utf8mb4", L"\U0001F600", {}},
      {"ascii lacks every accent", L"ascii", L"na\u00EFve", L'\u00EF'},
      {"cp1251 holds Cyrillic", L"cp1251", L"\u041F\u0440\u0438\u0432\u0435\u0442", {}},
      {"cp1251 lacks Latin accents", L"cp1251", L"\u00E9", L'\u00E9'},
      {"gbk holds Chinese", L"gbk", L"\u4E2D\u6587", {}},
      {"latin2 lacks the euro", L"latin2", L"\u0141 \u20AC", L'\u20AC'},
      {"an unchecked set reports nothing", L"dec8", L"\u4E2D", {}},
      {"an unknown name reports nothing", L"nonsense", L"\u4E2D", {}},
      {"no set reports nothing", L"", L"\U0001F600", {}},
  };
  for (const check_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sql_charset_check(c.charset).first_lacking(c.text), c.lacking);
  }
}

// A character anywhere in a value of any length is found, whether or not
// the set holds it; one check serves value after value, longer and shorter.
TEST(CharsetCheck, EveryPlaceOfEveryLength) {
  struct place_case {
    const wchar_t* charset;
    wchar_t character;
    std::optional<wchar_t> lacking;
  };
  const place_case cases[] = {
      {L"latin1", L'\u0141', L'\u0141'},
      {L"latin1", L'\u00E9', {}},
      {L"utf8", L'\U0001F600', L'\U0001F600'},
      {L"utf8", L'\uFFFF', {}},
      {L"ascii", L'\x80', L'\x80'},
      {L"gbk", L'\u4E2D', {}},
      {L"gbk", L'\u0E01', L'\u0E01'},
      {L"latin1", L'\U0001F600', L'\U0001F600'},
  };
  for (const place_case& c : cases) {
    // Built once per case, outside the loops over length and place, so anything a longer value
    // left behind in it would show up in a shorter one.
    const sql_charset_check check(c.charset);
    // Long and short lengths alternate, 9 then 1 then 8 then 2, and each length is tried at each
    // of its places: 9+1+8+2+7+3+6+4+5 = 45 texts per case.
    for (const size_t length : {9, 1, 8, 2, 7, 3, 6, 4, 5}) {
      for (size_t at = 0; at < length; ++at) {
        SCOPED_TRACE(testing::Message() << "length " << length << ", at " << at);
        // The sets listed here all hold the filler 'a', so only the character placed at `at` can
        // be reported.
        std::wstring text(length, L'a');
        text[at] = c.character;
        EXPECT_EQ(check.first_lacking(text), c.lacking);
      }
    }
  }
}

// Unconnected, the engine knows the built-in list, and nothing else.
TEST(CharsetNames, UnconnectedEngineKnowsTheBuiltInSets) {
  sql_engine engine;
  // Starts with the quote that closes the name; the expected message is put together below as
  // prefix, name and this text.
  const std::string advice =
      "'. Please give a MySQL character set, such as utf8mb4, utf8 or latin1.";
  struct name_case {
    const wchar_t* charset;
    bool known;
  };
  // Only letter case is forgiven: a shortened name ("latin"), a trailing blank or a description
  // after the name is refused, so no extra text can travel into a statement along with a known
  // name.
  const name_case cases[] = {
      {L"latin1", true},
      {L"LATIN1", true},
      {L"Utf8Mb4", true},
      {L"utf8", true},
      {L"utf8mb3", true},
      {L"UTF8MB3", true},
      {L"cp1251", true},
      {L"eucjpms", true},
      {L"nonsense", false},
      {L"", false},
      {L"latin", false},
      {L"latin1 ", false},
      {L"utf8; DROP DATABASE mysql", false},
      {L"latin1 - cp1252 West European", false},
      {L"utf16", false},
  };
  for (const name_case& c : cases) {
    engine.charset = c.charset;
    SCOPED_TRACE(engine.charset.size());
    if (c.known) {
      EXPECT_NO_THROW(engine.check_charset());
      continue;
    }
    try {
      engine.check_charset();
      // Reached only when no exception came; a gtest failure is not an exception, so the catch
      // below does not swallow it.
      ADD_FAILURE() << "accepted";
    } catch (const tk_exception& e) {
      EXPECT_EQ(e.get_kind(), tk_error);
      std::string name;
      // Narrowing one character at a time loses nothing here because the refused names are plain
      // ASCII; a refused case with other characters would need a real conversion.
      for (const wchar_t ch : engine.charset) name += static_cast<char>(ch);
      EXPECT_EQ(std::string(e.what()), "Unknown character set '" + name + advice);
    }
  }
}

// Rows of a latin1 script: a text value latin1 cannot hold refuses the
// row, naming every such column and its first lost character.
class LatinScript : public ::testing::Test {
 protected:
  // The order of the columns matters: tests reach NAME as owned[1] and CITY as owned[2] to change
  // them before create().
  LatinScript() {
    m_engine.charset = L"latin1";
    m_engine.fast_insert = false;
    m_people.add(L"ID", VT_I4);
    m_people.add(L"NAME", VT_BSTR, 40);
    m_people.add(L"CITY", VT_BSTR, 40);
  }
  // A new script without comments or locks, and its table PEOPLE.
  udb_recordset& create() {
    // The recordset goes before the script that made it, the same order in which the fixture's
    // members are destroyed, as m_rows is declared after m_script.
    m_rows.reset();
    m_script.reset();
    // A fresh state per script, so a test that calls create() in a loop does not find the rows of
    // the previous round.
    m_sink = std::make_shared<sink_state>();
    dump_options options;
    options.b_ins_com = false;
    options.b_loc_wri = false;
    m_script = std::make_unique<dmp_database>(m_engine, L"/out/t.sql", options,
                                              std::make_unique<memory_sink>(m_sink),
                                              dmp_test::fixed_day(2025, 3, 7));
    m_rows = m_script->create_table(L"PEOPLE", m_people.columns, m_people.indexes);
    // Flushed before measuring, so that the head and the table section lie before the mark and
    // rows_text() returns only what came later.
    m_script->get_output().flush();
    m_mark = m_sink->bytes.size();
    return *m_rows;
  }
  std::string rows_text() {
    // Rows may still sit in the output's buffer; without the flush a test for missing text could
    // pass too early.
    m_script->get_output().flush();
    return m_sink->bytes.substr(m_mark);
  }
  static row person(int id, const std::wstring& name, const std::wstring& city) {
    row r;
    r.add(L"ID", ole_variant(id)).add(L"NAME", ole_variant(name)).add(L"CITY", ole_variant(city));
    return r;
  }
  // The message of the row's refusal; empty when it was written.
  static std::string refusal(udb_recordset& rows, row r) {
    try {
      rows.append_record(r.record);
    } catch (const tk_exception& e) {
      // A refused row must be continuable, not a tk_error: the run may go on with the next row.
      EXPECT_EQ(e.get_kind(), tk_continuable);
      return e.what();
    }
    return "";
  }

  sql_engine m_engine;
  std::shared_ptr<sink_state> m_sink = std::make_shared<sink_state>();
  std::unique_ptr<dmp_database> m_script;
  table m_people;
  std::unique_ptr<udb_recordset> m_rows;
  size_t m_mark = 0;
};

// The rows are written as UTF-8 bytes whatever the column's set is, so SET NAMES has to stay utf8
// although the engine is set to latin1; the server then converts into the column's set.
TEST_F(LatinScript, TablesTakeTheSetWhileTheSessionReadsUtf8) {
  create();
  EXPECT_NE(m_sink->bytes.find("SET NAMES utf8;\r\n"), std::string::npos) << m_sink->bytes;
  EXPECT_NE(m_sink->bytes.find("`NAME` VARCHAR(40) CHARACTER SET latin1"), std::string::npos)
      << m_sink->bytes;
}

// Refused rows 2 and 3 stand between accepted rows 1 and 4, which shows that a refusal leaves the
// recordset usable in both insert modes.
TEST_F(LatinScript, RowsWithLostCharactersAreRefusedWhole) {
  for (const bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "multi-row statements" : "one statement per row");
    m_engine.fast_insert = fast;
    udb_recordset& rows = create();
    EXPECT_EQ(refusal(rows, person(1, L"caf\u00E9", L"M\u00FCnchen")), "");
    EXPECT_EQ(refusal(rows, person(2, L"\u0141ukasz", L"\u0141\u00F3d\u017A")),
              "The row is not written: column 'NAME' holds U+0141 '\u0141', which character set "
              "'latin1' lacks; column 'CITY' holds U+0141 '\u0141', which character set 'latin1' "
              "lacks.");
    // NAME is plain ASCII here, yet the whole row is dropped; the search for "Smile" below proves
    // that no part of it was written.
    EXPECT_EQ(refusal(rows, person(3, L"Smile", L"x\U0001F600")),
              "The row is not written: column 'CITY' holds U+1F600 '\U0001F600', which character "
              "set 'latin1' lacks.");
    EXPECT_EQ(refusal(rows, person(4, L"Pe\u00F1a", L"? is kept")), "");
    // The recordset ends before the text is read, since flushing the script's output alone need
    // not cover rows a multi-row statement still holds.
    m_rows.reset();
    const std::string text = rows_text();
    EXPECT_NE(text.find("caf\xC3\xA9"), std::string::npos) << text;
    // The literal is split because a hex escape takes all hex digits that follow: "\xB1a" would be
    // read as one escape.
    EXPECT_NE(text.find(std::string("Pe\xC3\xB1") + "a"), std::string::npos) << text;
    // Searched without its first letter, so the row would be found even if that letter had been
    // replaced by a question mark.
    EXPECT_EQ(text.find("ukasz"), std::string::npos) << text;
    EXPECT_EQ(text.find("Smile"), std::string::npos) << text;
  }
}

TEST_F(LatinScript, LargeTextIsCheckedBeforeItsStatement) {
  m_people.owned[1]->size = 0;  // a column of large text
  udb_recordset& rows = create();
  // Ten characters beyond the large value size with the lacking one at the very end, so the check
  // has to read the whole value before the statement begins.
  std::wstring big(dmp_large_value_size + 10, L'a');
  big.back() = L'\u0107';
  EXPECT_EQ(refusal(rows, person(1, big, L"")),
            "The row is not written: column 'NAME' holds U+0107 '\u0107', which character set "
            "'latin1' lacks.");
  // Not even the opening of the INSERT may be there, as a statement once begun could not be taken
  // back.
  EXPECT_EQ(rows_text(), "");
}

// Only text bound for a column with a character set is checked: the
// same characters go into a binary column's bytes untouched.
TEST_F(LatinScript, ColumnsWithoutACharacterSetAreNotChecked) {
  // The binary type takes CITY out of the check; the same text in CITY is refused in the tests
  // above.
  m_people.owned[2]->native_type = L"VARBINARY(40)";
  udb_recordset& rows = create();
  EXPECT_EQ(refusal(rows, person(1, L"Anna", L"\u0141\u00F3d\u017A")), "");
  EXPECT_NE(rows_text().find(std::string("'\xC5\x81\xC3\xB3") + "d\xC5\xBA'"), std::string::npos);
}

}  // namespace
