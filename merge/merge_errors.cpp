// The merge tool's failure texts.
#include "merge/merge_errors.h"

#include "TK/tk_exception.h"
#include "platform/last_error.h"

void throw_system_error(int error) {
  platform::set_last_error(error);
  throw tk_exception_ex();
}

merge_refusal part_missing(const std::string& name) {
  return merge_refusal("File " + name + " does not exist\n");
}

merge_refusal not_a_dump(const std::string& name) {
  return merge_refusal("File " + name + " does not comply with Oracle dump format");
}

merge_refusal destination_exists(const std::string& name) {
  return merge_refusal("Destination file already exists: " + name + "\n");
}

merge_refusal destination_not_opened(const std::string& name) {
  return merge_refusal("Can't open destination file " + name + "\n");
}

merge_refusal part_not_opened(const std::string& name) {
  return merge_refusal("Can't open file " + name + "\n");
}

merge_refusal part_not_a_file(const std::string& name, const char* what) {
  return merge_refusal("File " + name + " is " + what + ", not a dump file.\n");
}

merge_refusal other_export(const std::string& name, const std::string& first,
                           const std::string& field) {
  return merge_refusal("File " + name + " belongs to another export than " + first + ": the " +
                       field + " differs.\n");
}

merge_refusal repeated_part(const std::string& name, unsigned number, const std::string& earlier) {
  return merge_refusal("File " + name + " repeats part " + std::to_string(number) +
                       " of the export, already merged from " + earlier + ".\n");
}

merge_refusal part_out_of_order(const std::string& name, unsigned number, unsigned due) {
  return merge_refusal("File " + name + " is part " + std::to_string(number) +
                       " of the export, but part " + std::to_string(due) + " is due next.\n");
}
