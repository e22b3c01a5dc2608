// Dialog 133: what to do with a destination database that already exists.
//
// The caller's text above five choices in one radio group; OK answers the
// checked one's mode, Cancel answers none, Help opens the dialog's topic.
// The first choice is checked when the dialog opens, which sounds the
// warning bell.
#pragma once

#include <wx/dialog.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

class wxRadioButton;

class overwrite_dialog : public wxDialog {
 public:
  static constexpr int kId = 133;
  static constexpr int kHelpId = 1016;
  static constexpr int kTextId = 1320;
  // The radios' ids; a radio's position is its mode: 0 overwrite the
  // entire database, 1 existing tables only, 2 skip existing tables,
  // 3 merge, 4 synchronize.
  static constexpr std::array<int, 5> kModeIds = {1329, 1330, 1331, 1332, 1339};

  // The caption is title followed by " Warning", or "Warning" for an
  // empty title.
  overwrite_dialog(wxWindow* owner, const std::wstring& title, const std::wstring& text,
                   int help_id = kHelpId);

  // Shows the dialog modally: the chosen mode for OK, none for Cancel.
  std::optional<int> choose();
  int help_id() const { return m_help_id; }
  // Replaces what Help does (tests); the default opens the help topic.
  void set_help(std::function<void(int)> help) { m_help = std::move(help); }

 private:
  void build(const std::wstring& text);
  void on_init(wxInitDialogEvent& event);
  void on_ok(wxCommandEvent& event);
  void on_help(wxCommandEvent& event);

  int m_help_id;
  int m_mode = 0;
  std::array<wxRadioButton*, kModeIds.size()> m_radios{};
  std::function<void(int)> m_help;
};

// Asks with the wizard's caption and owner: once the sheet has shown its
// first page it owns the dialog and its title starts the caption;
// before that there is no owner and the caption is "Warning".
std::optional<int> wizard_overwrite_mode(const std::wstring& text,
                                         int help_id = overwrite_dialog::kHelpId);
