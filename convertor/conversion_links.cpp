// The real destination calls: the MySQL engine and the script database.
#include "convertor/conversion_links.h"

#include "SQL/dmp_database.h"
#include "SQL/sql_engine.h"

udb_engine& engine_links::live_engine() { return m_engine; }

std::unique_ptr<udb_database> engine_links::create_script(const std::wstring& path,
                                                          const dump_options& options) {
  return std::make_unique<dmp_database>(m_engine, path, options);
}

void engine_links::close_script(udb_database& script) {
  if (auto* file = dynamic_cast<dmp_database*>(&script)) file->close();
}

void engine_links::close_stopped_script(udb_database& script, const std::string& note) {
  if (auto* file = dynamic_cast<dmp_database*>(&script)) file->close_incomplete(note);
}
