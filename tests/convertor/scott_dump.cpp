// The small classic dump of the conversion tests.
#include "tests/convertor/scott_dump.h"

#include <vector>

#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_rows.h"
#include "tests/support/dumpgen_statements.h"

namespace convertor_test {

namespace {

using dumpgen::export_form;
namespace desc = dumpgen::desc_type;

std::string number_cell(int value) {
  return dumpgen::cell(dumpgen::oracle_number(std::to_string(value)));
}

}  // namespace

std::string scott_dump_bytes(bool damaged) {
  dumpgen::statement_writer w(dumpgen::header_for(export_form::v10));
  w.table_marker("DEPT");
  w.create_table("DEPT", "\"DEPTNO\" NUMBER(2, 0), \"DNAME\" VARCHAR2(14), \"LOC\" VARCHAR2(13)");
  std::vector<std::string> rows;
  const char* names[] = {"ACCOUNTING", "RESEARCH", "SALES", "OPERATIONS"};
  for (int i = 0; i < 4; ++i)
    rows.push_back(dumpgen::row(export_form::v10, {number_cell(10 * (i + 1)),
                                                   dumpgen::cell(names[i]), dumpgen::cell("X")}));
  dumpgen::insert_block(
      w, "DEPT", "\"DEPTNO\", \"DNAME\", \"LOC\"",
      dumpgen::descriptor_block(export_form::v10,
                                {{desc::number, 22}, {desc::varchar2, 14}, {desc::varchar2, 13}}),
      rows);
  w.alter_primary_key("DEPT", "PK_DEPT", "\"DEPTNO\"");
  w.end_table();

  w.table_marker("EMP");
  w.create_table("EMP", "\"EMPNO\" NUMBER(4, 0), \"ENAME\" VARCHAR2(10), \"HIREDATE\" DATE");
  rows.clear();
  for (int i = 0; i < 14; ++i) {
    std::vector<std::string> cells{number_cell(7369 + i), dumpgen::cell("E" + std::to_string(i)),
                                   dumpgen::cell(dumpgen::oracle_date(1981, 2, 1 + i))};
    // The last HIREDATE claims 1023 bytes, more than the table holds.
    if (damaged && i == 13) cells.back().replace(0, 2, "\xFF\x03", 2);
    rows.push_back(dumpgen::row(export_form::v10, cells));
  }
  dumpgen::insert_block(
      w, "EMP", "\"EMPNO\", \"ENAME\", \"HIREDATE\"",
      dumpgen::descriptor_block(export_form::v10,
                                {{desc::number, 22}, {desc::varchar2, 10}, {desc::date, 7}}),
      rows);
  w.alter_primary_key("EMP", "PK_EMP", "\"EMPNO\"");
  w.end_table();

  w.table_marker("BONUS");
  w.create_table("BONUS", "\"ENAME\" VARCHAR2(10), \"SAL\" NUMBER");
  w.end_table();
  w.exit_trailer();
  return w.bytes();
}

}  // namespace convertor_test
