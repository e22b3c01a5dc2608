// Rows: ownership of the fields, lookups by name and the row size.
#include "UDB/udb_record.h"

#include <algorithm>
#include <limits>

#include "TK/tk_log.h"
#include "platform/text_compare.h"

udb_record::udb_record(udb_record&& that) noexcept
    : m_fields(std::move(that.m_fields)), m_absent(std::move(that.m_absent)) {
  that.m_fields.clear();
}

udb_record& udb_record::operator=(udb_record&& that) noexcept {
  if (this != &that) {
    reset();
    m_fields = std::move(that.m_fields);
    m_absent = std::move(that.m_absent);
    that.m_fields.clear();
  }
  return *this;
}

udb_record::~udb_record() {
  tk_log_message(tk_log_detail, "udb_record::dtor");
  reset();
}

void udb_record::reset() {
  tk_log_message(tk_log_detail, "udb_record::reset");
  m_fields.clear();
}

void udb_record::add_field(std::unique_ptr<udb_field> field) {
  m_fields.push_back(std::move(field));
}

long udb_record::find_position(const std::wstring& name, bool trace) const {
  for (size_t i = 0; i < size(); ++i) {
    const udb_field* field = m_fields[i].get();
    if (field == nullptr) continue;
    if (trace) tk_log_wmessage(tk_log_detail, L"Processing %s", field->name.c_str());
    if (platform::equal_no_case_locale(field->name, name)) return static_cast<long>(i);
  }
  return -1;
}

bool udb_record::find_field(const std::wstring& name) const {
  tk_log_wmessage(tk_log_detail, L"udb_record::find_field(%s)", name.c_str());
  return find_position(name, true) >= 0;
}

udb_field& udb_record::get_field(const std::wstring& name) {
  tk_log_wmessage(tk_log_detail, L"udb_record::get_field(%s)", name.c_str());
  const long position = find_position(name, false);
  if (position >= 0) {
    tk_log_message(tk_log_detail, "Field found at pos=%d", static_cast<int>(position));
    return *m_fields[static_cast<size_t>(position)];
  }
  if (m_absent == nullptr)
    m_absent = std::make_unique<udb_field>();
  else
    m_absent->clear();
  return *m_absent;
}

const udb_field* udb_record::lookup(const std::wstring& name) const {
  const long position = find_position(name, false);
  return position >= 0 ? m_fields[static_cast<size_t>(position)].get() : nullptr;
}

namespace {

// The fields' sizes summed as get_total_size sums them.
template <typename Fields>
uint32_t total_size(const Fields& fields) {
  tk_log_message(tk_log_detail, "udb_record::get_total_size");
  constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
  uint64_t total = 0;
  size_t i = 0;
  for (const udb_field* field : fields) {
    const int position = static_cast<int>(i++);
    if (field == nullptr) {
      tk_log_message(tk_log_user, "Incorrect field #%d", position);
      continue;
    }
    // Several large values could pass 4 GiB; the total saturates instead of
    // wrapping to a small size.
    if (field->get_type() != VT_EMPTY) total = std::min(kMax, total + field->get_size());
    tk_log_message(tk_log_detail, "size=%d", static_cast<int>(total));
    tk_log_message(tk_log_detail, "processed field %d of %d", position,
                   static_cast<int>(fields.size()));
  }
  return static_cast<uint32_t>(total);
}

}  // namespace

uint32_t udb_record::get_total_size() const { return total_size(*this); }

uint32_t udb_total_size(std::span<const udb_field* const> fields) { return total_size(fields); }
