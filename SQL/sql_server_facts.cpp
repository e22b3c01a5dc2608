// What the run asks the server once rather than at every table: each
// storage engine's transactions and the connection's character set.
#include <algorithm>
#include <cstring>

#include "SQL/sql_database.h"
#include "platform/text_compare.h"

namespace {

std::string upper(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return platform::upper_ascii(c); });
  return name;
}

}  // namespace

bool sql_database::engine_rolls_back(const std::string& storage_engine) {
  if (!m_engine_transactions) {
    std::unordered_map<std::string, bool> engines;
    const sql_result result =
        do_query2(L"SELECT ENGINE, TRANSACTIONS FROM information_schema.ENGINES");
    while (MYSQL_ROW row = result ? mysql_fetch_row(result.get()) : nullptr)
      if (row[0] != nullptr && row[1] != nullptr)
        engines.emplace(upper(row[0]), std::strcmp(row[1], "YES") == 0);
    // A refused question is asked again at the next table.
    if (!result) return false;
    m_engine_transactions = std::move(engines);
  }
  const auto found = m_engine_transactions->find(upper(storage_engine));
  return found != m_engine_transactions->end() && found->second;
}

std::string sql_database::literal_charset() {
  if (m_literal_charset) return *m_literal_charset;
  std::string charset;
  const sql_result result = do_query2(L"SELECT @@character_set_client, @@character_set_connection");
  while (MYSQL_ROW row = result ? mysql_fetch_row(result.get()) : nullptr)
    if (charset.empty() && row[0] != nullptr && row[1] != nullptr &&
        std::strcmp(row[0], row[1]) == 0)
      charset = row[0];
  if (result) m_literal_charset = charset;
  return charset;
}
