// How one word of tarnbeck's command line names an option.
//
// Options are "--name" (a switch) or "--name=value"; a name may be
// abbreviated to any beginning that no other option's name shares (as
// GNU getopt_long does), and "-h" alone stands for --help. A word that
// names no option, a beginning several options share, a switch given a
// value and an option given none are refused with a one-line message that
// names the word; anything not starting with "-" is a positional word.
#pragma once

#include <optional>
#include <span>
#include <string>

struct agent_option {
  int id;
  const char* name;        // "--src"
  const char* value_name;  // "FILE" in "--src=FILE"; null for a switch
};

struct matched_word {
  int id = -1;        // the option's id; -1 for a positional word
  std::string value;  // the text behind "=" (empty for a switch)
};

// The option the word names, or the refusal's text (without the program's
// name) in refusal.
matched_word match_option_word(const std::string& word, std::span<const agent_option> options,
                               std::string& refusal);
