#include "agent/option_matcher.h"

#include <vector>

namespace {

std::string quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace

matched_word match_option_word(const std::string& word, std::span<const agent_option> options,
                               std::string& refusal) {
  refusal.clear();
  if (word.empty() || word[0] != '-') return {};
  const std::string short_help = "-h";
  if (word == short_help) {
    for (const agent_option& option : options)
      if (std::string(option.name) == "--help") return {option.id, std::string()};
  }
  if (word.size() < 3 || word.compare(0, 2, "--") != 0) {
    refusal = "unknown option " + quoted(word);
    return {};
  }
  const size_t equals = word.find('=');
  const std::string name = word.substr(0, equals);
  const bool has_value = equals != std::string::npos;
  const std::string value = has_value ? word.substr(equals + 1) : std::string();

  // An exact name wins; otherwise the one option the name begins.
  const agent_option* found = nullptr;
  std::vector<const agent_option*> candidates;
  for (const agent_option& option : options) {
    const std::string full = option.name;
    if (full == name) {
      found = &option;
      break;
    }
    if (full.compare(0, name.size(), name) == 0) candidates.push_back(&option);
  }
  if (found == nullptr && candidates.size() == 1) found = candidates.front();
  if (found == nullptr && candidates.empty()) {
    refusal = "unknown option " + quoted(word);
    return {};
  }
  if (found == nullptr) {
    refusal = "option " + quoted(name) + " is ambiguous; possibilities:";
    for (const agent_option* option : candidates) refusal += " " + quoted(option->name);
    return {};
  }
  if (found->value_name == nullptr && has_value) {
    refusal = "option " + quoted(found->name) + " takes no value, not " + quoted(value);
    return {};
  }
  if (found->value_name != nullptr && !has_value) {
    refusal = "option " + quoted(found->name) + " needs a value: " + found->name + "=" +
              found->value_name;
    return {};
  }
  return {found->id, value};
}
