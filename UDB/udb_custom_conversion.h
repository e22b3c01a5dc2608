// The hook through which custom rules could take over column types and
// value texts of the destination.
//
// The rule list is a process-wide singleton. The destination asks
// is_acceptable1 before choosing a column's SQL type and uses handle1 when
// it is true; it asks is_acceptable2 before writing a value and uses
// handle2 when it is true. Without a list, or with an empty one, every test
// is false and both texts are empty, so the destination keeps its own
// choices.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TK/tk_log.h"
#include "TK/tk_singleton.h"
#include "UDB/udb_rule.h"

class udb_custom_conversion : public tk_singleton<udb_custom_conversion> {
 public:
  udb_custom_conversion() = default;
  ~udb_custom_conversion() override = default;

  // Appends a rule; earlier rules are asked first.
  void add_rule(std::unique_ptr<udb_rule> rule);

  // Whether some rule of the registered list accepts the column.
  static bool is_acceptable1(const t_ftd* column);
  // The type text of the first rule that accepts the column, or "".
  static std::wstring handle1(const t_ftd* column);
  // Whether some rule of the registered list accepts the value. Inline:
  // every value written asks it, and a run mostly has no list.
  static bool is_acceptable2(const udb_field* field) {
    tk_log_message(tk_log_detail, "udb_custom_conversion::is_acceptable2");
    return has() && accepts_value(field);
  }
  // The value text of the first rule that accepts the value; "" without
  // rules. With rules of which none accepts it, an internal error: callers
  // ask is_acceptable2 first.
  static std::wstring handle2(const udb_field* field);

 private:
  // The rules of the registered list; none when there is no list.
  static const std::vector<std::unique_ptr<udb_rule>>* registered_rules();
  // is_acceptable2 with a registered list.
  static bool accepts_value(const udb_field* field);

  std::vector<std::unique_ptr<udb_rule>> m_rules;
};
