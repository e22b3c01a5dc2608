// The settings key: registry-shaped calls on the platform settings file.
#include "TK/tk_reg_key.h"

#include <cerrno>
#include <string>
#include <string_view>

#include "TK/tk_assert.h"
#include "TK/tk_log.h"
#include "platform/code_page.h"
#include "platform/last_error.h"
#include "platform/utf.h"

namespace {

using platform::settings_value;

/* ---- Names and texts between the callers' pages and the file's UTF-8 ---- */

bool ansi_to_utf8(const char* text, std::string& out) {
  std::wstring wide;
  if (!platform::decode_code_page(platform::cp_acp, text, wide)) return false;
  out = platform::wide_to_utf8(wide);
  return true;
}

// A null name is the key's unnamed value.
bool name_to_utf8(const char* name, std::string& out) {
  if (name == nullptr) {
    out.clear();
    return true;
  }
  return ansi_to_utf8(name, out);
}

std::string name_to_utf8(const wchar_t* name) {
  return name == nullptr ? std::string() : platform::wide_to_utf8(name);
}

/* ---- The bytes a value has for the narrow and the wide calls ---- */

std::string dword_bytes(uint32_t number) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((number >> (8 * i)) & 0xFFu);
  return bytes;
}

// The value as the narrow calls see it, the terminating null included.
bool narrow_data(const settings_value& value, std::string& out) {
  if (value.type == settings_value::kind::dword) {
    out = dword_bytes(value.number);
    return true;
  }
  if (!platform::encode_code_page(platform::cp_acp, platform::utf8_to_wide(value.text), out))
    return false;
  out += '\0';
  return true;
}

// The value as the wide calls see it, the terminating null included, and its
// size in bytes as UTF-16 counts it. A number gives its two 16-bit halves.
std::wstring wide_data(const settings_value& value, uint32_t& bytes) {
  if (value.type == settings_value::kind::dword) {
    bytes = 4;
    return {static_cast<wchar_t>(value.number & 0xFFFFu), static_cast<wchar_t>(value.number >> 16)};
  }
  std::wstring text = platform::utf8_to_wide(value.text);
  const size_t units = platform::utf16_length(text) + 1;
  bytes = units > UINT32_MAX / 2 ? UINT32_MAX : static_cast<uint32_t>(units * 2);
  text += L'\0';
  return text;
}

int trace_type(const settings_value& value) {
  return value.type == settings_value::kind::dword ? tk_reg_dword : tk_reg_sz;
}

void trace_found(int type, uint32_t size) {
  tk_log_message(tk_log_detail, "type=%d, size=%d", type, static_cast<int>(size));
}

// A value as the narrow calls read it: its bytes and its traced type. EBADF
// without a store or for a name the code page cannot take.
int read_narrow(platform::settings_store* store, const char* name, std::string& bytes, int& type) {
  std::string key_name;
  if (store == nullptr || !name_to_utf8(name, key_name)) return EBADF;
  settings_value stored;
  const int error = store->get(key_name, stored);
  if (error != 0) return error;
  type = trace_type(stored);
  return narrow_data(stored, bytes) ? 0 : EINVAL;
}

}  // namespace

tk_reg_key::tk_reg_key() = default;

tk_reg_key::~tk_reg_key() {
  if (!m_key) return;
  const std::string path = m_key->path();
  const int error = close();
  if (error != 0) {
    tk_log_message(tk_log_user, "Cannot save the settings to '%s': %s", path.c_str(),
                   platform::system_error_text(error).c_str());
  }
}

int tk_reg_key::close() {
  if (!m_key) return 0;
  const int error = m_key->close();
  m_key.reset();
  return error;
}

int tk_reg_key::open(tk_hkey root, const char* sub_key, const char* /*key_class*/,
                     uint32_t /*options*/, uint32_t /*access*/, const void* /*security*/,
                     uint32_t* disposition) {
  TK_ASSERT(root != nullptr, "tk_regk", 64);
  if (disposition != nullptr) *disposition = 0;
  std::string path;
  if (root != HKEY_CURRENT_USER || sub_key == nullptr || !ansi_to_utf8(sub_key, path))
    return EINVAL;
  auto key = std::make_unique<platform::settings_store>();
  bool created = false;
  const int error = key->open(path, created);
  if (error != 0) return error;
  if (disposition != nullptr)
    *disposition = created ? tk_reg_created_new_key : tk_reg_opened_existing_key;
  const std::string previous = m_key ? m_key->path() : std::string();
  const int closed = close();
  // Reopening the same key must see what the previous one has just written.
  if (previous == key->path()) {
    const int reloaded = key->open(path, created);
    if (reloaded != 0) return reloaded;
  }
  m_key = std::move(key);
  return closed;
}

int tk_reg_key::get_type(const char* name, int& type) {
  settings_value stored;
  std::string key_name;
  if (name == nullptr) return EINVAL;
  if (!m_key || !name_to_utf8(name, key_name)) return EBADF;
  const int error = m_key->get(key_name, stored);
  if (error == 0) type = trace_type(stored);
  return error;
}

int tk_reg_key::get_value(uint32_t& value, const char* name) {
  TK_ASSERT(name != nullptr, "tk_regk", 98);
  tk_log_message(tk_log_trace, "tk_reg_key::get_value(ulong, %s)", name);
  uint32_t size = 4;
  std::string bytes;
  int type = 0;
  int error = read_narrow(m_key.get(), name, bytes, type);
  if (error == 0) {
    size = static_cast<uint32_t>(bytes.size() > UINT32_MAX ? UINT32_MAX : bytes.size());
    if (bytes.size() > 4) {
      error = ERANGE;
    } else {
      // As the registry copies a short value into the caller's number.
      for (size_t i = 0; i < bytes.size(); ++i) {
        const uint32_t shift = static_cast<uint32_t>(8 * i);
        value = (value & ~(0xFFu << shift)) |
                (static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << shift);
      }
    }
  }
  trace_found(type, size);
  return error;
}

int tk_reg_key::get_value(char* buffer, const char* name, uint32_t* size) {
  TK_ASSERT(size != nullptr, "tk_regk", 115);
  TK_ASSERT(name != nullptr, "tk_regk", 116);
  tk_log_message(tk_log_trace, "tk_reg_key::get_value(LPSTR, %s)", name);
  std::string bytes;
  int type = 0;
  int error = read_narrow(m_key.get(), name, bytes, type);
  if (error == 0) {
    const uint32_t needed =
        static_cast<uint32_t>(bytes.size() > UINT32_MAX ? UINT32_MAX : bytes.size());
    if (buffer != nullptr && needed > *size) {
      error = ERANGE;
    } else if (buffer != nullptr) {
      bytes.copy(buffer, needed);
    }
    *size = needed;
  }
  trace_found(type, *size);
  return error;
}

int tk_reg_key::get_value(wchar_t* buffer, const wchar_t* name, uint32_t* size) {
  TK_ASSERT(size != nullptr, "tk_regk", 132);
  TK_ASSERT(name != nullptr, "tk_regk", 133);
  tk_log_wmessage(tk_log_trace, L"tk_reg_key::get_value(LPWSTR, %s)", name);
  settings_value stored;
  int error = m_key ? m_key->get(name_to_utf8(name), stored) : EBADF;
  int type = 0;
  if (error == 0) {
    type = trace_type(stored);
    uint32_t needed = 0;
    const std::wstring data = wide_data(stored, needed);
    // data holds at most needed / 2 characters, so it fits whenever the
    // size in bytes does.
    if (buffer != nullptr && needed > *size) {
      error = ERANGE;
    } else if (buffer != nullptr) {
      data.copy(buffer, data.size());
    }
    *size = needed;
  }
  trace_found(type, *size);
  return error;
}

int tk_reg_key::set_value(uint32_t value, const char* name) {
  TK_ASSERT(m_key != nullptr, "tk_regk", 149);
  std::string key_name;
  if (!name_to_utf8(name, key_name)) return EINVAL;
  m_key->set(key_name, settings_value{settings_value::kind::dword, value, {}});
  return 0;
}

int tk_reg_key::set_value(const char* text, const char* name) {
  TK_ASSERT(text != nullptr, "tk_regk", 156);
  TK_ASSERT(m_key != nullptr, "tk_regk", 157);
  std::string key_name;
  std::string utf8;
  if (!name_to_utf8(name, key_name) || !ansi_to_utf8(text, utf8)) return EINVAL;
  m_key->set(key_name, settings_value{settings_value::kind::text, 0, std::move(utf8)});
  return 0;
}

int tk_reg_key::set_value(const wchar_t* text, const wchar_t* name) {
  TK_ASSERT(text != nullptr, "tk_regk", 164);
  TK_ASSERT(m_key != nullptr, "tk_regk", 165);
  m_key->set(name_to_utf8(name),
             settings_value{settings_value::kind::text, 0, platform::wide_to_utf8(text)});
  return 0;
}
