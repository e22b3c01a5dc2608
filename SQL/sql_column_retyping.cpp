// Retyping statements built from the column definitions of CREATE TABLE.
#include "SQL/sql_column_retyping.h"

#include <memory>
#include <vector>

#include "SQL/sql_engine.h"
#include "SQL/sql_schema_initializer.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_custom_conversion.h"

std::wstring sql_retyping_statement(const std::wstring& table, const udb_schema& columns,
                                    const udb_indexes& indexes, size_t index,
                                    const std::wstring& type_text) {
  if (index >= columns.size() || columns[index] == nullptr) return {};
  if (udb_custom_conversion::is_acceptable1(columns[index])) return {};
  // The builder renames a column by the names around it, so it sees every
  // column. The others are stand-ins that carry only what naming needs:
  // their defaults, comments and AUTO_INCREMENT would log again what the
  // table's creation logged already.
  std::vector<std::unique_ptr<t_ftd>> copies;
  udb_schema edited = columns;
  size_t chunk = 0;  // the builder passes over missing definitions
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i] == nullptr) continue;
    if (i < index) ++chunk;
    auto copy = std::make_unique<t_ftd>(*columns[i]);
    if (i == index) {
      copy->native_type = type_text;
    } else {
      copy->default_value = ole_variant();
      copy->comment.clear();
      copy->b_auto_number = false;
    }
    edited[i] = copy.get();
    copies.push_back(std::move(copy));
  }

  std::wstring auto_name;
  // Without a storage engine the builder leaves the row's text columns
  // as they are: the date column is none of them, and the others are not
  // written.
  sql_schema_initializer builder(table, edited, indexes, auto_name, std::wstring());
  std::vector<std::wstring> definitions;
  builder.get_init_chunks(definitions);
  if (chunk >= definitions.size()) return {};
  return L"ALTER TABLE " + sql_engine::quote_name(table) + L" MODIFY " + definitions[chunk];
}
