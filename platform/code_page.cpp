// Code pages through iconv, with our own table for code page 720.
#include "platform/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "platform/last_error.h"
#include "platform/utf.h"

namespace platform {

namespace {

constexpr wchar_t kReplacement = 0xFFFD;
constexpr int kCodePage720 = 720;
constexpr int kCodePage1252 = 1252;

// glibc's "WCHAR_T" is its internal UCS-4 in native byte order: exactly
// what std::wstring holds.
const char kWideName[] = "WCHAR_T";

struct page_entry {
  int code_page;
  const char* iconv_name;  // null: handled without iconv
  bool ascii_compatible;   // bytes below 0x80 are ASCII, both ways
  char default_char;       // written for characters the page lacks
};

// Sorted by code page for the binary search.
constexpr page_entry kPages[] = {
    {437, "CP437", true, '?'},
    {kCodePage720, nullptr, true, '?'},
    {775, "CP775", true, '?'},
    {850, "CP850", true, '?'},
    {851, "CP851", true, '?'},
    {852, "CP852", true, '?'},
    {855, "CP855", true, '?'},
    {857, "CP857", true, '?'},
    {858, "CP858", true, '?'},
    {860, "CP860", true, '?'},
    {861, "CP861", true, '?'},
    {862, "CP862", true, '?'},
    {863, "CP863", true, '?'},
    {865, "CP865", true, '?'},
    {866, "CP866", true, '?'},
    {869, "CP869", true, '?'},
    {874, "CP874", true, '?'},
    {932, "CP932", true, '?'},
    // GBK and Unified Hangul Code, the Windows forms of GB2312 and KS C 5601.
    {936, "CP936", true, '?'},
    {949, "CP949", true, '?'},
    {950, "CP950", true, '?'},
    {1250, "CP1250", true, '?'},
    {1251, "CP1251", true, '?'},
    {kCodePage1252, "CP1252", true, '?'},
    {1253, "CP1253", true, '?'},
    {1254, "CP1254", true, '?'},
    {1255, "CP1255", true, '?'},
    {1256, "CP1256", true, '?'},
    {1257, "CP1257", true, '?'},
    {1258, "CP1258", true, '?'},
    {10000, "MACINTOSH", true, '?'},
    {20127, "ASCII", true, '?'},
    // EBCDIC: its "?" is 0x6F.
    {20277, "IBM277", false, '\x6F'},
    {20866, "KOI8-R", true, '?'},
    {20932, "EUCJP-MS", true, '?'},
    {21866, "KOI8-U", true, '?'},
    {28591, "ISO-8859-1", true, '?'},
    {28592, "ISO-8859-2", true, '?'},
    {28593, "ISO-8859-3", true, '?'},
    {28594, "ISO-8859-4", true, '?'},
    {28595, "ISO-8859-5", true, '?'},
    {28596, "ISO-8859-6", true, '?'},
    {28597, "ISO-8859-7", true, '?'},
    {28598, "ISO-8859-8", true, '?'},
    {28599, "ISO-8859-9", true, '?'},
    {28603, "ISO-8859-13", true, '?'},
    {28605, "ISO-8859-15", true, '?'},
    // Logical order is all iconv knows; 28598 and 38598 differ only in how
    // Windows displays them.
    {38598, "ISO-8859-8", true, '?'},
    {51949, "EUC-KR", true, '?'},
    {54936, "GB18030", true, '?'},
    {cp_utf8, nullptr, true, '?'},
};

std::atomic<int> g_ansi_code_page{cp_utf8};

bool is_alias(int code_page) {
  return code_page == cp_acp || code_page == -1 || code_page == cp_oemcp ||
         code_page == cp_thread_acp;
}

const page_entry* find_page(int code_page) {
  // Text is decoded value by value, nearly always in one code page: the
  // last page found is tried before the search.
  static std::atomic<const page_entry*> last{nullptr};
  const page_entry* recent = last.load(std::memory_order_relaxed);
  if (recent != nullptr && recent->code_page == code_page) return recent;
  const auto* end = std::end(kPages);
  const auto* it =
      std::lower_bound(std::begin(kPages), end, code_page,
                       [](const page_entry& entry, int value) { return entry.code_page < value; });
  if (it == end || it->code_page != code_page) return nullptr;
  last.store(it, std::memory_order_relaxed);
  return it;
}

// Windows decodes these five bytes that code page 1252 leaves unassigned to
// the C1 controls of the same value, and encodes them back; glibc rejects
// them.
bool is_1252_hole(uint32_t value) {
  return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

template <class Text>
bool is_ascii(const Text& text) {
  return std::all_of(text.begin(), text.end(), [](auto c) {
    return static_cast<uint32_t>(static_cast<std::make_unsigned_t<decltype(c)>>(c)) < 0x80;
  });
}

// iconv descriptors, reused across calls. A descriptor is taken out of the
// pool for the duration of one conversion, so no two threads ever share one.
class descriptor_pool {
 public:
  // (code page, decoding?) -> idle descriptors
  using key = std::pair<int, bool>;

  iconv_t take(const key& which, const char* to, const char* from) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      auto& idle = m_idle[which];
      if (!idle.empty()) {
        iconv_t cd = idle.back();
        idle.pop_back();
        return cd;
      }
    }
    return iconv_open(to, from);
  }

  void give_back(const key& which, iconv_t cd) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_idle[which].push_back(cd);
  }

 private:
  std::mutex m_mutex;
  std::map<key, std::vector<iconv_t>> m_idle;
};

descriptor_pool& pool() {
  // Never destroyed: conversions may still run while statics are torn down.
  static auto* instance = new descriptor_pool;
  return *instance;
}

// One descriptor for one conversion, returned to the pool afterwards.
class descriptor_lease {
 public:
  descriptor_lease(const page_entry& page, bool decoding)
      : m_key(page.code_page, decoding),
        m_cd(decoding ? pool().take(m_key, kWideName, page.iconv_name)
                      : pool().take(m_key, page.iconv_name, kWideName)) {
    // A descriptor left in a shift state by an earlier conversion starts
    // afresh.
    if (valid()) iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
  }
  ~descriptor_lease() {
    if (valid()) pool().give_back(m_key, m_cd);
  }
  descriptor_lease(const descriptor_lease&) = delete;
  descriptor_lease& operator=(const descriptor_lease&) = delete;

  bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return m_cd; }

 private:
  descriptor_pool::key m_key;
  iconv_t m_cd;
};

// An output buffer for iconv over a std::string or std::wstring: grows on
// demand and keeps what has been written.
template <class Text>
class output_buffer {
 public:
  using unit = typename Text::value_type;

  output_buffer(Text& out, size_t expected) : m_out(out) {
    m_out.clear();
    m_out.resize(std::max<size_t>(expected, 16));
  }

  // Makes room for at least minimum more units.
  void reserve(size_t minimum) {
    while (m_out.size() - m_used < minimum) grow();
  }
  // Enlarges the room, whatever it is now.
  void grow() { m_out.resize(m_out.size() * 2 + 16); }

  char* cursor() { return reinterpret_cast<char*>(m_out.data() + m_used); }
  size_t room_bytes() const { return (m_out.size() - m_used) * sizeof(unit); }
  void advance_to(const char* cursor) {
    m_used =
        static_cast<size_t>(cursor - reinterpret_cast<const char*>(m_out.data())) / sizeof(unit);
  }

  void append(unit value) {
    reserve(1);
    m_out[m_used++] = value;
  }

  void finish() { m_out.resize(m_used); }

 private:
  Text& m_out;
  size_t m_used = 0;
};

// Emits whatever the converter holds back (a base letter waiting for a
// combining mark, a shift back to the initial state).
template <class Text>
void flush_state(iconv_t cd, output_buffer<Text>& out) {
  for (;;) {
    out.reserve(16);
    char* cursor = out.cursor();
    size_t room = out.room_bytes();
    const size_t result = iconv(cd, nullptr, nullptr, &cursor, &room);
    out.advance_to(cursor);
    if (result != static_cast<size_t>(-1) || errno != E2BIG) return;
    out.grow();
  }
}

// Runs iconv over the whole input, calling on_bad(position) at every byte
// or character it cannot convert; on_bad writes a substitute and returns how
// many input bytes to skip (at least one unit, so conversion always makes
// progress). An incomplete sequence at the end calls on_bad once and ends
// the input.
template <class Text, class OnBad>
void run_iconv(iconv_t cd, const char* input, size_t input_bytes, size_t unit_bytes,
               output_buffer<Text>& out, OnBad on_bad) {
  char* in = const_cast<char*>(input);  // iconv's signature lacks const
  size_t in_left = input_bytes;
  while (in_left > 0) {
    char* cursor = out.cursor();
    size_t room = out.room_bytes();
    const size_t result = iconv(cd, &in, &in_left, &cursor, &room);
    const int error = errno;
    out.advance_to(cursor);
    if (result != static_cast<size_t>(-1)) break;
    if (error == E2BIG) {
      out.grow();
      continue;
    }
    // The substitute must come after what the converter still holds back.
    flush_state(cd, out);
    if (error == EINVAL) {
      on_bad(in, in_left);
      break;
    }
    const size_t skip = std::min(in_left, std::max(unit_bytes, on_bad(in, in_left)));
    in += skip;
    in_left -= skip;
  }
  flush_state(cd, out);
  out.finish();
}

// Widens bytes into out while they are ASCII, eight at a time; false
// (out unspecified) at the first other byte.
bool widen_ascii(std::string_view bytes, std::wstring& out) {
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  out.resize(bytes.size());
  const char* in = bytes.data();
  wchar_t* to = out.data();
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t eight = 0;
    std::memcpy(&eight, in + i, sizeof eight);
    if ((eight & kHighBits) != 0) return false;
    for (size_t k = 0; k < 8; ++k) to[i + k] = static_cast<wchar_t>(in[i + k]);
  }
  for (; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(in[i]);
    if (byte >= 0x80) return false;
    to[i] = static_cast<wchar_t>(byte);
  }
  return true;
}

bool decode_720(std::string_view bytes, std::wstring& out) {
  out.clear();
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += byte < 0x80 ? static_cast<wchar_t>(byte)
                       : static_cast<wchar_t>(detail::code_page_720_high[byte - 0x80]);
  }
  return true;
}

bool encode_720(std::wstring_view text, char default_char, std::string& out) {
  static const auto* reverse = [] {
    auto* map = new std::unordered_map<wchar_t, char>;
    for (int i = 0; i < 128; ++i)
      map->emplace(static_cast<wchar_t>(detail::code_page_720_high[i]),
                   static_cast<char>(0x80 + i));
    return map;
  }();
  out.clear();
  out.reserve(text.size());
  for (wchar_t c : text) {
    if (c >= 0 && c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    const auto it = reverse->find(c);
    out += it != reverse->end() ? it->second : default_char;
  }
  return true;
}

bool fail_unknown() {
  set_last_error(EINVAL);
  return false;
}

}  // namespace

int ansi_code_page() { return g_ansi_code_page.load(std::memory_order_relaxed); }

void set_ansi_code_page(int code_page) {
  g_ansi_code_page.store(is_alias(code_page) ? cp_utf8 : code_page, std::memory_order_relaxed);
}

int resolve_code_page(int code_page) { return is_alias(code_page) ? ansi_code_page() : code_page; }

bool is_known_code_page(int code_page) {
  return find_page(resolve_code_page(code_page)) != nullptr;
}

bool decodes_ascii_unchanged(int code_page) {
  const page_entry* page = find_page(resolve_code_page(code_page));
  return page != nullptr && page->ascii_compatible;
}

std::vector<int> known_code_pages() {
  std::vector<int> pages;
  for (const auto& entry : kPages) pages.push_back(entry.code_page);
  return pages;
}

bool decode_code_page(int code_page, std::string_view bytes, std::wstring& out) {
  const page_entry* page = find_page(resolve_code_page(code_page));
  if (page == nullptr) return fail_unknown();
  if (page->code_page == cp_utf8) {
    out = utf8_to_wide(bytes);
    return true;
  }
  if (page->ascii_compatible) {
    // Widened in out's own memory, checking as it goes; any other byte
    // takes the converter below, which rewrites out.
    if (widen_ascii(bytes, out)) return true;
  }
  if (page->code_page == kCodePage720) return decode_720(bytes, out);

  descriptor_lease cd(*page, true);
  if (!cd.valid()) return fail_unknown();
  output_buffer<std::wstring> buffer(out, bytes.size());
  const bool is_1252 = page->code_page == kCodePage1252;
  run_iconv(cd.get(), bytes.data(), bytes.size(), 1, buffer, [&](const char* at, size_t) -> size_t {
    const auto byte = static_cast<unsigned char>(*at);
    buffer.append(is_1252 && is_1252_hole(byte) ? static_cast<wchar_t>(byte) : kReplacement);
    return 1;
  });
  return true;
}

bool encode_code_page(int code_page, std::wstring_view text, std::string& out) {
  const page_entry* page = find_page(resolve_code_page(code_page));
  if (page == nullptr) return fail_unknown();
  if (page->code_page == cp_utf8) {
    out = wide_to_utf8(text);
    return true;
  }
  if (page->ascii_compatible && is_ascii(text)) {
    out.assign(text.begin(), text.end());
    return true;
  }
  if (page->code_page == kCodePage720) return encode_720(text, page->default_char, out);

  descriptor_lease cd(*page, false);
  if (!cd.valid()) return fail_unknown();
  output_buffer<std::string> buffer(out, text.size() + text.size() / 2);
  const bool is_1252 = page->code_page == kCodePage1252;
  run_iconv(cd.get(), reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t),
            sizeof(wchar_t), buffer, [&](const char* at, size_t left) -> size_t {
              wchar_t c = kReplacement;
              if (left >= sizeof(wchar_t)) std::memcpy(&c, at, sizeof c);
              const auto value = static_cast<uint32_t>(c);
              buffer.append(is_1252 && is_1252_hole(value) ? static_cast<char>(value)
                                                           : page->default_char);
              return sizeof(wchar_t);
            });
  return true;
}

}  // namespace platform
