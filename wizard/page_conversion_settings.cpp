// Page 110: the MySQL character set and storage engine of the new tables,
// and the switches of the conversion run.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

#include "SQL/script_engines.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "convertor/wrenfeld_convertor.h"
#include "platform/text_compare.h"
#include "wizard/wizard_job.h"
#include "wizard/wizard_pages.h"

namespace {

bool starts_with_no_case(const std::wstring& entry, const std::wstring& prefix) {
  if (entry.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (platform::upper_locale(entry[i]) != platform::upper_locale(prefix[i])) return false;
  return true;
}

// Selects the entry that begins with the name, as a combo list's own search
// does: from the second entry on, the first entry last. With no match (or
// no name) nothing is selected.
void select_by_prefix(wxChoice& list, const std::wstring& name) {
  list.SetSelection(wxNOT_FOUND);
  const unsigned count = list.GetCount();
  if (name.empty() || count == 0) return;
  for (unsigned step = 1; step <= count; ++step) {
    const unsigned index = step % count;
    if (starts_with_no_case(list.GetString(index).ToStdWstring(), name)) {
      list.SetSelection(static_cast<int>(index));
      return;
    }
  }
}

// The character set's entry: as its name selects it; else, for a name the
// list gives under another (utf8mb3 is utf8 on older servers and in the
// built-in list), that name's entry; else the name itself, added, so the box
// always shows the set the run will use.
void select_charset(wxChoice& list, const std::wstring& name) {
  select_by_prefix(list, name);
  if (list.GetSelection() != wxNOT_FOUND || name.empty()) return;
  if (platform::equal_no_case_ascii(name, L"utf8mb3")) {
    select_by_prefix(list, L"utf8 ");
    if (list.GetSelection() != wxNOT_FOUND) return;
  }
  list.SetSelection(list.Append(name));
}

void fill(wxChoice& list, const std::vector<std::wstring>& entries) {
  list.Clear();
  for (const std::wstring& entry : entries) list.Append(entry);
}

// Engines a server lists that hold no tables of their own rows.
bool holds_no_tables(const std::wstring& engine) {
  return platform::equal_no_case_ascii(engine, L"SEQUENCE") ||
         platform::equal_no_case_ascii(engine, L"PERFORMANCE_SCHEMA");
}

// The engines a table of the run can be created with: for a script, the
// engines current servers offer (those the run accepts); for a server, the
// ones it lists that hold tables.
std::vector<std::wstring> table_engines(wrenfeld_convertor& job) {
  std::vector<std::wstring> engines;
  if (!job.direct) {
    for (const std::string& engine : script_engine_names())
      engines.push_back(tk_utf8_to_ucs2(engine));
    return engines;
  }
  for (const std::wstring& engine : job.engine.get_storage_engines())
    if (!holds_no_tables(engine)) engines.push_back(engine);
  return engines;
}

wxChoice& choice_of(wxWindow& page, int id) { return *static_cast<wxChoice*>(page.FindWindow(id)); }

wxCheckBox& box_of(wxWindow& page, int id) {
  return *static_cast<wxCheckBox*>(page.FindWindow(id));
}

}  // namespace

void conversion_settings::build(wxSizer& sizer) {
  const wxSizerFlags row = wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP).Expand();
  sizer.Add(
      new wxStaticText(this, wxID_ANY, L"On this wizard page you can specify conversion settings."),
      row);
  auto* lists = new wxFlexGridSizer(2, wxSize(wxSizerFlags::GetDefaultBorder(), 2));
  lists->AddGrowableCol(1);
  const wxSizerFlags label = wxSizerFlags().CenterVertical();
  lists->Add(new wxStaticText(this, wxID_ANY, L"&MySQL character set:"), label);
  lists->Add(new wxChoice(this, kCharset), wxSizerFlags().Expand());
  lists->Add(new wxStaticText(this, wxID_ANY, L"MySQL &engine type:"), label);
  lists->Add(new wxChoice(this, kStorageEngine), wxSizerFlags().Expand());
  sizer.Add(lists, row);
  const struct {
    int id;
    const wchar_t* label;
  } boxes[] = {
      {kNoData, L"&Do not migrate the data"},
      {kSkipIndexes, L"S&kip converting indexes"},
      {kCaseSensitive, L"&Make all strings case sensitive"},
      {kMergeSchema, L"M&erge schema and table names"},
      {kBigint, L"NUMBER w/o &precision -> bigint"},
  };
  for (const auto& box : boxes) sizer.Add(new wxCheckBox(this, box.id, box.label), row);
}

bool conversion_settings::page_init() {
  tk_log_message(tk_log_trace, "conversion_settings::page_init");
  wrenfeld_convertor& job = wizard_job();
  box_of(*this, kSkipIndexes).SetValue(job.skip_idx);
  box_of(*this, kNoData).SetValue(job.tab_def);
  box_of(*this, kCaseSensitive).SetValue(job.case_sensitive);
  box_of(*this, kMergeSchema).SetValue(job.use_schema);
  box_of(*this, kBigint).SetValue(job.num2bigint);
  if (m_lists_for != job.direct) {
    // The server's lists once connected, else the built-in ones.
    fill(choice_of(*this, kCharset), job.engine.get_charsets());
    fill(choice_of(*this, kStorageEngine), table_engines(job));
    m_lists_for = job.direct;
  }
  select_charset(choice_of(*this, kCharset), job.engine.charset);
  select_by_prefix(choice_of(*this, kStorageEngine), job.engine.storage_engine);
  return true;
}

void conversion_settings::store_page() {
  tk_log_message(tk_log_trace, "conversion_settings::store_file_info");
  wrenfeld_convertor& job = wizard_job();
  job.tab_def = box_of(*this, kNoData).GetValue();
  job.skip_idx = box_of(*this, kSkipIndexes).GetValue();
  job.case_sensitive = box_of(*this, kCaseSensitive).GetValue();
  job.use_schema = box_of(*this, kMergeSchema).GetValue();
  // The reading that follows names the tables the same way.
  job.opener.reader.set_keep_owner(job.use_schema);
  job.num2bigint = box_of(*this, kBigint).GetValue();
  // An entry is "name - description"; the name is what the engine takes.
  const std::wstring charset = choice_of(*this, kCharset).GetStringSelection().ToStdWstring();
  if (!charset.empty()) job.engine.charset = charset.substr(0, charset.find(L' '));
  const std::wstring engine = choice_of(*this, kStorageEngine).GetStringSelection().ToStdWstring();
  if (!engine.empty()) job.engine.storage_engine = engine;
}
