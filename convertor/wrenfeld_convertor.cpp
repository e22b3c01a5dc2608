// The conversion job: construction, the stored settings and profiles.
#include "convertor/wrenfeld_convertor.h"

#include <sys/stat.h>

#include <chrono>
#include <exception>
#include <thread>

#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "UDB/udb_database.h"
#include "UDB/udb_profile.h"
#include "platform/settings_store.h"

namespace {

constexpr const wchar_t* kMySqlSection = L"MySQL settings";
constexpr const wchar_t* kDirectMode = L"direct mode";
constexpr const wchar_t* kCaseSensitive = L"case sensitive";
constexpr const wchar_t* kCharacterSet = L"character set";
constexpr const wchar_t* kStorageEngine = L"storage engine";
constexpr const wchar_t* kMergeSchema = L"merge schema and table names";
constexpr const wchar_t* kNumberToBigint = L"number without precision to bigint";

// The modes a run knows: overwrite database, overwrite tables, skip
// existing tables, merge, synchronise.
constexpr int kLastMode = udb_converter::synchronise_tables;

const wchar_t* flag_text(bool flag) { return flag ? L"1" : L"0"; }

// A flag key: "1" sets, any other text clears, a missing or empty key
// leaves the flag as it is.
void load_flag(const udb_profile& profile, const wchar_t* key, bool& flag) {
  const std::wstring text = profile.get_value(kMySqlSection, key);
  if (!text.empty()) flag = text == L"1";
}

void sleep_for(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace

wrenfeld_convertor::wrenfeld_convertor(wrenfeld_settings exchange)
    : tk_serializer(wrenfeld_settings_key),
      m_exchange(exchange),
      m_default_charset(engine.charset),
      m_default_storage_engine(engine.storage_engine) {
  // The wizard writes scripts with LF line breaks unless its settings say
  // CR LF, also when they cannot be read.
  if (exchange == wrenfeld_settings::full) options.line_br = 1;
  serialize(false);
}

wrenfeld_convertor::~wrenfeld_convertor() {
  // A failure here has no one to go to; the settings then keep their
  // previous values.
  try {
    serialize(true);
  } catch (const std::exception& error) {
    tk_log_message(tk_log_user, "Cannot save the settings: %s", error.what());
  }
}

/* ---- Stored settings ---- */

bool wrenfeld_convertor::settings_file_exists() const {
  std::string path;
  if (platform::settings_store::file_path(sub_key(), path) != 0) return false;
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

bool wrenfeld_convertor::has_type(const char* name, int type, bool store) {
  if (store) return true;
  int stored = 0;
  return key().get_type(name, stored) == 0 && stored == type;
}

bool wrenfeld_convertor::exchange_value(const char* name, bool& field, bool fallback, bool store) {
  if (!store) field = fallback;
  return has_type(name, tk_reg_dword, store) && exchange(name, field, store);
}

bool wrenfeld_convertor::exchange_value(const char* name, uint32_t& field, uint32_t fallback,
                                        bool store) {
  if (!store) field = fallback;
  return has_type(name, tk_reg_dword, store) && exchange(name, field, store);
}

bool wrenfeld_convertor::exchange_value(const char* name, std::string& field, const char* fallback,
                                        bool store) {
  if (!store) field = fallback;
  return has_type(name, tk_reg_sz, store) && exchange(name, field, store);
}

bool wrenfeld_convertor::exchange_value(const wchar_t* name, std::wstring& field,
                                        const std::wstring& fallback, bool store) {
  if (!store) field = fallback;
  const std::string narrow(name, name + std::char_traits<wchar_t>::length(name));
  return has_type(narrow.c_str(), tk_reg_sz, store) && exchange(name, field, store);
}

bool wrenfeld_convertor::exchange_script_options(bool store) {
  uint32_t line_break = static_cast<uint32_t>(options.line_br);
  // Scripts end their lines with LF unless the stored settings say CR LF.
  bool all = exchange_value("dmp_line_br", line_break, 1, store);
  options.line_br = static_cast<int32_t>(line_break);
  all &= exchange_value("dmp_new_ver", options.b_new_ver, true, store);
  all &= exchange_value("dmp_loc_wri", options.b_loc_wri, true, store);
  all &= exchange_value("dmp_ins_com", options.b_ins_com, true, store);
  all &= exchange_value("dmp_ins_db", options.b_ins_db, false, store);
  all &= exchange_value("dmp_ins_tab", options.b_ins_tab, true, store);
  return all;
}

bool wrenfeld_convertor::exchange_others(bool store) {
  bool all = exchange_value("case sensitive", case_sensitive, false, store);
  all &= exchange_value(L"char_set", engine.charset, m_default_charset, store);
  all &= exchange_value(L"dest", dest, L"", store);
  all &= exchange_value("host", host, "", store);
  all &= exchange_value("log_file", log_file, "", store);
  all &= exchange_value("mysql direct", direct, true, store);
  all &= exchange_value("num2bigint", num2bigint, false, store);
  all &= exchange_value("port", port, "3306", store);
  all &= exchange_value("pswd", password, "", store);
  all &= exchange_value("skip_idx", skip_idx, false, store);
  all &= exchange_value(L"src", src, L"", store);
  all &= exchange_value("tab_def", tab_def, false, store);
  all &= exchange_value(L"tab_type", engine.storage_engine, m_default_storage_engine, store);
  all &= exchange_value("use_schema", use_schema, false, store);
  all &= exchange_value("user", user, "", store);
  return all;
}

bool wrenfeld_convertor::serialize(bool store) {
  tk_log_message(tk_log_trace, "serialize( %d )", store ? 1 : 0);
  const bool agent = m_exchange == wrenfeld_settings::agent;
  // The agent only reads, and only a file that is already there.
  if (agent && (store || !settings_file_exists())) return false;
  if (key().open(HKEY_CURRENT_USER, sub_key().c_str(), nullptr, 0, tk_key_all_access, nullptr,
                 nullptr) != 0)
    return false;
  bool all = exchange_script_options(store);
  if (!agent) all &= exchange_others(store);
  return key().close() == 0 && all;
}

/* ---- Profiles ---- */

bool wrenfeld_convertor::load_profile(udb_profile& profile) {
  const int previous_mode = mode;
  // A refused log file is reported once every other setting is taken.
  std::exception_ptr refused_log_file;
  try {
    udb_converter::load_profile(profile);
  } catch (const tk_exception&) {
    refused_log_file = std::current_exception();
  }
  if (mode < 0 || mode > kLastMode) {
    tk_log_message(tk_log_user, "Unknown mode %d in the profile; mode %d is kept", mode,
                   previous_mode);
    mode = previous_mode;
  }
  mysql_converter_impl::load_profile(profile);
  load_flag(profile, kDirectMode, direct);
  load_flag(profile, kCaseSensitive, case_sensitive);
  load_flag(profile, kMergeSchema, use_schema);
  // The reading that follows names the tables the same way.
  opener.reader.set_keep_owner(use_schema);
  load_flag(profile, kNumberToBigint, num2bigint);
  const std::wstring charset = profile.get_value(udb_generic_settings, kCharacterSet);
  if (!charset.empty()) engine.charset = charset;
  const std::wstring storage = profile.get_value(udb_generic_settings, kStorageEngine);
  if (!storage.empty()) engine.storage_engine = storage;
  const bool mapped = sql_db_mutator::load(profile);
  if (refused_log_file) std::rethrow_exception(refused_log_file);
  return mapped;
}

bool wrenfeld_convertor::load_profile_file(const std::wstring& path) {
  udb_profile profile;
  if (!profile.load(path) || !load_profile(profile)) return false;
  profile_path = path;
  return true;
}

bool wrenfeld_convertor::store_profile(udb_profile& profile) {
  if (!udb_converter::store_profile(profile)) return false;
  if (!mysql_converter_impl::store_profile(profile)) return false;
  profile.add_value(kMySqlSection, kDirectMode, flag_text(direct));
  profile.add_value(kMySqlSection, kCaseSensitive, flag_text(case_sensitive));
  profile.add_value(kMySqlSection, kMergeSchema, flag_text(use_schema));
  profile.add_value(kMySqlSection, kNumberToBigint, flag_text(num2bigint));
  profile.add_value(udb_generic_settings, kCharacterSet, engine.charset);
  profile.add_value(udb_generic_settings, kStorageEngine, engine.storage_engine);
  return true;
}

bool wrenfeld_convertor::store_profile_file(const std::wstring& path) {
  udb_profile profile;
  if (!store_profile(profile) || !sql_db_mutator::store(profile) || !profile.store(path))
    return false;
  profile_path = path;
  return true;
}

/* ---- Worker functor ---- */

void wrenfeld_convertor::step() { (sleep_ms != nullptr ? sleep_ms : sleep_for)(100); }

bool wrenfeld_convertor::check_query(const std::wstring& /*query*/) { return true; }
