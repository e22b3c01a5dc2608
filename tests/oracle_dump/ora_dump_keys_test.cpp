// Keys, indexes, foreign keys and column defaults of a classic dump table,
// from its CREATE INDEX and ALTER TABLE texts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "oracle_dump/ora_dump_table.h"
#include "tests/oracle_dump/rows_fixture.h"
#include "tests/support/dumpgen_rows.h"
#include "tests/support/log_capture.h"

namespace {

using rows_test::describe;

// One table T (ID NUMBER, NAME VARCHAR2(20), QTY NUMBER(5), MADE DATE),
// the statements of the case after it, and what T then holds.
struct key_case {
  const char* name;
  std::function<void(dumpgen::statement_writer&)> statements;
  std::function<void(ora_dump_table&, ora_dump_file&)> check;
};

std::string ascii(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::string index_text(const udb_index& index) {
  std::string text(index.name.begin(), index.name.end());
  text += index.primary             ? " primary"
          : index.unique_constraint ? " constraint"
          : index.unique            ? " unique"
                                    : " index";
  for (const std::wstring& field : index.fields)
    text += " " + std::string(field.begin(), field.end());
  return text;
}

std::vector<std::string> indexes_of(const ora_dump_table& table) {
  std::vector<std::string> texts;
  for (const udb_index& index : table.get_indexes()) texts.push_back(index_text(index));
  return texts;
}

const char kIndexTail[] = " USING INDEX PCTFREE 10 INITRANS 2 MAXTRANS 255 LOGGING ENABLE";

const key_case kCases[] = {
    {"PrimaryKeyStaysPrimary",
     [](dumpgen::statement_writer& w) {
       w.alter_primary_key("T", "PK_T", "\"ID\"");
       w.create_index("PK_T", "T", "\"ID\"", true);
     },
     [](ora_dump_table& t, ora_dump_file&) {
       EXPECT_EQ(indexes_of(t), std::vector<std::string>{"PK_T primary ID"});
     }},
    {"UnnamedUniqueConstraintsAreNumbered",
     [](dumpgen::statement_writer& w) {
       w.line(std::string("ALTER TABLE \"T\" ADD UNIQUE (\"NAME\")") + kIndexTail);
       w.line(std::string("ALTER TABLE \"T\" ADD UNIQUE (\"QTY\", \"NAME\")") + kIndexTail);
     },
     [](ora_dump_table& t, ora_dump_file&) {
       EXPECT_EQ(indexes_of(t),
                 (std::vector<std::string>{"T_UC1 constraint NAME", "T_UC2 constraint QTY NAME"}));
     }},
    {"OwnerQualifiedForeignKey",
     [](dumpgen::statement_writer& w) {
       w.line(
           "ALTER TABLE \"T\" ADD CONSTRAINT \"FK_O\" FOREIGN KEY (\"ID\", \"QTY\") REFERENCES "
           "\"OTHER\".\"P\" (\"PID\", \"PQ\") ENABLE");
     },
     [](ora_dump_table&, ora_dump_file& file) {
       ASSERT_EQ(file.get_relationships().size(), 1u);
       const udb_relationship& r = file.get_relationships()[0];
       EXPECT_EQ(r.fk_name, L"FK_O");
       EXPECT_EQ(r.fk_table, L"T");
       EXPECT_EQ(r.pk_table, L"OTHER.P");
       EXPECT_EQ(r.fk_fields, (std::vector<std::wstring>{L"ID", L"QTY"}));
       EXPECT_EQ(r.pk_fields, (std::vector<std::wstring>{L"PID", L"PQ"}));
     }},
    {"KeyColumnsPairAsWrittenNotInTableOrder",
     [](dumpgen::statement_writer& w) {
       w.alter_primary_key("T", "PK_T", "\"QTY\", \"ID\"");
       w.line(std::string("ALTER TABLE \"T\" ADD CONSTRAINT \"UQ_T\" UNIQUE (\"MADE\", "
                          "\"NAME\")") +
              kIndexTail);
       w.alter_foreign_key("T", "FK_T", "\"NAME\", \"ID\"", "REPCAT", "\"SNAME\", \"GOWNER\"");
     },
     [](ora_dump_table& t, ora_dump_file& file) {
       EXPECT_EQ(indexes_of(t),
                 (std::vector<std::string>{"PK_T primary QTY ID", "UQ_T constraint MADE NAME"}));
       ASSERT_EQ(file.get_relationships().size(), 1u);
       const udb_relationship& r = file.get_relationships()[0];
       EXPECT_EQ(r.fk_fields, (std::vector<std::wstring>{L"NAME", L"ID"}));
       EXPECT_EQ(r.pk_fields, (std::vector<std::wstring>{L"SNAME", L"GOWNER"}));
     }},
    {"ForeignKeysKeepTheirDeleteRuleAndState",
     [](dumpgen::statement_writer& w) {
       w.alter_foreign_key("T", "FK_NONE", "\"ID\"", "P", "\"PID\"");
       w.alter_foreign_key("T", "FK_CASCADE", "\"ID\"", "P", "\"PID\"", "ON DELETE CASCADE");
       w.alter_foreign_key("T", "FK_SET_NULL", "\"QTY\"", "P", "\"PQ\"", "ON DELETE SET NULL");
       w.alter_foreign_key("T", "FK_OFF", "\"ID\"", "P", "\"PID\"", "ON DELETE CASCADE", true);
       w.alter_foreign_key("T", "FK_ODD", "\"ID\"", "P", "\"PID\"", "ON DELETE NO ACTION");
     },
     [](ora_dump_table&, ora_dump_file& file) {
       std::vector<std::string> keys;
       for (const udb_relationship& r : file.get_relationships()) {
         std::string pk;
         for (const std::wstring& field : r.pk_fields) pk += " " + ascii(field);
         keys.push_back(ascii(r.fk_name) + ":" + pk + " [" + ascii(r.properties) + "]" +
                        (r.enabled ? "" : " disabled"));
       }
       EXPECT_EQ(keys,
                 (std::vector<std::string>{"FK_NONE: PID []", "FK_CASCADE: PID [ON DELETE CASCADE]",
                                           "FK_SET_NULL: PQ [ON DELETE SET NULL]",
                                           "FK_OFF: PID [ON DELETE CASCADE] disabled",
                                           "FK_ODD: PID [ON DELETE NO ACTION]"}));
     }},
    {"ModifyDefaults",
     [](dumpgen::statement_writer& w) {
       w.modify_default("T", "QTY", "0");
       w.modify_default("T", "MADE", "current_timestamp");
       w.modify_default("T", "NAME", "'N'");
       w.modify_default("T", "ID", "SYSDATE");
     },
     [](ora_dump_table& t, ora_dump_file&) {
       const udb_schema& schema = t.get_schema();
       EXPECT_EQ(schema[2]->default_value.get_type(), VT_I4);
       EXPECT_EQ(describe(schema[2]->default_value), "0");
       EXPECT_EQ(schema[3]->default_value.get_type(), VT_EMPTY);
       EXPECT_EQ(schema[3]->dw_reserved, 9u);
       EXPECT_EQ(describe(schema[1]->default_value), "N");
       EXPECT_EQ(schema[0]->default_value.get_type(), VT_EMPTY);
     }},
    {"EmptyTextDefault", [](dumpgen::statement_writer& w) { w.modify_default("T", "NAME", "''"); },
     [](ora_dump_table& t, ora_dump_file&) {
       EXPECT_EQ(t.get_schema()[1]->default_value.get_type(), VT_BSTR);
       EXPECT_EQ(describe(t.get_schema()[1]->default_value), "");
     }},
    {"IndexOverAnotherCaseIsSkipped",
     [](dumpgen::statement_writer& w) {
       w.create_index("T_LOWER", "T", "\"id\"", false);
       w.create_index("T_NAME", "T", "\"NAME\", \"ID\"", true);
     },
     [](ora_dump_table& t, ora_dump_file&) {
       EXPECT_EQ(indexes_of(t), std::vector<std::string>{"T_NAME unique NAME ID"});
     }},
};

class Keys : public rows_test::rows_fixture, public ::testing::WithParamInterface<key_case> {};

ora_dump_table& dump_table(udb_recordset& table) { return dynamic_cast<ora_dump_table&>(table); }

std::string table_with(const std::function<void(dumpgen::statement_writer&)>& statements) {
  dumpgen::statement_writer w;
  w.table_marker("T");
  w.create_table("T", "\"ID\" NUMBER, \"NAME\" VARCHAR2(20), \"QTY\" NUMBER(5), \"MADE\" DATE");
  statements(w);
  w.end_table();
  w.exit_trailer();
  return w.bytes();
}

TEST_P(Keys, FromStatements) {
  auto table = open_table(table_with(GetParam().statements), L"T");
  GetParam().check(dump_table(*table), *m_file);
}

INSTANTIATE_TEST_SUITE_P(Cases, Keys, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<key_case>& info) {
                           return std::string(info.param.name);
                         });

using KeySpans = rows_test::rows_fixture;

TEST_F(KeySpans, OtherModifyIsOnlyTraced) {
  test_support::log_capture log(2);
  auto table = open_table(table_with([](dumpgen::statement_writer& w) {
                            w.line("ALTER TABLE \"T\" MODIFY (\"QTY\" NOT NULL)");
                          }),
                          L"T");
  EXPECT_TRUE(log.has_line("Only '... MODIFY DEFAULT' is supported"));
}

TEST_F(KeySpans, NonPositiveIndexSpanStopsReading) {
  dumpgen::written first;
  dumpgen::written second;
  auto table = open_table(table_with([&](dumpgen::statement_writer& w) {
                            first = w.create_index("T_A", "T", "\"ID\"", false);
                            second = w.create_index("T_B", "T", "\"NAME\"", false);
                          }),
                          L"T");
  ora_dump_table& t = dump_table(*table);
  t.get_indexes().clear();
  const auto start = static_cast<int64_t>(first.start);
  const auto end = static_cast<int64_t>(first.end);
  const auto later = static_cast<int64_t>(second.start);
  constexpr auto plain = index_span_kind::plain;
  EXPECT_FALSE(t.parse_indexes({{start, end, plain}, {later, later, plain}, {later, end, plain}}));
  EXPECT_EQ(indexes_of(t), std::vector<std::string>{"T_A index ID"});
}

// A damaged CREATE INDEX statement whose name still reads keeps its place:
// the key of that name is made there, before the indexes of the statements
// after it, also where an earlier opening of the table read those already.
// A place no key fills is dropped.
TEST_F(KeySpans, AKeyTakesItsDamagedIndexStatementsPlace) {
  dumpgen::written damaged;
  dumpgen::written other;
  dumpgen::written key;
  auto table = open_table(table_with([&](dumpgen::statement_writer& w) {
                            damaged = w.create_index("T_PK", "T", "\"ID\"", true);
                            other = w.create_index("T_NAME", "T", "\"NAME\"", false);
                            key = w.alter_primary_key("T", "T_PK", "\"ID\"");
                          }),
                          L"T");
  ora_dump_table& t = dump_table(*table);
  const auto span = [](const dumpgen::written& text, index_span_kind kind) {
    return index_span{static_cast<int64_t>(text.start), static_cast<int64_t>(text.end), kind};
  };
  for (const bool opened_before : {false, true})
    for (const bool keyed : {true, false}) {
      SCOPED_TRACE(std::string(opened_before ? "opened before" : "first opening") +
                   (keyed ? ", keyed" : ", no key"));
      t.get_indexes().clear();
      if (opened_before)
        t.get_indexes().push_back(udb_index(L"T_NAME", false, false, false, {L"NAME"}));
      t.parse_indexes(
          {span(damaged, index_span_kind::damaged), span(other, index_span_kind::plain)});
      if (keyed) t.parse_alters({{static_cast<int64_t>(key.start), static_cast<int64_t>(key.end)}});
      t.drop_unfilled_index_places();
      const std::vector<std::string> expected =
          keyed ? std::vector<std::string>{"T_PK primary ID", "T_NAME index NAME"}
                : std::vector<std::string>{"T_NAME index NAME"};
      EXPECT_EQ(indexes_of(t), expected);
    }
}

TEST_F(KeySpans, AlterSpanAtZeroIsSkippedAlone) {
  dumpgen::written key;
  auto table = open_table(table_with([&](dumpgen::statement_writer& w) {
                            key = w.alter_primary_key("T", "PK_T", "\"ID\"");
                          }),
                          L"T");
  ora_dump_table& t = dump_table(*table);
  t.get_indexes().clear();
  EXPECT_TRUE(
      t.parse_alters({{0, 0}, {static_cast<int64_t>(key.start), static_cast<int64_t>(key.end)}}));
  EXPECT_EQ(indexes_of(t), std::vector<std::string>{"PK_T primary ID"});
}

// The table page, the edit dialog and the run each open a table: its
// foreign keys are declared once, however often it is opened.
TEST_F(KeySpans, ATableOpenedAgainDeclaresItsForeignKeysOnce) {
  const std::string bytes = table_with([](dumpgen::statement_writer& w) {
    w.alter_foreign_key("T", "FK_T", "\"ID\"", "P", "\"PID\"");
  });
  auto first = open_table(bytes, L"T");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(m_file->get_relationships().size(), 1u);
  const std::unique_ptr<udb_recordset> again = m_file->get_table(L"T", 1);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(m_file->get_relationships().size(), 1u);
}

// The keys of a CREATE TABLE body are the table's keys too.
TEST_F(KeySpans, KeysInsideCreateTable) {
  dumpgen::statement_writer w;
  w.create_table("C",
                 "\"CODE\" CHAR(2) CONSTRAINT \"C_NN\" NOT NULL ENABLE, \"NAME\" VARCHAR2(40), "
                 "CONSTRAINT \"C_PK\" PRIMARY KEY (\"CODE\") ENABLE, UNIQUE (\"NAME\") ENABLE");
  w.exit_trailer();
  auto table = open_table(w.bytes(), L"C");
  EXPECT_EQ(indexes_of(dump_table(*table)),
            (std::vector<std::string>{"C_PK primary CODE", "C_UC1 constraint NAME"}));
}

// A foreign key cut by the end of the dump is read as far as it goes.
TEST_F(KeySpans, ForeignKeyCutByTheEnd) {
  dumpgen::statement_writer w;
  w.create_table("T", "\"BOOK_ID\" NUMBER");
  w.raw("ALTER TABLE \"T\" ADD CONSTRAINT \"FK_B\" FOREIGN KEY (\"BOOK_ID\") REFERENCES \"BOOKS\"");
  w.raw(std::string(300, '\0'));
  auto table = open_table(w.bytes(), L"T");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(m_file->get_relationships().size(), 1u);
  EXPECT_EQ(m_file->get_relationships()[0].pk_table, L"BOOKS");
  EXPECT_TRUE(m_file->get_relationships()[0].pk_fields.empty());
}

}  // namespace
