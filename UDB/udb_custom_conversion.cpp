// The custom conversion hook and its rule list.
#include "UDB/udb_custom_conversion.h"

#include "TK/tk_exception.h"
#include "TK/tk_log.h"

void udb_custom_conversion::add_rule(std::unique_ptr<udb_rule> rule) {
  m_rules.push_back(std::move(rule));
}

const std::vector<std::unique_ptr<udb_rule>>* udb_custom_conversion::registered_rules() {
  const udb_custom_conversion* list = get_if();
  return list == nullptr ? nullptr : &list->m_rules;
}

bool udb_custom_conversion::is_acceptable1(const t_ftd* column) {
  tk_log_message(tk_log_detail, "udb_custom_conversion::is_acceptable1");
  const auto* rules = registered_rules();
  if (rules == nullptr) return false;
  for (const auto& rule : *rules)
    if (rule->is_acceptable_column(column)) return true;
  return false;
}

std::wstring udb_custom_conversion::handle1(const t_ftd* column) {
  tk_log_message(tk_log_detail, "udb_custom_conversion::handle1");
  const auto* rules = registered_rules();
  if (rules == nullptr) return {};
  for (const auto& rule : *rules)
    if (rule->is_acceptable_column(column)) return rule->get_type_text(column);
  return {};
}

bool udb_custom_conversion::accepts_value(const udb_field* field) {
  const auto* rules = registered_rules();
  if (rules == nullptr) return false;
  for (const auto& rule : *rules)
    if (rule->is_acceptable_value(field)) return true;
  return false;
}

std::wstring udb_custom_conversion::handle2(const udb_field* field) {
  tk_log_message(tk_log_detail, "udb_custom_conversion::handle2");
  const auto* rules = registered_rules();
  if (rules == nullptr || rules->empty()) return {};
  for (const auto& rule : *rules)
    if (rule->is_acceptable_value(field)) return rule->get_value_text(field);
  throw tk_mail_assertion("udb_rule", 88);
}
