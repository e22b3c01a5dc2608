// Column definitions of CREATE TABLE.
#include "SQL/sql_schema_initializer.h"

#include <algorithm>
#include <iterator>

#include "SQL/sql_charset_width.h"
#include "SQL/sql_default_value.h"
#include "SQL/sql_engine.h"
#include "SQL/sql_literal.h"
#include "SQL/sql_names.h"
#include "SQL/sql_native_type.h"
#include "SQL/sql_table_options.h"
#include "SQL/sql_text_comparison.h"
#include "SQL/sql_version.h"
#include "TK/tk_log.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_properties.h"
#include "platform/text_compare.h"

namespace {

constexpr VARTYPE kByteArray = VT_ARRAY | VT_UI1;
// 3.23.2: the first server that indexes columns that may be NULL.
constexpr uint32_t kNullableKeysVersion = 0x31702;
// Longer text columns are MEDIUMTEXT or LONGTEXT, which take no default.
constexpr int32_t kMaxDefaultTextSize = 21845;
// The server refuses longer column comments.
constexpr size_t kMaxCommentCharacters = 1024;

// InnoDB keeps at most this many bytes of a row on its page; longer
// columns go off the page, leaving a 20-byte reference.
constexpr uint32_t kInnodbRowLimit = 8126;
constexpr uint32_t kOffPageReference = 20;
constexpr uint32_t kMaxInRowVariable = 255;
// What a record holds beside its columns: header, transaction id, roll
// pointer and the row id of a table without a primary key.
constexpr uint32_t kRecordOverhead = 5 + 6 + 7 + 6;

const VARTYPE kAutoIncrementTypes[] = {VT_I2,  VT_I4, VT_BOOL, VT_I1,  VT_UI1, VT_UI2,
                                       VT_UI4, VT_I8, VT_UI8,  VT_INT, VT_UINT};

bool contains(const std::wstring& text, const wchar_t* word) {
  return text.find(word) != std::wstring::npos;
}

std::wstring upper(std::wstring text) {
  for (wchar_t& c : text) c = platform::upper_ascii(c);
  return text;
}

// TEXT, BLOB and geometry columns take no DEFAULT on MySQL.
bool takes_default(const std::wstring& type_text) {
  const std::wstring text = upper(type_text);
  return !contains(text, L"TEXT") && !contains(text, L"BLOB") && !contains(text, L"GEOMETRY");
}

uint32_t in_row_bytes(const t_ftd& column, uint32_t bytes_per_character) {
  switch (column.vartype) {
    case VT_BSTR: {
      if (sql_is_spatial(column) || column.size <= 0) return kOffPageReference;
      const uint64_t bytes = uint64_t{bytes_per_character} * static_cast<uint32_t>(column.size);
      return bytes <= kMaxInRowVariable ? static_cast<uint32_t>(bytes) + 1 : kOffPageReference;
    }
    case VT_BLOB:
    case VT_BLOB_OBJECT:
    case kByteArray:
      if (column.size <= 0 || static_cast<uint32_t>(column.size) > kMaxInRowVariable)
        return kOffPageReference;
      return static_cast<uint32_t>(column.size) + 1;
    default:
      return sql_fixed_width(column.vartype);
  }
}

}  // namespace

sql_schema_initializer::sql_schema_initializer(const std::wstring& table, const udb_schema& columns,
                                               const udb_indexes& indexes, std::wstring& auto_name,
                                               const std::wstring& storage_engine)
    : m_table(table),
      m_indexes(indexes),
      m_auto_name(auto_name),
      m_validator(sql_engine::ptr()->create_fn_validator(columns)),
      m_storage_engine(storage_engine),
      m_key_rule(storage_engine) {
  for (const t_ftd* column : columns) {
    if (column == nullptr) continue;
    const bool accepted = m_validator->is_acceptable(column->name);
    const std::wstring final_name =
        accepted ? column->name : m_validator->get_safe_name(column->name);
    auto copy = std::make_unique<t_ftd>(*column);
    copy->name = final_name;
    tk_log_wmessage(tk_log_trace, L"GOT FIELD: name=%s, type=%d, size=%d, flags=%d, description=%s",
                    final_name.c_str(), static_cast<int>(copy->vartype), copy->size,
                    static_cast<int>(copy->dw_reserved), copy->comment.c_str());
    m_schema.push_back(copy.get());
    m_copies.push_back(std::move(copy));
    m_source_names.push_back(column->name);
    if (!accepted) {
      tk_log_wmessage(tk_log_trace, L"Store generated column name '%s'", final_name.c_str());
      m_validator->add_existing_name(final_name);
      m_validator->add_mapped_pair(column->name, final_name);
    }
    m_validator->add_restricted_name(final_name);
  }
  if (sql_is_innodb(storage_engine)) fit_innodb_row();
}

sql_schema_initializer::~sql_schema_initializer() = default;

bool sql_schema_initializer::is_indexed(const std::wstring& source_name, bool unique_only) const {
  for (const udb_index& index : m_indexes) {
    if (unique_only && !index.unique && !index.primary) continue;
    for (const std::wstring& field : index.fields)
      if (platform::equal_no_case_locale(field, source_name)) return true;
  }
  return false;
}

void sql_schema_initializer::fit_innodb_row() {
  const uint32_t bytes_per_character = sql_text_bytes_per_character();
  uint64_t total = kRecordOverhead + (m_copies.size() + 7) / 8;
  for (const auto& column : m_copies) total += in_row_bytes(*column, bytes_per_character);
  while (total > kInnodbRowLimit) {
    // The largest text column that still sits in the row and no key needs.
    size_t best = m_copies.size();
    uint32_t best_bytes = 0;
    for (size_t i = 0; i < m_copies.size(); ++i) {
      const t_ftd& column = *m_copies[i];
      if (column.vartype != VT_BSTR || !column.native_type.empty() || sql_is_spatial(column))
        continue;
      const uint32_t bytes = in_row_bytes(column, bytes_per_character);
      // Only a column above the reference's size gives bytes back.
      if (bytes > kOffPageReference && bytes >= best_bytes &&
          !is_indexed(m_source_names[i], false)) {
        best = i;
        best_bytes = bytes;
      }
    }
    if (best == m_copies.size()) break;
    t_ftd& converted = *m_copies[best];
    tk_log_wmessage(tk_log_user, L"Column '%s' converted into LONG TEXT", converted.name.c_str());
    converted.size = 0;
    total -= best_bytes - kOffPageReference;
  }
}

void sql_schema_initializer::get_init_chunks(std::vector<std::wstring>& chunks,
                                             const sql_column_properties* properties) {
  m_auto_name.clear();
  m_charsets.assign(m_copies.size(), std::wstring());
  m_reference_types.assign(m_copies.size(), std::wstring());
  m_not_null.assign(m_copies.size(), false);
  m_key_rule = sql_key_rule(m_storage_engine);
  m_writes_defaults = false;
  for (size_t i = 0; i < m_copies.size(); ++i) {
    std::wstring definition = column_definition(i, m_source_names[i], properties);
    tk_log_wmessage(tk_log_trace, L"sql_query=%s", definition.c_str());
    chunks.push_back(std::move(definition));
  }
}

std::wstring sql_schema_initializer::column_definition(size_t index,
                                                       const std::wstring& source_name,
                                                       const sql_column_properties* properties) {
  const t_ftd& column = *m_copies[index];
  const bool new_server = !sql_engine::ptr()->is_old_version();
  std::wstring text = new_server ? L"`" + column.name + L"` " : column.name + L" ";
  const std::wstring type = with_key_comparison(column, sql_column_type_text(column));
  text += type;
  text += key_text_clause(source_name, type);
  if (new_server) m_charsets[index] = column_charset(column, type, properties);
  if (!m_charsets[index].empty()) text += L" CHARACTER SET " + m_charsets[index];
  m_key_rule.add_column(column.name, key_part(type, m_charsets[index]));
  m_reference_types[index] = sql_reference_type(type) + key_text_clause(source_name, type);
  if (!m_charsets[index].empty())
    m_reference_types[index] += L" CHARACTER SET " + m_charsets[index];
  const std::wstring not_null = not_null_clause(column, source_name);
  m_not_null[index] = !not_null.empty();
  text += not_null;
  const std::wstring default_text = default_clause(column, type);
  m_writes_defaults = m_writes_defaults || !default_text.empty();
  text += default_text;
  text += auto_increment_clause(column);
  if (!column.comment.empty()) {
    std::wstring comment = column.comment;
    if (comment.size() > kMaxCommentCharacters) {
      tk_log_wmessage(tk_log_user, L"Comment of column '%s' cut to %d characters",
                      column.name.c_str(), static_cast<int>(kMaxCommentCharacters));
      comment.resize(kMaxCommentCharacters);
    }
    text += L" COMMENT " + sql_quote_text(comment);
  }
  return text;
}

sql_key_part sql_schema_initializer::key_part(const std::wstring& type_text,
                                              const std::wstring& charset) {
  const sql_engine& engine = *sql_engine::ptr();
  // A column without a character set of its own takes the database's, the
  // engine's.
  const uint32_t per_character = engine.is_old_version()
                                     ? 1
                                     : static_cast<uint32_t>(sql_charset_max_bytes(
                                           charset.empty() ? engine.charset : charset));
  return sql_key_part_of(type_text, per_character, engine.reaches(sql_version_fractional_seconds));
}

std::wstring sql_schema_initializer::column_charset(const t_ftd& column,
                                                    const std::wstring& type_text,
                                                    const sql_column_properties* properties) const {
  const bool applies = column.native_type.empty() ? column.vartype == VT_BSTR
                                                  : sql_is_character_type(column.native_type);
  if (!applies || !sql_is_character_type(type_text)) return {};
  std::wstring charset;
  const udb_properties* own =
      properties != nullptr ? properties->find_mutator2(column.name) : nullptr;
  if (own != nullptr) {
    const auto found = own->get_properties().find(L"character_set");
    if (found != own->get_properties().end()) charset = found->second;
  }
  if (charset.empty()) charset = sql_engine::ptr()->charset;
  sql_check_setting_name("character set", charset);
  return charset;
}

std::wstring sql_schema_initializer::key_text_clause(const std::wstring& source_name,
                                                     const std::wstring& type_text) const {
  std::wstring clause = sql_key_text_clause(type_text, is_indexed(source_name, true));
  if (!clause.empty())
    tk_log_wmessage(tk_log_trace, L"Key column '%s' compares its text as bytes",
                    source_name.c_str());
  return clause;
}

std::wstring sql_schema_initializer::with_key_comparison(const t_ftd& column,
                                                         std::wstring type_text) {
  if (column.key_comparison.empty() || !sql_is_character_type(type_text) ||
      sql_names_comparison(type_text))
    return type_text;
  tk_log_wmessage(tk_log_trace, L"Column '%s' compares its text as the key it references",
                  column.name.c_str());
  return type_text + column.key_comparison;
}

std::wstring sql_schema_initializer::not_null_clause(const t_ftd& column,
                                                     const std::wstring& source_name) const {
  if (column.b_not_null || column.b_auto_number) return L" NOT NULL";
  if (m_indexes.is_idx_field(source_name, true)) return L" NOT NULL";
  if (sql_engine::ptr()->server_version < kNullableKeysVersion &&
      m_indexes.is_idx_field(source_name, false))
    return L" NOT NULL";
  return {};
}

std::wstring sql_schema_initializer::default_clause(const t_ftd& column,
                                                    const std::wstring& type_text) const {
  if (column.b_auto_number) {
    tk_log_message(tk_log_trace, "WARNING: auto_increment columns cannot have default value!");
    return {};
  }
  if (column.vartype == VT_BLOB || column.vartype == VT_BLOB_OBJECT) return {};
  const bool has_default = !column.default_value.to_wstring().empty();
  if (!takes_default(type_text)) {
    if (has_default)
      tk_log_wmessage(tk_log_user, L"Column '%s' is %s, which takes no default value: dropped",
                      column.name.c_str(), type_text.c_str());
    return {};
  }
  if (column.vartype == VT_BSTR && (column.size == 0 || column.size > kMaxDefaultTextSize))
    return {};
  const std::wstring value = make_mysql_def_val(&column);
  tk_log_wmessage(tk_log_detail, L"got def value: %s", value.c_str());
  if (value.empty()) return {};
  return L" DEFAULT " + value;
}

std::wstring sql_schema_initializer::auto_increment_clause(const t_ftd& column) {
  if (!column.b_auto_number) return {};
  const bool integer = std::find(std::begin(kAutoIncrementTypes), std::end(kAutoIncrementTypes),
                                 column.vartype) != std::end(kAutoIncrementTypes);
  if (!integer) return {};
  if (!m_auto_name.empty()) {
    // MySQL allows one AUTO_INCREMENT column; the table keeps the first.
    tk_log_wmessage(tk_log_user, L"Column '%s' is not AUTO_INCREMENT: the table has '%s' already",
                    column.name.c_str(), m_auto_name.c_str());
    return {};
  }
  m_auto_name = column.name;
  return L" AUTO_INCREMENT";
}
