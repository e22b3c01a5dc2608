// Argument checks and the merge loop.
#include "merge/merge_run.h"

#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "TK/tk_files.h"
#include "TK/tk_log.h"
#include "merge/dump_kind.h"
#include "merge/merge_errors.h"
#include "merge/output_file.h"
#include "merge/part_appender.h"
#include "merge/part_file.h"
#include "merge/part_sequence.h"
#include "platform/file_identity.h"

namespace {

const char kUsage[] = "Usage:\n\tplumvane <file1> <file2> ... <destination file>\n";

// A named pipe or a device would make the merge wait for a writer or read
// without end, so either is refused before anything is opened; a part
// that is missing, a folder or not for this user is refused with the
// system's reason.
void refuse_unreadable_part(const std::string& path) {
  const platform::read_check check = platform::check_readable_file(path);
  switch (check.obstacle) {
    case platform::read_obstacle::none:
      return;
    case platform::read_obstacle::pipe:
      throw part_not_a_file(path, "a named pipe");
    case platform::read_obstacle::device:
      throw part_not_a_file(path, "a device");
    case platform::read_obstacle::socket:
      throw part_not_a_file(path, "a socket");
    default:
      throw part_not_read(path, check.error);
  }
}

// Read through part_file, which opens nothing but a regular file without
// waiting; a part that cannot be read counts as empty.
dump_kind first_part_kind(const std::string& path) {
  tk_log_message(tk_log_trace, "check_for_pump(%s)", path.c_str());
  part_file part;
  std::istringstream head(part.open(path) ? part.head(dump_kind_window) : std::string());
  return detect_dump_kind(head);
}

// Every part must exist before anything is created; the first decides the
// kind of dump, and a first part of neither kind stops before the others
// are looked at.
dump_kind check_parts(const std::vector<std::string>& parts) {
  dump_kind kind = dump_kind::neither;
  for (size_t i = 0; i < parts.size(); ++i) {
    refuse_unreadable_part(parts[i]);
    if (i != 0) continue;
    kind = first_part_kind(parts[0]);
    if (kind == dump_kind::neither) throw not_a_dump(parts[0]);
  }
  return kind;
}

void create_destination(new_dump_file& destination, const std::string& path) {
  if (tk_is_file_exist1(path, tk_file_exists)) throw destination_exists(path);
  tk_log_message(tk_log_trace, "Before opening all files");
  const auto created = destination.create(path);
  tk_log_message(tk_log_trace, "Step #1");
  switch (created) {
    case new_dump_file::result::created:
      tk_log_message(tk_log_trace, "Step #2");
      return;
    case new_dump_file::result::exists:
      throw destination_exists(path);
    case new_dump_file::result::failed:
      throw destination_not_written(path, destination.error());
  }
}

void merge(const std::vector<std::string>& parts, const std::string& destination_path,
           std::FILE* console) {
  const dump_kind kind = check_parts(parts);
  new_dump_file destination;
  create_destination(destination, destination_path);
  part_sequence sequence(kind, parts);
  for (size_t i = 0; i < parts.size(); ++i) {
    tk_log_message(tk_log_trace, "Right before process_one_file(%s)", parts[i].c_str());
    part_file part;
    errno = 0;
    if (!part.open(parts[i])) throw part_not_read(parts[i], errno != 0 ? errno : EIO);
    sequence.check(i, part);
    append_part(static_cast<int>(i + 1), parts[i], part, kind, destination.output(), console);
  }
  destination.commit();
}

bool asks_for_help(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

// A report ends its line, so that the shell's prompt starts a line of its
// own.
void report(std::FILE* errors, const std::string& text) {
  std::fputs(text.c_str(), errors);
  if (text.empty() || text.back() != '\n') std::fputc('\n', errors);
}

}  // namespace

int run_merge(int argc, const char* const* argv, std::FILE* console, std::FILE* errors) {
  if (asks_for_help(argc, argv)) {
    std::fputs(kUsage, console);
    return 0;
  }
  if (argc < 3) {
    std::fputs(kUsage, errors);
    return merge_failed;
  }
  tk_log_message(tk_log_detail, "Step #0");
  tk_log_message(tk_log_trace, "argc=%d", argc);
  try {
    const std::vector<std::string> parts(argv + 1, argv + argc - 1);
    merge(parts, argv[argc - 1], console);
    return 0;
  } catch (const merge_refusal& refusal) {
    report(errors, refusal.what());
  } catch (const std::exception& error) {
    report(errors, std::string("Error: ") + error.what());
  }
  return merge_failed;
}
