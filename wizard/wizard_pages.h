// The wizard's nine pages, as frames: each page's id, header texts,
// buttons and help topic, and where Back and Next lead. The controls of
// each page are built by the page's own body.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "GUI2/wizard_page.h"

// The dialog ids of the pages, which are also their names in on_next and
// on_back answers.
enum wizard_page_id : int {
  kWelcomePage = 103,
  kScriptOptionsPage = 102,
  kMySqlSettingsPage = 123,
  kFilesPage = 105,
  kConversionSettingsPage = 110,
  kReadingPage = 108,
  kTablesPage = 127,
  kConversionPage = 107,
  kFinishPage = 116,
};

// The extension of profile files, for the file filters of 103 and 116.
inline constexpr const wchar_t* kProfileExtension = L"zvt";

// The frame of a page by its id: header texts (none on 103 and 116), the
// buttons it enables, its help topic.
page_frame wizard_page_frame(int id);

class welcome_page : public wizard_page {
 public:
  explicit welcome_page(std::wstring profile_extension);
  const std::wstring& profile_extension() const { return m_extension; }

 private:
  std::wstring m_extension;
};

// A page whose values go into the job when it is left. The store itself
// belongs to the page's body; the frame only calls it at the right moment.
class storing_page : public wizard_page {
 public:
  using wizard_page::wizard_page;

 protected:
  // Puts the page's values into the job; pages with controls override it.
  virtual void store_page() {}
};

// Back stores the page, then returns to the welcome page.
class mysql_dump_page : public storing_page {
 public:
  mysql_dump_page();
  int on_back() override;
};

class mysql_settings_page : public storing_page {
 public:
  mysql_settings_page();
  int on_back() override;
};

// Back stores the page and returns to the page of the job's destination
// kind (123 for a live server, else 102); a refused value is shown in an
// error box and the page stays.
class sel_file_page : public storing_page {
 public:
  sel_file_page();
  int on_back() override;
};

// Back and Next both store the page and move on by the sheet's order.
class conversion_settings : public storing_page {
 public:
  conversion_settings();
  int on_back() override;
  int on_next() override;
};

class ora_dump_progress_page : public wizard_page {
 public:
  // next_page: the page that follows a completed read (107 in an
  // unattended run, 127 otherwise).
  explicit ora_dump_progress_page(int next_page);
  int next_page() const { return m_next_page; }

 private:
  int m_next_page;
};

// Back goes to the conversion settings, over the reading page, and stores
// nothing.
class qzu_sel_tables_page : public wizard_page {
 public:
  explicit qzu_sel_tables_page(std::wstring empty_question);
  int on_back() override;
  const std::wstring& empty_question() const { return m_empty_question; }

 private:
  std::wstring m_empty_question;
};

class progress_page : public wizard_page {
 public:
  progress_page();
};

class finish_page : public wizard_page {
 public:
  explicit finish_page(std::wstring profile_extension);
  const std::wstring& profile_extension() const { return m_extension; }

 private:
  std::wstring m_extension;
};

enum class wizard_mode { interactive, unattended };

// The pages of the sheet in the order they are added: all nine when
// interactive, the reading, conversion and finish pages when unattended.
std::vector<std::unique_ptr<wizard_page>> make_wizard_pages(wizard_mode mode);
