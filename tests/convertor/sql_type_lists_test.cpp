// The type lists of "Edit Table": where their files are looked up, when
// they are read, and what the shipped files offer.
#include "convertor/sql_type_lists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "SQL/sql_engine.h"
#include "SQL/sql_native_type.h"
#include "TK/tk_list_file.h"
#include "tests/SQL/sql_type_cases.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::scoped_cwd;
using test_support::temp_dir;
using test_support::write_file;

const fs::path kShipped = fs::path(__FILE__).parent_path() / ".." / ".." / "wizard" / "data";

// A program folder (bin/ with ../share/wrenfeld/) and a current
// directory, all empty at first; the lists start empty.
class TypeLists : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(m_dir.file("bin"));
    fs::create_directories(m_dir.file("share/wrenfeld"));
    sql_type_lists_clear();
    sql_type_lists_set_program(fs::path(m_dir.file("bin")) / "wrenfeld");
  }
  void TearDown() override {
    sql_type_lists_clear();
    sql_type_lists_set_program(std::nullopt);
  }

  temp_dir m_dir;

 private:
  static std::string made(const std::string& folder) {
    fs::create_directories(folder);
    return folder;
  }
  scoped_cwd m_cwd{made(m_dir.file("cwd"))};
};

TEST_F(TypeLists, TheCurrentDirectoryComesFirstThenBesideTheProgramThenShare) {
  const struct {
    const char* where;  // folders (below the test's folder) that hold a "sql.map"
    const char* found;  // the one the lookup finds
  } cases[] = {
      {"", ""},
      {"share/wrenfeld", "share/wrenfeld"},
      {"bin share/wrenfeld", "bin"},
      {"cwd bin share/wrenfeld", "cwd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    for (const char* folder : {"cwd", "bin", "share/wrenfeld"})
      fs::remove(m_dir.file(folder) + "/sql.map");
    const std::string where = c.where;
    for (const char* folder : {"cwd", "bin", "share/wrenfeld"}) {
      if (where.find(folder) != std::string::npos) write_file(m_dir.file(folder) + "/sql.map", "");
    }
    const fs::path found = sql_type_file_find("sql.map");
    if (*c.found == 0) {
      EXPECT_TRUE(found.empty()) << found;
    } else if (std::string(c.found) == "cwd") {
      EXPECT_EQ(found, fs::path("sql.map"));
    } else {
      EXPECT_EQ(fs::weakly_canonical(found),
                fs::weakly_canonical(m_dir.file(c.found) + "/sql.map"));
    }
  }
}

// A missing file is looked for again; a file once read is not read again.
TEST_F(TypeLists, EachListIsReadWhileEmpty) {
  EXPECT_FALSE(sql_type_map_load());
  EXPECT_FALSE(sql_type_attributes_load());
  write_file("sql.map", "VARCHAR:\n  - VARCHAR\n  - TEXT\nDATE:\n- DATETIME\n- DATE\n");
  write_file("sql.typ",
             "VARCHAR:\n  - length\nNUMERIC:\n  - PRECISION\nDECIMAL:\n  - Scale\n  - PRECISION\n");
  ASSERT_TRUE(sql_type_map_load());
  ASSERT_TRUE(sql_type_attributes_load());
  EXPECT_EQ(sql_offered_types(L"VARCHAR"), (std::vector<std::wstring>{L"VARCHAR", L"TEXT"}));
  EXPECT_EQ(sql_offered_types(L"DATE"), (std::vector<std::wstring>{L"DATETIME", L"DATE"}));
  EXPECT_TRUE(sql_offered_types(L"varchar").empty());  // keys compare exactly

  const struct {
    const wchar_t* type;
    bool length, precision, scale;
  } attributes[] = {
      {L"VARCHAR", true, false, false},
      {L"NUMERIC", false, true, false},
      {L"DECIMAL", false, true, true},
      {L"INT", false, false, false},
  };
  for (const auto& c : attributes) {
    const sql_type_attributes takes = sql_type_attributes_of(c.type);
    EXPECT_EQ(takes.length, c.length) << c.type;
    EXPECT_EQ(takes.precision, c.precision) << c.type;
    EXPECT_EQ(takes.scale, c.scale) << c.type;
  }

  write_file("sql.map", "VARCHAR:\n  - CHAR\n");
  ASSERT_TRUE(sql_type_map_load());
  EXPECT_EQ(sql_offered_types(L"VARCHAR").size(), 2u);
  sql_type_lists_clear();
  ASSERT_TRUE(sql_type_map_load());
  EXPECT_EQ(sql_offered_types(L"VARCHAR"), std::vector<std::wstring>{L"CHAR"});
}

// The shipped files, read from the sources.
class ShippedTypeLists : public ::testing::Test {
 protected:
  void SetUp() override {
    sql_type_lists_clear();
    sql_type_lists_set_program(kShipped / "wrenfeld");
    ASSERT_TRUE(sql_type_map_load());
    ASSERT_TRUE(sql_type_attributes_load());
  }
  void TearDown() override {
    sql_type_lists_clear();
    sql_type_lists_set_program(std::nullopt);
  }
};

TEST_F(ShippedTypeLists, EveryDefaultTypeListsItselfFirst) {
  sql_engine engine;
  std::set<std::wstring> names;
  for (const auto& c : sql_type_cases::kTypeCases) {
    sql_type_cases::apply(engine, c.settings);
    const t_ftd column =
        sql_type_cases::column_of(c.type, c.size, c.reserved, c.precision, c.scale, c.def);
    names.insert(get_sql_native_type2(column, true));
  }
  // The value types the cases above leave to the plain names.
  for (const VARTYPE type : {VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4, VT_INT, VT_UINT, VT_I8,
                             VT_UI8, VT_R4, VT_R8, VT_BOOL, VT_CY}) {
    names.insert(get_sql_native_type2(sql_type_cases::column_of(type, 0, 0, 0, 0, nullptr), true));
  }
  EXPECT_EQ(names.size(), 27u);  // every name the chooser gives
  for (const std::wstring& name : names) {
    const auto& offered = sql_offered_types(name);
    ASSERT_FALSE(offered.empty()) << testing::PrintToString(name);
    EXPECT_EQ(offered.front(), name);
  }
}

TEST_F(ShippedTypeLists, EveryOfferedTypeHasAListAndTheAttributesAreKnownWords) {
  tk_yaml_config map;
  tk_yaml_config typ;
  ASSERT_TRUE(map.load((kShipped / "sql.map").c_str()));
  ASSERT_TRUE(typ.load((kShipped / "sql.typ").c_str()));
  std::set<std::wstring> offered;
  for (const auto& [key, types] : map.lists()) offered.insert(types.begin(), types.end());
  for (const std::wstring& type : offered) {
    ASSERT_FALSE(sql_offered_types(type).empty()) << testing::PrintToString(type);
    EXPECT_EQ(sql_offered_types(type).front(), type);
  }
  for (const auto& [key, words] : typ.lists()) {
    EXPECT_EQ(offered.count(key), 1u) << testing::PrintToString(key);
    for (const std::wstring& word : words) {
      EXPECT_TRUE(word == L"LENGTH" || word == L"PRECISION" || word == L"SCALE")
          << testing::PrintToString(word);
    }
  }
  const std::set<std::wstring> with_length = {L"CHAR",           L"CHAR BINARY", L"VARCHAR",
                                              L"VARCHAR BINARY", L"BINARY",      L"VARBINARY"};
  for (const std::wstring& type : offered) {
    const sql_type_attributes takes = sql_type_attributes_of(type);
    EXPECT_EQ(takes.length, with_length.count(type) == 1) << testing::PrintToString(type);
    EXPECT_EQ(takes.precision && takes.scale, type == L"DECIMAL") << testing::PrintToString(type);
  }
}

}  // namespace
