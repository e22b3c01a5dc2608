// Storage engine, table options and byte widths of new tables.
#include "SQL/sql_table_options.h"

#include "SQL/sql_charset_width.h"
#include "SQL/sql_engine.h"
#include "SQL/sql_names.h"
#include "UDB/t_ftd.h"
#include "platform/text_compare.h"

namespace {

// 3.23.34: the last server that is only sure to have MyISAM.
constexpr uint32_t kMyisamOnlyVersion = 0x31722;
// 4.0.22: the last server that names the storage engine with TYPE=.
constexpr uint32_t kTypeKeywordVersion = 0x40016;
constexpr uint32_t kInnodbKeyBytes = 3072;
constexpr uint32_t kOtherKeyBytes = 1000;

struct fixed_width {
  VARTYPE type;
  uint32_t bytes;
};

constexpr fixed_width kWidths[] = {
    {VT_I1, 1},  {VT_UI1, 1}, {VT_BOOL, 1}, {VT_I2, 2},       {VT_UI2, 2}, {VT_I4, 4},
    {VT_UI4, 4}, {VT_INT, 4}, {VT_UINT, 4}, {VT_R4, 4},       {VT_I8, 8},  {VT_UI8, 8},
    {VT_R8, 8},  {VT_CY, 9},  {VT_DATE, 8}, {VT_DECIMAL, 30},
};
constexpr uint32_t kUnknownWidth = 8;

}  // namespace

std::wstring sql_table_storage_engine(const std::wstring& table_setting) {
  if (!table_setting.empty()) return table_setting;
  const sql_engine& engine = *sql_engine::ptr();
  if (engine.server_version <= kMyisamOnlyVersion) return L"MyISAM";
  return engine.storage_engine;
}

std::wstring sql_table_options_clause(const std::wstring& charset,
                                      const std::wstring& storage_engine) {
  sql_check_setting_name("character set", charset);
  sql_check_setting_name("storage engine", storage_engine);
  std::wstring clause;
  if (!charset.empty()) clause += L" character set " + charset;
  if (storage_engine.empty()) return clause;
  const bool engine_keyword = sql_engine::ptr()->server_version > kTypeKeywordVersion;
  clause += (engine_keyword ? L" ENGINE=" : L" TYPE=") + storage_engine;
  return clause;
}

uint32_t sql_key_byte_limit(const std::wstring& storage_engine) {
  return sql_is_innodb(storage_engine) ? kInnodbKeyBytes : kOtherKeyBytes;
}

bool sql_is_innodb(const std::wstring& storage_engine) {
  return platform::equal_no_case_ascii(storage_engine, L"InnoDB");
}

bool sql_is_spatial(const t_ftd& column) {
  return column.vartype == VT_BSTR && column.native_type.empty() &&
         t_ftd_is_spatial(column.dw_reserved);
}

uint32_t sql_fixed_width(VARTYPE type) {
  for (const fixed_width& entry : kWidths) {
    if (entry.type == type) return entry.bytes;
  }
  return kUnknownWidth;
}

uint32_t sql_text_bytes_per_character() {
  const sql_engine& engine = *sql_engine::ptr();
  if (engine.is_old_version()) return 1;
  return static_cast<uint32_t>(sql_charset_max_bytes(engine.charset));
}
