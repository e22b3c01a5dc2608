// Comparing each part's header with the first part's.
#include "merge/part_sequence.h"

#include <sstream>

#include "TK/tk_log.h"
#include "merge/merge_errors.h"
#include "merge/progress_dots.h"

part_sequence::part_sequence(dump_kind kind, const std::vector<std::string>& names)
    : m_kind(kind), m_names(names) {}

namespace {

const char* kind_text(dump_kind kind) {
  return kind == dump_kind::classic ? "a classic export" : "a Data Pump export";
}

}  // namespace

void part_sequence::refuse_other_kind(size_t index, const std::string& head,
                                      bool header_read) const {
  std::istringstream stream(head);
  const dump_kind kind = detect_dump_kind(stream);
  if (kind == dump_kind::neither || kind == m_kind) return;
  if (header_read && kind != dump_kind::classic) return;
  throw part_of_other_kind(index + 1, m_names[index], kind_text(kind), m_names[0],
                           kind_text(m_kind));
}

void part_sequence::check(size_t index, part_file& part) {
  if (m_names.size() < 2) return;
  const std::string& name = m_names[index];
  // The first part's header may be longer than a later part's: its own
  // buffer size pads it, and the append reads it from one block.
  const size_t limit = index == 0 ? merge_block_size : header_size(m_kind);
  const std::string head = part.head(limit);
  auto header = read_part_header(m_kind, head.data(), head.size());
  m_heads.push_back(head.substr(0, header_size(m_kind)));
  if (index == 0) {
    m_first = std::move(header);
    if (m_first && m_first->number && *m_first->number != 1)
      throw part_out_of_order(name, *m_first->number, 1);
    return;
  }
  // The append takes a few first parts whose header is too short to
  // read here; with nothing to compare a later part with, it is no dump.
  if (!m_first) throw not_a_dump(m_names[0]);
  // As short as the append would find it, or no header at all.
  if (!header || head.size() < header_size(m_kind)) {
    refuse_other_kind(index, head, false);
    throw not_a_dump(name);
  }
  refuse_other_kind(index, head, true);
  if (const auto field = differing_field(*m_first, *header)) {
    const char* field_name = *field < m_first->identity.size() ? m_first->identity[*field].name
                                                               : header->identity[*field].name;
    throw other_export(index + 1, name, field_text(*header, *field, field_name),
                       field_text(*m_first, *field, field_name));
  }
  if (!header->number) return;
  const unsigned number = *header->number;
  const size_t due = index + 1;
  tk_log_message(tk_log_trace, "Part %u of the export in %s", number, name.c_str());
  if (number >= 1 && number < due) {
    if (m_heads[number - 1] != m_heads[index])
      throw other_export_same_number(index + 1, name, number, m_names[number - 1]);
    throw repeated_part(name, number, m_names[number - 1]);
  }
  if (number != due) throw part_out_of_order(name, number, static_cast<unsigned>(due));
}
