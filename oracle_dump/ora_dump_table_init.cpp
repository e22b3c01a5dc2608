// Opening a classic dump table: its columns from the CREATE TABLE line, its
// row blocks from the INSERT statements, then its keys and indexes.
//
// Statement lines are read whole, up to their line feed and at most
// kMaxLine bytes, and searched in memory: no search runs on into the row
// bytes that follow a line.
#include <exception>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "oracle_dump/ora_dump_file.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_dump_table.h"
#include "oracle_dump/ora_table_desc.h"

namespace {

constexpr size_t kMaxLine = size_t{1} << 20;
constexpr std::string_view kValues = "VALUES (";

long long ll(int64_t value) { return static_cast<long long>(value); }

// The bytes from position up to and including the next line feed; false
// when there is none within kMaxLine bytes.
bool read_line(std::istream& stream, int64_t position, std::string& line) {
  line.clear();
  stream.clear();
  safe_seekg(stream, position);
  std::streambuf* buffer = stream.rdbuf();
  while (line.size() < kMaxLine) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) return false;
    line += static_cast<char>(c);
    if (c == '\n') return true;
  }
  return false;
}

bool is_separator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\0';
}

// The position just after the first whole word "TABLE", or npos.
size_t after_table_word(const std::string& line) {
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && is_separator(line[at])) ++at;
    const size_t start = at;
    while (at < line.size() && !is_separator(line[at])) ++at;
    if (std::string_view(line).substr(start, at - start) == "TABLE") return at;
  }
  return std::string::npos;
}

}  // namespace

bool ora_dump_table::_init2(const table_pos& position) {
  tk_log_message(tk_log_trace, "ora_dump_table::_init2");
  m_start_pos = position.start_pos;
  m_end_pos = position.end_pos;
  tk_log_message(tk_log_detail, "m_start_pos=%lld, m_end_pos=%lld", ll(m_start_pos), ll(m_end_pos));
  m_desc = std::make_unique<ora_table_desc>(*this, dump_reader(), m_store_native_type);
  bool result = false;
  try {
    // Whatever ends the read early leaves the shared stream usable and no
    // half-read partitions behind; the user's Abort and the end of the
    // process go on from here untouched.
    struct reset_on_unwind {
      ora_dump_table& table;
      const int pending = std::uncaught_exceptions();
      ~reset_on_unwind() {
        if (std::uncaught_exceptions() == pending) return;
        table.m_stream->clear();
        table.m_partitions.clear();
      }
    } reset{*this};
    std::string line;
    tk_log_message(tk_log_trace, "Reading table. Start pos: %lld", ll(m_start_pos));
    const bool line_read = read_line(*m_stream, m_start_pos, line);
    if (line_read) {
      const size_t word_end = after_table_word(line);
      const size_t paren = word_end == std::string::npos ? word_end : line.find('(', word_end);
      if (paren != std::string::npos) {
        try {
          result = m_desc->process_table_desc(line.substr(paren));
        } catch (const tk_exception&) {
          if (m_desc->failed_item().empty()) throw;
          throw tk_exception(
              L"Table '" + get_name() + L"' and its rows are left out: the column definition " +
                  m_desc->failed_item() + L" of its CREATE TABLE statement at byte " +
                  std::to_wstring(m_start_pos) + L" cannot be read.",
              tk_continuable);
        }
      }
    }
    m_lst_records.clear();
    if (!result) {
      tk_log_message(tk_log_trace, "process_table_desc FAILED");
      if (!line_read) return false;
      throw tk_exception(L"Table '" + get_name() +
                             L"' and its rows are left out: its CREATE TABLE statement at byte " +
                             std::to_wstring(m_start_pos) + L" cannot be read.",
                         tk_continuable);
    }
    if (!read_partitions(position)) return false;
    m_stream->clear();
  } catch (const tk_exception&) {
    tk_log_message(tk_log_user, "The exception occured during a tableinitialization.\n");
    throw;
  } catch (const std::runtime_error&) {
    // A stream or system failure of the library: the table cannot be read.
    tk_log_message(tk_log_user, "The exception occured during a table initialization.");
    return false;
  } catch (const std::logic_error&) {
    // A text cut where it should not be (out of range, too long).
    tk_log_message(tk_log_user, "The exception occured during a table initialization.");
    return false;
  }
  load_global_indexes();
  add_body_keys();
  parse_indexes(position.index_poses);
  parse_alters(position.alters);
  drop_unfilled_index_places();
  m_stream->clear();
  m_current = m_lst_records.size();
  return true;
}

bool ora_dump_table::read_partitions(const table_pos& position) {
  std::string line;
  std::string column_text;
  bool has_column_text = false;
  m_handler->forget_description_faults();
  m_definition_faults.clear();
  m_unnamed_column_told = false;
  for (const int64_t insert : position.v_data_start_pos) {
    tk_log_message(tk_log_detail, "Right before safe_seekg(%lld)", ll(insert));
    if (!read_line(*m_stream, insert, line)) {
      // An INSERT whose line never ends has no rows to read.
      tk_log_message(tk_log_trace, "No line feed after INSERT at %lld", ll(insert));
      continue;
    }
    const size_t into = line.find("INTO");
    if (into == std::string::npos) {
      tk_log_message(tk_log_trace, "FAILED to seek 'INTO' token");
      return false;
    }
    const size_t open = line.find('(', into + 4);
    if (open == std::string::npos) {
      tk_log_message(tk_log_trace, "FAILED to seek '(' pattern");
      return false;
    }
    const size_t start_fields = open + 1;
    const size_t values = line.find(kValues, start_fields);
    if (values == std::string::npos) {
      tk_log_message(tk_log_trace, "FAILED to seek 'VALUES' token");
      return false;
    }
    const size_t end_fields = values + kValues.size();
    if (end_fields - start_fields > 10) {
      column_text = line.substr(start_fields, end_fields - start_fields - 9);
      has_column_text = true;
      tk_log_message(tk_log_detail, "Fields '%s' found at position %lld", column_text.c_str(),
                     ll(insert + static_cast<int64_t>(start_fields)));
    }
    const int64_t data = insert + static_cast<int64_t>(line.size());
    tk_log_message(tk_log_detail, "Moving at streampos_delim=%lld", ll(data));
    // The descriptors follow the INSERT's column order.
    m_handler->m_arr_fields =
        has_column_text ? ora_table_desc::get_fields_names(dump_reader(), column_text.c_str())
                        : std::vector<std::wstring>();
    check_unnamed_columns(insert);
    m_applied_partition = SIZE_MAX;
    m_handler->forget_field_slots();
    m_handler->skip_field_description(*m_stream, m_schema);
    if (m_handler->check_for_eof(*m_stream)) {
      tk_log_message(tk_log_trace, ">> EndOfTable <<");
      check_rowless_insert(position, insert, line);
      continue;
    }
    partition block;
    block.start_pos = static_cast<int64_t>(m_stream->tellg());
    block.skip_blob = m_handler->m_skip_blob_flag != 0;
    block.names = ora_table_desc::get_fields_names(dump_reader(),
                                                   has_column_text ? column_text.c_str() : nullptr);
    if (m_partitions.empty()) {
      m_lst_records.clear();
      m_lst_records.push_back(row_start{block.start_pos, 0});
      m_start_pos = block.start_pos;
      tk_log_message(tk_log_detail, "m_lst_records.push_back(%lld)", ll(block.start_pos));
    }
    tk_log_message(tk_log_detail, "m_partitions.push_back(%lld)", ll(block.start_pos));
    m_partitions.push_back(std::move(block));
  }
  for (const std::string& fault : m_handler->description_faults())
    m_definition_faults.push_back("Table '" + tk_ucs2_to_utf8(get_name()) + "': " + fault);
  return true;
}

void ora_dump_table::load_global_indexes() {
  if (m_file == nullptr) return;
  const auto* indices = m_file->get_indices();
  if (indices == nullptr || indices->empty()) return;
  tk_log_message(tk_log_trace, "Load indexes from m_pmap_indices");
  const auto found = indices->find(ora_index_key(std::wstring(), get_name()));
  if (found == indices->end()) {
    tk_log_wmessage(tk_log_trace, L"Indexes for table '%s' are not found", get_name().c_str());
    return;
  }
  m_indexes = found->second;
  tk_log_message(tk_log_trace, "indexes.size=%d", static_cast<int>(m_indexes.size()));
}

void ora_dump_table::add_body_keys() {
  // The keys written inside CREATE TABLE read as the same clause after
  // ALTER TABLE ... ADD; a foreign key is never among them.
  std::vector<udb_relationship> none;
  for (const std::string& clause : m_desc->key_clauses()) {
    std::istringstream text(clause);
    parse_keys(text, none);
  }
}

void ora_dump_table::apply_partition(size_t index) {
  const partition& block = m_partitions[index];
  tk_log_message(tk_log_trace, "m_current_partition->start_pos=%lld", ll(block.start_pos));
  m_handler->m_skip_blob_flag = block.skip_blob ? 1 : 0;
  m_handler->m_arr_fields = block.names;
  m_handler->forget_field_slots();
  if (m_datapump) apply_pump_partition(block);
  m_applied_partition = index;
}
