// The block search of a Data Pump dump.
#include "oracle_dump/ora_pump_scanner.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string_view>
#include <xercesc/util/XMLException.hpp>

#include "TK/tk_exception.h"
#include "TK/tk_format.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "TK/wizard_shell.h"
#include "oracle_dump/ora_dump_parser.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_pump_block.h"
#include "oracle_dump/ora_pump_job_table.h"
#include "oracle_dump/ora_pump_markers.h"
#include "oracle_dump/ora_pump_opening.h"

namespace {

constexpr std::string_view kXmlStart = "?xml version";
constexpr std::string_view kRowsetStart = "<ROWSET><ROW>";
constexpr std::string_view kEnd = "</ROW></ROWSET>";
// The bytes of a block's end marker that damage may have changed.
constexpr size_t kChangedMarkerBytes = 2;
constexpr size_t kLookahead = 70;
// How far a block's opening may move when bytes before one of its "?"
// were taken out or put in.
constexpr int64_t kOpeningSlack = 3;
// The unit of a dump's block size.
constexpr int64_t kSector = 512;
// No object name is longer.
constexpr size_t kMaxShownName = 128;
// An owner's element, "<OWNER_NAME>", the name and its end.
constexpr size_t kMaxOwnerElement = 12 + kMaxShownName + 13;
// The bytes of a block without an end that are searched for its table's
// name.
constexpr int64_t kNamingLook = 64 * 1024;
const char kUnreadable[] =
    "The program cannot read Oracle dump file. It may be corrupted or does not comply with Oracle "
    "dump file format.";

// Bytes that may start a table's rows after its block's zero padding.
bool is_stop_byte(int c) {
  return c == pump_row::kLobRow || c == pump_row::kSplitRow || c == pump_row::kNewRow ||
         c == pump_row::kLinkedRow || c == pump_row::kOtherOrdinaryRow || c == '<';
}

// The UTF-16 (big-endian) form of ASCII text.
std::string utf16_of(std::string_view text) {
  std::string out;
  for (const char c : text) {
    out += '\0';
    out += c;
  }
  return out;
}

const std::string& utf16_end() {
  static const std::string form = utf16_of(kEnd);
  return form;
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

long long ll(int64_t value) { return static_cast<long long>(value); }

// The text of element, from its first start tag at or after from; empty
// when a tag is missing or the text holds markup. end: after its end tag.
std::string_view element_text(std::string_view text, const std::string& element, size_t from,
                              size_t& end) {
  const std::string open = "<" + element + ">";
  const std::string close = "</" + element + ">";
  const size_t start = text.find(open, from);
  if (start == std::string_view::npos) return {};
  const size_t inner = start + open.size();
  const size_t stop = text.find(close, inner);
  if (stop == std::string_view::npos ||
      text.substr(inner, stop - inner).find('<') != std::string_view::npos)
    return {};
  end = stop + close.size();
  return text.substr(inner, stop - inner);
}

// The owner and name of the table a block whose XML cannot be read
// describes, read as text: the block is a TABLE_T or STRMTABLE_T and its
// first OWNER_NAME is followed by the table's NAME. False otherwise.
bool table_named_in(std::string_view text, std::wstring& owner, std::wstring& name) {
  const size_t row = text.find("<ROW>");
  if (row == std::string_view::npos) return false;
  const size_t kind = text.find_first_not_of(" \t\r\n", row + 5);
  if (kind == std::string_view::npos ||
      (text.substr(kind, 9) != "<TABLE_T>" && text.substr(kind, 13) != "<STRMTABLE_T>"))
    return false;
  size_t after_owner = 0;
  const std::string_view owner_text = element_text(text, "OWNER_NAME", kind, after_owner);
  if (owner_text.empty()) return false;
  size_t after_name = 0;
  const std::string_view name_text = element_text(text, "NAME", after_owner, after_name);
  if (name_text.empty() || text.substr(after_owner, 6) != "<NAME>") return false;
  try {
    owner = tk_utf8_to_ucs2(std::string(owner_text));
    name = tk_utf8_to_ucs2(std::string(name_text));
  } catch (const tk_exception&) {
    return false;
  }
  return true;
}

std::string without_zeros(std::string_view bytes) {
  std::string letters;
  std::remove_copy(bytes.begin(), bytes.end(), std::back_inserter(letters), '\0');
  return letters;
}

// The name after its owner's in a block's text without its zero bytes,
// where damage left it; empty when there is none.
std::string_view owned_name_in(std::string_view letters) {
  size_t owned = letters.find("NAME><NAME>");
  // The end of the owner's element damaged: its name comes right after it.
  if (owned == std::string_view::npos) {
    const size_t owner = letters.find("<OWNER_NAME>");
    const size_t name = owner == std::string_view::npos ? owner : letters.find("<NAME>", owner);
    if (name != std::string_view::npos && name - owner <= kMaxOwnerElement) owned = name;
  }
  if (owned == std::string_view::npos) return {};
  size_t after = 0;
  std::string_view object = element_text(letters, "NAME", owned, after);
  // Its end tag damaged: the name runs to the next tag.
  static constexpr std::string_view kNameTag = "<NAME>";
  const size_t tag = letters.find(kNameTag, owned);
  if (object.empty() && tag != std::string_view::npos) {
    const size_t inner = tag + kNameTag.size();
    object = letters.substr(inner, letters.find('<', inner) - inner);
  }
  return object.size() <= kMaxShownName ? object : std::string_view();
}

}  // namespace

ora_pump_scanner::ora_pump_scanner(ora_dump_reader& reader, dump_stream& stream,
                                   ora_dump_file_context& context)
    : m_reader(reader),
      m_stream(stream),
      m_context(context),
      m_file_length(reader.get_file_length()),
      m_dump_cut(ora_pump_cut_short(stream, m_file_length)) {}

void ora_pump_scanner::run() {
  tk_log_message(tk_log_trace, "Right before main cycle (seek_to_symbols)");
  try {
    xml_platform platform;
    m_block_size = ora_pump_block_size(m_stream);
    note_job_name();
    search();
  } catch (const tk_exception& failure) {
    tk_log_message(tk_log_user, "Couldn't read dump file");
    m_reader.report_failure(failure);
  } catch (const std::runtime_error&) {
    report_unreadable();
  } catch (const std::logic_error&) {
    report_unreadable();
  } catch (const xercesc::XMLException&) {
    // The XML reader could not start.
    report_unreadable();
  }
  finish();
}

void ora_pump_scanner::report_unreadable() {
  tk_log_message(tk_log_user, "Couldn't read dump file");
  m_reader.report_failure(tk_exception(kUnreadable, tk_error));
}

void ora_pump_scanner::search() {
  // The dump is read a chunk at a time and searched in memory for the "?"
  // of "<?xml": rows hold many "<" bytes (every Data Pump row starts with
  // one) but few "?", so the work per byte stays close to a plain read.
  // Two bytes before each chunk are kept, so a "<" or "<" 00 split from
  // its "?" by the chunk boundary is still seen.
  constexpr size_t kPrefix = 2;
  std::vector<char> buffer(kPrefix + search_chunk, '\x01');
  const char* data = buffer.data() + kPrefix;
  int64_t base = 0;
  size_t got = 0;
  size_t i = 0;
  for (;;) {
    if (i >= got) {
      // On to the next chunk, keeping this one's last two bytes.
      if (got > 0) {
        buffer[0] = data[static_cast<ptrdiff_t>(got) - 2];
        buffer[1] = data[got - 1];
        base += static_cast<int64_t>(got);
      }
      m_stream.clear();
      safe_seekg(m_stream, base);
      m_stream.read(buffer.data() + kPrefix, static_cast<std::streamsize>(search_chunk));
      got = static_cast<size_t>(m_stream.gcount());
      i = 0;
      if (got == 0) {
        m_searched_to = base;
        break;
      }
      // Every block that starts before this chunk was found.
      m_searched_to = base;
      m_reader.m_pump_pos = base;
      note_trailers(base, data, got);
      if (m_markers_from >= 0) note_end_markers(base, data, got);
    }
    const void* hit = std::memchr(data + i, '?', got - i);
    if (hit == nullptr) {
      i = got;
      continue;
    }
    const auto k = static_cast<ptrdiff_t>(static_cast<const char*>(hit) - data);
    i = static_cast<size_t>(k) + 1;
    block found;
    if (!is_block_at(base, data, k, got, found)) continue;
    // A damaged opening found from its second "?" resumes past its first:
    // the search never goes back to a "?" it has taken.
    const bool before_job_table = m_markers_from < 0;
    int64_t resume = take_block(found);
    if (resume < 0) {
      m_searched_to = found.start;
      return;
    }
    // From the job table's block on, the rest of this chunk too.
    if (before_job_table && m_markers_from >= 0) note_end_markers(base, data, got);
    resume = std::max(resume, base + k + 1);
    if (resume >= base && resume < base + static_cast<int64_t>(got)) {
      // Still in this chunk: search on from there.
      i = static_cast<size_t>(resume - base);
      continue;
    }
    // Elsewhere: read from there, with the two bytes before it.
    base = resume;
    got = 0;
    i = 0;
    unsigned char before[kPrefix] = {1, 1};
    if (base >= static_cast<int64_t>(kPrefix)) {
      m_stream.clear();
      safe_seekg(m_stream, base - static_cast<int64_t>(kPrefix));
      m_stream.read(reinterpret_cast<char*>(before), kPrefix);
    }
    buffer[0] = static_cast<char>(before[0]);
    buffer[1] = static_cast<char>(before[1]);
  }
  m_stream.clear();
}

bool ora_pump_scanner::is_block_at(int64_t base, const char* data, ptrdiff_t k, size_t got,
                                   block& found) {
  int64_t after = -1;  // just after the "<"
  if (data[k - 1] == '<')
    after = base + k;
  else if (data[k - 1] == '\0' && data[k - 2] == '<')
    after = base + k - 1;
  if (after >= 0) {
    m_reader.m_pump_pos = after;
    if (is_block_start(after, found)) return true;
  }
  return is_damaged_block_start(base, data, k, got, found);
}

bool ora_pump_scanner::is_damaged_block_start(int64_t base, const char* data, ptrdiff_t k,
                                              size_t got, block& found) {
  // One changed byte leaves one of the opening's two "?" whole, with a
  // whole neighbour after it: "x" after the first, ">" after the second.
  // Past the chunk the neighbour is not known, so the place is looked at.
  const auto at = [&](ptrdiff_t i) { return i < static_cast<ptrdiff_t>(got) ? data[i] : '\0'; };
  const bool beyond = k + 2 >= static_cast<ptrdiff_t>(got);
  const char next = at(k + 1) == '\0' ? at(k + 2) : at(k + 1);
  for (const bool utf16 : {false, true}) {
    for (const size_t question :
         {ora_pump_opening_first_question, ora_pump_opening_second_question}) {
      const char after = question == ora_pump_opening_first_question ? 'x' : '>';
      if (!beyond && next != after) continue;
      const int64_t expected_at =
          base + k - static_cast<int64_t>(utf16 ? 2 * question + 1 : question);
      if (expected_at < 4 + kOpeningSlack) continue;
      const std::string_view expected = ora_pump_opening(utf16);
      read_bytes(expected_at, expected.size());
      int64_t opening = expected_at;
      const pump_opening_match match = ora_pump_match_opening(m_bytes, utf16);
      if (match == pump_opening_match::whole) continue;
      if (match == pump_opening_match::none) {
        // Only in the form the "?" is written in: UTF-16 puts a zero byte
        // before it.
        if (k < 1 || utf16 != (data[k - 1] == '\0')) continue;
        // Bytes taken out or put in before the "?" moved the opening.
        read_bytes(expected_at - kOpeningSlack, expected.size() + 2 * kOpeningSlack);
        const size_t shifted = ora_pump_find_shifted_opening(m_bytes, kOpeningSlack, utf16);
        if (shifted == std::string::npos) continue;
        opening = expected_at - kOpeningSlack + static_cast<int64_t>(shifted);
      }
      tk_log_message(tk_log_user, "A damaged block opening at pos=%lld", ll(opening));
      found.utf16 = utf16;
      found.text = opening + (utf16 ? 2 : 1);
      found.start = opening - 4;
      m_reader.m_pump_pos = found.text;
      return locate_end(found);
    }
  }
  return false;
}

void ora_pump_scanner::read_bytes(int64_t at, size_t count) {
  m_bytes.resize(count);
  m_stream.clear();
  safe_seekg(m_stream, at);
  m_stream.read(m_bytes.data(), static_cast<std::streamsize>(count));
  m_bytes.resize(static_cast<size_t>(m_stream.gcount()));
}

bool ora_pump_scanner::is_block_start(int64_t at, block& found) {
  read_bytes(at, kLookahead);
  const std::string_view window(m_bytes);
  found.text = at;
  if (window.substr(0, kXmlStart.size()) == kXmlStart) {
    found.utf16 = false;
    found.start = at - 5;
    if (!contains(window.substr(0, window.find('\0')), kRowsetStart)) return false;
  } else if (window.substr(0, 2 * kXmlStart.size()) == utf16_of(kXmlStart)) {
    // The "<" found is the low byte of a UTF-16 "<".
    found.utf16 = true;
    found.start = at - 6;
    if (!contains(window, utf16_of(kRowsetStart))) return false;
  } else {
    tk_log_message(tk_log_detail, "__XML_START not found at pos=%lld", ll(at));
    return false;
  }
  if (found.start < 0) return false;
  tk_log_message(tk_log_trace, "__XML_START(_U) found at pos=%lld!!!", ll(at));
  return locate_end(found);
}

bool ora_pump_scanner::locate_end(block& found) {
  const int64_t at = found.text;
  if (m_has_previous) {
    table_pos& previous = (*m_context.m_pmap_tables)[m_previous];
    // One progress end per partition of rows.
    if (previous.v_data_end_pos_for_progress.size() < previous.v_data_start_pos.size())
      previous.v_data_end_pos_for_progress.push_back(at - 2);
  }
  int64_t end = chained_end(found);
  if (end < 0) end = find_end(at, found.utf16);
  if (end >= 0 && end - found.start <= max_block) end = own_end(found, end);
  if (end < 0) {
    tk_log_message(tk_log_trace, "seek_to_symbols(__XML_END) failed");
    found.end = -1;
    return true;
  }
  found.end = end;
  return true;
}

int64_t ora_pump_scanner::chained_end(const block& found) {
  // Chunked blocks: 01 FE and a length, then 06 01 FE or 03 01 FE and a
  // length per later chunk. The chain ends where no header follows.
  // Chains are walked over disjoint spans only, so however many block
  // starts a dump fakes, each byte is walked once.
  if (found.start < m_chain_reach) return -1;
  unsigned char header[5];
  int64_t at = found.start;
  for (bool first = true;; first = false) {
    m_chain_reach = at;
    m_stream.clear();
    safe_seekg(m_stream, at);
    m_stream.read(reinterpret_cast<char*>(header), sizeof header);
    const auto got = static_cast<size_t>(m_stream.gcount());
    int64_t size = 0;
    if (first && got >= 4 && header[0] == pump_block::kFirst && header[1] == pump_block::kMarker) {
      size = 4 + (header[2] << 8 | header[3]);
    } else if (!first && got == 5 &&
               (header[0] == pump_row::kChunkFollows || header[0] == pump_row::kLastChunkOfRow) &&
               header[1] == pump_block::kFirst && header[2] == pump_block::kMarker) {
      size = 5 + (header[3] << 8 | header[4]);
    } else {
      break;
    }
    at += size;
    if (at > m_file_length || at - found.start > max_block) return -1;
  }
  if (at == found.start) return -1;
  // The chain is the block when its text ends with the end marker; a
  // marker cut by a chunk header is still whole there.
  std::string text;
  std::string problem;
  if (!ora_pump_block::extract_xml(m_stream, found.start, at, text, problem)) return -1;
  const std::string& marker = found.utf16 ? utf16_end() : std::string(kEnd);
  if (text.size() < marker.size() ||
      text.compare(text.size() - marker.size(), marker.size(), marker) != 0)
    return -1;
  return at;
}

int64_t ora_pump_scanner::own_end(const block& found, int64_t end) {
  read_bytes(found.text, static_cast<size_t>(end - found.text));
  const std::string opening = found.utf16 ? utf16_of(kXmlStart) : std::string(kXmlStart);
  const size_t next = m_bytes.find(opening, opening.size());
  if (next == std::string::npos) return end;
  // Another block opens before the marker found: this block's own marker
  // may be damaged. The first one with a byte or two changed ends it (rows
  // that may follow its text come after it); without one, the marker found
  // stays the end, as for a block repeated from inside its text.
  const std::string& marker = found.utf16 ? utf16_end() : std::string(kEnd);
  for (size_t at = 0; at + marker.size() <= next; ++at) {
    size_t changed = 0;
    for (size_t i = 0; i < marker.size() && changed <= kChangedMarkerBytes; ++i)
      changed += m_bytes[at + i] != marker[i] ? 1 : 0;
    if (changed <= kChangedMarkerBytes)
      return found.text + static_cast<int64_t>(at + marker.size());
  }
  return end;
}

int64_t ora_pump_scanner::find_end(int64_t from, bool utf16) {
  const int form = utf16 ? 1 : 0;
  // No marker lies in [m_end_from, m_end_found): a search from inside that
  // span has its answer already, so no byte is searched twice.
  if (m_end_from[form] >= 0 && from >= m_end_from[form] &&
      (m_end_found[form] < 0 || from <= m_end_found[form] - static_cast<int64_t>(kEnd.size())))
    return m_end_found[form];
  const std::string& marker = utf16 ? utf16_end() : std::string(kEnd);
  m_stream.clear();
  safe_seekg(m_stream, from);
  std::streampos found;
  const bool hit = m_reader.seek_to_symbols(m_stream, marker.data(), marker.size(), found);
  m_end_from[form] = from;
  m_end_found[form] = hit ? static_cast<int64_t>(std::streamoff(found)) : -1;
  return m_end_found[form];
}

int64_t ora_pump_scanner::take_block(const block& found) {
  m_found_blocks.push_back(found.start);
  if (found.end < 0) {
    // In a dump cut short that is the cut, which opening reports once for
    // the whole dump; what was found before it can still be read.
    if (m_dump_cut) {
      tk_log_message(tk_log_user, "The XML block at %lld has no end", ll(found.start));
      return -1;
    }
    // Its end marker is damaged: what it describes is left out, and the
    // search goes on after its opening.
    const int64_t resume = found.text + (found.utf16 ? 2 : 1);  // past its "?"
    // No end marker follows, so every later start without a chain is
    // endless too: one inside bytes already searched is part of the damage
    // reported for them. Searched spans never overlap, so however many
    // starts a dump fakes, each byte is searched once.
    int64_t& reach = m_endless_reach[found.utf16 ? 1 : 0];
    if (found.start < reach) return resume;
    tk_log_message(tk_log_user, "The XML block at %lld has no end", ll(found.start));
    block damaged = found;
    damaged.end = std::min(m_file_length, found.start + kNamingLook);
    std::string bytes;
    std::string problem;
    ora_pump_block::extract_xml(m_stream, damaged.start, damaged.end, bytes, problem);
    reach = damaged.end;
    note_damaged_block(damaged, bytes);
    return resume;
  }
  if (found.end - found.start > max_block) {
    // Text of a table's rows that reads as XML, or a block whose end
    // marker was lost: in the latter case its table is missed by the
    // dump's checks.
    tk_log_message(tk_log_user, "The XML block at %lld is too large to be metadata; it is skipped",
                   ll(found.start));
    return found.text + (found.utf16 ? 2 : 1);  // past its "?"
  }
  m_reader.set_progress(found.end, m_file_length);
  tk_write_user_line(tk_format("XML start pos (stage 1): %lld\r\n", ll(found.text)));
  std::string bytes;
  std::string problem;
  if (!ora_pump_block::extract_xml(m_stream, found.start, found.end, bytes, problem)) {
    // The chunks before the damage may still name the block's table.
    tk_log_message(tk_log_user, "The XML block at %lld is damaged (%s)", ll(found.start),
                   problem.c_str());
    note_damaged_block(found, bytes);
    return resume_after_damaged(found);
  }
  const std::string text =
      ora_pump_block::to_utf8(bytes, m_reader.get_char_set(), m_reader.get_ansi_cp());

  ora_dump_parser parser(false, m_reader.get_num2bigint());
  parser.set_global_indices(m_context.m_pmap_indices.get());
  const std::wstring name = parser.parse_database_objects(text.data(), text.size());
  const std::vector<udb_relationship>& rels = parser.get_relationships();
  m_relationships.insert(m_relationships.end(), rels.begin(), rels.end());
  if (name.empty() && parser.malformed()) {
    note_damaged_block(found, bytes);
    return resume_after_damaged(found);
  }
  if (name.empty()) return found.end;

  const std::wstring catalogue_name = catalogue_name_of(name, parser.get_owner());
  tk_log_wmessage(tk_log_user, L"Table '%s' is found", catalogue_name.c_str());
  tk_write_wizard_log(L"Table '" + catalogue_name + L"' is found\r\n");
  (*m_context.m_pmap_tables)[catalogue_name].str_full_name = parser.get_owner() + L"." + name;
  record_positions(found, parser.get_kind(), catalogue_name);
  m_blocks[catalogue_name].push_back(found.start);
  if (m_markers_from < 0 && !m_job_name.empty() && parser.get_owner() + L"." + name == m_job_name)
    m_markers_from = found.start;
  return found.end;
}

int64_t ora_pump_scanner::resume_after_damaged(const block& found) {
  // Its end may be the marker of a block after it, which its own lost
  // marker ran it on into: the search goes on after its opening (both its
  // "?"), once.
  const int64_t opening = found.text - (found.utf16 ? 2 : 1);
  const int64_t past_opening = opening + static_cast<int64_t>(ora_pump_opening(found.utf16).size());
  const int64_t resume = found.start < m_damaged_reach ? found.end : past_opening;
  m_damaged_reach = std::max(m_damaged_reach, found.end);
  return resume;
}

void ora_pump_scanner::note_job_name() {
  try {
    m_job_name = ora_pump_job_name(m_stream);
  } catch (const tk_exception&) {
    // A name the header does not hold readably: the job table is not known.
    m_job_name.clear();
  }
}

std::wstring ora_pump_scanner::catalogue_name_of(const std::wstring& name,
                                                 const std::wstring& owner) const {
  const std::wstring full_name = owner + L"." + name;
  const ora_dump_file_context::table_map& catalogue = *m_context.m_pmap_tables;
  const auto known = catalogue.find(name);
  const bool other_owner = known != catalogue.end() && known->second.str_full_name != full_name;
  return other_owner || m_reader.get_keep_owner() ? full_name : name;
}

void ora_pump_scanner::note_damaged_block(const block& found, std::string& bytes) {
  // With the opening made whole again the block may name its table; the
  // block then stands as the table's definition, which cannot be read.
  // Else, when the damage lies elsewhere, its text may still name it.
  const std::string_view opening = ora_pump_opening(found.utf16);
  if (bytes.size() > opening.size()) bytes.replace(0, opening.size(), opening);
  const std::string text =
      ora_pump_block::to_utf8(bytes, m_reader.get_char_set(), m_reader.get_ansi_cp());
  ora_dump_parser parser(false, m_reader.get_num2bigint());
  std::wstring name = parser.parse_database_objects(text.data(), text.size());
  std::wstring owner = parser.get_owner();
  const bool table = name.empty() ? table_named_in(text, owner, name)
                                  : parser.get_kind() == ora_dump_parser::kind_table ||
                                        parser.get_kind() == ora_dump_parser::kind_stream_table;
  if (name.empty() || !table) {
    std::string report = tk_format(
        "The metadata block at byte %lld of the dump is damaged and cannot be read: what it "
        "describes (a table, an index or a constraint) is left out.",
        ll(found.start));
    // The name after its owner's, where damage left it, tells the user
    // which object that was. Zero bytes written over the block end its
    // text, and may leave a UTF-16 block's rest out of step: its bytes are
    // looked at without their zeros.
    const std::string letters = without_zeros(bytes);
    const std::string_view object = owned_name_in(letters);
    // The table an index or a constraint is of (its base object), which a
    // table's own block gives its keys too.
    size_t after = 0;
    const size_t base = letters.find("<BASE_OBJ>");
    std::string_view table_name;
    if (base != std::string::npos) table_name = element_text(letters, "NAME", base, after);
    if (table_name.size() > kMaxShownName || table_name == object) table_name = {};
    if (!object.empty())
      report += " It names '" + std::string(object) + "'" +
                (table_name.empty() ? "" : " of table '" + std::string(table_name) + "'") + ".";
    else if (!table_name.empty())
      report += " It names table '" + std::string(table_name) + "'.";
    m_damaged_blocks.push_back(std::move(report));
    return;
  }
  const std::wstring catalogue_name = catalogue_name_of(name, owner);
  tk_log_wmessage(tk_log_user, L"The block at %lld defining table '%s' is damaged", ll(found.start),
                  catalogue_name.c_str());
  table_pos& position = (*m_context.m_pmap_tables)[catalogue_name];
  position.str_full_name = owner + L"." + name;
  position.start_pos = found.start;
  position.end_pos = found.end;
  m_damaged_definitions.insert(catalogue_name);
}

void ora_pump_scanner::record_positions(const block& found, int kind,
                                        const std::wstring& catalogue_name) {
  table_pos& table = (*m_context.m_pmap_tables)[catalogue_name];
  const bool stream_table = kind == ora_dump_parser::kind_stream_table;
  const char* mine = stream_table ? "strmtable_t" : "table_t";
  const char* other = stream_table ? "table_t" : "strmtable_t";
  // The block with the larger span describes the table; on a tie the first.
  // A damaged definition stays the table's: no other block stands for it.
  if (m_damaged_definitions.count(catalogue_name) != 0) {
    tk_log_message(tk_log_user, "%s does not replace a damaged definition", mine);
  } else if (table.start_pos != 0 && table.end_pos - table.start_pos >= found.end - found.start) {
    tk_log_message(tk_log_user, "%s is NOT overwritten by %s", other, mine);
  } else {
    if (table.start_pos != 0) tk_log_message(tk_log_user, "%s is overwritten by %s", other, mine);
    table.start_pos = found.start;
    table.end_pos = found.end;
    tk_log_message(tk_log_trace, ">> start_pos=%lld, end_pos=%lld", ll(found.start), ll(found.end));
  }
  if (!stream_table && !table.v_data_start_pos.empty()) {
    tk_log_message(tk_log_trace, "Table data has been found, nothing to do");
    return;
  }
  int64_t where = 0;
  const int stop = first_data_byte(found.end, where);
  if (!is_stop_byte(stop)) return;
  tk_log_message(tk_log_detail, "Got stop-symbol: '%c'", stop);
  table.v_data_start_pos.push_back(found.start);
  tk_log_message(tk_log_trace, "Got v_data_start_pos=%lld", ll(found.start));
  if (!stream_table) return;
  // A TABLE_T block is followed by the next metadata record, never by
  // rows: only a STRMTABLE_T block gives the rows' start.
  table.v_data_end_pos.push_back(where);
  tk_log_message(tk_log_trace, "Got v_data_end_pos=%lld", ll(where));
  m_previous = catalogue_name;
  m_has_previous = true;
}

void ora_pump_scanner::note_trailers(int64_t base, const char* data, size_t got) {
  // Blocks are whole sectors; a size that is none is damage to the header.
  if (m_block_size < kSector || m_block_size % kSector != 0) return;
  const int64_t end = base + static_cast<int64_t>(got);
  const int64_t size = static_cast<int64_t>(pump_stream_trailer.size());
  for (int64_t at = (base + m_block_size - 1) / m_block_size * m_block_size; at < end;
       at += m_block_size) {
    std::string_view head(data + (at - base), static_cast<size_t>(std::min(size, end - at)));
    // A head split by the chunk's end is read whole where it stands.
    if (head.size() < pump_stream_trailer.size()) {
      read_bytes(at, pump_stream_trailer.size());
      head = m_bytes;
    }
    if (head == pump_stream_trailer) m_trailers.push_back(at);
  }
}

void ora_pump_scanner::report_lost_streams() {
  std::sort(m_found_blocks.begin(), m_found_blocks.end());
  for (size_t i = 1; i < m_trailers.size(); ++i) {
    const int64_t from = m_trailers[i - 1];
    const int64_t to = m_trailers[i];
    // A search that stopped early (at a cut, or on a failure) did not
    // look for the blocks after where it stopped.
    if (to > m_searched_to) break;
    const auto block = std::upper_bound(m_found_blocks.begin(), m_found_blocks.end(), from);
    if (block != m_found_blocks.end() && *block < to) continue;
    std::string report = tk_format(
        "The bytes from byte %lld to byte %lld of the dump are a stream of rows whose metadata "
        "block cannot be found: the dump is damaged there, and those rows are left out.",
        ll(from), ll(to));
    // What damage left of the block may still name its table.
    read_bytes(from, static_cast<size_t>(std::min(to - from, kNamingLook)));
    const std::string letters = without_zeros(m_bytes);
    const std::string_view object = owned_name_in(letters);
    if (!object.empty()) report += " It names '" + std::string(object) + "'.";
    m_damaged_blocks.push_back(std::move(report));
  }
}

void ora_pump_scanner::note_end_markers(int64_t base, const char* data, size_t got) {
  // A dump has a marker per block; bytes made of markers are not let grow
  // the list without bound.
  constexpr size_t kMostMarkers = size_t{1} << 20;
  if (m_end_markers.size() >= kMostMarkers) return;
  // As the block search looks for "?", this looks for the "/" of
  // "</ROWSET>", which rows seldom hold, and tells a marker around it.
  const std::string_view forms[] = {kEnd, utf16_end()};
  const std::string_view chunk(data, got);
  const int64_t skipped = std::clamp<int64_t>(m_markers_from - base, 0, static_cast<int64_t>(got));
  for (const char* hit = data + skipped; (hit = static_cast<const char*>(std::memchr(
                                              hit, '/', static_cast<size_t>(data + got - hit))));
       ++hit) {
    const auto k = static_cast<size_t>(hit - data);
    for (const std::string_view marker : forms) {
      const size_t slash = marker.rfind('/');
      const int64_t at = base + static_cast<int64_t>(k) - static_cast<int64_t>(slash);
      // Where the marker runs past the chunk, it is read where it stands.
      std::string_view bytes;
      if (k >= slash && k - slash + marker.size() <= got) {
        bytes = chunk.substr(k - slash, marker.size());
      } else if (at >= 0) {
        read_bytes(at, marker.size());
        bytes = m_bytes;
      }
      if (bytes == marker) m_end_markers.emplace_back(at, marker.size());
    }
  }
}

void ora_pump_scanner::report_lost_definitions() {
  static constexpr std::string_view kFullDefinition = "</TABLE_T>";
  const ora_dump_file_context::table_map& catalogue = *m_context.m_pmap_tables;
  const auto defined = [&](const std::wstring& name) {
    const std::wstring owned = L"." + name;
    return std::any_of(catalogue.begin(), catalogue.end(), [&](const auto& entry) {
      return entry.first == name || entry.second.str_full_name.ends_with(owned);
    });
  };
  std::sort(m_found_blocks.begin(), m_found_blocks.end());
  std::sort(m_end_markers.begin(), m_end_markers.end());
  int64_t previous = 0;
  for (const auto& [marker, marker_size] : m_end_markers) {
    const int64_t after = previous;
    previous = marker;
    if (marker > m_searched_to) break;
    const auto block = std::lower_bound(m_found_blocks.begin(), m_found_blocks.end(), after);
    if (block != m_found_blocks.end() && *block < marker) continue;
    // No block is larger.
    const int64_t from = std::max(after, marker - max_block);
    read_bytes(from, static_cast<size_t>(marker - from));
    std::string letters = without_zeros(m_bytes);
    while (!letters.empty() && (letters.back() == '\n' || letters.back() == ' '))
      letters.pop_back();
    if (!std::string_view(letters).ends_with(kFullDefinition)) continue;
    const std::string_view object = owned_name_in(letters);
    std::wstring name;
    try {
      name = tk_utf8_to_ucs2(std::string(object));
    } catch (const tk_exception&) {
      continue;
    }
    // A copy of a block's end, or a table another block defines.
    if (name.empty() || defined(name)) continue;
    m_damaged_blocks.push_back(tk_format(
        "Table '%s' is left out: its definition, which ends at byte %lld of the dump, is damaged "
        "at its opening and cannot be read.",
        std::string(object).c_str(), ll(marker + static_cast<int64_t>(marker_size))));
  }
}

int ora_pump_scanner::first_data_byte(int64_t position, int64_t& where) {
  m_stream.clear();
  safe_seekg(m_stream, position);
  // Zero padding runs to the next block boundary; memchr-free but bounded
  // by the dump.
  for (int c = m_stream.get(); c != std::char_traits<char>::eof(); c = m_stream.get()) {
    if (c != 0) {
      where = static_cast<int64_t>(m_stream.tellg()) - 1;
      return c;
    }
  }
  return -1;
}

void ora_pump_scanner::drop_damaged_owners() {
  ora_dump_file_context::table_map& catalogue = *m_context.m_pmap_tables;
  // Full name -> catalogue name of the tables whose blocks were read.
  std::map<std::wstring, std::wstring> by_full_name;
  // Owner -> the blocks that name it.
  std::map<std::wstring, size_t> owner_blocks;
  for (const auto& [name, blocks] : m_blocks) {
    const std::wstring& full_name = catalogue[name].str_full_name;
    by_full_name[full_name] = name;
    owner_blocks[full_name.substr(0, full_name.find(L'.'))] += blocks.size();
  }
  std::vector<std::wstring> damaged;
  for (const auto& [full_name, name] : by_full_name) {
    const size_t dot = full_name.find(L'.');
    // A block before rows keeps them: they are converted, under the name
    // the block gives, and the job table tells they are not where it says.
    if (dot == std::wstring::npos || owner_blocks[full_name.substr(0, dot)] != 1 ||
        !catalogue[name].v_data_end_pos.empty())
      continue;
    // The same table under an owner one byte away that other blocks name
    // too: the owner's name in this block is damaged.
    for (const auto& [other, other_name] : by_full_name) {
      if (!ora_one_character_apart(other, full_name) ||
          other.compare(dot, std::wstring::npos, full_name, dot, std::wstring::npos) != 0 ||
          owner_blocks[other.substr(0, dot)] < 2)
        continue;
      m_damaged_blocks.push_back(tk_wformat(
          L"The metadata block at byte %lld of the dump is damaged: it gives table '%s' the "
          L"owner '%s' instead of '%s', and what it describes of the table (its columns, keys "
          L"or indexes) is left out.",
          ll(m_blocks[name].front()), full_name.substr(dot + 1).c_str(),
          full_name.substr(0, dot).c_str(), other.substr(0, dot).c_str()));
      damaged.push_back(name);
      break;
    }
  }
  for (const std::wstring& name : damaged) catalogue.erase(name);
}

void ora_pump_scanner::finish() {
  drop_damaged_owners();
  report_lost_streams();
  report_lost_definitions();
  if (m_has_previous) {
    table_pos& previous = (*m_context.m_pmap_tables)[m_previous];
    if (!previous.v_data_end_pos.empty() &&
        previous.v_data_end_pos_for_progress.size() < previous.v_data_start_pos.size())
      previous.v_data_end_pos_for_progress.push_back(previous.v_data_end_pos.back());
  }
  m_stream.clear();
}
