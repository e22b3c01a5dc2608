// In-memory ends of a conversion run.
#include "tests/convertor/conversion_fakes.h"

#include <cerrno>

#include "SQL/dmp_database.h"
#include "TK/tk_unicode.h"
#include "UDB/udb_index.h"
#include "values/ole_date.h"

namespace convertor_test {

t_ftd column(const std::wstring& name, VARTYPE type, bool not_null) {
  return t_ftd(type == VT_BSTR ? 40 : 8, name, type, not_null, false, ole_variant(),
               type == VT_DATE ? t_ftd_trusted_date : 0, L"");
}

ole_variant day(const char* text) { return ole_variant(ole_date(std::string(text))); }

std::tm fixed_clock() {
  std::tm t{};
  t.tm_mday = 14;
  t.tm_mon = 11;
  t.tm_year = 126;
  t.tm_hour = 7;
  t.tm_min = 8;
  t.tm_sec = 9;
  return t;
}

source_table dept() {
  source_table t{L"DEPT",
                 {column(L"DEPTNO", VT_I4), column(L"DNAME", VT_BSTR), column(L"LOC", VT_BSTR)}};
  const wchar_t* names[] = {L"ACCOUNTING", L"RESEARCH", L"SALES", L"OPERATIONS"};
  for (int i = 0; i < 4; ++i)
    t.rows.push_back({ole_variant(10 * (i + 1)), ole_variant(names[i]), ole_variant(L"X")});
  t.indexes.push_back(udb_index(L"PK_DEPT", true, true, false, {L"DEPTNO"}));
  return t;
}

// EMP with 14 rows; hire dates are dates only.
source_table emp() {
  source_table t{
      L"EMP", {column(L"EMPNO", VT_I4), column(L"ENAME", VT_BSTR), column(L"HIREDATE", VT_DATE)}};
  for (int i = 0; i < 14; ++i)
    t.rows.push_back(
        {ole_variant(7369 + i), ole_variant(L"E" + std::to_wstring(i)), day("1981-02-20")});
  t.indexes.push_back(udb_index(L"PK_EMP", true, true, false, {L"EMPNO"}));
  return t;
}

source_table bonus() {
  return source_table{L"BONUS", {column(L"ENAME", VT_BSTR), column(L"SAL", VT_I4)}};
}

source_table abc() {
  source_table t{L"T", {column(L"A", VT_DATE), column(L"B", VT_BSTR), column(L"C", VT_DATE)}};
  t.rows = {{day("2001-02-03"), ole_variant(L"x"), day("1999-01-01")},
            {day("2002-02-03"), ole_variant(L"y"), day("1998-01-01")}};
  return t;
}

/* ---- The source ---- */

fake_source_table::fake_source_table(const source_table& source, int& rows_read)
    : udb_recordset(source.name), m_source(source), m_rows_read(rows_read) {
  for (const t_ftd& definition : source.columns) {
    m_columns.push_back(std::make_unique<t_ftd>(definition));
    m_schema.push_back(m_columns.back().get());
  }
  for (const udb_index& index : source.indexes) m_indexes.push_back(index);
  m_row_count = source.rows.size();
}

void fake_source_table::next() {
  const bool damaged = static_cast<long>(m_position) == m_source.damaged_after;
  ++m_position;
  if (damaged) throw tk_exception("Damaged row skipped", tk_continuable);
}

udb_record* fake_source_table::get_item1() {
  if (m_position >= m_source.rows.size()) return nullptr;
  if (static_cast<long>(m_position) == m_source.damaged_at)
    throw tk_exception("Unexpected end of row data", tk_error);
  ++m_rows_read;
  m_row.reset();
  const auto& values = m_source.rows[m_position];
  for (size_t i = 0; i < values.size() && i < m_source.columns.size(); ++i)
    m_row.add_field(std::make_unique<udb_field>(m_source.columns[i].name, 0, values[i]));
  return &m_row;
}

fake_source::fake_source(std::vector<source_table> list)
    : udb_database(L"dump", 0, false), tables(std::move(list)) {
  for (const source_table& table : tables) m_table_names.push_back(table.name);
}

std::unique_ptr<udb_recordset> fake_source::get_table(const std::wstring& name, int) {
  opened.push_back(name);
  for (const source_table& table : tables)
    if (table.name == name) return std::make_unique<fake_source_table>(table, rows_read);
  throw tk_exception(L"Table \"" + name + L"\" doesn't exist in the database", tk_error);
}

/* ---- The destination ---- */

namespace {

class fake_destination_table : public udb_recordset {
 public:
  fake_destination_table(const std::wstring& name, const udb_schema& columns,
                         destination_state& state)
      : udb_recordset(name), m_state(state) {
    for (const t_ftd* definition : columns) {
      if (definition == nullptr) continue;
      m_columns.push_back(std::make_unique<t_ftd>(*definition));
      m_schema.push_back(m_columns.back().get());
    }
  }

  void append_record(udb_record& row) override {
    stored_table& table = m_state.tables.at(m_name);
    std::vector<std::wstring> texts = texts_of(row);
    if (table.keyed && !texts.empty()) {
      for (auto& existing : table.rows) {
        if (existing.empty() || existing[0] != texts[0]) continue;
        if (!m_state.replace_rows)
          throw sql_exception(
              "Duplicate entry '" + tk_ucs2_to_utf8(texts[0]) + "' for key 'PRIMARY'", 1062);
        existing = texts;
        return;
      }
    }
    table.rows.push_back(texts);
  }

  void update1(udb_record& row) override {
    std::vector<std::wstring> texts = texts_of(row);
    if (texts.empty()) return;
    if (m_state.failing_updates.count(texts[0]) != 0)
      throw sql_exception("Lock wait timeout exceeded", 1205);
    for (auto& existing : m_state.tables.at(m_name).rows)
      if (!existing.empty() && existing[0] == texts[0]) existing = texts;
  }

 private:
  static std::vector<std::wstring> texts_of(const udb_record& row) {
    std::vector<std::wstring> texts;
    for (const udb_field* field : row) texts.push_back(field->to_wstring());
    return texts;
  }

  destination_state& m_state;
  std::vector<std::unique_ptr<t_ftd>> m_columns;
};

}  // namespace

fake_destination::fake_destination(const std::wstring& name, int mode, destination_state& s)
    : udb_database(name, mode, false), state(s) {
  for (const auto& [table, unused] : state.tables) m_table_names.push_back(table);
}

fake_destination::~fake_destination() { state.events.push_back(L"release"); }

std::unique_ptr<udb_recordset> fake_destination::create_table(const std::wstring& name,
                                                              const udb_schema& columns,
                                                              const udb_indexes& indexes) {
  if (state.tables.count(name) != 0) {
    state.events.push_back(L"take " + name);
  } else {
    stored_table table;
    for (const t_ftd* definition : columns) {
      if (definition == nullptr) continue;
      table.columns.push_back(definition->name);
      table.column_types.push_back(definition->native_type);
      table.key_comparisons.push_back(definition->key_comparison);
    }
    table.index_count = indexes.size();
    state.tables.emplace(name, std::move(table));
    state.events.push_back(L"create " + name);
    m_table_names.push_back(name);
  }
  return std::make_unique<fake_destination_table>(name, columns, state);
}

void fake_destination::create_relationships(const std::vector<udb_relationship>& relationships) {
  const auto joined = [](const std::vector<std::wstring>& names) {
    std::wstring text;
    for (const std::wstring& name : names) text += (text.empty() ? L"" : L",") + name;
    return text;
  };
  for (const udb_relationship& key : relationships) {
    if (state.refused_keys.count(key.fk_name) != 0) {
      report_item_failure("Foreign key '" + tk_ucs2_to_utf8(key.fk_name) + "'",
                          tk_exception("refused", tk_continuable));
      continue;
    }
    const udb_names_map& names = get_names_map();
    state.foreign_keys.push_back(
        key.fk_name + L": " + names.get_tn_mapped_name(key.fk_table, false) + L"(" +
        joined(key.fk_fields) + L") -> " + names.get_tn_mapped_name(key.pk_table, false) + L"(" +
        joined(key.pk_fields) + L")");
  }
}

bool fake_destination::delete_tab(const std::wstring& name) {
  state.tables.erase(name);
  state.events.push_back(L"drop " + name);
  return udb_database::delete_tab(name);
}

std::unique_ptr<udb_recordset> fake_destination::query(const std::wstring& statement) {
  state.statements.push_back(statement);
  if (state.refused.count(statement) != 0) throw sql_exception("Incorrect date value", 1292);
  return nullptr;
}

std::unique_ptr<udb_database> fake_engine::create_db(const std::wstring& name) {
  events.push_back(L"create " + name);
  destination_state& state = databases[name];
  state.mode = 2;
  state.replace_rows = false;
  return std::make_unique<fake_destination>(name, 2, state);
}

std::unique_ptr<udb_database> fake_engine::open_db(const std::wstring& name, int mode,
                                                   const std::wstring&) {
  wchar_t flags[16];
  swprintf(flags, 16, L"%08X", static_cast<unsigned>(mode));
  events.push_back(L"open " + name + L" " + flags);
  destination_state& state = databases.at(name);
  state.mode = mode;
  state.replace_rows = (mode & 0x100) != 0;
  return std::make_unique<fake_destination>(name, mode, state);
}

void fake_engine::db_delete(const std::wstring& name) {
  events.push_back(L"drop " + name);
  databases.erase(name);
}

std::unique_ptr<udb_database> fake_links::create_script(const std::wstring& path,
                                                        const dump_options&) {
  ++scripts_created;
  script.events.push_back(L"open script");
  return std::make_unique<fake_destination>(path, 0, script);
}

void fake_links::close_script(udb_database& database) {
  script.events.push_back(L"close");
  if (fail_close)
    throw tk_exception(L"Cannot write script file '" + database.get_name() + L"'", tk_error);
}

void fake_links::close_stopped_script(udb_database&, const std::string& note) {
  script.events.push_back(L"close stopped: " + tk_utf8_to_ucs2(note));
}

namespace {

class unclosable_sink : public dmp_sink {
 public:
  explicit unclosable_sink(std::string& bytes) : m_bytes(bytes) {}
  int write(const char* bytes, size_t count) override {
    m_bytes.append(bytes, count);
    return 0;
  }
  int flush() override { return 0; }
  int close() override { return ENOSPC; }

 private:
  std::string& m_bytes;
};

}  // namespace

std::unique_ptr<udb_database> full_disk_links::create_script(const std::wstring& path,
                                                             const dump_options& options) {
  return std::make_unique<dmp_database>(m_engine, path, options,
                                        std::make_unique<unclosable_sink>(bytes), [] {
                                          return dmp_day{2026, 6, 5};
                                        });
}

/* ---- The front end ---- */

void recording_handler::handle(const tk_exception& failure, bool no_stop) {
  reports.push_back({context, failure.what(), failure.get_code(), failure.get_kind(), no_stop});
  if ((abort || reports.size() == abort_at) && !no_stop) throw tk_final_exception();
}

void recording_services::set_timer(int milliseconds) {
  notes.push_back("timer " + std::to_string(milliseconds));
}

void recording_services::notice_table_missing(const std::wstring& table) {
  notes.push_back("missing " + tk_ucs2_to_utf8(table));
}

}  // namespace convertor_test
