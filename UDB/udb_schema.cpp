// Schemas: lookups of columns by name.
#include "UDB/udb_schema.h"

#include "TK/tk_log.h"
#include "platform/text_compare.h"

udb_schema::udb_schema(bool flag) : b_flag(flag) {
  tk_log_message(tk_log_detail, "udb_schema::ctor");
}

udb_schema::udb_schema(const udb_schema& that)
    : b_flag(that.b_flag),
      n_auto_number(that.n_auto_number),
      n_reserved(that.n_reserved),
      m_columns(that.m_columns) {}

udb_schema& udb_schema::operator=(const udb_schema& that) {
  m_columns = that.m_columns;
  b_flag = that.b_flag;
  n_auto_number = that.n_auto_number;
  n_reserved = that.n_reserved;
  return *this;
}

udb_schema::udb_schema(udb_schema&& that) noexcept
    : b_flag(that.b_flag),
      n_auto_number(that.n_auto_number),
      n_reserved(that.n_reserved),
      m_columns(std::move(that.m_columns)) {
  that.m_columns.clear();
}

udb_schema& udb_schema::operator=(udb_schema&& that) noexcept {
  if (this == &that) return *this;
  m_columns = std::move(that.m_columns);
  that.m_columns.clear();
  b_flag = that.b_flag;
  n_auto_number = that.n_auto_number;
  n_reserved = that.n_reserved;
  return *this;
}

udb_schema::~udb_schema() {
  tk_log_message(tk_log_detail, "udb_schema::dtor");
  clear();
  tk_log_message(tk_log_detail, "udb_schema::dtor - at the end");
}

t_ftd* udb_schema::locate(const std::wstring& name) const {
  for (t_ftd* column : m_columns)
    if (column != nullptr && platform::equal_no_case_locale(column->name, name)) return column;
  return nullptr;
}

bool udb_schema::find_field(const std::wstring& name) const {
  tk_log_wmessage(tk_log_detail, L"udb_schema::find_field(%s)", name.c_str());
  tk_log_message(tk_log_detail, "Schema size=%d", static_cast<int>(size()));
  for (size_t i = 0; i < size(); ++i) {
    tk_log_message(tk_log_detail, "Iterating field #%d", static_cast<int>(i));
    const t_ftd* column = (*this)[i];
    if (column == nullptr) continue;
    tk_log_wmessage(tk_log_detail, L"Compare with field: '%s'", column->name.c_str());
    if (platform::equal_no_case_locale(column->name, name)) {
      tk_log_message(tk_log_detail, "Field found!!!");
      return true;
    }
  }
  tk_log_message(tk_log_detail, "Field NOT found!!!");
  return false;
}

t_ftd& udb_schema::absent(const std::wstring& name) {
  tk_log_wmessage(tk_log_trace, L"Field '%s' not found", name.c_str());
  // Emptied on every miss, so an earlier caller's edit does not show here.
  // Assignment keeps the value slots that an empty tag does not use.
  if (m_absent == nullptr) {
    m_absent = std::make_unique<t_ftd>();
  } else {
    *m_absent = t_ftd();
    m_absent->default_value.i8 = 0;
    m_absent->default_value.ui8 = 0;
    m_absent->default_value.date = ole_date();
  }
  return *m_absent;
}

t_ftd& udb_schema::get_field1(const std::wstring& name) {
  tk_log_wmessage(tk_log_detail, L"udb_schema::get_field1(%s)", name.c_str());
  t_ftd* column = locate(name);
  return column != nullptr ? *column : absent(name);
}

t_ftd& udb_schema::get_field2(const wchar_t* name) {
  const std::wstring text = name != nullptr ? name : L"";
  tk_log_wmessage(tk_log_detail, L"udb_schema::get_field2(%s)", text.c_str());
  t_ftd* column = locate(text);
  return column != nullptr ? *column : absent(text);
}

int udb_schema::get_field_idx(const std::wstring& name) const {
  tk_log_wmessage(tk_log_detail, L"udb_schema::get_field_idx(%s)", name.c_str());
  for (size_t i = 0; i < size(); ++i) {
    const t_ftd* column = (*this)[i];
    if (column != nullptr && platform::equal_no_case_locale(column->name, name))
      return static_cast<int>(i);
  }
  return -1;
}

int udb_schema::get_field_size(const std::wstring& name) const {
  tk_log_wmessage(tk_log_detail, L"udb_schema::get_field_size(%s)", name.c_str());
  const t_ftd* column = locate(name);
  if (column != nullptr) return column->size;
  tk_log_wmessage(tk_log_user, L"Field '%s' not found", name.c_str());
  return -1;
}

VARTYPE udb_schema::get_field_type(const std::wstring& name) const {
  tk_log_wmessage(tk_log_detail, L"udb_schema::get_field_type(%s)", name.c_str());
  const t_ftd* column = locate(name);
  if (column != nullptr) return column->vartype;
  tk_log_wmessage(tk_log_trace, L"Field '%s' not found", name.c_str());
  return VT_NULL;
}
