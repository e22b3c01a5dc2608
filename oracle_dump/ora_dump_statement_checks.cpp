// The checks made once the scan has read every statement: what one
// statement's damage took is told by the statements that name it later,
// or earlier.
#include <algorithm>
#include <set>
#include <string>

#include "TK/tk_unicode.h"
#include "UDB/udb_relationship.h"
#include "oracle_dump/ora_ddl_damage.h"
#include "oracle_dump/ora_dump_reader.h"
#include "oracle_dump/ora_dump_statements.h"

void ora_dump_statements::check_foreign_keys() {
  for (const foreign_key& key : m_foreign_keys) {
    // "OWNER"."NAME" or "NAME" of the statement's owner.
    const size_t dot = key.referenced.find("\".\"");
    const std::string owner =
        dot == std::string::npos ? key.owner : key.referenced.substr(1, dot - 1);
    const std::string name = dot == std::string::npos
                                 ? embellish_name(key.referenced, '"')
                                 : key.referenced.substr(dot + 3, key.referenced.size() - dot - 4);
    const bool damaged = m_damaged_tables.count(name) != 0;
    const std::wstring shown = wide(dot == std::string::npos ? name : owner + "." + name);
    udb_relationship reported;
    reported.fk_name = key.key.empty() ? std::wstring() : wide(key.key);
    reported.fk_table = tk_utf8_to_ucs2(key.table);
    reported.pk_table = shown;
    if (!damaged && defines(owner, name)) {
      // The key it references may be among the statements a second
      // definition of that table took with it, or a damaged one. A table
      // a foreign key references has a primary key or a unique
      // constraint: without one, the statement that gave it is lost.
      if ((m_doubtful_tables.count(name) != 0 && reported.fk_table != shown) ||
          m_keyed_tables.count(name) == 0)
        m_damaged_clauses.push_back(udb_key_in_doubt(reported));
      continue;
    }
    m_damaged_clauses.push_back(damaged ? udb_key_lost_with_parent(reported)
                                        : udb_key_lost_without_parent(reported));
  }
}

void ora_dump_statements::withdraw_replaced_indexes() {
  for (const damaged_index& index : m_damaged_indexes)
    if (m_key_constraints.count({index.catalogue, index.name}) != 0) withdraw_report(index.report);
  for (const damaged_index& index : m_unreadable_indexes) {
    const auto near = [&index](const std::pair<std::wstring, std::string>& key) {
      return key.first == index.catalogue && ora_near_name(key.second, index.name);
    };
    if (std::count_if(m_primary_keys.begin(), m_primary_keys.end(), near) == 1)
      withdraw_report(index.report);
  }
}

void ora_dump_statements::check_enabled_constraints() {
  std::set<std::string> enabled_names;
  for (const enabled_constraint& enabled : m_enabled) enabled_names.insert(enabled.name);
  for (const enabled_constraint& enabled : m_enabled) {
    if (m_constraint_names.count(enabled.name) != 0 || m_told_names.count(enabled.name) != 0)
      continue;
    // A name damaged in the statement that enables it costs nothing: the
    // constraint of the near name is enabled nowhere else. Unless, where
    // the names differ, that name holds a byte no identifier has and the
    // enabled one holds none: then the damage is in the statement that
    // adds it, whose name the constraint is made under. Only names of
    // constraints the dump enables are near ones: a key's, or a table's or
    // a column's name that a damaged statement gives, is none.
    const auto near = std::find_if(
        m_novalidate_names.begin(), m_novalidate_names.end(), [&](const std::string& name) {
          return enabled_names.count(name) == 0 && ora_near_name(name, enabled.name);
        });
    if (near != m_novalidate_names.end()) {
      // A check is not converted: its name costs nothing.
      if (ora_damage_in_first(*near, enabled.name) && m_check_names.count(*near) == 0)
        m_damaged_clauses.push_back(
            "The name of constraint '" + tk_ucs2_to_utf8(wide(*near)) + "' of table '" +
            enabled.table + "' is damaged: the dump enables it as '" +
            tk_ucs2_to_utf8(wide(enabled.name)) + "' at byte " + std::to_string(enabled.position) +
            "; it is made under the damaged name.");
      continue;
    }
    m_damaged_clauses.push_back("Constraint '" + tk_ucs2_to_utf8(wide(enabled.name)) +
                                "' of table '" + enabled.table +
                                "' is left out: the statement that adds it is damaged (the dump "
                                "enables it at byte " +
                                std::to_string(enabled.position) + ").");
  }
}

std::string ora_dump_statements::index_statistics_name() {
  // ANALSTATS IR "TABLE", then its text: ... SET_INDEX_STATS(NULL,'"NAME"',
  static constexpr std::string_view kCall = "SET_INDEX_STATS(NULL,'\"";
  static constexpr size_t kLook = 256;
  const int64_t line_end = m_lines.find_ahead('\n', kLook);
  if (line_end < 0) return {};
  std::string text;
  m_lines.read_at(line_end + 1, kLook, text);
  const size_t call = text.find(kCall);
  const size_t close = call == std::string::npos ? call : text.find("\"'", call + kCall.size());
  if (close == std::string::npos) return {};
  return text.substr(call + kCall.size(), close - call - kCall.size());
}

bool ora_dump_statements::statistics_tell_of_lost_index(const std::wstring& catalogue,
                                                        int64_t position) const {
  return std::any_of(
      m_index_statistics.begin(), m_index_statistics.end(), [&](const index_statistics& named) {
        const std::pair<std::wstring, std::string> index{named.catalogue, named.index};
        return named.catalogue == catalogue && named.position > position &&
               m_index_places.count(index) == 0 && m_key_constraints.count(index) == 0;
      });
}

void ora_dump_statements::withdraw_key_index_heads() {
  for (const zeroed_line& zeroed : m_zeroed_index_heads) {
    const bool made_by_key =
        std::any_of(m_key_constraints.begin(), m_key_constraints.end(),
                    [&](const std::pair<std::wstring, std::string>& key) {
                      return key.first == zeroed.catalogue && m_index_places.count(key) == 0;
                    });
    if (made_by_key && !statistics_tell_of_lost_index(zeroed.catalogue, zeroed.position) &&
        !zeros_end_in_other_index(zeroed.catalogue, zeroed.position))
      withdraw_report(zeroed.report);
  }
}

bool ora_dump_statements::zeros_end_in_other_index(const std::wstring& catalogue,
                                                   int64_t position) {
  constexpr size_t kLongestHead = 320;
  const int64_t after = end_of_zeros(position);
  if (after < 0) return false;
  m_lines.read_at(after, kLongestHead, m_text);
  const std::string_view rest = std::string_view(m_text).substr(0, m_text.find('\n'));
  const size_t on = rest.find("\" ON \"");
  if (on == std::string_view::npos) return false;
  // The index's name, or what the zeros left of its end.
  std::string_view name = rest.substr(0, on);
  if (const size_t quote = name.rfind('"'); quote != std::string_view::npos)
    name.remove_prefix(quote + 1);
  if (name.empty()) return false;
  return std::none_of(m_key_constraints.begin(), m_key_constraints.end(),
                      [&](const std::pair<std::wstring, std::string>& key) {
                        return key.first == catalogue && key.second.ends_with(name);
                      });
}

void ora_dump_statements::check_index_statistics(int64_t position, const std::string& table,
                                                 const std::string& named) {
  if (table != m_last_index.table || named.empty()) return;
  const std::string& index = m_last_index.name;
  if (named == index || !ora_near_name(index, named) || !ora_bare_identifier(named)) return;
  // Statistics of another index of the table, brought here by a block
  // repeated over them, tell nothing of this one's name.
  if (m_index_places.count({m_last_index.catalogue, named}) != 0) return;
  m_damaged_indexes.push_back({m_last_index.catalogue, named, m_damaged_clauses.size()});
  const std::string where = "' of table '" + shown_name(table) + "' ";
  const std::string statistics = "statistics at byte " + std::to_string(position);
  const std::string shown = tk_ucs2_to_utf8(wide(index));
  if (!ora_bare_identifier(index)) {
    m_damaged_clauses.push_back("The name of index '" + shown + where + "is damaged: its " +
                                statistics + " name it '" + tk_ucs2_to_utf8(wide(named)) +
                                "'; it is made under the damaged name.");
    return;
  }
  // Either name may be the damaged one: the index keeps the statement's.
  // A key of either name takes its place, and the script names neither.
  m_damaged_indexes.push_back({m_last_index.catalogue, index, m_damaged_clauses.size()});
  m_damaged_clauses.push_back("The name of index '" + shown + where + "differs from the name its " +
                              statistics + " give it, '" + tk_ucs2_to_utf8(wide(named)) +
                              "': one of the two is damaged in the dump; the index is made as '" +
                              shown + "'.");
}

void ora_dump_statements::check_marked_tables() {
  for (const auto& [owner_and_name, marked] : m_marked_undefined) {
    const std::string& owner = owner_and_name.first;
    const std::string& name = owner_and_name.second;
    // A table's later sections (its foreign keys, triggers, indexes) each
    // begin with its marker, and its statistics name it; one line alone
    // may hold a damaged name, but no single damage gives the same name to
    // two lines.
    if (marked.markers.size() < 2 || defines(owner, name) || m_damaged_tables.count(name) != 0)
      continue;
    lose_definition(name, marked.shown);
  }
}
