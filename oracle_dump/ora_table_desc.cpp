// Columns from CREATE TABLE text, names from INSERT and key lists.
#include "oracle_dump/ora_table_desc.h"

#include <algorithm>
#include <limits>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_string.h"
#include "TK/tk_unicode.h"
#include "UDB/udb_recordset.h"
#include "oracle_dump/ora_column_clauses.h"
#include "oracle_dump/ora_ddl_damage.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_type_text.h"

namespace {

// Turns CREATE TABLE text into the columns of a table, and reads column names from INSERT
// statements and key lists. process_table_desc cuts the body into items at its outer commas, and
// add_field sorts each into a key clause to keep, a constraint to pass over or a column, whose
// words give its name, type and flags. Finished columns are owned by m_columns while the table
// gets plain pointers to them. Names pass through decode_name, which follows the character set of
// the export session, not that of the rows.
constexpr size_t kMaxKeyList = size_t{64} << 10;
constexpr size_t kMaxWord = 4096;
constexpr int32_t kDefaultPrecision = 38;

// Changes a to z alone, so bytes above 0x7F stay as they are and the locale plays no part.
std::string upper_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The bare words at the start of an item, upper-cased, up to count of them;
// a quoted word ends the list (it is a name).
std::vector<std::string> leading_keywords(const std::string& item, size_t count) {
  std::vector<std::string> words;
  size_t at = 0;
  while (words.size() < count) {
    while (at < item.size() && item[at] == ' ') ++at;
    const size_t start = at;
    while (at < item.size() && ora_identifier_char(item[at])) ++at;
    // A quote, a parenthesis or the end of the item gives an empty word and ends the list, so
    // fewer than count words may come back, or none.
    if (at == start) break;
    words.push_back(upper_ascii(item.substr(start, at - start)));
  }
  return words;
}

// Skips a quoted or bare name after CONSTRAINT; returns the position after it.
size_t skip_name(const std::string& item, size_t at) {
  while (at < item.size() && item[at] == ' ') ++at;
  if (at < item.size() && item[at] == '"') {
    // A name whose closing quote is missing runs to the end of the item, which leaves no keywords
    // after it.
    const size_t close = item.find('"', at + 1);
    return close == std::string::npos ? item.size() : close + 1;
  }
  while (at < item.size() && ora_identifier_char(item[at])) ++at;
  return at;
}

// Keys are kept by add_field for later use; other constraints are accepted and dropped.
enum class item_kind { column, key, other_constraint };

// Table-level items are never columns, wherever they stand.
item_kind kind_of(const std::string& item) {
  std::vector<std::string> words = leading_keywords(item, 2);
  // A quoted name yields no bare words, so a column named "UNIQUE" is still a column.
  if (words.empty()) return item_kind::column;
  if (words[0] == "CONSTRAINT") {
    // Upper-casing keeps the length, so the keyword's size also fits the original item. In
    // CONSTRAINT "PK" PRIMARY KEY ("ID") the name is searched from 10 and ends at 15, and the
    // words read next are PRIMARY and KEY.
    const size_t after = skip_name(item, item.find_first_not_of(' ') + words[0].size());
    words = leading_keywords(item.substr(after), 2);
    if (words.empty()) return item_kind::other_constraint;
  }
  if (words[0] == "UNIQUE") return item_kind::key;
  if (words[0] == "PRIMARY" && words.size() == 2 && words[1] == "KEY") return item_kind::key;
  if (words[0] == "CHECK" || (words[0] == "FOREIGN" && words.size() == 2 && words[1] == "KEY"))
    return item_kind::other_constraint;
  // Supplemental log groups and (12c) valid-time periods are table
  // clauses too.
  if (words.size() == 2 && ((words[0] == "SUPPLEMENTAL" && words[1] == "LOG") ||
                            (words[0] == "PERIOD" && words[1] == "FOR")))
    return item_kind::other_constraint;
  if (words[0] == "CONSTRAINT") return item_kind::other_constraint;
  return item_kind::column;
}

// Splits at separator where it stands outside quotes and parentheses.
// Blanks split only when no "(" follows (NUMBER (10) is one word); runs of
// blanks give no empty words.
std::vector<std::string> split_outside(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::string current;
  bool in_double = false;
  bool in_single = false;
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // One kind of quote inside the other is plain text. A doubled quote toggles twice and leaves
    // the state as it was, so the comma in 'it''s, so' does not split.
    if (c == '"' && !in_single) {
      in_double = !in_double;
    } else if (c == '\'' && !in_double) {
      in_single = !in_single;
    } else if (!in_double && !in_single) {
      if (c == '(') {
        ++depth;
      } else if (c == ')' && depth > 0) {
        // A stray ")" leaves the depth at 0, so separators after it still split.
        --depth;
      } else if (c == separator && depth == 0) {
        // Pieces between commas are kept even when empty, so that add_field meets the empty item
        // and refuses it.
        if (separator != ' ') {
          pieces.push_back(current);
          current.clear();
          continue;
        }
        // The blank right before "(" stays in the word: "N" NUMBER (10,2) NOT NULL gives the four
        // words "N", NUMBER (10,2), NOT and NULL.
        if (i + 1 < text.size() && text[i + 1] == '(') {
          tk_log_message(tk_log_detail, "Next symbol is '(', skip space");
        } else {
          if (!current.empty()) pieces.push_back(current);
          current.clear();
          continue;
        }
      }
    }
    current += c;
  }
  // Splitting at commas always adds the last piece, even an empty one; body_items drops it when it
  // is blank.
  if (separator != ' ' || !current.empty()) pieces.push_back(current);
  return pieces;
}

// The position of the ")" that closes the "(" at open, or npos.
size_t matching_paren(const std::string& text, size_t open) {
  int depth = 0;
  bool in_double = false;
  bool in_single = false;
  for (size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' && !in_single) {
      in_double = !in_double;
    } else if (c == '\'' && !in_double) {
      in_single = !in_single;
    } else if (!in_double && !in_single) {
      if (c == '(') ++depth;
      // The scan begins at the opening parenthesis itself, so the depth is 1 before any ")" can
      // bring it back to 0.
      if (c == ')' && --depth == 0) return i;
    }
  }
  return std::string::npos;
}

// Needs both quotes: a lone quote mark is too short and comes back unchanged.
std::string without_quotes(const std::string& word) {
  if (word.size() >= 2 && word.front() == '"' && word.back() == '"')
    return word.substr(1, word.size() - 2);
  return word;
}

// Zero bytes separate words too, so a word read from the dump stops at a terminator.
bool is_blank_byte(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\0';
}

// The next word of the stream, capped; the rest of a longer word is skipped.
std::string next_word(std::istream& stream) {
  std::string word;
  int c = stream.get();
  while (c != std::char_traits<char>::eof() && is_blank_byte(c)) c = stream.get();
  while (c != std::char_traits<char>::eof() && !is_blank_byte(c)) {
    if (word.size() < kMaxWord) word += static_cast<char>(c);
    c = stream.get();
  }
  // The blank that ended the word goes back, so the stream stands right after the word for the
  // next reader.
  if (c != std::char_traits<char>::eof()) stream.unget();
  return word;
}

// Precision and scale as the column keeps them: a scale above the
// precision widens the precision, and no precision means Oracle's 38.
void fix_precision(int32_t& precision, int32_t& scale) {
  // Equal values pass as well: precision 0 with scale 0 stays 0, and a negative scale is left
  // alone.
  if (scale <= precision) return;
  tk_log_message(tk_log_trace, "Scale(%d) > precision(%d), fix it", scale, precision);
  // Precision 0 with scale 2 becomes 38, while precision 2 with scale 5 becomes 5.
  precision = precision == 0 ? kDefaultPrecision : scale;
}

}  // namespace

std::vector<std::string> ora_table_desc::body_items(const std::string& text) {
  const size_t open = text.find('(');
  const size_t close = open == std::string::npos ? open : matching_paren(text, open);
  if (close == std::string::npos) return {};
  std::vector<std::string> items = split_outside(text.substr(open + 1, close - open - 1), ',');
  // An empty body, or a comma right before the closing parenthesis, leaves one blank piece at the
  // end, which is no item. Blank items elsewhere stay in the list.
  if (!items.empty() && tk_trim(items.back()).empty()) items.pop_back();
  return items;
}

// An empty result means the item is a key or another table-level clause. Unlike in add_field, a
// clause joined to the type is not split off here.
std::vector<std::string> ora_table_desc::column_words(const std::string& item) {
  const std::string trimmed = tk_trim(item);
  if (kind_of(trimmed) != item_kind::column) return {};
  return split_outside(trimmed, ' ');
}

ora_table_desc::ora_table_desc(udb_recordset& table, ora_dump_reader* reader,
                               bool store_native_type)
    : m_table(table), m_reader(reader), m_store_native_type(store_native_type) {}

ora_table_desc::~ora_table_desc() = default;

// Fails in two ways: text without a closed body returns false and adds nothing, while an item that
// cannot be read throws, and the columns before it are already in the table by then.
bool ora_table_desc::process_table_desc(const std::string& text) {
  tk_log_message(tk_log_trace, "ora_dump_table::process_table_desc(%s)", text.c_str());
  // The body is located here as well because body_items returns an empty list both for a missing
  // body and for an empty one, and only the missing one is a failure.
  const size_t open = text.find('(');
  const size_t close = open == std::string::npos ? open : matching_paren(text, open);
  if (close == std::string::npos) {
    tk_log_message(tk_log_trace, "Incorrect field format.\n");
    return false;
  }
  for (const std::string& item : body_items(text)) {
    if (!add_field(item)) {
      // Stored before the throw, so the item's text is still held by this object once the
      // exception has been handled.
      m_failed_item = decode_name(m_reader, tk_trim(item));
      throw tk_exception(
          L"Cannot parse table decription, [TABLE] " + m_table.get_name() + L": " + m_failed_item,
          tk_continuable);
    }
  }
  return true;
}

bool ora_table_desc::add_field(const std::string& item_text) {
  tk_log_message(tk_log_trace, "ora_dump_table::add_field(%s)", item_text.c_str());
  const std::string item = tk_trim(item_text);
  switch (kind_of(item)) {
    case item_kind::key:
      tk_log_message(tk_log_trace, "Table key: %s", item.c_str());
      m_key_clauses.push_back(item);
      return true;
    case item_kind::other_constraint:
      return true;
    case item_kind::column:
      break;
  }
  std::vector<std::string> words = split_outside(item, ' ');
  // A clause split from the type becomes the word at index 2, where the NOT NULL search and the
  // clause check begin, so this has to come before both.
  if (std::string clause; words.size() >= 2 && ora_split_joined_clause(words[1], clause))
    words.insert(words.begin() + 2, clause);
  if (words.size() < 2) {
    tk_log_message(tk_log_trace, "Missing required tokens <field name>or/and <type>\n");
    return false;
  }
  if (!ora_quoted_name(words[0])) {
    tk_log_message(tk_log_trace, "Damaged column name %s", words[0].c_str());
    return false;
  }
  const std::wstring name = decode_name(m_reader, without_quotes(words[0]));
  // A name given twice in one body is a damaged one: no sound table has it.
  for (const auto& column : m_columns) {
    if (column->dump_name == name) return false;
  }
  bool not_null = false;
  // Starts after the name and the type, and the bound on j + 1 keeps the look at the following
  // word inside the list.
  for (size_t j = 2; j + 1 < words.size(); ++j) {
    if (words[j] == "NOT" && words[j + 1] == "NULL") not_null = true;
  }
  std::string type_word = words[1];
  size_t clauses = 2;
  // LONG RAW has a blank inside and so arrives as two words. They are joined again, and the
  // clauses then start at 3, or RAW would be checked as a clause.
  if (words.size() >= 3 && upper_ascii(words[1]).find("LONG") != std::string::npos &&
      upper_ascii(words[2]).find("RAW") != std::string::npos) {
    type_word = "LONG RAW";
    clauses = 3;
  }
  int32_t size = 0;
  VARTYPE vartype = VT_EMPTY;
  int32_t scale = 0;
  int32_t precision = 0;
  int32_t ora_type = ora_code::unknown;
  // Without a reader the option counts as off.
  const bool num2bigint = m_reader != nullptr && m_reader->get_num2bigint();
  if (!ora_type_text::get_type(type_word, size, vartype, scale, precision, ora_type, num2bigint)) {
    tk_log_message(tk_log_trace, "Failed to get field type.\n");
    return false;
  }
  if (!ora_column_clauses_sound(words, clauses, ora_type)) {
    tk_log_message(tk_log_trace, "Damaged column clauses: %s", item.c_str());
    return false;
  }
  auto column = std::make_unique<t_orcale_ftd>(size, ora_type, name, vartype, not_null, false,
                                               ole_variant(), 0);
  column->size_in_characters = ora_type_text::counts_characters(type_word);
  fix_precision(precision, scale);
  column->precision = precision;
  column->scale = scale;
  if (m_store_native_type && vartype != VT_BSTR)
    column->native_type = decode_name(m_reader, type_word);
  if (vartype == VT_DATE) {
    tk_log_message(tk_log_detail, "Set 'trusted date' flag");
    column->dw_reserved |= t_ftd_trusted_date;
  }
  if (ora_type == ora_code::sdo_geometry) {
    tk_log_message(tk_log_detail, ">> Tuning SDO_GEOMETRY");
    column->dw_reserved |= t_ftd_sdo_geometry;
  } else if (ora_type == ora_code::char_) {
    tk_log_message(tk_log_detail, ">>> Got FIXED WIDTH CHAR");
    column->dw_reserved |= t_ftd_fixed_char;
  } else if (ora_type == ora_code::timestamp) {
    tk_log_message(tk_log_detail, ">> Tuning timestamp column (%s): precision=%d",
                   type_word.c_str(), precision);
    // The whole item is searched because the type word ends at the first blank outside
    // parentheses: TIMESTAMP(6) WITH TIME ZONE leaves only TIMESTAMP(6) in it. WITH LOCAL TIME
    // ZONE does not match and sets no flag.
    if (upper_ascii(item).find("WITH TIME ZONE") != std::string::npos) {
      tk_log_message(tk_log_detail, "Set 'with time zone' flag");
      column->dw_reserved |= t_ftd_time_zone;
    }
  }
  // The pointer for the table is taken after the move, since the local one is null by then. The
  // column itself stays at its address when the vector grows.
  m_columns.push_back(std::move(column));
  m_table.add_column(m_columns.back().get());
  return true;
}

std::vector<std::wstring> ora_table_desc::get_fields_names(ora_dump_reader* reader,
                                                           const char* text) {
  if (text == nullptr) {
    throw tk_exception(std::string("Cannot parse the list of fields in the INSERT statement"),
                       tk_error);
  }
  tk_log_message(tk_log_trace, "ora_dump_table::get_fields_names(%s)", text);
  std::vector<std::wstring> names;
  const std::string list(text);
  size_t at = 0;
  for (;;) {
    // Takes whatever stands between pairs of quotes and skips the rest: ("A", "B") gives A and B.
    // A quoted table name in the text would count as a field too, and an opening quote without a
    // partner ends the list.
    const size_t open = list.find('"', at);
    if (open == std::string::npos) break;
    const size_t close = list.find('"', open + 1);
    if (close == std::string::npos) break;
    names.push_back(decode_name(reader, list.substr(open + 1, close - open - 1)));
    at = close + 1;
  }
  tk_log_message(tk_log_trace, "Got %d fields", static_cast<int>(names.size()));
  return names;
}

bool ora_table_desc::find_delimeter(std::istream& stream, char delimiter,
                                    std::streampos& position) {
  tk_log_message(tk_log_detail, "ora_dump_table::find_delimeter(%c)", delimiter);
  const std::streampos start = stream.tellg();
  bool found = false;
  if (stream) {
    stream.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    // ignore stops after the line feed, or at the end with eofbit set.
    found = !stream.eof() && stream.gcount() > 0;
    if (found) position = stream.tellg();
  }
  // The state is cleared before seeking back, as a search that ran to the end leaves eofbit set. A
  // stream that had already failed on entry gives start -1 and is not moved.
  stream.clear();
  if (start != std::streampos(-1)) safe_seekg(stream, start);
  return found;
}

std::string ora_table_desc::get_index_fields(std::istream& stream) {
  tk_log_message(tk_log_detail, "ora_dump_table::get_index_fields");
  std::string fields;
  int c = stream.get();
  while (c == ' ') c = stream.get();
  if (c == std::char_traits<char>::eof()) return fields;
  if (c == '(') {
    fields += '(';
    int depth = 1;
    while (depth > 0) {
      c = stream.get();
      // When the stream ends before the ")", the part read so far is returned.
      if (c == std::char_traits<char>::eof()) break;
      // A nested parenthesis, as in (UPPER("N")), or a list that reaches kMaxKeyList gives an
      // empty result, and the stream is left inside the list.
      if (c == '(' || fields.size() >= kMaxKeyList) {
        fields.clear();
        break;
      }
      fields += static_cast<char>(c);
      if (c == ')') --depth;
    }
  } else {
    fields = next_word(stream);
  }
  tk_log_message(tk_log_detail, "str_fields=%s", fields.c_str());
  return fields;
}

void ora_table_desc::get_field_list(ora_dump_reader* reader, std::istream& stream,
                                    std::vector<std::wstring>& names) {
  tk_log_message(tk_log_detail, "ora_dump_table::get_field_list");
  std::string text = tk_trim(get_index_fields(stream));
  // Parentheses and quotes go before the split, so ("A", "B") becomes A, B and each piece needs
  // only trimming.
  for (const char removed : {'(', ')', '"'})
    text.erase(std::remove(text.begin(), text.end(), removed), text.end());
  names.clear();
  for (const std::string& piece : tk_split(text, ',')) {
    tk_log_message(tk_log_detail, "Processing field '%s'", piece.c_str());
    names.push_back(decode_name(reader, tk_trim(piece)));
    tk_log_wmessage(tk_log_detail, L"Stored field '%s'", names.back().c_str());
  }
}

std::string ora_table_desc::encode_name(ora_dump_reader* reader, const std::wstring& name) {
  if (reader == nullptr) return tk_ucs2_to_ansi(name);
  const int session = reader->get_session_charset();
  // The code page is used only when the reader knows one for the session's set; a code page of 0
  // and every other kind of decoding end in UTF-8.
  if (ora_dump_charsets::decoding_of(session) == cp_ansi)
    if (const int code_page = reader->get_code_page(session); code_page != 0)
      return tk_ucs2_to_ansi(name, code_page);
  return tk_ucs2_to_utf8(name);
}

std::wstring ora_table_desc::decode_name(ora_dump_reader* reader, const std::string& name) {
  // With no reader there is no session set to ask for, so the system's code page is used.
  if (reader == nullptr) return tk_acp_to_ucs2(name);
  // Statements are in the export session's set, which may differ from the
  // database set of the rows.
  const int session = reader->get_session_charset();
  switch (ora_dump_charsets::decoding_of(session)) {
    case cp_utf8:
      return tk_utf8_to_ucs2(name);
    case cp_ansi:
      if (const int code_page = reader->get_code_page(session); code_page != 0)
        return tk_ansi_to_ucs2(name, code_page);
      break;
    default:
      break;
  }
  // Reached for the remaining decodings and for an ANSI set with code page 0; the reader then
  // converts the bytes itself.
  return reader->get_wstring(name.data(), name.size(), false);
}
