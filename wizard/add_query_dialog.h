// "Add Query" (dialog 128): a named SQL SELECT query whose rows become a
// table of their own.
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <string>

class wxTextCtrl;

// The query check of the dialog: the leading blanks (tab, line feed,
// carriage return, space) are removed from text; an empty text passes,
// another must begin with "SELECT" in any letter case.
bool query_starts_with_select(std::wstring& text);

class add_query_dialog : public wxDialog {
 public:
  static constexpr int kId = 128;
  static constexpr int kHelpId = 1019;
  // Controls.
  static constexpr int kNameEdit = 1019;
  static constexpr int kQueryEdit = 1020;
  static constexpr int kTestQuery = 129;

  add_query_dialog(wxWindow* owner, const std::wstring& name, const std::wstring& query);

  // Shows the dialog modally; true for OK, which leaves the entered name
  // and query.
  bool ask();
  const std::wstring& name() const { return m_name; }
  const std::wstring& query() const { return m_query; }
  // Replaces what Help does (tests); the default opens the help topic.
  void set_help(std::function<void(int)> help) { m_help = std::move(help); }

 private:
  void build();
  void on_init(wxInitDialogEvent& event);
  void on_ok(wxCommandEvent& event);
  void on_test(wxCommandEvent& event);
  void on_help(wxCommandEvent& event);

  std::wstring m_name;
  std::wstring m_query;
  wxTextCtrl* m_name_edit = nullptr;
  wxTextCtrl* m_query_edit = nullptr;
  std::function<void(int)> m_help;
};
