// The first pass over a table's rows, before the table is created: the
// date statistics that choose the types of its date columns.
#include <memory>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "UDB/udb_recordset.h"
#include "UDB/udb_refused_row.h"
#include "convertor/dates_map.h"
#include "convertor/wrenfeld_convertor.h"

std::unique_ptr<dates_map> wrenfeld_convertor::read_date_statistics(const std::wstring& name,
                                                                    udb_recordset& source) {
  auto dates = std::make_unique<dates_map>(name, source.get_schema(), true);
  if (dates->entries().empty()) return nullptr;
  tk_log_message(tk_log_detail, "Reading the dates of %s", tk_ucs2_to_utf8(name).c_str());
  try {
    source.reset();
    while (!source.is_eof()) {
      check_stop();
      const udb_record* row = nullptr;
      bool refused = false;
      try {
        row = source.get_item1();
      } catch (const udb_refused_row&) {
        // The copy reports it; the row tells nothing of the dates.
        refused = true;
      }
      if (row == nullptr && !refused) break;
      if (row != nullptr) dates->add_rec_stat(row);
      try {
        source.next();
      } catch (const tk_exception&) {
        // Damage the reader reads past: the copy reports it, and the rows
        // after it still follow.
      }
    }
  } catch (const tk_exception& failure) {
    // The copy stops at the same place and reports it; a table not read
    // to its end keeps its column types, as it would after its rows.
    tk_log_message(tk_log_detail, "Dates not read: %s", failure.what());
    return nullptr;
  }
  return dates;
}
