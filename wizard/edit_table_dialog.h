// "Edit Table" (dialog 135): renames, retypes or leaves out the columns of
// one table of the opened dump; the edits go into the job's table
// mutators.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "SQL/sql_native_type.h"
#include "UDB/udb_owned_schema.h"

class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;

// Shows the dialog for the table (its source name) over parent; true when
// OK stored the edits.
bool edit_table(wxWindow* parent, const std::wstring& table);

class edit_table_dialog : public wxDialog {
 public:
  static constexpr int kId = 135;
  static constexpr int kHelpId = 1024;
  static constexpr int kListId = 1316;
  static constexpr int kTableNameId = 1003;
  static constexpr int kFieldNameId = 1004;
  static constexpr int kTypeId = 1302;
  static constexpr int kDefaultId = 1005;
  static constexpr int kLengthLabelId = 1340;
  static constexpr int kLengthId = 1006;
  static constexpr int kPrecisionLabelId = 1341;
  static constexpr int kPrecisionId = 1007;
  static constexpr int kScaleLabelId = 1342;
  static constexpr int kScaleId = 1008;

  // The column edit the dialog holds until OK.
  struct field_edit {
    std::wstring new_name;
    sql_native_type type;
    uint32_t status = 1;  // udb_mutator_changed or udb_mutator_deleted
  };

  // The table's columns come from the job's opened dump.
  edit_table_dialog(wxWindow* owner, const std::wstring& table);
  edit_table_dialog(wxWindow* owner, const std::wstring& table, udb_owned_schema columns);

  // Shows the dialog modally; true when OK stored edits in the job.
  bool edit();
  // Replaces what Help does (tests); the default opens the help topic.
  void set_help(std::function<void(int)> help) { m_help = std::move(help); }

  wxListCtrl& list() const { return *m_list; }
  // The row whose field the controls show, or -1.
  long shown_row() const { return m_row; }

 private:
  void build();
  void on_init(wxInitDialogEvent& event);
  void on_item_selected(wxListEvent& event);
  void on_item_checked(wxListEvent& event);
  void on_type_chosen(wxCommandEvent& event);
  void on_ok(wxCommandEvent& event);
  void on_help(wxCommandEvent& event);

  // Every column as wide as its widest text or header; the list, and the
  // dialog with it, as wide as the columns within the screen.
  void fit_columns();
  void load_table_edits();
  void add_item(size_t column);
  bool set_available_conversions(long row);
  void select_type(const std::wstring& name);
  void show_field(long row);
  void show_default_field(long row);
  bool show_ctrl();
  bool read_field_edit(long row, field_edit& edit);
  bool leave_row(long row);
  // Makes the row the shown one after the previous one was left; false
  // when the previous row refused.
  bool change_row(long row);
  void show_row(long row);
  // The row's texts in the list: the field as its held edit has it, or as
  // the controls show it now (the shown row).
  void list_row(long row, const std::wstring& name, const std::wstring& type,
                const std::wstring& default_value);
  void list_held_edit(long row);
  void list_shown_field();
  // The type name a row's field has now: its held edit's, else its default.
  std::wstring current_type(long row) const;
  // The error box, then the dialog ends with Cancel.
  void abandon(const std::wstring& text);

  const std::wstring& field_name(long row) const;

  std::wstring m_table;
  udb_owned_schema m_columns;
  const udb_schema& m_schema = m_columns.schema();
  std::wstring m_shown_name;
  bool m_initialised = false;
  std::map<std::wstring, field_edit> m_edits;
  std::map<std::wstring, sql_native_type> m_defaults;
  long m_row = -1;
  bool m_reselecting = false;  // a refused row is being selected again
  bool m_checking = false;     // the dialog itself sets a check box
  bool m_abandoned = false;
  bool m_stored = false;
  std::function<void(int)> m_help;

  wxListCtrl* m_list = nullptr;
  wxTextCtrl* m_table_name = nullptr;
  wxTextCtrl* m_field_name = nullptr;
  wxChoice* m_type = nullptr;
  wxTextCtrl* m_default = nullptr;
  wxStaticText* m_length_label = nullptr;
  wxTextCtrl* m_length = nullptr;
  wxStaticText* m_precision_label = nullptr;
  wxTextCtrl* m_precision = nullptr;
  wxStaticText* m_scale_label = nullptr;
  wxTextCtrl* m_scale = nullptr;
};
