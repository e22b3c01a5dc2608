// How the merge tool's failures travel to its one report.
//
// A refusal carries the whole text the user sees; any other exception is
// reported as "Error: " and its text.
#pragma once

#include <exception>
#include <string>

class merge_refusal : public std::exception {
 public:
  explicit merge_refusal(std::string text) : m_text(std::move(text)) {}
  const char* what() const noexcept override { return m_text.c_str(); }

 private:
  std::string m_text;
};

// Throws a tk_exception whose text is the system's text for `error`.
[[noreturn]] void throw_system_error(int error);

// The refusal texts; `name` is a file name as the user typed it.
merge_refusal part_missing(const std::string& name);
merge_refusal not_a_dump(const std::string& name);
merge_refusal destination_exists(const std::string& name);
merge_refusal destination_not_opened(const std::string& name);
merge_refusal part_not_opened(const std::string& name);
// A part that no merge could read: a named pipe or a device.
merge_refusal part_not_a_file(const std::string& name, const char* what);
// A later part whose header names another export than the first part's;
// `field` is the first field that differs.
merge_refusal other_export(const std::string& name, const std::string& first,
                           const std::string& field);
// A part whose number is that of the part already merged from `earlier`.
merge_refusal repeated_part(const std::string& name, unsigned number, const std::string& earlier);
// A part whose number is not the one due at its place.
merge_refusal part_out_of_order(const std::string& name, unsigned number, unsigned due);
