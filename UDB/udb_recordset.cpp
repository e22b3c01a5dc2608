// The recordset base: columns, indexes, key extraction, key conditions and
// retyping of rows.
#include "UDB/udb_recordset.h"

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_string.h"
#include "TK/tk_unicode.h"
#include "UDB/udb_database.h"
#include "UDB/udb_key_text.h"

namespace {

const char kStructureMismatch[] =
    "The structure of data source does not conform to the destination table.";

// Column types whose key values are written without quotes.
bool is_numeric_column(VARTYPE vt) {
  static const VARTYPE kNumeric[] = {VT_I2, VT_I4,  VT_R4,  VT_R8,  VT_CY, VT_BOOL, VT_DECIMAL,
                                     VT_I1, VT_UI1, VT_UI2, VT_UI4, VT_I8, VT_UI8};
  for (const VARTYPE numeric : kNumeric)
    if (vt == numeric) return true;
  return false;
}

bool is_binary_column(VARTYPE vt) {
  return vt == VT_BLOB || vt == VT_BLOB_OBJECT || vt == (VT_ARRAY | VT_UI1);
}

bool is_digit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Whether a text is a plain positional decimal: [-]digits[.digits]. The
// dump readers give a number that a DECIMAL value cannot hold (a NUMBER has
// up to 40 digits, a DECIMAL value 29) as such text; the server reads it
// into its DECIMAL column exactly, where converting it here would round it
// or fail.
bool is_exact_decimal_text(const std::wstring& text) {
  size_t at = !text.empty() && text[0] == L'-' ? 1 : 0;
  const size_t whole_start = at;
  while (at < text.size() && is_digit(text[at])) ++at;
  if (at == whole_start) return false;
  if (at == text.size()) return true;
  if (text[at] != L'.') return false;
  const size_t fraction_start = ++at;
  while (at < text.size() && is_digit(text[at])) ++at;
  return at == text.size() && at > fraction_start;
}

bool is_hex_digit(wchar_t c) {
  return is_digit(c) || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

// Digits are counted from at; returns how many.
size_t skip_digits(const std::wstring& text, size_t& at) {
  const size_t from = at;
  while (at < text.size() && is_digit(text[at])) ++at;
  return at - from;
}

// A decimal number with optional sign, fraction and exponent, and nothing
// else: such a value is safe to write into SQL without quotes.
bool is_plain_number(const std::wstring& text) {
  size_t at = 0;
  if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) ++at;
  size_t digits = skip_digits(text, at);
  if (at < text.size() && text[at] == L'.') {
    ++at;
    digits += skip_digits(text, at);
  }
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == L'e' || text[at] == L'E')) {
    ++at;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) ++at;
    if (skip_digits(text, at) == 0) return false;
  }
  return at == text.size();
}

bool is_hex_text(const std::wstring& text) {
  if (text.empty()) return false;
  for (const wchar_t c : text)
    if (!is_hex_digit(c)) return false;
  return true;
}

// Doubles every occurrence of the quote character.
std::wstring double_quotes(const std::wstring& text, wchar_t quote) {
  std::wstring result;
  for (const wchar_t c : text) {
    result += c;
    if (c == quote) result += c;
  }
  return result;
}

// A text as the inside of a '...' literal. The MySQL sessions run with
// backslash escapes on, so a backslash is doubled as well: otherwise "\'"
// would escape the first of the doubled quotes and end the literal early.
std::wstring string_literal_body(const std::wstring& text) {
  std::wstring result;
  for (const wchar_t c : text) {
    result += c;
    if (c == L'\'' || c == L'\\') result += c;
  }
  return result;
}

std::wstring unescape_markup(const std::wstring& value) {
  tk_wstring text(value);
  text.replace_all(L"&lt;", L"<");
  text.replace_all(L"&gt;", L">");
  text.replace_all(L"&amp;", L"&");
  return text;
}

}  // namespace

udb_recordset::udb_recordset(udb_database* database, const std::wstring& name,
                             const std::wstring& query, bool schema_flag)
    : m_query(query), m_name(name), m_schema(schema_flag), m_database(database) {}

udb_recordset::udb_recordset(udb_database* database, const std::wstring& name, bool schema_flag)
    : udb_recordset(database, name, std::wstring(), schema_flag) {}

udb_recordset::udb_recordset(const std::wstring& name) : udb_recordset(nullptr, name, true) {
  tk_log_message(tk_log_trace, "udb_recordset::ctor(default)");
}

udb_recordset::~udb_recordset() { tk_log_message(tk_log_detail, "udb_recordset::dtor"); }

void udb_recordset::update2(udb_record&, const std::wstring&) {
  tk_log_message(tk_log_detail, "udb_recordset::update2");
}

void udb_recordset::update1(udb_record&) {
  tk_log_message(tk_log_detail, "udb_recordset::update1");
}

udb_record* udb_recordset::get_item1() { return nullptr; }

bool udb_recordset::is_eof() { return true; }

bool udb_recordset::is_query() const { return !m_query.empty(); }

void udb_recordset::move_to(uint32_t position) {
  tk_log_message(tk_log_detail, "udb_recordset::move_to(%d)", static_cast<int>(position));
}

void udb_recordset::next() {}

void udb_recordset::prev() {}

void udb_recordset::reset() {}

void udb_recordset::delete_key(const std::wstring&) {}

void udb_recordset::delete_key(const udb_record&) {}

void udb_recordset::add_column(t_ftd* column) {
  if (column == nullptr) return;
  tk_log_wmessage(tk_log_detail, L"udb_recordset::add_column (%s)", column->name.c_str());
  static const wchar_t* const kPieces[] = {L"_", L"1", L"_", L"2", L"_", L"3"};
  constexpr size_t kPieceCount = sizeof kPieces / sizeof kPieces[0];
  // Every candidate is longer than the one before, so each column can block
  // at most one of them: the loop ends after at most size() + 1 tests.
  std::wstring candidate = column->name;
  size_t appended = 0;
  while (m_schema.find_field(candidate)) {
    candidate += kPieces[appended % kPieceCount];
    ++appended;
  }
  if (appended > 0) column->name = candidate;
  m_schema.push_back(column);
  tk_log_message(tk_log_detail, "udb_recordset::add_column - END");
}

void udb_recordset::add_index(const udb_index& index) {
  tk_log_wmessage(tk_log_trace, L"udb_recordset::add_index(%s, %d)", index.name.c_str(),
                  static_cast<int>(m_key_index));
  if (!m_indexes.is_acceptable_name(index.name)) {
    tk_log_wmessage(tk_log_trace, L"Index '%s' cannot be processed", index.name.c_str());
    return;
  }
  if (index.primary || (index.unique && m_key_index < 0)) {
    tk_log_message(tk_log_trace, "Store primary/unique key");
    m_key_index = static_cast<int32_t>(m_indexes.size());
  }
  m_indexes.push_back(index);
}

// The renames and the case-blind search cost more than the conversion
// itself, and every row of a table has the same fields.
const std::vector<int>& udb_recordset::converted_columns(const udb_record& row) {
  bool same = m_converted_fields.size() == row.size() && m_converted_schema_size == m_schema.size();
  for (size_t i = 0; same && i < row.size(); ++i)
    same = row[i] != nullptr && row[i]->name == m_converted_fields[i];
  if (same) return m_converted_positions;
  m_converted_fields.clear();
  m_converted_names.clear();
  m_converted_positions.clear();
  for (const udb_field* field : row) {
    m_converted_fields.push_back(field != nullptr ? field->name : std::wstring());
    if (field == nullptr) {
      m_converted_names.emplace_back();
      m_converted_positions.push_back(-1);
      continue;
    }
    m_converted_names.push_back(
        m_database != nullptr
            ? m_database->get_names_map().get_fn_mapped_name(m_name, field->name, true)
            : field->name);
    m_converted_positions.push_back(m_schema.get_field_idx(m_converted_names.back()));
  }
  m_converted_schema_size = m_schema.size();
  return m_converted_positions;
}

void udb_recordset::convert_record(udb_record& row) {
  tk_log_message(tk_log_detail, "udb_recordset::convert_record");
  const std::vector<int>& positions = converted_columns(row);
  for (size_t i = 0; i < row.size(); ++i) {
    udb_field* field = row[i];
    if (field == nullptr) continue;
    const std::wstring& name = m_converted_names[i];
    tk_log_wmessage(tk_log_detail, L"Got mapped field name: %s", name.c_str());
    const t_ftd* column = positions[i] >= 0 ? m_schema[static_cast<size_t>(positions[i])] : nullptr;
    if (column == nullptr) {
      tk_log_wmessage(tk_log_detail, L"Field '%s' not found in schema", name.c_str());
      throw tk_exception(kStructureMismatch, tk_error);
    }
    tk_log_wmessage(tk_log_detail, L"field '%s': from=%d, to=%d", name.c_str(),
                    static_cast<int>(field->get_type()), static_cast<int>(column->vartype));
    if (column->vartype == VT_DECIMAL && field->get_type() == VT_BSTR &&
        is_exact_decimal_text(field->src.bstrVal.str()))
      continue;
    try {
      field->change_type(column->vartype);
    } catch (const ole_cast_exception&) {
      throw udb_value_out_of_range(*field, *column);
    } catch (const ole_type_exception&) {
      throw udb_value_out_of_range(*field, *column);
    }
  }
}

std::string udb_value_text(const ole_variant& value) {
  const VARTYPE type = value.get_type();
  if (type != VT_BLOB && type != (VT_ARRAY | VT_UI1)) return value.to_string();
  constexpr unsigned kShown = 16;
  const unsigned count = ole_variant::get_safe_array_size(value.src.parray);
  const std::string text = count <= kShown
                               ? value.to_string()
                               : ole_variant(kShown, value.src.parray->data()).to_string() + "...";
  return text + " (" + std::to_string(count) + (count == 1 ? " byte)" : " bytes)");
}

tk_exception udb_value_out_of_range(const ole_variant& value, const t_ftd& column) {
  return tk_exception("Column '" + tk_ucs2_to_utf8(column.name) + "' cannot hold the value " +
                          udb_value_text(value) + ": the row is not written.",
                      tk_continuable);
}

std::unique_ptr<udb_record> udb_recordset::get_key(const udb_record& row) {
  tk_log_message(tk_log_detail, "udb_recordset::get_key(that.size=%d)",
                 static_cast<int>(row.size()));
  if (m_key_index < 0 || static_cast<size_t>(m_key_index) >= m_indexes.size())
    throw tk_exception("There's no primary/unique key", tk_error);
  const udb_index& key = m_indexes[static_cast<size_t>(m_key_index)];
  tk_log_message(tk_log_detail, "u_k_flds.size=%d", static_cast<int>(key.fields.size()));
  auto result = std::make_unique<udb_record>();
  for (size_t i = 0; i < key.fields.size(); ++i) {
    tk_log_message(tk_log_detail, "Step %d.1", static_cast<int>(i));
    const udb_field* field = row.lookup(key.fields[i]);
    if (field == nullptr) {
      tk_log_wmessage(tk_log_user, L"Key field '%s' is not found in record", key.fields[i].c_str());
      return nullptr;
    }
    tk_log_wmessage(tk_log_detail, L">> Got key field: %s", field->to_wstring().c_str());
    result->add_field(std::make_unique<udb_field>(*field));
    tk_log_message(tk_log_detail, "Step %d.2", static_cast<int>(i));
  }
  tk_log_message(tk_log_detail, "Just before exit: result.size=%d",
                 static_cast<int>(result->size()));
  return result;
}

std::wstring udb_recordset::get_filter_subquery(const std::wstring& key) {
  tk_log_wmessage(tk_log_detail, L"udb_recordset::get_filter_subquery(%s)", key.c_str());
  return udb_key_conditions(
      key,
      [this](const std::wstring& name) {
        const t_ftd* column = column_named(name);
        if (column == nullptr) {
          tk_log_wmessage(tk_log_trace, L"Field %s not found in the schema", name.c_str());
          throw tk_exception(kStructureMismatch, tk_continuable);
        }
        return L"\"" + double_quotes(column->name, L'"') + L"\"";
      },
      [this](const std::wstring& name, const std::wstring& value) {
        std::wstring condition;
        append_value(condition, name, value);
        return condition;
      });
}

const t_ftd* udb_recordset::column_named(const std::wstring& name) const {
  const int position = m_schema.get_field_idx(name);
  return position >= 0 ? m_schema[static_cast<size_t>(position)] : nullptr;
}

void udb_recordset::append_value(std::wstring& result, const std::wstring& name,
                                 const std::wstring& value) const {
  const t_ftd* column = column_named(name);
  if (column != nullptr &&
      (is_numeric_column(column->vartype) || is_binary_column(column->vartype))) {
    tk_log_message(tk_log_detail, "Special processing for binary");
    // Written without quotes, so anything but a number or hexadecimal
    // digits would become SQL of its own.
    const bool fits =
        is_binary_column(column->vartype) ? is_hex_text(value) : is_plain_number(value);
    if (!fits) {
      tk_log_wmessage(tk_log_trace, L"Value '%s' does not fit field %s", value.c_str(),
                      name.c_str());
      throw tk_exception(kStructureMismatch, tk_continuable);
    }
    result += L"=" + value;
    return;
  }
  result += L"='" + string_literal_body(unescape_markup(value)) + L"' ";
}
