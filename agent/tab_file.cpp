// Reading the table-list file of the console agent.
#include "agent/tab_file.h"

#include <cerrno>
#include <fstream>
#include <vector>

#include "TK/tk_exception.h"
#include "TK/tk_files.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "UDB/udb_converter.h"
#include "platform/file_identity.h"
#include "platform/last_error.h"

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr size_t kByteOrderMarkSize = 3;

[[noreturn]] void throw_unreadable() {
  platform::set_last_error(errno);
  throw tk_exception_ex("Cannot read table names file: ", tk_error);
}

}  // namespace

void process_tab_file(udb_converter& job, const std::string& path) {
  tk_log_message(tk_log_detail, "udb_converter::process_tab_file(%s)", path.c_str());
  if (!tk_is_file_exist1(path, tk_file_exists)) {
    throw tk_exception(
        "Table names file does not exist.\nPlease verify the correct path/name was given.",
        tk_error);
  }
  // Opening a pipe waits for a writer, and a device may never end.
  const platform::read_obstacle obstacle = platform::check_readable_file(path).obstacle;
  if (obstacle == platform::read_obstacle::pipe || obstacle == platform::read_obstacle::device ||
      obstacle == platform::read_obstacle::socket)
    throw tk_exception("Cannot read table names file: it is not a regular file.", tk_error);
  std::ifstream file(path, std::ios::binary);
  if (!file) throw_unreadable();

  std::vector<std::wstring> names;
  bool decided = false;
  bool utf8 = false;
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (!decided) {
      decided = true;
      utf8 = line.compare(0, kByteOrderMarkSize, kByteOrderMark) == 0;
      if (utf8) {
        line.erase(0, kByteOrderMarkSize);
        if (line.empty()) continue;
      }
    }
    names.push_back(utf8 ? tk_utf8_to_ucs2(line) : tk_acp_to_ucs2(line));
  }
  if (file.bad()) throw_unreadable();
  job.selected_tables = std::move(names);
}
