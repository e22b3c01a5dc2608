// The file dialogs through which the pages choose files: an open dialog
// for a file that must exist, and a save dialog that adds a default
// extension.
//
// The dialog opens in the folder of the path the caller had, with that
// path's name (without its extension) filled in. For an empty path it opens
// in the folder of a related file the caller names (the current dump or
// profile), else in the user's documents folder (the home folder where
// there is none). The folder is handed to the dialog; the process's current directory never
// changes, since it decides where the data files are found and workers run meanwhile.
//
// Every dialog runs through one replaceable function, so tests answer it
// without a window.
#pragma once

#include <functional>
#include <optional>
#include <string>

class wxWindow;

// What a file dialog is shown with.
struct file_dialog_settings {
  wxWindow* owner = nullptr;
  std::wstring title;
  // In the toolkit's form: "Profile Files (.zvt)|*.zvt|All Files (*.*)|*.*".
  std::wstring filter;
  std::wstring folder;
  std::wstring name;
  long style = 0;  // wxFD_* flags
};

// Shows a dialog: the chosen path, or nothing when the user cancelled.
using file_dialog_runner = std::function<std::optional<std::wstring>(const file_dialog_settings&)>;

// Replaces the function that shows every file dialog; an empty function
// puts back the toolkit's dialog. Returns the previous function.
file_dialog_runner set_file_dialog_runner(file_dialog_runner runner);
// The toolkit's dialog (wxFileDialog), as the program runs it.
std::optional<std::wstring> run_toolkit_file_dialog(const file_dialog_settings& settings);

// The folder a dialog opens in when neither its path nor a related file
// names one: the user's documents folder, else the home folder; empty when
// neither is known.
std::wstring file_dialog_default_folder();
// The folder a dialog opens in: that of path, else that of near (a related
// file: the current dump or profile), else the default folder.
std::wstring file_dialog_start_folder(const std::wstring& path, const std::wstring& near);

// A filter and a title, as the pages name their dialogs.
struct file_dialog_text {
  std::wstring filter;
  std::wstring title;
};

// The filter of one kind of file, then every file: "Oracle Dump Files
// (.dmp)|*.dmp;*.DMP;*.[dD][mM][pP]|All Files (*.*)|*.*". The file
// chooser matches patterns with regard to case; these match the extension
// in any case (EXPDAT.DMP, Export.Dmp).
std::wstring extension_filter(const std::wstring& kind, const std::wstring& extension);

class file_dialog {
 public:
  // Shows the dialog; true when the user chose a file, whose path path()
  // then returns. Otherwise path() keeps the caller's path.
  virtual bool show() = 0;

  const std::wstring& path() const { return m_path; }
  // The settings the dialog is shown with.
  const file_dialog_settings& settings() const { return m_settings; }

 protected:
  file_dialog(wxWindow* owner, const file_dialog_text& text, const std::wstring& path, long style,
              const std::wstring& near);
  ~file_dialog() = default;
  // Runs the dialog through the current runner.
  std::optional<std::wstring> run() const;

  file_dialog_settings m_settings;
  std::wstring m_path;
};

// Chooses an existing file.
class open_file_dialog final : public file_dialog {
 public:
  // near: a related file, whose folder the dialog opens in when path is
  // empty.
  open_file_dialog(wxWindow* owner, const file_dialog_text& text, const std::wstring& path,
                   const std::wstring& near = std::wstring());
  bool show() override;
};

// Chooses a file to write; does not ask when it exists. The extension
// ("sql" or ".sql") is appended to a chosen path that does not contain it
// anywhere (case-sensitive); an empty extension is an internal error.
class save_file_dialog final : public file_dialog {
 public:
  save_file_dialog(wxWindow* owner, const file_dialog_text& text, const std::wstring& path,
                   const std::wstring& extension, const std::wstring& near = std::wstring());
  bool show() override;

  // The default extension, with its leading dot.
  const std::wstring& extension() const { return m_extension; }

 private:
  std::wstring m_extension;
};
