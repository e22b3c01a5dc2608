// The parts given on the command line, checked to continue one export.
//
// The first part's header sets the export; each later part must carry the
// same export's fields and the next part number. A single part is taken as
// it is, whatever its header says, as a whole dump is merged on its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "merge/dump_kind.h"
#include "merge/part_file.h"
#include "merge/part_header.h"

class part_sequence {
 public:
  // `names` are the parts as the user typed them, in the given order;
  // they must outlive this object.
  part_sequence(dump_kind kind, const std::vector<std::string>& names);

  // Checks part number `index` (0 for the first), open in `part`, before
  // it is appended. Throws merge_refusal for a part that does not continue
  // the export. A first part whose header cannot be read passes: the
  // append refuses it with its own text.
  void check(size_t index, part_file& part);

 private:
  // Refuses part `index` when its head is of the other kind of dump. A
  // classic version tag tells a classic part for certain; a Data Pump
  // part is told only by its first bytes, so only where the head is no
  // header of the first part's kind (`header_read` false).
  void refuse_other_kind(size_t index, const std::string& head, bool header_read) const;

  dump_kind m_kind;
  const std::vector<std::string>& m_names;
  std::optional<part_header> m_first;
  // The header bytes of every part checked so far, in order: a part that
  // takes an earlier part's number is a repetition only when its header is
  // the same.
  std::vector<std::string> m_heads;
};
