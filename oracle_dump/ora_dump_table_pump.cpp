// Opening a Data Pump dump table: its columns, keys and indexes from its
// XML metadata block, and its row blocks from the catalogue.
#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "TK/tk_exception.h"
#include "TK/tk_format.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "oracle_dump/ora_dump_file.h"
#include "oracle_dump/ora_dump_parser.h"
#include "oracle_dump/ora_dump_pump_reader_th.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_dump_table.h"
#include "oracle_dump/ora_pump_block.h"
#include "oracle_dump/ora_pump_job_table.h"

namespace {

long long ll(int64_t value) { return static_cast<long long>(value); }

}  // namespace

bool ora_dump_table::_init1(const table_pos& position) {
  tk_log_message(tk_log_detail, "ora_dump_table::_init1( %d )",
                 static_cast<int>(position.v_data_start_pos.size()));
  m_datapump = true;
  m_job_rows = position.job_rows;
  m_partitions.clear();
  if (!position.v_data_start_pos.empty()) {
    m_start_pos = position.v_data_start_pos.front();
    if (position.v_data_end_pos_for_progress.empty())
      tk_log_message(tk_log_trace, "v_data_end_pos_for_progress.size() == 0");
    m_end_pos = position.v_data_end_pos_for_progress.empty()
                    ? position.end_pos
                    : position.v_data_end_pos_for_progress.front();
    tk_log_message(tk_log_detail, ">>> m_start_pos=%lld, m_end_pos=%lld", ll(m_start_pos),
                   ll(m_end_pos));
    // A row block is read from its first row, straight; a block without
    // a recorded first row has none to read.
    for (size_t i = 0; i < position.v_data_start_pos.size(); ++i) {
      if (i >= position.v_data_end_pos.size()) {
        tk_log_message(tk_log_trace, "No first row for the block at %lld",
                       ll(position.v_data_start_pos[i]));
        continue;
      }
      partition block;
      block.start_pos = position.v_data_end_pos[i];
      block.stream_start = position.v_data_start_pos[i];
      block.skip_blob = m_handler->m_skip_blob_flag != 0;
      m_partitions.push_back(block);
      tk_log_message(tk_log_detail, "m_partitions.push_back(%lld,%lld)",
                     ll(position.v_data_start_pos[i]), ll(block.start_pos));
    }
    set_data_ends(position);
    tk_log_wmessage(tk_log_user, L"XML start pos (stage 2, %s): %lld, end pos : %lld",
                    get_name().c_str(), ll(m_start_pos), ll(m_end_pos));
  } else {
    tk_log_wmessage(tk_log_user, L"Table '%s' has no records", get_name().c_str());
    m_start_pos = position.start_pos;
    m_end_pos = position.end_pos;
  }

  try {
    std::string bytes;
    std::string problem;
    if (!ora_pump_block::extract_xml(*m_stream, position.start_pos, position.end_pos, bytes,
                                     problem)) {
      tk_log_wmessage(tk_log_user, L"The XML block of table '%s' is damaged: %s",
                      get_name().c_str(), tk_utf8_to_ucs2(problem).c_str());
      return false;
    }
    const ora_dump_reader& reader = m_handler->reader();
    const std::string text =
        ora_pump_block::to_utf8(bytes, reader.get_char_set(), reader.get_ansi_cp());
    xml_platform platform;
    ora_dump_parser parser(m_store_native_type, reader.get_num2bigint());
    const bool complete = parser.parse_table_description(text.data(), text.size(), this, nullptr);
    m_pump_columns = parser.release_columns();
    // Some columns, or all, would be missing: the table is not read at all.
    if (!complete) {
      tk_log_wmessage(tk_log_user, L"The XML block of table '%s' cannot be parsed",
                      get_name().c_str());
      return false;
    }
    if (m_file != nullptr) m_file->add_table_relationships(get_name(), parser.get_relationships());
    // The global index map is keyed by owner and bare table name, whatever
    // name the catalogue gave the table. They are the catalogue's: a block
    // taken from a misnamed table names the table otherwise.
    if (m_file != nullptr && m_file->get_indices() != nullptr) {
      tk_log_message(tk_log_detail, "ora_dump_table::_init1 - loading indexes");
      const std::wstring& full_name = position.str_full_name;
      const size_t dot = full_name.find(L'.');
      const ora_index_key key =
          dot == std::wstring::npos
              ? ora_index_key(parser.get_owner(), parser.get_name())
              : ora_index_key(full_name.substr(0, dot), full_name.substr(dot + 1));
      const auto found = m_file->get_indices()->find(key);
      if (found != m_file->get_indices()->end())
        for (const udb_index& index : found->second) m_indexes.push_back(index);
    }
  } catch (const tk_exception&) {
    m_stream->clear();
    tk_log_message(tk_log_user, "The exception occured during a tableinitialization.");
    return false;
  } catch (const std::runtime_error&) {
    // A stream or system failure of the library: the table cannot be read.
    m_stream->clear();
    tk_log_message(tk_log_user, "The exception occured during a tableinitialization.\n");
    return false;
  } catch (const std::logic_error&) {
    // A text cut where it should not be (out of range, too long).
    m_stream->clear();
    tk_log_message(tk_log_user, "The exception occured during a tableinitialization.\n");
    return false;
  }
  reset();
  return true;
}

std::vector<int64_t> ora_dump_table::row_block_starts(const table_pos& position) const {
  // A block that rows follow starts a table's rows, and so ends the rows
  // before it. Only the blocks that have a first row count: a metadata
  // document can also stand inside a table's data, as a LOB value of the
  // export's own job table.
  std::vector<int64_t> starts;
  const auto add = [&starts](const table_pos& table) {
    const size_t with_rows = std::min(table.v_data_start_pos.size(), table.v_data_end_pos.size());
    starts.insert(starts.end(), table.v_data_start_pos.end() - static_cast<ptrdiff_t>(with_rows),
                  table.v_data_start_pos.end());
  };
  add(position);
  if (m_file != nullptr && m_file->get_catalogue() != nullptr)
    for (const auto& [name, table] : *m_file->get_catalogue()) add(table);
  std::sort(starts.begin(), starts.end());
  return starts;
}

void ora_dump_table::set_data_ends(const table_pos& position) {
  // This dump's length: the reader's belongs to the dump opened last.
  m_stream->clear();
  const std::streampos here = m_stream->tellg();
  m_stream->seekg(0, std::ios_base::end);
  const int64_t length = static_cast<int64_t>(m_stream->tellg());
  m_stream->clear();
  safe_seekg(*m_stream, here);
  const std::vector<int64_t> row_blocks = row_block_starts(position);
  // The catalogue notes a position inside the chunk header of each
  // metadata block after a table's rows; the header starts 3 bytes before
  // it (4 for a UTF-16 block).
  std::vector<int64_t> noted;
  for (const int64_t entry : position.v_data_end_pos_for_progress) {
    if (entry <= 0 || entry >= length) continue;
    char text[2] = {0, 0};
    m_stream->clear();
    safe_seekg(*m_stream, entry + 1);
    m_stream->read(text, 2);
    m_stream->clear();
    int64_t header = 0;
    if (text[0] == '<' && text[1] == '?')
      header = 3;
    else if (text[0] == '<' && text[1] == '\0')
      header = 4;
    noted.push_back(entry - header);
  }
  std::sort(noted.begin(), noted.end());
  for (partition& block : m_partitions) {
    const auto next = std::upper_bound(row_blocks.begin(), row_blocks.end(), block.start_pos);
    block.data_end = next != row_blocks.end() ? *next : length;
    for (const int64_t start : noted)
      if (start > block.start_pos && start < block.data_end) block.block_starts.push_back(start);
    tk_log_message(tk_log_detail, "Rows from %lld end at %lld", ll(block.start_pos),
                   ll(block.data_end));
  }
}

void ora_dump_table::apply_pump_partition(const partition& block) {
  if (auto* pump = dynamic_cast<ora_dump_pump_reader_th*>(m_handler)) {
    pump->set_data_end(block.data_end);
    pump->set_block_starts(block.block_starts);
    pump->set_stream_start(block.stream_start);
    pump->forget_columns();
  }
}

void ora_dump_table::check_rows_complete() const {
  auto* const pump = dynamic_cast<ora_dump_pump_reader_th*>(m_handler);
  const int64_t cut_at = pump != nullptr ? pump->take_rows_cut_at() : -1;
  if (m_job_rows < 0) {
    // The job table's rows are its bookkeeping, read as far as they go.
    if (cut_at < 0 || (m_file != nullptr && m_file->is_job_table(get_name()))) return;
    throw tk_exception(
        tk_wformat(L"Table '%s': its rows end at byte %lld in bytes that are neither a row nor "
                   L"the padding of their block: the dump is damaged there, and the rows after "
                   L"it are lost.",
                   get_name().c_str(), ll(cut_at)),
        tk_continuable);
  }
  const int64_t read = static_cast<int64_t>(m_row_count) - static_cast<int64_t>(m_first_count) + 1;
  if (read >= m_job_rows) return;
  throw tk_exception(tk_wformat(L"Table '%s' holds %s rows in the dump's job table but only %s "
                                L"could be read.",
                                get_name().c_str(), ora_pump_count_text(m_job_rows).c_str(),
                                ora_pump_count_text(read).c_str()),
                     tk_continuable);
}
