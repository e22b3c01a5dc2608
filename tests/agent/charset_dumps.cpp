// The character-set tests' dump.
#include "tests/agent/charset_dumps.h"

#include "tests/support/dumpgen.h"
#include "tests/support/dumpgen_rows.h"
#include "tests/support/dumpgen_statements.h"
#include "tests/support/dumpgen_values.h"

namespace agent_test {

namespace {

constexpr dumpgen::export_form kForm = dumpgen::export_form::v10;
constexpr uint16_t kAl32Utf8 = 873;

}  // namespace

std::vector<person> latin_people() {
  return {
      {1, "caf\xC3\xA9", "Z\xC3\xBCrich"},
      {2, "M\xC3\xBCller", "S\xC3\xA3o Paulo"},
      {3, "ni\xC3\xB1o", "Logro\xC3\xB1o"},
      {4, "Jos\xC3\xA9 O'Neil \\ Co", "\xC3\x85ngelholm \xE2\x82\xAC"},
  };
}

person polish_person() { return {5, "\xC5\x81ukasz", "Gda\xC5\x84sk"}; }

std::string people_dump(const std::vector<person>& rows) {
  dumpgen::classic_header header = dumpgen::header_for(kForm);
  header.session_charset = kAl32Utf8;
  header.char_charset = kAl32Utf8;
  dumpgen::statement_writer w(header);
  w.connect("HR");
  w.table_marker("PEOPLE");
  w.create_table("PEOPLE", "\"ID\" NUMBER(6, 0), \"NAME\" VARCHAR2(40), \"CITY\" VARCHAR2(40)");
  std::vector<std::string> cells;
  for (const person& p : rows) {
    cells.push_back(
        dumpgen::row(kForm, {dumpgen::cell(dumpgen::oracle_number(std::to_string(p.id))),
                             dumpgen::cell(p.name), dumpgen::cell(p.city)}));
  }
  const dumpgen::column_descriptor number{dumpgen::desc_type::number, 22, kAl32Utf8};
  const dumpgen::column_descriptor text{dumpgen::desc_type::varchar2, 40, kAl32Utf8};
  dumpgen::insert_block(w, "PEOPLE", "\"ID\", \"NAME\", \"CITY\"",
                        dumpgen::descriptor_block(kForm, {number, text, text}), cells);
  w.end_table();
  w.exit_trailer();
  return w.bytes();
}

}  // namespace agent_test
