// The generated classic dumps that seed the row fuzz target: one dump per
// export form, each with a
// table of every common column kind in two INSERT blocks of different
// column orders (NULLs, every length form, LONG chunks, LOB values), keys
// and a default; and a version 10 dump with XMLTYPE and geometry columns,
// rows without end markers and an empty table.
#include <string>
#include <vector>

#include "tests/fuzz/seed_files.h"
#include "tests/support/dumpgen_rows.h"

namespace {

namespace desc = dumpgen::desc_type;
using dumpgen::export_form;

struct column {
  const char* name;
  const char* type;
  dumpgen::column_descriptor descriptor;
};

bool from_v8(export_form form) { return form != export_form::v7; }
bool from_v9(export_form form) { return form == export_form::v9 || form == export_form::v10; }

std::vector<column> columns_of(export_form form) {
  std::vector<column> columns = {
      {"ID", "NUMBER", {desc::number, 22}},
      {"NAME", "VARCHAR2(4000)", {desc::varchar2, 4000}},
      {"CODE", "CHAR(10)", {desc::char_, 10}},
      {"BORN", "DATE", {desc::date, 7}},
  };
  if (from_v9(form)) columns.push_back({"STAMP", "TIMESTAMP (6)", {desc::timestamp, 11}});
  columns.push_back({"BYTES", "RAW(16)", {desc::raw, 16}});
  columns.push_back({"NOTE", "LONG", {desc::long_, 0}});
  if (from_v8(form)) {
    columns.push_back({"DOC", "CLOB", {desc::clob, 4000, 873}});
    columns.push_back({"PIC", "BLOB", {desc::blob, 4000}});
  }
  return columns;
}

// The cell of row n in the named column; a LOB value goes to lobs.
std::string cell_of(export_form form, const std::string& name, int n,
                    std::vector<std::string>& lobs) {
  const std::string tag = std::to_string(n);
  if (name == "ID") return dumpgen::cell(dumpgen::oracle_number(std::to_string(10 * n + 7)));
  if (name == "NAME") {
    if (n == 1) return dumpgen::null_cell();
    if (n == 2) return dumpgen::long_length_cell("wide " + tag);
    if (n == 3) return dumpgen::two_chunk_cell(std::string(20, 'a'), std::string(30, 'b'));
    return dumpgen::cell("name " + tag);
  }
  if (name == "CODE") return dumpgen::cell("CODE00000" + tag.substr(0, 1));
  if (name == "BORN") return dumpgen::cell(dumpgen::oracle_date(2001, 2, 10 + n, 13, 14, 15));
  if (name == "STAMP")
    return dumpgen::cell(dumpgen::oracle_timestamp(2020, 5, 1 + n, 1, 2, 3, 500000000));
  if (name == "BYTES") return dumpgen::cell(std::string("\x00\x0A\xFF", 3) + tag);
  if (name == "NOTE") {
    if (n == 4) return dumpgen::chunked_long_cell("long text, in chunks of sixteen bytes.", 16);
    return n == 5 ? dumpgen::null_cell() : dumpgen::cell("note " + tag);
  }
  if (name == "DOC") {
    if (n == 5) return dumpgen::null_cell();
    const std::string text = "doc " + tag;
    std::string stored = text;
    if (from_v9(form))
      stored = dumpgen::utf16(std::u16string(text.begin(), text.end()), form == export_form::v9);
    lobs.push_back(dumpgen::lob_inline(stored));
    return dumpgen::cell(text);
  }
  const std::string bytes = "pic" + tag + std::string(1, '\0') + std::string(3 * n, 'p');
  lobs.push_back(n % 2 == 0 ? dumpgen::lob_sized(bytes, 4) : dumpgen::lob_inline(bytes));
  return dumpgen::cell(bytes);
}

std::string form_dump(export_form form) {
  dumpgen::statement_writer w(dumpgen::header_for(form));
  const std::vector<column> columns = columns_of(form);
  std::string body;
  for (const column& c : columns)
    body += std::string(body.empty() ? "" : ", ") + "\"" + c.name + "\" " + c.type;
  w.table_marker("T");
  w.create_table("T", body);
  for (int block = 0; block < 2; ++block) {
    std::string names;
    std::vector<dumpgen::column_descriptor> descriptors;
    std::vector<size_t> order;
    for (size_t i = 0; i < columns.size(); ++i)
      order.push_back(block == 0 ? i : columns.size() - 1 - i);
    for (const size_t i : order) {
      names += std::string(names.empty() ? "" : ", ") + "\"" + columns[i].name + "\"";
      descriptors.push_back(columns[i].descriptor);
    }
    std::vector<std::string> rows;
    for (int n = block * 4; n < block * 4 + 4; ++n) {
      std::vector<std::string> cells;
      std::vector<std::string> lobs;
      for (const size_t i : order) cells.push_back(cell_of(form, columns[i].name, n, lobs));
      rows.push_back(dumpgen::row(form, cells, lobs, n % 2 == 0));
    }
    dumpgen::insert_block(w, "T", names, dumpgen::descriptor_block(form, descriptors), rows);
  }
  w.create_index("T_CODE", "T", "\"CODE\"", false);
  w.alter_primary_key("T", "PK_T", "\"ID\"");
  w.modify_default("T", "CODE", "'X'");
  w.alter_foreign_key("T", "FK_T", "\"ID\"", "P", "\"PID\"");
  w.end_table();
  w.exit_trailer();
  return w.bytes();
}

// Version 10: XMLTYPE and geometry values, rows that follow each other
// without end markers (skip flag 1) and a table without rows.
std::string object_dump() {
  const export_form form = export_form::v10;
  dumpgen::statement_writer w(dumpgen::header_for(form));
  w.table_marker("G");
  w.create_table("G",
                 "\"ID\" NUMBER, \"SHAPE\" \"MDSYS\".\"SDO_GEOMETRY\", \"DOC\" XMLTYPE, "
                 "\"NAME\" VARCHAR2(20)");
  dumpgen::insert_block(
      w, "G", "\"ID\", \"SHAPE\", \"DOC\", \"NAME\"",
      dumpgen::descriptor_block(
          form, {{desc::number, 22}, {desc::named, 1}, {58, 4000}, {desc::varchar2, 20}}),
      {dumpgen::row(form, {dumpgen::cell(dumpgen::oracle_number("1")),
                           dumpgen::cell(std::string(37, '\x11')),
                           dumpgen::cell(dumpgen::xmltype_value("<a/>")), dumpgen::cell("after")})});
  w.end_table();
  w.table_marker("S");
  w.create_table("S", "\"ID\" NUMBER, \"NAME\" VARCHAR2(20)");
  w.insert("S", "\"ID\", \"NAME\"");
  w.raw(dumpgen::descriptor_block(form, {{desc::number, 22}, {desc::varchar2, 20}}, 1));
  for (int n = 0; n < 3; ++n)
    w.raw(dumpgen::cell(dumpgen::oracle_number(std::to_string(n))) + dumpgen::cell("s"));
  w.raw(std::string("\xFF\xFF\n", 3));
  w.end_table();
  w.table_marker("E");
  w.create_table("E", "\"ID\" NUMBER");
  w.insert("E", "\"ID\"");
  w.raw(dumpgen::descriptor_block(form, {{desc::number, 22}}) + std::string("\xFF\xFF\n", 3));
  w.end_table();
  w.exit_trailer();
  return w.bytes();
}

}  // namespace

bool write_classic_seeds(const std::filesystem::path& folder) {
  const struct {
    const char* name;
    export_form form;
  } forms[] = {{"v7", export_form::v7},     {"v8_0_5", export_form::v8_0_5},
               {"v8_0_6", export_form::v8_0_6}, {"v8_1", export_form::v8_1},
               {"v9", export_form::v9},     {"v10", export_form::v10}};
  bool written = write_seed(folder / "classic_objects.dmp", object_dump());
  for (const auto& f : forms)
    written = write_seed(folder / ("classic_" + std::string(f.name) + ".dmp"), form_dump(f.form)) &&
              written;
  return written;
}
