// The merge tool's failure texts.
#include "merge/merge_errors.h"

#include "TK/tk_exception.h"
#include "platform/last_error.h"

void throw_system_error(int error) {
  platform::set_last_error(error);
  throw tk_exception_ex();
}

merge_refusal not_a_dump(const std::string& name) {
  return merge_refusal("File " + name + " does not comply with Oracle dump format");
}

merge_refusal destination_exists(const std::string& name) {
  return merge_refusal("Destination file already exists: " + name + "\n");
}

merge_refusal part_not_read(const std::string& name, int error) {
  return merge_refusal("File '" + name + "' cannot be read: " + platform::system_error_text(error) +
                       ".\n");
}

merge_refusal destination_not_written(const std::string& name, int error) {
  return merge_refusal("Destination file '" + name +
                       "' cannot be written: " + platform::system_error_text(error) + ".\n");
}

merge_refusal part_not_a_file(const std::string& name, const char* what) {
  return merge_refusal("File '" + name + "' cannot be read: it is " + what +
                       ", not a dump part.\n");
}

merge_refusal part_of_other_kind(size_t position, const std::string& name, const char* kind,
                                 const std::string& first, const char* first_kind) {
  return merge_refusal("part " + std::to_string(position) + " (" + name + ") is part of " + kind +
                       ", where part 1 (" + first + ") is part of " + first_kind +
                       ": the parts of one dump are all of one kind.\n");
}

namespace {

std::string other_export_start(size_t position, const std::string& name) {
  return "part " + std::to_string(position) + " (" + name +
         ") belongs to another export than part 1: ";
}

}  // namespace

merge_refusal other_export(size_t position, const std::string& name, const std::string& says,
                           const std::string& first_says) {
  return merge_refusal(other_export_start(position, name) + "its header says " + says +
                       " where part 1 says " + first_says + "\n");
}

merge_refusal other_export_same_number(size_t position, const std::string& name, unsigned number,
                                       const std::string& earlier) {
  const std::string part = "part " + std::to_string(number);
  return merge_refusal(other_export_start(position, name) + "its header says it is " + part +
                       " of an export, where " + part + " (" + earlier + ") has another header\n");
}

merge_refusal repeated_part(const std::string& name, unsigned number, const std::string& earlier) {
  return merge_refusal("File " + name + " repeats part " + std::to_string(number) +
                       " of the export, already merged from " + earlier + ".\n");
}

merge_refusal part_out_of_order(const std::string& name, unsigned number, unsigned due) {
  return merge_refusal("File " + name + " is part " + std::to_string(number) +
                       " of the export, but part " + std::to_string(due) + " is due next.\n");
}
