// The MySQL engine: connection, session set-up, databases and the lists of
// the settings page.
#include "SQL/sql_engine.h"

#include <climits>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string_view>

#include "SQL/sql_database.h"
#include "SQL/sql_exception.h"
#include "SQL/sql_local_load.h"
#include "SQL/sql_names.h"
#include "SQL/sql_statements.h"
#include "SQL/sql_tmp_recordset.h"
#include "SQL/sql_version.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "UDB/udb_properties.h"
#include "platform/text_compare.h"

namespace {

const char kOptionGroup[] = "ZQ MySQL Lib";
constexpr unsigned kConnectTimeoutSeconds = 10;
constexpr unsigned long kClientRememberOptions = 0x80000000UL;

const char kSetNames[] = "SET NAMES UTF8";
const char kSetWaitTimeout[] =
    "set session wait_timeout=cast(if(@@session.wait_timeout < 28800,28800,"
    "@@session.wait_timeout) as unsigned);";
const char kChecksOff[] = "SET FOREIGN_KEY_CHECKS = 0";
const char kChecksOn[] = "SET FOREIGN_KEY_CHECKS = 1";
// Under "SET NAMES UTF8" a 4-byte character is refused even by a utf8mb4
// column, or stored as "?" by a non-strict server.
const char kSetNamesUtf8mb4[] = "SET NAMES utf8mb4";
const char kSelectSqlMode[] = "SELECT @@session.sql_mode";

const wchar_t* const kBuiltinCharsets[] = {
    L"big5 - Big5 Traditional Chinese",
    L"dec8 - DEC West European",
    L"cp850 - DOS West European",
    L"hp8 - HP West European",
    L"koi8r - KOI8-R Relcom Russian",
    L"latin1 - cp1252 West European",
    L"latin2 - ISO 8859-2 Central European",
    L"swe7 - 7bit Swedish",
    L"ascii - US ASCII",
    L"ujis - EUC-JP Japanese",
    L"sjis - Shift-JIS Japanese",
    L"hebrew - ISO 8859-8 Hebrew",
    L"tis620 - TIS620 Thai",
    L"euckr - EUC-KR Korean",
    L"koi8u - KOI8-U Ukrainian",
    L"gb2312 - GB2312 Simplified Chinese",
    L"greek - ISO 8859-7 Greek",
    L"cp1250 - Windows Central European",
    L"gbk - GBK Simplified Chinese",
    L"latin5 - ISO 8859-9 Turkish",
    L"armscii8 - ARMSCII-8 Armenian",
    L"utf8 - UTF-8 Unicode",
    L"utf8mb4 - UTF-8 Unicode",
    L"ucs2 - UCS-2 Unicode",
    L"cp866 - DOS Russian",
    L"keybcs2 - DOS Kamenicky Czech-Slovak",
    L"macce - Mac Central European",
    L"macroman - Mac West European",
    L"cp852 - DOS Central European",
    L"latin7 - ISO 8859-13 Baltic",
    L"cp1251 - Windows Cyrillic",
    L"cp1256 - Windows Arabic",
    L"cp1257 - Windows Baltic",
    L"binary - Binary pseudo charset",
    L"geostd8 - GEOSTD8 Georgian",
    L"cp932 - SJIS for Windows Japanese",
    L"eucjpms - UJIS for Windows Japanese",
};

const wchar_t* const kBuiltinEngines[] = {
    L"MyISAM",  L"MEMORY", L"InnoDB",     L"BerkeleyDB", L"BLACKHOLE",  L"EXAMPLE",
    L"ARCHIVE", L"CSV",    L"ndbcluster", L"FEDERATED",  L"MRG_MYISAM", L"ISAM",
};

// The leading signed decimal number of a text, as atoi reads it; no digits
// give 0 and values past 32 bits saturate.
int32_t leading_int(const std::string& text) {
  size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  long long value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    value = value * 10 + (text[pos] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) return static_cast<int32_t>(-value);
  return value > INT_MAX ? INT_MAX : static_cast<int32_t>(value);
}

// Whether a list of "name - description" entries names the character set.
// Servers list the three-byte UTF-8 set as utf8 or as utf8mb3, and take
// either name for it.
template <class Iterator>
bool lists_charset(Iterator first, Iterator last, const std::wstring& charset) {
  const auto same = [](std::wstring_view left, std::wstring_view right) {
    const auto canonical = [](std::wstring_view name) {
      return platform::equal_no_case_ascii(name, L"utf8mb3") ? std::wstring_view(L"utf8") : name;
    };
    return platform::equal_no_case_ascii(canonical(left), canonical(right));
  };
  for (; first != last; ++first) {
    const std::wstring_view entry(*first);
    if (same(entry.substr(0, entry.find(L" - ")), charset)) return true;
  }
  return false;
}

// The text of one column of a row; empty for a missing column or NULL.
std::wstring column_text(const udb_record& row, size_t column) {
  return column < row.size() ? row[column]->to_wstring() : std::wstring();
}

}  // namespace

sql_engine::sql_engine() { initialize_connection(); }

sql_engine::~sql_engine() {
  tk_log_message(tk_log_trace, "sql_engine::dtor");
  if (m_connected) {
    try {
      run_logged(kChecksOn, nullptr, "Cannot turn ON foreign key check");
    } catch (const tk_exception&) {
      // Only logging can fail here; the connection is closed anyway.
    }
  }
  mysql_close(&m_connection);
  tk_log_message(tk_log_trace, "sql_engine::dtor - END");
}

void sql_engine::initialize_connection() {
  tk_log_message(tk_log_detail, "sql_engine::initialize");
  if (mysql_init(&m_connection) == nullptr) throw std::bad_alloc();
  tk_log_message(tk_log_detail, "sql_engine::initialize - 1");
  mysql_options(&m_connection, MYSQL_READ_DEFAULT_GROUP, kOptionGroup);
  tk_log_message(tk_log_detail, "sql_engine::initialize - 2");
  const unsigned timeout = kConnectTimeoutSeconds;
  mysql_options(&m_connection, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  sql_offer_no_local_files(&m_connection);
  tk_log_message(tk_log_detail, "sql_engine::initialize - END");
}

void sql_engine::run(const std::string& statement) {
  if (mysql_real_query(&m_connection, statement.data(), statement.size()) != 0)
    throw sql_exception(&m_connection);
}

void sql_engine::run_logged(const std::string& statement, const char* user_line,
                            const char* trace_prefix) {
  try {
    run(statement);
  } catch (const sql_exception& e) {
    if (user_line != nullptr) tk_log_message(tk_log_user, "%s", user_line);
    tk_log_message(tk_log_trace, "%s: %s", trace_prefix, e.what());
  }
}

// The client goes through the local socket for no host or "localhost",
// and to host:port otherwise: the place a connection was tried.
std::string sql_engine::endpoint_text(const std::string& host, int port) {
  if (!host.empty() && host != "localhost") return host + ":" + std::to_string(port);
  const char* socket = nullptr;
  mysql_get_optionv(&m_connection, MARIADB_OPT_UNIXSOCKET, &socket);
  if (socket == nullptr || *socket == '\0') socket = std::getenv("MYSQL_UNIX_PORT");
  if (socket == nullptr || *socket == '\0') socket = MYSQL_UNIX_ADDR;
  return "socket '" + std::string(socket) + "'";
}

void sql_engine::connect(const std::string& host, const std::string& user,
                         const std::string& password, int port) {
  // The password never reaches the log.
  tk_log_message(tk_log_trace, "sql_engine::connect(%s,%s,%s,%d)", host.c_str(), user.c_str(),
                 password.empty() ? "" : "***", port);
  if (m_connected)
    tk_log_message(tk_log_trace, "Connection was established already - disconnecting first...");
  // A closed structure cannot connect again, and a fresh one carries
  // nothing of the previous server.
  mysql_close(&m_connection);
  m_connected = false;
  m_max_allowed_packet = 0;
  takes_local_loads = true;
  initialize_connection();

  tk_log_message(tk_log_user, "Connecting to MySQL server...");
  if (mysql_real_connect(&m_connection, host.c_str(), user.c_str(), password.c_str(), nullptr,
                         static_cast<unsigned>(port), nullptr, kClientRememberOptions) == nullptr) {
    // The client's reason, with the endpoint it tried.
    throw sql_exception(endpoint_text(host, port) + ": " + mysql_error(&m_connection),
                        mysql_errno(&m_connection));
  }
  m_connected = true;
  set_up_session(password);
}

void sql_engine::set_up_session(const std::string& password) {
  tk_log_message(tk_log_trace, "Setting UTF-8 collation...");
  run_logged(kSetNames, "Failed to set UTF-8 collation", "Cannot set UTF-8 collation");
  tk_log_message(tk_log_trace, "Setting wait_timeout...");
  run_logged(kSetWaitTimeout, "Failed to set wait_timeout", "Cannot set wait_timeout");

  const char* info = mysql_get_server_info(&m_connection);
  if (info == nullptr || *info == '\0') return;
  server_version = sql_server_version(info);
  target = sql_target::server;
  sql_check_auth_support(server_version, password);

  run_logged(kChecksOff, nullptr, "Cannot turn off foreign key check");
  if (server_version >= sql_version_utf8mb4) {
    run_logged(kSetNamesUtf8mb4, "Failed to set utf8mb4 character set",
               "Cannot set utf8mb4 character set");
  }
  keep_backslash_escapes();
}

// The literal writers escape with backslashes; under NO_BACKSLASH_ESCAPES
// "\'" would end a string early. Only that word leaves the session's mode.
void sql_engine::keep_backslash_escapes() {
  std::string mode;
  try {
    const std::vector<std::wstring> rows = read_list(kSelectSqlMode, false);
    if (rows.empty()) return;
    mode = tk_ucs2_to_utf8(rows.front());
  } catch (const tk_exception& e) {
    tk_log_message(tk_log_user, "Failed to read sql_mode");
    tk_log_message(tk_log_trace, "Cannot read sql_mode: %s", e.what());
    return;
  }
  const std::optional<std::string> changed = sql_mode_without_backslash_escapes(mode);
  if (!changed) return;
  run_logged(sql_set_mode_statement(*changed), "Failed to turn off NO_BACKSLASH_ESCAPES",
             "Cannot turn off NO_BACKSLASH_ESCAPES");
}

std::vector<std::wstring> sql_engine::read_list(const std::string& statement, bool both) {
  std::vector<std::wstring> list;
  sql_tmp_recordset rows(&m_connection, statement);
  if (rows.get_fields() == nullptr) return list;
  rows.initialize();
  for (rows.reset(); !rows.is_eof(); rows.next()) {
    const udb_record& row = *rows.get_item1();
    std::wstring text = column_text(row, 0);
    if (both) text += L" - " + column_text(row, 1);
    list.push_back(std::move(text));
  }
  return list;
}

std::vector<std::wstring> sql_engine::read_server_list(const std::string& statement, bool both) {
  try {
    std::vector<std::wstring> list = read_list(statement, both);
    for (const std::wstring& name : list) tk_log_wmessage(tk_log_trace, L"name=%s", name.c_str());
    return list;
  } catch (const sql_exception& e) {
    // The list stays empty and the next call asks again.
    tk_log_message(tk_log_trace, "Cannot read the list: %s", e.what());
    return {};
  }
}

std::unique_ptr<udb_database> sql_engine::create_db(const std::wstring& name) {
  tk_log_wmessage(tk_log_trace, L"sql_engine::create_db (%s)", name.c_str());
  tk_log_wmessage(tk_log_user, L"Creating MySQL database '%s'", name.c_str());
  tk_log_message(tk_log_detail, "is_old_version(%08X)", server_version);
  sql_check_setting_name("character set", charset);
  const std::string statement =
      tk_ucs2_to_utf8(sql_create_database_statement(name, charset, server_version));
  tk_log_message(tk_log_trace, "Run SQL-query: %s", statement.c_str());
  run(statement);
  return open_db(name, 2, std::wstring());
}

std::unique_ptr<udb_database> sql_engine::open_db(const std::wstring& name, int mode,
                                                  const std::wstring&) {
  tk_log_wmessage(tk_log_trace, L"sql_engine::open_db (%s)", name.c_str());
  tk_log_wmessage(tk_log_user, L"Opening MySQL database '%s'", name.c_str());
  if (mysql_select_db(&m_connection, tk_ucs2_to_utf8(name).c_str()) != 0)
    throw sql_exception(&m_connection);
  return std::make_unique<sql_database>(*this, name, &m_connection, mode);
}

void sql_engine::db_delete(const std::wstring& name) {
  tk_log_wmessage(tk_log_trace, L"sql_engine::db_delete(%s)", name.c_str());
  tk_log_wmessage(tk_log_user, L"Deleting MySQL database '%s'", name.c_str());
  run_logged(kChecksOff, nullptr, "Cannot turn off foreign key check");
  run(tk_ucs2_to_utf8(sql_drop_database_statement(name, server_version)));
  run_logged(kChecksOn, nullptr, "Cannot turn on foreign key check");
}

bool sql_engine::is_db_exist(const std::wstring& name) {
  tk_log_wmessage(tk_log_detail, L"sql_engine::is_db_exist(%s)", name.c_str());
  int result = -1;
  try {
    result = mysql_select_db(&m_connection, tk_ucs2_to_utf8(name).c_str());
  } catch (const tk_exception&) {
    // A name that cannot be sent names no database.
  }
  tk_log_message(tk_log_detail, "n_result=%d", result);
  return result == 0;
}

void sql_engine::set_properties(udb_properties* properties) {
  tk_log_message(tk_log_detail, "sql_engine::set_properties");
  m_properties = properties;
  const udb_properties::property_map empty;
  const udb_properties::property_map& map =
      properties != nullptr ? properties->get_properties() : empty;
  const auto engine = map.find(L"engine");
  if (engine == map.end()) {
    tk_log_message(tk_log_detail, "Set InnoDB as default");
    storage_engine = L"InnoDB";
  } else {
    tk_log_wmessage(tk_log_detail, L"Set tab.type='%s'", engine->second.c_str());
    storage_engine = engine->second;
  }
  const auto character_set = map.find(L"character set");
  if (character_set != map.end()) charset = character_set->second;
}

const std::vector<std::wstring>& sql_engine::get_charsets() {
  tk_log_message(tk_log_trace, "sql_engine::get_charsets");
  static std::vector<std::wstring> list;
  fill_once(list, "SHOW CHARACTER SET", true, std::begin(kBuiltinCharsets),
            std::end(kBuiltinCharsets));
  return list;
}

void sql_engine::check_charset() {
  tk_log_wmessage(tk_log_trace, L"sql_engine::check_charset(%s)", charset.c_str());
  if (!charset.empty()) {
    if (m_connected) {
      const std::vector<std::wstring>& listed = get_charsets();
      if (lists_charset(listed.begin(), listed.end(), charset)) return;
      if (!listed.empty()) {
        throw tk_exception("Unknown character set '" + tk_ucs2_to_utf8(charset) +
                               "'. The MySQL server does not know it: please give one of the "
                               "character sets that SHOW CHARACTER SET lists.",
                           tk_error);
      }
    }
    if (lists_charset(std::begin(kBuiltinCharsets), std::end(kBuiltinCharsets), charset)) return;
  }
  throw tk_exception("Unknown character set '" + tk_ucs2_to_utf8(charset) +
                         "'. Please give a MySQL character set, such as utf8mb4, utf8 or "
                         "latin1.",
                     tk_error);
}

const std::vector<std::wstring>& sql_engine::get_storage_engines() {
  tk_log_message(tk_log_trace, "sql_engine::get_storage_engines");
  static std::vector<std::wstring> list;
  fill_once(list, "SHOW ENGINES", false, std::begin(kBuiltinEngines), std::end(kBuiltinEngines));
  return list;
}

void sql_engine::fill_once(std::vector<std::wstring>& list, const char* statement, bool both,
                           const wchar_t* const* builtin_first,
                           const wchar_t* const* builtin_last) {
  // The settings page and a worker may ask at the same moment.
  static std::mutex guard;
  const std::lock_guard<std::mutex> lock(guard);
  if (!list.empty()) return;
  if (m_connected) {
    tk_log_message(tk_log_detail, "MySQL is connected");
    list = read_server_list(statement, both);
  } else {
    tk_log_message(tk_log_detail, "MySQL is NOT connected");
    list.assign(builtin_first, builtin_last);
  }
}

int32_t sql_engine::get_max_allowed_packet() {
  tk_log_message(tk_log_detail, "sql_engine::get_max_allowed_packet");
  if (m_max_allowed_packet != 0) return m_max_allowed_packet;
  if (!m_connected) return 0;
  run("SHOW VARIABLES LIKE 'max_allowed_packet'");
  MYSQL_RES* result = mysql_use_result(&m_connection);
  if (result == nullptr) throw sql_exception(&m_connection);
  sql_tmp_recordset rows(result, &m_connection);
  rows.reset();
  if (!rows.is_eof())
    m_max_allowed_packet = leading_int(tk_ucs2_to_utf8(column_text(*rows.get_item1(), 1)));
  tk_log_message(tk_log_detail, "max_packet_size=%d", m_max_allowed_packet);
  return m_max_allowed_packet;
}

void sql_engine::set_blob_to_text(bool flag) {
  tk_log_message(tk_log_trace, "sql_engine::set_blob_to_text(%d)", flag ? 1 : 0);
  m_blob_to_text = flag;
}

std::wstring sql_engine::quote_name(const std::wstring& name) { return sql_quote_name(name); }

bool sql_engine::is_old_version() const {
  tk_log_message(tk_log_detail, "is_old_version(%08X)", server_version);
  return server_version < sql_version_4_1_0;
}
