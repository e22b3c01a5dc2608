// Makes names acceptable in one name space of a destination.
//
// A validator knows the longest acceptable name, the reserved words, the
// characters a name may not contain and the names already taken, and turns
// any name into one the destination accepts: cut, cleaned of illegal
// characters and, when still refused or taken, numbered with a five-digit
// counter. The destination's table, column, index and database validators
// derive from it and fill in the limits of their server.
//
// Names compare without regard to case by full Unicode upper-casing (é
// equals É), as destination name spaces do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "UDB/t_names_map.h"
#include "UDB/udb_name_set.h"

class udb_validator {
 public:
  // max_length is counted in characters; 0 means no limit.
  explicit udb_validator(uint32_t max_length);
  virtual ~udb_validator() = default;

  // Marks a name as taken in this name space.
  void add_existing_name(const std::wstring& name);
  // Records that a source name became a safe name.
  void add_mapped_pair(const std::wstring& source, const std::wstring& safe);
  // Makes a name unacceptable from now on (compared as is_acceptable
  // compares restricted names).
  void add_restricted_name(const std::wstring& name);

  // Whether the name fits the length limit, is not reserved and holds no
  // illegal character. Does not look at the taken names.
  virtual bool is_acceptable(const std::wstring& name);
  // Whether the name equals a taken name, ignoring case.
  virtual bool is_duplicated(const std::wstring& name);
  // A name that is acceptable and not taken, as close to the given one as
  // the rules allow. Uses the two tests above through their virtual slots,
  // so a derived validator's rules apply. Records nothing: the caller adds
  // the result with add_existing_name and add_mapped_pair.
  virtual std::wstring get_safe_name(const std::wstring& name);

  uint32_t get_max_length() const { return m_max_length; }
  // The renames recorded so far.
  const t_names_map& get_mapped_pairs() const { return m_mapped_pairs; }

 protected:
  // Compares the restricted and the taken names by fold from now on.
  void set_name_fold(udb_name_set::fold_function fold);

  // Filled in by derived validators for their server.
  uint32_t m_max_length;
  t_names_map m_mapped_pairs;
  std::vector<wchar_t> m_illegal_characters;
  udb_name_set m_restricted_names;
  udb_name_set m_existing_names;

 private:
  bool is_free(const std::wstring& name) { return is_acceptable(name) && !is_duplicated(name); }
  std::wstring counter_base(std::wstring name) const;
};
