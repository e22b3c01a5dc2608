// The keys, indexes, foreign keys and column defaults of a classic dump
// table, read from the CREATE INDEX and ALTER TABLE texts the catalogue
// located.
//
// Words are read from the dump stream, separated by white space and NUL
// bytes, each capped; every loop is bounded by its text's span, so damaged
// texts give fewer keys, never a hang.
#include <algorithm>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TK/tk_log.h"
#include "TK/tk_string.h"
#include "TK/tk_unicode.h"
#include "oracle_dump/ora_chunk_list.h"
#include "oracle_dump/ora_ddl_damage.h"
#include "oracle_dump/ora_default_value.h"
#include "oracle_dump/ora_dump_file.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_dump_statements.h"
#include "oracle_dump/ora_dump_table.h"
#include "oracle_dump/ora_table_desc.h"
#include "platform/text_compare.h"

namespace {

constexpr size_t kMaxWord = 4096;
constexpr uint32_t kCurrentDate = t_ftd_trusted_date | t_ftd_current_date;

bool is_separator(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\0';
}

// The next word; empty at the end of the stream. A quoted name is a word
// whole, blanks and all ("A B", "OWNER"."NAME"), and so is a list a word
// is glued to, as SQL reads them: "PK"PRIMARY and KEY("A") are two words
// each. A line feed or a zero byte ends a word even inside quotes.
std::string next_word(std::istream& stream) {
  std::string word;
  std::streambuf* buffer = stream.rdbuf();
  int c = buffer->sgetc();
  while (c != std::char_traits<char>::eof() && is_separator(c)) c = buffer->snextc();
  bool quoted = false;
  while (c != std::char_traits<char>::eof() && (quoted || !is_separator(c)) && c != '\n' &&
         c != '\0' && word.size() < kMaxWord) {
    if (!quoted && c == '(' && !word.empty()) break;
    word += static_cast<char>(c);
    c = buffer->snextc();
    if (word.back() != '"') continue;
    quoted = !quoted;
    // A closing quote ends the word but where a point joins a second name.
    if (!quoted && word.size() > 1 && c != '.') break;
  }
  return word;
}

// Whether a "(" comes next, past blanks.
bool next_is_list(std::istream& stream) {
  std::streambuf* buffer = stream.rdbuf();
  int c = buffer->sgetc();
  while (c == ' ' || c == '\t') c = buffer->snextc();
  return c == '(';
}

// The rest of a statement: the text up to its line feed (or a NUL byte,
// or the end), capped.
std::string rest_of_line(std::istream& stream) {
  std::string text;
  std::streambuf* buffer = stream.rdbuf();
  for (int c = buffer->sgetc();
       c != std::char_traits<char>::eof() && c != '\n' && c != '\0' && text.size() < kMaxWord;
       c = buffer->snextc())
    text += static_cast<char>(c);
  return text;
}

// What follows a foreign key's columns: its delete rule ("ON DELETE
// CASCADE", "ON DELETE SET NULL"), then the constraint's state. The rule
// is kept as written, so that a rule the key writers do not know is
// reported with the key rather than dropped.
struct key_state {
  std::string rule;
  bool enabled = true;
};

key_state key_state_of(const std::string& clause) {
  static const std::set<std::string> kStateWords = {
      "ENABLE", "DISABLE",    "VALIDATE",  "NOVALIDATE", "RELY",      "NORELY",
      "NOT",    "DEFERRABLE", "INITIALLY", "USING",      "EXCEPTIONS"};
  std::vector<std::string> words;
  std::istringstream text(clause);
  for (std::string word; text >> word;) words.push_back(word);
  key_state state;
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "DISABLE") state.enabled = false;
    if (words[i] != "ON" || i + 1 >= words.size() || words[i + 1] != "DELETE") continue;
    state.rule = "ON DELETE";
    for (i += 2; i < words.size() && kStateWords.count(words[i]) == 0; ++i)
      state.rule += " " + words[i];
    --i;
  }
  return state;
}

bool same_key(const udb_relationship& first, const udb_relationship& second) {
  return first.fk_name == second.fk_name && first.fk_table == second.fk_table &&
         first.pk_table == second.pk_table && first.fk_fields == second.fk_fields &&
         first.pk_fields == second.pk_fields && first.properties == second.properties &&
         first.enabled == second.enabled;
}

std::string without_char(std::string text, char removed) {
  text.erase(std::remove(text.begin(), text.end(), removed), text.end());
  return text;
}

const t_orcale_ftd* oracle_column(const t_ftd* column) {
  return dynamic_cast<const t_orcale_ftd*>(column);
}

// The column a key or index text names, by its name in the dump: exactly
// first, then (unless exact is required) without regard to case.
t_ftd* find_column(udb_schema& schema, const std::wstring& name, bool exact) {
  for (t_ftd* column : schema) {
    const t_orcale_ftd* oracle = oracle_column(column);
    const std::wstring& dump_name =
        oracle != nullptr && !oracle->dump_name.empty() ? oracle->dump_name : column->name;
    if (dump_name == name) return column;
  }
  if (exact) return nullptr;
  const int index = schema.get_field_idx(name);
  return index < 0 ? nullptr : schema[static_cast<size_t>(index)];
}

// A name with one byte per character (any character outside ASCII made
// 0x80), for telling names a changed byte apart.
std::string one_byte_each(const std::wstring& name) {
  std::string bytes;
  for (const wchar_t c : name) bytes += c < 0x80 ? static_cast<char>(c) : '\x80';
  return bytes;
}

// A key constraint takes the unique index of its name. Where a damaged
// byte changed that index's name, or damage put a block into the key's
// name or the index's, the index still holds exactly the key's columns (a
// table has no two indexes on the same columns): it is given the key's
// name back, so the
// key takes it as it would have. The byte may have joined the next one
// into a character of a multi-byte set: the names are also held as the
// dump writes them.
void name_key_index(udb_indexes& indexes, const udb_index& key, const std::string& constraint,
                    ora_dump_reader* reader) {
  if (constraint.empty() || indexes.find2(key.name) >= 0) return;
  for (udb_index& index : indexes) {
    if (!index.unique || index.primary || index.unique_constraint || index.fields != key.fields)
      continue;
    const std::string index_name = one_byte_each(index.name);
    const std::string key_name = one_byte_each(key.name);
    if (!ora_near_name(index_name, key_name) && !ora_name_with_block(key_name, index_name) &&
        !ora_name_with_block(index_name, key_name) &&
        !ora_near_name(ora_table_desc::encode_name(reader, index.name), constraint))
      continue;
    tk_log_wmessage(tk_log_trace, L"Index '%s' takes the name of key '%s'", index.name.c_str(),
                    key.name.c_str());
    index.name = key.name;
    return;
  }
}

}  // namespace

bool ora_dump_table::parse_indexes(const std::vector<index_span>& spans) {
  tk_log_message(tk_log_trace, "ora_dump_table::parse_indexes");
  tk_log_message(tk_log_detail, "a_index_poses.size=%d", static_cast<int>(spans.size()));
  const std::streampos start = m_stream->tellg();
  bool result = true;
  std::vector<std::wstring> names;  // of every span read, in dump order
  std::vector<size_t> places;       // of those, the damaged statements
  for (const index_span& span : spans) {
    if (static_cast<int32_t>(span.end - span.start) <= 0) {
      result = false;
      break;
    }
    m_stream->clear();
    safe_seekg(*m_stream, span.start);
    const std::string name = next_word(*m_stream);
    tk_log_message(tk_log_detail, "str_name=%s", name.c_str());
    if (span.kind == index_span_kind::damaged) places.push_back(names.size());
    names.push_back(ora_table_desc::decode_name(dump_reader(), without_char(name, '"')));
    if (span.kind == index_span_kind::damaged) continue;
    next_word(*m_stream);  // ON
    next_word(*m_stream);  // the table
    std::string text = tk_trim(ora_table_desc::get_index_fields(*m_stream));
    if (text.empty()) continue;
    for (const char removed : {'(', ')', '"'}) text = without_char(text, removed);
    udb_index index(names.back(), span.kind == index_span_kind::unique, false);
    bool known = true;
    for (const std::string& piece : tk_split(text, ',')) {
      const t_ftd* column =
          find_column(m_schema, ora_table_desc::decode_name(dump_reader(), tk_trim(piece)), true);
      if (column == nullptr) {
        known = false;
        break;
      }
      index.fields.push_back(column->name);
    }
    if (!known) continue;
    m_indexes.push_back(index);
    tk_log_message(tk_log_detail, "Right after indexes.push_back");
    if (m_file != nullptr) m_file->add_global_idx(std::wstring(), get_name(), index);
  }
  for (const size_t place : places) keep_index_place(names, place);
  m_stream->clear();
  if (start != std::streampos(-1)) safe_seekg(*m_stream, start);
  return result;
}

void ora_dump_table::keep_index_place(const std::vector<std::wstring>& names, size_t place) {
  // A place without columns, which only a key of its name fills: before
  // the index of the next statement, as the indexes read before (of an
  // earlier opening) may already stand.
  if (m_indexes.find2(names[place]) >= 0) return;
  auto before = m_indexes.end();
  for (size_t next = place + 1; next < names.size() && before == m_indexes.end(); ++next) {
    const long found = m_indexes.find2(names[next]);
    if (found >= 0) before = m_indexes.begin() + found;
  }
  m_indexes.insert(before, udb_index(names[place], true, false));
}

bool ora_dump_table::parse_alters(const std::vector<std::pair<int64_t, int64_t>>& spans) {
  tk_log_message(tk_log_trace, "ora_dump_table::parse_alters");
  tk_log_message(tk_log_detail, "a_alter_poses.size=%d", static_cast<int>(spans.size()));
  const std::streampos start = m_stream->tellg();
  std::vector<udb_relationship> relationships;
  bool result = true;
  try {
    for (const auto& [first, last] : spans) {
      // A span without a start was never located: the others still count.
      if (first == 0) continue;
      m_stream->clear();
      safe_seekg(*m_stream, first);
      while (*m_stream && static_cast<int64_t>(m_stream->tellg()) < last) {
        const std::string word = next_word(*m_stream);
        tk_log_message(tk_log_detail, "str_buffer1='%s'", word.c_str());
        if (word.empty() || m_stream->tellg() <= 0) break;
        if (word == "ADD") {
          parse_keys(*m_stream, relationships);
        } else if (word == "MODIFY") {
          const std::string what = next_word(*m_stream);
          tk_log_message(tk_log_detail, "str_buffer2=%s", what.c_str());
          if (what == "DEFAULT")
            modify_default(*m_stream);
          else
            tk_log_message(tk_log_trace, "Only '... MODIFY DEFAULT' is supported");
        }
      }
    }
    tk_log_message(tk_log_detail, "Right before creating relationships");
    if (m_file != nullptr) m_file->add_table_relationships(get_name(), relationships);
  } catch (const tk_exception&) {
    result = false;
  } catch (const std::runtime_error&) {
    result = false;
  } catch (const std::logic_error&) {
    result = false;
  }
  if (!result) tk_log_message(tk_log_trace, "Reading ALTER TABLE texts of the table failed");
  m_stream->clear();
  if (start != std::streampos(-1)) safe_seekg(*m_stream, start);
  return result;
}

void ora_dump_table::drop_keys_on_unknown_columns() {
  // The dump gives the table its columns and each key the columns it is
  // on: a column the table does not have is damage in one of them. The
  // scan of a classic dump tells such a clause already.
  const auto unknown = [&](const udb_index& index) {
    return std::find_if(index.fields.begin(), index.fields.end(), [&](const std::wstring& field) {
      return m_schema.get_field_idx(field) < 0;
    });
  };
  const auto end = std::remove_if(m_indexes.begin(), m_indexes.end(), [&](const udb_index& index) {
    const auto column = unknown(index);
    if (column == index.fields.end()) return false;
    if (!m_datapump) return true;
    const char* kind = index.primary ? "primary key" : index.unique ? "unique key" : "index";
    const std::string fault = "Table '" + tk_ucs2_to_utf8(get_name()) + "': its " + kind + " '" +
                              tk_ucs2_to_utf8(index.name) + "' is on the column '" +
                              tk_ucs2_to_utf8(*column) +
                              "', which the table does not have: the dump is damaged there, and "
                              "the " +
                              kind + " is left out.";
    if (std::find(m_definition_faults.begin(), m_definition_faults.end(), fault) ==
        m_definition_faults.end())
      m_definition_faults.push_back(fault);
    return true;
  });
  m_indexes.erase(end, m_indexes.end());
}

void ora_dump_table::drop_unfilled_index_places() {
  m_indexes.erase(std::remove_if(m_indexes.begin(), m_indexes.end(),
                                 [](const udb_index& index) { return index.fields.empty(); }),
                  m_indexes.end());
}

void ora_dump_table::modify_default(std::istream& stream) {
  // A line feed, a 16-bit length and the statement that sets the default:
  // ALTER TABLE "T" MODIFY ("C" DEFAULT value).
  char head[3];
  if (!stream.read(head, 3) || head[0] != '\n') return;
  const auto length =
      static_cast<uint16_t>(static_cast<uint8_t>(head[1]) | static_cast<uint8_t>(head[2]) << 8);
  const std::string text = ora_chunk_list::read_value(stream, length);
  const size_t open = text.find('(');
  if (open == std::string::npos || text.size() < open + 2) return;
  const std::string inner = text.substr(open + 1, text.size() - open - 2);
  const size_t keyword = inner.find("DEFAULT");
  if (keyword == std::string::npos) return;
  const std::string field =
      ora_dump_statements::embellish_name(tk_trim(inner.substr(0, keyword)), '"');
  std::string value = tk_trim(inner.substr(keyword + 7));
  while (value.size() > 1 && (value.back() == '\n' || value.back() == '\r' || value.back() == ' '))
    value.pop_back();
  tk_log_message(tk_log_detail, "field=%s", field.c_str());
  tk_log_message(tk_log_detail, "value=%s", value.c_str());
  if (platform::equal_no_case_ascii(value, "SYSDATE") ||
      platform::equal_no_case_ascii(value, "NULL"))
    return;
  t_ftd* column = find_column(m_schema, ora_table_desc::decode_name(dump_reader(), field), false);
  if (column == nullptr) return;
  tk_log_message(tk_log_trace, "Got def.value: '%s' for field #%d", value.c_str(),
                 m_schema.get_field_idx(column->name));
  if (column->vartype == VT_DATE && (platform::equal_no_case_ascii(value, "current_date") ||
                                     platform::equal_no_case_ascii(value, "current_timestamp") ||
                                     platform::equal_no_case_ascii(value, "systimestamp"))) {
    tk_log_message(tk_log_detail, "Processing sysdate/current_date/current_timestamp def.value");
    column->default_value = ole_variant();
    column->dw_reserved = kCurrentDate;
    return;
  }
  // The quotes stay: they tell a text from an expression.
  column->default_value = get_def_value(dump_reader(), column->vartype, value);
}

void ora_dump_table::parse_keys(std::istream& stream,
                                std::vector<udb_relationship>& relationships) {
  tk_log_message(tk_log_trace, "ora_dump_table::parse_keys");
  std::string word = next_word(stream);
  std::string constraint;
  if (word == "CONSTRAINT") {
    constraint = next_word(stream);
    constraint = constraint.size() >= 2 ? constraint.substr(1, constraint.size() - 2) : "";
    tk_log_message(tk_log_detail, "str_name=%s", constraint.c_str());
    word = next_word(stream);
  }
  const std::wstring name = ora_table_desc::decode_name(dump_reader(), constraint);
  // Key columns by the names the schema gives them. A key whose line
  // ends before a column list (some exports write one so) names none, and
  // is left out as one without columns.
  const auto key_fields = [&](std::vector<std::wstring>& fields) {
    if (!next_is_list(stream)) return;
    ora_table_desc::get_field_list(dump_reader(), stream, fields);
    for (std::wstring& field : fields) {
      if (const t_ftd* column = find_column(m_schema, field, true)) field = column->name;
    }
  };
  if (word == "PRIMARY") {
    tk_log_message(tk_log_detail, "Got PK");
    next_word(stream);  // KEY
    udb_index index(name, false, true);
    key_fields(index.fields);
    name_key_index(m_indexes, index, constraint, dump_reader());
    m_indexes.push_back(index);
  } else if (word == "UNIQUE") {
    udb_index index(constraint.empty() ? gen_unique_constr_name() : name, false, false, true);
    tk_log_wmessage(tk_log_detail, L"Got unique constraint '%s'", index.name.c_str());
    key_fields(index.fields);
    name_key_index(m_indexes, index, constraint, dump_reader());
    m_indexes.push_back(index);
  } else if (word == "FOREIGN") {
    tk_log_message(tk_log_detail, "Got FK");
    udb_relationship relationship;
    relationship.fk_name = name;
    next_word(stream);  // KEY
    ora_table_desc::get_field_list(dump_reader(), stream, relationship.fk_fields);
    relationship.fk_table = get_name();
    next_word(stream);  // REFERENCES
    relationship.pk_table =
        ora_table_desc::decode_name(dump_reader(), without_char(next_word(stream), '"'));
    tk_log_wmessage(tk_log_trace, L"rel.pk_table=%s", relationship.pk_table.c_str());
    // Without a column list the key names the parent's primary key, and
    // the words after the table are the key's state.
    if (next_is_list(stream))
      ora_table_desc::get_field_list(dump_reader(), stream, relationship.pk_fields);
    const key_state state = key_state_of(rest_of_line(stream));
    // Keywords only: a byte outside ASCII (damage) stays visible to the
    // rule check, which refuses the key with it.
    for (const char c : state.rule)
      relationship.properties +=
          static_cast<unsigned char>(c) < 0x80 ? static_cast<wchar_t>(c) : L'?';
    relationship.enabled = state.enabled;
    // A repeated export adds the key again, maybe in words a damaged byte
    // changed that SQL reads the same: one key of the name.
    if (std::none_of(relationships.begin(), relationships.end(),
                     [&](const udb_relationship& added) { return same_key(added, relationship); }))
      relationships.push_back(std::move(relationship));
  }
  tk_log_message(tk_log_trace, "ora_dump_table::parse_keys - at the end, rels.size=%d",
                 static_cast<int>(relationships.size()));
}

std::wstring ora_dump_table::gen_unique_constr_name() {
  // Numbered per table: two unnamed constraints never share a name.
  const std::wstring name = get_name() + L"_UC" + std::to_wstring(++m_unique_constraints);
  tk_log_wmessage(tk_log_trace, L"ora_dump_table::gen_unique_constr_name: %s", name.c_str());
  return name;
}
