// The agent's test dumps.
#include "tests/agent/agent_dumps.h"

#include <stdexcept>
#include <vector>

#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_datapump.h"
#include "tests/support/dumpgen_pump_rows.h"
#include "tests/support/dumpgen_rows.h"
#include "tests/support/dumpgen_statements.h"
#include "tests/support/dumpgen_values.h"

namespace agent_test {

namespace {

using dumpgen::export_form;
namespace desc = dumpgen::desc_type;

constexpr export_form kForm = export_form::v10;

dumpgen::column_descriptor number() { return {desc::number, 22, 873}; }
dumpgen::column_descriptor text(uint16_t size) { return {desc::varchar2, size, 873}; }
dumpgen::column_descriptor date() { return {desc::date, 7, 873}; }

std::string num(int value) { return dumpgen::cell(dumpgen::oracle_number(std::to_string(value))); }

dumpgen::classic_header sample_header() {
  dumpgen::classic_header header = dumpgen::header_for(kForm);
  header.session_charset = 873;  // AL32UTF8
  header.char_charset = 873;
  return header;
}

// The dump's body (all behind its header), cut just after the first byte
// of each text in `cut_after`.
dumpgen::split_dump split(const std::string& dump, const dumpgen::classic_header& header,
                          const std::vector<std::string>& cut_after) {
  const std::string head = dumpgen::classic_header_bytes(header);
  if (dump.compare(0, head.size(), head) != 0)
    throw std::logic_error("the dump was not written with this header");
  const std::string body = dump.substr(head.size());
  std::vector<size_t> cuts;
  for (const std::string& text : cut_after) {
    const size_t at = body.find(text);
    if (at == std::string::npos) throw std::logic_error("no " + text + " in the dump");
    cuts.push_back(at + 1);
  }
  return dumpgen::split_classic(header, body, cuts, 1000);
}

// The three-table dump as the version writes it; the key only with
// duplicate_key.
std::string three_table_dump_as(bool duplicate_key, const classic_version& version) {
  const export_form form = version.form;
  dumpgen::statement_writer w(dumpgen::header_for(version));
  w.connect("SCOTT");

  w.table_marker("DEPT");
  w.create_table("DEPT", "\"DEPTNO\" NUMBER(2, 0), \"DNAME\" VARCHAR2(14)");
  const char* departments[] = {"ACCOUNTING", "RESEARCH", "SALES", "OPERATIONS"};
  std::vector<std::string> rows;
  for (int i = 0; i < 4; ++i)
    rows.push_back(dumpgen::row(form, {num(10 * (i + 1)), dumpgen::cell(departments[i])}));
  dumpgen::insert_block(w, "DEPT", "\"DEPTNO\", \"DNAME\"",
                        dumpgen::descriptor_block(form, {number(), text(14)}), rows);
  w.alter_primary_key("DEPT", "PK_DEPT", "\"DEPTNO\"");
  w.end_table();

  w.table_marker("EMP");
  w.create_table("EMP", "\"EMPNO\" NUMBER(4, 0), \"ENAME\" VARCHAR2(10), \"HIREDATE\" DATE");
  rows.clear();
  for (int i = 0; i < 14; ++i)
    rows.push_back(dumpgen::row(
        form,
        {num(7000 + (duplicate_key && i == 6 ? 5 : i)), dumpgen::cell("E" + std::to_string(i)),
         dumpgen::cell(dumpgen::oracle_date(1981, 1 + i % 12, 1 + i))}));
  dumpgen::insert_block(w, "EMP", "\"EMPNO\", \"ENAME\", \"HIREDATE\"",
                        dumpgen::descriptor_block(form, {number(), text(10), date()}), rows);
  if (duplicate_key) w.alter_primary_key("EMP", "PK_EMP", "\"EMPNO\"");
  w.end_table();

  w.table_marker("BONUS");
  w.create_table("BONUS", "\"ENAME\" VARCHAR2(10), \"SAL\" NUMBER");
  w.end_table();
  w.exit_trailer();
  return w.bytes();
}

// DEPT's INSERT and its 4 rows.
void write_dept_rows(dumpgen::statement_writer& w, export_form form) {
  std::vector<std::string> rows;
  for (int i = 1; i <= 4; ++i)
    rows.push_back(dumpgen::row(form, {num(10 * i), dumpgen::cell("D" + std::to_string(i))}));
  dumpgen::insert_block(w, "DEPT", "\"DEPTNO\", \"DNAME\"",
                        dumpgen::descriptor_block(form, {number(), text(14)}), rows);
}

// EMP's section: 3 rows and an index on DEPTNO.
void write_emp(dumpgen::statement_writer& w, export_form form) {
  std::vector<std::string> rows;
  w.table_marker("EMP");
  w.create_table("EMP", "\"EMPNO\" NUMBER(4, 0), \"DEPTNO\" NUMBER(2, 0)");
  for (int i = 0; i < 3; ++i) rows.push_back(dumpgen::row(form, {num(7000 + i), num(10)}));
  dumpgen::insert_block(w, "EMP", "\"EMPNO\", \"DEPTNO\"",
                        dumpgen::descriptor_block(form, {number(), number()}), rows);
  w.create_index("EMP_DEPTNO", "EMP", "\"DEPTNO\"", false);
  w.end_table();
}

// A 2-byte little-endian length and the text.
std::string piece(const std::string& text) {
  return {static_cast<char>(text.size() & 0xFF), static_cast<char>(text.size() >> 8)};
}

// A statement line and the text it carries: one piece, or several after
// FD FF and up to an empty one.
void carried(dumpgen::statement_writer& w, const std::string& line,
             const std::vector<std::string>& pieces) {
  std::string text = pieces.size() == 1 ? std::string() : std::string("\xFD\xFF");
  for (const std::string& part : pieces) text += piece(part) + part;
  if (pieces.size() != 1) text += std::string(2, '\0');
  w.line(line);
  w.line(text);
}

}  // namespace

namespace {

std::string keyed_dump_with(const dumpgen::classic_header& header, export_form form) {
  dumpgen::statement_writer w(header);
  w.connect("SCOTT");

  w.table_marker("DEPT");
  w.create_table("DEPT", "\"DEPTNO\" NUMBER(2, 0), \"DNAME\" VARCHAR2(14) NOT NULL ENABLE");
  w.modify_default("DEPT", "DNAME", "'NEW'");
  write_dept_rows(w, form);
  w.alter_primary_key("DEPT", "PK_DEPT", "\"DEPTNO\"");
  w.alter_unique("DEPT", "UQ_DNAME", "\"DNAME\"");
  w.end_table();

  write_emp(w, form);
  w.table_marker("EMP");
  w.alter_foreign_key("EMP", "FK_DEPTNO", "\"DEPTNO\"", "DEPT", "\"DEPTNO\"");
  w.end_table();
  w.exit_trailer();
  return w.bytes();
}

}  // namespace

std::string keyed_dump(const classic_version& version) {
  return keyed_dump_with(dumpgen::header_for(version), version.form);
}

std::string keyed_dump_in(const classic_version& version, uint16_t charset) {
  dumpgen::classic_header header = dumpgen::header_for(version);
  header.session_charset = charset;
  header.char_charset = charset;
  return keyed_dump_with(header, version.form);
}

std::string quiet_statements_dump(const classic_version& version) {
  const export_form form = version.form;
  dumpgen::statement_writer w(dumpgen::header_for(version));
  w.connect("SCOTT");
  w.table_marker("DEPT");
  w.create_table("DEPT", "\"DEPTNO\" NUMBER(2, 0), \"DNAME\" VARCHAR2(14)");
  write_dept_rows(w, form);
  w.line("GRANT SELECT ON \"DEPT\" TO \"HR\"");
  w.line("GRANT UPDATE ON \"DEPT\" TO \"HR\"");
  w.alter_primary_key("DEPT", "PK_DEPT", "\"DEPTNO\"");
  carried(w, "ANALSTATS TR \"DEPT\"",
          {"BEGIN  DBMS_STATS.SET_TABLE_STATS(NULL,'\"DEPT\"',NULL,NULL,NULL,4,5,10,6); END;"});
  for (const char* column : {"DEPTNO", "DNAME"})
    carried(w, "ANALSTATS TR \"DEPT\"",
            {"DECLARE  SREC DBMS_STATS.STATREC; BEGIN SREC.MINVAL := 'C10B'; ",
             "SREC.MAXVAL := 'C129'; DBMS_STATS.SET_COLUMN_STATS(NULL,'\"DEPT\"','\"" +
                 std::string(column) + "\"', NULL ,NULL,NULL,4,.25,0,srec,3,6); END; "});
  carried(w, "COMMENT ON COLUMN \"DEPT\".\"DEPTNO\" IS ", {"'The department number'"});
  carried(w, "COMMENT ON COLUMN \"DEPT\".\"DNAME\" IS ", {"'The department name'"});
  write_emp(w, form);
  w.exit_trailer();
  return w.bytes();
}

std::string column_statistics_dump(const classic_version& version) {
  const export_form form = version.form;
  dumpgen::statement_writer w(dumpgen::header_for(version));
  w.connect("SCOTT");
  const auto statistics = [&](const std::string& table, const std::string& column) {
    carried(w, "ANALSTATS TR \"" + table + "\"",
            {"DECLARE  SREC DBMS_STATS.STATREC; BEGIN SREC.MINVAL := 'C10B'; ",
             "SREC.MAXVAL := 'C129'; DBMS_STATS.SET_COLUMN_STATS(NULL,'\"" + table + "\"','\"" +
                 column + "\"', NULL ,NULL,NULL,4,.25,0,srec,3,6); END; "});
  };
  w.table_marker("DEPT");
  w.create_table("DEPT", "\"DEPTNO\" NUMBER(2, 0), \"DNAME\" VARCHAR2(14)");
  write_dept_rows(w, form);
  statistics("DEPT", "DEPTNO");
  statistics("DEPT", "DNAME");
  w.end_table();
  w.table_marker("EMP");
  w.create_table("EMP", "\"EMPNO\" NUMBER(4, 0), \"DEPTNO\" NUMBER(2, 0)");
  std::vector<std::string> rows;
  for (int i = 0; i < 3; ++i) rows.push_back(dumpgen::row(form, {num(7000 + i), num(10)}));
  dumpgen::insert_block(w, "EMP", "\"EMPNO\", \"DEPTNO\"",
                        dumpgen::descriptor_block(form, {number(), number()}), rows);
  statistics("EMP", "EMPNO");
  w.end_table();
  w.exit_trailer();
  return w.bytes();
}

std::string partitioned_dump(const classic_version& version) {
  const export_form form = version.form;
  dumpgen::statement_writer w(dumpgen::header_for(version));
  w.connect("SCOTT");
  w.table_marker("SALES");
  w.create_table("SALES", "\"ID\" NUMBER(4, 0), \"REGION\" VARCHAR2(8)");
  // One INSERT statement for each partition's rows.
  for (const char* region : {"NORTH", "SOUTH"}) {
    std::vector<std::string> rows;
    for (int i = 1; i <= 3; ++i)
      rows.push_back(dumpgen::row(form, {num(i), dumpgen::cell(region)}));
    dumpgen::insert_block(w, "SALES", "\"ID\", \"REGION\"",
                          dumpgen::descriptor_block(form, {number(), text(8)}), rows);
  }
  w.end_table();
  w.exit_trailer();
  return w.bytes();
}

std::string three_table_dump(bool duplicate_key) {
  return three_table_dump_as(duplicate_key, {"v10", kForm, dumpgen::version_word(kForm).c_str()});
}

std::string three_table_dump(const classic_version& version) {
  return three_table_dump_as(false, version);
}

std::string referenced_text_keys_dump() {
  dumpgen::statement_writer w(dumpgen::header_for(kForm));
  w.connect("SCOTT");
  const auto table = [&](const std::string& name, const std::string& columns,
                         const std::string& insert_columns,
                         const std::vector<dumpgen::column_descriptor>& descriptors,
                         const std::vector<std::vector<std::string>>& rows, bool keyed) {
    w.table_marker(name);
    w.create_table(name, columns);
    std::vector<std::string> written;
    for (const auto& cells : rows) written.push_back(dumpgen::row(kForm, cells));
    dumpgen::insert_block(w, name, insert_columns, dumpgen::descriptor_block(kForm, descriptors),
                          written);
    if (keyed) w.alter_primary_key(name, "PK_" + name, "\"CODE\"");
    w.end_table();
  };
  const dumpgen::column_descriptor fixed{desc::char_, 3, 873};
  const auto code = [](const char* text) { return dumpgen::cell(text); };
  table("CCHAR", "\"ID\" NUMBER, \"CODE\" CHAR(3)", "\"ID\", \"CODE\"", {number(), fixed},
        {{num(1), code("AB1")}}, false);
  table("CVAR", "\"ID\" NUMBER, \"CODE\" VARCHAR2(10)", "\"ID\", \"CODE\"", {number(), text(10)},
        {{num(1), code("abc")}}, false);
  table("PALT", "\"CODE\" VARCHAR2(10)", "\"CODE\"", {text(10)}, {{code("abc")}}, true);
  table("PCHAR", "\"CODE\" CHAR(3)", "\"CODE\"", {fixed}, {{code("AB1")}}, true);
  table("PCODE", "\"CODE\" VARCHAR2(10)", "\"CODE\"", {text(10)}, {{code("abc")}, {code("ABD")}},
        true);
  // The referential constraints come last, as the export writes them.
  w.line("METRICSUreferential integrity constraints");
  w.table_marker("CCHAR");
  w.alter_foreign_key("CCHAR", "FK_CCHAR", "\"CODE\"", "PCHAR", "\"CODE\"");
  w.end_table();
  w.table_marker("CVAR");
  w.alter_foreign_key("CVAR", "FK_CVAR_P", "\"CODE\"", "PCODE", "\"CODE\"");
  w.alter_foreign_key("CVAR", "FK_CVAR_ALT", "\"CODE\"", "PALT", "\"CODE\"");
  w.end_table();
  w.exit_trailer();
  return w.bytes();
}

namespace {

struct keyed_table {
  const char* name;
  const char* id_type;
  const char* pid_type;  // none for a parent
  std::vector<std::vector<std::string>> rows;
  const char* parent = "";
  const char* rule = "";
  const char* parent_column = "ID";
  bool unique_pid = false;  // PID has a unique key too
};

// In the order of their names, which is the order Data Pump tables come in.
const keyed_table kKeyedTables[] = {
    {"CBIG", "NUMBER(10, 0)", "NUMBER(10, 0)", {{"1", "1"}, {"2", "2"}}, "PNUM"},
    {"CNUM", "NUMBER(10, 0)", "NUMBER", {{"1", "1"}, {"2", "2.5"}}, "PBIG"},
    {"GRAND", "NUMBER(10, 0)", nullptr, {{"1"}}},
    {"LEAF", "NUMBER(10, 0)", "NUMBER(5, 0)", {{"1", "1"}}, "MID", "", "PID"},
    {"MID", "NUMBER(10, 0)", "NUMBER", {{"1", "1"}}, "GRAND", "", "ID", true},
    {"C_CASCADE", "NUMBER(10, 0)", "NUMBER(10, 0)", {{"1", "1"}}, "P", "ON DELETE CASCADE"},
    {"C_NONE", "NUMBER(10, 0)", "NUMBER(10, 0)", {{"1", "3"}}, "P"},
    {"C_SET_NULL", "NUMBER(10, 0)", "NUMBER(10, 0)", {{"1", "2"}}, "P", "ON DELETE SET NULL"},
    {"P", "NUMBER(10, 0)", nullptr, {{"1"}, {"2"}, {"3"}}},
    {"PBIG", "NUMBER(10, 0)", nullptr, {{"1"}, {"2"}}},
    {"PNUM", "NUMBER", nullptr, {{"1"}, {"2"}}},
};

std::string keyed_classic_dump() {
  dumpgen::statement_writer w(dumpgen::header_for(kForm));
  w.connect("SCOTT");
  for (const keyed_table& t : kKeyedTables) {
    const bool child = t.pid_type != nullptr;
    w.table_marker(t.name);
    w.create_table(t.name, "\"ID\" " + std::string(t.id_type) +
                               (child ? ", \"PID\" " + std::string(t.pid_type) : ""));
    std::vector<std::string> rows;
    for (const auto& values : t.rows) {
      std::vector<std::string> cells;
      for (const std::string& value : values)
        cells.push_back(dumpgen::cell(dumpgen::oracle_number(value)));
      rows.push_back(dumpgen::row(kForm, cells));
    }
    dumpgen::insert_block(w, t.name, child ? "\"ID\", \"PID\"" : "\"ID\"",
                          dumpgen::descriptor_block(kForm, child ? std::vector{number(), number()}
                                                                 : std::vector{number()}),
                          rows);
    if (!child) w.alter_primary_key(t.name, "PK_" + std::string(t.name), "\"ID\"");
    if (t.unique_pid) w.alter_unique(t.name, "UQ_" + std::string(t.name), "\"PID\"");
    w.end_table();
  }
  // The referential constraints come last, as the export writes them.
  w.line("METRICSUreferential integrity constraints");
  for (const keyed_table& t : kKeyedTables) {
    if (t.pid_type == nullptr) continue;
    w.table_marker(t.name);
    w.alter_foreign_key(t.name, "FK_" + std::string(t.name), "\"PID\"", t.parent,
                        "\"" + std::string(t.parent_column) + "\"", t.rule);
    w.end_table();
  }
  w.exit_trailer();
  return w.bytes();
}

std::string keyed_pump_dump() {
  std::vector<dumpgen::pump_table> tables;
  // NUMBER(10): a precision and scale; NUMBER: neither.
  const auto column = [](const char* name, int col_num, const std::string& type) {
    return dumpgen::pump_column{
        name, col_num, 2,
        type == "NUMBER" ? "" : "<PRECISION_NUM>10</PRECISION_NUM><SCALE>0</SCALE>"};
  };
  for (const keyed_table& t : kKeyedTables) {
    const bool child = t.pid_type != nullptr;
    dumpgen::pump_table table{"SCOTT", t.name, {column("ID", 1, t.id_type)}, {}};
    if (child) table.columns.push_back(column("PID", 2, t.pid_type));
    std::string rows;
    for (const auto& values : t.rows) {
      std::vector<std::string> fields;
      for (const std::string& value : values)
        fields.push_back(dumpgen::pump_field(dumpgen::oracle_number(value)));
      rows += dumpgen::pump_row(fields);
    }
    table.partitions.push_back(rows);
    if (child) {
      const std::string rule = t.rule;
      dumpgen::pump_constraint key{
          "FK_" + std::string(t.name), 4, {{"PID", 2}}, t.parent, {t.parent_column}};
      key.refact = rule == "ON DELETE CASCADE" ? 1 : rule == "ON DELETE SET NULL" ? 2 : 0;
      table.constraints =
          "<CON2_LIST>" + dumpgen::constraint_item(key, "CON2_LIST_ITEM") + "</CON2_LIST>";
      if (t.unique_pid)
        table.constraints = "<CON1_LIST>" +
                            dumpgen::constraint_item({"UQ_" + std::string(t.name), 3, {{"PID", 2}}},
                                                     "CON1_LIST_ITEM") +
                            "</CON1_LIST>" + table.constraints;
    } else {
      table.constraints = "<CON1_LIST>" +
                          dumpgen::constraint_item({"PK_" + std::string(t.name), 2, {{"ID", 1}}},
                                                   "CON1_LIST_ITEM") +
                          "</CON1_LIST>";
    }
    tables.push_back(std::move(table));
  }
  return dumpgen::make_pump_dump(tables).bytes;
}

}  // namespace

std::string key_rules_dump(bool data_pump) {
  return data_pump ? keyed_pump_dump() : keyed_classic_dump();
}

namespace {

// A table of composite_keys_pump_dump: its columns (all but ID VARCHAR2(30)),
// rows, and its key: a primary key, or a foreign key to GROUPS.
struct composite_table {
  const char* name;
  std::vector<const char*> columns;  // after ID, in table order
  std::vector<std::vector<std::string>> rows;
  const char* key_name;
  std::vector<std::pair<const char*, int>> key;  // columns in key order, col_num
  std::vector<const char*> referenced = {};      // in key order; none for a primary key
};

// In name order, which is the order Data Pump tables come in.
const composite_table kCompositeTables[] = {
    {"GROUPS",
     {"GOWNER", "SNAME"},
     {{"1", "OWN1", "A"}, {"2", "OWN2", "B"}},
     "PK_GROUPS",
     {{"SNAME", 3}, {"GOWNER", 2}}},
    {"MEMBERS",
     {"GNAME", "MOWNER"},
     {{"1", "A", "OWN1"}},
     "FK_MEMBERS",
     {{"MOWNER", 3}, {"GNAME", 2}},
     {"GOWNER", "SNAME"}},
};

}  // namespace

std::string composite_keys_pump_dump() {
  std::vector<dumpgen::pump_table> tables;
  for (const composite_table& t : kCompositeTables) {
    dumpgen::pump_table table{
        "SCOTT", t.name, {{"ID", 1, 2, "<PRECISION_NUM>10</PRECISION_NUM><SCALE>0</SCALE>"}}, {}};
    int number = 2;
    for (const char* column : t.columns)
      table.columns.push_back(
          {column, number++, 1, "<LENGTH>30</LENGTH><CHARSETID>873</CHARSETID>"});
    std::string rows;
    for (const auto& values : t.rows) {
      std::vector<std::string> fields = {dumpgen::pump_field(dumpgen::oracle_number(values[0]))};
      for (size_t i = 1; i < values.size(); ++i) fields.push_back(dumpgen::pump_text(values[i]));
      rows += dumpgen::pump_row(fields);
    }
    table.partitions.push_back(rows);
    std::vector<std::pair<std::string, int>> key;
    for (const auto& [name, col_num] : t.key) key.emplace_back(name, col_num);
    if (t.referenced.empty()) {
      table.constraints = "<CON1_LIST>" +
                          dumpgen::constraint_item({t.key_name, 2, key}, "CON1_LIST_ITEM") +
                          "</CON1_LIST>";
    } else {
      const dumpgen::pump_constraint foreign{
          t.key_name, 4, key, "GROUPS",
          std::vector<std::string>(t.referenced.begin(), t.referenced.end())};
      table.constraints =
          "<CON2_LIST>" + dumpgen::constraint_item(foreign, "CON2_LIST_ITEM") + "</CON2_LIST>";
    }
    tables.push_back(std::move(table));
  }
  return dumpgen::make_pump_dump(tables).bytes;
}

std::string many_rows_dump(int rows, int tables_after) {
  dumpgen::statement_writer w(dumpgen::header_for(kForm));
  w.connect("SCOTT");
  w.table_marker("BIG");
  w.create_table("BIG", "\"ID\" NUMBER(10, 0), \"NAME\" VARCHAR2(20)");
  std::vector<std::string> block;
  for (int i = 0; i < rows; ++i) {
    block.push_back(dumpgen::row(kForm, {num(i), dumpgen::cell("name " + std::to_string(i))}));
    if (block.size() == 1000 || i + 1 == rows) {
      dumpgen::insert_block(w, "BIG", "\"ID\", \"NAME\"",
                            dumpgen::descriptor_block(kForm, {number(), text(20)}), block);
      block.clear();
    }
  }
  w.end_table();
  for (int t = 1; t <= tables_after; ++t) {
    const std::string name = "TAIL" + std::to_string(t);
    w.table_marker(name);
    w.create_table(name, "\"ID\" NUMBER(10, 0)");
    dumpgen::insert_block(w, name, "\"ID\"", dumpgen::descriptor_block(kForm, {number()}),
                          {dumpgen::row(kForm, {num(t)})});
    w.end_table();
  }
  w.exit_trailer();
  return w.bytes();
}

std::string many_keys_dump(int children) {
  dumpgen::statement_writer w(dumpgen::header_for(kForm));
  w.connect("SCOTT");
  w.table_marker("P");
  w.create_table("P", "\"ID\" NUMBER(10, 0)");
  dumpgen::insert_block(w, "P", "\"ID\"", dumpgen::descriptor_block(kForm, {number()}),
                        {dumpgen::row(kForm, {num(1)})});
  w.alter_primary_key("P", "PK_P", "\"ID\"");
  w.end_table();
  for (int c = 1; c <= children; ++c) {
    const std::string name = "C" + std::to_string(c);
    w.table_marker(name);
    w.create_table(name, "\"ID\" NUMBER(10, 0), \"PID\" NUMBER(10, 0)");
    dumpgen::insert_block(w, name, "\"ID\", \"PID\"",
                          dumpgen::descriptor_block(kForm, {number(), number()}),
                          {dumpgen::row(kForm, {num(1), num(1)})});
    w.end_table();
  }
  for (int c = 1; c <= children; ++c) {
    const std::string name = "C" + std::to_string(c);
    w.table_marker(name);
    w.alter_foreign_key(name, "FK_" + name, "\"PID\"", "P", "\"ID\"");
    w.end_table();
  }
  w.exit_trailer();
  return w.bytes();
}

std::string dump_cut_before_its_first_table() {
  const std::string whole = three_table_dump();
  return whole.substr(0, whole.find("TABLE \"DEPT\""));
}

std::string engine_neutral_dump() {
  dumpgen::statement_writer w(dumpgen::header_for(kForm));
  w.connect("SCOTT");
  w.table_marker("CODES");
  w.create_table("CODES",
                 "\"ID\" NUMBER(5, 0) NOT NULL ENABLE, \"NAME\" VARCHAR2(10) NOT NULL ENABLE");
  dumpgen::insert_block(w, "CODES", "\"ID\", \"NAME\"",
                        dumpgen::descriptor_block(kForm, {number(), text(10)}),
                        {dumpgen::row(kForm, {num(1), dumpgen::cell("one")}),
                         dumpgen::row(kForm, {num(2), dumpgen::cell("two")})});
  w.end_table();
  w.exit_trailer();
  return w.bytes();
}

std::string sample_dump() {
  dumpgen::statement_writer w(sample_header());
  w.connect("SALES");

  w.table_marker("PRODUCT");
  w.create_table("PRODUCT",
                 "\"ID\" NUMBER(6, 0) NOT NULL ENABLE, \"NAME\" VARCHAR2(40), "
                 "\"LAUNCHED\" DATE, \"UPDATED\" TIMESTAMP (6), \"NOTES\" CLOB, "
                 "\"PICTURE\" BLOB");
  const char* names[] = {"M\xC3\xBCsli",
                         "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                         "e",
                         "\xC3\x85ngstr\xC3\xB6m bar", "Plain bread"};
  std::vector<std::string> rows;
  for (int i = 0; i < 4; ++i) {
    const std::string note = "note " + std::to_string(i + 1);
    const std::string picture = "\x89PNG" + std::string(1, '\0') + std::string(8 * (i + 1), 'p');
    rows.push_back(dumpgen::row(
        kForm,
        {num(i + 1), dumpgen::cell(names[i]),
         dumpgen::cell(dumpgen::oracle_date(2020 + i, 3, 1 + i)),
         dumpgen::cell(dumpgen::oracle_timestamp(2024, 5, 1 + i, 8, 30, 15, 250000000)),
         dumpgen::cell(note), dumpgen::cell(picture)},
        {dumpgen::lob_inline(dumpgen::utf16(std::u16string(note.begin(), note.end()))),
         dumpgen::lob_inline(picture)}));
  }
  dumpgen::insert_block(w, "PRODUCT",
                        "\"ID\", \"NAME\", \"LAUNCHED\", \"UPDATED\", \"NOTES\", \"PICTURE\"",
                        dumpgen::descriptor_block(kForm, {number(),
                                                          text(40),
                                                          date(),
                                                          {desc::timestamp, 11, 873},
                                                          {desc::clob, 4000, 873},
                                                          {desc::blob, 4000, 873}}),
                        rows);
  w.create_index("PRODUCT_NAME", "PRODUCT", "\"NAME\"", false);
  w.alter_primary_key("PRODUCT", "PK_PRODUCT", "\"ID\"");
  w.end_table();

  w.table_marker("ORDERS");
  w.create_table("ORDERS", "\"ORDER_ID\" NUMBER, \"PRODUCT_ID\" NUMBER(6, 0), \"ORDERED\" DATE");
  rows.clear();
  for (int i = 0; i < 3; ++i)
    rows.push_back(dumpgen::row(kForm, {num(100 + i), num(1 + i % 2),
                                        dumpgen::cell(dumpgen::oracle_date(2024, 6, 10 + i))}));
  dumpgen::insert_block(w, "ORDERS", "\"ORDER_ID\", \"PRODUCT_ID\", \"ORDERED\"",
                        dumpgen::descriptor_block(kForm, {number(), number(), date()}), rows);
  w.end_table();
  w.exit_trailer();
  return w.bytes();
}

std::string failing_dump() {
  dumpgen::statement_writer w(dumpgen::header_for(kForm));
  w.connect("SCOTT");
  const std::string columns = "\"ID\" NUMBER, \"NAME\" VARCHAR2(10)";
  const std::string descriptor = dumpgen::descriptor_block(kForm, {number(), text(10)});
  auto rows_of = [](int first, int count) {
    std::vector<std::string> rows;
    for (int i = first; i < first + count; ++i)
      rows.push_back(dumpgen::row(kForm, {num(i), dumpgen::cell("N" + std::to_string(i))}));
    return rows;
  };
  const struct {
    const char* name;
    int rows;
  } tables[] = {{"ALPHA", 2}, {"BETA", 3}, {"GAMMA", 1}};
  for (const auto& table : tables) {
    w.table_marker(table.name);
    w.create_table(table.name, columns);
    dumpgen::insert_block(w, table.name, "\"ID\", \"NAME\"", descriptor, rows_of(1, table.rows));
    if (std::string(table.name) == "BETA")
      dumpgen::insert_block(w, table.name, "\"ID\", \"NOPE\"", descriptor, rows_of(4, 2));
    w.end_table();
  }
  w.exit_trailer();
  return w.bytes();
}

std::vector<unreadable_source> unreadable_sources() {
  return {
      {"notes.txt", "not a dump at all\n",
       "The file 'notes.txt' is not an Oracle export dump: it begins with neither the header of "
       "an export nor that of a Data Pump export."},
      {"exp2.dmp", three_table_parts().parts[1],
       "This is a non-leading part of multifile dump. The program can extract data from the "
       "first part of multifile dump only. See 'Troubleshooting' article of the product "
       "documentation for solution."},
  };
}

dumpgen::split_dump three_table_parts() {
  return split(three_table_dump(), dumpgen::header_for(kForm), {"RESEARCH", "E9"});
}

dumpgen::split_dump sample_parts() {
  return split(sample_dump(), sample_header(),
               {"Cr\xC3\xA8me", "PNG" + std::string(1, '\0') + std::string(16, 'p')});
}

}  // namespace agent_test
