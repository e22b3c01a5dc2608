// Page 127: the dump's tables in two sorted lists, available and
// selected; Next hands the selected ones to the job.
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GUI2/wizard_boxes.h"
#include "TK/tk_log.h"
#include "convertor/wrenfeld_convertor.h"
#include "platform/text_compare.h"
#include "wizard/add_query_dialog.h"
#include "wizard/edit_table_dialog.h"
#include "wizard/wizard_job.h"
#include "wizard/wizard_pages.h"

namespace {

// A GTK label breaks at the line feed and would show the carriage return.
constexpr wchar_t kIntroText[] =
    L"Select Oracle tables to convert into MySQL format. Double click on an item in\n"
    L"'Selected tables' list to edit it.";

// Case-insensitive order, names equal but for case by their code units.
bool sorts_before(const std::wstring& left, const std::wstring& right) {
  // The tie-break puts "EMP" before "emp", because 'E' (0x45) is less than 'e' (0x65). Without it,
  // two such names would have no fixed order.
  const int order = platform::compare_no_case_locale(left, right);
  return order != 0 ? order < 0 : left < right;
}

// Puts the text before the first item it sorts before. The box is not
// wxLB_SORT: a sorted box refuses the inserts at a position that the
// reorder buttons make.
void insert_sorted(wxListBox& list, const std::wstring& text) {
  // With A and C listed, B passes A, stops at C and goes in at 1. An empty box, or a text that
  // sorts last, ends at GetCount, which appends. Items already in the box keep their places
  // relative to each other.
  unsigned at = 0;
  while (at < list.GetCount() && !sorts_before(text, list.GetString(at).ToStdWstring())) ++at;
  list.Insert(text, at);
}

std::wstring text_of(const wxListBox& list, int index) {
  return list.GetString(static_cast<unsigned>(index)).ToStdWstring();
}

// Whether no item equals the name without regard to case.
bool is_not_listed(const std::wstring& name, const wxListBox& list) {
  // Ignoring case makes this the test for name clashes; find_exact is the one for picking a
  // particular table.
  for (unsigned i = 0; i < list.GetCount(); ++i)
    if (platform::equal_no_case_locale(name, list.GetString(i).ToStdWstring())) return false;
  return true;
}

// The index of the item equal to the name, or -1.
int find_exact(const std::wstring& name, const wxListBox& list) {
  // Case counts here, because Oracle can hold tables whose names differ only by case, and the
  // profile must pick the right one.
  for (unsigned i = 0; i < list.GetCount(); ++i)
    if (list.GetString(i).ToStdWstring() == name) return static_cast<int>(i);
  return -1;
}

// Ascending order is a promise to the callers: on_add and on_delete correct each index by the
// number of items already moved, and current_of takes the front as the topmost.
std::vector<int> selected_indices(const wxListBox& list) {
  wxArrayInt marked;
  list.GetSelections(marked);
  std::vector<int> indices(marked.begin(), marked.end());
  std::sort(indices.begin(), indices.end());
  return indices;
}

// The first marked item stands for the current one.
int current_of(const wxListBox& list) {
  const std::vector<int> marked = selected_indices(list);
  return marked.empty() ? -1 : marked.front();
}

// An index out of range, -1 included, just leaves nothing selected, so callers may pass 0 for an
// empty list.
void select_only(wxListBox& list, int index) {
  list.DeselectAll();
  if (index >= 0 && static_cast<unsigned>(index) < list.GetCount()) list.SetSelection(index);
}

// Scrolls the list so that its current item shows. The toolkit scrolls a
// list once more when it first gets its size, so this runs again after the
// page's layout has settled.
void show_current(wxListBox& list) {
  // With nothing marked this is -1 and the list is not scrolled.
  const int current = current_of(list);
  if (current == 0) list.SetFirstItem(0);
  if (current > 0) list.EnsureVisible(current);
}

using query_list = std::vector<qzu_sel_tables_page::query_entry>;

// Returns the end iterator if the name is not there, which callers must test before using it. Case
// counts in the comparison.
query_list::iterator find_query(query_list& queries, const std::wstring& name) {
  return std::find_if(queries.begin(), queries.end(),
                      [&](const auto& entry) { return entry.first == name; });
}

// Moves the name's pair from one list of queries to the end of the other.
void move_query(query_list& from, query_list& to, const std::wstring& name) {
  // The two lists must be different vectors: the push into one leaves this iterator into the other
  // valid for the erase. A name missing from the source, or already in the target, changes
  // nothing.
  const auto pair = find_query(from, name);
  if (pair == from.end() || find_query(to, name) != to.end()) return;
  to.push_back(*pair);
  from.erase(pair);
}

}  // namespace

void qzu_sel_tables_page::build(wxSizer& sizer) {
  const wxSizerFlags row = wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP).Expand();
  sizer.Add(new wxStaticText(this, kPageText, kIntroText), row);
  // wxLB_EXTENDED lets several items be marked, so the selection is read as a set through
  // selected_indices rather than as a single index.
  const long list_style = wxLB_EXTENDED | wxLB_HSCROLL | wxLB_NEEDED_SB;
  // A list's width comes from the sizer; the names scroll sideways.
  const wxSize list_size = ConvertDialogToPixels(wxSize(90, 80));

  auto* left = new wxBoxSizer(wxVERTICAL);
  left->Add(new wxStaticText(this, kAvailableLabel, L"&Available tables:"));
  // The page is the parent and deletes both lists with itself; the members only refer to them.
  m_available =
      new wxListBox(this, kAvailableList, wxDefaultPosition, list_size, 0, nullptr, list_style);
  left->Add(m_available, wxSizerFlags(1).Expand().Border(wxTOP, 2));

  auto* moves = new wxBoxSizer(wxVERTICAL);
  const struct {
    int id;
    const wchar_t* label;
    void (qzu_sel_tables_page::*handler)();
  } buttons[] = {
      {kAdd, L"A&dd >", &qzu_sel_tables_page::on_add},
      {kAddAll, L"Add a&ll >", &qzu_sel_tables_page::on_add_all},
      {kRemove, L"< &Remove", &qzu_sel_tables_page::on_delete},
      {kRemoveAll, L"< Re&move all", &qzu_sel_tables_page::on_del_all},
      {kAddQuery, L"&Add Query", &qzu_sel_tables_page::on_add_query},
  };
  moves->AddStretchSpacer();
  for (const auto& button : buttons) {
    moves->Add(new wxButton(this, button.id, button.label),
               wxSizerFlags().Expand().Border(wxTOP, 4));
    // The handler is copied into the lambda because the buttons array is gone once build returns,
    // long before a click.
    Bind(
        wxEVT_BUTTON, [this, h = button.handler](wxCommandEvent&) { (this->*h)(); }, button.id);
  }
  moves->AddStretchSpacer();

  auto* right = new wxBoxSizer(wxVERTICAL);
  right->Add(new wxStaticText(this, kSelectedLabel, L"&Selected tables:"));
  m_selected =
      new wxListBox(this, kSelectedList, wxDefaultPosition, list_size, 0, nullptr, list_style);
  right->Add(m_selected, wxSizerFlags(1).Expand().Border(wxTOP, 2));

  auto* order = new wxBoxSizer(wxVERTICAL);
  order->AddStretchSpacer();
  order->Add(new wxButton(this, kMoveUp, L"^", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT),
             wxSizerFlags().Border(wxBOTTOM, 4));
  order->Add(new wxButton(this, kMoveDown, L"v", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT));
  order->AddStretchSpacer();
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { on_move_up(); }, kMoveUp);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { on_move_down(); }, kMoveDown);

  auto* lists = new wxBoxSizer(wxHORIZONTAL);
  const int gap = wxSizerFlags::GetDefaultBorder();
  lists->Add(left, wxSizerFlags(1).Expand());
  lists->Add(moves, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, gap));
  lists->Add(right, wxSizerFlags(1).Expand());
  lists->Add(order, wxSizerFlags().Expand().Border(wxLEFT, gap));
  sizer.Add(lists, wxSizerFlags(row).Proportion(1).Border(wxBOTTOM));

  m_available->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { on_add(); });
  // Editing works on the item that was double-clicked, so its index is taken from the event rather
  // than from the marked items.
  m_selected->Bind(wxEVT_LISTBOX_DCLICK,
                   [this](wxCommandEvent& event) { on_edit_query(event.GetSelection()); });
}

bool qzu_sel_tables_page::page_init() {
  tk_log_message(tk_log_trace, "qzu_sel_tables_page::page_init");
  FindWindow(kPageText)->SetLabel(kIntroText);
  FindWindow(kAvailableLabel)->SetLabel(L"&Available tables:");
  FindWindow(kSelectedLabel)->SetLabel(L"&Selected tables:");
  wrenfeld_convertor& job = wizard_job();
  std::vector<std::wstring> names;
  // The page is only reached with a dump; help and layout show it without.
  if (job.opener.dump != nullptr) job.get_all_tables(names);

  m_available->Clear();
  m_selected->Clear();
  // The lists are rebuilt, so the queries come again from the profile.
  m_selected_queries.clear();
  m_available_queries.clear();
  // The names are placed one at a time, so the order in which the job returns them does not
  // matter.
  for (const std::wstring& name : names) insert_sorted(*m_available, name);
  if (!m_available->IsEmpty()) m_available->SetSelection(0);
  FindWindow(kMoveUp)->Show(m_reorder);
  FindWindow(kMoveDown)->Show(m_reorder);
  tk_log_message(tk_log_trace, "wizard_page::show_ctrl(%d=%d)", kAddQuery, 0);
  FindWindow(kAddQuery)->Hide();
  // This has to follow the filling of the available list, since a table is selected by moving its
  // item out of there. Layout comes later still, to close the gaps left by hidden buttons.
  restore_selection(job.profile_tables);
  Layout();
  for (wxListBox* list : {m_available, m_selected}) {
    show_current(*list);
    // The call runs from the event loop, after this method has returned, so the list pointer is
    // captured by value.
    CallAfter([list] { show_current(*list); });
  }
  return true;
}

// An entry counts as a query only if it has query text and neither list holds its name in any
// case. All others are looked up as tables, so a query named like a listed table does not become a
// query item.
void qzu_sel_tables_page::restore_selection(const std::vector<query_entry>& entries) {
  for (const auto& [name, query] : entries) {
    if (!query.empty() && is_not_listed(name, *m_available) && is_not_listed(name, *m_selected)) {
      insert_sorted(*m_selected, name);
      m_selected_queries.emplace_back(name, query);
      continue;
    }
    tk_log_message(tk_log_trace, "Processing '%ls'", name.c_str());
    // A table the dump lacks is skipped.
    const int at = find_exact(name, *m_available);
    // A table named twice in the profile is moved once: the second time it is no longer in the
    // available list and the index is -1.
    if (at >= 0) move_to_selected(at);
  }
}

// Both lists are searched because a query moved back to the available side is still a query. Items
// carry only their name, so the name is all that ties them to a query.
bool qzu_sel_tables_page::is_query(const std::wstring& name) const {
  const auto named = [&](const query_entry& entry) { return entry.first == name; };
  return std::any_of(m_selected_queries.begin(), m_selected_queries.end(), named) ||
         std::any_of(m_available_queries.begin(), m_available_queries.end(), named);
}

void qzu_sel_tables_page::move_to_selected(int index) {
  // The text is taken before the Delete, after which the same index means the next item or none.
  const std::wstring text = text_of(*m_available, index);
  insert_sorted(*m_selected, text);
  m_available->Delete(static_cast<unsigned>(index));
  if (is_query(text)) {
    tk_log_message(tk_log_trace, "sel_tables_page_ex::do_add_query(%ls)", text.c_str());
    move_query(m_available_queries, m_selected_queries, text);
  }
}

void qzu_sel_tables_page::move_to_available(int index) {
  const std::wstring text = text_of(*m_selected, index);
  insert_sorted(*m_available, text);
  m_selected->Delete(static_cast<unsigned>(index));
  // The query text moves along with the item, so adding the item again later brings its query
  // back.
  if (is_query(text)) move_query(m_selected_queries, m_available_queries, text);
}

// Marks the item that followed the last moved one. If 1 and 3 of five items are moved, 3 - 2 + 1 =
// 2 is the former item 4. If 3 and 4 are moved, the result 3 is past the end and is cut to 2, the
// new last item. An emptied list passes the focus to the other one.
void qzu_sel_tables_page::after_move(wxListBox& from, wxListBox& to, int last_moved, int moved) {
  const int count = static_cast<int>(from.GetCount());
  if (count > 0) {
    select_only(from, std::min(last_moved - moved + 1, count - 1));
    return;
  }
  to.SetFocus();
  select_only(to, 0);
}

void qzu_sel_tables_page::on_add() {
  const std::vector<int> marked = selected_indices(*m_available);
  if (marked.empty()) return;
  const int moved = static_cast<int>(marked.size());
  // Each move shortens the list by one, so later indices slip down: for marks 1 and 3 the calls
  // use 1 and then 3 - 1 = 2.
  for (int i = 0; i < moved; ++i) move_to_selected(marked[i] - i);
  after_move(*m_available, *m_selected, marked.back(), moved);
}

void qzu_sel_tables_page::on_delete() {
  const std::vector<int> marked = selected_indices(*m_selected);
  if (marked.empty()) return;
  const int moved = static_cast<int>(marked.size());
  // The same correction as in on_add: i items above this one are already gone.
  for (int i = 0; i < moved; ++i) move_to_available(marked[i] - i);
  after_move(*m_selected, *m_available, marked.back(), moved);
}

// Each move removes item 0, so the next one takes its place and the loop ends with the list empty.
// Queries among the items are carried over by move_to_selected.
void qzu_sel_tables_page::on_add_all() {
  while (!m_available->IsEmpty()) move_to_selected(0);
  m_selected->SetFocus();
  select_only(*m_selected, 0);
}

void qzu_sel_tables_page::on_del_all() {
  while (!m_selected->IsEmpty()) move_to_available(0);
  m_available->SetFocus();
  select_only(*m_available, 0);
}

// Inserting at a position does not sort: the order holds until the next
// addition.
void qzu_sel_tables_page::on_move_up() {
  const int current = current_of(*m_selected);
  // Covers both no marked item (-1) and the top item, which cannot go higher.
  if (current <= 0) return;
  // The copy goes in above the neighbour and pushes the original down to current + 1. In A, B, C
  // with C current at 2, the list becomes A, C, B, C, and deleting index 3 leaves A, C, B.
  m_selected->Insert(text_of(*m_selected, current), static_cast<unsigned>(current - 1));
  m_selected->Delete(static_cast<unsigned>(current + 1));
  select_only(*m_selected, current - 1);
}

void qzu_sel_tables_page::on_move_down() {
  const int current = current_of(*m_selected);
  if (current < 0 || current + 1 >= static_cast<int>(m_selected->GetCount())) return;
  // Here the neighbour below is moved above the current item. In A, B, C with A current at 0, the
  // list becomes B, A, B, C, and deleting index 2 leaves B, A, C with A now at 1.
  m_selected->Insert(text_of(*m_selected, current + 1), static_cast<unsigned>(current));
  m_selected->Delete(static_cast<unsigned>(current + 2));
  select_only(*m_selected, current + 1);
}

void qzu_sel_tables_page::on_add_query() {
  std::wstring name;
  std::wstring query;
  for (;;) {
    // A new dialog opens on each round with the last name and query, so a duplicate name can be
    // corrected without typing the query again. Cancelling leaves the page unchanged.
    add_query_dialog dialog(this, name, query);
    if (!dialog.ask()) return;
    name = dialog.name();
    query = dialog.query();
    if (is_not_listed(name, *m_selected)) break;
    wizard_message(L"Duplicate table name. Try again.");
  }
  // The item and its query must be added together; without the pair, is_query would take the name
  // for a table.
  insert_sorted(*m_selected, name);
  m_selected_queries.emplace_back(name, query);
}

void qzu_sel_tables_page::on_edit_query(int index) {
  // The index comes from the list event and can be -1 when no item was hit, so it is checked
  // before it is used to read the text.
  if (index < 0 || index >= static_cast<int>(m_selected->GetCount())) {
    tk_log_message(tk_log_trace, "Nothing is selected!");
    return;
  }
  const std::wstring text = text_of(*m_selected, index);
  // The item is in the selected list, so its query can only be in the selected queries. Not
  // finding it means a plain table, which gets the type mapping dialog instead.
  const auto pair = find_query(m_selected_queries, text);
  if (pair == m_selected_queries.end()) {
    tk_log_message(tk_log_trace, "It's not a query, show type mapping");
    edit_table(this, text);
    return;
  }
  add_query_dialog dialog(this, pair->first, pair->second);
  if (!dialog.ask()) return;
  *pair = {dialog.name(), dialog.query()};
  // The name may have changed and may sort elsewhere, so the item is removed and inserted anew.
  // The Delete comes first because an insert above it would shift the index.
  m_selected->Delete(static_cast<unsigned>(index));
  insert_sorted(*m_selected, dialog.name());
}

int qzu_sel_tables_page::on_next() {
  // The question is asked only if tables are available, none is selected and a question text is
  // set; declining it returns -1. With no text set, an empty selection goes through unasked.
  if (!m_available->IsEmpty() && m_selected->IsEmpty() && !m_empty_question.empty() &&
      !wizard_question(m_empty_question))
    return -1;
  wrenfeld_convertor& job = wizard_job();
  std::vector<std::wstring> names;
  // Names are collected in the order shown, so a manual reorder reaches the job. Queries are left
  // out, since they are not tables of the dump.
  for (unsigned i = 0; i < m_selected->GetCount(); ++i) {
    std::wstring name = m_selected->GetString(i).ToStdWstring();
    if (!is_query(name)) names.push_back(std::move(name));
  }
  // The assignment replaces any earlier selection, so coming back to this page and pressing Next
  // again does not add tables twice.
  job.selected_tables = std::move(names);
  // The page's selection replaces the profile's tables, so that a table
  // the user removed is not converted; the queries stay.
  std::erase_if(job.profile_tables, [](const auto& entry) { return entry.second.empty(); });
  return kConversionPage;
}
