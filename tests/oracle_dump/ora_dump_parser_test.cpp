// The Data Pump metadata parser over hand-written documents of every block
// kind.
#include "oracle_dump/ora_dump_parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "UDB/udb_recordset.h"
#include "oracle_dump/ora_dump_file.h"
#include "oracle_dump/ora_dump_reader.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::log_capture;

class test_table : public udb_recordset {
 public:
  test_table() : udb_recordset(L"T") {}
  void append_record(udb_record&) override {}
};

// A column item: the elements in the given order.
struct item {
  std::string name;
  int col_num;
  int type_num = 2;
  std::string extra = {};  // more elements, written after TYPE_NUM
};

std::string col_item(const item& c) {
  return "<COL_LIST_ITEM><COL_NUM>" + std::to_string(c.col_num) + "</COL_NUM><NAME>" + c.name +
         "</NAME><TYPE_NUM>" + std::to_string(c.type_num) + "</TYPE_NUM>" + c.extra +
         "</COL_LIST_ITEM>";
}

std::string col_list(const std::vector<item>& items) {
  std::string out = "<COL_LIST>";
  for (const item& c : items) out += col_item(c);
  return out + "</COL_LIST>";
}

// A key column as a constraint lists it: POS_NUM (its place in the key,
// none for 0), then COL > NAME, COL_NUM.
std::string key_item(const std::string& tag, const std::string& name, int col_num,
                     int pos_num = 0) {
  const std::string place =
      pos_num == 0 ? std::string() : "<POS_NUM>" + std::to_string(pos_num) + "</POS_NUM>";
  return "<" + tag + ">" + place + "<COL><COL_NUM>" + std::to_string(col_num) + "</COL_NUM><NAME>" +
         name + "</NAME></COL></" + tag + ">";
}

// A key column: name, COL_NUM, POS_NUM (0: none).
struct key_column {
  std::string name;
  int col_num;
  int pos_num;
};

std::string placed_key_list(const std::vector<key_column>& columns, const std::string& list,
                            const std::string& tag) {
  std::string out = "<" + list + ">";
  for (const key_column& c : columns) out += key_item(tag, c.name, c.col_num, c.pos_num);
  return out + "</" + list + ">";
}

std::string key_list(const std::vector<std::pair<std::string, int>>& columns,
                     const std::string& list = "COL_LIST",
                     const std::string& tag = "COL_LIST_ITEM") {
  std::string out = "<" + list + ">";
  for (const auto& [name, num] : columns) out += key_item(tag, name, num);
  return out + "</" + list + ">";
}

std::string document(const std::string& row) {
  return "<?xml version=\"1.0\"?><ROWSET><ROW>" + row + "</ROW></ROWSET>";
}

std::string table_block(const std::string& body, const std::string& owner = "SCOTT",
                        const std::string& name = "EMP") {
  return document("<TABLE_T><SCHEMA_OBJ><OWNER_NAME>" + owner + "</OWNER_NAME><NAME>" + name +
                  "</NAME></SCHEMA_OBJ>" + body + "</TABLE_T>");
}

// The columns of B (col 2), A (col 1), C (col 3), listed out of order.
const std::vector<item> kThreeColumns = {{"B", 2}, {"A", 1}, {"C", 3, 1}};

struct described {
  // Column types need the reader's settings.
  ora_dump_reader reader;
  test_table table;
  std::unique_ptr<ora_dump_file> file =
      std::make_unique<ora_dump_file>(std::make_unique<ora_dump_file_context>());
  std::vector<std::unique_ptr<t_orcale_ftd>> columns;

  explicit described(const std::string& xml, bool store_native_type = false) {
    xml_platform platform;
    ora_dump_parser parser(store_native_type, reader.get_num2bigint());
    parser.parse_table_description(xml.data(), xml.size(), &table, file.get());
    columns = parser.release_columns();
  }
  std::vector<std::wstring> names() const {
    std::vector<std::wstring> out;
    for (const t_ftd* column : table.get_schema()) out.push_back(column->name);
    return out;
  }
  const t_ftd& column(size_t i) const { return *table.get_schema().at(i); }
};

struct catalogued {
  ora_dump_file_context::index_map indices;
  std::wstring name;
  int kind = 0;
  std::wstring owner;
  std::vector<udb_relationship> rels;

  explicit catalogued(const std::string& xml) {
    xml_platform platform;
    ora_dump_parser parser(false, false);
    parser.set_global_indices(&indices);
    name = parser.parse_database_objects(xml.data(), xml.size());
    kind = parser.get_kind();
    owner = parser.get_owner();
    rels = parser.get_relationships();
  }
};

/* Catalogue pass. */

TEST(ora_dump_parser_catalogue, table_blocks_give_name_owner_and_kind) {
  struct block_case {
    const char* label;
    std::string xml;
    const wchar_t* name;
    const wchar_t* owner;
    int kind;
  };
  const block_case cases[] = {
      {"TABLE_T", table_block(col_list(kThreeColumns)), L"EMP", L"SCOTT", 1},
      {"STRMTABLE_T",
       document("<STRMTABLE_T><OWNER_NAME>HR</OWNER_NAME><NAME>JOBS</NAME>" +
                col_list(kThreeColumns) + "</STRMTABLE_T>"),
       L"JOBS", L"HR", 2},
      {"owner after name",
       document("<TABLE_T><SCHEMA_OBJ><NAME>EMP</NAME><OWNER_NAME>X</OWNER_NAME></SCHEMA_OBJ>"
                "</TABLE_T>"),
       L"EMP", L"", 1},
      {"case variants",
       "<?xml version=\"1.0\"?><rowset><Row><Table_t><schema_obj><owner_name>S</owner_name>"
       "<Name>T1</Name></schema_obj></Table_t></Row></rowset>",
       L"T1", L"S", 1},
      {"a name split by an entity", document("<STRMTABLE_T><NAME>A&amp;B</NAME></STRMTABLE_T>"),
       L"A&B", L"", 2},
      {"malformed", document("<TABLE_T><SCHEMA_OBJ><NAME>EMP</SCHEMA_OBJ>"), L"", L"", 1},
  };
  for (const block_case& c : cases) {
    SCOPED_TRACE(c.label);
    const catalogued result(c.xml);
    EXPECT_EQ(result.name, c.name);
    EXPECT_EQ(result.owner, c.owner);
    EXPECT_EQ(result.kind, c.kind);
  }
}

TEST(ora_dump_parser_catalogue, constraint_and_index_blocks_feed_the_index_map) {
  const catalogued constraint(document(
      "<CONSTRAINT_T><BASE_OBJ><OWNER_NAME>HR</OWNER_NAME><NAME>EMP</NAME></BASE_OBJ><CON1>"
      "<NAME>PK_EMP</NAME><CONTYPE>2</CONTYPE>" +
      key_list({{"B", 2}, {"A", 1}}) + "</CON1></CONSTRAINT_T>"));
  EXPECT_EQ(constraint.name, L"");
  EXPECT_EQ(constraint.kind, 3);
  const udb_indexes& keys = constraint.indices.at(ora_index_key(L"HR", L"EMP"));
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].name, L"PK_EMP");
  EXPECT_TRUE(keys[0].primary);
  EXPECT_EQ(keys[0].fields, (std::vector<std::wstring>{L"B", L"A"}));

  const catalogued index(
      document("<INDEX_T><NAME>IX_NAME</NAME><OWNER_NAME>HR</OWNER_NAME><BASE_OBJ><OWNER_NAME>HR"
               "</OWNER_NAME><NAME>EMP</NAME></BASE_OBJ><ANC_OBJ><NAME>NOT_THIS</NAME></ANC_OBJ>" +
               key_list({{" LAST ", 3}, {"FIRST", 2}}) + "</INDEX_T>"));
  EXPECT_EQ(index.name, L"");
  EXPECT_EQ(index.kind, 4);
  const udb_indexes& indexes = index.indices.at(ora_index_key(L"HR", L"EMP"));
  ASSERT_EQ(indexes.size(), 1u);
  EXPECT_EQ(indexes[0].name, L"IX_NAME");
  EXPECT_FALSE(indexes[0].unique);
  EXPECT_EQ(indexes[0].fields, (std::vector<std::wstring>{L"LAST", L"FIRST"}));
}

TEST(ora_dump_parser_catalogue, index_items_with_a_zero_segcol_keep_every_column) {
  std::string items;
  for (const auto& [name, num] : std::vector<std::pair<std::string, int>>{{"B", 2}, {"A", 1}})
    items += "<COL_LIST_ITEM><COL><COL_NUM>" + std::to_string(num) + "</COL_NUM><SEGCOL_NUM>" +
             std::to_string(num) + "</SEGCOL_NUM><NAME>" + name +
             "</NAME></COL><POS_NUM>1</POS_NUM><SEGCOL_NUM>0</SEGCOL_NUM></COL_LIST_ITEM>";
  const catalogued index(document(
      "<INDEX_T><NAME>IX</NAME><OWNER_NAME>HR</OWNER_NAME><BASE_OBJ><OWNER_NAME>HR</OWNER_NAME>"
      "<NAME>EMP</NAME></BASE_OBJ><COL_LIST>" +
      items + "</COL_LIST></INDEX_T>"));
  EXPECT_EQ(index.indices.at(ora_index_key(L"HR", L"EMP")).at(0).fields,
            (std::vector<std::wstring>{L"B", L"A"}));
}

// A key's columns take their places from POS_NUM, on both sides of a
// foreign key, whatever the order of the table's columns or of the list; a
// list without places, or with a place repeated, keeps its written order.
TEST(ora_dump_parser_catalogue, key_columns_take_their_places_from_pos_num) {
  struct pairing_case {
    const char* what;
    std::vector<key_column> own;
    std::vector<key_column> referenced;
    std::vector<std::wstring> own_names;
    std::vector<std::wstring> referenced_names;
  };
  const pairing_case cases[] = {
      {"listed in key order, not in table order",
       {{"GNAME", 2, 1}, {"GOWNER", 1, 2}},
       {{"SNAME", 1, 1}, {"GOWNER", 2, 2}},
       {L"GNAME", L"GOWNER"},
       {L"SNAME", L"GOWNER"}},
      {"listed out of key order",
       {{"GOWNER", 1, 2}, {"GNAME", 2, 1}},
       {{"GOWNER", 2, 2}, {"SNAME", 1, 1}},
       {L"GNAME", L"GOWNER"},
       {L"SNAME", L"GOWNER"}},
      {"three columns, each list in another order",
       {{"C", 3, 2}, {"A", 1, 3}, {"B", 2, 1}},
       {{"Z", 1, 3}, {"X", 3, 1}, {"Y", 2, 2}},
       {L"B", L"C", L"A"},
       {L"X", L"Y", L"Z"}},
      {"no places: as written",
       {{"B", 2, 0}, {"A", 1, 0}},
       {{"Y", 2, 0}, {"X", 1, 0}},
       {L"B", L"A"},
       {L"Y", L"X"}},
      {"a place repeated: as written",
       {{"B", 2, 1}, {"A", 1, 1}},
       {{"Y", 2, 1}, {"X", 1, 1}},
       {L"B", L"A"},
       {L"Y", L"X"}},
  };
  for (const pairing_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string item =
        "<NAME>FK_DEPT</NAME><CONTYPE>4</CONTYPE><SCHEMA_OBJ><OWNER_NAME>OTHER</OWNER_NAME><NAME>"
        "DEPT</NAME></SCHEMA_OBJ>" +
        placed_key_list(c.own, "SRC_COL_LIST", "SRC_COL_LIST_ITEM") +
        placed_key_list(c.referenced, "TGT_COL_LIST", "TGT_COL_LIST_ITEM");
    const catalogued block(document(
        "<REF_CONSTRAINT_T><BASE_OBJ><OWNER_NAME>HR</OWNER_NAME><NAME>EMP</NAME></BASE_OBJ><CON2>" +
        item + "</CON2></REF_CONSTRAINT_T>"));
    EXPECT_EQ(block.name, L"");
    EXPECT_EQ(block.owner, L"HR");
    const described table(table_block(col_list(kThreeColumns) + "<CON2_LIST><CON2_LIST_ITEM>" +
                                      item + "</CON2_LIST_ITEM></CON2_LIST>"));
    const std::vector<udb_relationship>& described_rels = table.file->get_relationships();
    for (const std::vector<udb_relationship>* rels : {&block.rels, &described_rels}) {
      ASSERT_EQ(rels->size(), 1u);
      const udb_relationship& fk = (*rels)[0];
      EXPECT_EQ(fk.fk_name, L"FK_DEPT");
      EXPECT_EQ(fk.fk_table, L"EMP");
      EXPECT_EQ(fk.pk_table, L"DEPT");
      EXPECT_EQ(fk.fk_fields, c.own_names);
      EXPECT_EQ(fk.pk_fields, c.referenced_names);
    }
    // A primary key and an index over the same items take the same order.
    const catalogued key(document(
        "<CONSTRAINT_T><BASE_OBJ><OWNER_NAME>HR</OWNER_NAME><NAME>EMP</NAME></BASE_OBJ><CON1>"
        "<NAME>PK_EMP</NAME><CONTYPE>2</CONTYPE>" +
        placed_key_list(c.own, "COL_LIST", "COL_LIST_ITEM") + "</CON1></CONSTRAINT_T>"));
    const catalogued index(document(
        "<INDEX_T><NAME>IX</NAME><OWNER_NAME>HR</OWNER_NAME><BASE_OBJ><OWNER_NAME>HR</OWNER_NAME>"
        "<NAME>EMP</NAME></BASE_OBJ>" +
        placed_key_list(c.own, "COL_LIST", "COL_LIST_ITEM") + "</INDEX_T>"));
    for (const catalogued* indexed : {&key, &index})
      EXPECT_EQ(indexed->indices.at(ora_index_key(L"HR", L"EMP")).at(0).fields, c.own_names);
  }
}

// The delete rule and enabled state come from REFACT and ENABLED, in the
// catalogue blocks and in a table's CON2_LIST alike; a rule Oracle does not
// define is kept so that the key writers refuse it.
TEST(ora_dump_parser_catalogue, foreign_keys_keep_their_delete_rule_and_state) {
  struct rule_case {
    const char* state;  // elements after CONTYPE
    const wchar_t* rule;
    bool enabled;
  };
  const rule_case cases[] = {
      {"<ENABLED>1</ENABLED>", L"", true},
      {"<REFACT>1</REFACT><ENABLED>1</ENABLED>", L"ON DELETE CASCADE", true},
      {"<REFACT>2</REFACT><ENABLED>1</ENABLED>", L"ON DELETE SET NULL", true},
      {"<REFACT>1</REFACT>", L"ON DELETE CASCADE", false},
      {"<REFACT>7</REFACT><ENABLED>1</ENABLED>", L"ON DELETE <referential action 7>", true},
  };
  for (const rule_case& c : cases) {
    const std::string item = std::string("<NAME>FK</NAME><CONTYPE>4</CONTYPE>") + c.state +
                             "<SCHEMA_OBJ><NAME>P</NAME></SCHEMA_OBJ>" +
                             key_list({{"A", 1}}, "SRC_COL_LIST", "SRC_COL_LIST_ITEM") +
                             key_list({{"X", 1}}, "TGT_COL_LIST", "TGT_COL_LIST_ITEM");
    const catalogued block(
        document("<REF_CONSTRAINT_T><BASE_OBJ><NAME>EMP</NAME></BASE_OBJ><CON2>" + item +
                 "</CON2></REF_CONSTRAINT_T>"));
    const described table(table_block(col_list(kThreeColumns) + "<CON2_LIST><CON2_LIST_ITEM>" +
                                      item + "</CON2_LIST_ITEM></CON2_LIST>"));
    const std::vector<udb_relationship>& described_rels = table.file->get_relationships();
    for (const std::vector<udb_relationship>* rels : {&block.rels, &described_rels}) {
      ASSERT_EQ(rels->size(), 1u) << c.state;
      EXPECT_EQ((*rels)[0].properties, c.rule) << c.state;
      EXPECT_EQ((*rels)[0].enabled, c.enabled) << c.state;
    }
  }
}

/* Table description. */

TEST(ora_dump_parser_table, columns_follow_their_keys) {
  const described t(table_block(col_list(kThreeColumns)));
  EXPECT_EQ(t.names(), (std::vector<std::wstring>{L"A", L"B", L"C"}));
  EXPECT_EQ(t.column(2).vartype, VT_BSTR);
}

TEST(ora_dump_parser_table, column_key_by_segcol_and_col_num) {
  struct key_case {
    int segcol;
    int col;
    int key;
  };
  const key_case cases[] = {{5, 3, 5}, {5, 95, 95}, {-1, 3, 3}, {0, 0, 0}, {0, 4, 0}, {4, 4, 4}};
  for (const key_case& c : cases) {
    ora_dump_parser::field_desc desc;
    desc.segcol_num = c.segcol;
    desc.col_num = c.col;
    EXPECT_EQ(desc.get_col_num(), c.key) << c.segcol << "/" << c.col;
  }
}

TEST(ora_dump_parser_table, keys_keep_their_order_and_foreign_keys_reach_the_dump) {
  const std::string cons =
      "<CON1_LIST><CON1_LIST_ITEM><NAME>PK_T</NAME><CONTYPE>2</CONTYPE>" +
      key_list({{"B", 2}, {"A", 1}}) +
      "<IND><SCHEMA_OBJ><NAME>IGNORED</NAME></SCHEMA_OBJ></IND></CON1_LIST_ITEM>"
      "<CON1_LIST_ITEM><NAME>UQ_T</NAME><CONTYPE>3</CONTYPE>" +
      key_list({{" C ", 3}}) +
      "</CON1_LIST_ITEM><CON1_LIST_ITEM><NAME>CK_T</NAME><CONTYPE>1</CONTYPE>" +
      key_list({{"A", 1}}) +
      "</CON1_LIST_ITEM><CON1_LIST_ITEM><NAME>NO_COLUMNS</NAME><CONTYPE>7</CONTYPE>"
      "</CON1_LIST_ITEM></CON1_LIST>"
      "<CON2_LIST><CON2_LIST_ITEM><NAME>FK_T</NAME><CONTYPE>4</CONTYPE><SCHEMA_OBJ><NAME>P"
      "</NAME></SCHEMA_OBJ>" +
      key_list({{"C ", 3}, {"A", 1}}, "SRC_COL_LIST", "SRC_COL_LIST_ITEM") +
      key_list({{"PC", 3}, {"PA", 1}}, "TGT_COL_LIST", "TGT_COL_LIST_ITEM") +
      "</CON2_LIST_ITEM></CON2_LIST>";
  const described t(table_block(col_list(kThreeColumns) + cons));
  const udb_indexes& indexes = t.table.get_indexes();
  ASSERT_EQ(indexes.size(), 3u);
  EXPECT_EQ(indexes[0].name, L"PK_T");
  EXPECT_TRUE(indexes[0].primary);
  EXPECT_EQ(indexes[0].fields, (std::vector<std::wstring>{L"B", L"A"}));
  EXPECT_EQ(indexes[1].name, L"UQ_T");
  EXPECT_TRUE(indexes[1].unique);
  EXPECT_EQ(indexes[1].fields, std::vector<std::wstring>{L"C"});
  EXPECT_FALSE(indexes[2].unique || indexes[2].primary);
  const std::vector<udb_relationship>& rels = t.file->get_relationships();
  ASSERT_EQ(rels.size(), 1u);
  EXPECT_EQ(rels[0].fk_name, L"FK_T");
  EXPECT_EQ(rels[0].fk_table, L"EMP");
  EXPECT_EQ(rels[0].pk_table, L"P");
  // Without places, each column pairs with the one listed beside it.
  EXPECT_EQ(rels[0].fk_fields, (std::vector<std::wstring>{L"C ", L"A"}));
  EXPECT_EQ(rels[0].pk_fields, (std::vector<std::wstring>{L"PC", L"PA"}));
}

TEST(ora_dump_parser_table, text_split_by_entities_and_buffers_arrives_whole) {
  const std::string longer(20000, 'x');
  const described t(table_block(col_list({{"A&amp;B", 1}, {longer + "&lt;" + longer, 2}})));
  ASSERT_EQ(t.names().size(), 2u);
  EXPECT_EQ(t.names()[0], L"A&B");
  const std::wstring expected = std::wstring(20000, L'x') + L"<" + std::wstring(20000, L'x');
  EXPECT_EQ(t.names()[1].size(), expected.size());
  EXPECT_TRUE(t.names()[1] == expected);
}

TEST(ora_dump_parser_table, properties_hide_system_columns) {
  log_capture log(3);
  const described t(table_block(col_list({{"VISIBLE_SYS", 1, 2, "<PROPERTY>32</PROPERTY>"},
                                          {"HIDDEN_SYS", 2, 2, "<PROPERTY>288</PROPERTY>"},
                                          {"HIDDEN", 3, 2, "<PROPERTY>256</PROPERTY>"},
                                          {"UNUSED", 4, 2, "<PROPERTY>65536</PROPERTY>"},
                                          {"NO_PROPERTY", 5}})));
  EXPECT_EQ(t.names(), (std::vector<std::wstring>{L"VISIBLE_SYS", L"NO_PROPERTY"}));
  EXPECT_TRUE(log.has_line("Skip system column 'HIDDEN_SYS'")) << log.text();
  EXPECT_EQ(log.text().find("Skip system column 'HIDDEN'"), std::string::npos);
}

TEST(ora_dump_parser_table, column_attributes) {
  struct column_case {
    const char* label;
    item column;
    int32_t size;
    int32_t precision;
    int32_t scale;
    bool not_null;
    uint32_t flags;
  };
  auto num = [](const char* p, const char* s) {
    std::string out;
    if (p) out += std::string("<PRECISION_NUM>") + p + "</PRECISION_NUM>";
    if (s) out += std::string("<SCALE>") + s + "</SCALE>";
    return out;
  };
  const column_case cases[] = {
      {"scale above precision", {"N1", 1, 2, num("2", "5")}, 0, 5, 5, false, 0},
      {"scale without precision", {"N2", 1, 2, num(nullptr, "2")}, 0, 38, 2, false, 0},
      {"negative scale", {"N3", 1, 2, num("5", "-2")}, 0, 7, 0, false, 0},
      {"FLOAT", {"F", 1, 2, num("126", "-127")}, 0, 0, 0, false, 0},
      {"plain number", {"N4", 1, 2, num("10", "2")}, 0, 10, 2, false, 0},
      {"DATE untouched", {"D", 1, 12, num("2", "5")}, 0, 2, 5, false, 1},
      {"TIMESTAMP WITH TIME ZONE",
       {"TZ", 1, 181, "<LENGTH>13</LENGTH>" + num(nullptr, "6")},
       13,
       0,
       6,
       false,
       0x11},
      {"CLOB size",
       {"C", 1, 112, "<LENGTH>4000</LENGTH><CHARSETID>873</CHARSETID>"},
       0,
       0,
       0,
       false,
       0},
      {"INTERVAL DAY TO SECOND size", {"I", 1, 183, "<LENGTH>11</LENGTH>"}, 20, 0, 0, false, 0},
      {"CHAR fixed width",
       {"CH", 1, 96, "<LENGTH>3</LENGTH><CHARSETID>873</CHARSETID>"},
       3,
       0,
       0,
       false,
       4},
      {"NOT_NULL 1", {"NN", 1, 1, "<NOT_NULL>1</NOT_NULL>"}, 0, 0, 0, true, 0},
      {"NOT_NULL 0", {"NN", 1, 1, "<NOT_NULL>0</NOT_NULL>"}, 0, 0, 0, false, 0},
      {"NOT_NULL 01", {"NN", 1, 1, "<NOT_NULL>01</NOT_NULL>"}, 0, 0, 0, false, 0},
      {"NOT_NULL 1 blank", {"NN", 1, 1, "<NOT_NULL>1 </NOT_NULL>"}, 0, 0, 0, false, 0},
  };
  for (const column_case& c : cases) {
    SCOPED_TRACE(c.label);
    const described t(table_block(col_list({c.column})));
    ASSERT_EQ(t.names().size(), 1u);
    const t_ftd& column = t.column(0);
    EXPECT_EQ(column.size, c.size);
    EXPECT_EQ(column.precision, c.precision);
    EXPECT_EQ(column.scale, c.scale);
    EXPECT_EQ(column.b_not_null, c.not_null);
    EXPECT_EQ(column.dw_reserved, c.flags);
  }
}

TEST(ora_dump_parser_table, geometry_column_hides_its_seven_parts) {
  log_capture log(3);
  std::vector<item> items = {{"ID", 1},
                             {"SHAPE", 2, 121,
                              "<TYPEMD><SCHEMA_OBJ><OWNER_NAME>MDSYS</OWNER_NAME><NAME>SDO_GEOMETRY"
                              "</NAME></SCHEMA_OBJ></TYPEMD>"}};
  for (int i = 0; i < 7; ++i) items.push_back({"PART" + std::to_string(i), 3 + i});
  items.push_back({"AFTER", 10});
  const described t(table_block(col_list(items)));
  EXPECT_EQ(t.names(), (std::vector<std::wstring>{L"ID", L"SHAPE", L"AFTER"}));
  EXPECT_EQ(t.column(1).dw_reserved, t_ftd_sdo_geometry);
  EXPECT_EQ(t.column(1).size, 0);
  EXPECT_TRUE(log.has_line("Field 'SHAPE' has SDO_GEOMETRY type"));
}

TEST(ora_dump_parser_table, xmltype_spreads_to_columns_of_its_number) {
  const std::string xml = table_block(
      "<COL_LIST>"
      "<COL_LIST_ITEM><COL_NUM>1</COL_NUM><SEGCOL_NUM>1</SEGCOL_NUM><NAME>X</NAME>"
      "<TYPE_NUM>58</TYPE_NUM></COL_LIST_ITEM>"
      "<COL_LIST_ITEM><COL_NUM>1</COL_NUM><SEGCOL_NUM>2</SEGCOL_NUM><NAME>X_DATA</NAME>"
      "<TYPE_NUM>112</TYPE_NUM><CHARSETID>873</CHARSETID></COL_LIST_ITEM></COL_LIST>");
  const described t(xml);
  ASSERT_EQ(t.names().size(), 2u);
  for (size_t i = 0; i < 2; ++i)
    EXPECT_EQ(static_cast<const t_orcale_ftd&>(t.column(i)).ora_type, ora_code::xmltype);
}

TEST(ora_dump_parser_table, unknown_elements_are_read_through_and_skipped_ones_hidden) {
  const described t(table_block(
      "<COL_LIST><COL_LIST_ITEM><COL_NUM>1</COL_NUM><WRAPPER><NAME>INNER</NAME></WRAPPER>"
      "<TYPE_NUM>2</TYPE_NUM><CON><NAME>NOT_A_COLUMN</NAME></CON></COL_LIST_ITEM>"
      "<COL_LIST_ITEM><COL_NUM>2</COL_NUM><NAME>SECOND</NAME><TYPE_NUM>2</TYPE_NUM>"
      "<LOBMD><COL_LIST_ITEM><NAME>DEEP</NAME></COL_LIST_ITEM></LOBMD></COL_LIST_ITEM>"
      "</COL_LIST>"));
  EXPECT_EQ(t.names(), (std::vector<std::wstring>{L"INNER", L"SECOND"}));
}

TEST(ora_dump_parser_table, unknown_type_keeps_the_columns_before_it) {
  log_capture log(3);
  const described t(table_block(col_list({{"A", 1}, {"BAD", 2, 200}, {"C", 3}}) +
                                "<CON2_LIST><CON2_LIST_ITEM><NAME>FK</NAME><CONTYPE>4</CONTYPE>" +
                                key_list({{"A", 1}}, "SRC_COL_LIST", "SRC_COL_LIST_ITEM") +
                                "</CON2_LIST_ITEM></CON2_LIST>"));
  EXPECT_EQ(t.names(), std::vector<std::wstring>{L"A"});
  EXPECT_TRUE(log.has_line(
      "XML parser error, unknown field type: type 200, charset 0, precision 0, scale 0"))
      << log.text();
  EXPECT_TRUE(t.file->get_relationships().empty());
}

TEST(ora_dump_parser_table, malformed_xml_is_logged_and_keeps_what_was_read) {
  log_capture log(3);
  const std::string xml = table_block(col_list({{"A", 1}}) +
                                      "<CON2_LIST><CON2_LIST_ITEM><NAME>FK</NAME><CONTYPE>4"
                                      "</CONTYPE></CON2_LIST_ITEM></CON2_LIST>")
                              .substr(0, 10000) +
                          "<BROKEN></ROWSET>";
  const described t(xml);
  EXPECT_EQ(t.names(), std::vector<std::wstring>{L"A"});
  EXPECT_NE(log.text().find("Couldn't parse xml table description: "), std::string::npos);
  EXPECT_NE(log.text().find(", line: 1, column: "), std::string::npos) << log.text();
}

// Metadata holds text in its innermost elements alone: text beside
// elements is markup put out of step (in a UTF-16 block, bytes moved by an
// odd count read as CJK characters), which may have taken a column with
// it. Blanks between tags, and one byte changed among them, cost nothing.
TEST(ora_dump_parser_table, text_beside_elements_is_damage) {
  const std::string misread = "\xE3\x84\x80\xE3\xB0\x80";  // U+3100 U+3C00
  const struct {
    const char* label;
    std::string body;
    bool complete;
  } cases[] = {
      {"blanks between items",
       "<COL_LIST>\n  " + col_item({"A", 1}) + "\n  " + col_item({"B", 2}) + "\n</COL_LIST>", true},
      {"one character between items",
       "<COL_LIST>" + col_item({"A", 1}) + "J" + col_item({"B", 2}) + "</COL_LIST>", true},
      {"text between items",
       "<COL_LIST>" + col_item({"A", 1}) + misread + col_item({"B", 2}) + "</COL_LIST>", false},
      {"text after an item's last element",
       "<COL_LIST><COL_LIST_ITEM><COL_NUM>1</COL_NUM><NAME>A</NAME><TYPE_NUM>2</TYPE_NUM>" +
           misread + "</COL_LIST_ITEM></COL_LIST>",
       false},
      {"text before an item's first element",
       "<COL_LIST><COL_LIST_ITEM>" + misread +
           "<COL_NUM>1</COL_NUM><NAME>A</NAME><TYPE_NUM>2</TYPE_NUM></COL_LIST_ITEM></COL_LIST>",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string xml = table_block(c.body);
    xml_platform platform;
    ora_dump_reader reader;
    test_table table;
    ora_dump_file file(std::make_unique<ora_dump_file_context>());
    ora_dump_parser parser(false, reader.get_num2bigint());
    EXPECT_EQ(parser.parse_table_description(xml.data(), xml.size(), &table, &file), c.complete);
  }
}

TEST(ora_dump_parser_table, two_rows_in_one_rowset) {
  const described t("<?xml version=\"1.0\"?><ROWSET><ROW><STRMTABLE_T><NAME>T</NAME>" +
                    col_list({{"A", 1}}) + "</STRMTABLE_T></ROW><ROW><STRMTABLE_T>" +
                    col_list({{"B", 1}}) + "</STRMTABLE_T></ROW></ROWSET>");
  EXPECT_EQ(t.names(), (std::vector<std::wstring>{L"A", L"B"}));
}

TEST(ora_dump_parser_table, native_type_text_is_kept_on_request) {
  const described t(table_block(col_list({{"N", 1, 2, "<PRECISION_NUM>10</PRECISION_NUM>"}})),
                    true);
  EXPECT_FALSE(t.column(0).native_type.empty());
}

/* Hostile documents. */

TEST(ora_dump_parser_hostile, no_dtd_no_external_entity_no_expansion) {
  test_support::temp_dir dir;
  const std::string secret = dir.path() + "/secret.txt";
  std::ofstream(secret) << "SECRET_COLUMN";
  const std::string external =
      "<?xml version=\"1.0\"?><!DOCTYPE ROWSET [<!ENTITY x SYSTEM \"file://" + secret +
      "\">]><ROWSET><ROW><STRMTABLE_T><NAME>&x;</NAME></STRMTABLE_T></ROW></ROWSET>";
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE ROWSET [<!ENTITY a0 \"lol\">";
  for (int i = 1; i < 10; ++i) {
    laughs += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) laughs += "&a" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  laughs += "]><ROWSET><ROW><STRMTABLE_T><NAME>&a9;</NAME></STRMTABLE_T></ROW></ROWSET>";
  const std::string external_dtd = "<?xml version=\"1.0\"?><!DOCTYPE ROWSET SYSTEM \"file://" +
                                   secret +
                                   "\"><ROWSET><ROW><STRMTABLE_T><NAME>T</NAME>"
                                   "</STRMTABLE_T></ROW></ROWSET>";
  for (const std::string& xml : {external, laughs, external_dtd}) {
    log_capture log(3);
    const catalogued result(xml);
    EXPECT_EQ(result.name, L"");
    EXPECT_EQ(log.text().find("SECRET"), std::string::npos);
    EXPECT_NE(log.text().find("Couldn't parse xml table description"), std::string::npos);
  }
}

TEST(ora_dump_parser_hostile, megabytes_of_angle_brackets_end_at_once) {
  const std::string brackets(8 << 20, '<');
  log_capture log(3);
  const catalogued result(brackets);
  EXPECT_EQ(result.name, L"");
  EXPECT_NE(log.text().find("Couldn't parse xml table description"), std::string::npos);
  const described t(brackets);
  EXPECT_TRUE(t.names().empty());
}

}  // namespace
