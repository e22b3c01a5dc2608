// The script destination's index, foreign-key, drop and view statements.
#include <memory>
#include <string>
#include <vector>

#include "SQL/dmp_database.h"
#include "SQL/sql_engine.h"
#include "SQL/sql_fk_rule.h"
#include "SQL/sql_new_validator.h"
#include "SQL/sql_view_text.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_unicode.h"
#include "UDB/udb_validator.h"
#include "platform/text_compare.h"

namespace {

// The name between backquotes with inner backquotes doubled, at its full
// length: a drop names an object that exists under exactly that name.
std::wstring backquoted(const std::wstring& name) {
  // Inner backquotes double, so a`b comes out as `a``b`.
  std::wstring quoted = L"`";
  for (const wchar_t c : name) {
    if (c == L'`') quoted += L'`';
    quoted += c;
  }
  return quoted + L"`";
}

// Goes through the engine's quoting, so lock statements spell a table the same way as the ALTER
// TABLE statements that follow them.
std::string quoted_utf8(const std::wstring& name) {
  return tk_ucs2_to_utf8(sql_engine::quote_name(name));
}

}  // namespace

// Expects table already mapped and columns still under their source names. Callers ask
// m_keys.has_index first, since nothing here checks for an existing index. The index is written
// without a name, so the server picks one.
void dmp_database::write_key_index(const std::wstring& table,
                                   const std::vector<std::wstring>& columns) {
  if (m_options.b_loc_wri) write_lock(table, std::wstring());
  write_line(tk_ucs2_to_utf8(L"ALTER TABLE " + sql_engine::quote_name(table) + L" ADD INDEX (" +
                             mapped_columns(table, columns) + L");"));
  // A later key on the same columns uses this index instead of adding its
  // twin.
  std::vector<std::wstring> added;
  // Recorded under the mapped names, the ones the script has just given the server.
  for (const std::wstring& column : columns)
    added.push_back(m_names_map.get_fn_mapped_name(table, column, true));
  m_keys.add_index(table, added);
}

// LOCK TABLES drops the locks the session already holds, so each call has to name every table the
// next statement needs. An empty other locks just the one table.
void dmp_database::write_lock(const std::wstring& table, const std::wstring& other) {
  std::string line = "LOCK TABLES " + quoted_utf8(table) + " WRITE";
  // A key from a table to itself passes the same name twice, and the server refuses a table listed
  // twice without an alias.
  if (!other.empty() && other != table) line += ", " + quoted_utf8(other) + " WRITE";
  write_line(line + ";");
  m_engine.tables_locked = true;
}

// Returns the quoted, comma-separated list without parentheses: columns a and b, not renamed, give
// `a`, `b`. The order is kept, because a foreign key pairs its columns by position.
std::wstring dmp_database::mapped_columns(const std::wstring& table,
                                          const std::vector<std::wstring>& columns) const {
  std::wstring list;
  for (const std::wstring& column : columns) {
    const std::wstring mapped = m_names_map.get_fn_mapped_name(table, column, true);
    if (m_names_map.has_fn_map(table))
      tk_log_wmessage(tk_log_trace, L"Got mapped name: %s", mapped.c_str());
    if (!list.empty()) list += L", ";
    list += sql_engine::quote_name(mapped);
  }
  return list;
}

// Writes the index under the names given, without a lookup in the names map. A unique index u on
// columns a and b of t becomes CREATE UNIQUE INDEX `u` ON `t`(`a`, `b`);.
void dmp_database::create_index(const std::wstring& table, int, const udb_index& index) {
  tk_log_message(tk_log_trace, "dmp_database::create_index");
  if (m_options.b_loc_wri) write_lock(table, std::wstring());
  std::wstring statement;
  // CREATE INDEX cannot make a primary key, so that case needs ALTER TABLE. The unique flag is not
  // looked at for it.
  if (index.primary) {
    statement = L"ALTER TABLE " + sql_engine::quote_name(table) + L" ADD PRIMARY KEY " +
                sql_engine::quote_name(index.name) + L" (";
  } else {
    statement = std::wstring(L"CREATE ") + (index.unique ? L"UNIQUE " : L"") + L"INDEX " +
                sql_engine::quote_name(index.name) + L" ON " + sql_engine::quote_name(table) + L"(";
  }
  for (size_t i = 0; i < index.fields.size(); ++i) {
    if (i > 0) statement += L", ";
    statement += sql_engine::quote_name(index.fields[i]);
  }
  statement += L");\n";
  m_output.write(tk_ucs2_to_utf8(statement));
  m_output.flush();
}

// Each relationship is either reported and skipped before anything is written for it, or gives up
// to two ADD INDEX statements followed by its constraint. One refused key does not stop the rest.
void dmp_database::create_relationships(const std::vector<udb_relationship>& relationships) {
  tk_log_message(tk_log_trace, "dmp_database::create_relationships(rels.size=%d)",
                 static_cast<int>(relationships.size()));
  sql_engine& engine = m_engine;
  // Returns before the first write, so such a script gets no foreign-key section at all.
  if (!m_options.b_new_ver) {
    tk_log_message(tk_log_user, "This version of MySQL (%08X) doesn't support Foreign Keys",
                   engine.server_version);
    return;
  }
  end_table();
  write_line("");
  // With checks off the server adds a key without testing the rows already in the child table.
  // Switching them on again later does not test those rows either.
  write_line("SET FOREIGN_KEY_CHECKS = 0;");
  // Follows the state of the replaying session. An exception that leaves the loop skips the reset
  // below, so the flag still tells that the script has checks switched off.
  m_key_checks_off = true;

  // Constraint names are unique within this section only.
  const std::unique_ptr<udb_validator> validator = engine.create_in_validator(udb_indexes());
  for (const udb_relationship& relationship : relationships) {
    std::wstring rule;
    try {
      // Settled first, while skipping the relationship still leaves no trace in the script.
      rule = sql_checked_fk_rule(relationship.properties);
    } catch (const tk_exception& failure) {
      report_item_failure(sql_fk_context(relationship), sql_fk_refusal(failure.what()));
      continue;
    }
    // From here on tables go by their mapped names, while the field lists of the relationship stay
    // in source names and are mapped where they are used.
    const std::wstring child = m_names_map.get_tn_mapped_name(relationship.fk_table, false);
    const std::wstring parent = m_names_map.get_tn_mapped_name(relationship.pk_table, false);
    tk_log_wmessage(tk_log_trace, L"Processing FK '%s', properties=%s",
                    relationship.fk_name.c_str(), relationship.properties.c_str());

    // A replayed script stops at the first statement the server refuses,
    // and every key after it would be lost: a key the server would refuse
    // is refused here, before its indexes.
    const std::wstring refusal = m_keys.refusal(child, parent, relationship, rule, m_names_map);
    if (!refusal.empty()) {
      report_item_failure(sql_fk_context(relationship), sql_fk_refusal(tk_ucs2_to_utf8(refusal)));
      continue;
    }
    const std::wstring child_columns = mapped_columns(child, relationship.fk_fields);
    const std::wstring parent_columns = mapped_columns(parent, relationship.pk_fields);
    if (m_keys.has_index(child, relationship.fk_fields, m_names_map)) {
      tk_log_wmessage(tk_log_trace, L"Child index for table '%s' exists", child.c_str());
    } else {
      write_key_index(child, relationship.fk_fields);
    }
    // A parent that m_keys does not know gets no index statement, but its constraint is still
    // written.
    if (m_keys.knows(parent) && !m_keys.has_index(parent, relationship.pk_fields, m_names_map))
      write_key_index(parent, relationship.pk_fields);
    // write_key_index locks a single table, and that lock replaced any earlier one. The constraint
    // touches both tables, so both are locked anew.
    if (m_options.b_loc_wri) write_lock(child, parent);

    // Every name used is taken from then on, so a later one equal to it
    // (as the server compares names) gets a generated name. Taken, not
    // restricted: numbering must stay free to find the next form of it.
    // A key without a name is named by the server.
    std::wstring constraint = relationship.fk_name;
    // With two keys named FK1, the first keeps the name and takes it; the second is then found
    // duplicated and gets a generated one.
    if (!constraint.empty()) {
      if (!validator->is_acceptable(constraint) || validator->is_duplicated(constraint)) {
        constraint = validator->get_safe_name(constraint);
        tk_log_wmessage(tk_log_trace, L"Store generated index name '%s'", constraint.c_str());
      }
      validator->add_existing_name(constraint);
      // The variable turns from a name into a whole clause with its leading space. For an unnamed
      // key it stays empty, and the statement reads ADD FOREIGN KEY(...).
      constraint = L" CONSTRAINT " + sql_engine::quote_name(constraint);
    }

    std::wstring statement = L"ALTER TABLE " + sql_engine::quote_name(child) + L" ADD" +
                             constraint + L" FOREIGN KEY(" + child_columns + L") REFERENCES " +
                             sql_engine::quote_name(parent) + L"(" + parent_columns + L")";
    // Without a rule the server applies its own default action.
    if (!rule.empty()) statement += L" " + rule;
    write_line(tk_ucs2_to_utf8(statement + L";"));
  }
  m_key_checks_off = false;
  write_line("SET FOREIGN_KEY_CHECKS = 1;");
  m_output.flush();
}

// Uses the relationship's table and key names as they stand, with no mapping. The server keeps the
// index that supported the key, so removing that takes a separate delete_idx.
void dmp_database::delete_fk(const udb_relationship& relationship) {
  tk_log_wmessage(tk_log_trace, L"dmp_database::delete_fk(%s)", relationship.fk_name.c_str());
  query(L"ALTER TABLE " + backquoted(relationship.fk_table) + L" DROP FOREIGN KEY " +
        backquoted(relationship.fk_name));
  m_output.flush();
}

// The server refuses to drop an index that a foreign key still needs, so delete_fk has to come
// first for such a key.
void dmp_database::delete_idx(const std::wstring& table, const udb_index& index) {
  tk_log_wmessage(tk_log_trace, L"dmp_database::delete_idx(%s.%s)", table.c_str(),
                  index.name.c_str());
  // A table has one primary key at most, so the statement names none and index.name serves just
  // the log line.
  query(L"ALTER TABLE " + backquoted(table) + L" DROP " +
        (index.primary ? std::wstring(L"PRIMARY KEY") : L"INDEX " + backquoted(index.name)));
  m_output.flush();
}

// Views are written in the order of the list, and one that is skipped or refused does not stop the
// others.
void dmp_database::create_views(const query_list& views) {
  tk_log_message(tk_log_trace, "dmp_database::create_views");
  // The server refuses CREATE VIEW while the session holds table locks.
  end_table();
  // The validator gets all the names before the first view is written, including those of views
  // that are skipped later.
  std::vector<std::wstring> names;
  names.reserve(views.size());
  for (const auto& view : views) names.push_back(view.first);
  // The new-server rules whatever the dialect: views exist from 5.0 on.
  sql_new_tn_validator validator(names, std::vector<std::wstring>());

  for (const auto& [name, text] : views) {
    tk_log_wmessage(tk_log_trace, L"Processing '%s'", name.c_str());
    tk_log_wmessage(tk_log_trace, L"\t'%s'", text.c_str());
    // Skipped with a trace line alone; unlike a failed conversion, this is not reported as an item
    // failure.
    if (!sql_view_converter::is_select_query(text)) {
      tk_log_message(tk_log_trace, "Skip non-select query");
      continue;
    }
    std::wstring refined;
    try {
      // Runs before this view's own name is mapped, so the text sees the renames of earlier views
      // in the list, not those of later ones.
      refined = refine_view_in(text);
    } catch (const tk_exception& failure) {
      report_item_failure("View '" + sql_report_name(name) + "'", failure);
      continue;
    }
    std::wstring view_name = name;
    if (!validator.is_acceptable(name)) {
      // Spaces are cut at both ends before a name is generated: "  My view " has its first other
      // character at 2 and its last at 8, so 7 characters remain, "My view". A name of spaces
      // alone becomes empty.
      const size_t first = name.find_first_not_of(L' ');
      const std::wstring trimmed =
          first == std::wstring::npos ? std::wstring()
                                      : name.substr(first, name.find_last_not_of(L' ') - first + 1);
      view_name = validator.get_safe_name(trimmed);
      // The key is the untrimmed original name, as other view texts would refer to it.
      m_names_map.add_tn_mapping(name, view_name);
      tk_log_wmessage(tk_log_trace, L"Store generated column name '%s'", view_name.c_str());
      // Taken at once, so that a name generated for a later view differs from it.
      validator.add_existing_name(view_name);
    }
    // OR REPLACE lets the script run again over a view that already exists.
    write_line(tk_ucs2_to_utf8(L"CREATE OR REPLACE VIEW " + sql_engine::quote_name(view_name) +
                               L" AS " + refined));
  }
  m_output.flush();
}

// Works on the names map as it stands at the time of the call. A tk_exception from the converter
// passes through to create_views, which reports that view and goes on.
std::wstring dmp_database::refine_view_in(const std::wstring& text) const {
  tk_log_wmessage(tk_log_trace, L"dmp_database::refine_view_in(%s)", text.c_str());
  return sql_view_converter::refine_view_in(text, m_names_map);
}
