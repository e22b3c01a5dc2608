// Parsing the console agent's options into the conversion job.
#include "agent/agent_options.h"

#include <cstdio>
#include <cstring>
#include <iostream>

#include "TK/tk_exception.h"
#include "TK/tk_files.h"
#include "TK/tk_log.h"
#include "TK/tk_logger.h"
#include "TK/tk_process_exit.h"
#include "TK/tk_unicode.h"
#include "agent/console_services.h"
#include "agent/option_matcher.h"
#include "agent/path_checks.h"
#include "agent/tab_file.h"
#include "convertor/wrenfeld_convertor.h"
#include "platform/file_identity.h"
#include "platform/last_error.h"
#include "platform/path_text.h"

namespace {

enum option_id : int {
  opt_case_sense = 0,
  opt_charset,
  opt_dest,
  opt_dump,
  opt_engine,
  opt_help,
  opt_logfile,
  opt_mode,
  opt_mysqlh,
  opt_mysqlu,
  opt_mysqlp,
  opt_num2bigint,
  opt_ora_schema,
  opt_port,
  opt_profile,
  opt_silent,
  opt_skip_idx,
  opt_src,
  opt_tab_def,
  opt_tab_file,
};

constexpr agent_option kOptions[] = {
    {opt_case_sense, "--case_sense", nullptr},
    {opt_charset, "--charset", "CHARSET"},
    {opt_dest, "--dest", "DEST"},
    {opt_dump, "--dump", nullptr},
    {opt_engine, "--engine", "ENGINE"},
    {opt_help, "--help", nullptr},
    {opt_logfile, "--logfile", "FILE"},
    {opt_mode, "--mode", "MODE"},
    {opt_mysqlh, "--mysqlh", "HOST"},
    {opt_mysqlu, "--mysqlu", "USER"},
    {opt_mysqlp, "--mysqlp", "PASSWORD"},
    {opt_num2bigint, "--num2bigint", nullptr},
    {opt_ora_schema, "--ora_schema", nullptr},
    {opt_port, "--port", "PORT"},
    {opt_profile, "--profile", "FILE"},
    {opt_silent, "--silent", nullptr},
    {opt_skip_idx, "--skip_idx", nullptr},
    {opt_src, "--src", "FILE"},
    {opt_tab_def, "--tab_def", nullptr},
    {opt_tab_file, "--tab_file", "FILE"},
};

constexpr const char* kPasswordPrefix = "--mysqlp=";

constexpr const char* kUsageBody = R"(Usage: tarnbeck OPTIONS

   --case_sense   make all CHAR and VARCHAR fields case sensitive
   --charset=...  MySQL character set (see 'Command Line' article of
                  the product documentation for list of possible values)
   --dest=...     MySQL database or MySQL dump file name
   --dump         convert Oracle data into MySQL dump file
   --engine=...   MySQL storage engine (MyISAM, MEMORY, InnoDB
                  BerkeleyDB, ARCHIVE, FEDERATED, etc)
   --help, -h     display this help message and exit
   --logfile=...  path to the file where execution trace will be written
   --mode=...     how to process an existing MySQL database
                  (0 - overwrite the entire database, 1 - overwrite existing
                  tables only, 2 - skip existing tables, 3 - merge,
                  4 - synchronize)
   --mysqlh=...   MySQL server IP address or network name
   --mysqlu=...   MySQL user name
   --mysqlp=...   MySQL user password
   --num2bigint   convert NUMBER w/o precision into bigint
   --ora_schema   merge schema and table names
   --port=...     MySQL port
   --profile=...  path to the file to load conversion settings from
   --silent       disable program output
   --skip_idx     skip converting indexes
   --src=...      Oracle dump file name
   --tab_def      convert table definitions only
   --tab_file=... file containing the list of tables to convert
                  (one table name per line)

NOTES:
   1) You can omit 'mysqlh' to connect local database server.
   2) It is necessary to specify 'port' parameter only if it differs from
      the default MySQL port 3306.
   3) If you omit 'tab_file' parameter, all database tables will be converted.
   4) If you omit 'mode' parameter, default mode 'overwrite the entire
      database' will be used.
   5) Command line parameters that contain spaces should be enclosed in
      quotes (for example --dest="my database"))";

// The MySQL options, handed to the job only once every option is read.
struct mysql_texts {
  std::string host;
  std::string user;
  std::string password;
  std::string port = "3306";
  bool port_given = false;
  bool mode_given = false;
};

// Holds the trace log while options are read: a log file named by
// --logfile= or a profile is switched on at once, but nothing reaches it
// (not even its emptying) until every option is read and the file is known
// not to be the source. A log that was already on stays as it was.
class log_file_hold {
 public:
  log_file_hold() : m_logger(tk_singleton<tk_logger>::get_if()) {
    if (m_logger == nullptr || m_logger->is_enabled()) return;
    m_logger->set_held(true);
    m_holding = true;
  }
  // Lets the log write, unless its file is the source: then the log stays
  // held for good and kind 1 is thrown.
  void release(const wrenfeld_convertor& job) {
    if (!m_holding) return;
    if (m_logger->is_enabled()) {
      if (platform::is_same_file(m_logger->get_file_name(), platform::path_to_bytes(job.src)))
        throw tk_exception("Logfile name specifies the source file.", tk_error);
    }
    m_logger->set_held(false);
    m_holding = false;
  }

 private:
  tk_logger* m_logger;
  bool m_holding = false;
};

// The value as wide text; false when it cannot be converted (the option is
// then skipped).
bool wide_value(const char* value, std::wstring& out) { return tk_ansi_to_unicode2(value, out); }

// A refused word of the command line: named in one line, then where the
// options are explained.
[[noreturn]] void refuse_argument(const std::string& what) {
  fail_with_message("tarnbeck: " + what + "\nTry 'tarnbeck --help' for more information.");
}

// The value as a number from first to last, written in plain decimal
// digits with no sign, blank or leading zero; else the option is refused.
int checked_number(const char* option, const char* value, int first, int last) {
  long number = 0;
  bool plain = value[0] != '\0' && (value[0] != '0' || value[1] == '\0');
  for (const char* c = value; plain && *c != '\0'; ++c) {
    plain = *c >= '0' && *c <= '9' && number <= last;
    number = number * 10 + (*c - '0');
  }
  if (!plain || number < first || number > last)
    refuse_argument(std::string(option) + " takes a number from " + std::to_string(first) + " to " +
                    std::to_string(last) + ", not '" + value + "'");
  return static_cast<int>(number);
}

void trace_arguments(unsigned argc, char** argv) {
  if (!tk_log_wants(tk_log_detail)) return;
  for (unsigned i = 0; i < argc; ++i) {
    const char* argument = argv[i] != nullptr ? argv[i] : "";
    // The password never reaches the log.
    const bool secret = std::strncmp(argument, kPasswordPrefix, std::strlen(kPasswordPrefix)) == 0;
    tk_log_message(tk_log_detail, "parameter #%u: %s", i, secret ? "--mysqlp=***" : argument);
  }
}

// The usage asked for: on standard output, exit code 0.
[[noreturn]] void show_help() {
  const std::string text = agent_usage_text();
  if (console_services* console = agent_console()) {
    console->output_line(text);
  } else {
    const auto* job = tk_singleton<wrenfeld_convertor>::get_if();
    if (job == nullptr || !job->silent) std::cout << text << '\n' << std::flush;
  }
  throw tk_process_exit{0};
}

// Applies one option; true when a profile was loaded by it.
bool apply_option(wrenfeld_convertor& job, int id, const char* value, mysql_texts& mysql) {
  std::wstring wide;
  switch (id) {
    case opt_case_sense:
      tk_log_message(tk_log_trace, "\tcase sensitive=true");
      job.case_sensitive = true;
      break;
    case opt_charset:
      if (!wide_value(value, wide)) break;
      tk_log_wmessage(tk_log_detail, L"parse_cmd_line - got charset '%s'", wide.c_str());
      job.engine.charset = wide;
      break;
    case opt_dest:
      tk_log_message(tk_log_detail, "parse_cmd_line - got dest %s", value);
      job.dest = platform::path_from_bytes(value);
      break;
    case opt_dump:
      tk_log_message(tk_log_trace, "\tconvert into dump files");
      job.direct = false;
      break;
    case opt_engine:
      if (!wide_value(value, wide)) break;
      tk_log_wmessage(tk_log_detail, L"parse_cmd_line - got engine '%s'", wide.c_str());
      job.engine.storage_engine = wide;
      break;
    case opt_help:
      show_help();
    case opt_logfile:
      tk_log_message(tk_log_detail, "parse_cmd_line - got logfile %s", value);
      if (value[0] != '\0') refuse_unwritable_path("Log file", value);
      job.set_logfile(value);
      break;
    case opt_mode: {
      const int mode = checked_number("--mode", value, 0, udb_converter::synchronise_tables);
      tk_log_message(tk_log_trace, "\tgot mode %d", mode);
      tk_log_message(tk_log_detail, "udb_converter::set_mode(%d)", mode);
      job.mode = mode;
      mysql.mode_given = true;
      break;
    }
    case opt_mysqlh:
      mysql.host = value;
      break;
    case opt_mysqlu:
      mysql.user = value;
      break;
    case opt_mysqlp:
      mysql.password = value;
      break;
    case opt_num2bigint:
      tk_log_message(tk_log_trace, "\tgot num2bigint");
      job.num2bigint = true;
      break;
    case opt_ora_schema:
      tk_log_message(tk_log_trace, "\tmerge schema and table names");
      job.use_schema = true;
      job.opener.reader.set_keep_owner(true);
      break;
    case opt_port:
      checked_number("--port", value, 1, 65535);
      mysql.port = value;
      mysql.port_given = true;
      break;
    case opt_profile:
      if (!wide_value(value, wide)) break;
      tk_log_wmessage(tk_log_detail, L"parse_cmd_line - got profile %s", wide.c_str());
      refuse_unreadable_path("Profile", value);
      // A profile that loads only in part would run with a mix of its
      // settings and the options': it is refused.
      if (!job.load_profile_file(wide))
        fail_with_message("Profile '" + platform::path_for_display(std::string(value)) +
                          "' cannot be loaded. Please verify its content.");
      return true;
    case opt_silent:
      tk_log_message(tk_log_detail, "parse_cmd_line - silent mode is ON");
      job.set_silent(true);
      break;
    case opt_skip_idx:
      tk_log_message(tk_log_trace, "\tskip converting indexes");
      job.skip_idx = true;
      break;
    case opt_src:
      tk_log_message(tk_log_detail, "parse_cmd_line - got src %s", value);
      job.src = platform::path_from_bytes(value);
      break;
    case opt_tab_def:
      tk_log_message(tk_log_trace, "\tconvert table definitions only");
      job.tab_def = true;
      break;
    case opt_tab_file:
      tk_log_message(tk_log_trace, "\tparse_cmd_line - got tab_file %s", value);
      refuse_unreadable_path("Table names file", value);
      process_tab_file(job, value);
      break;
    default:
      break;
  }
  return false;
}

}  // namespace

std::string agent_usage_text() {
  char title[64];
  std::snprintf(title, sizeof title, "tarnbeck v%d.%d\n", 8, 5);
  return title + std::string(kUsageBody);
}

void fail_with_message(const std::string& text) {
  tk_log_message(tk_log_user, "%s", text.c_str());
  if (console_services* console = agent_console()) {
    console->error_line(text);
  } else {
    std::cerr << text << '\n' << std::flush;
  }
  throw tk_process_exit{};
}

bool parse_cmd_line(unsigned argc, char** argv) {
  tk_log_message(tk_log_trace, "parse_cmd_line");
  trace_arguments(argc, argv);
  wrenfeld_convertor& job = tk_singleton<wrenfeld_convertor>::instance();
  mysql_texts mysql;
  bool profile_loaded = false;
  log_file_hold log_hold;

  // A stray word is refused once every option was seen, so that --help
  // anywhere still shows the usage.
  std::string stray;
  for (unsigned i = 1; i < argc; ++i) {
    std::string refusal;
    const matched_word word =
        match_option_word(argv[i] != nullptr ? argv[i] : "", kOptions, refusal);
    if (!refusal.empty()) refuse_argument(refusal);
    if (word.id < 0) {
      if (stray.empty()) stray = argv[i];
      continue;
    }
    profile_loaded = apply_option(job, word.id, word.value.c_str(), mysql) || profile_loaded;
  }
  if (!stray.empty()) refuse_argument("unexpected argument '" + stray + "'");
  if (job.dest.empty())
    fail_with_message("You should enter destination MySQL database or dump file name");
  if (job.src.empty()) fail_with_message("You should enter Oracle dump file name");
  refuse_unreadable_path("Source file", platform::path_to_bytes(job.src));
  // The mode says what becomes of an existing database: a script has none.
  if (mysql.mode_given && !job.direct)
    refuse_argument("--mode applies to a MySQL database destination, not to a script (--dump)");
  // Before the log writes its first line and before the dump's reading
  // saves its position cache: either could land on the script's name.
  job.refuse_clashing_files();
  // A device, a pipe or a folder at the script's path is refused before
  // the dump is read, and left as it is.
  if (!job.direct) {
    refuse_unwritable_path("Destination file", platform::path_to_bytes(job.dest));
    common_check_dest(job.dest);
  }
  log_hold.release(job);
  // A live run asks the server once it is connected; a script's reader is
  // unknown, so it gets a set that every MySQL server knows.
  if (!job.direct) job.engine.check_charset();
  // A port without a host means this machine over TCP: the local socket
  // has no port.
  if (mysql.port_given && mysql.host.empty()) mysql.host = "127.0.0.1";
  if (!profile_loaded) job.store_mysql_settings(mysql.host, mysql.user, mysql.password, mysql.port);
  return true;
}
