// Dialog 135 and its opening from the table page.
#include "wizard/edit_table_dialog.h"

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "GUI2/wizard_boxes.h"
#include "GUI2/wizard_help.h"
#include "TK/tk_assert.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_singleton.h"
#include "convertor/sql_type_lists.h"
#include "convertor/wrenfeld_convertor.h"

namespace {

const wchar_t kEmptyName[] = L"Name cannot be empty. Try again.";
const wchar_t kNotNumber[] = L"Length, precision and scale must be whole numbers.";
constexpr size_t kMaxName = 1023;

// The convertor must exist before the dialog is made, since the two-argument constructor already
// asks it for the schema. The assertion guards every use below, so callers take the reference
// without a null check.
wrenfeld_convertor& job() {
  wrenfeld_convertor* job = tk_singleton<wrenfeld_convertor>::ptr();
  TK_ASSERT(job != nullptr, "types_map_dlg", 1);
  return *job;
}

// The name is widened one char at a time, which suits a plain ASCII file name.
std::wstring missing_file(const char* name) {
  return L"Cannot find " + std::wstring(name, name + std::char_traits<char>::length(name)) +
         L". Custom type mapping is not available.";
}

// "DECIMAL(10,2)" becomes "DECIMAL". Without a bracket find gives npos and the whole text stays.
// The dialog works with this bare name and keeps the sizes in fields of their own.
std::wstring cut_at_bracket(const std::wstring& type) { return type.substr(0, type.find(L'(')); }

// Text past kMaxName characters is dropped without a message. The list, the field edits and the
// table name all read through here, so they agree on the cut name.
std::wstring text_of(const wxTextCtrl& edit) {
  return edit.GetValue().ToStdWstring().substr(0, kMaxName);
}

// An empty text is none (-1); otherwise the text must be a whole number
// from 0 up to the limit.
std::optional<int64_t> read_number(const wxTextCtrl& edit, int64_t limit) {
  const std::wstring text = edit.GetValue().ToStdWstring();
  if (text.empty()) return -1;
  int64_t value = 0;
  for (wchar_t digit : text) {
    // A sign, a blank or a decimal point is refused as well as a letter. The limit is tested after
    // each digit, so value cannot overflow: the largest limit passed is 4294967295, and ten times
    // that plus 9 fits in 64 bits. With a limit of 2147483647, "2147483648" is refused at its last
    // digit.
    if (digit < L'0' || digit > L'9') return std::nullopt;
    value = value * 10 + (digit - L'0');
    if (value > limit) return std::nullopt;
  }
  return value;
}

// The charset is not compared, because the dialog has no control for it and a newly read edit does
// not carry the default's charset.
bool same_type(const sql_native_type& a, const sql_native_type& b) {
  return a.type_name == b.type_name && a.default_value == b.default_value && a.length == b.length &&
         a.scale == b.scale && a.precision == b.precision;
}

// The values are column indexes, so their order must match the headers that on_init appends. The
// first column has an empty header and holds the check box.
enum list_column { column_check, column_name, column_type, column_default };

// A type as the list shows it: its name with the sizes it takes, as the
// dialog asks for them ("CHAR(10)", "DECIMAL(10,2)"); a size not given is
// left out.
std::wstring list_type_text(const std::wstring& name, std::optional<int64_t> length,
                            std::optional<int64_t> precision, std::optional<int64_t> scale) {
  const sql_type_attributes takes = sql_type_attributes_of(name);
  // Both forms of a missing size are covered: no value, for text that is not a number, and -1, for
  // an empty box. DECIMAL with precision 10 and an empty scale is therefore listed as plain
  // "DECIMAL", since that form needs both sizes.
  const auto given = [](std::optional<int64_t> size) { return size && *size >= 0; };
  if (takes.length && given(length)) return name + L"(" + std::to_wstring(*length) + L")";
  if (takes.precision && takes.scale && given(precision) && given(scale))
    return name + L"(" + std::to_wstring(*precision) + L"," + std::to_wstring(*scale) + L")";
  return name;
}

}  // namespace

edit_table_dialog::edit_table_dialog(wxWindow* owner, const std::wstring& table)
    : edit_table_dialog(owner, table, job().get_schema(table)) {}

edit_table_dialog::edit_table_dialog(wxWindow* owner, const std::wstring& table,
                                     udb_owned_schema columns)
    : wxDialog(owner, kId, L"Edit Table", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_table(table),
      m_columns(std::move(columns)),
      m_help(wizard_display_help) {
  tk_log_message(tk_log_trace, "types_map_dlg::types_map_dlg");
  build();
  Bind(wxEVT_INIT_DIALOG, &edit_table_dialog::on_init, this);
  // Filling the list can send these events too. The handlers return early until on_init has set
  // m_initialised.
  Bind(wxEVT_LIST_ITEM_SELECTED, &edit_table_dialog::on_item_selected, this, kListId);
  Bind(wxEVT_LIST_ITEM_CHECKED, &edit_table_dialog::on_item_checked, this, kListId);
  Bind(wxEVT_LIST_ITEM_UNCHECKED, &edit_table_dialog::on_item_checked, this, kListId);
  Bind(wxEVT_CHOICE, &edit_table_dialog::on_type_chosen, this, kTypeId);
  // The list shows each change at once.
  for (const int id : {kFieldNameId, kDefaultId, kLengthId, kPrecisionId, kScaleId})
    Bind(
        wxEVT_TEXT, [this](wxCommandEvent&) { list_shown_field(); }, id);
  Bind(wxEVT_BUTTON, &edit_table_dialog::on_ok, this, wxID_OK);
  Bind(wxEVT_BUTTON, &edit_table_dialog::on_help, this, wxID_HELP);
  wxAcceleratorEntry f1(wxACCEL_NORMAL, WXK_F1, wxID_HELP);
  SetAcceleratorTable(wxAcceleratorTable(1, &f1));
}

void edit_table_dialog::build() {
  m_list = new wxListCtrl(this, kListId, wxDefaultPosition, wxDefaultSize,
                          wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
  m_list->SetMinSize(ConvertDialogToPixels(wxSize(220, 90)));

  auto* table_box = new wxStaticBoxSizer(wxHORIZONTAL, this, L" Table info ");
  wxWindow* table_parent = table_box->GetStaticBox();
  m_table_name = new wxTextCtrl(table_parent, kTableNameId);
  // Every control keeps the default border from the box's frame.
  table_box->Add(new wxStaticText(table_parent, wxID_ANY, L"&Name:"),
                 wxSizerFlags().Centre().Border(wxLEFT | wxTOP | wxBOTTOM));
  table_box->Add(m_table_name, wxSizerFlags(1).Border(wxALL));

  auto* field_box = new wxStaticBoxSizer(wxVERTICAL, this, L" Field info ");
  wxWindow* field_parent = field_box->GetStaticBox();
  auto* grid = new wxFlexGridSizer(2, wxSize(6, 4));
  grid->AddGrowableCol(1);
  auto add_row = [&](const wchar_t* label, wxWindow* control) {
    grid->Add(new wxStaticText(field_parent, wxID_ANY, label), wxSizerFlags().CentreVertical());
    grid->Add(control, wxSizerFlags().Expand());
  };
  m_field_name = new wxTextCtrl(field_parent, kFieldNameId);
  m_type = new wxChoice(field_parent, kTypeId);
  m_default = new wxTextCtrl(field_parent, kDefaultId);
  add_row(L"N&ame:", m_field_name);
  add_row(L"&Type:", m_type);
  add_row(L"&Default:", m_default);
  field_box->Add(grid, wxSizerFlags().Expand().Border(wxALL));

  auto* sizes = new wxBoxSizer(wxHORIZONTAL);
  // The label and the edit come in as references to the member pointers, so one call creates a
  // pair and stores it where show_ctrl finds it.
  auto add_size = [&](int label_id, const wchar_t* label, int id, wxStaticText*& label_ctrl,
                      wxTextCtrl*& edit) {
    label_ctrl = new wxStaticText(field_parent, label_id, label);
    edit = new wxTextCtrl(field_parent, id);
    edit->SetMinSize(wxSize(ConvertDialogToPixels(wxSize(36, 0)).x, -1));
    // A type that takes fewer sizes hides boxes but keeps their places.
    sizes->Add(label_ctrl,
               wxSizerFlags().CentreVertical().Border(wxRIGHT).ReserveSpaceEvenIfHidden());
    sizes->Add(edit, wxSizerFlags().Border(wxRIGHT, 12).ReserveSpaceEvenIfHidden());
  };
  add_size(kLengthLabelId, L"&Length:", kLengthId, m_length_label, m_length);
  add_size(kPrecisionLabelId, L"&Prec.:", kPrecisionId, m_precision_label, m_precision);
  add_size(kScaleLabelId, L"&Scale:", kScaleId, m_scale_label, m_scale);
  field_box->Add(sizes, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxBOTTOM));
  // Only the length is on view until show_ctrl has looked up which sizes the type takes. The
  // hidden controls keep their places, so the size fitted at the end already has room for them.
  for (wxWindow* hidden :
       {static_cast<wxWindow*>(m_precision_label), static_cast<wxWindow*>(m_precision),
        static_cast<wxWindow*>(m_scale_label), static_cast<wxWindow*>(m_scale)}) {
    hidden->Hide();
  }

  auto* top = new wxBoxSizer(wxVERTICAL);
  // The dialog's margin around every part, and the same space between them.
  const int margin = wxSizerFlags::GetDefaultBorder() * 2;
  top->Add(m_list, wxSizerFlags(1).Expand().Border(wxALL, margin));
  top->Add(table_box, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, margin));
  top->Add(field_box, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, margin));
  top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL | wxHELP),
           wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, margin));
  SetSizerAndFit(top);
}

// The result of ShowModal is not needed, because m_stored is set only in on_ok and only after
// something was written to the convertor.
bool edit_table_dialog::edit() {
  ShowModal();
  return m_stored;
}

void edit_table_dialog::on_init(wxInitDialogEvent& event) {
  tk_log_message(tk_log_trace, "types_map_dlg::on_init");
  event.Skip();
  // Showing the dialog again initialises it again: the rows are built once.
  if (m_list->GetColumnCount() != 0) return;
  m_table_name->ChangeValue(m_table);
  m_list->EnableCheckBoxes();
  for (const wchar_t* header : {L"", L"Field Name", L"Field Type", L"Default value"})
    m_list->AppendColumn(header);
  load_table_edits();
  // Each add_item inserts at the top, so going from the last column to the first leaves the rows
  // in schema order. With three columns, 2, 1 and 0 are inserted and the list reads 0, 1, 2. The
  // rest of the dialog relies on the row number being the index into m_schema.
  for (size_t column = m_schema.size(); column-- > 0;) add_item(column);
  // A field edited before shows its edit, with the sizes its type takes (a
  // missing "sql.typ" is said when a row is chosen).
  try {
    sql_type_attributes_load();
  } catch (const tk_exception&) {
  }
  for (long row = 0; row < m_list->GetItemCount(); ++row) list_held_edit(row);
  fit_columns();
  // CheckItem sends the same events as a click, and m_checking marks these as the dialog's own.
  // Status 2 means unchecked; a column without an edit starts checked.
  m_checking = true;
  for (long row = 0; row < m_list->GetItemCount(); ++row) {
    const auto held = m_edits.find(field_name(row));
    m_list->CheckItem(row, held == m_edits.end() || held->second.status != 2);
  }
  m_checking = false;
  if (m_list->GetItemCount() > 0) {
    // The selection event is ignored while m_initialised is not set, so the first row is made
    // current by hand and its boxes are filled by the calls below.
    m_row = 0;
    m_list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_list->EnsureVisible(0);
    // The type list must be filled before show_field selects in it. On failure the dialog is
    // already being abandoned, and returning here leaves m_initialised unset, which keeps the
    // handlers idle.
    if (!set_available_conversions(0)) return;
    show_field(0);
    // The sizes the first row's type takes; a missing "sql.typ" is said
    // when a row is chosen.
    bool attributes = false;
    try {
      attributes = sql_type_attributes_load();
    } catch (const tk_exception&) {
    }
    if (attributes && !show_ctrl()) return;
  }
  CentreOnParent();
  Raise();
  // This is set last, so nothing sent while the dialog is being filled is taken for an edit by the
  // user.
  m_initialised = true;
}

void edit_table_dialog::fit_columns() {
  int total = 0;
  for (int column = 0; column < m_list->GetColumnCount(); ++column) {
    // Each column is measured twice, once for its header and once for its contents, and gets the
    // larger width. Either measure alone could cut off the other.
    m_list->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
    const int header = m_list->GetColumnWidth(column);
    m_list->SetColumnWidth(column, wxLIST_AUTOSIZE);
    const int widest = std::max(header, m_list->GetColumnWidth(column));
    m_list->SetColumnWidth(column, widest);
    total += widest;
  }
  // The whole rows, a scroll bar and the border, within the screen.
  const int room = total + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_list) + 8;
  // The list may take nine tenths of the screen: on one 1920 pixels wide it stops at 1728 and
  // scrolls beyond that.
  const int screen = wxDisplay(this).GetClientArea().width * 9 / 10;
  const int width = std::min(room, screen);
  // The list only ever grows here; a table with narrow columns keeps the width that build gave it.
  if (width <= m_list->GetMinSize().x) return;
  m_list->SetMinSize(wxSize(width, m_list->GetMinSize().y));
  GetSizer()->SetSizeHints(this);
  Fit();
}

// Copies the edits held by the convertor into m_edits, keyed by the original column name, so a
// renamed field is still found. The user's changes stay in these copies until on_ok writes them
// back, and Cancel simply drops them. m_shown_name is kept so that on_ok can tell whether the
// table was renamed.
void edit_table_dialog::load_table_edits() {
  const sql_table_mutator* held = job().get_table_mutator3(m_table);
  if (held == nullptr) {
    m_shown_name = m_table;
  } else {
    m_shown_name = held->new_name;
    for (const auto& [name, field] : held->fields().items()) {
      field_edit& edit = m_edits[name];
      edit.new_name = field->new_name;
      edit.status = field->status;
      edit.type = field->native_type;
      edit.type.type_name = cut_at_bracket(edit.type.type_name);
    }
  }
  m_table_name->ChangeValue(m_shown_name);
}

void edit_table_dialog::add_item(size_t column) {
  t_ftd& definition = *m_schema[column];
  sql_native_type type;
  job().map_field(definition, type);
  tk_log_wmessage(tk_log_detail, L"Column name: '%s'", definition.name.c_str());
  tk_log_wmessage(tk_log_detail, L"Deafult value: '%s'", type.default_value.c_str());
  const long row = m_list->InsertItem(0, L"");
  m_list->SetItem(row, column_name, definition.name);
  // The row first shows the type from the column's definition, not the mapped one. list_held_edit
  // or list_shown_field replaces it once there is an edit to show.
  m_list->SetItem(row, column_type, definition.native_type);
  m_list->SetItem(row, column_default, type.default_value);
  // The mapped type is what a field without an edit shows, and leave_row compares against it to
  // see whether anything changed.
  m_defaults[definition.name] = type;
}

const std::wstring& edit_table_dialog::field_name(long row) const {
  // A row number is valid as a schema index because the list is never sorted and no row is added
  // or removed after on_init.
  TK_ASSERT(row >= 0 && static_cast<size_t>(row) < m_schema.size(), "types_map_dlg", 2);
  return m_schema[row]->name;
}

// A held edit wins over the mapped default. Its name needs no cutting, as load_table_edits has
// done that already, while the default may still carry its sizes in brackets.
std::wstring edit_table_dialog::current_type(long row) const {
  const auto held = m_edits.find(field_name(row));
  if (held != m_edits.end()) return held->second.type.type_name;
  return cut_at_bracket(m_defaults.at(field_name(row)).type_name);
}

// Fills the type choice with what can be offered for the row's current type. A false return means
// that abandon has been called and the caller must stop. The refilled choice has no selection, so
// show_field has to follow.
bool edit_table_dialog::set_available_conversions(long row) {
  tk_log_message(tk_log_detail, "types_map_dlg::set_available_conversions(%d)",
                 static_cast<int>(row));
  try {
    if (!sql_type_map_load()) {
      abandon(missing_file(sql_db_mutator::get_map_file_name()));
      return false;
    }
  } catch (const tk_exception& failure) {
    abandon(wxString(failure.what()).ToStdWstring());
    return false;
  }
  m_type->Clear();
  for (const std::wstring& type : sql_offered_types(current_type(row))) m_type->Append(type);
  return true;
}

void edit_table_dialog::select_type(const std::wstring& name) {
  const wxString wanted(name);
  for (unsigned item = 0; item < m_type->GetCount(); ++item) {
    // Letter case is ignored, so a held "varchar" finds an offered "VARCHAR".
    if (m_type->GetString(item).IsSameAs(wanted, false)) {
      m_type->SetSelection(static_cast<int>(item));
      return;
    }
  }
  // With no match nothing is selected, and the readers of the choice then fall back on
  // current_type instead of losing the type.
  m_type->SetSelection(wxNOT_FOUND);
}

void edit_table_dialog::show_field(long row) {
  const auto held = m_edits.find(field_name(row));
  if (held == m_edits.end()) {
    show_default_field(row);
    return;
  }
  const field_edit& edit = held->second;
  // ChangeValue, unlike SetValue, sends no text event. Otherwise each box filled here would make
  // list_shown_field write a half-filled field into the row.
  m_field_name->ChangeValue(edit.new_name);
  select_type(edit.type.type_name);
  m_default->ChangeValue(edit.type.default_value);
  // A negative length means none, which is how read_number reports an empty box, so it is shown as
  // an empty box again.
  if (edit.type.length != 0) {
    m_length->ChangeValue(edit.type.length < 0
                              ? wxString()
                              : wxString::Format("%lld", static_cast<long long>(edit.type.length)));
  }
  if (edit.type.precision > 0)
    m_precision->ChangeValue(wxString::Format("%d", edit.type.precision));
  if (edit.type.scale > 0) m_scale->ChangeValue(wxString::Format("%d", edit.type.scale));
}

void edit_table_dialog::show_default_field(long row) {
  const sql_native_type& type = m_defaults.at(field_name(row));
  m_field_name->ChangeValue(field_name(row));
  select_type(cut_at_bracket(type.type_name));
  m_default->ChangeValue(type.default_value);
  // Only lengths from 0 to 65535 are shown: 255 appears as "255", while 65536 or a negative length
  // leaves the box empty.
  m_length->ChangeValue(type.length >= 0 && type.length < 65536
                            ? wxString::Format("%lld", static_cast<long long>(type.length))
                            : wxString());
  m_scale->ChangeValue(wxString::Format("%d", type.scale));
  m_precision->ChangeValue(wxString::Format("%d", type.precision));
}

// Shows the size boxes that the chosen type takes. As in set_available_conversions, false means
// that the dialog has been abandoned.
bool edit_table_dialog::show_ctrl() {
  const int chosen = m_type->GetSelection();
  const std::wstring type =
      chosen == wxNOT_FOUND ? std::wstring() : m_type->GetString(chosen).ToStdWstring();
  try {
    if (!sql_type_attributes_load()) {
      abandon(missing_file(sql_db_mutator::get_typ_file_name()));
      return false;
    }
  } catch (const tk_exception& failure) {
    abandon(wxString(failure.what()).ToStdWstring());
    return false;
  }
  const sql_type_attributes takes = sql_type_attributes_of(type);
  // Precision and scale appear only as a pair, the same condition under which list_type_text
  // prints them.
  const bool decimal = takes.precision && takes.scale;
  m_length_label->Show(takes.length);
  m_length->Show(takes.length);
  m_precision_label->Show(decimal);
  m_precision->Show(decimal);
  m_scale_label->Show(decimal);
  m_scale->Show(decimal);
  tk_log_message(tk_log_detail, "types_map_dlg::show_ctrl(%d=%d)", kLengthId, takes.length);
  tk_log_message(tk_log_detail, "types_map_dlg::show_ctrl(%d=%d)", kPrecisionId, decimal);
  Layout();
  return true;
}

// Reads the boxes into edit and leaves the status to the caller. All checks come before the first
// assignment, so a refused field leaves edit untouched, and the user has been told why.
bool edit_table_dialog::read_field_edit(long row, field_edit& edit) {
  const std::wstring name = text_of(*m_field_name);
  if (name.empty()) {
    wizard_message(kEmptyName);
    return false;
  }
  // The limits keep the later conversions exact: precision and scale must fit the int32_t they are
  // cast to, while a length may go up to 4294967295.
  const auto length = read_number(*m_length, std::numeric_limits<uint32_t>::max());
  const auto precision = read_number(*m_precision, std::numeric_limits<int32_t>::max());
  const auto scale = read_number(*m_scale, std::numeric_limits<int32_t>::max());
  if (!length || !precision || !scale) {
    wizard_message(kNotNumber);
    return false;
  }
  edit.new_name = name;
  const int chosen = m_type->GetSelection();
  // A type missing from its own list keeps the field's type.
  edit.type.type_name =
      chosen == wxNOT_FOUND ? current_type(row) : m_type->GetString(chosen).ToStdWstring();
  edit.type.default_value = m_default->GetValue().ToStdWstring();
  edit.type.length = *length;
  edit.type.precision = static_cast<int32_t>(*precision);
  edit.type.scale = static_cast<int32_t>(*scale);
  // The charset cannot be edited here, so it is carried over from the held edit; a plain overwrite
  // would lose it.
  const auto held = m_edits.find(field_name(row));
  if (held != m_edits.end()) edit.type.charset = held->second.type.charset;
  return true;
}

// Records the row's boxes in m_edits before another row takes them over. False means that the
// input was refused and the row must stay current. Without a current row, or before the dialog is
// filled, there is nothing to record.
bool edit_table_dialog::leave_row(long row) {
  if (row < 0 || !m_initialised) return true;
  field_edit edit;
  if (!read_field_edit(row, edit)) return false;
  edit.status = m_list->IsItemChecked(row) ? 1 : 2;
  const std::wstring& name = field_name(row);
  const bool held = m_edits.count(name) != 0;
  sql_native_type defaults = m_defaults.at(name);
  // The chosen type has no sizes in its name, so the default's must be cut as well, or "CHAR(10)"
  // would never equal "CHAR".
  defaults.type_name = cut_at_bracket(defaults.type_name);
  // A field back at its defaults replaces a held edit, so the run applies
  // what the dialog shows.
  if (!held && edit.status == 1 && edit.new_name == name && same_type(edit.type, defaults)) {
    return true;
  }
  m_edits[name] = edit;
  list_held_edit(row);
  return true;
}

bool edit_table_dialog::change_row(long row) {
  if (row == m_row) return true;
  // The old row must be read before m_row moves and show_row refills the boxes, since both rows
  // share the same controls.
  if (!leave_row(m_row)) return false;
  m_row = row;
  show_row(row);
  return true;
}

void edit_table_dialog::show_row(long row) {
  tk_log_message(tk_log_detail, "Row #%d is selected", static_cast<int>(row));
  const t_ftd& column = *m_schema[static_cast<size_t>(row)];
  m_field_name->ChangeValue(field_name(row));
  if (column.vartype == VT_BSTR && column.size >= 1 && column.size <= 9999) {
    m_length->ChangeValue(wxString::Format("%d", column.size));
  }
  // The choice is refilled first, then show_field selects the type, and show_ctrl comes last
  // because it reads that selection to decide which size boxes to show.
  if (!set_available_conversions(row)) return;
  show_field(row);
  show_ctrl();
}

void edit_table_dialog::on_item_selected(wxListEvent& event) {
  tk_log_message(tk_log_detail, "types_map_dlg::on_item_changed");
  if (!m_initialised || m_reselecting || m_abandoned) return;
  const long row = event.GetIndex();
  if (change_row(row)) return;
  // wx cannot veto the change: the refused row is selected again.
  m_reselecting = true;
  CallAfter([this] {
    m_list->SetItemState(m_row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_reselecting = false;
  });
}

void edit_table_dialog::on_item_checked(wxListEvent& event) {
  if (!m_initialised || m_checking || m_abandoned) return;
  const long row = event.GetIndex();
  const bool checked = event.GetEventType() == wxEVT_LIST_ITEM_CHECKED;
  // A click on another row's box selects that row first, so the status is
  // recorded with the row's own values.
  if (row != m_row) {
    // The old row's input was refused, so the click is undone by putting the box back to its
    // former state. CheckItem sends an event again, which m_checking makes this handler ignore.
    if (!change_row(row)) {
      m_checking = true;
      m_list->CheckItem(row, !checked);
      m_checking = false;
      return;
    }
    // change_row has already moved the dialog to this row. Only the highlight has to follow, and
    // its selection event must not start a second change.
    m_reselecting = true;
    m_list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_reselecting = false;
    // change_row returns true even when show_row had to abandon the dialog, so that case is tested
    // separately.
    if (m_abandoned) return;
  }
  field_edit edit;
  if (!read_field_edit(row, edit)) return;
  edit.status = checked ? 1 : 2;
  // A click on the box is recorded at once, even if the field equals its defaults; leave_row would
  // skip such a field when no edit is held.
  m_edits[field_name(row)] = edit;
  list_held_edit(row);
  show_ctrl();
}

void edit_table_dialog::on_type_chosen(wxCommandEvent&) {
  if (!m_initialised) return;
  // If the lookup of sizes fails, show_ctrl has set m_abandoned and list_shown_field then does
  // nothing.
  show_ctrl();
  list_shown_field();
}

void edit_table_dialog::list_row(long row, const std::wstring& name, const std::wstring& type,
                                 const std::wstring& default_value) {
  m_list->SetItem(row, column_name, name);
  m_list->SetItem(row, column_type, type);
  m_list->SetItem(row, column_default, default_value);
}

void edit_table_dialog::list_held_edit(long row) {
  const auto held = m_edits.find(field_name(row));
  if (held == m_edits.end()) return;
  const field_edit& edit = held->second;
  list_row(
      row, edit.new_name,
      list_type_text(edit.type.type_name, edit.type.length, edit.type.precision, edit.type.scale),
      edit.type.default_value);
}

// Shows the boxes in the current row as the user types. Nothing is checked aloud or stored: a size
// that is not a number is just left out of the type, and m_edits changes only in leave_row or on a
// click on a check box.
void edit_table_dialog::list_shown_field() {
  if (!m_initialised || m_abandoned || m_row < 0) return;
  const int chosen = m_type->GetSelection();
  const std::wstring type =
      chosen == wxNOT_FOUND ? current_type(m_row) : m_type->GetString(chosen).ToStdWstring();
  const auto size = [](const wxTextCtrl& edit) {
    return read_number(edit, std::numeric_limits<int32_t>::max());
  };
  list_row(m_row, text_of(*m_field_name),
           list_type_text(type, size(*m_length), size(*m_precision), size(*m_scale)),
           m_default->GetValue().ToStdWstring());
}

void edit_table_dialog::on_ok(wxCommandEvent&) {
  tk_log_message(tk_log_trace, "types_map_dlg::on_ok");
  const std::wstring new_name = text_of(*m_table_name);
  if (new_name.empty()) {
    wizard_message(kEmptyName);
    return;
  }
  leave_row(m_row);  // a refused row loses its changes
  // Without a new table name or any edit the convertor is left alone and m_stored is not set.
  if (new_name != m_shown_name || !m_edits.empty()) {
    sql_table_mutator* table = job().get_table_mutator2(m_table, new_name);
    // Going through the schema applies the edits in column order and passes over columns without
    // one. Each field is addressed by its original name, with the new name as part of the edit.
    for (const t_ftd* column : m_schema) {
      const auto held = m_edits.find(column->name);
      if (held == m_edits.end()) continue;
      const field_edit& edit = held->second;
      table->update_field(column->name, edit.new_name, edit.type)->status = edit.status;
    }
    m_stored = true;
  }
  EndModal(wxID_OK);
}

void edit_table_dialog::on_help(wxCommandEvent&) {
  if (m_help) m_help(kHelpId);
}

void edit_table_dialog::abandon(const std::wstring& text) {
  // Set before the message, because its box handles events while it is open and the list handlers
  // must already ignore them.
  m_abandoned = true;
  wizard_error(text);
  // EndModal needs a running modal loop. When on_init fails the loop may not have started yet, so
  // the closing is queued until it has.
  if (IsModal()) {
    EndModal(wxID_CANCEL);
  } else {
    CallAfter([this] { EndModal(wxID_CANCEL); });
  }
}

// Returns whether edits were stored, so a map that cannot be loaded counts as no change. A file
// that is not found and one that fails to load get different messages.
bool edit_table(wxWindow* parent, const std::wstring& table) {
  // Without "sql.map" the dialog would end as it opens: it is not shown.
  try {
    if (!sql_type_map_load()) {
      wizard_error(missing_file(sql_db_mutator::get_map_file_name()));
      return false;
    }
  } catch (const tk_exception& failure) {
    wizard_error(std::string(failure.what()));
    return false;
  }
  edit_table_dialog dialog(parent, table);
  return dialog.edit();
}
