// Whether the storage engine setting names an engine the destination can
// create tables with, asked before anything at the destination changes.
#include <string>
#include <vector>

#include "SQL/script_engines.h"
#include "SQL/sql_engine.h"
#include "SQL/sql_exception.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "platform/text_compare.h"

namespace {

// SHOW ENGINES lists these too, but no table of a run can be stored in
// them.
constexpr const char* kHoldNoTables[] = {"PERFORMANCE_SCHEMA", "SEQUENCE"};

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

bool holds_tables(const std::string& name) {
  for (const char* other : kHoldNoTables)
    if (platform::equal_no_case_ascii(name, other)) return false;
  return true;
}

bool names_one_of(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& known : names)
    if (platform::equal_no_case_ascii(known, name)) return true;
  return false;
}

}  // namespace

std::vector<std::string> sql_engine::usable_storage_engines() {
  std::vector<std::string> usable;
  try {
    // "name - support": YES, DEFAULT, NO or DISABLED.
    for (const std::wstring& row : read_list("SHOW ENGINES", true)) {
      const std::string entry = tk_ucs2_to_utf8(row);
      const size_t dash = entry.rfind(" - ");
      if (dash == std::string::npos) continue;
      const std::string support = entry.substr(dash + 3);
      const std::string name = entry.substr(0, dash);
      if ((platform::equal_no_case_ascii(support, "YES") ||
           platform::equal_no_case_ascii(support, "DEFAULT")) &&
          holds_tables(name))
        usable.push_back(name);
    }
  } catch (const sql_exception& failure) {
    tk_log_message(tk_log_trace, "Cannot read the storage engines: %s", failure.what());
    usable.clear();
  }
  return usable;
}

void sql_engine::check_storage_engine(bool live) {
  tk_log_wmessage(tk_log_trace, L"sql_engine::check_storage_engine(%s)", storage_engine.c_str());
  // No ENGINE clause: the server's default engine.
  if (storage_engine.empty()) return;
  const std::string name = tk_ucs2_to_utf8(storage_engine);
  if (live && m_connected) {
    const std::vector<std::string> usable = usable_storage_engines();
    // A server that gives no list decides for itself at the first table.
    if (usable.empty() || names_one_of(usable, name)) return;
    throw tk_exception("Unknown storage engine '" + name +
                           "'. The MySQL server can store tables with: " + joined(usable) + ".",
                       tk_error);
  }
  if (is_script_engine(name)) return;
  throw tk_exception("Unknown storage engine '" + name +
                         "'. A script can name one of: " + joined(script_engine_names()) + ".",
                     tk_error);
}
