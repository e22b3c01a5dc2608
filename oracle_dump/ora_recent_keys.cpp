// The keys of a table's last rows.
#include "oracle_dump/ora_recent_keys.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "UDB/udb_field.h"

namespace {

// Mixes 64-bit words: a multiply and a shift each, far cheaper than a
// byte at a time for the few words a key holds.
class key_hasher {
 public:
  void add_word(uint64_t word) {
    m_hash = (m_hash ^ word) * 0x9E3779B97F4A7C15ULL;
    m_hash ^= m_hash >> 29;
  }
  void add(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (; size >= 8; bytes += 8, size -= 8) {
      uint64_t word = 0;
      std::memcpy(&word, bytes, 8);
      add_word(word);
    }
    uint64_t last = size;  // the length tells "a" from "a\0"
    for (size_t i = 0; i < size; ++i) last = last << 8 | bytes[i];
    add_word(last);
  }
  template <typename T>
  void add_value(T value) {
    uint64_t word = 0;
    static_assert(sizeof value <= sizeof word);
    std::memcpy(&word, &value, sizeof value);
    add_word(word);
  }
  uint64_t hash() const { return m_hash == 0 ? 1 : m_hash; }

 private:
  uint64_t m_hash = 0x243F6A8885A308D3ULL;
};

// The value's tag and the bytes that tell it; a type's unused bytes (a
// recycled field keeps those of its last value) never count.
void add_value(key_hasher& hasher, const udb_field& field) {
  const VARTYPE type = field.get_type();
  hasher.add_value(type);
  switch (type) {
    case VT_EMPTY:
    case VT_NULL:
      return;
    case VT_BSTR: {
      const std::wstring& text = field.src.bstrVal.str();
      hasher.add(text.data(), text.size() * sizeof(wchar_t));
      return;
    }
    case VT_DECIMAL:
      hasher.add_word(uint64_t{field.src.decVal.scale} << 40 |
                      uint64_t{field.src.decVal.sign} << 32 | field.src.decVal.Hi32);
      hasher.add_word(field.src.decVal.Lo64);
      return;
    case VT_I8:
      hasher.add_value(field.i8);
      return;
    case VT_UI8:
      hasher.add_value(field.ui8);
      return;
    case VT_DATE:
      hasher.add_value(field.date.type);
      hasher.add_value(field.date.microseconds);
      hasher.add(&field.date.src, sizeof field.date.src);
      return;
    case VT_R4:
    case VT_R8:
    case VT_CY:
      hasher.add_value(field.to_double());
      return;
    default:
      break;
  }
  if ((type & VT_ARRAY) != 0 || type == VT_BLOB) {
    const uint8_t* bytes = nullptr;
    std::string holder;
    const size_t size = field.get_bytes(&bytes, holder);
    hasher.add(bytes, size);
    return;
  }
  hasher.add_value(field.to_i8());
}

}  // namespace

int64_t ora_recent_keys::find_or_add(uint64_t hash, int64_t position) {
  // The table is made for the first key: a table never read costs nothing.
  if (m_slots.empty()) m_slots.resize(kSlots);
  slot& place = m_slots[hash & (kSlots - 1)];
  // The first of the rows that share a key keeps the slot.
  if (place.hash == hash) return place.position == position ? -1 : place.position;
  place = slot{hash, position};
  return -1;
}

void ora_recent_keys::clear() { std::fill(m_slots.begin(), m_slots.end(), slot{}); }

uint64_t ora_key_hash(const udb_record& row, const std::vector<size_t>& columns) {
  key_hasher hasher;
  for (const size_t column : columns) add_value(hasher, *row[column]);
  return hasher.hash();
}
