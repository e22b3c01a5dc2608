#include "tests/support/spawn_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace test_support {

namespace {

// Whether the environment entry sets the variable that the assignment (or
// bare name) names.
bool has_name(const std::string& entry, const std::string& name) {
  const size_t equals = name.find('=');
  const std::string prefix = (equals == std::string::npos ? name : name.substr(0, equals)) + "=";
  return entry.compare(0, prefix.size(), prefix) == 0;
}

bool names_any(const std::string& entry, const std::vector<std::string>& names) {
  for (const std::string& name : names)
    if (has_name(entry, name)) return true;
  return false;
}

struct file_actions {
  posix_spawn_file_actions_t actions;
  file_actions() { posix_spawn_file_actions_init(&actions); }
  ~file_actions() { posix_spawn_file_actions_destroy(&actions); }
};

std::vector<char*> c_strings(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

std::vector<std::string> edited_environment(const std::vector<std::string>& assignments,
                                            const std::vector<std::string>& removed) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!names_any(*entry, assignments) && !names_any(*entry, removed)) result.emplace_back(*entry);
  for (const std::string& assignment : assignments)
    if (!names_any(assignment, removed)) result.push_back(assignment);
  return result;
}

pid_t spawn_program(const std::vector<std::string>& command, const std::string& folder,
                    const std::vector<std::string>& environment, const std::string& out_path,
                    const std::string& err_path) {
  std::vector<std::string> words = command;
  std::vector<std::string> variables = environment;
  std::vector<char*> argv = c_strings(words);
  std::vector<char*> envp = c_strings(variables);
  file_actions streams;
  posix_spawn_file_actions_addopen(&streams.actions, STDOUT_FILENO, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&streams.actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&streams.actions, folder.c_str());
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &streams.actions, nullptr, argv.data(), envp.data()) != 0)
    throw std::runtime_error("cannot start " + command.front());
  return pid;
}

}  // namespace test_support
