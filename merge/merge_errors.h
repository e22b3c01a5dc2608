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
merge_refusal not_a_dump(const std::string& name);
merge_refusal destination_exists(const std::string& name);
// A part or the destination refused with the system's reason (an errno
// value), e.g. "File 'p2' cannot be read: No such file or directory".
merge_refusal part_not_read(const std::string& name, int error);
merge_refusal destination_not_written(const std::string& name, int error);
// A part that no merge could read: a named pipe or a device.
merge_refusal part_not_a_file(const std::string& name, const char* what);
// Part `position` in `name`, whose header is of `kind` ("a Data Pump
// export"), where part 1 (`first`) is of `first_kind`.
merge_refusal part_of_other_kind(size_t position, const std::string& name, const char* kind,
                                 const std::string& first, const char* first_kind);
// Part `position` (counted from 1) in `name`, whose header names another
// export than the first part's: `says` is its first differing field
// ("user HR"), `first_says` the first part's ("user SCOTT").
merge_refusal other_export(size_t position, const std::string& name, const std::string& says,
                           const std::string& first_says);
// Part `position` in `name`, whose header gives it the number of a part
// already merged from `earlier` although the two headers differ.
merge_refusal other_export_same_number(size_t position, const std::string& name, unsigned number,
                                       const std::string& earlier);
// A part whose number is that of the part already merged from `earlier`.
merge_refusal repeated_part(const std::string& name, unsigned number, const std::string& earlier);
// A part whose number is not the one due at its place.
merge_refusal part_out_of_order(const std::string& name, unsigned number, unsigned due);
