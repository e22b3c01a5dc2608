// Field, table and database mutators: lookups and the three edits a run
// applies to a table.
#include "convertor/sql_mutators.h"

#include <algorithm>

#include "SQL/sql_default_value.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_indexes.h"

const char sql_map[] = "sql.map";
const char sql_typ[] = "sql.typ";

namespace {

// The low 32 bits of a length: what a column or cell size takes.
int32_t low_bits(int64_t length) { return static_cast<int32_t>(length); }

// A text type's name without the "(n)" that gave its length: the type text
// puts the length back, so "VARCHAR(20)" would otherwise become
// "VARCHAR(20)(20)".
std::wstring without_length(const std::wstring& name) {
  if (name.rfind(L"VARCHAR", 0) != 0 && name.rfind(L"CHAR", 0) != 0) return name;
  const size_t open = name.find(L'(');
  const size_t close = open == std::wstring::npos ? open : name.find(L')', open);
  if (close == std::wstring::npos) return name;
  return name.substr(0, open) + name.substr(close + 1);
}

}  // namespace

/* ---- Field mutator ---- */

template <typename F, typename N>
udb_field_mutator<F, N>::udb_field_mutator(const std::wstring& name, const N& type, uint32_t state)
    : new_name(name), native_type(type), status(state) {
  tk_log_wmessage(tk_log_trace, L"udb_field_mutator::ctor1(%s)", name.c_str());
}

template <typename F, typename N>
udb_properties::property_map& udb_field_mutator<F, N>::serialize() {
  property_map& map = get_properties();
  map.clear();
  map[L"new_name"] = new_name;
  map[L"type"] = native_type.type_name;
  map[L"default_value"] = native_type.default_value;
  map[L"character_set"] = native_type.charset;
  map[L"length"] = std::to_wstring(low_bits(native_type.length));
  map[L"scale"] = std::to_wstring(native_type.scale);
  map[L"precision"] = std::to_wstring(native_type.precision);
  return map;
}

template <typename F, typename N>
std::unique_ptr<t_ftd> udb_field_mutator<F, N>::get_modified_ftd(const t_ftd& column) const {
  auto copy = std::make_unique<t_ftd>(column);
  copy->native_type = get_sql_native_type1(native_type);
  return copy;
}

template <typename F, typename N>
void udb_field_mutator<F, N>::modify1(t_ftd& column) const {
  tk_log_message(tk_log_trace, "udb_field_mutator::modify1");
  if (!new_name.empty()) column.name = new_name;
  if (vartype != VT_NULL) column.vartype = vartype;
  column.native_type = get_sql_native_type1(native_type);
  tk_log_wmessage(tk_log_detail, L"\tf.native_type=%s", column.native_type.c_str());
  column.size = low_bits(native_type.length);
  tk_log_message(tk_log_detail, "\tf.size=%d", column.size);
  tk_log_message(tk_log_detail, "\told dw_reserved=%d, new dw_reserved=%d",
                 static_cast<int>(column.dw_reserved), static_cast<int>(dw_reserved));
  column.dw_reserved = dw_reserved;
  column.default_value = native_type.default_value;
  if (native_type.precision != 0 || native_type.scale != 0) {
    tk_log_message(tk_log_detail, "Setting new prec/scale: (%d,%d)", native_type.precision,
                   native_type.scale);
    column.precision = native_type.precision;
    column.scale = native_type.scale;
  }
}

template <typename F, typename N>
void udb_field_mutator<F, N>::modify2(udb_field& field) const {
  tk_log_message(tk_log_trace, "udb_field_mutator::modify2");
  field.name = new_name;
  try {
    if (vartype != VT_NULL) field.change_type(vartype);
  } catch (const ole_cast_exception&) {
    throw tk_exception("Data conversion is not supported for given type mapping", tk_continuable);
  } catch (const ole_type_exception&) {
    throw tk_exception("Data conversion is not supported for given type mapping", tk_continuable);
  }
  field.size = static_cast<uint32_t>(low_bits(native_type.length));
}

/* ---- Table mutator ---- */

template <typename FM>
udb_table_mutator<FM>::udb_table_mutator(const std::wstring& name) : new_name(name) {
  tk_log_wmessage(tk_log_trace, L"udb_table_mutator::ctor(%s)", name.c_str());
}

template <typename FM>
udb_table_mutator<FM>::~udb_table_mutator() = default;

template <typename FM>
FM* udb_table_mutator<FM>::update_field(const std::wstring& old_name,
                                        const std::wstring& field_name, const native_type_t& type) {
  tk_log_wmessage(tk_log_trace,
                  L"udb_table_mutator::update_field(old_name=%s,new_name=%s,native_type=%s,"
                  L"length=%d)",
                  old_name.c_str(), field_name.c_str(), type.type_name.c_str(),
                  static_cast<int>(low_bits(type.length)));
  FM* mutator = m_fields.find(old_name);
  if (mutator == nullptr)
    mutator = &m_fields.add(old_name, std::make_unique<FM>(field_name, type, udb_mutator_changed));
  m_fields.add2(field_name, *mutator);
  int32_t length = low_bits(type.length);
  mutator->vartype = get_mysql_type_id(type.type_name, length);
  mutator->new_name = field_name;
  mutator->native_type = type;
  mutator->native_type.type_name = without_length(type.type_name);
  mutator->native_type.length = length;
  return mutator;
}

template <typename FM>
std::wstring udb_table_mutator<FM>::modify1(udb_schema& definitions) {
  tk_log_message(tk_log_trace, "udb_table_mutator::modify1()");
  if (!m_fields.empty()) {
    tk_log_message(tk_log_trace, "create_modified_copy2");
    // The copies are made before the previous ones go: the schema may hold
    // them when it is edited a second time.
    udb_owned_schema copies;
    for (const t_ftd* column : definitions) {
      if (column == nullptr) continue;
      const FM* mutator = m_fields.find(column->name);
      if (mutator != nullptr && mutator->status == udb_mutator_deleted) continue;
      copies.push_back(mutator == nullptr ? std::make_unique<t_ftd>(*column)
                                          : mutator->get_modified_ftd(*column));
    }
    m_definitions = std::move(copies);
    tk_log_message(tk_log_trace, "create_modified_copy2 - END");
    definitions = m_definitions.schema();
    for (t_ftd* column : definitions) {
      const FM* mutator = m_fields.find(column->name);
      if (mutator != nullptr && mutator->status == udb_mutator_changed) mutator->modify1(*column);
    }
  }
  tk_log_wmessage(tk_log_trace, L"returning new_name=%s", new_name.c_str());
  return new_name;
}

template <typename FM>
void udb_table_mutator<FM>::modify3(udb_indexes& indexes) const {
  tk_log_message(tk_log_trace, "udb_table_mutator::modify3()");
  for (udb_index& index : indexes) {
    std::vector<std::wstring>& names = index.fields;
    names.erase(std::remove_if(names.begin(), names.end(),
                               [this](const std::wstring& name) {
                                 const FM* mutator = m_fields.find(name);
                                 return mutator != nullptr &&
                                        mutator->status == udb_mutator_deleted;
                               }),
                names.end());
    for (std::wstring& name : names) {
      if (const FM* mutator = m_fields.find(name)) name = mutator->new_name;
    }
  }
}

template <typename FM>
udb_record* udb_table_mutator<FM>::modify2(udb_record* row) {
  tk_log_message(tk_log_trace, "udb_table_mutator::modify2()");
  if (m_fields.empty() || row == nullptr) return row;
  tk_log_message(tk_log_trace, "create_modified_copy1");
  m_row.reset();
  for (const udb_field* field : *row) {
    if (field == nullptr) continue;
    const FM* mutator = m_fields.find(field->name);
    if (mutator == nullptr) {
      m_row.add_field(std::make_unique<udb_field>(*field));
    } else if (mutator->status != udb_mutator_deleted) {
      auto copy = std::make_unique<typename FM::field_t>(*field);
      mutator->modify2(*copy);
      m_row.add_field(std::move(copy));
    }
  }
  tk_log_message(tk_log_trace, "create_modified_copy1 - END");
  tk_log_message(tk_log_trace, "udb_table_mutator::modify2 - END");
  return &m_row;
}

/* ---- Database mutator ---- */

template <typename TM, const char* Map, const char* Typ>
TM* udb_db_mutator<TM, Map, Typ>::get_table_mutator2(const std::wstring& name,
                                                     const std::wstring& new_name) {
  tk_log_wmessage(tk_log_trace, L"get_table_mutator2(%s,%s)", name.c_str(), new_name.c_str());
  if (TM* existing = m_tables.find(name)) {
    tk_log_wmessage(tk_log_trace, L"udb_table_mutator::set_new_name(%s)", new_name.c_str());
    existing->new_name = new_name;
    return existing;
  }
  TM& made = m_tables.add(name, std::make_unique<TM>(new_name));
  m_tables.set2(new_name, made);
  return &made;
}

template <typename TM, const char* Map, const char* Typ>
TM* udb_db_mutator<TM, Map, Typ>::get_table_mutator3(const std::wstring& name) const {
  tk_log_wmessage(tk_log_trace, L"get_table_mutator3(%s)", name.c_str());
  return m_tables.find(name);
}

template <typename TM, const char* Map, const char* Typ>
TM* udb_db_mutator<TM, Map, Typ>::get_table_mutator(const std::wstring& name) const {
  return m_tables.find(name);
}

template <typename TM, const char* Map, const char* Typ>
void udb_db_mutator<TM, Map, Typ>::map_field(t_ftd& column, native_type_t& type) const {
  type.type_name = get_sql_native_type2(column, true);
  type.length = static_cast<uint32_t>(column.size);
  type.default_value = make_mysql_def_val(&column);
  // A decimal column's own precision and scale; its flag bits hold no
  // numbers.
  if (column.vartype == VT_DECIMAL) {
    type.scale = column.scale;
    type.precision = column.precision;
  }
  column.native_type = get_sql_native_type1(type);
}

template <typename TM, const char* Map, const char* Typ>
const std::set<std::wstring>& udb_db_mutator<TM, Map, Typ>::get_type_filter() {
  static const std::set<std::wstring> filter;
  return filter;
}

template class udb_field_mutator<sql_field, sql_native_type>;
template class udb_table_mutator<sql_field_mutator>;
template class udb_db_mutator<sql_table_mutator, sql_map, sql_typ>;
