// Connection data, the database-name check and "MySQL settings" keys.
#include "convertor/mysql_converter_impl.h"

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_string.h"
#include "TK/tk_unicode.h"
#include "UDB/udb_profile.h"
#include "UDB/udb_validator.h"
#include "platform/c_locale_numbers.h"

namespace {

constexpr const wchar_t* kSection = L"MySQL settings";
// Kept as text because the port is stored as typed and parsed only on connecting. The member's
// initializer in the header repeats this value, so the two must change together.
constexpr const char* kDefaultPort = "3306";
// What traces show instead of a password.
constexpr const char* kHidden = "***";

constexpr const char* kOldServerName =
    "Not a valid MySQL database name. It cannot consist only of numbers\n"
    "or start with a digit and must differ from any MySQL keyword. Use\n"
    "alphanumeric symbols (A-Z, a-z, 0-9), '_' and '$' to compose\n"
    "new database name.";
constexpr const char* kNewServerName =
    "Not a valid MySQL database name. Use alphanumeric characters\r\n"
    "(A-Z, a-z, 0-9), '_', '$' and spaces to compose new database name.";

// The connection texts and their keys, in the order they are written.
struct text_key {
  const wchar_t* key;
  std::string mysql_converter_impl::*field;
};
// Loading and storing both walk this table, so a row added here is read and written alike. The
// password is among them and goes into the profile as plain text.
constexpr text_key kTextKeys[] = {
    {L"host", &mysql_converter_impl::host},
    {L"user", &mysql_converter_impl::user},
    {L"password", &mysql_converter_impl::password},
    {L"port", &mysql_converter_impl::port},
};

// The script options and their keys, in the order they are written.
struct flag_key {
  const wchar_t* key;
  bool dump_options::*field;
};
// Each row ties a key to a bool member of dump_options, so load_profile and store_profile need no
// code per option.
constexpr flag_key kFlagKeys[] = {
    {L"dump new version", &dump_options::b_new_ver},
    {L"dump add lock to insert", &dump_options::b_loc_wri},
    {L"dump insert comments", &dump_options::b_ins_com},
    {L"dump create database", &dump_options::b_ins_db},
    {L"dump create table", &dump_options::b_ins_tab},
};
// Kept out of kFlagKeys because line_br is not a bool member: it is converted to and from "1" and
// "0" separately.
constexpr const wchar_t* kLineBreak = L"dump line break";

// load_profile takes only the exact text "1" as true, so this spelling and that comparison must
// stay in step.
const wchar_t* flag_text(bool flag) { return flag ? L"1" : L"0"; }

}  // namespace

mysql_converter_impl::mysql_converter_impl() {
  tk_log_message(tk_log_trace, "mysql_converter_impl::ctor");
}

// The body only traces. Members are destroyed after it in reverse order of declaration, so the
// engine, declared first, goes last.
mysql_converter_impl::~mysql_converter_impl() {
  tk_log_message(tk_log_trace, "mysql_converter_impl::dtor");
}

void mysql_converter_impl::store_mysql_settings(const std::string& host_text,
                                                const std::string& user_text,
                                                const std::string& password_text,
                                                const std::string& port_text) {
  tk_log_message(tk_log_detail, "mysql_converter_impl::store_mysql_settings(%s,%s,%s,%s)",
                 host_text.c_str(), user_text.c_str(), kHidden, port_text.c_str());
  user = tk_trim(user_text);
  password = tk_trim(password_text);
  host = tk_trim(host_text);
  port = tk_trim(port_text);
  // Tested after trimming, so a port of blanks alone also becomes the default.
  if (port.empty()) port = kDefaultPort;
}

void mysql_converter_impl::connect_mysql_server() {
  tk_log_message(tk_log_trace, "mysql_converter_impl::connect_mysql_server(%s,%s,%s,%s)",
                 host.c_str(), user.c_str(), kHidden, port.c_str());
  // The port may be empty here after load_profile, which fills in no default; it is then refused
  // like any other text without a number in range. The check comes before engine.connect, so a bad
  // port never starts a connection.
  const int32_t number = platform::c_atoi(port.c_str());
  if (number < 1 || number > 65535) throw tk_exception("Invalid port number", tk_error);
  engine.connect(host, user, password, number);
  // Nothing is created with a character set the server would refuse.
  engine.check_charset();
}

void mysql_converter_impl::check_mysql_db_name(const std::wstring& name) {
  tk_log_wmessage(tk_log_trace, L"mysql_converter_impl::check_mysql_db_name(%s)", name.c_str());
  // The engine supplies both the validator and, through is_old_version, the choice of message, so
  // the rules applied and the text shown follow the same engine state.
  const bool acceptable = engine.create_dn_validator()->is_acceptable(name);
  if (!acceptable)
    throw tk_exception(engine.is_old_version() ? kOldServerName : kNewServerName, tk_error);
}

void mysql_converter_impl::del_mysql_base(const std::wstring& name) {
  tk_log_wmessage(tk_log_trace, L"mysql_converter_impl::del_mysql_base (%s)", name.c_str());
  engine.db_delete(name);
}

bool mysql_converter_impl::load_profile(const udb_profile& profile) {
  tk_log_message(tk_log_trace, "mysql_converter_impl::load_profile");
  for (const text_key& text : kTextKeys)
    this->*text.field = tk_ucs2_to_utf8(profile.get_value(kSection, text.key));
  const std::wstring line_break = profile.get_value(kSection, kLineBreak);
  // An empty value keeps the current line break. Otherwise "1" gives 1 and any other text gives 0:
  // "2" is read as 0.
  if (!line_break.empty()) options.line_br = line_break == L"1" ? 1 : 0;
  for (const flag_key& flag : kFlagKeys) {
    const std::wstring value = profile.get_value(kSection, flag.key);
    // A missing key leaves the option as it was, so a profile without these keys doesn't switch
    // options off. A value such as "true" does, since it is not "1".
    if (!value.empty()) options.*flag.field = value == L"1";
  }
  return true;
}

bool mysql_converter_impl::store_profile(udb_profile& profile) const {
  tk_log_message(tk_log_trace, "mysql_converter_impl::store_profile");
  for (const text_key& text : kTextKeys)
    profile.add_value(kSection, text.key, tk_utf8_to_ucs2(this->*text.field));
  // Any nonzero line_br is written as "1", so a value of 2 comes back from load_profile as 1.
  profile.add_value(kSection, kLineBreak, flag_text(options.line_br != 0));
  for (const flag_key& flag : kFlagKeys)
    profile.add_value(kSection, flag.key, flag_text(options.*flag.field));
  return true;
}
