// The Data Pump metadata parser: the element rules, the column items and
// the keys, indexes and foreign keys built from them.
//
// The handlers form a stack of frames, one per element that some rule
// took; an element no rule takes is counted in its parent's frame, so its
// children are offered to the same rules and its end tag never ends the
// parent. Text is gathered between a value element's start and end tags
// and applied at the end tag, so text split across parser buffers arrives
// whole.
#include "oracle_dump/ora_dump_parser.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "UDB/udb_database.h"
#include "UDB/udb_recordset.h"

namespace {

// Entity references expanded in one document; Oracle's metadata uses only
// the predefined ones, a few per value.
constexpr XMLSize_t kEntityExpansionLimit = 10000;
// Text kept for one value element; names and numbers are far shorter.
constexpr size_t kMaxValueText = 64 * 1024;
constexpr int kSkipAfterGeometry = 7;

std::wstring wide_of(const XMLCh* chars, size_t length) {
  std::wstring out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    const char32_t unit = chars[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < length && chars[i + 1] >= 0xDC00 &&
        chars[i + 1] < 0xE000) {
      out += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (chars[i + 1] - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit < 0xE000) {
      out += L'\xFFFD';
    } else {
      out += static_cast<wchar_t>(unit);
    }
  }
  return out;
}

std::wstring wide_of(const XMLCh* chars) {
  return chars == nullptr ? std::wstring() : wide_of(chars, xercesc::XMLString::stringLen(chars));
}

std::string utf8_of(const std::wstring& text) {
  try {
    return tk_ucs2_to_utf8(text);
  } catch (const tk_exception&) {
    return std::string();
  }
}

wchar_t upper(wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; }

// Element names compare without regard to case (ASCII).
bool same(std::wstring_view left, std::wstring_view right) {
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i)
    if (upper(left[i]) != upper(right[i])) return false;
  return true;
}

bool begins_ends(std::wstring_view name, std::wstring_view head, std::wstring_view tail,
                 size_t shortest) {
  return name.size() >= shortest && name.size() >= head.size() + tail.size() &&
         same(name.substr(0, head.size()), head) &&
         same(name.substr(name.size() - tail.size()), tail);
}

// CON1_LIST, CON2_LIST, ...
bool is_con_list(std::wstring_view name) { return begins_ends(name, L"CON", L"_LIST", 9); }
// CON1_LIST_ITEM, ...
bool is_con_item(std::wstring_view name) { return begins_ends(name, L"CON", L"_LIST_ITEM", 14); }

// The rule text of a foreign key's delete rule as its metadata numbers it:
// none for 0; a number Oracle does not define is kept in a text the key
// writers refuse, so that the key is reported rather than made without it.
std::wstring delete_rule(int32_t refact) {
  switch (refact) {
    case 0:
      return {};
    case 1:
      return L"ON DELETE CASCADE";
    case 2:
      return L"ON DELETE SET NULL";
    default:
      return L"ON DELETE <referential action " + std::to_wstring(refact) + L">";
  }
}

bool is_blank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

// A decimal number: blanks and a sign first, digits up to the first other
// character, 0 without digits; saturates at the 32-bit range.
int32_t number_of(const std::wstring& text) {
  size_t at = 0;
  while (at < text.size() && is_blank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == L'-' || text[at] == L'+')) negative = text[at++] == L'-';
  int64_t value = 0;
  for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at)
    value = std::min<int64_t>(value * 10 + (text[at] - L'0'), int64_t{1} << 31);
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Whether a value meant as a number reads as one: blanks, a sign, digits,
// blanks. Anything else is a damaged value, never a 0.
bool reads_as_number(const std::wstring& text) {
  size_t at = 0;
  while (at < text.size() && is_blank(text[at])) ++at;
  if (at < text.size() && (text[at] == L'-' || text[at] == L'+')) ++at;
  while (at < text.size() && text[at] >= L'0' && text[at] <= L'9') ++at;
  while (at < text.size() && is_blank(text[at])) ++at;
  return at == text.size();
}

void trim_spaces(std::wstring& text) {
  const size_t last = text.find_last_not_of(L' ');
  text.erase(last == std::wstring::npos ? 0 : last + 1);
  text.erase(0, text.find_first_not_of(L' ') == std::wstring::npos ? text.size()
                                                                   : text.find_first_not_of(L' '));
}

// Precision and scale as a classic column keeps them: a negative scale
// makes an integer of that many more digits, a scale above the precision
// widens the precision, and no precision means Oracle's 38.
void fix_number_scale(int32_t& precision, int32_t& scale) {
  constexpr int32_t kDefaultPrecision = 38;
  constexpr int32_t kFloatScale = -127;  // FLOAT(p): a binary precision, no scale
  if (scale == kFloatScale) {
    precision = 0;
    scale = 0;
    return;
  }
  if (scale < 0) {
    const int64_t digits = int64_t{precision == 0 ? kDefaultPrecision : precision} - scale;
    precision = static_cast<int32_t>(std::min<int64_t>(digits, INT32_MAX));
    scale = 0;
    return;
  }
  if (scale <= precision) return;
  tk_log_message(tk_log_trace, "Scale(%d) > precision(%d), fix it", scale, precision);
  precision = precision == 0 ? kDefaultPrecision : scale;
}

// The end of a table block in the catalogue pass.
struct stop_at_table_name {};

// A failure the XML reader or the library raised outside the document's
// own error reports.
void log_unknown_failure() {
  tk_log_message(tk_log_user, "Couldn't parse xml table description. Unknown error");
}

}  // namespace

/* The platform. */

xml_platform::xml_platform() { xercesc::XMLPlatformUtils::Initialize("en_US"); }

xml_platform::~xml_platform() { xercesc::XMLPlatformUtils::Terminate(); }

/* The frames. */

enum class ora_dump_parser::frame_kind {
  root,
  rowset,
  row,
  table,
  stream_table,
  constraint,
  ref_constraint,
  index,
  baseobj,
  schema,
  conx_list,
  conx_item,
  col_list,
  col_list_item,
  col,
  type_md,
  skip,  // a subtree read by nobody
  ind,   // skipped too, and back to the constraint's level at its end
  // Value elements: their text is applied at their end tag.
  name,
  owner,
  contype,
  charset,
  property,
  type_num,
  length,
  precision,
  scale,
  col_num,
  segcol_num,
  intcol_num,
  base_intcol_num,
  not_null,
  pos_num,  // a key column item's place in its key
  refact,   // a foreign key's delete rule: 1 CASCADE, 2 SET NULL
  enabled,  // present and not 0 on an enforced constraint
};

struct ora_dump_parser::frame {
  frame_kind kind = frame_kind::root;
  // Elements inside this one that no rule took.
  size_t depth = 0;
  std::wstring text;
  bool inside_name = false;  // TYPEMD: within its NAME
};

ora_dump_parser::ora_dump_parser(bool store_native_type, bool num2bigint)
    : m_store_native_type(store_native_type), m_num2bigint(num2bigint) {
  push(frame_kind::root);
}

ora_dump_parser::~ora_dump_parser() = default;

void ora_dump_parser::push(frame_kind kind_of_frame) {
  frame added;
  added.kind = kind_of_frame;
  m_frames.push_back(std::move(added));
}

void ora_dump_parser::pop() {
  tk_log_message(tk_log_detail, "Before parent->popHandler(parent->level=%d)",
                 static_cast<int>(m_level));
  if (m_frames.size() > 1) m_frames.pop_back();
  tk_log_message(tk_log_detail, "After parent->popHandler");
}

/* Entry points. */

void ora_dump_parser::run(const char* text, size_t length) {
  // Oracle's metadata never has a document type; one is refused before
  // Xerces sees it, so no DTD and no entity declaration is ever read.
  static constexpr std::string_view kDoctype = "<!DOCTYPE";
  if (std::string_view(text, length).find(kDoctype) != std::string_view::npos) {
    tk_log_message(tk_log_user,
                   "Couldn't parse xml table description: a document type declaration is not "
                   "allowed, line: %lld, column: %lld",
                   1LL, 1LL);
    m_malformed = true;
    return;
  }
  m_stray = 0;
  m_after_end = false;
  xercesc::SAXParser parser;
  xercesc::SecurityManager security;
  security.setEntityExpansionLimit(kEntityExpansionLimit);
  parser.setValidationScheme(xercesc::SAXParser::Val_Never);
  parser.setDoNamespaces(false);
  parser.setDoSchema(false);
  parser.setLoadExternalDTD(false);
  parser.setLoadSchema(false);
  parser.setDisableDefaultEntityResolution(true);
  parser.setSecurityManager(&security);
  parser.setDocumentHandler(this);
  parser.setErrorHandler(this);
  parser.setEntityResolver(this);
  xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text), length,
                                    "ora_dump_metadata");
  // The text is UTF-8 whatever its declaration says.
  static const XMLCh kUtf8[] = {u'U', u'T', u'F', u'-', u'8', 0};
  source.setEncoding(kUtf8);
  parser.parse(source);
}

std::wstring ora_dump_parser::parse_database_objects(const char* text, size_t length) {
  tk_log_message(tk_log_trace, "ora_dump_parser::parse_database_objects");
  m_describing = false;
  m_malformed = false;
  bool failed = false;
  try {
    run(text, length);
  } catch (const stop_at_table_name&) {
  } catch (const xercesc::XMLException& failure) {
    tk_log_message(tk_log_user, "Couldn't parse xml table description: %s",
                   utf8_of(wide_of(failure.getMessage())).c_str());
    m_malformed = true;
    return std::wstring();
  } catch (const tk_exception&) {
  } catch (const xercesc::SAXException&) {
    failed = true;
  } catch (const std::runtime_error&) {
    failed = true;
  } catch (const std::logic_error&) {
    failed = true;
  }
  if (failed) {
    log_unknown_failure();
    m_malformed = true;
    return std::wstring();
  }
  tk_log_message(tk_log_trace, "Got table name: %s", utf8_of(m_name).c_str());
  return m_name;
}

bool ora_dump_parser::parse_table_description(const char* text, size_t length, udb_recordset* table,
                                              udb_database* database) {
  tk_log_message(tk_log_trace, "ora_dump_parser::parse_table_description");
  m_describing = true;
  m_malformed = false;
  m_table = table;
  bool complete = false;
  try {
    run(text, length);
    complete = true;
  } catch (const stop_at_table_name&) {
  } catch (const xercesc::XMLException& failure) {
    tk_log_message(tk_log_user, "Couldn't parse xml table description: %s",
                   utf8_of(wide_of(failure.getMessage())).c_str());
  } catch (const tk_exception& failure) {
    tk_log_message(tk_log_user, "%s", failure.what());
  } catch (const xercesc::SAXException&) {
    log_unknown_failure();
  } catch (const std::runtime_error&) {
    log_unknown_failure();
  } catch (const std::logic_error&) {
    log_unknown_failure();
  }
  complete = complete && !m_malformed;
  if (complete && database != nullptr) database->add_relationships(m_rels);
  return complete;
}

/* SAX callbacks. */

void ora_dump_parser::note_tag(bool ends) {
  // Metadata holds text in its innermost elements alone. Text beside
  // elements is markup that damage put out of step (a UTF-16 block whose
  // bytes moved by an odd count reads as other characters), which may
  // have taken elements with it. One character is a byte changed in the
  // blanks between tags, which costs nothing.
  constexpr size_t kChangedBlank = 1;
  if (m_stray > kChangedBlank && (!ends || m_after_end)) {
    tk_log_message(tk_log_user, "Couldn't parse xml table description: text beside elements");
    m_malformed = true;
  }
  m_stray = 0;
  m_after_end = ends;
}

void ora_dump_parser::startElement(const XMLCh* name_chars, xercesc::AttributeList&) {
  note_tag(false);
  const std::wstring name = wide_of(name_chars);
  frame& top = m_frames.back();
  if (top.kind == frame_kind::skip || top.kind == frame_kind::ind) {
    ++top.depth;
    return;
  }
  if (!dispatch_start(top, name)) {
    // m_frames may not have grown; top is still valid then.
    ++m_frames.back().depth;
    if (top.kind == frame_kind::type_md && same(name, L"NAME")) {
      top.inside_name = true;
      top.text.clear();
    }
  }
}

void ora_dump_parser::endElement(const XMLCh* name_chars) {
  note_tag(true);
  const std::wstring name = wide_of(name_chars);
  frame& top = m_frames.back();
  if (top.depth > 0) {
    --top.depth;
    if (top.kind == frame_kind::type_md && top.inside_name && same(name, L"NAME")) {
      top.inside_name = false;
      m_desc.type_name = top.text;
    }
    return;
  }
  end_own(top, name);
}

void ora_dump_parser::characters(const XMLCh* chars, XMLSize_t length) {
  m_stray += static_cast<size_t>(std::count_if(chars, chars + length, [](XMLCh c) {
    return c != u' ' && c != u'\n' && c != u'\r' && c != u'\t';
  }));
  frame& top = m_frames.back();
  const bool takes_text =
      top.kind >= frame_kind::name || (top.kind == frame_kind::type_md && top.inside_name);
  if (!takes_text || top.text.size() >= kMaxValueText) return;
  top.text += wide_of(chars, std::min<size_t>(length, kMaxValueText - top.text.size()));
}

void ora_dump_parser::log_parse_failure(const xercesc::SAXParseException& failure) {
  tk_log_message(tk_log_user, "Couldn't parse xml table description: %s, line: %lld, column: %lld",
                 utf8_of(wide_of(failure.getMessage())).c_str(),
                 static_cast<long long>(failure.getLineNumber()),
                 static_cast<long long>(failure.getColumnNumber()));
}

void ora_dump_parser::warning(const xercesc::SAXParseException& failure) {
  log_parse_failure(failure);
}
void ora_dump_parser::error(const xercesc::SAXParseException& failure) {
  m_malformed = true;
  log_parse_failure(failure);
}
void ora_dump_parser::fatalError(const xercesc::SAXParseException& failure) {
  m_malformed = true;
  log_parse_failure(failure);
}

xercesc::InputSource* ora_dump_parser::resolveEntity(const XMLCh*, const XMLCh*) {
  static const XMLByte kNothing[] = {0};
  return new xercesc::MemBufInputSource(kNothing, 0, "ora_dump_no_entity");
}

/* Element rules. */

bool ora_dump_parser::dispatch_start(frame& top, const std::wstring& name) {
  switch (top.kind) {
    case frame_kind::root:
      return start_child(same(name, L"ROWSET"), frame_kind::rowset);
    case frame_kind::rowset:
      return start_child(same(name, L"ROW"), frame_kind::row);
    case frame_kind::row:
      return start_in_row(name);
    case frame_kind::table:
    case frame_kind::stream_table:
      return start_in_table(top.kind == frame_kind::table, name);
    case frame_kind::constraint:
    case frame_kind::ref_constraint:
      return start_in_constraint(top.kind == frame_kind::constraint, name);
    case frame_kind::index:
      return start_in_index(name);
    case frame_kind::baseobj:
    case frame_kind::schema:
      return start_in_object(name);
    case frame_kind::conx_list:
      if (!is_con_item(name)) return false;
      reset_desc();
      reset_key_state();
      push(frame_kind::conx_item);
      return true;
    case frame_kind::conx_item:
      return start_in_constraint_item(name);
    case frame_kind::col_list:
      return start_in_column_list(name);
    case frame_kind::col_list_item:
    case frame_kind::col:
      return start_in_column(top.kind == frame_kind::col, name);
    default:
      return false;
  }
}

bool ora_dump_parser::start_child(bool taken, frame_kind kind_of_frame) {
  if (taken) push(kind_of_frame);
  return taken;
}

void ora_dump_parser::start_list(frame_kind list) {
  clear_map();
  m_referenced.clear();
  reset_desc();
  push(list);
}

bool ora_dump_parser::start_in_row(const std::wstring& name) {
  struct block {
    const wchar_t* element;
    object_kind kind;
    frame_kind frame;
  };
  static const block kBlocks[] = {
      {L"TABLE_T", kind_table, frame_kind::table},
      {L"STRMTABLE_T", kind_stream_table, frame_kind::stream_table},
      {L"CONSTRAINT_T", kind_constraint, frame_kind::constraint},
      {L"REF_CONSTRAINT_T", kind_constraint, frame_kind::ref_constraint},
      {L"INDEX_T", kind_index, frame_kind::index},
  };
  for (const block& b : kBlocks) {
    if (!same(name, b.element)) continue;
    if (b.kind == kind_table) tk_log_message(tk_log_trace, "TABLE_T found");
    m_kind = b.kind;
    push(b.frame);
    return true;
  }
  return false;
}

bool ora_dump_parser::start_in_table(bool full_table, const std::wstring& name) {
  if (full_table && same(name, L"SCHEMA_OBJ")) {
    push(frame_kind::schema);
  } else if (!full_table && same(name, L"NAME")) {
    push(frame_kind::name);
  } else if (!full_table && same(name, L"OWNER_NAME")) {
    push(frame_kind::owner);
  } else if (same(name, L"COL_LIST")) {
    m_level = parse_level::table_columns;
    start_list(frame_kind::col_list);
  } else if (full_table && is_con_list(name)) {
    tk_log_message(tk_log_detail, "Got constraint");
    m_level = parse_level::constraint;
    start_list(frame_kind::conx_list);
  } else {
    return false;
  }
  return true;
}

bool ora_dump_parser::start_in_constraint(bool own_keys, const std::wstring& name) {
  if (same(name, L"BASE_OBJ")) {
    push(frame_kind::baseobj);
  } else if (same(name, own_keys ? L"CON1" : L"CON2")) {
    m_level = parse_level::constraint;
    reset_key_state();
    start_list(frame_kind::conx_item);
  } else {
    return false;
  }
  return true;
}

bool ora_dump_parser::start_in_index(const std::wstring& name) {
  m_level = parse_level::index;
  if (same(name, L"ANC_OBJ")) {
    push(frame_kind::skip);
  } else if (same(name, L"BASE_OBJ")) {
    m_level = parse_level::index_table;
    push(frame_kind::baseobj);
  } else if (same(name, L"COL_LIST")) {
    tk_log_message(tk_log_trace, "index_handler: got COL_LIST block");
    start_list(frame_kind::col_list);
  } else {
    return start_in_object(name);
  }
  return true;
}

bool ora_dump_parser::start_in_object(const std::wstring& name) {
  if (same(name, L"NAME"))
    push(frame_kind::name);
  else if (same(name, L"OWNER_NAME"))
    push(frame_kind::owner);
  else
    return false;
  return true;
}

bool ora_dump_parser::start_in_constraint_item(const std::wstring& name) {
  if (same(name, L"COL_LIST")) {
    start_list(frame_kind::col_list);
  } else if (same(name, L"IND")) {
    m_level = parse_level::index;
    push(frame_kind::ind);
  } else if (same(name, L"SCHEMA_OBJ")) {
    m_level = parse_level::referenced_table;
    push(frame_kind::schema);
  } else if (same(name, L"SRC_COL_LIST")) {
    tk_log_message(tk_log_trace, "Parse FK fields");
    m_level = parse_level::foreign_key_columns;
    clear_map();
    push(frame_kind::col_list);
  } else if (same(name, L"TGT_COL_LIST")) {
    tk_log_message(tk_log_trace, "Parse PK fields");
    m_level = parse_level::referenced_columns;
    m_referenced.clear();
    push(frame_kind::col_list);
  } else if (same(name, L"NAME")) {
    push(frame_kind::name);
  } else if (same(name, L"CONTYPE")) {
    push(frame_kind::contype);
  } else if (same(name, L"REFACT")) {
    push(frame_kind::refact);
  } else if (same(name, L"ENABLED")) {
    push(frame_kind::enabled);
  } else {
    return false;
  }
  return true;
}

bool ora_dump_parser::start_in_column_list(const std::wstring& name) {
  if (same(name, L"COL_LIST_ITEM")) {
    if (m_level == parse_level::constraint)
      m_level = parse_level::constraint_column;
    else if (m_level == parse_level::index)
      m_level = parse_level::index_column;
  } else if (!(same(name, L"SRC_COL_LIST_ITEM") && m_level == parse_level::foreign_key_columns) &&
             !(same(name, L"TGT_COL_LIST_ITEM") && m_level == parse_level::referenced_columns)) {
    return false;
  }
  reset_desc();
  push(frame_kind::col_list_item);
  return true;
}

bool ora_dump_parser::start_in_column(bool inside_col, const std::wstring& name) {
  struct rule {
    const wchar_t* element;
    frame_kind kind;
    bool in_col;  // also taken inside COL
  };
  static const rule kRules[] = {
      {L"NAME", frame_kind::name, true},
      {L"BASE_COL_NAME", frame_kind::name, false},
      {L"COL", frame_kind::col, false},
      {L"COL_NUM", frame_kind::col_num, true},
      {L"SEGCOL_NUM", frame_kind::segcol_num, true},
      {L"INTCOL_NUM", frame_kind::intcol_num, true},
      {L"BASE_INTCOL_NUM", frame_kind::base_intcol_num, true},
      {L"CHARSETID", frame_kind::charset, false},
      {L"PROPERTY", frame_kind::property, false},
      {L"TYPE_NUM", frame_kind::type_num, false},
      {L"LENGTH", frame_kind::length, false},
      {L"PRECISION_NUM", frame_kind::precision, false},
      {L"SCALE", frame_kind::scale, false},
      {L"NOT_NULL", frame_kind::not_null, false},
      {L"POS_NUM", frame_kind::pos_num, false},
      {L"TYPEMD", frame_kind::type_md, false},
      {L"CON", frame_kind::skip, false},
      {L"LOBMD", frame_kind::skip, false},
      {L"SEQUENCE", frame_kind::skip, false},
  };
  for (const rule& r : kRules) {
    if ((r.in_col || !inside_col) && same(name, r.element)) {
      push(r.kind);
      return true;
    }
  }
  return false;
}

void ora_dump_parser::end_own(frame& top, const std::wstring& name) {
  switch (top.kind) {
    case frame_kind::table:
    case frame_kind::stream_table:
      m_level = parse_level::none;
      break;
    case frame_kind::constraint:
    case frame_kind::ref_constraint:
      m_level = parse_level::none;
      tk_log_message(tk_log_trace, "parent->name=%s", utf8_of(m_name).c_str());
      if (!m_name.empty()) add_global_index();
      m_name.clear();
      break;
    case frame_kind::index:
      m_level = parse_level::none;
      if (!m_constraint_name.empty()) add_global_index();
      m_name.clear();
      break;
    case frame_kind::schema:
      if (m_level == parse_level::referenced_table) m_level = parse_level::constraint;
      break;
    case frame_kind::ind:
      m_level = parse_level::constraint;
      break;
    case frame_kind::conx_list:
      if (m_level == parse_level::constraint) m_level = parse_level::none;
      break;
    case frame_kind::conx_item:
      if (is_con_item(name)) {
        add_index();
        m_level = parse_level::constraint;
      }
      break;
    case frame_kind::col_list:
      if (m_level == parse_level::table_columns) {
        build_table_columns();
        m_level = parse_level::none;
      } else if (m_level == parse_level::constraint_column ||
                 m_level == parse_level::foreign_key_columns ||
                 m_level == parse_level::referenced_columns) {
        m_level = parse_level::constraint;
      } else if (m_level == parse_level::index_column) {
        m_level = parse_level::index;
      }
      break;
    case frame_kind::col_list_item:
      if (same(name, L"TGT_COL_LIST_ITEM")) {
        tk_log_message(tk_log_trace, "Parse PK field: %s", utf8_of(m_desc.name).c_str());
        m_referenced.push_back(m_desc);
      } else {
        store_item();
      }
      break;
    default:
      if (top.kind >= frame_kind::name) apply_value(top);
      break;
  }
  pop();
}

void ora_dump_parser::apply_value(const frame& top) {
  const std::wstring& text = top.text;
  if (top.kind >= frame_kind::contype && !reads_as_number(text)) {
    tk_log_message(tk_log_user, "Couldn't parse xml table description: the number '%s' is damaged",
                   utf8_of(text).c_str());
    m_malformed = true;
  }
  switch (top.kind) {
    case frame_kind::name:
      set_name(text);
      break;
    case frame_kind::owner:
      // The owner of a referenced table is not the block's owner.
      if (m_level != parse_level::referenced_table) m_owner = text;
      break;
    case frame_kind::contype:
      m_contype = number_of(text);
      break;
    case frame_kind::charset:
      m_desc.charset_id = number_of(text);
      break;
    case frame_kind::property:
      m_desc.property = number_of(text);
      break;
    case frame_kind::type_num:
      m_desc.oracle_type = number_of(text);
      break;
    case frame_kind::length:
      m_desc.length = number_of(text);
      break;
    case frame_kind::precision:
      m_desc.precision = number_of(text);
      break;
    case frame_kind::scale:
      m_desc.scale = number_of(text);
      break;
    case frame_kind::col_num:
      m_desc.col_num = number_of(text);
      break;
    case frame_kind::segcol_num:
      m_desc.segcol_num = number_of(text);
      break;
    case frame_kind::intcol_num:
      m_desc.intcol_num = number_of(text);
      break;
    case frame_kind::base_intcol_num:
      m_desc.base_intcol_num = number_of(text);
      break;
    case frame_kind::not_null:
      m_desc.not_null = text == L"1";
      break;
    case frame_kind::pos_num:
      m_desc.pos_num = number_of(text);
      break;
    case frame_kind::refact:
      m_refact = number_of(text);
      break;
    case frame_kind::enabled:
      m_key_enabled = number_of(text) != 0;
      break;
    default:
      break;
  }
}

void ora_dump_parser::set_name(const std::wstring& text) {
  tk_log_message(tk_log_detail, "ora_dump_parser::set_name(%s)", utf8_of(text).c_str());
  switch (m_level) {
    case parse_level::none:
      m_name = text;
      tk_log_message(tk_log_trace, "Got table name: %s", utf8_of(text).c_str());
      if (!m_describing && m_kind != kind_constraint) throw stop_at_table_name();
      break;
    case parse_level::table_columns:
    case parse_level::constraint_column:
    case parse_level::foreign_key_columns:
    case parse_level::referenced_columns:
    case parse_level::index_column:
      m_desc.name = text;
      break;
    case parse_level::constraint:
    case parse_level::index:
      m_constraint_name = text;
      break;
    case parse_level::referenced_table:
    case parse_level::index_table:
      m_name2 = text;
      break;
  }
}

/* Column items. */

int32_t ora_dump_parser::field_desc::get_col_num() const {
  if (segcol_num == 0 && col_num == 0) {
    tk_log_message(tk_log_trace, "0-index column to skip was found");
    return 0;
  }
  const bool use_segcol = segcol_num != -1 && segcol_num != col_num;
  return use_segcol && col_num <= 90 ? segcol_num : col_num;
}

void ora_dump_parser::reset_desc() {
  const int32_t intcol = m_desc.intcol_num;
  const int32_t base_intcol = m_desc.base_intcol_num;
  m_desc = field_desc();
  // Property starts at 0 for every item: bits of a hidden column must not
  // reach the next one.
  m_desc.intcol_num = intcol;
  m_desc.base_intcol_num = base_intcol;
}

void ora_dump_parser::clear_map() {
  m_map.clear();
  m_map_order.clear();
}

void ora_dump_parser::store_item() {
  // Key and index columns keep their list order (their place in the key
  // is settled when the key is built), and their items end with a
  // SEGCOL_NUM of 0 that would give every column the key 0: they are keyed
  // by their place in the list.
  const bool key_list = m_level == parse_level::constraint_column ||
                        m_level == parse_level::index_column ||
                        m_level == parse_level::foreign_key_columns;
  const int32_t key =
      key_list ? static_cast<int32_t>(m_map_order.size()) + 1 : m_desc.get_col_num();
  const auto found = m_map.find(key);
  if (found == m_map.end()) {
    m_map.emplace(key, m_desc);
    m_map_order.push_back(key);
    tk_log_message(tk_log_trace, "Parse FK field: %s", utf8_of(m_desc.name).c_str());
  } else {
    tk_log_message(tk_log_trace, "Parse FK field, BUT DO NOT STORE: %s",
                   utf8_of(m_desc.name).c_str());
    found->second.charset_id = m_desc.charset_id;
  }
}

void ora_dump_parser::build_table_columns() {
  tk_log_message(tk_log_detail, "field_level");
  m_added.clear();
  for (auto& [key, desc] : m_map) {
    tk_log_message(tk_log_detail, "col_num=%d, oracle_type=%d", desc.col_num, desc.oracle_type);
    if (desc.oracle_type == ora_type_num::opaque)
      m_xmltype.insert(desc.col_num);
    else if (m_xmltype.count(desc.col_num) != 0)
      desc.oracle_type = ora_type_num::opaque;
    add_field(desc);
  }
}

void ora_dump_parser::add_field(field_desc desc) {
  tk_log_message(tk_log_trace, "ora_dump_parser::add_field(%s, property=%d)",
                 utf8_of(desc.name).c_str(), desc.property);
  tk_log_message(tk_log_trace, "oracle_type=%d, length=%d", desc.oracle_type, desc.length);
  if (m_geometry_skip > 0) {
    tk_log_message(tk_log_trace, "Skip field after SDO_GEOMETRY");
    --m_geometry_skip;
    return;
  }
  if (m_table == nullptr || (desc.property & 0x100) != 0 || (desc.property & 0x10000) != 0) {
    if ((desc.property & 0x20) != 0 && m_table != nullptr)
      tk_log_message(tk_log_user, "Skip system column '%s'", utf8_of(desc.name).c_str());
    return;
  }
  if (!ora_type_num::is_date_time(desc.oracle_type)) fix_number_scale(desc.precision, desc.scale);
  int32_t ora_type = t_orcale_ftd::native2oratype(desc.oracle_type, desc.charset_id);
  if (desc.type_name == L"SDO_GEOMETRY") {
    tk_log_message(tk_log_user, "Field '%s' has SDO_GEOMETRY type", utf8_of(desc.name).c_str());
    ora_type = ora_code::sdo_geometry;
  }
  if (ora_type == ora_code::unknown) {
    tk_log_message(tk_log_user,
                   "XML parser error, unknown field type: type %d, charset %d, precision %d, "
                   "scale %d",
                   desc.oracle_type, desc.charset_id, desc.precision, desc.scale);
    throw tk_exception("Unknown field type", tk_continuable);
  }
  switch (ora_type) {
    case ora_code::blob:
    case ora_code::bfile:
    case ora_code::clob:
    case ora_code::sdo_geometry:
    case ora_code::nested_table:
    case ora_code::object:
      tk_log_message(tk_log_trace, "Tuning field size for type=%d, old size=%d", ora_type,
                     desc.length);
      desc.length = 0;
      break;
    default:
      if (desc.oracle_type == ora_type_num::interval_ds) {
        tk_log_message(tk_log_trace, "Tuning field size for INTERVAL DAY TO SECOND");
        desc.length = 20;
      }
      break;
  }
  const VARTYPE vartype = t_orcale_ftd::ora2oletype(ora_type, desc.length, desc.precision,
                                                    desc.scale, desc.charset_id, m_num2bigint);
  auto column = std::make_unique<t_orcale_ftd>(desc.length, ora_type, desc.name, vartype,
                                               desc.not_null, false, ole_variant(), 0);
  column->precision = desc.precision;
  column->scale = desc.scale;
  column->charset_id = static_cast<uint16_t>(desc.charset_id & 0xFFFF);
  if (m_store_native_type && desc.oracle_type != ora_type_num::char_) {
    column->native_type = t_orcale_ftd::native2text(desc.oracle_type, desc.length, desc.charset_id,
                                                    desc.precision, desc.scale);
    tk_log_message(tk_log_trace, "Store native type: '%s'", utf8_of(column->native_type).c_str());
  }
  if (vartype == VT_DATE) column->dw_reserved = t_ftd_trusted_date;
  if (desc.oracle_type == ora_type_num::timestamp_tz) column->dw_reserved |= t_ftd_time_zone;
  if (ora_type == ora_code::sdo_geometry) {
    column->dw_reserved = t_ftd_sdo_geometry;
    m_geometry_skip = kSkipAfterGeometry;
  } else if (ora_type == ora_code::char_) {
    column->dw_reserved = t_ftd_fixed_char;
  }
  m_table->add_column(column.get());
  m_columns.push_back(std::move(column));
  m_added.insert(desc.get_col_num());
  tk_log_message(tk_log_detail, "ora_dump_parser::add_field - END");
}

/* Keys, indexes and foreign keys. */

std::vector<const ora_dump_parser::field_desc*> ora_dump_parser::listed_columns() const {
  std::vector<const field_desc*> listed;
  for (const int32_t key : m_map_order) listed.push_back(&m_map.at(key));
  return listed;
}

std::vector<std::wstring> ora_dump_parser::in_key_order(std::vector<const field_desc*> items,
                                                        bool trimmed) {
  // Each item's POS_NUM is its place in the key: a key on (B, A) is a key
  // on (B, A) whatever the table's order. A list whose places are missing
  // or repeated keeps the order it is written in.
  std::set<int32_t> places;
  for (const field_desc* item : items)
    if (item->pos_num > 0) places.insert(item->pos_num);
  if (places.size() == items.size())
    std::sort(items.begin(), items.end(), [](const field_desc* left, const field_desc* right) {
      return left->pos_num < right->pos_num;
    });
  std::vector<std::wstring> names;
  for (const field_desc* item : items) {
    names.push_back(item->name);
    if (trimmed) trim_spaces(names.back());
  }
  return names;
}

std::vector<std::wstring> ora_dump_parser::index_column_names() const {
  return in_key_order(listed_columns(), true);
}

void ora_dump_parser::add_index() {
  tk_log_message(tk_log_trace, "ora_dump_parser::add_index(contype=%d)", m_contype);
  if (m_contype == 4) {
    add_foreign_key();
    return;
  }
  udb_index index(m_constraint_name, m_contype == 3, m_contype == 2, false, index_column_names());
  m_contype = 0;
  if (!index.fields.empty() && m_table != nullptr) m_table->get_indexes().push_back(index);
  reset_desc();
  clear_map();
  tk_log_message(tk_log_detail, "ora_dump_parser::add_index - END");
}

void ora_dump_parser::add_global_index() {
  tk_log_message(tk_log_trace, "ora_dump_parser::add_global_index(contype=%d)", m_contype);
  if (m_contype == 4) {
    add_foreign_key();
    return;
  }
  if (m_global == nullptr) {
    tk_log_message(tk_log_trace, "p_global_indices is not set");
    return;
  }
  udb_index index(m_constraint_name, m_contype == 3, m_contype == 2, false, index_column_names());
  m_contype = 0;
  if (!index.fields.empty()) {
    const std::wstring& table = m_name2.empty() ? m_name : m_name2;
    (*m_global)[ora_index_key(m_owner, table)].push_back(index);
    tk_log_message(tk_log_trace, "Found index '%s' built on %d columns for table '%s.%s'",
                   utf8_of(index.name).c_str(), static_cast<int>(index.fields.size()),
                   utf8_of(m_owner).c_str(), utf8_of(table).c_str());
  }
  reset_desc();
  clear_map();
}

void ora_dump_parser::reset_key_state() {
  m_refact = 0;
  m_key_enabled = false;
}

void ora_dump_parser::add_foreign_key() {
  tk_log_message(tk_log_trace, "ora_dump_parser::add_foreign_key(%s)",
                 utf8_of(m_constraint_name).c_str());
  udb_relationship relationship;
  relationship.fk_name = m_constraint_name;
  relationship.fk_table = m_name;
  relationship.pk_table = m_name2;
  // Both lists in key order pair each column with the one it references.
  relationship.fk_fields = in_key_order(listed_columns(), false);
  std::vector<const field_desc*> referenced;
  for (const field_desc& desc : m_referenced) referenced.push_back(&desc);
  relationship.pk_fields = in_key_order(referenced, false);
  relationship.properties = delete_rule(m_refact);
  relationship.enabled = m_key_enabled;
  m_rels.push_back(std::move(relationship));
  reset_key_state();
  reset_desc();
  clear_map();
  m_referenced.clear();
  m_name2.clear();
  tk_log_message(tk_log_trace, "ora_dump_parser::add_foreign_key - at the end, rels.size=%d",
                 static_cast<int>(m_rels.size()));
}
