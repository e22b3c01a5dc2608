// The wizard's nine pages, as frames: each page's id, header texts,
// buttons and help topic, and where Back and Next lead. The controls of
// each page are built by the page's own body.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "GUI2/wizard_page.h"
#include "GUI2/worker_page.h"
#include "wizard/destination_names.h"

class tk_exception;
class wxListBox;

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

// Next follows the scenario radios: 123 for a live server, else 102.
class welcome_page : public wizard_page {
 public:
  explicit welcome_page(std::wstring profile_extension);
  const std::wstring& profile_extension() const { return m_extension; }
  bool page_init() override;
  int on_next() override;

 protected:
  void build(wxSizer& sizer) override;

 private:
  // "Load Settings...": a profile chosen in the open dialog goes into the
  // job, and the radios show its scenario; a refused one leaves the job
  // and the radios as they were.
  void on_load();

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
  // Controls.
  static constexpr int kNewVersion = 1329;
  static constexpr int kOldVersion = 1330;
  static constexpr int kWindowsBreaks = 1331;
  static constexpr int kUnixBreaks = 1332;
  static constexpr int kLockWrite = 1202;
  static constexpr int kCreateDatabase = 1203;
  static constexpr int kCreateTables = 1204;
  static constexpr int kComments = 1205;

  mysql_dump_page();
  int on_back() override;
  // The script options (page_script_options.cpp).
  bool page_init() override;
  int on_next() override;

 protected:
  void build(wxSizer& sizer) override;
  void store_page() override;

 private:
  void on_tables_box(wxCommandEvent& event);
};

// Next refuses a port that is not a number from 1 to 65535 at its field,
// then stores the page and connects; a failed connection is shown and the
// page stays.
class mysql_settings_page : public storing_page {
 public:
  mysql_settings_page();
  bool page_init() override;
  int on_next() override;
  int on_back() override;

  // The box for a failed connection: the known text of its MySQL error
  // and the server's message (host:port, user@host), else its own message;
  // then the authentication topic when the server
  // asked for a protocol the program cannot answer.
  static void report_connect_failure(const tk_exception& failure);

 protected:
  void build(wxSizer& sizer) override;
  void store_page() override;

 private:
  // Local (false) or Remote (true): the remote settings follow.
  void show_access_mode(bool remote);
  // Whether Remote is chosen.
  bool remote();
};

// Back stores the page and returns to the page of the job's destination
// kind (123 for a live server, else 102); a refused value is shown in an
// error box and the page stays.
class sel_file_page : public storing_page {
 public:
  // Controls.
  static constexpr int kSourceEdit = 1003;
  static constexpr int kDestEdit = 1004;
  static constexpr int kLogEdit = 1005;
  static constexpr int kDestLabel = 1312;
  static constexpr int kSourceBrowse = 1107;
  static constexpr int kDestBrowse = 1104;
  static constexpr int kLogBrowse = 1105;

  sel_file_page();
  int on_back() override;
  // The files of the job and their checks (page_files.cpp).
  bool page_init() override;
  // Checks the names and asks about an existing destination; the answer
  // only sets the job's mode: nothing is dropped or deleted here.
  int on_next() override;

 protected:
  void build(wxSizer& sizer) override;
  void store_page() override;

 private:
  // Next's checks after the store; false when the page stays. A refused
  // name throws.
  bool check_files();
  // A dump chosen or typed: a proposed destination becomes the one
  // proposed for it; a name the user typed stays.
  void source_chosen();
  void browse_source();
  void browse_dest();
  void browse_log();

  destination_names m_names;
};

// Back and Next both store the page and move on by the sheet's order.
class conversion_settings : public storing_page {
 public:
  // Controls.
  static constexpr int kCharset = 1303;
  static constexpr int kStorageEngine = 1304;
  static constexpr int kNoData = 1228;
  static constexpr int kSkipIndexes = 1226;
  static constexpr int kCaseSensitive = 1202;
  static constexpr int kMergeSchema = 1203;
  static constexpr int kBigint = 1204;

  conversion_settings();
  int on_back() override;
  int on_next() override;
  // The settings of the run (page_conversion_settings.cpp).
  bool page_init() override;

 protected:
  void build(wxSizer& sizer) override;
  void store_page() override;

 private:
  // Filled on the first activation of each scenario (a script, a
  // server): the lists stay those of that moment.
  std::optional<bool> m_lists_for;
};

// Reads the dump on a worker while the bar follows the reader; moves on
// once the worker has ended, with the dump stored, to next_page; a read
// that left no dump goes to failed_page. The read has no stop point:
// Cancel waits for it.
class ora_dump_progress_page : public worker_page {
 public:
  // next_page: 127 (107 in an unattended run); failed_page: 110 (116).
  ora_dump_progress_page(int next_page, int failed_page);
  ~ora_dump_progress_page() override;
  int next_page() const { return m_next_page; }
  // Controls.
  static constexpr int kLogBox = 1016;
  static constexpr int kProgressBar = 1321;

  // The bar at 0, the log emptied; the read starts (page_reading.cpp).
  bool page_init() override;
  void on_timer() override;

 protected:
  void build(wxSizer& sizer) override;
  void work_ended() override;

 private:
  int m_next_page;
  int m_failed_page;
};

// The dump's tables in two lists, available and selected, both sorted;
// Next hands the selected ones to the job. Queries of a loaded profile are
// entries of the selected list too. Back goes to the conversion settings,
// over the reading page, and stores nothing.
class qzu_sel_tables_page : public wizard_page {
 public:
  // Controls.
  static constexpr int kPageText = 1337;
  static constexpr int kAvailableLabel = 1334;
  static constexpr int kAvailableList = 1317;
  static constexpr int kSelectedLabel = 1312;
  static constexpr int kSelectedList = 1318;
  static constexpr int kAdd = 1101;
  static constexpr int kAddAll = 1102;
  static constexpr int kRemove = 1111;
  static constexpr int kRemoveAll = 1110;
  static constexpr int kAddQuery = 1114;
  static constexpr int kMoveUp = 1117;
  static constexpr int kMoveDown = 1118;

  // A query entry: the name it is stored as, its text.
  using query_entry = std::pair<std::wstring, std::wstring>;

  explicit qzu_sel_tables_page(std::wstring empty_question);
  int on_back() override;
  const std::wstring& empty_question() const { return m_empty_question; }
  // Rebuilds both lists from the dump and the job's profile entries
  // (page_tables.cpp).
  bool page_init() override;
  // Asks when tables are available and none is selected; hands the
  // selected tables to the job.
  int on_next() override;

  // The handlers of the page's controls.
  void on_add();
  void on_add_all();
  void on_delete();
  void on_del_all();
  // Reorder the selected list; their buttons stay hidden.
  void on_move_up();
  void on_move_down();
  // Its button stays hidden: queries come from a loaded profile.
  void on_add_query();
  // A double click on the selected list's item: a query opens "Add Query",
  // a table "Edit Table".
  void on_edit_query(int index);

  const std::vector<query_entry>& selected_queries() const { return m_selected_queries; }
  const std::vector<query_entry>& available_queries() const { return m_available_queries; }

 protected:
  void build(wxSizer& sizer) override;

 private:
  void restore_selection(const std::vector<query_entry>& entries);
  bool is_query(const std::wstring& name) const;
  void move_to_selected(int index);
  void move_to_available(int index);
  // After a move out of from: the item after the last moved one is
  // selected, or, with from emptied, the first of to.
  void after_move(wxListBox& from, wxListBox& to, int last_moved, int moved);

  std::wstring m_empty_question;
  bool m_reorder = false;
  wxListBox* m_available = nullptr;
  wxListBox* m_selected = nullptr;
  // Queries by the list their name stands in, in the order they got there.
  std::vector<query_entry> m_selected_queries;
  std::vector<query_entry> m_available_queries;
};

// Clears the destination, then converts, on a worker; shows the overall
// progress and the table being converted, and the finish page once the
// worker has ended. Cancel holds the run while it asks; Yes stops it, and
// the finish page says what the run left.
class progress_page : public worker_page {
 public:
  // Controls.
  static constexpr int kLogBox = 1016;
  static constexpr int kTableLabel = 1323;
  static constexpr int kProgressBar = 1321;

  progress_page();
  ~progress_page() override;
  // The bar at 0, the log emptied; the work starts (page_converting.cpp).
  bool page_init() override;
  void on_timer() override;

 protected:
  void build(wxSizer& sizer) override;
  void work_ended() override;
  void work_cancelled() override;
  // Yes stops the run and shows the finish page: the wizard stays.
  std::wstring cancel_question() const override;

 private:
  // On the worker: check_dest, then the run.
  void convert();

  std::atomic<bool> m_dest_refused{false};
};

class finish_page : public wizard_page {
 public:
  // Controls.
  static constexpr int kTitle = 1313;
  static constexpr int kText = 1314;
  static constexpr int kErrorsBox = 1016;
  static constexpr int kSaveSettings = 1116;

  explicit finish_page(std::wstring profile_extension);
  const std::wstring& profile_extension() const { return m_extension; }
  // Success, or the reported errors; only Finish stays usable
  // (page_finish.cpp).
  bool page_init() override;

 protected:
  void build(wxSizer& sizer) override;

 private:
  // "Save Settings...": the job's settings into a profile chosen in the
  // save dialog; a file that cannot be written is reported.
  void on_store();

  std::wstring m_extension;
};

enum class wizard_mode { interactive, unattended };

// The pages of the sheet in the order they are added: all nine when
// interactive, the reading, conversion and finish pages when unattended.
std::vector<std::unique_ptr<wizard_page>> make_wizard_pages(wizard_mode mode);
