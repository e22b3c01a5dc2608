// What a run checks before it changes its destination.
//
// A live run in overwrite mode 0 drops the database first, and a script run
// starts the file that replaces the old script: neither may happen for a
// run that cannot do its work. So the dump must be open with at least one
// table, the table list must find one of its tables there, and the storage
// engine and character set must be known where the tables are created.
#include <string>
#include <vector>

#include "TK/tk_exception.h"
#include "TK/tk_unicode.h"
#include "UDB/udb_database.h"
#include "convertor/not_started_tables.h"
#include "convertor/wrenfeld_convertor.h"

namespace {

constexpr const char* kLeftAsItWas = "the destination is left as it was";

// Why a dump lists no table: what its reading found, else that it defines
// none.
std::string no_table_text(const udb_database& dump) {
  std::string text = std::string("The dump holds no table to convert, so ") + kLeftAsItWas + ".";
  if (dump.get_read_faults().empty()) return text + " It defines no table.";
  for (const std::string& fault : dump.get_read_faults()) text += " " + fault;
  return text;
}

}  // namespace

void wrenfeld_convertor::check_run_can_start() {
  const udb_database* dump = opened_dump();
  if (dump == nullptr) throw tk_exception("The source dump is not open.", tk_error);
  if (dump->get_table_names().empty()) throw tk_exception(no_table_text(*dump), tk_error);
  const std::vector<std::wstring> names = tables_to_visit(*dump);
  if (names.empty())
    throw tk_exception(std::string("No table is chosen for conversion, so ") + kLeftAsItWas + ".",
                       tk_error);
  bool found = false;
  for (const std::wstring& name : names) found = found || dump->is_table_exist(name);
  if (!found) {
    throw tk_exception("None of the tables to convert is in the dump: " +
                           quoted_names_text(names, 0) + ". The destination is left as it was.",
                       tk_error);
  }
  engine.check_storage_engine(direct);
  engine.check_charset();
}
