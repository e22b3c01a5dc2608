// Table edits applied to a small table: its definitions, its indexes and
// its rows.
#include "convertor/sql_mutators.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_indexes.h"
#include "tests/support/expect_failure.h"

namespace {

// A column type given by its name alone.
sql_native_type named(const wchar_t* name) {
  sql_native_type type;
  type.type_name = name;
  return type;
}

using names = std::vector<std::wstring>;

// ID NUMBER(4) primary key, NAME VARCHAR2(20), SAL NUMBER(7,2),
// COMM NUMBER(7,2), and an index on (NAME, COMM).
class small_table : public ::testing::Test {
 protected:
  small_table() {
    add(22, L"ID", VT_DECIMAL, 4, 0, true);
    add(20, L"NAME", VT_BSTR, 0, 0, false);
    add(22, L"SAL", VT_DECIMAL, 7, 2, false);
    add(22, L"COMM", VT_DECIMAL, 7, 2, false);
    indexes.push_back(udb_index(L"PK_EMP", true, true, false, {L"ID"}));
    indexes.push_back(udb_index(L"IDX_NC", false, false, false, {L"NAME", L"COMM"}));
  }

  void add(int32_t size, const wchar_t* name, VARTYPE type, int32_t precision, int32_t scale,
           bool not_null) {
    auto column = std::make_unique<t_ftd>(size, name, type, not_null, false, ole_variant(), 0, L"");
    column->precision = precision;
    column->scale = scale;
    schema.push_back(column.get());
    owned.push_back(std::move(column));
  }

  names column_names() const {
    names result;
    for (const t_ftd* column : schema) result.push_back(column->name);
    return result;
  }

  // A row of the table, as a reader gives it.
  std::unique_ptr<udb_record> row(const ole_variant& sal) const {
    auto record = std::make_unique<udb_record>();
    record->add_field(
        std::make_unique<udb_field>(L"ID", 22, ole_variant::from_wstring(L"7", VT_DECIMAL)));
    record->add_field(std::make_unique<udb_field>(L"NAME", 20, ole_variant(std::wstring(L"KING"))));
    record->add_field(std::make_unique<udb_field>(L"SAL", 22, sal));
    record->add_field(
        std::make_unique<udb_field>(L"COMM", 22, ole_variant::from_wstring(L"1.5", VT_DECIMAL)));
    return record;
  }

  static sql_native_type decimal(int32_t precision, int32_t scale) {
    sql_native_type type;
    type.type_name = L"DECIMAL";
    type.default_value = L"0";
    type.length = 22;
    type.precision = precision;
    type.scale = scale;
    return type;
  }

  // SAL becomes SALARY DECIMAL(10,2); COMM is left out.
  sql_table_mutator& salary_edit() {
    sql_table_mutator& table = *db.get_table_mutator2(L"EMP", L"EMPLOYEES");
    table.update_field(L"SAL", L"SALARY", decimal(10, 2));
    table.update_field(L"COMM", L"COMM", decimal(7, 2))->status = udb_mutator_deleted;
    return table;
  }

  sql_db_mutator db;
  udb_schema schema;
  udb_indexes indexes;
  std::vector<std::unique_ptr<t_ftd>> owned;
};

TEST_F(small_table, Modify1RetypesRenamesAndLeavesOutDeletedColumns) {
  owned[2]->dw_reserved = 0x10;
  EXPECT_EQ(salary_edit().modify1(schema), L"EMPLOYEES");
  EXPECT_EQ(column_names(), (names{L"ID", L"NAME", L"SALARY"}));
  const t_ftd& salary = *schema[2];
  EXPECT_EQ(salary.vartype, VT_DECIMAL);
  EXPECT_EQ(salary.native_type, L"DECIMAL(10,2)");
  EXPECT_EQ(salary.size, 22);
  EXPECT_EQ(salary.dw_reserved, 0u);
  EXPECT_EQ(salary.default_value.get_type(), VT_BSTR);
  EXPECT_EQ(salary.default_value.to_wstring(), L"0");
  EXPECT_EQ(salary.precision, 10);
  EXPECT_EQ(salary.scale, 2);
  // Columns without an edit are unchanged copies owned by the mutator.
  EXPECT_NE(schema[0], owned[0].get());
  EXPECT_EQ(schema[0]->precision, 4);
  EXPECT_TRUE(schema[0]->b_not_null);
  EXPECT_EQ(schema[1]->native_type, L"");
  EXPECT_EQ(owned[2]->name, L"SAL") << "the reader's definition stays as it was";
}

TEST_F(small_table, ASchemaEditedTwiceKeepsValidColumns) {
  sql_table_mutator& table = salary_edit();
  table.modify1(schema);
  // The second pass sees the mutator's own copies, now named SALARY.
  EXPECT_EQ(table.modify1(schema), L"EMPLOYEES");
  EXPECT_EQ(column_names(), (names{L"ID", L"NAME", L"SALARY"}));
  EXPECT_EQ(schema[2]->native_type, L"DECIMAL(10,2)");
}

TEST_F(small_table, Modify3TakesDeletedColumnsOutOfIndexes) {
  salary_edit().modify3(indexes);
  EXPECT_EQ(indexes[0].fields, names{L"ID"});
  EXPECT_EQ(indexes[1].fields, names{L"NAME"});
}

TEST_F(small_table, AnIndexOfDeletedColumnsKeepsAnEmptyList) {
  sql_table_mutator& table = salary_edit();
  table.update_field(L"NAME", L"NAME", named(L"VARCHAR"))->status = udb_mutator_deleted;
  table.modify3(indexes);
  EXPECT_EQ(indexes[1].fields, names{});
}

TEST_F(small_table, SwappedNamesMoveTheKeyToTheColumnNowCalledByTheOtherName) {
  sql_table_mutator& table = *db.get_table_mutator2(L"EMP", L"EMP");
  table.update_field(L"ID", L"NAME", decimal(4, 0));
  table.update_field(L"NAME", L"ID", named(L"VARCHAR(20)"));
  table.modify1(schema);
  table.modify3(indexes);
  EXPECT_EQ(column_names(), (names{L"NAME", L"ID", L"SAL", L"COMM"}));
  EXPECT_EQ(indexes[0].fields, names{L"NAME"});
  EXPECT_TRUE(indexes[0].primary);
  EXPECT_EQ(indexes[1].fields, (names{L"ID", L"COMM"}));
  EXPECT_EQ(schema[1]->native_type, L"VARCHAR(20)");
  EXPECT_EQ(schema[1]->size, 20);
}

TEST(SqlTableMutator, ALengthInATextTypesNameIsWrittenOnce) {
  const struct {
    const wchar_t* name;
    const wchar_t* kept;
    int64_t length;
    const wchar_t* text;
  } cases[] = {
      {L"VARCHAR(20)", L"VARCHAR", 20, L"VARCHAR(20)"},
      {L"VARCHAR(50) BINARY", L"VARCHAR BINARY", 50, L"VARCHAR(50) BINARY"},
      {L"CHAR(3)", L"CHAR", 3, L"CHAR(3)"},
      {L"VARCHAR", L"VARCHAR", 7, L"VARCHAR(7)"},
      {L"TEXT", L"TEXT", 7, L"TEXT"},
  };
  sql_table_mutator table(L"T");
  for (const auto& c : cases) {
    sql_native_type type = named(c.name);
    type.length = 7;
    const sql_field_mutator& field = *table.update_field(L"A", L"A", type);
    EXPECT_EQ(field.native_type.type_name, c.kept);
    EXPECT_EQ(field.native_type.length, c.length);
    EXPECT_EQ(get_sql_native_type1(field.native_type), c.text);
  }
}

TEST_F(small_table, Modify2GivesRowsWithNewNamesAndTypes) {
  sql_table_mutator& table = salary_edit();
  const auto source = row(ole_variant(1234.5));
  udb_record* edited = table.modify2(source.get());
  ASSERT_NE(edited, source.get());
  ASSERT_EQ(edited->size(), 3u);
  EXPECT_EQ((*edited)[0]->name, L"ID");
  EXPECT_EQ((*edited)[1]->name, L"NAME");
  const udb_field& salary = *(*edited)[2];
  EXPECT_EQ(salary.name, L"SALARY");
  EXPECT_EQ(salary.get_type(), VT_DECIMAL);
  EXPECT_EQ(salary.to_wstring(), L"1234.5");
  EXPECT_EQ(salary.size, 22u);
  EXPECT_FALSE(edited->find_field(L"COMM"));
  EXPECT_EQ(source->size(), 4u) << "the source row stays as it was";
  // A null cell stays null.
  const auto nulls = row(ole_variant());
  EXPECT_EQ(table.modify2(nulls.get())->get_field(L"SALARY").get_type(), VT_EMPTY);
}

TEST_F(small_table, AValueThatCannotTakeTheTypeIsAContinuableError) {
  sql_table_mutator& table = salary_edit();
  const auto source = row(ole_variant(std::wstring(L"a lot")));
  const auto error = test_support::thrown_by([&] { table.modify2(source.get()); });
  ASSERT_TRUE(error) << "no exception";
  EXPECT_EQ(error->get_kind(), tk_continuable);
  EXPECT_STREQ(error->what(), "Data conversion is not supported for given type mapping");
}

TEST_F(small_table, ATableMutatorWithoutFieldMutatorsChangesNothing) {
  sql_table_mutator& table = *db.get_table_mutator2(L"EMP", L"STAFF");
  const std::vector<t_ftd*> before(schema.begin(), schema.end());
  EXPECT_EQ(table.modify1(schema), L"STAFF");
  EXPECT_EQ(std::vector<t_ftd*>(schema.begin(), schema.end()), before);
  table.modify3(indexes);
  EXPECT_EQ(indexes[1].fields, (names{L"NAME", L"COMM"}));
  const auto source = row(ole_variant(1.0));
  EXPECT_EQ(table.modify2(source.get()), source.get());
}

TEST(SqlDbMutator, LookupsAndUpdatesFollowTheirNames) {
  sql_db_mutator db;
  sql_table_mutator* emp = db.get_table_mutator2(L"EMP", L"E1");
  EXPECT_EQ(db.get_table_mutator2(L"EMP", L"E2"), emp);
  EXPECT_EQ(emp->new_name, L"E2");
  EXPECT_EQ(db.find_mutator2(L"E1"), emp) << "the first new name still leads to it";
  EXPECT_EQ(db.get_table_mutator3(L"EMP"), emp);
  EXPECT_EQ(db.get_table_mutator(L"emp"), nullptr);

  sql_field_mutator* name = emp->update_field(L"NAME", L"N", named(L"VARCHAR(40)"));
  EXPECT_EQ(name->vartype, VT_BSTR);
  EXPECT_EQ(name->native_type.length, 40);
  name->status = udb_mutator_deleted;
  EXPECT_EQ(emp->update_field(L"NAME", L"N2", named(L"INT")), name);
  EXPECT_EQ(name->status, udb_mutator_deleted) << "an existing edit keeps its status";
  EXPECT_EQ(name->vartype, VT_I4);
  EXPECT_EQ(name->native_type.length, 4);
  EXPECT_EQ(emp->find_mutator2(L"N"), name);
  EXPECT_EQ(emp->find_mutator2(L"N2"), name);

  db.get_properties()[L"collation"] = L"utf8_bin";
  db.reset();
  EXPECT_EQ(db.get_table_mutator(L"EMP"), nullptr);
  EXPECT_EQ(db.find_mutator2(L"E2"), nullptr);
  EXPECT_EQ(db.get_properties().size(), 1u) << "database properties stay";
  EXPECT_TRUE(sql_db_mutator::get_type_filter().empty());
  EXPECT_STREQ(sql_db_mutator::get_map_file_name(), "sql.map");
}

TEST(SqlDbMutator, MapFieldTakesADecimalsOwnPrecisionAndScale) {
  sql_db_mutator db;
  t_ftd column(22, L"SAL", VT_DECIMAL, false, false, ole_variant::from_wstring(L"1.5", VT_DECIMAL),
               0, L"");
  column.precision = 10;
  column.scale = 2;
  sql_native_type type;
  db.map_field(column, type);
  EXPECT_EQ(type.type_name, L"DECIMAL");
  EXPECT_EQ(type.precision, 10);
  EXPECT_EQ(type.scale, 2);
  EXPECT_EQ(type.length, 22);
  EXPECT_EQ(type.default_value, L"1.5");
  EXPECT_EQ(column.native_type, L"DECIMAL(10,2)");

  t_ftd text(30, L"NAME", VT_BSTR, false, false, ole_variant(), 0, L"");
  sql_native_type text_type;
  db.map_field(text, text_type);
  EXPECT_EQ(text_type.type_name, L"VARCHAR");
  EXPECT_EQ(text_type.length, 30);
  EXPECT_EQ(text.native_type, L"VARCHAR(30)");
}

TEST(SqlFieldMutator, WithoutAValueTypeACellKeepsItsType) {
  sql_field_mutator field(L"B", named(L"TEXT"), udb_mutator_changed);
  ASSERT_EQ(field.vartype, VT_NULL);
  udb_field cell(L"A", 3, ole_variant(42));
  field.modify2(cell);
  EXPECT_EQ(cell.name, L"B");
  EXPECT_EQ(cell.get_type(), VT_I4);
  EXPECT_EQ(cell.size, static_cast<uint32_t>(-1)) << "no length: the low bits of -1";
}

TEST(SqlFieldMutator, SerializeGivesTheEditAsProperties) {
  sql_native_type type{L"DECIMAL", L"0", L"latin1", -1, 2, 10};
  sql_field_mutator field(L"SALARY", type, udb_mutator_changed);
  const auto& map = field.serialize();
  const udb_properties::property_map expected = {
      {L"new_name", L"SALARY"},      {L"type", L"DECIMAL"}, {L"default_value", L"0"},
      {L"character_set", L"latin1"}, {L"length", L"-1"},    {L"scale", L"2"},
      {L"precision", L"10"}};
  EXPECT_EQ(map, expected);
}

}  // namespace
