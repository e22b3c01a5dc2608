// Literals put together on the stack and appended to a statement's text in
// one copy: a row's few short values would otherwise cost a string append
// (and a call to copy a handful of bytes) each.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

class sql_literal_buffer {
 public:
  // Bytes held before they move to the text.
  static constexpr size_t capacity = 2048;

  explicit sql_literal_buffer(std::string& text) : m_text(text) {}
  sql_literal_buffer(const sql_literal_buffer&) = delete;
  sql_literal_buffer& operator=(const sql_literal_buffer&) = delete;

  // How long the text is with the bytes held here.
  size_t size() const { return m_text.size() + held(); }

  // Room for up to bytes at the end: the caller writes there and hands the
  // end of what it wrote to commit. Null when bytes exceed the capacity;
  // the caller then appends to text().
  char* room(size_t bytes) {
    if (bytes > capacity - held()) {
      flush();
      if (bytes > capacity) return nullptr;
    }
    return m_end;
  }
  void commit(char* end) { m_end = end; }

  void append(std::string_view bytes) {
    char* at = room(bytes.size());
    if (at == nullptr) {
      m_text.append(bytes);
      return;
    }
    std::memcpy(at, bytes.data(), bytes.size());
    commit(at + bytes.size());
  }

  // The text with everything appended so far, for writers that append to
  // it themselves.
  std::string& text() {
    flush();
    return m_text;
  }
  // Moves the held bytes to the text. Callers flush once they are done;
  // bytes left held when an exception passes are dropped, so that the text
  // takes no part of the literal that failed.
  void flush() {
    m_text.append(m_bytes, held());
    m_end = m_bytes;
  }

  // Whether some literal appended may hold a carriage return (which a
  // script escapes): writers that may put one say so.
  void note_carriage_return() { m_carriage_return = true; }
  bool may_hold_carriage_return() const { return m_carriage_return; }

 private:
  size_t held() const { return static_cast<size_t>(m_end - m_bytes); }

  std::string& m_text;
  char m_bytes[capacity];
  char* m_end = m_bytes;
  bool m_carriage_return = false;
};
