// The help book, shown by the toolkit's HTML help controller.
//
// The book is a zip file whose contents file maps every help context id to
// its topic; the controller resolves Display(id) through those entries.
// One controller serves the whole process until its window is closed by
// the program (or a test points the lookup elsewhere); controllers are
// destroyed when the toolkit shuts down.
#include "GUI2/wizard_help.h"

#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpdata.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/module.h>
#include <wx/stream.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "GUI2/wizard_boxes.h"
#include "GUI2/wizard_page.h"
#include "GUI2/wizard_sheet.h"
#include "TK/tk_log.h"

namespace {

struct help_state {
  std::optional<std::filesystem::path> fixed_book;  // the tests' seam
  std::unique_ptr<wxHtmlHelpController> controller;
  std::filesystem::path opened_book;  // the book the controller holds
  // Controllers whose help window was closed: the toolkit destroys that
  // window later, at idle time, and the window still reaches its
  // controller then. They go when the toolkit shuts down.
  std::vector<std::unique_ptr<wxHtmlHelpController>> retired;
};

help_state& state() {
  static help_state held;
  return held;
}

// Zip files become readable through "file.htb#zip:topic" once, for the
// controller and for the topic reader alike.
void add_zip_handler() {
  static std::once_flag added;
  std::call_once(added, [] { wxFileSystem::AddHandler(new wxZipFSHandler); });
}

std::filesystem::path this_program() {
  std::error_code failed;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
  return failed ? std::filesystem::path() : program;
}

std::filesystem::path current_book() {
  const help_state& held = state();
  if (held.fixed_book) {
    std::error_code failed;
    return std::filesystem::is_regular_file(*held.fixed_book, failed) ? *held.fixed_book
                                                                      : std::filesystem::path();
  }
  const std::filesystem::path program = this_program();
  return program.empty() ? program : wizard_help_find_book(program);
}

wxString to_wx(const std::filesystem::path& path) { return wxString::FromUTF8(path.string()); }

// The controller with the book opened, or nullptr when there is no book.
wxHtmlHelpController* open_controller() {
  help_state& held = state();
  const std::filesystem::path book = current_book();
  if (book.empty()) return nullptr;
  if (held.controller && held.opened_book == book) return held.controller.get();
  wizard_help_close();
  add_zip_handler();
  auto controller = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE);
  if (!controller->AddBook(wxFileName(to_wx(book)), false)) {
    tk_log_message(tk_log_user, "Help book '%s' cannot be read", book.string().c_str());
    return nullptr;
  }
  held.controller = std::move(controller);
  held.opened_book = book;
  return held.controller.get();
}

void show_help(int context_id) {
  wxHtmlHelpController* controller = open_controller();
  if (controller == nullptr) {
    wizard_error(L"Help file does not exist. Reinstall the program.");
    return;
  }
  if (wizard_sheet::is_initialized()) controller->SetParentWindow(wizard_sheet::get());
  const bool shown = context_id == kDefaultHelpTopic ? controller->DisplayContents()
                                                     : controller->Display(context_id);
  if (!shown) tk_log_message(tk_log_user, "Help topic %d is not in the book", context_id);
}

// The book's words: tags dropped, entities decoded, blanks collapsed.
std::string html_words(const std::string& html) {
  static const struct {
    const char* name;
    char text;
  } kEntities[] = {{"&lt;", '<'},   {"&gt;", '>'},    {"&amp;", '&'}, {"&quot;", '"'},
                   {"&#39;", '\''}, {"&apos;", '\''}, {"&nbsp;", ' '}};
  std::string words;
  bool blank = true;  // no blank at the start
  const auto put = [&](char c) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!blank) words += ' ';
      blank = true;
    } else {
      words += c;
      blank = false;
    }
  };
  for (size_t i = 0; i < html.size();) {
    if (html[i] == '<') {
      const size_t end = html.find('>', i);
      if (end == std::string::npos) break;
      // A tag separates words only where a browser breaks the line.
      const std::string tag = html.substr(i + 1, end - i - 1);
      const bool inline_tag = tag == "b" || tag == "/b" || tag == "i" || tag == "/i" ||
                              tag == "code" || tag == "/code" || tag.rfind("a ", 0) == 0 ||
                              tag == "/a";
      if (!inline_tag) put(' ');
      i = end + 1;
      continue;
    }
    if (html[i] == '&') {
      bool decoded = false;
      for (const auto& entity : kEntities) {
        if (html.compare(i, std::strlen(entity.name), entity.name) == 0) {
          put(entity.text);
          i += std::strlen(entity.name);
          decoded = true;
          break;
        }
      }
      if (decoded) continue;
    }
    put(html[i++]);
  }
  if (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}

// Destroys the controller (and its window) while the toolkit still runs.
class help_module : public wxModule {
 public:
  bool OnInit() override { return true; }
  void OnExit() override {
    wizard_help_close();
    state().retired.clear();
  }

 private:
  wxDECLARE_DYNAMIC_CLASS(help_module);
};

wxIMPLEMENT_DYNAMIC_CLASS(help_module, wxModule);

}  // namespace

std::filesystem::path wizard_help_find_book(const std::filesystem::path& program) {
  std::error_code failed;
  std::filesystem::path beside = program;
  beside += ".htb";
  if (std::filesystem::is_regular_file(beside, failed)) return beside;
  const std::filesystem::path shared =
      program.parent_path() / ".." / "share" / "wrenfeld" / "wrenfeld.htb";
  if (std::filesystem::is_regular_file(shared, failed)) return shared.lexically_normal();
  return {};
}

void wizard_display_help(int context_id) {
  tk_log_message(tk_log_detail, "wizard_shell::display_help(%d)", context_id);
  wizard_sheet* sheet = wizard_sheet::get();
  if (sheet == nullptr) {  // start-up, on the GUI thread
    show_help(context_id);
    return;
  }
  sheet->calls().run<int>(
      [context_id] {
        show_help(context_id);
        return 0;
      },
      0);
}

void wizard_help_set_book(std::optional<std::filesystem::path> book) {
  wizard_help_close();
  state().fixed_book = std::move(book);
}

wxHtmlHelpController* wizard_help_controller() { return state().controller.get(); }

std::string wizard_help_opened_page() {
  wxHtmlHelpController* controller = wizard_help_controller();
  if (controller == nullptr || controller->GetHelpWindow() == nullptr) return {};
  wxHtmlWindow* page = controller->GetHelpWindow()->GetHtmlWindow();
  return page == nullptr ? std::string() : page->GetOpenedPage().ToStdString(wxConvUTF8);
}

std::string wizard_help_topic_text(int context_id) {
  const std::filesystem::path book = current_book();
  if (book.empty()) return {};
  add_zip_handler();
  wxHtmlHelpData data;
  if (!data.AddBook(to_wx(book))) return {};
  wxString url;
  if (context_id == kDefaultHelpTopic) {
    const wxHtmlBookRecord& record = data.GetBookRecArray()[0];
    url = record.GetFullPath(record.GetStart());
  } else {
    url = data.FindPageById(context_id);
  }
  if (url.empty()) return {};
  wxFileSystem files;
  std::unique_ptr<wxFSFile> topic(files.OpenFile(url));
  if (!topic) return {};
  std::string html;
  char buffer[4096];
  wxInputStream* stream = topic->GetStream();
  while (stream->Read(buffer, sizeof buffer).LastRead() > 0)
    html.append(buffer, stream->LastRead());
  return html_words(html);
}

void wizard_help_close() {
  help_state& held = state();
  if (held.controller) {
    if (wxHtmlHelpFrame* frame = held.controller->GetFrame()) frame->Close(true);
    held.retired.push_back(std::move(held.controller));
  }
  held.opened_book.clear();
}
