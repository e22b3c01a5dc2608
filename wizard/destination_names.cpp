// The destination names of the file page.
#include "wizard/destination_names.h"

#include "TK/tk_file_name.h"
#include "TK/tk_files.h"

std::wstring destination_names::proposal(const std::wstring& source, bool direct) {
  if (source.empty()) return std::wstring();
  const tk_file_wname parts(source);
  return direct ? parts.name : parts.get_folder() + parts.name + L".sql";
}

std::wstring destination_names::with_extension(const std::wstring& name, bool direct) {
  if (direct) return name;
  // A folder is refused as it was typed.
  const tk_file_wname parts(name);
  // An empty name part means that no file name was given. "out" becomes "out.sql", while "out.txt"
  // and a path that exists stay as they are.
  if (parts.name.empty() || !parts.ext.empty() || tk_is_path_exist(name)) return name;
  return name + L".sql";
}

void destination_names::take_job(const std::wstring& source, const std::wstring& dest,
                                 bool direct) {
  // The same pair as last time means the page is merely shown again, so names typed for either
  // scenario must survive.
  if (m_taken && source == m_source && dest == m_dest) return;
  m_taken = true;
  m_source = source;
  m_dest = dest;
  m_names[direct ? 1 : 0] = name{dest, !dest.empty()};
  m_names[direct ? 0 : 1] = name{};
}

void destination_names::edited(const std::wstring& text) {
  // Text equal to the proposal does not count as typed, nor does an empty edit, so the next dump
  // may replace it.
  m_names[m_direct ? 1 : 0] = name{text, !text.empty() && text != m_proposal};
}

std::wstring destination_names::shown(bool direct, const std::wstring& source) {
  m_direct = direct;
  m_proposal = proposal(source, direct);
  name& current = m_names[direct ? 1 : 0];
  if (!current.typed) current.text = m_proposal;
  return current.text;
}

void destination_names::stored(const std::wstring& source, const std::wstring& dest) {
  // Remembering the pair lets the next take_job recognise the page's own names.
  m_taken = true;
  m_source = source;
  m_dest = dest;
}
