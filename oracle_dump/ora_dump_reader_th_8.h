// The token handler of export version 8 dumps. It knows the exact export
// utility version, which decides whether LOB values follow rows.
#pragma once

#include <cstdint>
#include <string>

#include "oracle_dump/ora_dump_reader_th.h"

class ora_dump_reader_th_8 : public ora_dump_reader_th {
 public:
  // Major, minor and patch number of the export utility; 0 where unknown.
  struct export_version {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
    bool operator==(const export_version&) const = default;
  };

  explicit ora_dump_reader_th_8(ora_dump_reader& reader);
  ~ora_dump_reader_th_8() override;

  // Takes the numbers of a header text "EXPORT:Vmm.nn.pp" (up to two digits
  // each, anything after them ignored); the numbers the text does not give
  // stay 0.
  void set_export_version(const std::string& header_text);

  void skip_field_description(std::istream& stream, udb_schema& schema) override;

  // 0xFFFD lists: the last chunk, when its size is not 0, is followed by 2
  // bytes.
  ole_variant get_longraw_value(std::istream& stream, uint32_t length_word) override;

  export_version m_export_version;
};
