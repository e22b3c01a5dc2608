// Date statistics: per date column, the narrowest MySQL type that every
// value seen so far fits.
#include "convertor/dates_map.h"

#include <iterator>

#include "TK/tk_log.h"
#include "UDB/t_ftd.h"
#include "UDB/udb_field.h"
#include "UDB/udb_record.h"
#include "values/ole_date.h"

namespace {

// Indexed by date_kind, so the order of these texts must match the enum's numbers 0 to 3.
constexpr const wchar_t* kind_texts[] = {L"CHAR(19)", L"DATETIME", L"DATE", L"TIME"};

}  // namespace

const wchar_t* date_kind_text(int32_t kind) {
  // A number outside the table gives CHAR(19), the widest of the four types, rather than a read
  // past the array.
  if (kind < 0 || kind >= static_cast<int32_t>(std::size(kind_texts))) return kind_texts[0];
  return kind_texts[kind];
}

types_map::types_map(const std::wstring& table_name) : m_table_name(table_name) {
  tk_log_wmessage(tk_log_trace, L"types_map::ctor(%s)", table_name.c_str());
}

dates_map::dates_map(const std::wstring& table_name, const std::vector<t_ftd*>& columns,
                     bool only_dates)
    : types_map(table_name) {
  tk_log_message(tk_log_trace, "dates_map::ctor(size=%d)", static_cast<int>(columns.size()));
  for (size_t i = 0; i < columns.size(); ++i) {
    const t_ftd* column = columns[i];
    if (column == nullptr) continue;
    tk_log_message(tk_log_detail, "Field #%d has type %d", static_cast<int>(i),
                   static_cast<int>(column->vartype));
    if (only_dates && column->vartype != VT_DATE) {
      tk_log_message(tk_log_detail, "Field #%d has not a date type", static_cast<int>(i));
      continue;
    }
    tk_log_message(tk_log_detail, "Add map entry for field #%d", static_cast<int>(i));
    // The index is the position in the full column list, so columns passed over don't shift it:
    // with dates at positions 1 and 4, the entries carry 1 and 4. The kind counts only once a
    // value sets seen.
    m_entries.push_back(entry{static_cast<uint32_t>(i), column->name, date_kind_char19,
                              column->vartype == VT_DATE ? 1 : 0, false, false, std::wstring()});
  }
}

// Returns the parser's own type number as the kind, which works only while ole_date's numbers and
// date_kind agree.
int32_t dates_map::kind_of(const std::wstring& text) {
  const ole_date value(text);
  if (!value.is_valid()) return date_kind_char19;
  switch (value.type) {
    case ole_date::date_and_time:
    case ole_date::pure_date:
    case ole_date::pure_time:
      return value.type;
    default:
      return date_kind_char19;
  }
}

// The first value decides; later ones can only widen the verdict: a time
// among dates (or the reverse) needs CHAR(19), a date with a time among
// pure dates needs DATETIME.
void dates_map::classify(entry& item, int32_t kind) {
  if (!item.seen) {
    item.kind = kind;
    item.seen = true;
    return;
  }
  switch (item.kind) {
    // CHAR(19) is final once a value has set it; no later value narrows the column again.
    case date_kind_char19:
      return;
    case date_kind_datetime:
    case date_kind_date:
      if (kind == date_kind_time) {
        tk_log_message(tk_log_detail, "switch to char(19)");
        item.kind = date_kind_char19;
      }
      break;
    case date_kind_time:
      if (kind != date_kind_time) item.kind = date_kind_char19;
      break;
  }
  // Tests the kind as the switch left it. DATE followed by a date with time gives DATETIME, and a
  // time of day after that gives CHAR(19). A pure date in a DATETIME column changes nothing.
  if (item.kind == date_kind_date && kind == date_kind_datetime) {
    tk_log_message(tk_log_detail, "switch to datetime");
    item.kind = date_kind_datetime;
  }
}

// Keeps two cases apart: -1 for no value, which callers skip, and 0 for a text that is no date,
// which they classify.
int32_t dates_map::kind_in(const entry& item, const udb_record& row) {
  if (item.index >= row.size() || row[item.index] == nullptr) return -1;
  const udb_field& field = *row[item.index];
  // A date value is of the kind its text would parse as, without the text.
  if (field.get_type() == VT_DATE && field.date.reads_back_unchanged()) return field.date.type;
  const std::wstring text = field.to_wstring();
  if (text.empty()) return -1;
  return kind_of(text);
}

void dates_map::add_rec_stat(const udb_record* row) {
  tk_log_message(tk_log_detail, "dates_map::add_rec_stat(map size=%d)",
                 static_cast<int>(m_entries.size()));
  if (row == nullptr) return;
  for (entry& item : m_entries) {
    const int32_t kind = kind_in(item, *row);
    if (kind >= 0) classify(item, kind);
  }
}

// Works out the kinds now, so the row itself isn't needed later. Each record queues one kind per
// entry, in entry order, so the entries must not change in number or order while records are held.
void dates_map::hold_rec_stat(uint64_t record, const udb_record* row) {
  if (row == nullptr || m_entries.empty()) return;
  m_held_records.push_back(record);
  for (const entry& item : m_entries)
    m_held_kinds.push_back(static_cast<int8_t>(kind_in(item, *row)));
}

void dates_map::take_rec_stat(uint64_t record) {
  while (!m_held_records.empty() && m_held_records.front() <= record) {
    const bool taken = m_held_records.front() == record;
    m_held_records.pop_front();
    for (entry& item : m_entries) {
      // Popped even for a passed-over record, to keep both queues in step. With two entries and
      // records 5 and 6 held, taking 6 discards the first two kinds and classifies the next two.
      const int32_t kind = m_held_kinds.front();
      m_held_kinds.pop_front();
      if (taken && kind >= 0) classify(item, kind);
    }
  }
}
